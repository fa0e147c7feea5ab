/*
 * Tests the Butterworth low-, high- and band-pass designs through each cascade's response, the
 * Laguerre root finder, the smoothed design's parameter glide, the parameter descriptions and the
 * RBJ biquad filter. Responses are probed at a frequency expressed as a fraction of the sample
 * rate and converted to dB. The smoothed design is set through the generic parameter interface, so
 * setCutoff always starts from the default parameters. The biquad tests compare the designed
 * magnitude with a measured sine and check that invalid or unknown arguments leave the
 * coefficients as they were.
 */
#include "amp/Butterworth.h"
#include "amp/DspFilter.h"
#include "amp/VKRBJBiquad.h"

#include "AmpTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{
using Dsp::complex_t;
constexpr double designPi = 3.141592653589793;

double responseDb (const Dsp::Cascade& c, double hz, double rate)
{
    // Cascade::response takes frequency as a fraction of the rate, so 1 kHz at 44.1 kHz is about
    // 0.0227.
    return 20.0 * std::log10 (std::abs (c.response (hz / rate)));
}

// Frequency where a falling response crosses -3 dB.
double minus3dB (const Dsp::Cascade& c, double rate)
{
    // Bisects between 10 Hz and 10 Hz below Nyquist. Sixty halvings shrink the interval far below
    // 1 Hz, assuming the response crosses −3.0103 dB (half power) only once.
    double lo = 10.0, hi = rate / 2.0 - 10.0;
    for (int i = 0; i < 60; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (responseDb (c, mid, rate) > -3.0103 ? lo : hi) = mid;
    }
    return lo;
}

TEST (Butterworth, LowPassCornersAndPeaks)
{
    // `corner` is the expected −3 dB frequency and is 0 when that check is skipped. A peakDb of 0
    // means no rise above 0 dB is expected; otherwise the case gives the resonant peak's height
    // and frequency.
    const struct { int order; double q; double dbAt1k; double corner; double peakDb; double peakHz; } cases[] = {
        { 1, 1.0, -3.0103, 1000.0, 0.0, 0.0 },
        { 2, 1.0, -0.969, 1411.8, 0.0, 0.0 },
        { 6, 1.0, -5.193, 797.3, 0.0, 0.0 },
        { 2, 16.0, 0.0, 0.0, 1.35, 825.0 },
        { 2, 40.0, 0.0, 0.0, 16.1, 995.0 },
    };

    for (const auto& c : cases)
    {
        Dsp::Butterworth::Design::LowPass<6> lp;
        lp.setup (c.order, 44100.0, 1000.0, c.q);
        SCOPED_TRACE (testing::Message() << "order " << c.order << " q " << c.q);

        // Every low-pass case has unity gain at DC.
        EXPECT_NEAR (responseDb (lp, 0.0, 44100.0), 0.0, 1e-9);
        if (c.corner > 0.0)
        {
            EXPECT_NEAR (responseDb (lp, 1000.0, 44100.0), c.dbAt1k, 0.005);
            EXPECT_NEAR (minus3dB (lp, 44100.0), c.corner, 1.0);
        }

        double peak = -1e9, peakHz = 0.0;
        // Scans 100 Hz to 3 kHz in 1 Hz steps for the highest point of the response.
        for (double f = 100.0; f < 3000.0; f += 1.0)
            if (const double db = responseDb (lp, f, 44100.0); db > peak)
                peak = db, peakHz = f;

        if (c.peakDb > 0.0)
        {
            EXPECT_NEAR (peak, c.peakDb, 0.05);
            EXPECT_NEAR (peakHz, c.peakHz, 10.0);
        }
        else
        {
            EXPECT_LT (peak, 1e-6);
        }
    }
}

TEST (Butterworth, HighAndBandPassAreUnityAtTheirNormalisationFrequency)
{
    for (int order = 1; order <= 6; ++order)
    {
        Dsp::Butterworth::Design::HighPass<6> hp;
        hp.setup (order, 44100.0, 1000.0, 1.0);
        // A response probe at 0.5 of the rate is Nyquist, where the high-pass must be at unity.
        EXPECT_NEAR (std::abs (hp.response (0.5)), 1.0, 1e-9) << order;

        Dsp::Butterworth::Design::BandPass<6> bp;
        bp.setup (order, 44100.0, 2000.0, 1000.0);
        // normalW is in radians per sample, so dividing by 2π gives the fraction of the rate that
        // response expects.
        const double w = bp.getDigitalLayout().normalW;
        EXPECT_NEAR (std::abs (bp.response (w / (2.0 * designPi))), 1.0, 1e-9) << order;
        EXPECT_EQ (bp.getNumStages(), order);
        // An order-n band-pass has n stages and 2n poles.
        EXPECT_EQ (bp.getDigitalLayout().getNumPoles(), 2 * order);
    }

    Dsp::Butterworth::Design::LowPass<6> lp5;
    lp5.setup (5, 44100.0, 1000.0, 1.0);
    const auto pz = lp5.getPoleZeros();
    // Order 5 gives three pole/zero entries: two pairs followed by one single pole.
    ASSERT_EQ (pz.size(), 3u);
    EXPECT_TRUE (pz.back().isSinglePole());
    EXPECT_FALSE (pz.front().isSinglePole());
}

