/*
 * Tests the fade gain tables (fade-in, fade-out and cross-fade) and the circular delay buffers. A
 * fade's table length is its time multiplied by the sample rate, and the tests check how a block
 * behaves when it runs past the table's end or when the table shrinks under a running fade. The
 * delay tests check how time, rate and sample counts become a delay length, that the ring grows
 * while keeping its contents and never shrinks, and that a delay beyond the reserved room stays
 * inside the buffer.
 */
#include "amp/VKBuffer.h"
#include "amp/VKCrossFade.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
TEST (VKFade, LengthsFollowRateAndTime)
{
    // The length is seconds × rate: 0.1 s at 48 kHz gives 4800, and 0.1 s at 20 Hz gives 2.
    const struct { float seconds, rate; int length; } cases[] = {
        { 0.1f, 44100.0f, 4410 }, { 0.1f, 48000.0f, 4800 }, { 0.4f, 44100.0f, 17640 }, { 0.1f, 20.0f, 2 },
    };
    for (const auto& c : cases)
    {
        VKCrossFade f (c.seconds, Linear);
        f.setSampleRate (c.rate);
        EXPECT_EQ (f.getLength(), c.length);
        EXPECT_EQ (f.getGains().size(), (size_t) c.length);
        // The rising table ends at exactly 1 and the falling table starts at exactly 1, so neither
        // end changes the signal it hands over.
        EXPECT_EQ (f.getGains().back(), 1.0f);
        EXPECT_EQ (f.getOutGains().front(), 1.0f);
    }

    VKFadeIn tooShort (0.1f, Decibel);
    try
    {
        // 0.1 s at 10 Hz is a single sample, which setSampleRate rejects with a range_error.
        tooShort.setSampleRate (10.0f);
        FAIL();
    }
    catch (const std::range_error& e)
    {
        EXPECT_STREQ (e.what(), "crossFade, the time is too small!");
    }

    VKFadeIn two (0.1f, Decibel);
    two.setSampleRate (20.0f);
    // A two-sample decibel fade-in starts at 1e-9 rather than zero and ends at 1.
    EXPECT_FLOAT_EQ (two.getGains()[0], 1e-9f);
    EXPECT_FLOAT_EQ (two.getGains()[1], 1.0f);
}

TEST (VKFade, TailOfABlockAfterTheEnd)
{
    auto run = [] (VKFade& fade, auto&& process) {
        // Starting 100 samples before the end means a 512-sample block covers the last 100 table
        // entries and then 412 samples beyond the table.
        fade.setPosition (fade.getLength() - 100);
        std::vector<float> l (512, 1.0f), r (512, 1.0f);
        float* ch[] = { l.data(), r.data() };
        juce::dsp::AudioBlock<float> block (ch, 2, 512);
        process (block);
        EXPECT_FALSE (fade.isRunning());
        return l;
    };

    VKFadeOut out (0.1f, Decibel);
    auto l = run (out, [&] (auto& b) { out.processStereo (b, 512); });
    EXPECT_GT (l[0], 0.0f);
    // Past its end a fade-out leaves silence.
    EXPECT_EQ (l[100], 0.0f);
    EXPECT_EQ (l[511], 0.0f);

    VKFadeIn in (0.1f, Linear);
    l = run (in, [&] (auto& b) { in.processStereo (b, 512); });
    EXPECT_LT (l[0], 1.0f);
    // Past its end a fade-in leaves the signal unchanged.
    EXPECT_EQ (l[100], 1.0f);
    EXPECT_EQ (l[511], 1.0f);
}

