#include "EngineTestSupport.h"
#include "PackedFixture.h"

#include "engine/VKDSHelper.h"
#include "engine/VKDSVoice.h"
#include "engine/VKLibraryDescriptor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <unistd.h>

using namespace enginetest;
using namespace packedtest;

namespace
{
constexpr double pi = 3.14159265358979323846;

// A library of one 16-bit sample in one packed file; with a right wave, a stereo one.
struct OneSampleLibrary
{
    OneSampleLibrary (int frameCount, const std::function<double (int)>& wave, const juce::String& loop = {},
                      const std::function<double (int)>& rightWave = {})
        : frames (frameCount)
    {
        dir = tempFolder ("stream");
        std::vector<uint8_t> pcm;
        const auto put = [&pcm] (double x)
        {
            const auto v = (int16_t) std::lround (std::clamp (x, -1.0, 1.0) * 32767.0);
            pcm.push_back ((uint8_t) ((uint16_t) v & 0xff));
            pcm.push_back ((uint8_t) ((uint16_t) v >> 8));
        };
        for (int i = 0; i < frames; ++i)
        {
            put (wave (i));
            if (rightWave)
                put (rightWave (i));
        }
        const auto rec = record (rightWave ? 2 : 1, 2, (uint64_t) frames, pcm);
        pack = dir.getChildFile ("s.pack");
        pack.replaceWithData (rec.getData(), rec.getSize());
        text = descriptor ("Lib", "s.pack", groupElement (37), cycleElement (1, 37, 40, 0),
                           "<S GroupName=\"g37\" RootNote=\"40\" VelLayer=\"0\" Cycle=\"1\" CycleGroupID=\"1\" "
                           "CompactFileName=\"s.pack\" Offset=\"0\" Gain=\"1\" " + loop + "/>");
    }

    ~OneSampleLibrary() { dir.deleteRecursively(); }

    int frames;
    juce::File dir, pack;
    juce::String text;
};

double tones (int i)
{
    return 0.4 * std::sin (2.0 * pi * 220.0 * i / 44100.0) + 0.3 * std::sin (2.0 * pi * 347.0 * i / 44100.0 + 1.0)
           + 0.2 * std::sin (2.0 * pi * 1021.0 * i / 44100.0 + 2.0);
}

// One instrument with a pool of its own holding the library, registered with the streaming
// thread when it streams.
struct StreamRig
{
    StreamRig (const OneSampleLibrary& lib, bool streaming, int bufferFrames, bool offline = true, bool registered = true)
        : instrument (1, streaming, bufferFrames, &pool, &services, midiChannels, 0)
    {
        VKSamplePool::getInstance(); // the first use of the shared pool starts the streaming thread
        services.offline = offline;
        instrument.setSampleRate (44100.0);
        instrument.currentDBName = "Lib";
        loaded = pool.addDBFromText (lib.text, "Lib", bufferFrames, &instrument, lib.dir.getFullPathName()) == 0;
        sample = pool.getSample ("Lib", "g37", 40, 0, 0);
        if (streaming && registered)
            VKDSHelper::addInst (&instrument);
    }

    ~StreamRig()
    {
        VKDSHelper::removeInst (&instrument);
        const VKDSHelper::ScopedPassBlock block;
        instrument.getAudioModule().cutAll();
        instrument.getAudioModule().closeQueuedFiles();
    }

    VKVoice& voice (int i = 0) { return *instrument.getAudioModule().getVoice (i); }
    VKDSVoice& streamed (int i = 0) { return dynamic_cast<VKDSVoice&> (voice (i)); }

    bool start (int semitones = 0, int i = 0)
    {
        VKVoice::VoiceConfig config;
        config.velocity = 127.0f;
        config.semitoneOffset = semitones;
        auto envelope = plainEnvelope();
        envelope.decayTime = 1000.0f;
        return voice (i).prepare (sample, config, envelope, 0, 0);
    }

    // Renders until the voice ends or the limit; the frames it gave (the left channel, and the
    // right one into `right` when given).
    std::vector<float> render (int limit, int i = 0, std::vector<float>* right = nullptr)
    {
        std::vector<float> out;
        for (int k = 0; k < limit; ++k)
        {
            float l = 0.0f, r = 0.0f;
            const bool on = voice (i).processFrame (&l, &r);
            out.push_back (l);
            if (right != nullptr)
                right->push_back (r);
            if (! on)
                break;
        }
        return out;
    }

