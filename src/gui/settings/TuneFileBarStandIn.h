#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class KORParameterList;
class VKInstrument;
class VKSample;

// Stand-in for the tune-file bar of the sample editor (previous, next, save and the file name):
// it keeps the bar's size, its list of the samples being edited and its shown name with the
// unsaved mark, and broadcasts after a tune file was loaded, as the bar does.
class TuneFileBarStandIn : public juce::Component, public juce::ChangeBroadcaster
{
public:
    TuneFileBarStandIn (KORParameterList* list, int kind, VKInstrument* instrument, bool);

    // The current tune file's name, "Default" without one, "*" in front while edits are unsaved.
    void updateDisplayedPresetName();
    void paint (juce::Graphics&) override;

    KORParameterList* list;
    VKInstrument* instrument;
    std::vector<VKSample*> samples;
    juce::String shownName;
    int updates = 0;
};