TEST (Butterworth, BandEdgesAreKeptInsideZeroToNyquist)
{
    Dsp::Butterworth::Design::BandPass<6> bp;
    // A 1 kHz width around 100 Hz would put the lower edge below zero.
    bp.setup (2, 44100.0, 100.0, 1000.0);     // lower edge below 0
    EXPECT_TRUE (std::isfinite (std::abs (bp.response (0.01))));
    // A 4 kHz width around 21 kHz would put the upper edge past Nyquist (22.05 kHz).
    bp.setup (2, 44100.0, 21000.0, 4000.0);   // upper edge past Nyquist
    EXPECT_TRUE (std::isfinite (std::abs (bp.response (0.45))));
}

TEST (Butterworth, OrdersBeyondStorageAreClamped)
{
    Dsp::Butterworth::Design::LowPass<2> lp;
    lp.setup (6, 44100.0, 1000.0, 1.0);
    // LowPass<2> has room for one stage, so order 6 is cut to one stage, and order 0 also yields
    // one.
    EXPECT_EQ (lp.getNumStages(), 1);
    lp.setup (0, 44100.0, 1000.0, 1.0);
    EXPECT_EQ (lp.getNumStages(), 1);
}

TEST (Laguerre, FindsRootsOfZCubedMinusOne)
{
    // Coefficients run from lowest power up, so this is z³ − 1.
    const complex_t poly[] = { -1.0, 0.0, 0.0, 1.0 };

    complex_t x = 0.0;
    int its = 0;
    // Starting from 0 it converges to the cube root −0.5 − 0.866i, with `its` reporting the
    // iteration count.
    Dsp::RootFinderBase::laguerre (3, poly, x, its);
    EXPECT_NEAR (x.real(), -0.5, 1e-12);
    EXPECT_NEAR (x.imag(), -0.8660254037844386, 1e-12);
    EXPECT_LT (its, 10);

    // Starting exactly on a root returns that root after one iteration.
    x = 1.0;
    Dsp::RootFinderBase::laguerre (3, poly, x, its);
    EXPECT_EQ (x, complex_t (1.0));
    EXPECT_EQ (its, 1);

    // NaN coefficients never settle.
    const complex_t bad[] = { std::nan (""), 0.0, 1.0 };
    x = 0.5;
    EXPECT_THROW (Dsp::RootFinderBase::laguerre (2, bad, x, its), std::logic_error);
}

//==============================================================================
using SmoothedLP = Dsp::SmoothedFilterDesign<Dsp::Butterworth::Design::LowPass<6>, 2, Dsp::DirectFormII>;
using SmoothedBP = Dsp::SmoothedFilterDesign<Dsp::Butterworth::Design::BandPass<6>, 2, Dsp::DirectFormII>;

void setCutoff (Dsp::Filter& f, double hz)
{
    // Every call starts from the defaults, so any other parameter is reset to its default as well.
    auto p = f.getDefaultParams();
    p[f.findParamIndex (Dsp::idFrequency)] = hz;
    f.applyParams (p);
}

TEST (SmoothedFilterDesign, FirstSetAppliesAtOnceLaterSetsGlideAndRestart)
{
    SmoothedLP f;
    // The first setting applies at once with no glide.
    setCutoff (f, 1000.0);
    EXPECT_EQ (f.getRemainingTransitionSamples(), 0);

    std::vector<float> l (1024, 0.0f), r (1024, 0.0f);
    float* ch[] = { l.data(), r.data() };

    setCutoff (f, 2000.0);
    EXPECT_EQ (f.getRemainingTransitionSamples(), 2048);
    f.process (1024, ch);
    // Halfway through the 2048-sample glide the frequency (parameter 2) is halfway between the two
    // settings: 1000 → 2000 gives 1500.
    EXPECT_NEAR (f.getTransitionParams()[2], 1500.0, 1e-6);

    setCutoff (f, 1000.0);          // restarts a full glide from 1500 Hz
    // A new setting restarts a full 2048-sample glide from wherever the current one stands.
    EXPECT_EQ (f.getRemainingTransitionSamples(), 2048);
    f.process (1024, ch);
    // After 1024 samples the glide from 1500 to 1000 is halfway, at 1250.
    EXPECT_NEAR (f.getTransitionParams()[2], 1250.0, 1e-6);
    f.processMono (1024, l.data());
    EXPECT_EQ (f.getRemainingTransitionSamples(), 0);
    // The last 1024 samples complete the glide, which lands exactly on the target.
    EXPECT_EQ (f.getTransitionParams()[2], 1000.0);
}

