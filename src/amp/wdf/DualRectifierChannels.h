#pragma once

#include "amp/SwitchableNodes.h"
#include "amp/VKAmpFilter.h"
#include "amp/wdf/DualRectifierCircuits.h"
#include "amp/wdf/TriodeTableCache.h"

#include <atomic>
#include <memory>
#include <vector>

// The three channels of the dual-rectifier head. Each is built for one sample rate; the head
// builds new ones when the rate changes.
namespace MesaDouble3CH
{
// Distinct knob kinds, so each knob is known by its type.
class GainControl : public SingleValueControl { public: using SingleValueControl::SingleValueControl; };
class BassControl : public SingleValueControl { public: using SingleValueControl::SingleValueControl; };
class MidControl : public SingleValueControl { public: using SingleValueControl::SingleValueControl; };
class TrebleControl : public SingleValueControl { public: using SingleValueControl::SingleValueControl; };
class PrsncControl : public SingleValueControl { public: using SingleValueControl::SingleValueControl; };

// The knob set every channel has, in the order the head stores and re-applies them.
struct ChannelKnobs
{
    GainControl gain { 5.0f };
    BassControl bass { 5.0f };
    MidControl mid { 5.0f };
    TrebleControl treble { 5.0f };
    PrsncControl presence { 5.0f };
};

//==============================================================================
// Loads a stage's table from file into its node (computing the file when it is missing or not what
// ranges say). The file holds the currents of a stage at the tables' rate: a stage built at another
// rate computes it with a stage built at that rate, since its own solver's ports belong to its own
// rate.
template <typename Stage>
TriodeTableCache::Preparation prepareStageTable (Stage& stage, float rate, const juce::File& file,
                                                 const TriodeTableRanges& ranges)
{
    if (rate == TriodeTableCache::tableRate)
        return TriodeTableCache::prepare (*stage.solver, stage.table, file, ranges);
    Stage atTableRate (TriodeTableCache::tableRate);
    return TriodeTableCache::prepare (*atTableRate.solver, stage.table, file, ranges);
}

// The same for a channel-1 stage pair, whose right stage shares the left one's table.
template <typename Stage>
TriodeTableCache::Preparation prepareCh1Table (Stage& left, Stage& right, float rate, const juce::File& file,
                                               const TriodeTableRanges& ranges)
{
    const auto result = prepareStageTable (left, rate, file, ranges);
    right.table = left.table;
    return result;
}

//==============================================================================
// Channel 1's two preamp chains, one per mode, each with its stages per stereo side.
template <typename V1a, typename V2a, typename V1b>
class DualRectifierCh1Chain : public AmpProcessor
{
public:
    DualRectifierCh1Chain (float rate, SingleValueControl* gainKnob)
    {
        const GainHelperV2 map (0.0f, -60.0f, 5.0f, -30.0f, 10.0f, 0.0f);
        for (int c = 0; c < 2; ++c)
        {
            v1a[c] = std::make_unique<V1a> (rate);
            gain[c] = std::make_unique<Ch1Gain> (rate, gainKnob, map);
            v2a[c] = std::make_unique<V2a> (rate);
            v1b[c] = std::make_unique<V1b> (rate);
        }
    }

    void process (int numSamples, float* samples) override { run (numSamples, &samples, 1); }
    void process (int numSamples, float* const* channels) override { run (numSamples, channels, 2); }

    void carryStateFrom (const DualRectifierCh1Chain& other)
    {
        for (int c = 0; c < 2; ++c)
        {
            carryTriodeState (*other.v1a[c], *v1a[c]);
            gain[c]->carryStateFrom (*other.gain[c]);
            carryTriodeState (*other.v2a[c], *v2a[c]);
            v1b[c]->carryStateFrom (*other.v1b[c]);
        }
    }

    std::unique_ptr<V1a> v1a[2];
    std::unique_ptr<Ch1Gain> gain[2];
    std::unique_ptr<V2a> v2a[2];
    std::unique_ptr<V1b> v1b[2];

private:
    // Stage by stage over both sides.
    void run (int numSamples, float* const* channels, int numChannels) noexcept
    {
        if (numSamples <= 0)
            return;
        if (numChannels == 2)
        {
            float* const l = channels[0];
            float* const r = channels[1];
            stepTogether (*v1a[0], *v1a[1], numSamples, l, r, V1a::processTogether);
            Ch1Gain::processPair (*gain[0], *gain[1], numSamples, l, r);
            stepTogether (*v2a[0], *v2a[1], numSamples, l, r, V2a::template processTogether<V2a>);
            stepTogether (*v1b[0], *v1b[1], numSamples, l, r, V1b::processTogether);
            return;
        }
        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < numSamples; ++n)
                channels[c][n] = v1a[c]->processSample (channels[c][n]);
        for (int c = 0; c < numChannels; ++c)
            gain[c]->process (numSamples, channels[c]);
        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < numSamples; ++n)
                channels[c][n] = v2a[c]->processSample (channels[c][n]);
        for (int c = 0; c < numChannels; ++c)
            v1b[c]->process (numSamples, channels[c]);
    }
};

