/*
 * Tests the circuit stages of the three channels one by one. Triode stages must start at, and stay
 * at, the operating points of their documents at each rate, and the resting waves must fall inside
 * the preamp's table grids. Checked curves and knob maps include the Channel 1 gain stage, the
 * third stages and the preamp waveshapers. The tone stacks are compared with a nodal analysis
 * solved here by Gaussian elimination at the bilinear-mapped frequency. The Modern master's step
 * and frequency response close the file. `StageKind` type-erases a stage's construction so that
 * stages of different types go through one loop.
 */
#include "amp/wdf/DualRectifierCircuits.h"
#include "amp/wdf/TriodeTableCache.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>

using namespace MesaDouble3CH;

namespace
{
// The four rates at which the stage tests run.
const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0 };

// A triode stage kind: builds one at a rate and runs zero input for n samples, giving the
// cathode and plate voltages its triode sees then.
struct StageKind
{
    const char* name;
    // Builds a new stage at the rate and runs it on zero input for the given number of samples.
    std::function<std::pair<double, double> (float rate, int samples)> rest;
    double vk, vp;   // the operating point of an independent DC solution
};

// Feeds `samples` zeros through `run`, then reads the solver's cathode and plate voltages left by
// the last one.
template <typename Stage>
std::pair<double, double> restOf (Stage& stage, int samples)
{
    for (int n = 0; n < samples; ++n)
        stage.run (0.0);
    return { stage.solver->Vk, stage.solver->Vp };
}

template <typename Stage>
StageKind kind (const char* name, double vk, double vp)
{
    // The lambda captures nothing and builds a new stage on each call, so no two runs share state.
    return { name, [] (float rate, int samples) { auto s = std::make_unique<Stage> (rate); return restOf (*s, samples); }, vk, vp };
}

// Adds the `run (double)` that `restOf` needs, forwarding to `processSample` as float.
struct V2aCh3 : Ch3V2a
{
    using Ch3V2a::Ch3V2a;
    void run (double x) { processSample ((float) x); }
};
} // namespace

// Every stage starts at its operating point from its document and stays there through a second of
// silence, at each document rate.
TEST (DualRectifierStages, OperatingPointsFromDocumentsAndAfterSilence)
{
    const StageKind kinds[] = {
        kind<Ch1V1aPsh> ("Ch1 V1a pushed", 1.972438, 193.8402), kind<Ch1V1aCln> ("Ch1 V1a clean", 1.972438, 193.8402),
        kind<Ch1V2aPsh> ("Ch1 V2a pushed", 2.494284, 255.4287), kind<Ch1V2aCln> ("Ch1 V2a clean", 2.494284, 255.4287),
        kind<V2aCh3> ("Ch3 V2a", 2.494284, 255.4287),           kind<Ch3V1a> ("Ch3 V1a", 1.882326, 182.938),
    };
    for (const auto& k : kinds)
        for (double rate : rates)
            for (int samples : { 1, (int) rate })
            {
                const auto [vk, vp] = k.rest ((float) rate, samples);
                // Cathode within 1e-4 V and plate within 1e-3 V of the independent solution.
                EXPECT_NEAR (vk, k.vk, 1e-4) << k.name << " at " << rate << " after " << samples;
                EXPECT_NEAR (vp, k.vp, 1e-3) << k.name << " at " << rate << " after " << samples;
            }
}