TEST (SmoothedFilterDesign, DoubleAndFrameFormsTakeTheNewDesignAtOnce)
{
    SmoothedLP gliding;
    setCutoff (gliding, 1000.0);
    setCutoff (gliding, 5000.0); // a glide to 5 kHz begins
    Dsp::FilterDesign<Dsp::Butterworth::Design::LowPass<6>, 2, Dsp::DirectFormII> target;
    setCutoff (target, 5000.0);

    for (int i = 0; i < 64; ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = i == 3 ? -0.5f : 0.0f;
        float tl = l, tr = r;
        // Frame-by-frame processing uses the target design immediately, matching a plain
        // FilterDesign set straight to 5 kHz.
        gliding.process (l, r);
        target.process (tl, tr);
        ASSERT_EQ (l, tl) << i;
        ASSERT_EQ (r, tr) << i;
    }

    std::vector<double> dl (64, 0.0), dr (64, 0.0), tl (64, 0.0), tr (64, 0.0);
    dl[5] = tl[5] = 1.0;
    dr[9] = tr[9] = 0.25;
    double* d[] = { dl.data(), dr.data() };
    double* t[] = { tl.data(), tr.data() };
    // The double-precision block form also uses the target design and leaves the glide where it
    // was.
    gliding.process (64, d);
    target.process (64, t);
    EXPECT_EQ (dl, tl);
    EXPECT_EQ (dr, tr);
    EXPECT_EQ (gliding.getRemainingTransitionSamples(), 2048) << "neither form moves the glide on";
}

TEST (SmoothedFilterDesign, ParameterDescriptions)
{
    SmoothedLP lp;
    SmoothedBP bp;
    EXPECT_STREQ (lp.getName(), "Butterworth Low Pass");
    EXPECT_STREQ (bp.getName(), "Butterworth Band Pass");
    EXPECT_EQ (bp.findParamIndex (Dsp::idQ), -1);
    // The band-pass design has no Q parameter; its bandwidth sits at index 3.
    EXPECT_EQ (bp.findParamIndex (Dsp::idBandwidthHz), 3);
    EXPECT_THROW (lp.getParamInfo (4), std::logic_error);

    const auto order = lp.getParamInfo (1), fc = lp.getParamInfo (2), q = lp.getParamInfo (3);
    EXPECT_EQ (order.Int_toNativeValue (0.5), 4.0);
    EXPECT_NEAR (fc.Log_toNativeValue (0.0), 10.0, 1e-9);
    // The frequency's log mapping runs from 10 Hz at 0 to 22040 Hz at 1.
    EXPECT_NEAR (fc.Log_toNativeValue (1.0), 22040.0, 1e-6);
    EXPECT_NEAR (q.Pow2_toNativeValue (0.5), 1.0, 1e-12);
    // Hz_toString truncates the value, so 2000.7 is shown as "2000 Hz".
    EXPECT_EQ (Dsp::ParamInfo::Hz_toString (2000.7), juce::String ("2000 Hz"));
    EXPECT_EQ (Dsp::ParamInfo::Real_toString (1.0), juce::String ("1.000"));
}

