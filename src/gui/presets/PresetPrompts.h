#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The modal questions and file choosers of the preset windows, in one place so that tests can
// answer them. Each is a replaceable function; the defaults show the real boxes and choosers.
namespace PresetPrompts
{
// What a file chooser is asked for.
struct ChooserRequest
{
    enum class Mode
    {
        openFile,
        saveFile,
        pickFolder
    };

    juce::String title;
    juce::File start;
    juce::String patterns;
    Mode mode = Mode::openFile;
    bool warnAboutOverwrite = false;
};

// A white-skinned box: with `question` a confirming button (`confirm`, OK when empty) and Cancel,
// else OK alone. 1 for the confirming button (or Return), 0 for Cancel, the close button or Escape.
using AlertFunction = std::function<int (const juce::String& title, const juce::String& message, bool question, const juce::String& confirm)>;
// The system's own plain message box (no icon, empty title).
using NativeMessageFunction = std::function<void (const juce::String& message)>;
// The chosen file or folder; a default-constructed File when the user cancelled.
using ChooserFunction = std::function<juce::File (const ChooserRequest&)>;

AlertFunction& alert();
NativeMessageFunction& nativeMessage();
ChooserFunction& chooser();

// Restores the real boxes and choosers (tests call it when they are done).
void restoreDefaults();

// Convenience wrappers that call the current functions.
inline int ask (const juce::String& title, const juce::String& message, const juce::String& confirm = {})
{
    return alert() (title, message, true, confirm);
}
inline void tell (const juce::String& title, const juce::String& message) { alert() (title, message, false, {}); }
inline juce::File choose (const ChooserRequest& r) { return chooser() (r); }
} // namespace PresetPrompts
