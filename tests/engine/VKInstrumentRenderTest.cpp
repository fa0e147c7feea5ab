// The instrument's output for a fixed scene, compared with a stored render made by the plain
// frame-by-frame loop (every event, clock and voice at every frame). Any change to how voices,
// clocks and events are scheduled inside a chunk must leave this output as it was.
//
// GRW_WRITE_RENDER_REFERENCE=1 writes the reference instead of comparing: only on purpose, when
// the sound of the engine is meant to change.
#include "EngineTestSupport.h"
#include "PackedFixture.h"

#include "engine/GRWConfigurator.h"
#include "engine/VKDSHelper.h"
#include "engine/VKMessageClocks.h"
#include "engine/VKModControl.h"
#include "engine/VKUtility.h"
#include "engine/VKWheelClocks.h"
#include "params/KORParameterList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace enginetest;

namespace
{
// The frame count passed to addDBFromText and to each instrument as its buffer size.
constexpr int bufferFrames = 1024;
constexpr double twoPi = 6.283185307179586;
// The database name, used both in the descriptor and for every sample lookup.
const juce::String renderDbName ("RenderDB");

// Little-endian PCM of `frames` frames; value (i, c) in -1..1.
std::vector<uint8_t> pcm (int frames, int channels, int bytes, const std::function<double (int, int)>& value)
{
    // Each value is clamped and scaled to 16-bit full scale for bytes == 2, and to 24-bit full
    // scale for any other width. The result is written low byte first, taking `bytes` bytes of its
    // two's-complement form. For example, -1.0 at 2 bytes gives -32767, which is 0x8001, written
    // as 0x01 then 0x80.
    std::vector<uint8_t> out;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const double v = std::clamp (value (i, c), -1.0, 1.0);
            const auto s = (int32_t) std::lround (v * (bytes == 2 ? 32767.0 : 8388607.0));
            for (int b = 0; b < bytes; ++b)
                out.push_back ((uint8_t) ((uint32_t) s >> (8 * b)));
        }
    return out;
}

// A packed library of a few records shared by many samples: pitched mono tones, a stereo note,
// a looping 24-bit note, noises shorter than a memory block, and a note with a pick attack.
struct RenderLibrary
{
    // One packed record: channel count, bytes per sample, frame count, the generator, and the
    // offset in the pack, which is filled in during construction.
    struct Record
    {
        int channels, bytes, frames;
        std::function<double (int, int)> value;
        int64_t offset = 0;
    };

