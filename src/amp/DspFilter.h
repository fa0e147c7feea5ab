/*
 * Wraps the Butterworth designs as filters driven by a small array of parameters, each described
 * by a ParamInfo that maps it to a 0..1 control value and to text. A caller sets parameters
 * through applyParams, which stores them and has the subclass redesign. The audio thread then
 * calls a process overload, which runs the design over each channel's own cascade state.
 * FilterDesignBase ties a design class to the shared parameter table, and FilterDesign adds the
 * per-channel state. SmoothedFilterDesign moves the parameters linearly from their previous values
 * to the new ones, redesigning a second copy of the design every sample until the glide ends.
 */
#pragma once

#include "amp/Butterworth.h"

#include <juce_core/juce_core.h>

#include <stdexcept>

// Parameter-driven filter objects over the Butterworth designs, with optional gliding of
// parameter changes.
namespace Dsp
{
// These ids are what findParamIndex matches against; they are not positions in Params, so Q (id 2)
// sits at index 3.
enum ParamId
{
    idSampleRate = 0,
    idFrequency = 1,
    idQ = 2,
    idBandwidthHz = 4,
    idOrder = 7
};

struct Params
{
    // Indexed by parameter index; operator[] does no range check, so an index must stay within
    // 0..7.
    double value[8] {};

    double& operator[] (int i) noexcept { return value[i]; }
    double operator[] (int i) const noexcept { return value[i]; }
};

class ParamInfo
{
public:
    enum class Scale { integer, linear, logarithmic, powerOfTwo };
    enum class Text { hz, integer, real };

    // Constructing an empty ParamInfo throws, which is how butterworthParamInfo rejects an unknown
    // index.
    ParamInfo() { throw std::logic_error ("invalid usage of ParamInfo"); }
    // label and name are kept as pointers, not copies, so they must outlive the ParamInfo; the
    // shown callers pass string literals.
    ParamInfo (int id, const char* label, const char* name, double minimum, double maximum,
               double defaultValue, Scale scale, Text text)
        : id (id), label (label), name (name), minimum (minimum), maximum (maximum),
          defaultValue (defaultValue), scale (scale), text (text)
    {
    }

    int getId() const noexcept { return id; }
    const char* getLabel() const noexcept { return label; }
    const char* getName() const noexcept { return name; }
    double getMin() const noexcept { return minimum; }
    double getMax() const noexcept { return maximum; }
    double getDefaultValue() const noexcept { return defaultValue; }

    double toControlValue (double nativeValue) const;
    double toNativeValue (double controlValue) const;
    juce::String toString (double nativeValue) const;

    double Int_toControlValue (double v) const { return (v - minimum) / (maximum - minimum); }
    // Rounds to the nearest integer: for order 1..6, control 0.5 gives floor(5 * 0.5 + 1 + 0.5) =
    // 4.
    double Int_toNativeValue (double c) const { return std::floor ((maximum - minimum) * c + minimum + 0.5); }
    double Real_toControlValue (double v) const { return (v - minimum) / (maximum - minimum); }
    double Real_toNativeValue (double c) const { return (maximum - minimum) * c + minimum; }
    double Log_toControlValue (double v) const;
    double Log_toNativeValue (double c) const;
    double Pow2_toControlValue (double v) const;
    double Pow2_toNativeValue (double c) const;
    static juce::String Int_toString (double v);
    static juce::String Hz_toString (double v);
    static juce::String Real_toString (double v);

private:
    int id;
    const char* label;
    const char* name;
    double minimum, maximum, defaultValue;
    Scale scale;
    Text text;
};

class Filter
{
public:
    virtual ~Filter() = default;

