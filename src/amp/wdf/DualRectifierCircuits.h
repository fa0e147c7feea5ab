#pragma once

#include "amp/AmpProcessor.h"
#include "amp/VKLKTable.h"
#include "amp/wdf/DualRectifierStages.h"

#include <array>
#include <memory>

// The dual-rectifier head's circuits around its triode stages: channel 1's gain stage and third
// stages, the preamp channels 2 and 3 share, their tone stacks and channel 2's passive master.
namespace MesaDouble3CH
{
// A curve sampled on a grid, read by straight-line interpolation between the two entries around
// x; past the last entry the line through the last two continues (unlike LKTable::lookup, which
// holds the last value).
inline double curveLookup (const LKTable& t, double x) noexcept
{
    const int n = (int) t.values.size();
    const double position = std::floor ((x - t.xStart) * t.invStep);
    int i = position >= 2147483647.0 || ! (position == position) ? n - 2 : (int) position;
    i = std::min (i, n - 2);
    const double xi = t.xStart + i * t.step;
    return (t.values[(size_t) i] * (xi + t.step - x) + t.values[(size_t) i + 1] * (x - xi)) * t.invStep;
}

// The overdrive curves of the stages, built once per process from their pivot points.
struct OverdriveCurves
{
    const LKTable &ch1GainPos, &ch1GainNeg;
    const LKTable &ch3V1aPos, &ch3V1aNeg;
    const LKTable &ch3V2aPos, &ch3V2aNeg;
    const LKTable &ch3V2bPos, &ch3V2bNeg;
    const LKTable& ch3V2bTransfer;   // plate volts over the inverted grid drive, -6.5..4
};
const OverdriveCurves& curves();

// A passive tree under an ideal source: one sample of E in.
template <typename Top>
inline void drive (IdealVoltageSource& source, Top& top, double e) noexcept
{
    source.twoE = 2.0 * e;
    source.cycle (top);
}

// Two sides' stages of one kind (left, right) stepping together sample by sample:
// step (left, right, l[n], r[n]) replaces both samples.
template <typename Stage, typename Step>
inline void stepTogether (Stage& left, Stage& right, int numSamples, float* l, float* r, Step step) noexcept
{
    for (int n = 0; n < numSamples; ++n)
        step (left, right, l[n], r[n]);
}

//==============================================================================
// Between channel 1's first two triodes: a divider with a bypass capacitor into the next grid's
// input capacitance, the gain knob, then an asymmetric overdrive curve.
class Ch1Gain
{
public:
    Ch1Gain (float sampleRate, SingleValueControl* knob, GainHelperV2 map);

    void process (int numSamples, float* data) noexcept;
    // Two sides' gains (left, right) stepping together.
    static void processPair (Ch1Gain& left, Ch1Gain& right, int numSamples, float* l, float* r) noexcept;

    // The network pass alone, one sample.
    double network (double e) noexcept
    {
        drive (vsrc, s, e);
        return cNext.voltage();
    }
    static void networkTogether (Ch1Gain& left, Ch1Gain& right, float& l, float& r) noexcept
    {
        wdf_pair::drive (left.vsrc, left.s, (double) l, right.vsrc, right.s, (double) r);
        l = (float) left.cNext.voltage();
        r = (float) right.cNext.voltage();
    }

    // The curves are passed by loops that read them once per block.
    static float overdrive (float x, const OverdriveCurves& c = curves()) noexcept;

    VKAmpGainWrap& getGain() noexcept { return gain; }
    void carryStateFrom (const Ch1Gain& other) { carryNetworkState (other.s, s); }

private:
    VKAmpGainWrap gain;
    double T;
    TR rNext;
    TC cNext;
    Serie<TR, TC> serialNext;
    TC c0;
    TR rg1, rg0;
    Parallel<Serie<TR, TC>, TR> p;
    Parallel<TC, TR> pg;
    Serie<Parallel<TC, TR>, Parallel<Serie<TR, TC>, TR>> s;
    IdealVoltageSource vsrc { "vsrc" };
};

// Channel 1's third stage without its triode: the source follows a curve of the grid, and only
// the plate's coupling network is simulated.
using Ch1V1bTree = Serie<Serie<TC, TR>, Parallel<Serie<TC, TR>, Parallel<TC, TR>>>;

struct Ch1V1bNetwork
{
    explicit Ch1V1bNetwork (float sampleRate);