    RenderLibrary()
    {
        folder = packedtest::tempFolder ("render");
        // Group::record indexes into these records. Index 1 is stereo with a slightly detuned
        // right channel, index 2 is 24-bit and backs the looping group, index 3 is 700 frames
        // long, and index 5 is louder over its first 600 frames.
        Record records[] = {
            { 1, 2, 24000, [] (int i, int) { return 0.6 * std::exp (-i / 9000.0) * (std::sin (twoPi * i * 220.0 / 44100.0) + 0.3 * std::sin (twoPi * i * 661.0 / 44100.0)); } },
            { 2, 2, 16000, [] (int i, int c) { return 0.5 * std::exp (-i / 7000.0) * std::sin (twoPi * i * (c == 0 ? 330.0 : 331.5) / 44100.0); } },
            { 1, 3, 20000, [] (int i, int) { return 0.4 * std::sin (twoPi * i * 110.0 / 44100.0) + 0.1 * std::sin (twoPi * i * 1234.0 / 44100.0); } },
            { 1, 2, 700, [] (int i, int) { return 0.8 * std::exp (-i / 150.0) * std::sin (i * 1.7 + std::sin (i * 0.31)); } },
            { 1, 2, 5000, [] (int i, int) { return 0.3 * std::exp (-i / 1500.0) * std::sin (twoPi * i * 2000.0 / 44100.0 + std::sin (i * 0.01)); } },
            { 1, 2, 30000, [] (int i, int) { return (i < 600 ? 0.9 : 0.4) * std::exp (-i / 12000.0) * std::sin (twoPi * i * 146.8 / 44100.0); } },
        };

        juce::MemoryBlock pack;
        for (auto& r : records)
        {
            // Each offset is the pack size before that record is appended. The records therefore
            // lie back to back, and every Offset attribute points at the start of its own record.
            r.offset = (int64_t) pack.getSize();
            const auto bytes = packedtest::record (r.channels, r.bytes, (uint64_t) r.frames, pcm (r.frames, r.channels, r.bytes, r.value));
            pack.append (bytes.getData(), bytes.getSize());
        }
        folder.getChildFile ("r.pack").replaceWithData (pack.getData(), pack.getSize());

        juce::String groups, cycles, samples;
        int cycleID = 0, sampleID = 0;
        // Inclusive note range, index of the record it uses, velocity layers, cycles per layer, a
        // loop flag, the cue start used by layer 1 and the start position used by cycle 2.
        struct Group
        {
            int id, low, high, record, layers, cycles, loop;
            int64_t cueStart, start;
        };
        // For example, group 5 spans notes 40 to 59 with two layers of two cycles each: 20 × 2 =
        // 40 cycle groups and 80 samples, all playing record 0.
        const Group table[] = {
            { 5, 40, 59, 0, 2, 2, 0, 2500, 300 }, { 19, 60, 69, 5, 1, 1, 0, 0, 0 }, { 6, 70, 79, 1, 1, 2, 0, 0, 0 },
            { 7, 80, 89, 2, 1, 1, 1, 0, 0 },      { 0, 20, 29, 3, 1, 2, 0, 0, 0 },  { 74, 30, 39, 4, 1, 1, 0, 0, 0 },
            { 73, 90, 94, 3, 1, 1, 0, 0, 0 },
        };
        for (const auto& g : table)
        {
            groups << "<G GroupID=\"" << g.id << "\" Name=\"g" << g.id << "\" Attack=\"0.002\" Decay=\"0.8\" Sustain=\"-6\" Release=\"0.05\"/>";
            for (int note = g.low; note <= g.high; ++note)
                for (int layer = 0; layer < g.layers; ++layer)
                {
                    // Each note and layer pair gets its own cycle group id, counted from 1 across
                    // every group.
                    ++cycleID;
                    cycles << packedtest::cycleElement (cycleID, g.id, note, layer);
                    for (int cycle = 1; cycle <= g.cycles; ++cycle)
                    {
                        const auto& r = records[g.record];
                        // Tune is (note*7 + cycle*13) % 40 - 20, which lies between -20 and 19;
                        // note 40 with cycle 1 gives 293 % 40 - 20 = -7. A looped group loops
                        // between 4000 and 15000.
                        samples << "<S SampleID=\"" << ++sampleID << "\" GroupName=\"g" << g.id << "\" RootNote=\"" << note
                                << "\" VelLayer=\"" << layer << "\" Cycle=\"" << cycle << "\" CycleGroupID=\"" << cycleID
                                << "\" CompactFileName=\"r.pack\" Offset=\"" << (int64_t) r.offset << "\" Gain=\""
                                << (layer == 0 ? "1" : "0.7") << "\" Tune=\"" << ((note * 7 + cycle * 13) % 40 - 20)
                                << "\" UseLoop=\"" << g.loop << "\" LoopStartPos=\"" << (g.loop ? 4000 : 0) << "\" LoopEndPos=\""
                                << (g.loop ? 15000 : 0) << "\" CueStartPos=\"" << (layer == 1 ? g.cueStart : 0)
                                << "\" StartSamplePos=\"" << (cycle == 2 ? g.start : 0) << "\"/>";
                    }
                }
        }
        descriptor = packedtest::descriptor (renderDbName, "r.pack", groups, cycles, samples);
    }

    ~RenderLibrary() { folder.deleteRecursively(); }

    juce::File folder;
    juce::String descriptor;
};

// Turns the scene's MIDI into notes of the library's groups and into the clocks of the engine:
// bend curves, an automatic vibrato, delayed notes, slides and modulators started by a clock.
struct SceneControl : VKControlModule
{
    // Registers itself as the instrument's control module. The destructor resets the instrument
    // before unregistering, so nothing is left pointing at a destroyed module.
    explicit SceneControl (VKInstrument& inst) : instrument (inst) { instrument.controlModule = this; }
    ~SceneControl() override
    {
        instrument.reset();
        instrument.controlModule = nullptr;
    }

