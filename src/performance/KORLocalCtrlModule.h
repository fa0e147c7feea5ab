#pragma once

#include "performance/VKControlModule.h"
#include "performance/VKRiffer.h"
#include "tab/VKTabPlayer.h"

#include <atomic>

class VKPluginExtAPI;
class VKInstrument;
class KORParameterList;
class KRLocalPluginController;

// The guitar control module. This first version registers itself with the instrument, owns the
// riff engine and the tab player, and keeps the engine-rate fields and the transport reset; the
// string, fret and articulation logic replaces its message handling.
class KORLocalCtrlModule : public VKControlModule
{
public:
    KORLocalCtrlModule (VKPluginExtAPI* api, VKInstrument* instrument, KORParameterList* parameters,
                        KRLocalPluginController* controller, bool extendedFretRange);
    ~KORLocalCtrlModule() override;

    void processMidi (VKMidiEvent& event, VKCtrlMsg& msg) override;
    void processCtrlMsg (VKCtrlMsg& msg) override;
    void checkAndUpdateRiff() override;

    // Called when the host transport stops.
    void reset();

    VKRiffer& getRiffer() { return riffer; }
    VKTabPlayer& getTabPlayer() { return tabPlayer; }

    int engineSampleRate = 44100;
    float msPerFrame = 1000.0f / 44100.0f;

    std::atomic<int> resetCount { 0 };
    std::atomic<int> riffChecks { 0 };

private:
    VKPluginExtAPI* pluginAPI;
    VKInstrument* instrument;
    KORParameterList* parameters;
    KRLocalPluginController* controller;
    bool extendedFretRange;
    VKRiffer riffer;
    VKTabPlayer tabPlayer;
};