    double T;
    TR rpNext;
    TC cpNext;
    Parallel<TC, TR> ppNext;
    TC cp0;
    TR rp0;
    Serie<TC, TR> sp0;
    Parallel<Serie<TC, TR>, Parallel<TC, TR>> pp0;
    TC cp1;
    TR rp1;
    Serie<TC, TR> sp1;
    Ch1V1bTree sp2;

protected:
    // One sample of both stereo sides through a stage whose voltage source drives `top`; each
    // side's plate voltage comes back in its sample.
    template <typename Stage, typename Top, typename Owner>
    static void stepTogether (Stage& left, Stage& right, IdealVoltageSource Stage::* source, Top Owner::* top,
                              float& l, float& r) noexcept
    {
        wdf_pair::drive (left.*source, left.*top, (double) Stage::source (l), right.*source, right.*top, (double) Stage::source (r));
        l = (float) left.cpNext.voltage();
        r = (float) right.cpNext.voltage();
    }
};

// Clean: an inverting gain of 30 with its input limited to -5..4.52.
class Ch1V1bCln : public Ch1V1bNetwork
{
public:
    explicit Ch1V1bCln (float sampleRate);

    static float source (float x) noexcept { return x > 4.52f ? -135.6f : (x < -5.0f ? 150.0f : -30.0f * x); }
    // One sample through the stage.
    float step (float x) noexcept
    {
        drive (vsrc, sp2, (double) source (x));
        return (float) cpNext.voltage();
    }
    static void processTogether (Ch1V1bCln& left, Ch1V1bCln& right, float& l, float& r) noexcept
    {
        stepTogether (left, right, &Ch1V1bCln::vsrc, &Ch1V1bCln::sp2, l, r);
    }
    void process (int numSamples, float* data) noexcept;
    void carryStateFrom (const Ch1V1bCln& other) { carryNetworkState (other.sp2, sp2); }

private:
    IdealVoltageSource vsrc { "Vsrc" };
};

// Pushed: the grid-to-plate spline, with an extra branch in the plate network.
class Ch1V1bPsh : public Ch1V1bNetwork
{
public:
    explicit Ch1V1bPsh (float sampleRate);

    static float source (float x) noexcept;
    float step (float x) noexcept
    {
        drive (vsrc, sp3, (double) source (x));
        return (float) cpNext.voltage();
    }
    static void processTogether (Ch1V1bPsh& left, Ch1V1bPsh& right, float& l, float& r) noexcept
    {
        stepTogether (left, right, &Ch1V1bPsh::vsrc, &Ch1V1bPsh::sp3, l, r);
    }
    void process (int numSamples, float* data) noexcept;
    void carryStateFrom (const Ch1V1bPsh& other) { carryNetworkState (other.sp3, sp3); }

private:
    TR rp2;
    TC cp2;
    Serie<TC, TR> sp2p;
    TR rp2p;
    Parallel<TR, Serie<TC, TR>> pp2;
    Serie<Parallel<TR, Serie<TC, TR>>, Ch1V1bTree> sp3;
    IdealVoltageSource vsrc { "Vsrc" };
};

//==============================================================================
// The preamp's first stage: the triode circuit, then its overdrive curve.
struct Ch3V1a : Ch3V1aCircuit
{
    explicit Ch3V1a (float sampleRate, bool raw = false) : Ch3V1aCircuit (sampleRate, raw) {}

    static float overdrive (double v, const OverdriveCurves& c = curves()) noexcept;
    float processSample (float x, const OverdriveCurves& c = curves()) noexcept
    {
        run ((double) x);
        return overdrive (cpNext.voltage(), c);
    }
    void process (int numSamples, float* data) noexcept
    {
        const auto& c = curves();
        for (int n = 0; n < numSamples; ++n)
            data[n] = processSample (data[n], c);
    }
    static void processTogether (Ch3V1a& left, Ch3V1a& right, float& l, float& r, const OverdriveCurves& c) noexcept
    {
        runTogether (left, right, (double) l, (double) r);
        l = overdrive (left.cpNext.voltage(), c);
        r = overdrive (right.cpNext.voltage(), c);
    }
};

// The preamp's second stage: the triode circuit, its plate load's voltage scaled, and a curve
// that leaves -70..20 alone.
struct Ch3V2a : CommonCathodeStage
{
    explicit Ch3V2a (float sampleRate) : CommonCathodeStage (sampleRate, channel3V2a()) {}

