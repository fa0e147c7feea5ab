#pragma once

#include "base/VKCtrlMsg.h"
#include "base/VKMidiEvent.h"
#include "engine/VKAudioModule.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <vector>

class VKSamplePool;
class VKPluginExtAPI;
class VKControlModule;
class VKConfigurator;
class VKClock;
class SwitchableAmpProcessor;
class VKFxModuleV1;

// The sound engine of one plug-in instance. Queued MIDI events become control messages at their
// exact frame and clocks tick every frame; voices are mixed in runs between the frames where an
// event or a clock acts on them, each voice rendering its run in one go, with the same result as
// frame by frame. Chunks of at most 512 frames then pass the configurator's sound-mode, amp,
// effects and output hooks. Everything that makes sound runs on the audio thread inside
// processAudio.
class VKInstrument
{
public:
    // Events one block plays; those a host block brings beyond it wait, up to maxCarriedEvents.
    static constexpr int maxEventsPerBlock = 4096;
    static constexpr int maxCarriedEvents = 4 * maxEventsPerBlock;
    static constexpr int maxChunk = 512;
    static constexpr int numBuses = 6;
    static constexpr int maxClocks = 1024;

    // Records the product's version in the settings, unless its services say the instance is made
    // only to be described.
    VKInstrument (int numChannels, bool streaming, int streamBufferFrames, VKSamplePool* pool,
                  VKPluginExtAPI* services, const int32_t* midiChannels, int numExtraBuses);
    ~VKInstrument();

    // Renders numFrames into one or two channel buffers (overwritten) and moves every queued
    // event's frame back by the frames rendered. Other channel counts render nothing.
    void processAudio (float* const* channels, int numChannels, int numFrames);

    // One chunk of at most maxChunk frames.
    void processBlock (float** channels, int numChannels, int numFrames);

    // Audio thread. A block's events beyond maxEventsPerBlock wait, in order, for the next blocks,
    // which play them at their first frame before their own events; beyond maxCarriedEvents
    // waiting, an event is dropped rather than allocating.
    void addMidiEvent (const VKMidiEvent& event);
    // Starts a block's queue: with the events earlier blocks left waiting, as many as it takes.
    void clearMidiEvents();
    // Any thread: the events waiting for a later block go before the next block starts. What
    // ended the playing (a transport stop, a prepare, blocks that went by in silence) would have
    // them sound stale or late.
    void dropWaitingMidiEvents() noexcept { dropWaiting.store (true, std::memory_order_release); }
    int getNumWaitingMidiEvents() const { return numCarried; }
    int getNumMidiEvents() const { return numEvents; }
    const VKMidiEvent& getMidiEvent (int i) const { return events[(size_t) i]; }
    // The converter moves host-rate time stamps to the engine rate: frame := trunc(frame * scale).
    void scaleMidiEventFrame (int i, float scale) { events[(size_t) i].frame = (int32_t) ((float) events[(size_t) i].frame * scale); }

    // Writes the MIDI-out form of a note message at the frame being rendered.
    void convertMessageToMidi (const VKCtrlMsg& msg);
    juce::MidiBuffer& getMidiOutput() { return midiOut; }

    // Any thread. The clock is turned on and appended; a full list turns it away (and deletes it
    // when the list was to own it). False when it was turned away.
    bool addClock (VKClock* clock, double interval, double unit, double* increment, double start,
                   bool fireAtStart, bool deleteWhenRemoved, bool followHost);
    void removeClock (VKClock* clock);
    int getNumClocks() const;

    // Host transport stopped: every clock off, every note released, no event waiting.
    void reset();

    // Engine rate; voices read it when they start a note.
    void setSampleRate (double rate);
    float getSampleRate() const { return sampleRate; }

    // Rebuilds the voice pool for n voices (limited to 2..256) with audio and streaming suspended.
    void setNumPolyphony (int n);

    VKAudioModule& getAudioModule() { return audioModule; }