using DualRectifierCh1Clean = DualRectifierCh1Chain<Ch1V1aCln, Ch1V2aCln, Ch1V1bCln>;
using DualRectifierCh1Pushed = DualRectifierCh1Chain<Ch1V1aPsh, Ch1V2aPsh, Ch1V1bPsh>;

class Ch1PostEQ : public AmpProcessor
{
public:
    explicit Ch1PostEQ (float rate);

    VKAmpFilter bass, mid, treble, presence, bright;
    SwitchableAmpProcessor brightSwitch;
};

class DualRectifierCh1 : public AmpProcessor
{
public:
    static const juce::StringArray modeNames_;

    DualRectifierCh1 (float rate, int = 0);

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;

    // "Clean" (its own chain, no bright shelf, no extra master gain) or "Push".
    void selectMode (bool cleanMode);
    bool isClean() const noexcept { return clean.load (std::memory_order_acquire); }

    // Every ramped gain at its target, for a channel that must not ramp in from unity.
    void jumpGainsToTargets() noexcept;

    // The circuits of a channel built for another rate go on from where that one's are.
    void carryStateFrom (const DualRectifierCh1& other);

    ChannelKnobs knobs;
    MasterControl master { GainHelperV2 (0.0f, -61.5f, 5.0f, -43.5f, 10.0f, -21.0f), 5.0f };
    DualRectifierCh1Clean cleanChain;
    DualRectifierCh1Pushed pushedChain;
    Ch1PostEQ postEQ;

private:
    std::atomic<bool> clean { false };
};

//==============================================================================
// Channels 2 and 3: a shared circuit core (preamp, tone stack, channel 2's master network) run
// by three voicings, "Modern", "Vintage" and "Raw", each with its own equalisers.
struct FilterStage
{
    int kind;   // VKAmpFilter kinds; lowPass is a second-order Butterworth
    float frequency, q, gain;
};

// A knob map on one pre-EQ stage's gain or frequency.
struct StageMap
{
    int stage;
    bool frequency;
    GainHelperV2 map;
};

struct Voicing
{
    std::vector<FilterStage> pre, post;
    int bass, mid, treble, presence;   // the post EQ's knob stages
    std::vector<StageMap> gainMaps;    // what the Gain knob moves in the pre EQ
    GainHelperV2 midMap;
    bool outputGain = false;           // a +1 dB gain after the post EQ
};

struct HighGainChannelDesign
{
    Voicing modes[3];
    GainHelperV2 master;
    bool modernCore;   // channel 2: modern tone stack and the passive master network
};

const HighGainChannelDesign& channel2Design();
const HighGainChannelDesign& channel3Design();

class DualRectifierHighGain : public AmpProcessor
{
public:
    static const juce::StringArray modeNames_;

    DualRectifierHighGain (float rate, const HighGainChannelDesign& design);

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;

    void setMode (int m) noexcept { mode.store (m, std::memory_order_release); }
    int getMode() const noexcept { return mode.load (std::memory_order_acquire); }

    void jumpGainsToTargets() noexcept;
    void carryStateFrom (const DualRectifierHighGain& other);

    DualRectifierCh2Ch3Common& getPreamp() noexcept { return *preamp; }
    VKAmpFilter& preStage (int m, int stage) noexcept { return *chains[m].pre[(size_t) stage]; }
    VKAmpFilter& postStage (int m, int stage) noexcept { return *chains[m].post[(size_t) stage]; }
    VKAmpGain* outputGain (int m) noexcept { return chains[m].output.get(); }

    ChannelKnobs knobs;
    MasterControl master;

private:
    struct Chain
    {
        std::vector<std::unique_ptr<VKAmpFilter>> pre, post;
        std::unique_ptr<VKAmpGain> output;
        AmpProcessor node;
    };

    // The preamp, tone stack and master network in series; a stereo block runs the networks in
    // the preamp's pass, each sample as it comes out of it.
    struct Core : AmpProcessor
    {
        explicit Core (DualRectifierHighGain& o) : owner (o) {}
        void process (int numSamples, float* samples) override { AmpProcessor::process (numSamples, samples); }
        void process (int numSamples, float* const* channels) override { owner.processCore (numSamples, channels); }
        DualRectifierHighGain& owner;
    };
    void processCore (int numSamples, float* const* channels) noexcept;

    Core core { *this };
    std::unique_ptr<DualRectifierCh2Ch3Common> preamp;
    std::unique_ptr<AmpProcessor> toneStack;
    std::unique_ptr<Ch3MasterModernWrapped> masterNetwork;
    Chain chains[3];
    std::atomic<int> mode { 0 };
};

class DualRectifierCh2 : public DualRectifierHighGain
{
public:
    DualRectifierCh2 (float rate, int = 0) : DualRectifierHighGain (rate, channel2Design()) {}
};

class DualRectifierCh3 : public DualRectifierHighGain
{
public:
    DualRectifierCh3 (float rate, int = 0) : DualRectifierHighGain (rate, channel3Design()) {}
};
} // namespace MesaDouble3CH
