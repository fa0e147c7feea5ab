#include "amp/VKOverDriver.h"

#include "AmpTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
float shape (AmpProcessor& p, float x)
{
    p.process (1, &x);
    return x;
}

TEST (SaturationCurves, ValuesAtTheirPoints)
{
    CMModel cm (-9.0f);
    RovelModel rovel0 (0.0f), rovel1 (1.0f);
    ANModel an;

    const struct { AmpProcessor* model; float in; float out; float tol; } cases[] = {
        { &cm, 1.5f, 0.354813f, 1e-6f },
        { &cm, -1.0f, -0.354813f, 1e-6f },
        { &cm, 0.0005f, 0.0005f, 0.0f },
        { &cm, 0.001f, 0.001f, 1e-8f },     // -60 dB
        { &cm, 0.01f, 0.01f, 1e-7f },       // -40 dB: still on the identity part
        { &cm, 0.0f, 0.0f, 0.0f },
        { &cm, 0.999f, 0.3552f, 1e-3f },                // -0.0087 dB: top of the table
        { &rovel0, 1.0f, 0.7530f, 1e-4f },
        { &an, 1.0f, 0.5f, 0.0f },
        { &an, -3.0f, -0.75f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (shape (*c.model, c.in), c.out, c.tol) << c.in;

    EXPECT_NEAR (rovel0.getDriveGain(), 0.988592f, 1e-6f);

    // The rational curve peaks just below 0.99 and falls back slowly for huge inputs; it never
    // reaches the +-0.9999 clamp.
    for (float x : { 1.0f, 10.0f, 1000.0f, 100000.0f })
    {
        const float y = shape (rovel1, x), z = shape (rovel1, -x);
        EXPECT_GT (y, 0.9f) << x;
        EXPECT_LT (y, 0.9999f) << x;
        EXPECT_EQ (z, -y) << x;
    }
    EXPECT_NEAR (rovel1.getDriveGain(), 182.359f, 0.01f);

    // The knee compresses between -39 dB and 0 dB.
    const float mid = shape (cm, 0.3f);
    EXPECT_LT (mid, 0.3f);
    EXPECT_GT (mid, 0.1f);
}

TEST (SaturationCurves, ThresholdFromZeroDbUpPassesAndSmoothedModelStillHasATable)
{
    for (float t : { 0.0f, 3.0f })
    {
        CMModel cm (t);
        EXPECT_FALSE (cm.isActive());
        ASSERT_NE (cm.getTable(), nullptr);
        auto x = amptest::sine (440.0, 44100.0, 512, 2.0);
        const auto dry = x;
        cm.process (512, x.data());
        EXPECT_EQ (x, dry);

        CMModelARSmooth smooth (t, 0.1f, 0.2f, 15000.0f);
        smooth.process (512, x.data());
        for (auto v : x)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (SaturationCurves, NewThresholdReachesTheAudioAtTheNextBlock)
{
    CMModel cm (-9.0f);
    cm.setThreshold (-3.0f);
    EXPECT_NEAR (shape (cm, 2.0f), 0.707946f, 1e-5f);

    // Tables built on another thread while audio runs: never a torn or freed table.
    std::atomic<bool> done { false };
    std::thread control ([&] {
        for (int i = 0; ! done.load(); ++i)
            cm.setThreshold (-3.0f - (float) (i % 15));
    });
    auto x = amptest::sine (440.0, 44100.0, 512, 1.5);
    for (int block = 0; block < 300; ++block)
    {
        auto y = x;
        cm.process (512, y.data());
        for (auto v : y)
            ASSERT_LE (std::abs (v), 1.0f);
    }
    done = true;
    control.join();
}

TEST (SaturationCurves, HardClipThresholdRamps)
{
    CMHKModel hk (-9.0f);
    EXPECT_NEAR (shape (hk, 1.0f), 0.354813f, 1e-6f);

    const struct { float rate; int ramp; } cases[] = { { 44100.0f, 8820 }, { 48000.0f, 9600 } };
    for (const auto& c : cases)
    {
        CMHKModel m (-9.0f);
        m.setSampleRate (c.rate);
        m.setThreshold (-3.0f);
        std::vector<float> ones ((size_t) c.ramp + 10, 10.0f);
        m.process ((int) ones.size(), ones.data());
        EXPECT_LT (ones[(size_t) c.ramp - 2], 0.707946f);
        EXPECT_NEAR (ones[(size_t) c.ramp / 2 - 1], (0.354813f + 0.707946f) / 2.0f, 1e-4f);
        EXPECT_FLOAT_EQ (ones[(size_t) c.ramp - 1], 0.707946f);
    }

    CMHKModelARSmooth noLowPass (-9.0f, 0.01f, 0.1f, false, 1000.0f), withLowPass (-18.0f, 0.02f, 0.2f, true, 3000.0f);
    EXPECT_FALSE (noLowPass.hasLowPass());
    EXPECT_TRUE (withLowPass.hasLowPass());
}

TEST (MultiBandDist, OneBandIsUnfilteredTwoBandsSplit)
{
    MultiBandDist one;
    RovelModel unity (0.0f);
    one.addBandCompressor (&unity, 20.0f, 20000.0f);
    EXPECT_EQ (one.getNumBands(), 1);

    // A single band applies its model to the full-range signal: a tiny 50 Hz sine passes the
    // model's near-linear region unfiltered.
    auto x = amptest::sine (50.0, 44100.0, 512, 0.001);
    auto y = x;
    one.process (512, y.data());
    EXPECT_NEAR (y[100] / x[100], 0.988592f, 1e-3f);

    // Two bands, one silenced (a clip level of -100 dB is 0) and one passed: only the passing
    // band is heard.
    CMHKModel pass (0.0f);
    CMHKModel mute (-100.0f);
    MultiBandDist two;
    two.addBandCompressor (&mute, 20.0f, 750.0f);
    two.addBandCompressor (&pass, 750.0f, 20000.0f);
    two.setSampleRate (48000.0f);
    const double high = amptest::sineGainDb ([&] (float* s, int n) { two.process (n, s); }, 5000.0, 48000.0);
    MultiBandDist again;
    CMHKModel pass2 (0.0f);
    CMHKModel mute2 (-100.0f);
    again.addBandCompressor (&mute2, 20.0f, 750.0f);
    again.addBandCompressor (&pass2, 750.0f, 20000.0f);
    again.setSampleRate (48000.0f);
    const double low = amptest::sineGainDb ([&] (float* s, int n) { again.process (n, s); }, 100.0, 48000.0);
    EXPECT_GT (high, -1.0);
    EXPECT_LT (low, -20.0);
}
} // namespace