TEST (VKCrossFade, LinearFadeOfEqualSignalsIsTheSignal)
{
    VKCrossFade f (0.1f, Linear);
    f.start();
    for (int block = 0; block < 10; ++block)
    {
        // Incoming and outgoing carry the same values, so a linear fade whose gains sum to 1 must
        // reproduce them. The result is written into the out buffers, and ten blocks (5120
        // samples) run past the 4410-sample table.
        std::vector<float> inL (512, 0.3f), inR (512, -0.6f), outL (512, 0.3f), outR (512, -0.6f);
        float* in[] = { inL.data(), inR.data() };
        float* out[] = { outL.data(), outR.data() };
        f.process (512, in, out);
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_NEAR (outL[(size_t) i], 0.3f, 1e-6f);
            ASSERT_NEAR (outR[(size_t) i], -0.6f, 1e-6f);
        }
    }
    EXPECT_FALSE (f.isRunning());

    // No sample processed from the block's end.
    f.start();
    std::vector<float> a (16, 1.0f), b (16, 0.0f);
    float* pa[] = { a.data() };
    float* pb[] = { b.data() };
    juce::dsp::AudioBlock<float> ba (pa, 1, 16), bb (pb, 1, 16);
    // The start offset equals the block length, so no sample is processed and the position stays
    // at 0.
    f.processMono (ba, bb, 16);
    EXPECT_EQ (f.getPosition(), 0);
}

// After the fade's end a switch plays the incoming signal as it is: stereo and mono, Linear and
// Decibel, a block that holds the fade's last 100 samples.
TEST (VKCrossFade, BlockPastTheEndDeliversTheIncomingSignal)
{
    for (const auto type : { Linear, Decibel })
        for (const bool stereo : { true, false })
        {
            SCOPED_TRACE (testing::Message() << (type == Linear ? "Linear" : "Decibel") << (stereo ? " stereo" : " mono"));
            VKCrossFade f (0.1f, type);
            f.start();
            // The block covers the last 100 table entries and then 412 samples past the end.
            f.setPosition (f.getLength() - 100);
            std::vector<float> inL (512), inR (512), outL (512, -0.5f), outR (512, 0.75f);
            for (int i = 0; i < 512; ++i)
            {
                inL[(size_t) i] = 0.001f * (float) i;
                inR[(size_t) i] = -0.002f * (float) i;
            }
            const auto originalL = inL, originalR = inR;
            if (stereo)
            {
                float* in[] = { inL.data(), inR.data() };
                float* out[] = { outL.data(), outR.data() };
                f.process (512, in, out);
            }
            else
            {
                float* in[] = { inL.data() };
                float* out[] = { outL.data() };
                juce::dsp::AudioBlock<float> incoming (in, 1, 512), outgoing (out, 1, 512);
                // The mono form, starting at sample 0, reads and writes channel 0 only.
                f.processMono (incoming, outgoing, 0);
            }
            EXPECT_FALSE (f.isRunning());

            const auto& rising = f.getGains();
            const auto& falling = f.getOutGains();
            const int first = f.getLength() - 100;
            for (int i = 0; i < 512; ++i)
            {
                // Inside the table each output is outgoing × falling gain plus incoming × rising
                // gain at table index first + i; past the table it is the incoming sample
                // unchanged.
                const float wantL = i < 100 ? -0.5f * falling[(size_t) (first + i)] + originalL[(size_t) i] * rising[(size_t) (first + i)]
                                            : originalL[(size_t) i];
                ASSERT_NEAR (outL[(size_t) i], wantL, 1e-6f) << i;
                if (stereo)
                {
                    const float wantR = i < 100 ? 0.75f * falling[(size_t) (first + i)] + originalR[(size_t) i] * rising[(size_t) (first + i)]
                                                : originalR[(size_t) i];
                    ASSERT_NEAR (outR[(size_t) i], wantR, 1e-6f) << i;
                }
                else
                {
                    ASSERT_EQ (outR[(size_t) i], 0.75f) << "the mono form leaves channel 1 alone";
                }
            }
        }
}

// A running fade whose table shrinks under it must end instead of reading past the table.
TEST (VKFade, RateOrTimeChangeUnderARunningFadeStaysInsideTheTable)
{
    VKFadeOut f (0.4f, Decibel);
    f.setSampleRate (48000.0f);
    f.start();
    // A 0.4 s table at 48 kHz holds 19200 entries; shortening the time to 0.1 s cuts it to 4800,
    // leaving position 19000 outside the table.
    f.setPosition (19000);
    f.setFadeTime (0.1f);
    std::vector<float> l (512, 1.0f), r (512, 1.0f);
    float* ch[] = { l.data(), r.data() };
    juce::dsp::AudioBlock<float> block (ch, 2, 512);
    f.processStereo (block, 512);
    EXPECT_FALSE (f.isRunning());
    // The fade ends rather than reading out of range, and a finished fade-out outputs zero.
    EXPECT_EQ (l[0], 0.0f);
}

