#pragma once

#include "base/VKCtrlMsg.h"
#include "base/VKMidiEvent.h"

#include <cstdint>
#include <list>
#include <vector>

// A pending time stamp in engine frames; disarmed records are ignored.
struct MidiTimestampHelper
{
    int32_t frame = 0;
    bool armed = false;
};

class VKModControl;
class VKInstrument;

// The base of the instrument's control module: turns MIDI and control messages into what the
// voices are to do, and keeps the engine's running frame count. The instrument calls it on the
// audio thread only, inside its render call.
class VKControlModule
{
public:
    static constexpr int numTimestamps = 64;

    explicit VKControlModule (VKInstrument* owner = nullptr);
    virtual ~VKControlModule() = default;

    // Fills the fresh message with what a MIDI event at its frame becomes.
    virtual void processMidi (VKMidiEvent& event, VKCtrlMsg& msg) = 0;
    // Places or releases a string-and-fret message from the riffer, the tab player or the GUI.
    virtual void processCtrlMsg (VKCtrlMsg& msg) = 0;
    virtual void postProcess (VKCtrlMsg&, bool) {}
    // At the start of every engine chunk, before anything else of the chunk.
    virtual void checkAndUpdateRiff() = 0;
    virtual void checkAndUpdatePattern() = 0;
    // One empty list shared by every module of the process.
    virtual std::list<VKCtrlExt>& getStandardOnNotes();
    virtual void delayedAction() {}

    // Advances the running frame count, rebasing every armed time stamp before it overflows.
    void advanceSampleCounter (int numFrames);

    // When fewer than numFrames remain below the counter's limit: shifts every armed stamp back
    // by the counter (stamps at or below 0 are disarmed) and restarts the counter at 0.
    void rebaseSampleCounter (int numFrames);

    VKModControl* modControl = nullptr;
    VKInstrument* instrument = nullptr;
    std::vector<MidiTimestampHelper> pendingStamps;
    std::vector<MidiTimestampHelper> pendingStamps2;
    std::vector<MidiTimestampHelper*> pendingStampRefs;
    // The engine rate's frame length and rate; the processor sets both when it prepares.
    float msPerFrame = 1000.0f / 44100.0f;
    int32_t sampleCounter = 0;
    int32_t engineSampleRate = 44100;
    int32_t lowestPlayableNote = 25;
    int32_t highestPlayableNote = 88;
};
