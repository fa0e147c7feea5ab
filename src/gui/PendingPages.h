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

class VKRiffPanelV3 : public PendingPage
{
public:
    VKRiffPanelV3();

    // Calls the window makes; counted so the window's side can be checked.
    void showTempo (int bpm) { shownTempo = bpm; }
    void refreshPlayingPosition() { ++playingPositionRefreshes; }
    void riffChanged() { ++riffChanges; }
    void refreshSecondPopup() { ++popupRefreshes; }
    void checkMapStatus() { ++mapStatusChecks; }
    void setPopupsOnTop (bool onTop) { popupsOnTop = onTop; }

    int shownTempo = 0;
    int playingPositionRefreshes = 0, riffChanges = 0, popupRefreshes = 0, mapStatusChecks = 0;
    bool popupsOnTop = true;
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