//==============================================================================
TEST (CircularBuffer, DelayLengths)
{
    CircularBufferMono d (0.0f);
    const struct { const char* op; float value; int samples; } steps[] = {
        { "time", 0.0f, 1 }, { "time", 0.01f, 441 }, { "rate", 48000.0f, 480 }, { "samples", 0.0f, 0 }, { "samples", -5.0f, -5 },
    };
    for (const auto& s : steps)
    {
        if (std::string (s.op) == "time") d.changeDelayTime (s.value);
        else if (std::string (s.op) == "rate") d.changeSampleRate (s.value);
        else d.changeDelaySamples ((int) s.value);
        EXPECT_EQ (d.getDelaySamples(), s.samples) << s.op << " " << s.value;
        EXPECT_TRUE (d.needsResize());
    }

    // Zero and negative delays pass the signal.
    float x[] = { 1.0f, 2.0f, 3.0f };
    // With a zero or negative delay the input passes through unchanged.
    d.process (3, x);
    EXPECT_EQ (x[2], 3.0f);
}

TEST (CircularBuffer, GrowsKeepingItsPastAndNeverShrinks)
{
    CircularBufferMono d (0.01f);
    ASSERT_EQ (d.getActualSize(), 441u);
    std::vector<float> ramp (441);
    for (int i = 0; i < 441; ++i)
        ramp[(size_t) i] = (float) (i + 1);
    // Fills the 441-sample ring with 1…441 so that its contents can be traced after growing.
    d.process (441, ramp.data());

    d.changeDelaySamples (882);
    d.resize();
    EXPECT_EQ (d.getActualSize(), 882u);
    EXPECT_EQ (d.getRing()[0], 1.0f);
    EXPECT_EQ (d.getRing()[440], 441.0f);
    // Growing to 882 keeps the old samples at the front and zero-fills the new part.
    EXPECT_EQ (d.getRing()[441], 0.0f);

    d.changeDelaySamples (441);
    std::vector<float> x (1000, 0.0f);
    d.process (1000, x.data());
    EXPECT_EQ (d.getActualSize(), 882u);
    // A shorter delay does not shrink the ring, and the position wraps at the delay length: 1000 %
    // 441 = 118.
    EXPECT_EQ (d.getPosition(), 1000 % 441);
}

TEST (CircularBuffer, StereoDelayOfThree)
{
    CircularBufferStereo d (0.0f);
    d.changeDelaySamples (3);
    d.resize();
    d.reset();
    float l[] = { 1, 2, 3, 4, 5 }, r[] = { -1, -2, -3, -4, -5 };
    float* ch[] = { l, r };
    d.process (5, ch);
    // With a three-sample delay the first three outputs are zero and the inputs follow in order.
    EXPECT_EQ (std::vector<float> (l, l + 5), (std::vector<float> { 0, 0, 0, 1, 2 }));
    EXPECT_EQ (std::vector<float> (r, r + 5), (std::vector<float> { 0, 0, 0, -1, -2 }));

    CircularBufferStereo never (0.0f);
    never.reset();
    // Resetting a buffer that was never resized leaves its position at 0.
    EXPECT_EQ (never.getPosition(), 0);
}

// A delay asked for beyond the reserved room plays at the room's length: no reallocation or
// out-of-range access on the audio side.
TEST (CircularBuffer, DelayBeyondTheReservedRoomStaysInBounds)
{
    CircularBufferMono d (0.001f, 0.002f);
    d.changeDelaySamples (1000000);
    std::vector<float> x (4096, 1.0f);
    d.process (4096, x.data());
    // A delay of a million samples is served inside a ring of at most 4096 samples, with the
    // position kept inside the ring.
    EXPECT_LE (d.getActualSize(), 4096u);
    EXPECT_LT (d.getPosition(), (int) d.getActualSize());
}
} // namespace