    FakeServices services;
    VKSamplePool pool;
    int32_t midiChannels[9] {};
    VKInstrument instrument;
    VKSample* sample = nullptr;
    bool loaded = false;
};

// Wakes the streaming thread until `condition` holds. No time limit of its own: a condition that
// never comes true ends the program at the test runner's limit, however fast the machine is.
template <typename Condition>
void waitUntil (Condition condition)
{
    while (! condition())
    {
        VKDSHelper::signal();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

// The index of the first frame where the two renders differ by more than the tolerance, or -1.
int firstDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < a.size() && i < b.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1.0e-6f)
            return (int) i;
    return -1;
}
} // namespace

TEST (DiskStreaming, StreamedVoicePlaysWhatTheMemoryVoicePlays)
{
    // Frames with a fraction read four points around them: the steps that do not land on whole
    // frames take those points across the memory head, the buffers and their switches.
    const OneSampleLibrary lib (20000, tones);
    const int offsets[] = { 0, 5, -7, 12 };
    for (const int headFrames : { 1024, 1000 })
        for (const int semitones : offsets)
        {
            StreamRig memory (lib, false, headFrames);
            StreamRig streamed (lib, true, headFrames);
            ASSERT_TRUE (memory.loaded && streamed.loaded);
            ASSERT_TRUE (memory.start (semitones));
            ASSERT_TRUE (streamed.start (semitones));
            EXPECT_EQ (streamed.streamed().getCurrentBuffer(), -1) << "a note starts in the memory head";

            const auto expected = memory.render (100000);
            const auto got = streamed.render (100000);
            ASSERT_GT (expected.size(), 4000u);
            EXPECT_NEAR ((double) got.size(), (double) expected.size(), 1.0) << semitones;
            // The first frame and the last two are computed differently by the two voices; at a
            // step below 1 several outputs fall on each of them.
            EXPECT_EQ (firstDifference (expected, got, 3, expected.size() - 5), -1)
                << "head " << headFrames << ", " << semitones << " semitones";
            EXPECT_GE (streamed.streamed().getFilePosition(), (uint64_t) lib.frames - 1);
        }
}

TEST (DiskStreaming, StereoFramesKeepTheirChannelsAcrossEveryEdge)
{
    // The channels differ, so a point taken from the other channel, or an edge frame (the one
    // before a buffer, the two after it) of one channel only, shows in one of them.
    const auto right = [] (int i) { return -0.8 * tones (i + 1234); };
    const OneSampleLibrary lib (20000, tones, {}, right);
    for (const int semitones : { 0, 5, -7 })
    {
        StreamRig memory (lib, false, 1000);
        StreamRig streamed (lib, true, 1000);
        ASSERT_TRUE (memory.loaded && streamed.loaded);
        ASSERT_EQ (streamed.sample->wavFile.numChannels, 2);
        ASSERT_TRUE (memory.start (semitones));
        ASSERT_TRUE (streamed.start (semitones));

        std::vector<float> expectedRight, gotRight;
        const auto expected = memory.render (100000, 0, &expectedRight);
        const auto got = streamed.render (100000, 0, &gotRight);
        ASSERT_GT (expected.size(), 4000u);
        ASSERT_EQ (got.size(), expected.size()) << semitones;
        EXPECT_EQ (firstDifference (expected, got, 3, expected.size() - 5), -1) << "left, " << semitones << " semitones";
        EXPECT_EQ (firstDifference (expectedRight, gotRight, 3, expected.size() - 5), -1) << "right, " << semitones << " semitones";

        // At the sample's own pitch every frame is the stored one.
        if (semitones == 0)
            for (size_t k = 0; k < got.size(); k += 7)
            {
                ASSERT_NEAR (got[k], tones ((int) k), 1.0e-4) << k;
                ASSERT_NEAR (gotRight[k], right ((int) k), 1.0e-4) << k;
            }
    }
}