    virtual int getKind() const = 0;
    virtual const char* getName() const = 0;
    virtual int getNumParams() const = 0;
    virtual ParamInfo getParamInfo (int index) const = 0;
    virtual std::vector<PoleZeroPair> getPoleZeros() const = 0;
    virtual complex_t response (double normalizedFrequency) const = 0;
    virtual int getNumChannels() const = 0;
    virtual void reset() = 0;
    virtual void process (int numSamples, float* const* channels) = 0;
    virtual void process (int numSamples, double* const* channels) = 0;
    virtual void processMono (int numSamples, float* samples) = 0;
    virtual void process (float& left, float& right) = 0;
    // A parameter glide in progress ends at the parameters set last.
    virtual void endTransition() noexcept {}

    // Every parameter at its default value.
    Params getDefaultParams() const;

    // Index of the parameter with this id, or -1.
    int findParamIndex (int paramId) const;

    // params is stored before doSetParams because the smoothed subclass reads this->params as the
    // glide's target.
    void applyParams (const Params& newParams)
    {
        params = newParams;
        doSetParams (params);
    }

    const Params& getParams() const noexcept { return params; }

protected:
    virtual void doSetParams (const Params& newParams) = 0;

    Params params;
};

// Parameter descriptions shared by the Butterworth designs.
ParamInfo butterworthParamInfo (int index, int maxOrder, bool isBandPass);

template <class DesignClass>
class FilterDesignBase : public Filter
{
public:
    int getKind() const override { return DesignClass::kind; }
    const char* getName() const override { return DesignClass::name(); }
    // Matches the four indices butterworthParamInfo answers; index 4 or above throws.
    int getNumParams() const override { return 4; }
    ParamInfo getParamInfo (int index) const override
    {
        return butterworthParamInfo (index, DesignClass::maxOrder, DesignClass::isBandPass);
    }
    std::vector<PoleZeroPair> getPoleZeros() const override { return design.getPoleZeros(); }
    complex_t response (double normalizedFrequency) const override { return design.response (normalizedFrequency); }

protected:
    // Static, so the smoothed subclass can also set up its separate transition design.
    static void setupDesign (DesignClass& d, const Params& p) noexcept
    {
        // The order is truncated toward zero, so a gliding order changes in whole steps.
        d.setupFromParams (static_cast<int> (p[1]), p[0], p[2], p[3]);
    }

    void doSetParams (const Params& p) override { setupDesign (design, p); }

    DesignClass design;
};

template <class DesignClass, int Channels, class StateType = DirectFormII>
class FilterDesign : public FilterDesignBase<DesignClass>
{
public:
    using State = typename CascadeStages<DesignClass::maxStages>::State;

    int getNumChannels() const override { return Channels; }

    void reset() override
    {
        for (auto& s : state)
            s.reset();
    }

    void process (int numSamples, float* const* channels) override
    {
        // Two channels go through a single processStereo call; any other count runs channel by
        // channel.
        if constexpr (Channels == 2)
            this->design.processStereo (numSamples, channels[0], channels[1], state[0], state[1]);
        else
            for (int c = 0; c < Channels; ++c)
                this->design.process (numSamples, channels[c], state[c]);
    }

    void process (int numSamples, double* const* channels) override
    {
        // Doubles go through the overload that takes each state's offset and stages directly.
        for (int c = 0; c < Channels; ++c)
            this->design.process (numSamples, channels[c], state[c].offset, state[c].stages);
    }

    void processMono (int numSamples, float* samples) override
    {
        this->design.process (numSamples, samples, state[0]);
    }

    void process (float& left, float& right) override
    {
        // Uses state[0] and state[1], so this overload needs Channels of at least 2.
        left = (float) this->design.processSample (left, state[0].offset, state[0].stages);
        right = (float) this->design.processSample (right, state[1].offset, state[1].stages);
    }