    static float overdrive (float u, const OverdriveCurves& c = curves()) noexcept;
    float processSample (float x, const OverdriveCurves& c = curves()) noexcept
    {
        grid->Vs = (double) x;
        cycle();
        return output (c);
    }
    static void processTogether (Ch3V2a& left, Ch3V2a& right, float& l, float& r, const OverdriveCurves& c) noexcept
    {
        left.grid->Vs = (double) l;
        right.grid->Vs = (double) r;
        wdf_pair::cycle (left, right);
        l = left.output (c);
        r = right.output (c);
    }
    // The plate load's voltage scaled, through the curve.
    float output (const OverdriveCurves& c) const noexcept { return overdrive ((float) rp->voltage() * -1000.0f / 1475.0f, c); }
    void process (int numSamples, float* data) noexcept
    {
        const auto& c = curves();
        for (int n = 0; n < numSamples; ++n)
            data[n] = processSample (data[n], c);
    }
};

// The third stage, curves only: grid drive to plate volts.
struct Ch3V2b
{
    static float drive (float x, const OverdriveCurves& c = curves()) noexcept;
    static float transfer (float y, const OverdriveCurves& c = curves()) noexcept;
};

// The preamp channels 2 and 3 each own: two triode stages per stereo side around the gain knob.
class DualRectifierCh2Ch3Common : public AmpProcessor
{
public:
    DualRectifierCh2Ch3Common (float sampleRate, SingleValueControl* gainKnob, GainHelperV2 gainMap);

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;

    void carryStateFrom (const DualRectifierCh2Ch3Common& other)
    {
        for (size_t side = 0; side < 2; ++side)
        {
            carryTriodeState (*other.v1a[side], *v1a[side]);
            carryTriodeState (*other.v2a[side], *v2a[side]);
        }
    }

    std::array<std::unique_ptr<Ch3V1a>, 2> v1a;
    VKAmpGainWrap gain;
    std::array<std::unique_ptr<Ch3V2a>, 2> v2a;

};

//==============================================================================
// Channels 2 and 3's tone stack with its pots at half travel, after the plate's 213 V are taken
// off. The modern variant has a single 680 p treble capacitor, the other 500 p beside 180 p in
// series with 10 M.
constexpr DeltaToneStackValues ch3ModernToneStack { 511875.0, 2e-8, 2e-8, (double) (23750.0f * 0.5f), 47000.0, 250000.0, 0.0, 680e-12, 0.0 };
constexpr DeltaToneStackValues ch3NonModernToneStack { 511875.0, 2e-8, 2e-8, (double) (23750.0f * 0.5f), 47000.0, 250000.0, 10e6, 180e-12, 500e-12 };

template <bool modern>
class Ch3ToneStack
{
public:
    explicit Ch3ToneStack (float sampleRate)
        : stack (1.0 / (double) sampleRate, modern ? ch3ModernToneStack : ch3NonModernToneStack, "Sall") {}

    double processSample (double x) noexcept
    {
        drive (vsrc, stack, x);
        return output (x);
    }
    static void processTogether (Ch3ToneStack& left, Ch3ToneStack& right, float& l, float& r) noexcept
    {
        const double xl = (double) l, xr = (double) r;
        wdf_pair::drive (left.vsrc, left.stack, xl, right.vsrc, right.stack, xr);
        l = (float) left.output (xl);
        r = (float) right.output (xr);
    }

    // Both sides' networks packed for a block: gather, step each pair of samples, scatter.
    class PackedPair
    {
    public:
        void gather (const Ch3ToneStack& l, const Ch3ToneStack& r) noexcept
        {
            networks.gather (l.vsrc, l.stack, r.vsrc, r.stack);
            if constexpr (modern)
                first = networks.top.find (l.stack, l.stack.first.get());
            else
                first = networks.top.find (l.stack, &l.stack.first->c2);
            rt = networks.top.find (l.stack, &l.stack.rt);
        }
        void scatter (Ch3ToneStack& l, Ch3ToneStack& r) const noexcept { networks.scatter (l.vsrc, l.stack, r.vsrc, r.stack); }
        // The samples as the plate puts them out (before plateOffset).
        forcedinline void step (float& l, float& r) noexcept
        {
            const wdf_pair::Waves x = wdf_pair::pack (l + plateOffset, r + plateOffset);
            networks.drive (x);
            const wdf_pair::Waves w = StereoDouble::splat ((double) (1.0f - treble));
            const wdf_pair::Waves weighted = wdf_pair::mul (w, rt->voltage());
            const wdf_pair::Waves y = modern ? wdf_pair::add (wdf_pair::add (x, first->voltage()), weighted)
                                             : wdf_pair::add (wdf_pair::sub (x, first->voltage()), weighted);
            l = (float) wdf_pair::leftOf (y);
            r = (float) wdf_pair::rightOf (y);
        }