TEST (DiskStreaming, LoopedSampleInterpolatesAcrossBufferEdgesAndTheWrap)
{
    // Forty periods in the loop make the wrap seamless, so at any position p the voice must give
    // the tone at p, also between frames: on both sides of every buffer switch and of the wrap,
    // where the interpolator's outer points come from the frames around the buffer.
    const auto sine = [] (int i) { return 0.5 * std::sin (2.0 * pi * i / 100.0); };
    const OneSampleLibrary lib (6000, sine, "UseLoop=\"1\" LoopStartPos=\"1000\" LoopEndPos=\"5000\"");
    for (const int semitones : { 5, -7 })
    {
        StreamRig streamed (lib, true, 1024);
        ASSERT_TRUE (streamed.loaded);
        ASSERT_TRUE (streamed.start (semitones));

        float worst = 0.0f;
        double worstAt = 0.0;
        for (int k = 0; k < 30000; ++k)
        {
            const double p = streamed.voice().getPosition();
            float l = 0.0f, r = 0.0f;
            ASSERT_TRUE (streamed.voice().processFrame (&l, &r)) << k;
            // Before frame 1 the point before frame 0 is frame 0 itself.
            if (p < 1.0)
                continue;
            const float error = std::abs (l - (float) (0.5 * std::sin (2.0 * pi * p / 100.0)));
            if (error > worst)
            {
                worst = error;
                worstAt = p;
            }
        }
        EXPECT_LT (worst, 1.0e-3f) << semitones << " semitones, worst at position " << worstAt;
        EXPECT_GT (streamed.streamed().getBufferedEnd(), 2u * 6000u) << "the note wrapped several times";
    }
}

TEST (DiskStreaming, SampleWithoutHeadStreamsFromTheStartAndKeepsItsFirstBlock)
{
    const OneSampleLibrary lib (9000, tones);
    StreamRig memory (lib, false, 1024);
    VKSamplePool::purgeAtStart_ = true;
    StreamRig streamed (lib, true, 1024);
    VKSamplePool::purgeAtStart_ = false;
    ASSERT_TRUE (streamed.loaded);
    EXPECT_TRUE (streamed.sample->memoryHead.empty());
    EXPECT_EQ (streamed.sample->headState.load(), 1);

    ASSERT_TRUE (memory.start (3));
    const auto expected = memory.render (100000);

    struct Step
    {
        int startBuffer, headStateAfter;
    };
    // First note: no head, buffer 0 from frame 0; its first fill becomes the head. Second note:
    // that head from memory.
    for (const Step step : { Step { 0, 2 }, Step { -1, 3 } })
    {
        ASSERT_TRUE (streamed.start (3));
        EXPECT_EQ (streamed.streamed().getCurrentBuffer(), step.startBuffer);
        const auto got = streamed.render (100000);
        EXPECT_EQ (got.at (0), expected.at (0)) << "the first frame comes from the file, not an empty buffer";
        EXPECT_EQ (firstDifference (expected, got, 3, expected.size() - 5), -1) << step.startBuffer;
        EXPECT_EQ (streamed.sample->headState.load(), step.headStateAfter);
        EXPECT_EQ (streamed.sample->getMemoryFrames(), 1024u);
    }
}

TEST (DiskStreaming, LoopedSampleKeepsWrappingWhileStreamed)
{
    // A 441 Hz tone with exactly 40 periods in the loop, so the loop's crossfade is seamless.
    const auto sine = [] (int i) { return 0.5 * std::sin (2.0 * pi * i / 100.0); };
    const OneSampleLibrary lib (6000, sine, "UseLoop=\"1\" LoopStartPos=\"1000\" LoopEndPos=\"5000\"");
    StreamRig streamed (lib, true, 1024);
    ASSERT_TRUE (streamed.loaded);
    ASSERT_TRUE (streamed.start());

    const int length = 6 * lib.frames;
    const auto got = streamed.render (length);
    ASSERT_EQ ((int) got.size(), length) << "a looped note only ends by its envelope";
    EXPECT_TRUE (streamed.voice().isActive());

    float worst = 0.0f;
    for (int i = 1; i < length; ++i)
    {
        const int frame = i < 5000 ? i : 1000 + (i - 5000) % 4000;
        worst = std::max (worst, std::abs (got[(size_t) i] - (float) sine (frame)));
    }
    EXPECT_LT (worst, 1.0e-3f);
    EXPECT_GE (streamed.streamed().getBufferedEnd(), (uint64_t) length) << "the buffered end grows across every wrap";
}

