#include "effects/VKEQV1.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace
{
constexpr float eqRate = 44100.0f;
constexpr float eqTwoPi = 6.2831853f;

float omegaOf (float hz) { return eqTwoPi * hz / eqRate; }

// Band 0 set to one kind with every transition finished.
struct EqRig
{
    EqRig()
    {
        eq.eqOn = true;
        settle();
    }

    void settle()
    {
        std::vector<float> l (512, 0.0f), r (512, 0.0f);
        for (int i = 0; i < 40 && eq.getSwitchState() != 0 && (eq.eqOn.load() || eq.fadingOut.load()); ++i)
        {
            float* ch[2] = { l.data(), r.data() };
            eq.processBlock (ch, 2, 512);
        }
    }

    // A sine through the equaliser for `frames` frames, `change` applied after `at` frames.
    std::vector<float> sine (float hz, int frames, int at = -1, const std::function<void()>& change = {})
    {
        std::vector<float> out;
        std::vector<float> l (512), r (512);
        for (int done = 0; done < frames; done += 512)
        {
            if (done == at && change)
                change();
            for (int i = 0; i < 512; ++i)
                l[(size_t) i] = r[(size_t) i] = 0.5f * std::sin (eqTwoPi * hz * (float) (phase++) / eqRate);
            float* ch[2] = { l.data(), r.data() };
            // As the rack runs it: while switched on or fading out.
            if (eq.eqOn.load() || eq.fadingOut.load())
                eq.processBlock (ch, 2, 512);
            out.insert (out.end(), l.begin(), l.end());
        }
        return out;
    }

    VKEQV1 eq;
    long phase = 0;
};

float eqPeakOf (const std::vector<float>& x, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < to && i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float s = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < to && i < x.size(); ++i)
        s = std::max (s, std::abs (x[i] - x[i - 1]));
    return s;
}
} // namespace

TEST (EqualiserBands, KindsAndResponses)
{
    struct Case { int kind; float hz, q, gain; int order; float probeHz, expectDb, tolerance; };
    const Case cases[] = {
        { 2, 1000.0f, 1.0f, 6.0f, 2, 1000.0f, 6.0f, 0.05f },    // peak
        { 1, 200.0f, 1.0f, -9.0f, 2, 30.0f, -9.0f, 0.3f },      // low shelf
        { 3, 5000.0f, 1.0f, 12.0f, 2, 18000.0f, 12.0f, 0.5f },  // high shelf
        { 0, 500.0f, 1.0f, 0.0f, 2, 8000.0f, 0.0f, 0.1f },      // low cut: pass band
        { 0, 500.0f, 1.0f, 0.0f, 4, 125.0f, -45.0f, 10.0f },    // two octaves down, steep
        { 4, 2000.0f, 1.0f, 0.0f, 2, 200.0f, 0.0f, 0.05f },     // high cut: pass band
        { 4, 2000.0f, 1.0f, 0.0f, 6, 8000.0f, -60.0f, 12.0f },  // two octaves up, steep
        { 4, 50.0f, 1.0f, 0.0f, 6, 19000.0f, -100.0f, 0.0f },   // deep stop band reads the floor
    };
    for (const auto& c : cases)
    {
        EqRig rig;
        auto& eq = rig.eq;
        eq.setParam (0, FilterType, (float) c.kind);
        eq.setParam (0, Freq, c.hz);
        eq.setParam (0, Q, c.q);
        eq.setParam (0, Gain, c.gain);
        eq.setParam (0, Order, (float) c.order);
        rig.settle();
        std::vector<float> db;
        eq.bandFilters[0]->calculateMagnitudeResponse ({ omegaOf (c.probeHz) }, db);
        ASSERT_EQ (db.size(), 1u);
        EXPECT_NEAR (db[0], c.expectDb, c.tolerance) << "kind " << c.kind;
    }

    // A +6 dB peak measured on a sine doubles its amplitude.
    EqRig rig;
    rig.eq.setParam (0, Gain, 6.0f);
    rig.settle();
    const auto out = rig.sine (1000.0f, 16384);
    EXPECT_NEAR (20.0f * std::log10 (eqPeakOf (out, 8192, out.size()) / 0.5f), 6.0f, 0.05f);

    // Clamps: the frequency range, the cut filters' limits.
    rig.eq.setParam (1, Freq, 5.0f);
    EXPECT_EQ (rig.eq.frequencies[1], 20.0f);
    rig.eq.setParam (1, Freq, 30000.0f);
    EXPECT_EQ (rig.eq.frequencies[1], 20000.0f);
    std::vector<float> omegas;
    rig.eq.calculateAngularFreqsInLog10 (501, omegas);
    EXPECT_NEAR (omegas.front(), omegaOf (20.0f), 1e-6f);
    EXPECT_NEAR (omegas.back() / omegaOf (20000.0f), 1.0f, 1e-4f);
}

