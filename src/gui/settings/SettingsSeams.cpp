/*
 * Routes the settings code's desktop requests through the replaceable functions declared in the
 * header. Each call forwards to its function when one is set. Otherwise it falls back to JUCE's
 * own asynchronous folder chooser, the system's default document handler, or an asynchronous alert
 * box on the white skin.
 */
#include "gui/settings/SettingsSeams.h"

#include "gui/lookandfeel/VKAlertWindow.h"

#include <memory>

void SettingsSeams::chooseFolder (const juce::String& title, const juce::File& start, std::function<void (juce::File)> done)
{
    // A set replacement answers alone, and the native dialog is never built.
    if (folderChooser)
    {
        folderChooser (title, start, std::move (done));
        return;
    }
    // The chooser must outlive this call: the callback owns it and lets it go when it answers.
    auto chooser = std::make_shared<juce::FileChooser> (title, start, juce::String(), true);
    // Only directories can be picked; when the user cancels, getResult gives an empty File.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [chooser, done] (const juce::FileChooser& fc) { done (fc.getResult()); });
}

void SettingsSeams::openDocument (const juce::String& address)
{
    if (documentOpener)
    {
        documentOpener (address);
        return;
    }
    juce::Process::openDocument (address, {});
}

void SettingsSeams::ask (const juce::String& message, const juce::String& confirm, std::function<void (int)> done)
{
    if (question)
    {
        question (message, confirm, std::move (done));
        return;
    }
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::NoIcon)
                       .withTitle ({})
                       .withMessage (message)
                       .withButton (confirm)
                       .withButton ("Cancel")
                       .withAssociatedComponent (&VKAlertWindowComponentWhite::getDefault());
    // Any result other than 1, including a dismissed box, reaches `done` as 0.
    juce::AlertWindow::showAsync (options, [done] (int result) { done (result == 1 ? 1 : 0); });
}