// The waves the stages' documents quote to 20 digits.
TEST (DualRectifierStages, DocumentWavesAt44100)
{
    Ch1V1aPsh pushed (44100.0f);
    Ch1V1aCln clean (44100.0f);
    Ch1V2aCln second (44100.0f);
    // Pushed and clean share `ak`, while their Vdd `a` values differ only in the ninth decimal.
    const struct { const char* what; double value, expected; } cases[] = {
        { "doc 5 ak", pushed.triode->ascendingWaves[1], 1.85754109851096171901 },
        { "doc 5 ap", pushed.triode->ascendingWaves[2], 204.52802567977150260958 },
        { "doc 5 Vdd a", pushed.vdd.a, -25.31958533393944321688 },
        { "doc 5 Vdd b", pushed.vdd.b, 413.0 },
        { "doc 7 ak", clean.triode->ascendingWaves[1], 1.85754109851096171901 },
        { "doc 7 ap", clean.triode->ascendingWaves[2], 204.57155166456757910964 },
        { "doc 7 Vdd a", clean.vdd.a, -25.31958533912074926775 },
        { "doc 8 ak", second.triode->ascendingWaves[1], 2.49324355631287408741 },
        { "doc 8 ap", second.triode->ascendingWaves[2], 366.60427422153935594906 },
        { "doc 8 vdd a", second.vdd.a, 116.85737754744435790144 },
        { "doc 8 vdd b", second.vdd.b, 394.0 },
        { "ag", pushed.triode->ascendingWaves[0], 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.value, c.expected, 1e-4) << c.what;
}

// The preamp's table grids hold the waves its stages rest at: no sample of silence leaves them.
TEST (DualRectifierStages, RestingWavesLieInsideThePreampTables)
{
    for (double rate : rates)
    {
        Ch3V1a v1a ((float) rate);
        Ch3V2a v2a ((float) rate);
        for (int n = 0; n < 1000; ++n)
        {
            v1a.processSample (0.0f);
            v2a.processSample (0.0f);
        }
        // True when the waves fall strictly inside any one range, with `ak` checked on axis 0,
        // `ap` on axis 1 and `ag` on axis 2.
        const auto inside = [] (const TriodeTableCache::FileSpec& spec, const triode_cc& triode)
        {
            for (const auto& r : spec.ranges)
            {
                const auto& w = triode.ascendingWaves;
                if (w[1] > r.min0 && w[1] < r.max0 && w[2] > r.min1 && w[2] < r.max1 && w[0] > r.min2 && w[0] < r.max2)
                    return true;
            }
            return false;
        };
        EXPECT_TRUE (inside (TriodeTableCache::ch3V1aNonRaw(), *v1a.triode)) << rate << ": plate wave " << v1a.triode->ascendingWaves[2];
        EXPECT_TRUE (inside (TriodeTableCache::ch3V2a(), *v2a.triode)) << rate << ": plate wave " << v2a.triode->ascendingWaves[2];
        // The V2a's resting plate wave must lie between 382 and 387 at every rate.
        EXPECT_GT (v2a.triode->ascendingWaves[2], 382.0);
        EXPECT_LT (v2a.triode->ascendingWaves[2], 387.0);
    }
}

//==============================================================================
TEST (DualRectifierStages, GainStageNetworkKnobAndCurve)
{
    SingleValueControl knob (5.0f);
    // Going by the cases below, the map's points are (0, -60 dB), (5, -30 dB) and (10, 0 dB): 2.5
    // lies halfway and gives -45 dB. The ends hold: 12 gives 0 dB and -1 gives -60 dB.
    const GainHelperV2 map (0.0f, -60.0f, 5.0f, -30.0f, 10.0f, 0.0f);
    // All four stages hold a pointer to the same knob.
    std::vector<std::unique_ptr<Ch1Gain>> stages;
    for (int k = 0; k < 4; ++k)
        stages.push_back (std::make_unique<Ch1Gain> (48000.0f, &knob, map));

    // A constant settles at the divider's 0.99.
    double v = 0.0;
    for (int n = 0; n < 2000; ++n)
        v = stages[0]->network (2.0);
    // The expected value uses the float 0.99f widened to double, not 0.99 exactly.
    EXPECT_NEAR (v, 2.0 * (double) 0.99f, 1e-9);

    // One knob retargets all four.
    const struct { float knob, db; } knobCases[] = { { 0.0f, -60.0f }, { 2.5f, -45.0f }, { 5.0f, -30.0f }, { 10.0f, 0.0f }, { 12.0f, 0.0f }, { -1.0f, -60.0f } };
    for (const auto& c : knobCases)
    {
        knob.setValue (c.knob);
        for (auto& s : stages)
            EXPECT_NEAR (vkGainToDb (s->getGain().getGainBlock().getTarget()), c.db, 1e-3) << c.knob;
    }

    // Past the tables the curve holds 2.4 and -10; at their ends it reads their last entries.
    const auto& c = curves();
    // Inputs past the tables are held at 2.4 and -10. At 4 and -15 the curve reads the tables'
    // last entries, with the negative table's sign flipped.
    const struct { float in, out; } curve[] = { { 5.0f, 2.4f }, { 4.0f, (float) c.ch1GainPos.values.back() }, { -20.0f, -10.0f },
                                                { -15.0f, (float) -c.ch1GainNeg.values.back() }, { 0.0f, 0.0f }, { 0.2f, 0.2f } };
    for (const auto& e : curve)
        EXPECT_NEAR (Ch1Gain::overdrive (e.in), e.out, 1e-5) << e.in;
    // The table ends lie within 0.03 of the held values, so the curve barely jumps where it leaves
    // them.
    EXPECT_NEAR (c.ch1GainPos.values.back(), 2.4, 0.03);
    EXPECT_NEAR (c.ch1GainNeg.values.back(), 10.0, 0.03);
    const float negativeZero = Ch1Gain::overdrive (-0.0f);
    EXPECT_EQ (negativeZero, 0.0f);
    // An input of -0 must give -0, keeping its sign, while +0 gives +0.
    EXPECT_TRUE (std::signbit (negativeZero));
    EXPECT_FALSE (std::signbit (Ch1Gain::overdrive (0.0f)));
}

TEST (DualRectifierStages, ThirdStagesOfChannel1)
{
    // The clean source is -30 times its input between the limits: 4.52 gives -135.6 and -5 gives
    // 150, and beyond those it holds.
    const struct { float in, e; } clean[] = { { 4.52f, -135.6f }, { 5.0f, -135.6f }, { -5.0f, 150.0f }, { -7.0f, 150.0f }, { 1.0f, -30.0f } };
    for (const auto& c : clean)
        EXPECT_NEAR (Ch1V1bCln::source (c.in), c.e, 1e-3) << c.in;

    // Knots give the rows' constants; value and slope are continuous across every inner knot.
    const float d[] = { 394.91f, 366.98f, 252.47f, 101.23f, 46.266f, 32.239f, 26.733f };
    // The knots lie at -10, -5, … 20, seven in all.
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR (Ch1V1bPsh::source (-10.0f + 5.0f * k), d[k], 1e-4) << k;
    for (int k = 1; k < 7; ++k)
    {
        const float x = -10.0f + 5.0f * k, h = 1e-3f;
        const auto slope = [] (float a, float b) { return (Ch1V1bPsh::source (b) - Ch1V1bPsh::source (a)) / (b - a); };
        EXPECT_NEAR (Ch1V1bPsh::source (x - 1e-4f), Ch1V1bPsh::source (x), 0.02) << x;
        // Slopes from one-sided differences 1e-3 apart on each side of an inner knot must agree
        // within 0.05.
        EXPECT_NEAR (slope (x - 2 * h, x - h), slope (x + h, x + 2 * h), 0.05) << x;
    }
    // Below the first knot the source holds exactly 394.
    EXPECT_EQ (Ch1V1bPsh::source (-20.0f), 394.0f);
    EXPECT_NEAR (Ch1V1bPsh::source (30.0f), 26.2128f, 1e-4);

    // A constant input dies away behind the coupling capacitors.
    for (float input : { -20.0f, 30.0f })
    {
        Ch1V1bPsh pushed (44100.0f);
        Ch1V1bCln cleanStage (44100.0f);
        // Two seconds of a constant at 44100 Hz.
        std::vector<float> a (88200, input), b (88200, input);
        pushed.process ((int) a.size(), a.data());
        cleanStage.process ((int) b.size(), b.data());
        // The last sample must be under a thousandth of sample 100's magnitude.
        EXPECT_LT (std::abs (a.back()), 1e-3f * std::abs (a[100])) << input;
        EXPECT_LT (std::abs (b.back()), 1e-3f * std::abs (b[100])) << input;
    }

    float untouched = 7.0f;
    Ch1V1bPsh stage (44100.0f);
    // A zero-length call must not write the buffer.
    stage.process (0, &untouched);
    EXPECT_EQ (untouched, 7.0f);
}

TEST (DualRectifierStages, PreampCurves)
{
    // Drive 0 rests the transfer at 211.87. From 3.8236 upward the drive saturates, so every
    // larger input gives 359.6.
    EXPECT_NEAR (Ch3V2b::transfer (Ch3V2b::drive (0.0f)), 211.87f, 1e-4);
    for (float x : { 3.8236f, 4.0f, 50.0f, 500.0f })
        EXPECT_NEAR (Ch3V2b::transfer (Ch3V2b::drive (x)), 359.6f, 1e-3) << x;
    // Feeding 4 straight to `transfer` gives 54.12, not 359.6, so `drive` changes what `transfer`
    // receives.
    EXPECT_NEAR (Ch3V2b::transfer (4.0f), 54.12f, 1e-4);

    for (double v : { -30.5, -31.0, -1000.0 })
        EXPECT_EQ (Ch3V1a::overdrive (v), -21.0f) << v;
    EXPECT_NEAR (Ch3V1a::overdrive (-30.0), -21.0f, 1e-3);
    EXPECT_EQ (Ch3V1a::overdrive (0.0), 0.0f);
    EXPECT_NEAR (Ch3V1a::overdrive (30.0), curves().ch3V1aPos.values.back(), 1e-5);

    for (float u : { -70.0f, 20.0f, 0.0f, -5.5f })
        EXPECT_EQ (Ch3V2a::overdrive (u), u);
    EXPECT_LT (Ch3V2a::overdrive (200.0f), 200.0f);
    EXPECT_GT (Ch3V2a::overdrive (-200.0f), -200.0f);

    // The whole preamp rests at the transfer table's value at 0.
    SingleValueControl knob (5.0f);
    // The points (0, -60 dB) and (10, 0 dB) make knob 5 give -30 dB.
    DualRectifierCh2Ch3Common preamp (44100.0f, &knob, GainHelperV2 (0.0f, -60.0f, 0.0f, -60.0f, 10.0f, 0.0f));
    EXPECT_NEAR (vkGainToDb (preamp.gain.getGainBlock().getTarget()), -30.0f, 1e-3);
    std::vector<float> left (4096, 0.0f), right (4096, 0.0f);
    float* ch[] = { left.data(), right.data() };
    preamp.process (4096, ch);
    // After 4096 samples of silence both sides settle at the same 211.87 that `transfer (drive
    // (0))` gives.
    EXPECT_NEAR (left.back(), 211.87f, 0.05f);
    EXPECT_NEAR (right.back(), 211.87f, 0.05f);
}

//==============================================================================
namespace
{
using Complex = std::complex<double>;

// Node voltages of the delta tone stack driven by 1 V at s, by nodal analysis: nodes A (R2's far
// end), T (treble capacitor to Rt), B (Rt to the delta), C (delta to Rm), M (inside the branch).
struct DeltaNodes
{
    // Each node voltage is relative to the 1 V source's return.
    Complex a, t, b, c, s;   // s: the star point the circuit's output is measured from
};

// Stamps admittances into a 5x5 system: A, T, B, C and M, with N as both count and ground marker.
// It solves by elimination and returns the node voltages at complex frequency `s`.
DeltaNodes solveDelta (const DeltaToneStackValues& v, bool branch, Complex s)
{
    enum { A, T, B, C, M, N };
    Complex y[N][N] {}, i[N] {};
    // The conductance g adds to p's diagonal. For q == -1 the source's 1 V drives current g into
    // p; for q == N it goes to ground and touches only p; otherwise it is stamped between p and q.
    const auto admit = [&] (int p, int q, Complex g)   // q < 0: the source (1 V); q == N: ground
    {
        y[p][p] += g;
        if (q == -1)
            i[p] += g;
        else if (q < N)
        {
            y[q][q] += g;
            y[p][q] -= g;
            y[q][p] -= g;
        }
    };
    admit (A, -1, 1.0 / v.r2);
    // With the branch, the source feeds T through `secondC`, and reaches M through `firstR`, with
    // `firstC` joining M to T.
    if (branch)
    {
        admit (T, -1, s * v.secondC);
        admit (M, -1, 1.0 / v.firstR);
        admit (M, T, s * v.firstC);
    }
    else
    {
        admit (T, -1, s * v.firstC);
        // Without the branch M is unused; a 1 on its diagonal with no current gives M = 0 and
        // keeps the matrix invertible.
        y[M][M] = 1.0;
    }
    admit (T, B, 1.0 / v.rt);
    admit (A, B, s * v.C1);
    admit (A, C, s * v.C2);
    admit (B, C, 1.0 / v.R);
    admit (C, N, 1.0 / v.rm);

    // Gaussian elimination with partial pivoting.
    for (int col = 0; col < N; ++col)
    {
        // The row with the largest magnitude in this column becomes the pivot, limiting rounding
        // growth.
        int pivot = col;
        for (int r = col + 1; r < N; ++r)
            if (std::abs (y[r][col]) > std::abs (y[pivot][col]))
                pivot = r;
        // `std::swap` on the array rows swaps them element by element.
        std::swap (y[col], y[pivot]);
        std::swap (i[col], i[pivot]);
        for (int r = col + 1; r < N; ++r)
        {
            const Complex f = y[r][col] / y[col][col];
            for (int k = col; k < N; ++k)
                y[r][k] -= f * y[col][k];
            i[r] -= f * i[col];
        }
    }
    Complex x[N];
    // Back substitution from the last node upward.
    for (int r = N - 1; r >= 0; --r)
    {
        Complex sum = i[r];
        for (int k = r + 1; k < N; ++k)
            sum -= y[r][k] * x[k];
        x[r] = sum / y[r][r];
    }
    // The star point sits above C by zc times the current through Rm.
    const Complex zc = 1.0 / ((v.C1 + v.C2) / (v.R * v.C1) + s * v.C2);
    // The current through Rm is C/rm, so the star point is C plus zc times that current.
    return { x[A], x[T], x[B], x[C], x[C] * (1.0 + zc / v.rm) };
}

// The network's response at f from its impulse response, against the nodal analysis at the
// bilinear map of the same frequency.
void compareWithNodal (const char* what, double rate, const std::function<double (double)>& impulseStep,
                       const std::function<Complex (const DeltaNodes&)>& output, const DeltaToneStackValues& v, bool branch)
{
    // 32768 samples: the impulse response must have decayed within them for the sums to match.
    const int n = 1 << 15;
    std::vector<double> h ((size_t) n);
    for (int k = 0; k < n; ++k)
        h[(size_t) k] = impulseStep (k == 0 ? 1.0 : 0.0);

    std::vector<std::pair<double, Complex>> expected;
    double peak = 0.0;
    for (double f : { 20.0, 60.0, 150.0, 400.0, 1000.0, 2500.0, 6000.0, 12000.0, 19000.0 })
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * f / rate;
        // The analog frequency that the bilinear transform maps exactly onto digital w. A bilinear
        // discretisation of the network should match the nodal result here to rounding.
        const Complex s (0.0, 2.0 * rate * std::tan (w / 2.0));
        expected.push_back ({ f, output (solveDelta (v, branch, s)) });
        // The tolerance scales with the largest response over all the tested frequencies.
        peak = std::max (peak, std::abs (expected.back().second));
    }
    for (const auto& [f, e] : expected)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * f / rate;
        Complex got = 0.0;
        // The DFT of the truncated impulse response at this single frequency.
        for (int k = 0; k < n; ++k)
            got += h[(size_t) k] * std::polar (1.0, -w * k);
        EXPECT_LT (std::abs (got - e), 1e-6 * peak) << what << " at " << f << " Hz: " << got << " against " << e;
    }
}
} // namespace