    // The ranges follow the group table of RenderLibrary; any note of 90 or above falls to group
    // 73, whose table range ends at 94.
    static int groupFor (int note)
    {
        if (note < 30) return 0;
        if (note < 40) return 74;
        if (note < 60) return 5;
        if (note < 70) return 19;
        if (note < 80) return 6;
        if (note < 90) return 7;
        return 73;
    }

    void processMidi (VKMidiEvent& event, VKCtrlMsg& msg) override
    {
        // A note-on with velocity 0 is turned into a NoteOff.
        if (event.status == 0x90 || event.status == 0x80)
        {
            msg.type = event.status == 0x90 && event.data2 > 0 ? VKCtrlMsgType::NoteOn : VKCtrlMsgType::NoteOff;
            msg.ext.sampleGroup = groupFor (event.data1);
            msg.ext.note = event.data1;
            msg.ext.velocity = event.data2;
            // Gives -1, 0 or 1 depending on the note modulo 3; for example, note 40 gives 0.
            msg.ext.pitchOffset = event.data1 % 3 - 1;
            // Only groups 5 and 19 follow the bend ratio.
            msg.ext.followsBend = msg.ext.sampleGroup == 5 || msg.ext.sampleGroup == 19;
            // Odd velocities ask for vibrato; for example, the chord's 97 does.
            msg.ext.vibrato = (event.data2 & 1) != 0;
            // Note 47, part of the opening chord, is the one note that is not releasable.
            msg.ext.releasable = event.data1 != 47;
            return;
        }
        if (event.status == 0xE0)
        {
            // A data2 of 64 passes 0; the scene's 80 passes 0.5 and 50 passes -0.4375.
            instrument.bendRatio = VKUtility::pitchRatio ((float) (event.data2 - 64) / 32.0f);
            return;
        }
        if (event.status != 0xB0)
            return;

        switch (event.data1)
        {
            case 20:
                bend.points = { { 0.0, 0 }, { 0.4, 4 }, { 1.0, -2 } };
                // bend and modWheel are members, so the second CC 20 at frame 12000 adds the same
                // object again.
                instrument.addClock (&bend, 2.0, 1.0, &one, 0.0, true, false, false);
                break;
            case 21:
                modWheel.depth = 1.0f;
                modWheel.range = 0.5f;
                instrument.addClock (&modWheel, 3.0, 1.0, &one, 0.0, true, false, false);
                break;
            case 22:
                instrument.removeClock (&modWheel);
                break;
            case 23:
            {
                auto* delay = new VKCtrlMsgDelay (&instrument);
                delay->isControlMessage = true;
                delay->message.type = VKCtrlMsgType::NoteOn;
                delay->message.skipControlModule = true;
                delay->message.ext.sampleGroup = 5;
                // The controller value picks the note and shifts the delay: value 3 gives note 53
                // and 303, value 5 gives note 55 and 305.
                delay->message.ext.note = 50 + event.data2 % 7;
                delay->message.ext.velocity = 90;
                instrument.addClock (delay, 300.0 + event.data2, 1.0, &one, 0.0, false, true, false);
                break;
            }
            case 24:
            {
                auto* slide = new VKSlideSmoother (&instrument);
                slide->current = 44;
                slide->target = 51;
                slide->velocity = 81;
                slide->finalVelocity = 101;
                slide->stepLength = 40;
                instrument.addClock (slide, 400.0, 1.0, &one, 0.0, true, true, false);
                break;
            }
            case 25:
            {
                auto* delay = new VKCtrlMsgDelay (&instrument);
                delay->actionCode = 0;
                instrument.addClock (delay, 211.0, 1.0, &one, 0.0, false, true, false);
                break;
            }
            case 26:
            case 27:
            case 28:
            {
                VKCtrlMsg m;
                // 26 chokes, 27 stops all and 28 releases all. The message goes straight to the
                // audio module for group 5, with the controller value as the note (52 at frame
                // 11000).
                m.type = event.data1 == 26 ? VKCtrlMsgType::StringChoke : event.data1 == 27 ? VKCtrlMsgType::StopAll
                                                                                             : VKCtrlMsgType::ReleaseAll;
                m.ext.sampleGroup = 5;
                m.ext.note = event.data2;
                instrument.getAudioModule().configVoices (m);
                break;
            }
            default:
                break;
        }
    }

