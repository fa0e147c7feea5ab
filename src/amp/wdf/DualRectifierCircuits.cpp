/*
 * Builds the stages' overdrive lookup curves once and runs the dual-rectifier's circuits over mono
 * and stereo blocks. curves() creates every table on its first call and hands out references to
 * them. The constructors call it early, and the processing loops fetch it once per block. Channel
 * 1's gain stage runs its passive network, then its gain block, then its curve. The channel 2/3
 * preamp runs the first triode, the gain, the second triode and the third stage's two curves, in
 * that order. Its stereo path packs both sides into one tree per triode stage, gathering from the
 * stage objects before the loop and scattering back after it, and runs the tone stack or master on
 * each pair of samples as a tail.
 */
#include "amp/wdf/DualRectifierCircuits.h"

#include "amp/VKPivotPoint.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace MesaDouble3CH
{
namespace
{
// A curve through three pivot points over 0..x with knees of x * ratio, sampled every 0.05.
std::unique_ptr<LKTable> overdriveTable (float x, float ratio, std::initializer_list<std::pair<float, float>> points)
{
    AmpUtilities::PivotPointCollection collection (0.0f, x, 0.0f, x, ratio, 0.05f);
    for (const auto& [px, py] : points)
        collection.addPoint ({ px, py });
    return collection.genLKTableV1();
}

std::unique_ptr<LKTable> transferTable()
{
    auto t = std::make_unique<LKTable>();
    // Forty-three entries from xStart in steps of 0.25, so the last one sits at -6.5 + 42 * 0.25 =
    // 4.0, which is the upper bound Ch3V2b::transfer clamps to.
    t->values = { 359.6, 359.4, 359.09, 358.64, 357.98, 357.08, 355.87, 354.24, 352.19, 349.71, 346.71,
                  343.41, 339.59, 335.32, 330.61, 325.33, 318.91, 310.55, 300.6, 290.14, 279.47, 268.6,
                  257.59, 246.42, 235.03, 223.57, 211.87, 200.01, 188.05, 175.82, 163.6, 151.4, 139.24,
                  127.2, 115.45, 104.12, 93.383, 83.458, 74.483, 66.985, 61.489, 57.458, 54.12 };
    t->xStart = -6.5;
    t->step = 0.25;
    // Must stay 1 / step: curveLookup multiplies by invStep both to find the index and to weight
    // the two entries.
    t->invStep = 4.0;
    return t;
}

bool signBit (float x) noexcept { return std::signbit (x); }
} // namespace

// Function-local statics are built once on the first call, and C++ makes that first call
// thread-safe. The OverdriveCurves references point into tables owned by the static unique_ptrs,
// so they stay valid for the life of the process.
const OverdriveCurves& curves()
{
    static const auto ch1GainPos = overdriveTable (4.0f, 1.0f, { { 0.0f, 0.0f }, { 2.4f, 2.4f }, { 4.0f, 2.4f } });
    static const auto ch1GainNeg = overdriveTable (15.0f, 1.0f, { { 0.0f, 0.0f }, { 3.5f, 3.5f }, { 15.0f, 10.0f } });
    static const auto ch3V1aPos = overdriveTable (30.0f, 1.0f, { { 0.0f, 0.0f }, { 3.0f, 3.0f }, { 30.0f, 4.0f } });
    static const auto ch3V1aNeg = overdriveTable (30.0f, 1.0f, { { 0.0f, 0.0f }, { 15.0f, 15.0f }, { 30.0f, 21.0f } });
    static const auto ch3V2aPos = overdriveTable (100.0f, 1.0f, { { 0.0f, 0.0f }, { 80.0f, 80.0f }, { 100.0f, 88.0f } });
    static const auto ch3V2aNeg = overdriveTable (150.0f, 0.5f, { { 0.0f, 0.0f }, { 100.0f, 100.0f }, { 150.0f, 112.0f } });
    static const auto ch3V2bPos = overdriveTable (65.0f, 1.0f, { { 0.0f, 0.0f }, { 1.5f, 1.5f }, { 65.0f, 3.1f } });
    static const auto ch3V2bNeg = overdriveTable (165.0f, 1.0f, { { 0.0f, 0.0f }, { 80.0f, 80.0f }, { 165.0f, 140.0f } });
    static const auto transfer = transferTable();
    static const OverdriveCurves all { *ch1GainPos, *ch1GainNeg, *ch3V1aPos, *ch3V1aNeg, *ch3V2aPos,
                                       *ch3V2aNeg,  *ch3V2bPos,  *ch3V2bNeg, *transfer };
    return all;
}

//==============================================================================
Ch1Gain::Ch1Gain (float sampleRate, SingleValueControl* knob, GainHelperV2 map)
    : gain (knob, map),
      T (1.0 / (double) sampleRate),
      rNext (475000.0, "Rnext"), cNext (2e-11, T, "Cnext"), serialNext (&rNext, &cNext, "SerialNext"),
      c0 (1.2e-10, T, "c0"), rg1 (250000.0 * (double) 0.99f, "Rg1"), rg0 (250000.0 - 250000.0 * (double) 0.99f, "Rg0"),
      p (&serialNext, &rg1, "p"), pg (&c0, &rg0, "pg"), s (&pg, &p, "s")
{
    // Called only for its side effect: the tables are built here rather than inside the first
    // audio block.
    curves();
}

float Ch1Gain::overdrive (float x, const OverdriveCurves& c) noexcept
{
    // The index never goes below the first entry here, unlike the preamp's lookups.
    const auto lookup = [] (const LKTable& t, double u)
    {
        // Clamping to xStart keeps the index at or above the first entry, since curveLookup has no
        // lower bound of its own.
        return (float) curveLookup (t, std::max (u, t.xStart));
    };
    if (! signBit (x))
        return x > 4.0f ? 2.4f : lookup (c.ch1GainPos, (double) x);
    return x < -15.0f ? -10.0f : -lookup (c.ch1GainNeg, (double) std::abs (x));
}

void Ch1Gain::process (int numSamples, float* data) noexcept
{
    if (numSamples <= 0)
        return;
    for (int n = 0; n < numSamples; ++n)
        data[n] = (float) network ((double) data[n]);
    // The order is network, then gain, then curve, all in place on data, so the curve sees the
    // gained network output.
    gain.getGainBlock().process (numSamples, data);
    const auto& c = curves();
    for (int n = 0; n < numSamples; ++n)
        data[n] = overdrive (data[n], c);
}

void Ch1Gain::processPair (Ch1Gain& left, Ch1Gain& right, int numSamples, float* l, float* r) noexcept
{
    if (numSamples <= 0)
        return;
    // Both sides' networks advance together one sample at a time, while the gain blocks and the
    // curve then run as separate passes per side.
    stepTogether (left, right, numSamples, l, r, networkTogether);
    left.gain.getGainBlock().process (numSamples, l);
    right.gain.getGainBlock().process (numSamples, r);
    const auto& c = curves();
    for (int n = 0; n < numSamples; ++n)
        l[n] = overdrive (l[n], c);
    for (int n = 0; n < numSamples; ++n)
        r[n] = overdrive (r[n], c);
}

//==============================================================================
Ch1V1bNetwork::Ch1V1bNetwork (float sampleRate)
    : T (floatPeriod (sampleRate)),
      rpNext (1e6, "rpNext"), cpNext (2.5e-10, T, "cpNext"), ppNext (&cpNext, &rpNext, "ppNext"),
      cp0 (2e-9, T, "cp0"), rp0 (125000.0, "rp0"), sp0 (&cp0, &rp0, "sp0"), pp0 (&sp0, &ppNext, "pp0"),
      cp1 (4.7e-8, T, "cp1"), rp1 (220000.0, "rp1"), sp1 (&cp1, &rp1, "sp1"), sp2 (&sp1, &pp0, "sp2")
{
}

Ch1V1bCln::Ch1V1bCln (float sampleRate) : Ch1V1bNetwork (sampleRate)
{
    sp2.calculateDCRes();
}

void Ch1V1bCln::process (int numSamples, float* data) noexcept
{
    for (int n = 0; n < numSamples; ++n)
        data[n] = step (data[n]);
}

Ch1V1bPsh::Ch1V1bPsh (float sampleRate)
    : Ch1V1bNetwork (sampleRate),
      rp2 (330000.0, "rp2"), cp2 (4.7e-11, T, "cp2"), sp2p (&cp2, &rp2, "sp2p"), rp2p (1.5e6, "rp2p"),
      pp2 (&rp2p, &sp2p, "pp2"), sp3 (&pp2, &sp2, "sp3")
{
}

float Ch1V1bPsh::source (float x) noexcept
{
    // The spline's segments, t^3 t^2 t 1, each from its knot at -10 + 5 i.
    static constexpr float table[7][4] = {
        { -0.15128f, 0.0f, -1.8036f, 394.91f },       { 0.063762f, -2.2692f, -13.15f, 366.98f },
        { 0.29501f, -1.3128f, -31.059f, 252.47f },    { -0.1798f, 3.1124f, -22.061f, 101.23f },
        { -0.018443f, 0.41543f, -4.4214f, 46.266f },  { -0.0057902f, 0.13878f, -1.6504f, 32.239f },
        { 0.0010328f, 0.051929f, -0.6968f, 26.733f },
    };
    // Inputs below the first knot return a constant, and inputs from 25 up follow a straight line.
    // Only -10..25 uses the spline.
    if (x < -10.0f)
        return 394.0f;
    if (x >= 25.0f)
        return 0.30736f * x + 16.992f;

    // The segment is (x + 10) / 5 truncated. Since x >= -10 here, truncation equals floor. For
    // example, x = 3 gives 2.6, so i = 2, knot 0 and t = 3. The clamp keeps i at 6 for x just
    // under 25.
    const int i = juce::jlimit (0, 6, (int) ((x - (-10.0f)) * 0.2f));
    // -10 + 5 i, exact in float (the knots are whole numbers).
    const float knot = (float) (5 * i - 10);
    const float t = x - knot;
    const float t2 = t * t;
    const auto& row = table[i];
    // Evaluates row[3] + row[2] t + row[1] t^2 + row[0] t^3, with each t measured from the
    // segment's own knot.
    float y = row[2] * t + row[3];
    y += row[1] * t2;
    y += row[0] * (t * t2);
    return y;
}

void Ch1V1bPsh::process (int numSamples, float* data) noexcept
{
    for (int n = 0; n < numSamples; ++n)
        data[n] = step (data[n]);
}

//==============================================================================
float Ch3V1a::overdrive (double v, const OverdriveCurves& c) noexcept
{
    // Non-negative input, including +0, always uses the table with no upper clamp, so above 30
    // curveLookup extends the line through its last two entries. Below -30 the output holds at
    // -21, the pivot (30, 21) negated.
    if (! std::signbit (v))
        return (float) curveLookup (c.ch3V1aPos, v);
    if ((float) v >= -30.0f)
        return (float) -curveLookup (c.ch3V1aNeg, std::abs (v));
    return -21.0f;
}

float Ch3V2a::overdrive (float u, const OverdriveCurves& c) noexcept
{
    // Only beyond 20 or below -70 does a curve apply; in between the value passes unchanged.
    if (u > 20.0f)
        return (float) curveLookup (c.ch3V2aPos, (double) u);
    if (u < -70.0f)
        return (float) -curveLookup (c.ch3V2aNeg, (double) std::abs (u));
    return u;
}

float Ch3V2b::drive (float x, const OverdriveCurves& c) noexcept
{
    if (x >= 0.0f)
    {
        // Positive drive is inverted and scaled by 1.7 and only curved beyond -60. For example, x
        // = 40 gives y = -68, so the result is -lookup(68). Negative x skips the 1.7 scale and
        // returns a positive lookup of -x.
        const float y = -1.7f * x;
        return y < -60.0f ? (float) -curveLookup (c.ch3V2bNeg, (double) std::abs (y)) : y;
    }
    return (float) curveLookup (c.ch3V2bPos, (double) -x);
}

float Ch3V2b::transfer (float y, const OverdriveCurves& c) noexcept
{
    const auto& t = c.ch3V2bTransfer;
    // Clamped to the table's ends, because curveLookup would otherwise extend the end segments'
    // lines past -6.5 and 4.
    if (y <= -6.5f)
        return (float) t.values.front();
    if (y >= 4.0f)
        return (float) t.values.back();
    return (float) curveLookup (t, (double) y);
}

DualRectifierCh2Ch3Common::DualRectifierCh2Ch3Common (float rate, SingleValueControl* gainKnob, GainHelperV2 gainMap)
    : v1a { std::make_unique<Ch3V1a> (rate), std::make_unique<Ch3V1a> (rate) },
      gain (gainKnob, gainMap),
      v2a { std::make_unique<Ch3V2a> (rate), std::make_unique<Ch3V2a> (rate) }
{
    curves();
    gain.setSampleRate (rate);
}

void DualRectifierCh2Ch3Common::process (int numSamples, float* samples)
{
    if (numSamples <= 0)
        return;
    // A mono block uses only side 0's stages, in the same order as the stereo path below.
    v1a[0]->process (numSamples, samples);
    gain.getGainBlock().process (numSamples, samples);
    v2a[0]->process (numSamples, samples);
    const auto& c = curves();
    for (int n = 0; n < numSamples; ++n)
        samples[n] = Ch3V2b::drive (samples[n], c);
    for (int n = 0; n < numSamples; ++n)
        samples[n] = Ch3V2b::transfer (samples[n], c);
}

namespace
{
// The preamp's stages over a stereo block, both sides stepping together through each: the first
// triode stage, the gain block (scale (l, r) applies it to a pair as its own pass does, once per
// sample in order) with the second, then the third stage and the tail (the networks after the
// preamp) on each pair it puts out. Flattened, so the triodes' table lookups, the curves and the
// tail's networks inline into their loops instead of a call per sample. (Running the stages skewed
// in one loop, a sample apart, measured slower: the loops are not held up by each sample's wait.)
template <typename Scale, typename Tail>
__attribute__ ((flatten)) void runPreampStages (DualRectifierCh2Ch3Common& preamp, int numSamples, float* l, float* r,
                                                Scale&& scale, Tail&& tail) noexcept
{
    const auto& c = curves();
    Ch3V1a& v1aL = *preamp.v1a[0];
    Ch3V1a& v1aR = *preamp.v1a[1];
    Ch3V2a& v2aL = *preamp.v2a[0];
    Ch3V2a& v2aR = *preamp.v2a[1];
    {
        // find picks out the packed port matching left's cpNext, the node whose voltage
        // processSample reads as the stage's output.
        wdf_pair::PackedTreeThree<wdf_pair::TreeOf<Ch3V1a>> v1a;
        v1a.gather (v1aL, v1aR);
        const auto& out = *v1a.find (v1aL, &v1aL.cpNext);
        auto& rootL = *v1aL.root;
        auto& rootR = *v1aR.root;
        for (int i = 0; i < numSamples; ++i)
        {
            v1a.grid.Vs = wdf_pair::pack (l[i], r[i]);
            v1a.cycle (rootL, rootR);
            const wdf_pair::Waves v = out.voltage();
            l[i] = Ch3V1a::overdrive (wdf_pair::leftOf (v), c);
            r[i] = Ch3V1a::overdrive (wdf_pair::rightOf (v), c);
        }
        // Writes the packed state back into both sides' stage objects, so the next block's gather,
        // or the mono path, continues from it.
        v1a.scatter (v1aL, v1aR);
    }
    {
        wdf_pair::PackedTreeThree<wdf_pair::TreeOf<Ch3V2a>> v2a;
        v2a.gather (v2aL, v2aR);
        const auto& out = *v2a.find (v2aL, v2aL.rp.get());
        auto& rootL = *v2aL.root;
        auto& rootR = *v2aR.root;
        for (int i = 0; i < numSamples; ++i)
        {
            // The gain is applied just before the second stage's grid, as the mono path runs the
            // gain block between the first and second stages.
            scale (l[i], r[i]);
            v2a.grid.Vs = wdf_pair::pack (l[i], r[i]);
            v2a.cycle (rootL, rootR);
            const wdf_pair::Waves v = out.voltage();
            // Applies the same scaling as Ch3V2a::output, with the plate load's voltage times
            // -1000 / 1475, before the curve.
            l[i] = Ch3V2a::overdrive ((float) wdf_pair::leftOf (v) * -1000.0f / 1475.0f, c);
            r[i] = Ch3V2a::overdrive ((float) wdf_pair::rightOf (v) * -1000.0f / 1475.0f, c);
        }
        v2a.scatter (v2aL, v2aR);
    }
    // The third stage's two curves and the tail run in one loop per pair, where the mono path uses
    // two passes.
    for (int i = 0; i < numSamples; ++i)
    {
        float yl = Ch3V2b::transfer (Ch3V2b::drive (l[i], c), c);
        float yr = Ch3V2b::transfer (Ch3V2b::drive (r[i], c), c);
        tail (yl, yr);
        l[i] = yl;
        r[i] = yr;
    }
}

// The gain block between the preamp's stages as its own pass applies it: a steady gain other than
// unity scales, a ramp steps once per sample.
template <typename Tail>
void runPreampWithTail (DualRectifierCh2Ch3Common& preamp, int numSamples, float* const* channels, Tail&& tail) noexcept
{
    if (numSamples <= 0)
        return;
    float* const l = channels[0];
    float* const r = channels[1];
    auto& ramp = preamp.gain.getGainBlock();
    // update() comes before isRamping() and getActiveTarget() are read. When ramping, getNext()
    // advances once per sample and both sides get the same g. A steady gain of exactly 1 selects
    // the empty lambda, so no multiply is made.
    ramp.update();
    if (ramp.isRamping())
        runPreampStages (preamp, numSamples, l, r, [&ramp] (float& xl, float& xr) noexcept
        {
            const float g = ramp.getNext();
            xl *= g;
            xr *= g;
        }, tail);
    else if (const float g = ramp.getActiveTarget(); g != 1.0f)
        runPreampStages (preamp, numSamples, l, r, [g] (float& xl, float& xr) noexcept
        {
            xl *= g;
            xr *= g;
        }, tail);
    else
        runPreampStages (preamp, numSamples, l, r, [] (float&, float&) noexcept {}, tail);
}
} // namespace

void DualRectifierCh2Ch3Common::process (int numSamples, float* const* channels)
{
    // An empty tail runs only the preamp.
    runPreampWithTail (*this, numSamples, channels, [] (float&, float&) noexcept {});
}

void processPreampAndNetworks (DualRectifierCh2Ch3Common& preamp, Ch3ToneStackNonModern& stack,
                               int numSamples, float* const* channels) noexcept
{
    // The tail's step adds plateOffset itself, so unlike StereoNetworks::process no prepare pass
    // runs over the buffers. The stacks are gathered before the pass and scattered back after it.
    Ch3ToneStack<false>::PackedPair stacks;
    stacks.gather (stack.left, stack.right);
    runPreampWithTail (preamp, numSamples, channels, [&stacks] (float& l, float& r) noexcept { stacks.step (l, r); });
    stacks.scatter (stack.left, stack.right);
}

void processPreampAndNetworks (DualRectifierCh2Ch3Common& preamp, Ch3ToneStackModern& stack,
                               Ch3MasterModernWrapped& master, int numSamples, float* const* channels) noexcept
{
    Ch3ToneStack<true>::PackedPair stacks;
    stacks.gather (stack.left, stack.right);
    runPreampWithTail (preamp, numSamples, channels, [&stacks, &master] (float& l, float& r) noexcept
    {
        stacks.step (l, r);
        // The master runs on each pair straight after the stack. Its prepare does nothing, so
        // skipping that call changes nothing.
        Ch3MasterModern::processTogether (master.left, master.right, l, r);
    });
    stacks.scatter (stack.left, stack.right);
}

//==============================================================================
Ch3MasterModern::Ch3MasterModern (float sampleRate)
    : T (1.0 / (double) sampleRate),
      Rp (72000.0, "Rp"), Rm ((double) (position * 990000.0f), "Rm"), Rmc ((double) ((1.0f - position) * 990000.0f), "Rmc"),
      Cp (3e-9, T, "Cp"), Cm (10e-12, T, "Cm"), Sp (&Rp, &Cp, "Sp"), Pm (&Cm, &Rm, "Pm"), Sm (&Pm, &Rmc, "Sm"),
      P (&Sp, &Sm, "P")
{
}
} // namespace MesaDouble3CH
