#pragma once

#include "gui/presets/PresetBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KORParameterList;
class VKInstrument;
class VKPluginExtAPI;

// Plain versions of the pages and pop-ups the window reaches but that are still to be filled:
// each keeps the size, the calls and the change messages the window relies on, and shows what it
// will hold.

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

