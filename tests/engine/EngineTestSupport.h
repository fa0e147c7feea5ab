/*
 * Builds a small engine around one VKInstrument for tests. FakeServices stands in for the
 * processor and records the parameter values sent to the host. TestControlModule turns MIDI note
 * events into note messages for one sample group and logs everything it is handed.
 * TestConfigurator leaves the sound alone while counting the engine's hooks. makeSample and
 * addGroup fill a VKSamplePool with in-memory samples built from a wave function, and Rig wires
 * the pool, instrument, module and configurator together. Tests queue MIDI or drive the audio
 * module through Rig, call render, then inspect the records and the left and right buffers.
 */
#pragma once

#include "base/VKPluginExtAPI.h"
#include "engine/VKClock.h"
#include "engine/VKConfigurator.h"
#include "engine/VKInstrument.h"
#include "engine/VKSamplePool.h"
#include "performance/VKControlModule.h"
#include "performance/VKRiffer.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace enginetest
{
// Default sample group for test samples, for Rig::message and for the note messages the control
// module builds.
constexpr int testGroup = 5;
const juce::String testDB ("TestDB");

// The processor's services as far as the engine uses them; records the values sent to the host.
struct FakeServices : VKPluginExtAPI
{
    void setParameterFromGUI (int index, float value, VKAutomationControl*) override { guiChanges.push_back ({ index, value }); }
    // The thread check runs only once a test has set audioThread; at the default id every call is
    // simply recorded.
    void setParameterFromAudio (int index, float value) override
    {
        // The audio entry belongs to the audio thread: a test that names it counts the calls
        // made from any other.
        if (audioThread != std::thread::id() && std::this_thread::get_id() != audioThread)
            audioCallsFromOtherThreads.fetch_add (1, std::memory_order_relaxed);
        changes.push_back ({ index, value });
    }
    juce::MidiKeyboardState& getKeyboardState() override { return keyboard; }
    bool setInstDir (juce::String) override { return true; }
    void saveStateToFile (juce::String) override {}
    bool loadStateFromFile (juce::String) override { return true; }
    void suspendAudioIO (bool) override {}
    bool isHostNonRealtime() override { return offline; }
    void updateBpm (double, int) override {}
    void changeDB (const juce::String&, bool, bool, bool) override {}

    juce::MidiKeyboardState keyboard;
    std::vector<std::pair<int, float>> changes, guiChanges;
    std::thread::id audioThread;
    std::atomic<int> audioCallsFromOtherThreads { 0 };
    // Reported by isHostNonRealtime, so a test can make the engine behave as under an offline
    // host.
    bool offline = false;
};

// Turns note events into note messages of one sample group and records what it was handed.
struct TestControlModule : VKControlModule
{
    // Registers itself as the instrument's control module. The destructor writes into the
    // instrument again, so the instrument must still be alive then; Rig declares it first for that
    // reason.
    explicit TestControlModule (VKInstrument& inst) : VKControlModule (&inst), instrument (inst)
    {
        instrument.controlModule = this;
        // Recording must not allocate where the tests count allocations.
        handed.reserve (16384);
    }
    ~TestControlModule() override { instrument.controlModule = nullptr; }

    struct Seen
    {
        // Keeps the frame inside the current block apart from the base counter, so tests can check
        // each one separately.
        int data1, frame, sampleCounter;
    };

    // One MIDI event or control message, in the order the module was handed them.
    struct Handed
    {
        char kind;    // 'm' MIDI event, 'c' control message
        int type;     // the event's status, or the message's type
        int key;      // the event's key, or the message's string
        int fret;     // the message's fret; -1 for events
        int velocity;
        int frame;    // engine frames since the instrument started rendering
        bool bend = false, vibrato = false;
        int group = -1;   // the message's sample group

        // group is left out of the comparison, so expected entries need not state it.
        bool operator== (const Handed& o) const
        {
            return kind == o.kind && type == o.type && key == o.key && fret == o.fret && velocity == o.velocity
                   && frame == o.frame && bend == o.bend && vibrato == o.vibrato;
        }
    };

    // Absolute frame of the event being handled: the module's running counter plus the
    // instrument's frame within the current block.
    int now() const { return sampleCounter + instrument.currentFrame; }

    void processMidi (VKMidiEvent& event, VKCtrlMsg& msg) override
    {
        seen.push_back ({ event.data1, instrument.currentFrame, sampleCounter });
        handed.push_back ({ 'm', event.status, event.data1, -1, event.data2, now() });
        // Adds a copy of the event one frame later while the instrument is still dispatching,
        // which exercises events added during processing.
        if (addEventWhenCalled)
        {
            VKMidiEvent late = event;
            late.frame = event.frame + 1;
            instrument.addMidiEvent (late);
        }
        // A note-on with velocity 0 counts as a note-off. Other statuses are recorded but leave
        // msg as the caller filled it, so they produce no note.
        const bool on = event.status == 0x90 && event.data2 > 0;
        const bool off = event.status == 0x80 || (event.status == 0x90 && event.data2 == 0);
        if (! on && ! off)
            return;
        msg.type = on ? VKCtrlMsgType::NoteOn : VKCtrlMsgType::NoteOff;
        msg.ext.sampleGroup = sampleGroup;
        msg.ext.note = event.data1;
        msg.ext.velocity = event.data2;
        // Every note message goes out on string 0 and is flagged for MIDI out.
        msg.ext.playedString = 0;
        msg.ext.midiOutNote = true;
    }

    void processCtrlMsg (VKCtrlMsg& msg) override
    {
        // Only the type is kept here; handed also keeps the string, fret, flags and group.
        ctrlMessages.push_back (msg.type);
        handed.push_back ({ 'c', msg.type, msg.ext.string, msg.ext.fret, msg.ext.velocity, now(), msg.ext.followsBend,
                            msg.ext.vibrato, msg.ext.sampleGroup });
    }

    // With a riffer attached, hands it edited riffs as the guitar's module does.
    void checkAndUpdateRiff() override
    {
        // Counted on every call, whether or not a riffer is attached.
        ++riffChecks;
        if (riffer != nullptr)
            riffer->checkAndUpdate();
    }

    void checkAndUpdatePattern() override {}

    // Not owned; a test attaches and detaches it.
    VKRiffer* riffer = nullptr;
    std::vector<Handed> handed;
    VKInstrument& instrument;
    int sampleGroup = testGroup;
    bool addEventWhenCalled = false;
    int riffChecks = 0;
    std::vector<Seen> seen;
    std::vector<int> ctrlMessages;
};

// Leaves the sound alone and records the hooks the engine calls.
struct TestConfigurator : VKConfigurator
{
    explicit TestConfigurator (VKInstrument& inst) : instrument (inst) { instrument.configurator = this; }
    ~TestConfigurator() override { instrument.configurator = nullptr; }

    void configuratorInitOrReset() override { ++initOrResets; }
    void configVoiceSamples1 (float&, float&, VKSample*, VKVoice*) const override {}
    // The hook leaves every frame alone.
    bool describeVoiceRun (const VKSample*, const VKVoice*, VKVoiceRunGains& gains) const override
    {
        gains.scales = false;
        return true;
    }
    void configInstSamples1 (float&, float&) const override {}
    void configInstAmp (float**, int, int, SwitchableAmpProcessor*) override {}
    void configInstFX1 (float**, int, int, VKFxModuleV1*) const override {}
    void configVoicePreparation (VKVoice::VoiceConfig& config, VKSample*, VKEnvelopeConfig&, VKCtrlExt&, VKVoice*,
                                 int) const override
    {
        // Every new voice gets the start position the test set here.
        config.startPosition = startPosition;
    }
    void configLiveVoiceEnvelope (VKVoice*, VKEnvelopeConfig::EnvType, float, int, int) override {}
    void configSoundMode (std::vector<std::vector<std::vector<float>>>&, int numFrames, VKFxModuleV1*, int) override
    {
        // Stops recording once the 4096 reserved entries are full, so recording never reallocates
        // inside the render path; later chunk sizes are dropped.
        if (chunkSizes.size() < chunkSizes.capacity())
            chunkSizes.push_back (numFrames);
    }
    // Counts each voice reset the engine reports.
    void onVoiceReset (VKVoice*) override { ++voiceResets; }
    void onVoiceStartRelease (VKVoice* voice) override
    {
        if (releaseHooks.size() < releaseHooks.capacity())
            releaseHooks.push_back (voice);
    }
    bool loadSampleHelper1 (std::string) override { return true; }

    VKInstrument& instrument;
    double startPosition = 0.0;
    int initOrResets = 0;
    int voiceResets = 0;
    std::vector<int> chunkSizes = withCapacity<int> (4096);
    std::vector<VKVoice*> releaseHooks = withCapacity<VKVoice*> (4096);

    // Lets the member initialisers above start with reserved but empty vectors.
    template <typename T>
    static std::vector<T> withCapacity (size_t n)
    {
        std::vector<T> v;
        v.reserve (n);
        return v;
    }
};

// By default a mono second at 44100 frames of constant 0.5, covering every note, in testGroup,
// velocity layer 0.
struct SampleSpec
{
    int group = testGroup;
    int lowestNote = 0, highestNote = 127;
    int layer = 0;
    int frames = 44100;
    int channels = 1;
    int tune = 0;
    float gain = 1.0f;
    int loopMode = 0;
    // Value of frame i, channel c.
    std::function<float (int i, int c)> wave = [] (int, int) { return 0.5f; };
};

// Frames are interleaved: frame i, channel c lands at i * channels + c, so with 2 channels frame
// 3's channel 1 is index 7.
inline std::unique_ptr<VKSample> makeSample (const SampleSpec& spec)
{
    auto s = std::make_unique<VKSample>();
    std::vector<float> frames ((size_t) (spec.frames * spec.channels));
    for (int i = 0; i < spec.frames; ++i)
        for (int c = 0; c < spec.channels; ++c)
            frames[(size_t) (i * spec.channels + c)] = spec.wave (i, c);
    // The sample keeps the buffer in memory, and the wavFile fields mirror the spec so frame and
    // channel counts agree with it.
    s->holdFrames (std::move (frames), spec.channels);
    s->wavFile.numChannels = spec.channels;
    s->wavFile.numFrames = (uint64_t) spec.frames;
    s->sampleInfo.groupID = spec.group;
    s->sampleInfo.tune = spec.tune;
    s->sampleInfo.gain = spec.gain;
    s->sampleInfo.loopMode = spec.loopMode;
    s->sampleInfo.velocityLayer = spec.layer;
    s->sampleInfo.dbName = testDB.toStdString();
    // Marked loaded so the engine plays it from memory without reading any file.
    s->isLoaded = true;
    return s;
}

// Every value a sample keeps in memory, as floats.
inline std::vector<float> memoryValues (const VKSample& s)
{
    // max (1, …) keeps a zero channel count from making the vector empty.
    std::vector<float> v ((size_t) s.getMemoryFrames() * (size_t) std::max (1, s.wavFile.numChannels));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = s.memoryHead.at (i);
    return v;
}

// Times are in seconds: no attack, full level (0 dB sustain) held, 5 ms release and 50 ms fast
// release.
inline VKEnvelopeConfig plainEnvelope()
{
    VKEnvelopeConfig e;
    e.attackTime = 0.0f;
    e.decayTime = 1.0f;
    e.sustainDB = 0.0f;
    e.releaseTime = 0.005f;
    e.fastReleaseTime = 0.05f;
    return e;
}

// A group covering every note with one cycle group per velocity layer.
inline void addGroup (VKSamplePool& pool, const SampleSpec& spec, int layers = 1,
                      const VKEnvelopeConfig& envelope = plainEnvelope())
{
    // Every layer gets one cycle group over the same note range, with a copy of the spec that
    // differs only in its layer.
    auto group = std::make_unique<VKGroup>();
    group->ID = spec.group;
    group->dbName = testDB.toStdString();
    group->envelope = envelope;
    for (int layer = 0; layer < layers; ++layer)
    {
        auto cycleGroup = std::make_unique<VKCycleGroup>();
        cycleGroup->lowestNote = spec.lowestNote;
        cycleGroup->highestNote = spec.highestNote;
        cycleGroup->velocityLayer = layer;
        SampleSpec layerSpec = spec;
        layerSpec.layer = layer;
        cycleGroup->samples.push_back (makeSample (layerSpec));
        group->cycleGroups.push_back (std::move (cycleGroup));
    }
    // Each note from lowestNote to highestNote gets the same layer count, so a lookup on any note
    // in range finds every layer.
    group->layerCounts[spec.lowestNote] = layers;
    for (int n = spec.lowestNote + 1; n <= spec.highestNote; ++n)
        group->layerCounts[n] = layers;
    pool.addGroup (std::move (group));
}

// One instrument playing from memory at 44.1 kHz, with a pool of its own.
struct Rig
{
    // The channel map and pool are declared before the instrument, which takes their addresses.
    // The module and configurator come after it and register themselves in it. Being destroyed in
    // reverse order, they unregister while the instrument still exists.
    explicit Rig (int channels = 2, float rate = 44100.0f)
        : instrument (channels, false, 0, &pool, nullptr, midiChannels, 0), control (instrument), configurator (instrument)
    {
        instrument.setSampleRate (rate);
        instrument.currentDBName = testDB;
        instrument.velocityLayers = { 95, 63, 31 };
        // Each render call must stay within these 8192 frames.
        left.assign (8192, 0.0f);
        right.assign (8192, 0.0f);
    }

    void render (int frames)
    {
        float* channels[2] = { left.data(), right.data() };
        instrument.processAudio (channels, instrument.getNumChannels(), frames);
    }

    void queue (int frame, int status, int note, int velocity)
    {
        VKMidiEvent e;
        e.status = (uint8_t) status;
        e.data1 = (uint8_t) note;
        e.data2 = (uint8_t) velocity;
        e.frame = frame;
        instrument.addMidiEvent (e);
    }

    // Goes straight to the audio module's configVoices and bypasses the control module, with a
    // fixed velocity of 100.
    void message (int type, int note, int group = testGroup, int offset = 0, bool releasable = true)
    {
        VKCtrlMsg msg;
        msg.type = type;
        msg.ext.sampleGroup = group;
        msg.ext.note = note;
        msg.ext.velocity = 100;
        msg.ext.pitchOffset = offset;
        msg.ext.releasable = releasable;
        instrument.getAudioModule().configVoices (msg);
    }

    std::vector<VKVoice*>& active() { return instrument.getAudioModule().getActiveVoices(); }

    int32_t midiChannels[9] { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    VKSamplePool pool;
    VKInstrument instrument;
    TestControlModule control;
    TestConfigurator configurator;
    std::vector<float> left, right;
};
} // namespace enginetest