    // The control messages, riffs and patterns take no part in the scene.
    void processCtrlMsg (VKCtrlMsg&) override {}
    void checkAndUpdateRiff() override {}
    void checkAndUpdatePattern() override {}

    // The modulators of every sounding voice start in timed mode, as the automatic vibrato does.
    void delayedAction() override
    {
        // Only voices that are active when the action runs are touched; later notes keep their own
        // modulator settings.
        for (auto* voice : instrument.getAudioModule().getActiveVoices())
        {
            auto& m = voice->getModulator();
            m.wheelTarget = 0.9f;
            m.delayTime = 20.0f;
            m.attackTime = 60.0f;
            m.holdTime = 80.0f;
            voice->startToMod();
        }
    }

    VKInstrument& instrument;
    double one = 1.0;
    VKAutoPitchWheel bend { &instrument };
    VKAutoModWheel modWheel { &instrument };
};

// frame counts from the start of the scene; render makes it relative to each block.
struct SceneEvent
{
    int frame, status, data1, data2;
};

// Dense playing: chords, fast repeats that steal voices, noises, bends, clocks and a choke.
std::vector<SceneEvent> sceneEvents()
{
    std::vector<SceneEvent> e;
    // The chord starts at frame 100, one note every 7 frames, with velocities 97 to 101.
    const int chord[] = { 40, 47, 52, 71, 83 };
    for (int k = 0; k < 5; ++k)
        e.push_back ({ 100 + k * 7, 0x90, chord[k], 97 + k });
    for (int k = 0; k < 24; ++k)
    {
        // 24 rounds, every 733 frames, from 900 to 17759. Each plays a note from 41 to 58 (group
        // 5) held for 411 frames, and a note from 20 to 29 (group 0) three frames later. Every
        // third, fourth and fifth round adds notes of groups 19, 74 and 73.
        const int at = 900 + k * 733;
        e.push_back ({ at, 0x90, 41 + (k * 5) % 18, 60 + (k * 17) % 60 });
        e.push_back ({ at + 411, 0x80, 41 + (k * 5) % 18, 0 });
        e.push_back ({ at + 3, 0x90, 20 + k % 10, 70 + k });
        if (k % 3 == 0)
            e.push_back ({ at + 200, 0x90, 60 + k % 10, 111 });
        if (k % 4 == 1)
            e.push_back ({ at + 250, 0x90, 30 + k % 10, 90 });
        if (k % 5 == 2)
            e.push_back ({ at + 90, 0x90, 90 + k % 5, 85 });
    }
    e.push_back ({ 2000, 0xB0, 20, 0 });
    e.push_back ({ 2500, 0xE0, 0, 80 });
    e.push_back ({ 3000, 0xB0, 21, 0 });
    e.push_back ({ 4100, 0xB0, 23, 3 });
    e.push_back ({ 5200, 0xB0, 25, 0 });
    e.push_back ({ 6000, 0xB0, 24, 0 });
    e.push_back ({ 6001, 0x80, 40, 0 });
    e.push_back ({ 8000, 0xE0, 0, 50 });
    e.push_back ({ 9000, 0xB0, 22, 0 });
    e.push_back ({ 9500, 0xB0, 23, 5 });
    e.push_back ({ 11000, 0xB0, 26, 52 });
    e.push_back ({ 12000, 0xB0, 20, 0 });
    e.push_back ({ 14000, 0xB0, 28, 0 });
    e.push_back ({ 15000, 0xE0, 0, 64 });
    e.push_back ({ 19000, 0xB0, 25, 0 });
    e.push_back ({ 21000, 0xB0, 27, 0 });
    e.push_back ({ 21005, 0x90, 85, 99 });
    e.push_back ({ 21010, 0x90, 75, 98 });
    // stable_sort keeps events at the same frame in the order they were pushed, so the scene does
    // not depend on how the sort breaks ties.
    std::stable_sort (e.begin(), e.end(), [] (const SceneEvent& a, const SceneEvent& b) { return a.frame < b.frame; });
    return e;
}