// Biquad bands are retuned in place: no new filter, no transition.
TEST (EqualiserBands, BiquadRetuneInPlace)
{
    EqRig rig;
    auto* before = rig.eq.bandFilters[0];
    rig.eq.setParam (0, Q, 3.0f);
    rig.eq.setParam (0, Gain, -6.0f);
    rig.eq.setParam (0, Freq, 2500.0f);
    EXPECT_EQ (rig.eq.bandFilters[0], before);
    EXPECT_EQ (rig.eq.getSwitchState(), 0);
    std::vector<float> db;
    before->calculateMagnitudeResponse ({ omegaOf (2500.0f) }, db);
    EXPECT_NEAR (db[0], -6.0f, 0.05f);
    // However small, a change is what the band then holds and sounds.
    rig.eq.setParam (0, Gain, -6.005f);
    EXPECT_EQ (rig.eq.gains[0], -6.005f);
    before->calculateMagnitudeResponse ({ omegaOf (2500.0f) }, db);
    EXPECT_NEAR (db[0], -6.005f, 0.05f);
}

// Every reconfiguration that replaces filtering cross-fades: on a sine, no sample-to-sample
// step during the change is larger than the largest step of the steady output before or after.
// Listening to a band alone plays the region the band shapes: below a low cut's or low shelf's
// corner, above a high shelf's or high cut's, and between a peak's -3 dB edges (618 and 1618 Hz
// for 1000 Hz at Q 1; the upper edge held at 20 kHz). Retuning the band steepens the solo filter
// (order 4 to 6).
TEST (EqualiserBands, SoloListeningPlaysTheBandsRegion)
{
    struct Probe { float hz, low, high; };
    struct Case { int kind; float hz, q; std::vector<Probe> probes; };
    const std::vector<Probe> below500 { { 125.0f, -0.5f, 0.0f }, { 500.0f, -6.0f, -2.0f }, { 2000.0f, -100.0f, -30.0f } };
    const std::vector<Probe> above4000 { { 16000.0f, -0.5f, 0.0f }, { 4000.0f, -6.0f, -2.0f }, { 1000.0f, -100.0f, -30.0f } };
    const Case cases[] = {
        { 2, 1000.0f, 1.0f, { { 1118.0f, -0.5f, 0.5f }, { 618.0f, -4.0f, -2.0f }, { 1618.0f, -4.0f, -2.0f },
                              { 150.0f, -100.0f, -30.0f }, { 6000.0f, -100.0f, -30.0f } } },
        { 2, 15000.0f, 0.5f, { { 13106.0f, -0.5f, 0.5f }, { 6213.0f, -4.0f, -2.0f }, { 1500.0f, -100.0f, -30.0f } } },
        { 0, 500.0f, 1.0f, below500 },
        { 1, 500.0f, 4.0f, below500 },
        { 3, 4000.0f, 1.0f, above4000 },
        { 4, 4000.0f, 1.0f, above4000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("kind " + juce::String (c.kind) + " at " + juce::String (c.hz));
        EqRig rig;
        rig.eq.setParam (0, FilterType, (float) c.kind);
        rig.eq.setParam (0, Freq, c.hz);
        rig.eq.setParam (0, Q, c.q);
        rig.settle();
        const auto solo = rig.eq.createSoloFilter (0);
        ASSERT_NE (solo, nullptr);
        for (const auto& p : c.probes)
        {
            std::vector<float> db;
            solo->calculateMagnitudeResponse ({ omegaOf (p.hz) }, db);
            EXPECT_GE (db[0], p.low) << p.hz << " Hz";
            EXPECT_LE (db[0], p.high) << p.hz << " Hz";
        }
    }

    // A kind outside the five has no solo filter.
    EqRig rig;
    rig.eq.types[0] = 7;
    EXPECT_EQ (rig.eq.createSoloFilter (0), nullptr);

    // Soloed low cut: two octaves above the corner against two below, before and after a retune.
    const auto twoOctaves = [&] (float corner) {
        const auto above = rig.sine (corner * 4.0f, 16384);
        const auto below = rig.sine (corner / 4.0f, 16384);
        return 20.0f * std::log10 (eqPeakOf (above, 8192, above.size()) / eqPeakOf (below, 8192, below.size()));
    };
    rig.eq.setParam (0, FilterType, 0.0f);
    rig.eq.setParam (0, Freq, 500.0f);
    rig.eq.setSoloInstanceIndex (0);
    rig.settle();
    const float before = twoOctaves (500.0f);
    rig.eq.setParam (0, Freq, 400.0f);
    rig.eq.finishTransitions();
    const float after = twoOctaves (400.0f);
    EXPECT_LT (before, -30.0f);
    EXPECT_LT (after, before - 10.0f);

    // The soloed band switched off ends solo listening with a switch back to the working chain.
    rig.eq.setParam (0, Enabled, 0.0f);
    EXPECT_EQ (rig.eq.soloInstanceIndex.load(), -1);
    EXPECT_EQ (rig.eq.getSwitchState(), 3);
}

TEST (EqualiserSwitching, ChangesWithoutClicks)
{
    struct Case { const char* name; std::function<void (VKEQV1&)> setUp, change; };
    const Case cases[] = {
        { "kind", {}, [] (VKEQV1& e) { e.setParam (0, FilterType, 4.0f); } },
        { "order", [] (VKEQV1& e) { e.setParam (0, FilterType, 0.0f); e.setParam (0, Freq, 300.0f); },
          [] (VKEQV1& e) { e.setParam (0, Order, 6.0f); } },
        { "band off", {}, [] (VKEQV1& e) { e.setParam (0, Enabled, 0.0f); } },
        { "band on", [] (VKEQV1& e) { e.setParam (1, FilterType, 2.0f); e.setParam (1, Freq, 400.0f);
                                      e.setParam (1, Gain, 12.0f); e.setParam (1, Activated, 1.0f); },
          [] (VKEQV1& e) { e.setParam (1, Enabled, 1.0f); } },
        { "solo on", {}, [] (VKEQV1& e) { e.setSoloInstanceIndex (0); } },
        { "solo off", [] (VKEQV1& e) { e.setSoloInstanceIndex (0); }, [] (VKEQV1& e) { e.setSoloInstanceIndex (-1); } },
        { "off", {}, [] (VKEQV1& e) { e.eqOn = false; e.startFadeOut(); } },
        { "on", [] (VKEQV1& e) { e.eqOn = false; e.startFadeOut(); }, [] (VKEQV1& e) { e.eqOn = true; e.fadeInWorkingInstances(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EqRig rig;
        rig.eq.setParam (0, Gain, 12.0f);
        rig.eq.setParam (0, Freq, 400.0f);
        if (c.setUp)
            c.setUp (rig.eq);
        rig.settle();
        const int at = 8192;
        const auto out = rig.sine (400.0f, at + 16384, at, [&] { c.change (rig.eq); });
        const float before = largestStep (out, 2048, (size_t) at);
        const float after = largestStep (out, out.size() - 4096, out.size());
        const float during = largestStep (out, (size_t) at, out.size() - 4096);
        EXPECT_LE (during, std::max (before, after) * 1.02f);
    }
}

TEST (EqualiserSwitching, FadedOutBandKeepsItsFilterAlive)
{
    // A band fading out is replaced and switched on again before its fade ends: the fade still
    // runs the old filter, which must live until the fade is over (the sanitizer build sees it).
    EqRig rig;
    rig.eq.setParam (1, FilterType, 0.0f);
    rig.eq.setParam (1, Activated, 1.0f);
    rig.eq.setParam (1, Enabled, 1.0f);
    rig.settle();
    rig.sine (300.0f, 1024);
    rig.eq.setParam (1, Activated, 0.0f);  // fades band 1 out over its own copy of the chain
    rig.sine (300.0f, 512);
    rig.eq.setParam (1, Order, 5.0f);      // not sounding: its filter is replaced at once
    rig.eq.setParam (1, Activated, 1.0f);  // and replaced again
    const auto out = rig.sine (300.0f, 8192);
    for (float x : out)
        ASSERT_TRUE (std::isfinite (x));
    rig.settle();
    EXPECT_EQ (rig.eq.getSwitchState(), 0);
}

TEST (EqualiserAnalysis, SinePeaksAtTheNearestPoint)
{
    EqRig rig;
    rig.eq.analysisEnabled = true;
    std::vector<EQHistoryData> in ((size_t) rig.eq.numPoints), out ((size_t) rig.eq.numPoints);
    std::vector<float> l (512), r (512);
    bool got = false;
    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 512; ++i)
            l[(size_t) i] = r[(size_t) i] = 0.5f * std::sin (eqTwoPi * 1000.0f * (float) (block * 512 + i) / eqRate);
        float* ptrs[2] = { l.data(), r.data() };
        juce::dsp::AudioBlock<float> b (ptrs, 2, 512);
        rig.eq.updateHistory (b, true);
        got = rig.eq.getHistoryData (in, out) || got;
    }
    ASSERT_TRUE (got);
    const auto& f = rig.eq.interpolator.frequencies;
    size_t nearest = 0, loudest = 0;
    for (size_t k = 0; k < f.size(); ++k)
    {
        if (std::abs (f[k] - 1000.0f) < std::abs (f[nearest] - 1000.0f))
            nearest = k;
        if (in[k].y > in[loudest].y)
            loudest = k;
    }
    EXPECT_EQ (loudest, nearest);

    // Non-finite input: no exception, no spectrum from that period, analysis goes on.
    std::fill (l.begin(), l.end(), std::numeric_limits<float>::quiet_NaN());
    r[3] = std::numeric_limits<float>::infinity();
    for (int block = 0; block < 12; ++block)
    {
        float* ptrs[2] = { l.data(), r.data() };
        juce::dsp::AudioBlock<float> b (ptrs, 2, 512);
        EXPECT_NO_THROW (rig.eq.updateHistory (b, true));
        EXPECT_NO_THROW (rig.eq.getHistoryData (in, out));
    }
    for (float y : { in[nearest].y, in[0].y })
        EXPECT_TRUE (std::isfinite (y));

    // Transform sizes by rate.
    struct Rate { float hz; int size; };
    for (const Rate k : { Rate { 32000.0f, 1024 }, Rate { 48000.0f, 2048 }, Rate { 96000.0f, 4096 }, Rate { 192000.0f, 8192 } })
    {
        FFTResultInterpolator i (k.hz, 501);
        EXPECT_EQ (i.fftSize, k.size);
    }
}

// The drawn spectrum rises fast and falls slowly: a steady sine shows at about 99 % after its
// first analysis, and once the input is silent each analysis keeps 1 - 0.22076 of what was shown
// (44.1 kHz); at 48 kHz the factors are 0.98978 and 0.20480.
TEST (EqualiserAnalysis, SpectrumRisesFastAndFallsSlowly)
{
    EqRig rig;
    rig.eq.analysisEnabled = true;
    const auto& f = rig.eq.interpolator.frequencies;
    size_t nearest = 0;
    for (size_t k = 0; k < f.size(); ++k)
        if (std::abs (f[k] - 1000.0f) < std::abs (f[nearest] - 1000.0f))
            nearest = k;

    std::vector<EQHistoryData> in ((size_t) rig.eq.numPoints), out ((size_t) rig.eq.numPoints);
    std::vector<float> shown;
    std::vector<float> l (512), r (512);
    long phase = 0;
    const auto feed = [&] (int blocks, float amplitude) {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i, ++phase)
                l[(size_t) i] = r[(size_t) i] = amplitude * std::sin (eqTwoPi * 1000.0f * (float) phase / eqRate);
            float* ptrs[2] = { l.data(), r.data() };
            juce::dsp::AudioBlock<float> block (ptrs, 2, 512);
            rig.eq.updateHistory (block, true);
            if (rig.eq.getHistoryData (in, out))
                shown.push_back (in[nearest].y);
        }
    };

    feed (120, 0.5f);
    ASSERT_GT (shown.size(), 10u);
    const float steady = shown.back();
    EXPECT_NEAR (shown.front() / steady, 0.9932f, 0.003f);

    const size_t loud = shown.size();
    feed (60, 0.0f);
    ASSERT_GT (shown.size(), loud + 6);
    // The first analyses after the change still see some of the sine; the later ones only silence.
    for (size_t k = loud + 3; k < loud + 6; ++k)
        EXPECT_NEAR (shown[k] / shown[k - 1], 1.0f - 0.22076f, 1e-3f) << k - loud;

    rig.eq.setSampleRate (48000.0f);
    EXPECT_NEAR (rig.eq.riseDetector.getCoeff(), 0.98978, 1e-5);
    EXPECT_NEAR (rig.eq.fallDetector.getCoeff(), 0.20480, 1e-5);
}

