#include "effects/VKCompressorV1.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Runs one silent chunk so the compressor adopts the newest table.
const LKTable& adopted (VKCompressorV1& c)
{
    std::vector<float> l (16, 0.0f), r (16, 0.0f);
    float* ch[2] = { l.data(), r.data() };
    c.processChunk (ch, 2, 16);
    return *c.getCurrentTable();
}

// A steady stereo signal of the given level through the compressor; returns the last output.
float steadyOutput (VKCompressorV1& c, float level, int frames = 44100)
{
    std::vector<float> l (512), r (512);
    float out = 0.0f;
    for (int done = 0; done < frames; done += 512)
    {
        std::fill (l.begin(), l.end(), level);
        std::fill (r.begin(), r.end(), -level);
        float* ch[2] = { l.data(), r.data() };
        c.processChunk (ch, 2, 512);
        out = l.back();
    }
    return out;
}
} // namespace

TEST (Compressor, StaticCurveOfTheHardKnee)
{
    VKCompressorV1 c;
    const auto& t = adopted (c);
    ASSERT_EQ (t.values.size(), 1201u);
    struct Case { double levelDb, gain, tolerance; };
    const Case cases[] = { { -6.0, 0.354813, 3e-5 }, { -18.0, 1.0, 1e-6 }, { -30.0, 1.0, 0.0 },
                           { 0.0, 0.211349, 3e-5 }, { 3.0, 0.211367, 3e-5 } };
    for (const auto& k : cases)
        EXPECT_NEAR (VKCompressorV1::staticGain (t, k.levelDb), k.gain, k.tolerance) << k.levelDb;
}

TEST (Compressor, CurveChangesPublishOnlyRealChanges)
{
    VKCompressorV1 c;
    adopted (c);
    c.setThreshold (-18.0f);
    EXPECT_FALSE (c.hasPendingTable());
    // However small, a change is what the curve then holds (a saved song brings it back).
    c.setThreshold (-18.005f);
    EXPECT_TRUE (c.hasPendingTable());
    EXPECT_EQ (c.thresholdDb.load(), -18.005f);

    // Threshold 0 or ratio 1: the identity curve.
    for (auto setUp : { +[] (VKCompressorV1& k) { k.setThreshold (0.0f); }, +[] (VKCompressorV1& k) { k.setRatio (1.0f); } })
    {
        VKCompressorV1 k;
        setUp (k);
        for (double v : adopted (k).values)
            EXPECT_NEAR (v, 1.0, 1e-6);
    }

    // A soft knee at -10 dB spans -30 .. 0; at -50 dB it spans -60 .. -30.
    struct Case { float threshold; double below, inside; };
    for (const Case k : { Case { -10.0f, -30.5, -20.0 }, Case { -50.0f, -60.0, -45.0 } })
    {
        VKCompressorV1 soft, hard;
        for (auto* x : { &soft, &hard })
            x->setThreshold (k.threshold);
        soft.setSoftKnee (true);
        EXPECT_NEAR (VKCompressorV1::staticGain (adopted (soft), k.below), VKCompressorV1::staticGain (adopted (hard), k.below), 1e-3);
        EXPECT_LT (VKCompressorV1::staticGain (adopted (soft), k.inside), VKCompressorV1::staticGain (adopted (hard), k.inside) - 1e-3);
    }
}

TEST (Compressor, GainMakeUpAndDetection)
{
    {
        // Fast times: a steady full-scale signal settles on the static gain at 0 dB.
        VKCompressorV1 c;
        c.setAttack (0.1f);
        c.setRelease (10.0f);
        c.setMakeupGain (0.0f);
        c.setDetectorRelease (50.0f);
        EXPECT_NEAR (steadyOutput (c, 1.0f), 0.211349f, 1e-3f);
    }
    {
        VKCompressorV1 c;
        c.setMakeupGain (6.0f);
        EXPECT_FLOAT_EQ ((float) c.makeupGain.load(), 1.9952623f);
        // Below the threshold only the make-up acts; the gain ring still reads 0 dB.
        c.historyEnabled = true;
        EXPECT_NEAR (steadyOutput (c, 0.01f, 4096), 0.01f * 1.9952623f, 1e-4f);
        ASSERT_GT (c.grRing.getSize(), 0);
        EXPECT_NEAR (c.grRing.getValue(), 0.0f, 0.01f);
        EXPECT_GT (c.inLeft.getSize(), 0);
    }
    {
        // Peak detection takes the larger magnitude of both channels; RMS its square.
        for (bool rms : { false, true })
        {
            VKCompressorV1 c;
            c.setRMSDetection (rms);
            c.setDetectorAttack (0.01f);
            c.setDetectorRelease (500.0f);
            std::vector<float> l (2048, 0.5f), r (2048, -0.8f);
            float* ch[2] = { l.data(), r.data() };
            c.processChunk (ch, 2, 512);
            EXPECT_NEAR (c.level, 0.8, 0.01) << rms;
            EXPECT_FLOAT_EQ (l[511] / 0.5f, r[511] / -0.8f);
        }
    }
}

TEST (Compressor, AutomaticReleaseAndMakeUp)
{
    VKCompressorV1 c;
    c.setAttack (5.0f);
    c.setAutoRelease (true);
    c.setAutoGain (true);
    c.setThreshold (-30.0f);
    c.setRatio (8.0f);
    std::vector<float> l (512), r (512);
    float peak = 0.0f;
    for (int block = 0; block < 200; ++block)
    {
        // Constant magnitude: crest factor 1.
        for (int i = 0; i < 512; ++i)
            l[(size_t) i] = r[(size_t) i] = (i & 1) ? 0.9f : -0.9f;
        float* ch[2] = { l.data(), r.data() };
        c.processChunk (ch, 2, 512);
        for (float x : l)
            peak = std::max (peak, std::abs (x));
    }
    EXPECT_NEAR (c.autoSmoother.release.getTc(), 2.5 * 495.0, 1.0);
    // Automatic make-up never lifts a sample above full scale.
    EXPECT_LE (peak, 1.0f + 1e-6f);
    EXPECT_GT (peak, 0.5f);
}

// The parameter thread moves threshold, ratio and knee while the audio thread compresses: every
// table the audio thread adopts is whole, and the last one published is the one in use.
TEST (Compressor, TablesReachTheAudioThreadWhileKnobsMove)
{
    VKCompressorV1 c;
    std::atomic<bool> done { false };
    std::thread knobs ([&] {
        for (int i = 0; i < 400; ++i)
        {
            c.setThreshold (-40.0f + (float) (i % 30));
            c.setRatio (1.0f + (float) (i % 7));
            c.setSoftKnee (i % 3 == 0);
        }
        c.setSoftKnee (false);
        c.setRatio (4.0f);
        c.setThreshold (-12.0f);
        done = true;
    });
    std::vector<float> l (512), r (512);
    bool finite = true;
    int chunks = 0;
    while (! done.load() || chunks < 10)
    {
        for (int i = 0; i < 512; ++i)
            l[(size_t) i] = r[(size_t) i] = 0.7f * std::sin (0.05f * (float) (chunks * 512 + i));
        float* ch[2] = { l.data(), r.data() };
        c.processChunk (ch, 2, 512);
        for (float x : l)
            finite = finite && std::isfinite (x);
        ++chunks;
    }
    knobs.join();
    EXPECT_TRUE (finite);
    const auto& t = adopted (c);
    EXPECT_NEAR (VKCompressorV1::staticGain (t, 0.0), std::pow (10.0, (-12.0 + 12.0 / 4.0) / 20.0), 1e-4);
}