    private:
        wdf_pair::PackedDrive<DeltaToneStack<! modern>> networks;
        const wdf_pair::PackedPort* first = nullptr;
        const wdf_pair::PackedPort* rt = nullptr;
    };

    // What comes off the input before the network: the plate's 213 V.
    static constexpr float plateOffset = -213.0f;
    static void prepare (int numSamples, float* data) noexcept { juce::FloatVectorOperations::add (data, plateOffset, numSamples); }

    void process (int numSamples, float* data) noexcept
    {
        prepare (numSamples, data);
        for (int n = 0; n < numSamples; ++n)
            data[n] = (float) processSample ((double) data[n]);
    }

    DeltaToneStack<! modern>& getStack() noexcept { return stack; }

private:
    // What the stack passes for input x once driven by it.
    double output (double x) const noexcept
    {
        const double w = (double) (1.0f - treble);
        if constexpr (modern)
            return x + stack.first->voltage() + w * stack.rt.voltage();
        else
            return x - stack.first->c2.voltage() + w * stack.rt.voltage();
    }

    static constexpr float treble = 0.5f;
    DeltaToneStack<! modern> stack;
    IdealVoltageSource vsrc { "Vsrc" };
};

// Two networks, one per stereo side; a mono block runs the first.
template <typename Network>
class StereoNetworks : public AmpProcessor
{
public:
    explicit StereoNetworks (float rate) : left (rate), right (rate) { sampleRate = rate; }

    void process (int numSamples, float* samples) override { left.process (numSamples, samples); }
    void process (int numSamples, float* const* channels) override
    {
        Network::prepare (numSamples, channels[0]);
        Network::prepare (numSamples, channels[1]);
        stepTogether (left, right, numSamples, channels[0], channels[1], Network::processTogether);
    }

    void carryStateFrom (const StereoNetworks& other)
    {
        left.carryStateFrom (other.left);
        right.carryStateFrom (other.right);
    }

    Network left, right;
};

using Ch3ToneStackModern = StereoNetworks<Ch3ToneStack<true>>;
using Ch3ToneStackNonModern = StereoNetworks<Ch3ToneStack<false>>;

// Channel 2's passive master: 72 k + 3 n beside the 990 k pot at half travel, whose lower half
// is bridged by 10 p; the output across that half.
class Ch3MasterModern
{
public:
    explicit Ch3MasterModern (float sampleRate);

    double processSample (double x) noexcept
    {
        drive (src, P, x);
        return -Pm.voltage();
    }
    static void processTogether (Ch3MasterModern& left, Ch3MasterModern& right, float& l, float& r) noexcept
    {
        wdf_pair::drive (left.src, left.P, (double) l, right.src, right.P, (double) r);
        l = (float) -left.Pm.voltage();
        r = (float) -right.Pm.voltage();
    }
    static void prepare (int, float*) noexcept {}
    void process (int numSamples, float* data) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
            data[n] = (float) processSample ((double) data[n]);
    }
    void carryStateFrom (const Ch3MasterModern& other) { carryNetworkState (other.P, P); }

private:
    static constexpr float position = 0.5f;
    double T;
    TR Rp, Rm, Rmc;
    TC Cp, Cm;
    Serie<TR, TC> Sp;
    Parallel<TC, TR> Pm;
    Serie<Parallel<TC, TR>, TR> Sm;
    Parallel<Serie<TR, TC>, Serie<Parallel<TC, TR>, TR>> P;
    IdealVoltageSource src { "src" };
};

using Ch3MasterModernWrapped = StereoNetworks<Ch3MasterModern>;

// The preamp's stereo pass with the networks after it run in the same pass, each pair of samples
// as the preamp puts it out: channel 3's tone stack, or channel 2's with its master network.
void processPreampAndNetworks (DualRectifierCh2Ch3Common& preamp, Ch3ToneStackNonModern& stack,
                               int numSamples, float* const* channels) noexcept;
void processPreampAndNetworks (DualRectifierCh2Ch3Common& preamp, Ch3ToneStackModern& stack,
                               Ch3MasterModernWrapped& master, int numSamples, float* const* channels) noexcept;
} // namespace MesaDouble3CH