TEST (DiskStreaming, ReleasedFilesCloseOnTheStreamingThreadUnlessSuspended)
{
    const OneSampleLibrary lib (20000, tones);
    StreamRig streamed (lib, true, 1024);
    ASSERT_TRUE (streamed.loaded);
    auto& file = *streamed.sample->wavFile.dbFile;
    const int idle = file.openCount.load();
    EXPECT_GT (idle, 0) << "a streamed database keeps its file open";

    for (const bool suspended : { true, false })
    {
        ASSERT_TRUE (streamed.start());
        EXPECT_EQ (file.openCount.load(), idle + 1);
        streamed.render (3000);
        VKDSHelper::isSuspended_ = suspended;
        {
            // No pass runs between the release and the look at the queue.
            const VKDSHelper::ScopedPassBlock block;
            streamed.voice().setQuickFastRelease();
            streamed.voice().reset();
            EXPECT_EQ (streamed.voice().getCloseQueueSize(), 1);
        }

        if (suspended)
        {
            // Woken again and again while suspended, the thread's passes do nothing.
            const auto before = VKDSHelper::getSuspendedPasses();
            waitUntil ([&] { return VKDSHelper::getSuspendedPasses() >= before + 50; });
            EXPECT_EQ (streamed.voice().getCloseQueueSize(), 1) << "passes do nothing while streaming is suspended";
        }
        VKDSHelper::isSuspended_ = false;
        waitUntil ([&] { return streamed.voice().getCloseQueueSize() == 0; });
        EXPECT_EQ (file.openCount.load(), idle);
    }
}

TEST (DiskStreaming, MissingDataEndsTheVoiceInsteadOfWaitingForEver)
{
    struct Case
    {
        const char* what;
        bool registered;
        bool truncate;
    };
    // A file cut short under the loaded database, and a voice no thread serves: offline, both
    // must end the note after the frames that were there.
    for (const Case c : { Case { "truncated file", true, true }, Case { "not served", false, false } })
    {
        const OneSampleLibrary lib (20000, tones);
        StreamRig streamed (lib, true, 1024, true, c.registered);
        ASSERT_TRUE (streamed.loaded);
        if (c.truncate)
        {
            ASSERT_EQ (::truncate (lib.pack.getFullPathName().toRawUTF8(), VKPackedWavFile::headerSize + 2 * 3000), 0);
        }

        ASSERT_TRUE (streamed.start());
        const auto got = streamed.render (40000);
        EXPECT_LT (got.size(), 6000u) << c.what;
        EXPECT_FALSE (streamed.voice().isActive()) << c.what;
        EXPECT_TRUE (streamed.streamed().hasStreamFailed()) << c.what;
    }
}

TEST (DiskStreaming, AVoiceNeverWaitsForFramesPastItsSample)
{
    // A pitch far above anything a file may give leaves the sample in one step. Offline, the
    // voice ends there: waiting for frames the file does not have would only end at the stall
    // limit, once for every note, and count as a failed stream.
    const OneSampleLibrary lib (20000, tones);
    StreamRig streamed (lib, true, 1024);
    ASSERT_TRUE (streamed.loaded);
    ASSERT_TRUE (streamed.start (600));
    const auto got = streamed.render (40000);
    EXPECT_LE (got.size(), 2u);
    EXPECT_FALSE (streamed.voice().isActive());
    EXPECT_FALSE (streamed.streamed().hasStreamFailed()) << "the voice waited for data past the end of its sample";
}

TEST (DiskStreaming, OneThreadServesEveryRegisteredInstrument)
{
    const OneSampleLibrary lib (20000, tones);
    StreamRig a (lib, true, 1024, false);
    StreamRig b (lib, true, 1024, false);
    VKDSHelper::addInst (&a.instrument); // a second registration changes nothing
    {
        const juce::ScopedLock sl (VKDSHelper::dsThreadLock_);
        EXPECT_EQ (std::count (VKDSHelper::insts_.begin(), VKDSHelper::insts_.end(), &a.instrument), 1);
    }

    ASSERT_TRUE (a.start());
    ASSERT_TRUE (b.start());
    const auto filled = [] (StreamRig& r) { return r.streamed().getBufferedEnd() == 1024u + 2 * 1024u; };
    waitUntil ([&] { return filled (a) && filled (b); });
    EXPECT_EQ (a.streamed().getPendingRefills(), 0);
    EXPECT_EQ (b.streamed().getPendingRefills(), 0);
}

