/*
 * Holds the default prompts and the slots that keep the current ones. Each accessor returns a
 * reference to a function-local static that is set to its default on first use, so assigning
 * through the reference changes the prompt for every later caller until restoreDefaults puts the
 * defaults back.
 */
#include "gui/presets/PresetPrompts.h"

#include "gui/lookandfeel/VKAlertWindow.h"

namespace PresetPrompts
{
namespace Defaults
{
// Yes/no boxes map the boolean result of showOkCancelBox to 1 or 0; a plain message box has no
// choice and always reports 1.
int showWhiteBox (const juce::String& title, const juce::String& message, bool question, const juce::String& confirm)
{
    // The shared white alert component is passed as the associated component of each box.
    auto* owner = &VKAlertWindowComponentWhite::getDefault();
    if (question)
        return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, title, message, confirm, "Cancel", owner)
                   ? 1
                   : 0;
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::NoIcon, title, message, {}, owner);
    return 1;
}

void showNativeBox (const juce::String& message)
{
    juce::NativeMessageBox::showMessageBox (juce::MessageBoxIconType::NoIcon, {}, message);
}

// The last constructor argument asks for the native chooser. Each mode gives the picked file, or a
// default-constructed File when the browse call returns false, which is what callers test for
// cancelling.
juce::File runChooser (const ChooserRequest& r)
{
    juce::FileChooser fc (r.title, r.start, r.patterns, true);
    switch (r.mode)
    {
        case ChooserRequest::Mode::openFile: return fc.browseForFileToOpen() ? fc.getResult() : juce::File();
        case ChooserRequest::Mode::saveFile:
            return fc.browseForFileToSave (r.warnAboutOverwrite) ? fc.getResult() : juce::File();
        case ChooserRequest::Mode::pickFolder: return fc.browseForDirectory() ? fc.getResult() : juce::File();
    }
    // Reached only for a mode value outside the enum.
    return {};
}
} // namespace Defaults

AlertFunction& alert()
{
    static AlertFunction f = Defaults::showWhiteBox;
    return f;
}

NativeMessageFunction& nativeMessage()
{
    static NativeMessageFunction f = Defaults::showNativeBox;
    return f;
}

ChooserFunction& chooser()
{
    static ChooserFunction f = Defaults::runChooser;
    return f;
}

// Assigns into the same statics that the accessors return, so references taken earlier see the
// defaults again.
void restoreDefaults()
{
    alert() = Defaults::showWhiteBox;
    nativeMessage() = Defaults::showNativeBox;
    chooser() = Defaults::runChooser;
}
} // namespace PresetPrompts