// The editor reads the spectra on the message thread while a host may prepare the equaliser for
// a new rate on another (no block runs meanwhile): the reader never meets the analysis half
// rebuilt, and each delivery names the transform length of the rate it was analysed at.
TEST (EqualiserAnalysis, ARateChangeWhileTheEditorReadsLeavesEveryDeliveryWhole)
{
    EqRig rig;
    std::vector<float> noise (1024);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = 0.25f * std::sin (0.37f * (float) i) + 0.1f * std::sin (2.9f * (float) i);
    float* channels[2] = { noise.data(), noise.data() };
    const juce::dsp::AudioBlock<float> block (channels, 2, noise.size());

    std::atomic<bool> done { false };
    std::thread setUp ([&] {
        for (int round = 0; round < 200; ++round)
        {
            rig.eq.reDeriveAnalysis (round % 2 == 0 ? 96000.0f : 44100.0f);
            // One analysis period or more at either rate, so the reader has spectra to take.
            for (int fed = 0; fed < 8192; fed += (int) noise.size())
            {
                rig.eq.updateHistory (block, true);
                rig.eq.updateHistory (block, false);
            }
        }
        done = true;
    });

    std::vector<EQHistoryData> in ((size_t) rig.eq.numPoints), out ((size_t) rig.eq.numPoints);
    int deliveries = 0, wrongLengths = 0, nonFinite = 0;
    while (! done.load())
    {
        int length = 0;
        if (! rig.eq.getHistoryData (in, out, &length))
            continue;
        ++deliveries;
        wrongLengths += length == 2048 || length == 4096 ? 0 : 1;
        for (const auto& p : in)
            nonFinite += std::isfinite (p.y) ? 0 : 1;
    }
    setUp.join();
    EXPECT_EQ (wrongLengths, 0) << "of " << deliveries;
    EXPECT_EQ (nonFinite, 0) << "of " << deliveries;

    // The last rate set is 44.1 kHz: what is analysed from now on comes with its length.
    for (int fed = 0; fed < 8192; fed += (int) noise.size())
        rig.eq.updateHistory (block, true);
    int length = 0, taken = 0;
    for (; rig.eq.getHistoryData (in, out, &length); ++taken)
        EXPECT_EQ (length, 2048);
    EXPECT_GT (taken, 0);
}
