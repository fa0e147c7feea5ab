#include "amp/VKFastMath.h"
#include "amp/VKOverDriver.h"

#include "AmpTestUtil.h"
#include "KernelForms.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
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
TEST (SaturationCurves, FastLogarithmsAndPowersMatchTheLibrary)
{
    // Decibels of envelope values over the curves' whole range and beyond, to a double's rounding.
    for (double db = -140.0; db <= 60.0; db += 0.0137)
    {
        const double x = std::pow (10.0, db / 20.0);
        ASSERT_NEAR (VKFastMath::decibels (x), 20.0 * std::log10 (x), 1e-12) << x;
    }
    for (double x : { 1.0, std::nextafter (1.0, 2.0), std::nextafter (1.0, 0.0), 0.5, 2.0, 1.4142135623730951 })
        EXPECT_NEAR (VKFastMath::ln (x), std::log (x), 1e-15) << x;

    // The float forms to a few float roundings.
    for (float x = 1.0e-12f; x < 1.0e30f; x *= 1.37f)
        ASSERT_NEAR (VKFastMath::log2 (x), std::log2 ((double) x), 4e-7 * std::max (1.0, std::abs (std::log2 ((double) x)))) << x;
    for (float t = -120.0f; t < 120.0f; t += 0.173f)
        ASSERT_NEAR (VKFastMath::exp2 (t) / std::exp2 ((double) t), 1.0, 3e-7) << t;
}

// The curves, limiters and band stages: each against its per-sample form or its formula, and in
// every kernel form the same samples (KernelForms.h).
TEST (SaturationCurves, RovelCurveFollowsItsFormulaAtEveryLevel)
{
    // Levels from far below the knee to far past the clamp, both signs, in a block that is not a
    // whole number of the model's inner runs.
    std::vector<float> in;
    for (double level = 1.0e-9; level < 1.0e4; level *= 1.05)
    {
        in.push_back ((float) level);
        in.push_back ((float) -level);
    }
    in.push_back (0.0f);
    in.push_back (-0.0f);
    in.push_back (std::numeric_limits<float>::quiet_NaN());

    for (float dist : { 0.0f, 0.4f, 1.0f })
    {
        RovelModel model (dist);
        auto out = in;
        model.process ((int) out.size(), out.data());
        const double g = model.getDriveGain();
        kernelforms::sameInEveryForm ("Rovel curve, dist " + std::to_string (dist), out);
        for (size_t i = 0; i < in.size(); ++i)
        {
            const double x = (double) (float) (in[i] * (float) g);
            if (std::isnan (x))
            {
                EXPECT_TRUE (std::isnan (out[i]));
                continue;
            }
            // The curve's exponents are floats.
            const double y = std::clamp (x / std::pow (std::pow (std::abs (x), (double) 2.505f) + 1.0, (double) 0.40096232f), -0.9999, 0.9999);
            ASSERT_NEAR (out[i], y, 2e-7 * std::abs (y) + 1e-30) << "dist " << dist << " input " << in[i];
            ASSERT_EQ (std::signbit (out[i]), std::signbit (in[i])) << in[i];
        }
    }
}

TEST (SaturationCurves, SmoothedCurveIsTheSameWhateverTheBlocksAndChannels)
{
    // The envelope runs over the block in short passes and carries over between blocks: played in
    // one block, in ragged blocks (whose ends take the one-sample path) or as either channel of a
    // pair, the output is the same. Played hot, whole runs sit over the top; the decays end in
    // runs under the quiet floor.
    for (const float level : { 1.0f, 8.0f })
    {
        auto x = amptest::plucks (48000.0, 0.25, 1.0f);
        for (auto& v : x)
            v *= level;
        const int n = (int) x.size();
        auto make = [] {
            auto m = std::make_unique<CMModelARSmooth> (-18.0f, 0.1f, 0.2f, 9000.0f);
            m->setSampleRate (48000.0f);
            return m;
        };

        auto whole = x;
        make()->process (n, whole.data());

        auto ragged = x;
        auto m = make();
        for (int pos = 0, k = 1; pos < n; pos += k, k = k * 3 % 700 + 1)
            m->process (std::min (k, n - pos), ragged.data() + pos);

        auto left = x, right = x;
        for (auto& v : right)
            v *= -0.5f;
        auto s = make();
        float* ch[] = { left.data(), right.data() };
        s->process (n, ch);

        auto half = x;
        for (auto& v : half)
            v *= -0.5f;
        make()->process (n, half.data());

        kernelforms::sameInEveryForm ("smoothed curve, level " + std::to_string (level), whole);
        EXPECT_EQ (ragged, whole) << level;
        EXPECT_EQ (left, whole) << level;
        EXPECT_EQ (right, half) << level;
        EXPECT_NE (whole, x) << "the curve must be at work";
    }
}

