#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the settings window and the sample editor ask of the desktop: a folder chooser, the web
// browser and a question box. Each is a replaceable function, so that tests and the screenshot
// tool answer without opening a native dialog or a browser.
struct SettingsSeams
{
    // Shows a folder chooser titled `title` starting at `start`; calls `done` with the chosen folder,
    // or with an empty File when the user cancels.
    using FolderChooser = std::function<void (const juce::String& title, const juce::File& start, std::function<void (juce::File)> done)>;
    // Opens a web address in the default browser.
    using DocumentOpener = std::function<void (const juce::String& address)>;
    // Asks `message` on the white skin with a button saying what confirming does (`confirm`, for
    // example "Discard") and Cancel; calls `done` with 1 for the first and 0 for Cancel or a
    // dismissed box.
    using Question = std::function<void (const juce::String& message, const juce::String& confirm, std::function<void (int)> done)>;

    static void chooseFolder (const juce::String& title, const juce::File& start, std::function<void (juce::File)> done);
    static void openDocument (const juce::String& address);
    static void ask (const juce::String& message, const juce::String& confirm, std::function<void (int)> done);

    // Empty functions restore the desktop's own.
    static inline FolderChooser folderChooser;
    static inline DocumentOpener documentOpener;
    static inline Question question;
};