TEST (DualRectifierStages, ToneStacksAgainstNodalAnalysis)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        {
            Ch3ToneStack<true> modern ((float) rate);
            // Modern uses the network without the branch, and non-modern the one with it.
            compareWithNodal ("modern", rate, [&] (double x) { return modern.processSample (x); },
                              [] (const DeltaNodes& n) { return 2.0 - n.t + 0.5 * (n.b - n.t); }, ch3ModernToneStack, false);
        }
        {
            Ch3ToneStack<false> nonModern ((float) rate);
            compareWithNodal ("non-modern", rate, [&] (double x) { return nonModern.processSample (x); },
                              [] (const DeltaNodes& n) { return n.t + 0.5 * (n.b - n.t); }, ch3NonModernToneStack, true);
        }
        for (bool clean : { false, true })
        {
            IdealVoltageSource source ("Vsrc");
            // The midpoint of T and B, measured from the star point.
            const auto midpointFromStar = [] (const DeltaNodes& n) { return 0.5 * (n.t + n.b) - n.s; };
            if (clean)
            {
                // These stacks take the sample period, not the rate.
                Ch1ToneStackCln ts (1.0 / rate);
                compareWithNodal ("ch1ts clean", rate, [&] (double x) { drive (source, ts, x); return ts.tap(); },
                                  midpointFromStar, ch1CleanToneStack, true);
            }
            else
            {
                Ch1ToneStackPsh ts (1.0 / rate);
                compareWithNodal ("ch1ts pushed", rate, [&] (double x) { drive (source, ts, x); return ts.tap(); },
                                  midpointFromStar, ch1PushedToneStack, false);
            }
        }
    }

    // The plate's 213 V give nothing at all.
    for (auto* stack : { static_cast<AmpProcessor*> (new Ch3ToneStackModern (44100.0f)), static_cast<AmpProcessor*> (new Ch3ToneStackNonModern (44100.0f)) })
    {
        // Owns each stack in turn, so each is deleted at the end of its iteration.
        std::unique_ptr<AmpProcessor> owner (stack);
        std::vector<float> l (1000, 213.0f), r (1000, 213.0f);
        float* ch[] = { l.data(), r.data() };
        stack->process (1000, ch);
        for (size_t k = 0; k < l.size(); ++k)
            ASSERT_TRUE (l[k] == 0.0f && r[k] == 0.0f) << k;
    }
}