    // The design the steady blocks go through, and each channel's state.
    const DesignClass& getCurrentDesign() const noexcept { return this->design; }
    State& getState (int channel) noexcept { return state[channel]; }

protected:
    // One cascade state per channel, kept across blocks so the filter's memory carries over; reset
    // clears it.
    State state[Channels];
};

// Parameter changes glide linearly over the transition length, redesigning every sample.
template <class DesignClass, int Channels, class StateType = DirectFormII>
class SmoothedFilterDesign : public FilterDesign<DesignClass, Channels, StateType>
{
public:
    // A glide lasts transitionSamples samples, 2048 by default.
    explicit SmoothedFilterDesign (int transitionSamples = 2048) : transitionLength (transitionSamples) {}

    using FilterDesign<DesignClass, Channels, StateType>::process;

    void process (int numSamples, float* const* channels) override { processGliding (numSamples, channels, Channels); }
    void processMono (int numSamples, float* samples) override
    {
        float* ch[] = { samples };
        processGliding (numSamples, ch, 1);
    }

    int getRemainingTransitionSamples() const noexcept { return remaining; }
    // Not gliding: a block goes through the current design alone.
    bool isSteady() const noexcept { return remaining == 0; }
    const Params& getTransitionParams() const noexcept { return transitionParams; }

    void endTransition() noexcept override
    {
        // -1 means no parameters have been set yet and 0 means steady; in both cases there is
        // nothing to end.
        if (remaining <= 0)
            return;
        remaining = 0;
        transitionParams = this->params;
    }

protected:
    void doSetParams (const Params& p) override
    {
        // The first set has nothing to glide from, so it takes effect at once.
        if (remaining < 0)
        {
            remaining = 0;
            transitionParams = p;
        }
        else
        {
            // A later set restarts the count from wherever transitionParams stands, so changing
            // the target mid-glide carries on from the current point without a jump.
            remaining = transitionLength;
        }

        FilterDesign<DesignClass, Channels, StateType>::doSetParams (p);
    }

private:
    void processGliding (int numSamples, float* const* channels, int numChannels)
    {
        // n is -1 before any set, and both it and done then leave the whole block to the steady
        // design.
        const int n = std::min (numSamples, remaining);

        if (n > 0)
        {
            double step[4];
            for (int k = 0; k < 4; ++k)
                step[k] = (this->params[k] - transitionParams[k]) / remaining;

            for (int i = 0; i < n; ++i)
            {
                for (int k = 0; k < 4; ++k)
                    transitionParams[k] += step[k];

                // The transition design is rebuilt for every gliding sample, while the steady
                // design already holds the target.
                this->setupDesign (transitionDesign, transitionParams);

                for (int c = 0; c < numChannels; ++c)
                    channels[c][i] = (float) transitionDesign.processSample (channels[c][i], this->state[c].offset, this->state[c].stages);
            }

            remaining -= n;
            // Snapping to the target clears the rounding left by repeated addition.
            if (remaining == 0)
                transitionParams = this->params;
        }

        const int done = std::max (n, 0);
        // The rest of the block runs through the target design on the same state, so the output
        // has no jump where the glide ends.
        if (numChannels == 2)
            this->design.processStereo (numSamples - done, channels[0] + done, channels[1] + done, this->state[0], this->state[1]);
        else
            for (int c = 0; c < numChannels; ++c)
                this->design.process (numSamples - done, channels[c] + done, this->state[c]);
    }

    // The interpolated parameters the glide has reached.
    Params transitionParams;
    DesignClass transitionDesign;
    int transitionLength;
    // -1 until the first doSetParams, then the number of samples the glide has left.
    int remaining = -1;
};

// The sixth-order stereo Butterworth filters of the amp and the equaliser.
using LowPass6 = SmoothedFilterDesign<Butterworth::Design::LowPass<6>, 2, DirectFormII>;
using HighPass6 = SmoothedFilterDesign<Butterworth::Design::HighPass<6>, 2, DirectFormII>;
using BandPass6 = SmoothedFilterDesign<Butterworth::Design::BandPass<6>, 2, DirectFormII>;
} // namespace Dsp
