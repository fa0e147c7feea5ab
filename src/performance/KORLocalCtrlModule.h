#pragma once

#include "performance/VKControlModule.h"
#include "performance/KRTRiffer.h"
#include "tab/VKTabPlayer.h"

#include <atomic>

class VKPluginExtAPI;
class VKInstrument;
class KORParameterList;
class KRLocalPluginController;

// The guitar control module. This first version registers itself with the instrument, owns the
// riff engine and the tab player, hands edited riffs to the riff engine once per chunk, and keeps
// the engine-rate fields and the transport reset; the string, fret and articulation logic
// replaces its message handling.
class KORLocalCtrlModule : public VKControlModule
{
public:
    KORLocalCtrlModule (VKPluginExtAPI* api, VKInstrument* instrument, KORParameterList* parameters,
                        KRLocalPluginController* controller, bool extendedFretRange);
    ~KORLocalCtrlModule() override;

    void processMidi (VKMidiEvent& event, VKCtrlMsg& msg) override;
    void processCtrlMsg (VKCtrlMsg& msg) override;
    void checkAndUpdateRiff() override;
    void checkAndUpdatePattern() override {}

    // Called when the host transport stops.
    void reset();

    KRTRiffer& getRiffer() { return riffer; }
    VKTabPlayer& getTabPlayer() { return tabPlayer; }

    // The current open note of each string (standard note plus tuning), 0 the lowest. The tuning
    // dispatch writes it while the audio thread reads it.
    std::atomic<int32_t> openStringNotes[9];

    std::atomic<int> resetCount { 0 };
    std::atomic<int> riffChecks { 0 };

private:
    void placeSustainedNote (VKCtrlExt& ext, int string, int fret);

    VKPluginExtAPI* pluginAPI;
    KORParameterList* parameters;
    KRLocalPluginController* controller;
    bool extendedFretRange;
    KRTRiffer riffer;
    VKTabPlayer tabPlayer;
};