TEST (SaturationCurves, PlainCurveInABlockEqualsTheCurveSampleBySample)
{
    // A block runs four samples per instruction where it can; each sample must come out exactly
    // as alone, at every level: under the normal floats, through the knee, the clip, infinity.
    std::vector<float> x;
    for (double db = -800.0; db < 30.0; db += 0.37)
        for (const double sign : { 1.0, -1.0 })
            x.push_back ((float) (sign * std::pow (10.0, db / 20.0)));
    for (const float v : { 0.0f, -0.0f, 1.0f, -1.0f, std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        x.push_back (v);

    for (const float threshold : { -9.0f, -18.0f, -45.0f })
    {
        CMModel block (threshold), single (threshold);
        auto whole = x, alone = x;
        block.process ((int) whole.size(), whole.data());
        for (auto& v : alone)
            v = shape (single, v);
        ASSERT_EQ (whole, alone) << threshold;
    }
}

TEST (MultiBandDist, SmoothedBandsTogetherEqualEachBandAlone)
{
    // The bands' envelopes and their smoothing low-passes run together across bands and channels;
    // the sum must equal each band filtered, shaped and low-passed alone,
    // while a threshold ramps or holds, while a cutoff glides, and in blocks of any length.
    const float edges[] = { 20.0f, 150.0f, 400.0f, 3000.0f, 20000.0f };
    auto makeModels = [] {
        std::vector<std::unique_ptr<VKAmpCompressorBasic>> m;
        m.push_back (std::make_unique<CMHKModelARSmooth> (-18.0f, 0.01f, 0.1f, true, 1000.0f));
        m.push_back (std::make_unique<CMHKModelARSmooth> (-18.0f, 0.01f, 0.1f, false, 0.0f));
        m.push_back (std::make_unique<CMModelARSmooth> (-18.0f, 0.015f, 0.15f, 9000.0f));
        m.push_back (std::make_unique<CMModelARSmooth> (-18.0f, 0.02f, 0.2f, 6000.0f));
        for (auto& model : m)
            model->setSampleRate (176400.0f);
        return m;
    };

    const auto left = amptest::plucks (176400.0, 0.05, 2.0f);
    auto right = left;
    for (auto& v : right)
        v *= -0.7f;
    const int n = (int) left.size();

    auto together = makeModels();
    MultiBandDist dist;
    for (size_t k = 0; k < 4; ++k)
        dist.addBandCompressor (together[k].get(), edges[k], edges[k + 1]);
    dist.setSampleRate (176400.0f);

    auto alone = makeModels();
    std::array<VKAmpFilter, 4> bandPass;
    for (size_t k = 0; k < 4; ++k)
    {
        bandPass[k].createBPF (44100.0f, edges[k], edges[k + 1], 6);
        bandPass[k].setSampleRate (176400.0f);
    }

    for (const int channels : { 1, 2 })
    {
        auto l = left, r = right, refL = left, refR = right;
        for (int pos = 0, k = 3, block = 0; pos < n; pos += k, k = k * 7 % 900 + 1, ++block)
        {
            const int m = std::min (k, n - pos);
            // The limiters' thresholds ramp first, then hold.
            if (block == 10)
                for (size_t b = 0; b < 4; ++b)
                {
                    together[b]->finishTransitions();
                    alone[b]->finishTransitions();
                }
            if (block == 20)
            {
                together[3]->getLowPass()->changeFreq (3000.0f);
                alone[3]->getLowPass()->changeFreq (3000.0f);
            }
            float* io[] = { l.data() + pos, r.data() + pos };
            if (channels == 1)
                dist.process (m, io[0]);
            else
                dist.process (m, io);

            std::vector<float> sumL (io[0], io[0] + m), sumR (io[1], io[1] + m);
            for (size_t b = 0; b < 4; ++b)
            {
                std::vector<float> bl (refL.begin() + pos, refL.begin() + pos + m), br (refR.begin() + pos, refR.begin() + pos + m);
                float* ch[] = { bl.data(), br.data() };
                if (channels == 1)
                {
                    bandPass[b].process (m, ch[0]);
                    alone[b]->process (m, ch[0]);
                }
                else
                {
                    bandPass[b].process (m, ch);
                    alone[b]->process (m, ch);
                }
                for (int i = 0; i < m; ++i)
                {
                    sumL[(size_t) i] = b == 0 ? bl[(size_t) i] : sumL[(size_t) i] + bl[(size_t) i];
                    sumR[(size_t) i] = b == 0 ? br[(size_t) i] : sumR[(size_t) i] + br[(size_t) i];
                }
            }
            std::copy (sumL.begin(), sumL.end(), refL.begin() + pos);
            std::copy (sumR.begin(), sumR.end(), refR.begin() + pos);
        }
        EXPECT_EQ (l, refL) << channels << " channels";
        if (channels == 2)
        {
            EXPECT_EQ (r, refR);
        }
        EXPECT_NE (l, left) << "the stage must be at work";
        kernelforms::sameInEveryForm ("smoothed bands, " + std::to_string (channels) + " channels, left", l);
        kernelforms::sameInEveryForm ("smoothed bands, " + std::to_string (channels) + " channels, right", r);
    }
}
} // namespace