// One instrument with this product's configurator and parameters playing the scene.
struct SceneRig
{
    // The rig either streams through the shared thread or plays from memory, at the given sample
    // rate.
    SceneRig (bool streamed, float rate)
        : instrument (2, streamed, bufferFrames, &pool, &services, midiChannels, 0),
          list (nullptr, nullptr, nullptr),
          configurator (instrument, list),
          control (instrument)
    {
        // Offline, so the voices never wait for the streaming thread in real time.
        services.offline = true;
        instrument.setSampleRate (rate);
        instrument.currentDBName = renderDbName;
        instrument.velocityLayers = { 95, 63, 31 };
        control.modControl = list.modControl;
        list.modControl->instrument = &instrument;
        // Polyphony is set before the library loads.
        instrument.setNumPolyphony (12);
        if (streamed)
        {
            VKSamplePool::getInstance(); // the streaming thread
            VKDSHelper::addInst (&instrument);
        }
        // Only addOk counts as loaded, not just any result that is not an error code.
        loaded = pool.addDBFromText (library.descriptor, renderDbName, bufferFrames, &instrument, library.folder.getFullPathName())
                 == VKSamplePool::addOk;
        // Explicit values rather than the table's defaults, so that the scene stays what it is.
        const std::pair<int, float> settings[] = { { 0, 0.6f },   { 1, 0.3f },   { 2, 0.9f },    { 3, 0.0f },   { 5, 1.7f },
                                                   { 6, 0.0f },   { 10, 0.3f },  { 11, 1.0f },   { 12, 0.5f },  { 282, 1.0f },
                                                   { 307, 20.0f }, { 308, 2.0f }, { 309, 600.0f }, { 310, -6.0f }, { 311, 80.0f } };
        for (const auto& [index, value] : settings)
            list.setParameter (index, value);
        // Only one sample (group 19, note 63, first layer and cycle) gets a pick attack position;
        // if the lookup fails, the scene plays without it.
        if (auto* pick = pool.getSample (renderDbName, "g19", 63, 0, 0))
            pick->sampleInfo.pickAttackPosition = 640;
    }

    ~SceneRig()
    {
        VKDSHelper::removeInst (&instrument);
        // The rig leaves the thread first, then holds its passes while the voices are cut and
        // their queued files closed.
        const VKDSHelper::ScopedPassBlock block;
        instrument.getAudioModule().cutAll();
        instrument.getAudioModule().closeQueuedFiles();
    }

    // Renders the scene in host blocks of an awkward size; parameter moves and mode changes
    // happen between blocks as they would from another thread.
    std::vector<float> render (int totalFrames, int channels)
    {
        const auto events = sceneEvents();
        std::vector<float> out;
        // 2048 frames of room, more than the 700-frame block, so processAudio never writes past
        // the end.
        std::vector<float> left (2048), right (2048);
        float* buffers[2] = { left.data(), right.data() };
        size_t next = 0;
        constexpr int block = 700;
        for (int start = 0; start < totalFrames; start += block)
        {
            const int frames = std::min (block, totalFrames - start);
            // Changes land at frames 7000, 14000, 18200 and 23800. Both renders reach all four,
            // since even the 24000-frame memory render passes 23800.
            if (start == block * 10)
                list.setParameter (17, 0.8f); // mod wheel: vibrato voices start modulating
            if (start == block * 20)
                list.setParameter (10, 0.4f); // release noise level, smoothed per voice frame
            if (start == block * 26)
                instrument.doubling = true;
            if (start == block * 34)
                list.setParameter (5, 2.4f); // pick attack ratio
            instrument.clearMidiEvents();
            // `next` persists across blocks, and every event in [start, start + frames) is given a
            // frame relative to its block.
            for (; next < events.size() && events[next].frame < start + frames; ++next)
            {
                VKMidiEvent e;
                e.status = (uint8_t) events[next].status;
                e.data1 = (uint8_t) events[next].data1;
                e.data2 = (uint8_t) events[next].data2;
                e.frame = events[next].frame - start;
                instrument.addMidiEvent (e);
            }
            instrument.processAudio (buffers, channels, frames);
            // In stereo the output is interleaved left then right; in mono only the left buffer is
            // kept.
            for (int i = 0; i < frames; ++i)
            {
                out.push_back (left[(size_t) i]);
                if (channels == 2)
                    out.push_back (right[(size_t) i]);
            }
        }
        return out;
    }