TEST (DualRectifierStages, ModernMasterNetwork)
{
    Ch3MasterModern master (44100.0f);
    // The step response overshoots and rings around 0.5 in alternating steps.
    const double step[] = { 0.410, 0.558, 0.463, 0.524, 0.485, 0.510 };
    for (double expected : step)
        EXPECT_NEAR (master.processSample (1.0), expected, 1e-3);
    double last = 0.0;
    for (int n = 0; n < 44100; ++n)
        last = master.processSample (1.0);
    // A second later it holds 0.5, a DC gain of -6 dB.
    EXPECT_NEAR (last, 0.5, 1e-3);

    // A new instance, so the impulse response starts from rest and not from the step's state.
    Ch3MasterModern fresh (44100.0f);
    std::vector<double> h (8192);
    for (size_t k = 0; k < h.size(); ++k)
        h[k] = fresh.processSample (k == 0 ? 1.0 : 0.0);
    // Flat at -6 dB up to 1 kHz, falling to -11.1 dB at 20 kHz.
    const struct { double f, db; } response[] = { { 1000.0, -6.0 }, { 10000.0, -6.2 }, { 15000.0, -6.7 }, { 20000.0, -11.1 } };
    for (const auto& r : response)
    {
        std::complex<double> sum = 0.0;
        for (size_t k = 0; k < h.size(); ++k)
            sum += h[k] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * r.f / 44100.0 * (double) k);
        EXPECT_NEAR (20.0 * std::log10 (std::abs (sum)), r.db, 0.1) << r.f;
    }
}