    // Any thread: the voice in the pool's slot wants the streaming thread's next pass.
    void requestStreamingService (int slot) const noexcept { audioModule.requestService (slot); }
    bool isStreaming() const { return streaming; }
    int getStreamBufferSize() const { return streamBufferFrames; }
    int getNumChannels() const { return numChannels; }
    VKPluginExtAPI* getServices() const { return services; }

    // The level of one output channel as a linear amplitude. Written here every frame; the peak
    // meter reads the envelope on the message thread, hence the relaxed atomic.
    struct LevelFollower
    {
        float attack = 0.0f, release = 0.0f;
        std::atomic<float> envelope { 0.0f };

        void process (float x) noexcept
        {
            const float a = std::abs (x);
            const float e = envelope.load (std::memory_order_relaxed);
            envelope.store (a >= e ? e * (1.0f - attack) + a * attack : e * (1.0f - release), std::memory_order_relaxed);
        }
    };

    int polyphony = 64;
    // Settings the parameter dispatch writes from the host's and the editor's threads while the
    // audio thread reads them (and the voice count the audio thread writes for the others): each
    // is read and written whole.
    std::atomic<int> activeVoiceCount { 0 };
    float streamingMemory = 0.0f;
    std::atomic<float> sampleRate { 44100.0f };
    std::atomic<bool> doubling { false };
    std::atomic<float> bendRatio { 1.0f };
    std::atomic<float> vibratoRatio { 1.0f };
    std::atomic<int> masterTune { 440 };
    std::atomic<float> velocityTable[128] {};
    VKVelocityLayers velocityLayers;
    std::atomic<int> cycleMode { 0 };
    // The tunable sample the last note started with; the sample editor selects its row.
    std::atomic<VKSample*> lastTunableSample { nullptr };
    juce::String currentDBName { "unnamed" };

    VKControlModule* controlModule = nullptr;
    VKConfigurator* configurator = nullptr;
    SwitchableAmpProcessor* ampModule = nullptr;
    VKFxModuleV1* fxModule = nullptr;

    LevelFollower levelLeft, levelRight;

    int currentFrame = 0;
    int framesSinceNote = 0;
    float timeStampScale = 1.0f;

    // Held by a constructor while it records the version, alone: no other lock is taken inside it
    // and no parameter change takes it.
    static juce::CriticalSection instrumentCreateFinishCS_;

private:
    struct ClockEntry
    {
        VKClock* clock;
        bool ownedByList; // added with delete-when-removed
    };

    // The chunk's events by frame: those of frame m are eventOrder[eventFrameStart[m] ..
    // eventFrameStart[m + 1]), in queue order.
    void indexEventsByFrame (int eventCount, int numFrames);
    // Under the clock lock.
    bool clocksActOnVoicesAtNextTick() const;
    void tickClocks();
    // Frames [from, to) of every sounding voice into bus 0.
    void renderVoices (int from, int to, int channelCount);

    void removeClockEntry (int index);
    // Drops every further entry of a clock the list owns; true when the caller is to delete it.
    bool retireClock (VKClock* clock);

    int numChannels;
    bool streaming;
    int streamBufferFrames;
    VKPluginExtAPI* services;
    const int32_t* midiChannels;

    std::vector<VKMidiEvent> events;
    int numEvents = 0;
    // A ring of the events waiting for a later block, oldest at carriedStart.
    std::vector<VKMidiEvent> carried;
    int carriedStart = 0, numCarried = 0;
    std::atomic<bool> dropWaiting { false };
    std::vector<int> eventOrder, eventFrameStart, eventCursor;
    int chunkStart = 0;

    VKAudioModule audioModule;
    std::vector<std::vector<std::vector<float>>> buses;

    juce::MidiBuffer midiOut;

    mutable juce::CriticalSection clockLock;
    std::vector<ClockEntry> clocks;
    int clockWalkIndex = -1;
    bool clockWalkCurrentRemoved = false;

    JUCE_DECLARE_NON_COPYABLE (VKInstrument)
};