    // Members are built in declaration order. The services, library and pool exist before the
    // instrument that takes their addresses, and the list exists before the configurator and
    // control, which take it and the instrument.
    int32_t midiChannels[9] { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    FakeServices services;
    RenderLibrary library;
    VKSamplePool pool;
    VKInstrument instrument;
    KORParameterList list;
    GRWConfigurator configurator;
    SceneControl control;
    bool loaded = false;
};

// The scene streamed at 48 kHz in stereo, then played from memory at 44.1 kHz in mono.
std::vector<float> renderScenes()
{
    // The pitch table is filled before either rig plays.
    VKUtility::initPitchTable();
    std::vector<float> all;
    {
        // Each rig lives in its own scope, so the streamed one is torn down before the memory one
        // is built.
        SceneRig streamed (true, 48000.0f);
        EXPECT_TRUE (streamed.loaded);
        // 26000 stereo frames give 52000 values; with the 24000 mono ones the whole render comes
        // to 76000 values.
        all = streamed.render (26000, 2);
    }
    {
        SceneRig memory (false, 44100.0f);
        EXPECT_TRUE (memory.loaded);
        const auto mono = memory.render (24000, 1);
        all.insert (all.end(), mono.begin(), mono.end());
    }
    return all;
}

juce::File referenceFile()
{
    return juce::File (GRW_TEST_DATA_DIR).getChildFile ("instrument-render.ref");
}

bool writeReference (const std::vector<float>& render)
{
    juce::MemoryOutputStream raw;
    {
        // The compressor's scope ends before raw is read, so all compressed data is flushed into
        // it.
        juce::GZIPCompressorOutputStream zipped (raw, 9);
        for (float v : render)
            zipped.writeFloat (v);
    }
    referenceFile().getParentDirectory().createDirectory();
    return referenceFile().replaceWithData (raw.getData(), raw.getDataSize());
}

std::vector<float> readReference()
{
    juce::MemoryBlock data;
    // A missing file gives an empty vector, which fails the size check with a hint to write the
    // reference.
    if (! referenceFile().loadFileAsData (data))
        return {};
    juce::MemoryInputStream raw (data, false);
    juce::GZIPDecompressorInputStream unzipped (raw);
    std::vector<float> values;
    // readFloat reads the values back in the byte order writeFloat used.
    while (! unzipped.isExhausted())
        values.push_back (unzipped.readFloat());
    return values;
}
} // namespace

TEST (InstrumentRender, SceneMatchesTheStoredFrameByFrameRender)
{
    const auto render = renderScenes();
    // Any value of the variable, even "0" or empty, writes the reference instead of comparing.
    if (std::getenv ("GRW_WRITE_RENDER_REFERENCE") != nullptr)
    {
        ASSERT_TRUE (writeReference (render));
        GTEST_SKIP() << "reference written to " << referenceFile().getFullPathName();
    }

    const auto reference = readReference();
    // The sizes are checked first, so the loop below can index both vectors alike.
    ASSERT_EQ (reference.size(), render.size()) << "missing or stale " << referenceFile().getFullPathName();

    // Bit for bit: the engine changes how the frames are scheduled, never what they are.
    size_t differing = 0, first = render.size();
    float worst = 0.0f;
    double energy = 0.0;
    for (size_t i = 0; i < render.size(); ++i)
    {
        // Energy is summed over the whole render; staying at or below 10 would mean the scene
        // hardly sounded.
        energy += (double) render[i] * render[i];
        // Exact float comparison, so any difference at all counts.
        if (render[i] != reference[i])
        {
            ++differing;
            first = std::min (first, i);
            worst = std::max (worst, std::abs (render[i] - reference[i]));
        }
    }
    EXPECT_GT (energy, 10.0) << "the scene must actually sound";
    EXPECT_EQ (differing, 0u) << "first at value " << first << ", largest difference " << worst;
}
