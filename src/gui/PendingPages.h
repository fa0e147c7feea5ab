#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KORParameterList;
class VKInstrument;
class VKPluginExtAPI;

// Plain versions of the pages and pop-ups the window reaches but that are still to be filled:
// each keeps the size, the calls and the change messages the window relies on, and shows what it
// will hold.

// The preset bar of the header (and of the amp and effect pages): the kind's name in a well.
class PresetComponent : public juce::Component
{
public:
    PresetComponent (KORParameterList* list, int kind, VKInstrument* instrument);
    void paint (juce::Graphics&) override;

    const int kind;
};

// A page that is only a titled ground for now.
class PendingPage : public juce::Component
{
public:
    PendingPage (const juce::String& title, int height, juce::Image background = {});
    void paint (juce::Graphics&) override;

private:
    juce::String title;
    juce::Image background;
};

class VKTabPanelV1 : public PendingPage
{
public:
    explicit VKTabPanelV1 (juce::Image background);

    void scrollToCurrentBeat() { ++beatScrolls; }
    void songLoaded() { ++songLoads; }

    int beatScrolls = 0, songLoads = 0;
};

// The effects page's frame: the page itself draws with OpenGL once enabled.
class FXPanelWrapped : public PendingPage
{
public:
    explicit FXPanelWrapped (juce::Image frame);

    void enableOpenGL() { ++glEnables; glOn = true; }
    void disableOpenGL() { ++glDisables; glOn = false; }

    int glEnables = 0, glDisables = 0;
    bool glOn = false;
};

// The settings panel: a white card on the desktop that says when its own close control closes it.
class VKSettingsPanelV1 : public juce::Component, public juce::ChangeBroadcaster
{
public:
    VKSettingsPanelV1();
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton closeButton { "Close" };
};

// The sample editor's window: a white window that says when it closes itself.
class VKSampleEditorWindowV1 : public juce::DocumentWindow, public juce::ChangeBroadcaster
{
public:
    VKSampleEditorWindowV1();
    ~VKSampleEditorWindowV1() override;

    // Nothing can be left unsaved yet, so closing always goes ahead.
    void closeButtonPressed() override;
    bool keepsOpen() const { return false; }

    // The row of the sample played last is selected once the sample table exists.
    void selectLastPlayedSample() { ++lastSampleSelections; }
    int lastSampleSelections = 0;

private:
    std::unique_ptr<juce::Component> content;
};
