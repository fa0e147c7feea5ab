#pragma once

#include "core/VKCtrlMsg.h"
#include "core/VKMidiEvent.h"

#include <cstdint>
#include <vector>

// A pending time stamp in engine frames; disarmed records are ignored.
struct MidiTimestampHelper
{
    int32_t frame = 0;
    bool armed = false;
};

class VKModControl;

// The base of the instrument's control module: turns MIDI and control messages into what the
// voices are to do, and keeps the engine's running frame count.
class VKControlModule
{
public:
    virtual ~VKControlModule() = default;

    virtual void processMidi (VKMidiEvent& event, VKCtrlMsg& msg) = 0;
    virtual void processCtrlMsg (VKCtrlMsg& msg) = 0;
    virtual void postProcess() {}
    virtual void checkAndUpdateRiff() {}
    virtual void checkAndUpdatePattern() {}
    virtual void getStandardOnNotes() {}
    virtual void delayedAction() {}

    // Advances the running frame count, rebasing every armed time stamp before it overflows.
    void advanceSampleCounter (int numFrames);

    // When fewer than numFrames remain below the counter's limit: shifts every armed stamp back
    // by the counter (stamps at or below 0 are disarmed) and restarts the counter at 0.
    void rebaseSampleCounter (int numFrames);

    int32_t sampleCounter = 0;
    std::vector<MidiTimestampHelper> pendingStamps;
    std::vector<MidiTimestampHelper> pendingStamps2;
    std::vector<MidiTimestampHelper*> pendingStampRefs;
    VKModControl* modControl = nullptr;
};