// A live voice that comes back to a buffer before the streaming thread has refilled it (the
// thread fell behind) plays silence there, never the frames it played before (they would be
// overwritten under it as the refill lands); once the refill lands it plays the sample again.
TEST (DiskStreaming, AVoiceBackAtABufferNotYetRefilledPlaysSilenceNotOldFrames)
{
    constexpr int n = 1024;
    const OneSampleLibrary lib (12 * n, tones);
    StreamRig memory (lib, false, n);
    StreamRig live (lib, true, n, false);
    ASSERT_TRUE (memory.loaded && live.loaded);
    ASSERT_TRUE (memory.start());
    ASSERT_TRUE (live.start());
    const auto expected = memory.render (6 * n);
    waitUntil ([&] { return live.streamed().getBufferedEnd() >= 3u * n; });

    // The head and buffer 0 play; then the thread is held while the voice asks for buffer 0's
    // refill, plays buffer 1 and comes back to buffer 0.
    auto got = live.render (2 * n - 8);
    std::vector<float> back;
    {
        const VKDSHelper::ScopedPassBlock held;
        const auto more = live.render (n + 8 + n / 2);
        got.insert (got.end(), more.begin(), more.end());
        ASSERT_EQ (live.streamed().getCurrentBuffer(), 0);
        back.assign (got.begin() + 3 * n + 4, got.end());
    }
    EXPECT_EQ (firstDifference (expected, got, 8, 3 * n - 4), -1) << "the head and both buffers as filled";
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ (back[i], 0.0f) << "frame " << 3 * n + 4 + (int) i << " of a buffer still to be refilled";

    waitUntil ([&] { return live.streamed().getBufferedEnd() >= 4u * n; });
    const auto after = live.render (n / 4);
    const size_t at = got.size();
    for (size_t i = 4; i < after.size(); ++i)
        ASSERT_NEAR (after[i], expected[at + i], 1.0e-6f) << "frame " << at + i << " after the refill";
}

TEST (DiskStreaming, PolyphonyChangesWhileTheThreadRefills)
{
    // Notes keep the streaming thread busy on the voices that each polyphony change replaces.
    const OneSampleLibrary lib (20000, tones);
    StreamRig streamed (lib, true, 256);
    ASSERT_TRUE (streamed.loaded);
    for (int round = 0; round < 60; ++round)
    {
        for (int v = 0; v < streamed.instrument.getAudioModule().getVoiceCount(); ++v)
            streamed.start (v % 5, v);
        for (int frame = 0; frame < 600; ++frame)
            for (int v = 0; v < streamed.instrument.getAudioModule().getVoiceCount(); ++v)
            {
                float l, r;
                streamed.voice (v).processFrame (&l, &r);
            }
        streamed.instrument.setNumPolyphony (round % 2 == 0 ? 4 : 6);
    }
    EXPECT_EQ (streamed.instrument.getAudioModule().getVoiceCount(), 6);
}

TEST (DiskStreaming, ThreadStopsAndStartsAgain)
{
    const OneSampleLibrary lib (20000, tones);
    VKSamplePool::getInstance();
    ASSERT_TRUE (VKDSHelper::isThreadRunning()) << "the shared pool starts it";
    VKDSHelper::stopThread();
    EXPECT_FALSE (VKDSHelper::isThreadRunning());

    StreamRig streamed (lib, true, 1024, false);
    ASSERT_TRUE (streamed.start());
    const auto before = VKDSHelper::getCompletedPasses();
    // The thread has been joined, so no pass can come however long this looks; the pause only
    // gives a thread that failed to stop the time to show it.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (streamed.streamed().getBufferedEnd(), 1024u) << "nothing refills while the thread is stopped";

    VKDSHelper::startThread();
    EXPECT_TRUE (VKDSHelper::isThreadRunning());
    waitUntil ([&] { return streamed.streamed().getBufferedEnd() == 3 * 1024u; });
    EXPECT_GT (VKDSHelper::getCompletedPasses(), before);
}

TEST (DiskStreaming, StreamingBuffersHoldTheWidestLoadedSample)
{
    const OneSampleLibrary lib (4000, tones);
    StreamRig streamed (lib, true, 1024);
    ASSERT_TRUE (streamed.loaded);
    EXPECT_EQ (streamed.streamed().getBufferChannels(), 2) << "built before any library was there";

    // Rebuilt, as after every load: the library is mono, so are the buffers.
    streamed.instrument.setNumPolyphony (4);
    EXPECT_EQ (streamed.streamed().getBufferChannels(), 1);
    EXPECT_FLOAT_EQ (streamed.instrument.streamingMemory, 4 * 2 * 1024 * 4 / 1048576.0f);

    SampleSpec stereo;
    stereo.channels = 2;
    const auto wide = makeSample (stereo);
    VKVoice::VoiceConfig config;
    auto envelope = plainEnvelope();
    EXPECT_FALSE (streamed.voice().prepare (wide.get(), config, envelope, 0, 0)) << "no room for its second channel";
    EXPECT_FALSE (streamed.voice().isActive());
    EXPECT_TRUE (streamed.start());
}