//==============================================================================
TEST (BiquadFilter, DesignsMeasureAsExpected)
{
    // Each case gives a design, its settings, a probe frequency and the dB expected there; shelves
    // with 0 dB gain must be flat on both sides of the corner.
    const struct { RBJFilterType type; float freq; float q; float gainDb; double rate; double probeHz; double expectedDb; } cases[] = {
        { RBJLowShelf, 200.0f, 1.0f, 0.0f, 44100.0, 50.0, 0.0 },
        { RBJLowShelf, 200.0f, 1.0f, 0.0f, 44100.0, 5000.0, 0.0 },
        { RBJLowPass, 1000.0f, 1.0f, 0.0f, 44100.0, 1000.0, -3.01 },
        { RBJHighPass, 1000.0f, 1.0f, 0.0f, 44100.0, 1000.0, -3.01 },
        { RBJPeak, 1000.0f, 1.0f, 6.0f, 48000.0, 1000.0, 6.0 },
        { RBJHighShelf, 3000.0f, 1.0f, -6.0f, 48000.0, 15000.0, -6.0 },
    };

    for (const auto& c : cases)
    {
        BiquadFilter f (2);
        f.prepare (c.type, (float) c.rate, c.freq, c.q, c.gainDb);
        // The probe is converted to radians per sample for magnitudeResponse.
        const double w = 2.0 * designPi * c.probeHz / c.rate;
        EXPECT_NEAR (f.magnitudeResponse ((float) w), c.expectedDb, 0.05) << c.type << " at " << c.probeHz;

        // The same on a running sine.
        const double measured = amptest::sineGainDb ([&] (float* x, int n) { f.processMono (n, x); }, c.probeHz, c.rate);
        EXPECT_NEAR (measured, c.expectedDb, 0.1) << c.type << " sine at " << c.probeHz;
    }
}

TEST (BiquadFilter, UnpreparedIsSilentAndMagnitudeFloorsAt100dB)
{
    BiquadFilter f (2);
    float x[] = { 1.0f, -1.0f, 0.5f };
    // Before prepare the filter outputs silence.
    f.processMono (3, x);
    EXPECT_EQ (x[0], 0.0f);
    EXPECT_EQ (x[2], 0.0f);
    // Before prepare the magnitude reads −100 dB.
    EXPECT_EQ (f.magnitudeResponse (0.3f), -100.0f);

    std::vector<float> out { 1.0f };
    // An empty frequency list produces an empty result, clearing the one-element vector that was
    // passed in.
    f.calculateMagnitudeResponse ({}, out);
    EXPECT_TRUE (out.empty());
}

TEST (BiquadFilter, InvalidArgumentsChangeNothing)
{
    BiquadFilter f (2);
    f.prepare (RBJPeak, 48000.0f, 1000.0f, 1.0f, 6.0f);
    // Keeps channel 1's coefficients so each rejected call can be compared against them.
    const auto before = f.getSection (1);

    const struct { RBJFilterType type; float rate, freq, q; } bad[] = {
        { RBJLowPass, 0.0f, 500.0f, 1.0f },
        { RBJLowPass, 48000.0f, -1.0f, 1.0f },
        { RBJLowPass, 48000.0f, 500.0f, 0.0000005f },
        { RBJPeak, 48000.0f, 0.0f, 1.0f },   // 0 / 0 in the peak design
    };
    for (const auto& b : bad)
    {
        // Zero rate, negative frequency, a near-zero Q and a zero-frequency peak must each leave
        // the coefficients unchanged.
        f.prepare (b.type, b.rate, b.freq, b.q, 6.0f);
        const auto& s = f.getSection (1);
        EXPECT_EQ (s.b0, before.b0);
        EXPECT_EQ (s.a1, before.a1);
        EXPECT_EQ (s.a2, before.a2);
    }

    // An unknown code keeps channel 0 and copies it everywhere.
    f.prepare (static_cast<RBJFilterType> (7), 48000.0f, 200.0f, 1.0f, 0.0f);
    EXPECT_EQ (f.getSection (1).b1, before.b1);
}

TEST (BiquadFilter, ResetForgetsThePast)
{
    BiquadFilter a (1), b (1);
    a.prepare (RBJLowPass, 44100.0f, 500.0f, 1.0f, 0.0f);
    b.prepare (RBJLowPass, 44100.0f, 500.0f, 1.0f, 0.0f);
    std::vector<float> loud (256, 100.0f);
    a.processMono (256, loud.data());
    // After a loud run, reset must leave the filter in the same state as a fresh one, so both give
    // identical output on the same input.
    a.reset();
    float x[] = { 0.25f, 0.5f }, y[] = { 0.25f, 0.5f };
    a.processMono (2, x);
    b.processMono (2, y);
    EXPECT_EQ (x[1], y[1]);
}

TEST (SmoothedRBJBiquadStereo, PassesUntilWetRampsIn)
{
    SmoothedRBJBiquadStereo f;
    f.reset();
    float l = 0.7f, r = -0.2f;
    // Straight after reset the wet part has not ramped in, so a frame passes through unchanged.
    f.processFrame (l, r);
    EXPECT_EQ (l, 0.7f);
    EXPECT_EQ (r, -0.2f);
}
} // namespace
