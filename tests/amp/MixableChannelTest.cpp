/*
 * Checks the gain, pan, polarity, on/off fade and metering pieces that a mixer channel is built
 * from, each through its public setters and the targets or buffers they leave behind. PassChannel
 * leaves both doProcess overrides empty, so any change to a buffer comes from the MixableChannel
 * base alone. The metering test relies on a level that publishes only after 883 samples and never
 * reads below -70.
 */
#include "amp/MixableChannel.h"

#include "AmpTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Both overrides do nothing, so the on/off test sees only the base class's fade applied to the
// copied input.
struct PassChannel : MixableChannel
{
    void doProcess (int, float*) override {}
    void doProcess (int, float* const*) override {}
};

TEST (MixableChannel, VolumeKnobAndClamp)
{
    // Expected gains for knob positions with a 0 to 2 range: knob 5 gives just under 1, 0.1 gives
    // about 0.0224 and 10 gives about 1.259.
    const struct { float knob; float gain; } cases[] = {
        { 5.0f, 0.99999994f }, { 0.1f, 0.0223872f }, { 10.0f, 1.2589254f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (VolCtrl::knobToGain (c.knob, 0.0f, 2.0f), c.gain, 1e-6f) << c.knob;

    PassChannel ch;
    EXPECT_EQ (ch.gain.getTarget(), 0.99999994f);
    // adjustVolume keeps the target within 0 to 2: asking for 3 gives 2, and asking for -1 gives
    // 0.
    ch.adjustVolume (3.0f);
    EXPECT_EQ (ch.gain.getTarget(), 2.0f);
    ch.adjustVolume (-1.0f);
    EXPECT_EQ (ch.gain.getTarget(), 0.0f);
}

TEST (MixableChannel, PanLaw)
{
    // Linear law, one side held at 1: pan -50 halves the right side, and 150 acts like 100, so the
    // left side reaches 0.
    const struct { float pan; float left, right; } cases[] = {
        { 0.0f, 1.0f, 1.0f }, { -50.0f, 1.0f, 0.5f }, { 50.0f, 0.5f, 1.0f }, { 150.0f, 0.0f, 1.0f }, { -100.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        Panning p;
        p.setPan (c.pan);
        EXPECT_FLOAT_EQ (p.leftGain.getTarget(), c.left) << c.pan;
        EXPECT_FLOAT_EQ (p.rightGain.getTarget(), c.right) << c.pan;
    }
}

TEST (MixableChannel, PolarityFlipRampsThroughZero)
{
    MixableChannelInversion inv;
    // At 44100 Hz the 4410 samples below cover the whole flip: it starts near 1, crosses about 0
    // near the middle (sample 2204) and ends exactly at -1 on both channels.
    inv.setInversionSampleRate (44100.0f);
    inv.setInverted (true);
    std::vector<float> l (4410, 1.0f), r (4410, 1.0f);
    float* ch[] = { l.data(), r.data() };
    inv.applySign (4410, ch);
    EXPECT_NEAR (l[0], 1.0f, 1e-3f);
    EXPECT_NEAR (l[2204], 0.0f, 1e-3f);
    EXPECT_EQ (l[4409], -1.0f);
    EXPECT_EQ (r[4409], -1.0f);
}

TEST (MixableChannel, OnOffFadesAndOutput)
{
    PassChannel ch;
    ch.setSampleRate (44100.0f);
    std::vector<float> inL (512, 1.0f), inR (512, 1.0f), outL (512, 0.0f), outR (512, 0.0f);
    const float* in[] = { inL.data(), inR.data() };
    float* out[] = { outL.data(), outR.data() };

    // While off, preprocess reports no output and process leaves the output silent.
    ch.preprocess (512, in);
    EXPECT_FALSE (ch.hasOutput());
    ch.process (512, out);
    EXPECT_EQ (outL[10], 0.0f);

    ch.setOn (true);
    ch.preprocess (512, in);
    EXPECT_TRUE (ch.hasOutput());
    EXPECT_EQ (ch.getLeftBuffer()[0], 0.0f);   // linear fade-in from silence
    EXPECT_GT (ch.getLeftBuffer()[511], 0.0f);

    // After switching off, nine more blocks still report output with the last sample at 0; the
    // tenth reports none.
    ch.setOn (false);
    for (int i = 0; i < 9; ++i)
        ch.preprocess (512, in);
    EXPECT_TRUE (ch.hasOutput());
    EXPECT_EQ (ch.getLeftBuffer()[511], 0.0f);
    ch.preprocess (512, in);
    EXPECT_FALSE (ch.hasOutput());
}

TEST (AmpHistory, MetersPublishEvery883SamplesAndNeverBelowMinus70)
{
    AmpHistory h;
    h.metering = true;
    auto loud = amptest::sine (1000.0, 44100.0, 883);
    // 882 samples publish nothing, so the level stays at the -70 floor; one more sample completes
    // the 883 and publishes about 0 dB.
    h.updateMeter (2, loud.data(), 882);
    EXPECT_EQ (h.getLevel (2), -70.0f);
    h.updateMeter (2, loud.data() + 882, 1);
    EXPECT_NEAR (h.getLevel (2), 0.0f, 0.01f);

    std::vector<float> quiet (883, 1e-6f);
    // A 1e-6 signal would measure below the floor, so the level reads -70.
    h.updateMeter (2, quiet.data(), 883);
    EXPECT_NEAR (h.getLevel (2), -70.0f, 1e-4f);

    // stopMetering clears the flag and resets the level; later updates, here on channel 3, publish
    // nothing.
    h.stopMetering();
    EXPECT_FALSE (h.metering.load());
    EXPECT_EQ (h.getLevel (2), -70.0f);
    h.updateMeter (3, loud.data(), 883);
    EXPECT_EQ (h.getLevel (3), -70.0f);
}
} // namespace
