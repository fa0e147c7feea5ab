#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>
#include <vector>

// Decibels to a linear gain; -100 dB and below is silence.
inline float vkDbToGain (float db) noexcept { return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f; }

// A linear gain to decibels, floored at -100 dB.
inline float vkGainToDb (float gain) noexcept
{
    if (! (gain > 0.0f))
        return -100.0f;
    return std::max (20.0f * std::log10 (gain), -100.0f);
}

// A linear ramp whose target may be set from any thread. The audio thread picks the newest
// target up with update() before it reads the ramp, so a target never reaches the smoother
// while it is being stepped.
class VKRamp
{
public:
    explicit VKRamp (float initial = 1.0f, int rampLengthInSamples = 0) noexcept;

    // Any thread.
    void setTarget (float newTarget) noexcept { requested.store (newTarget, std::memory_order_release); }
    float getTarget() const noexcept { return requested.load (std::memory_order_acquire); }

    // Set-up only (not while audio runs): new ramp length; the value jumps to its target.
    void setRampLength (int samples) noexcept;
    int getRampLength() const noexcept { return rampLength; }
    // The whole samples of `seconds` at `rate`: the length of a ramp of that time.
    static int lengthOf (float seconds, float rate) noexcept
    {
        return static_cast<int> (std::floor (static_cast<double> (seconds) * static_cast<double> (rate)));
    }

    // Audio thread.
    void update() noexcept { value.setTargetValue (requested.load (std::memory_order_acquire)); }
    bool isRamping() const noexcept { return value.isSmoothing(); }
    float getNext() noexcept { return value.getNextValue(); }
    float getCurrent() const noexcept { return value.getCurrentValue(); }
    float getActiveTarget() const noexcept { return value.getTargetValue(); }

    // Set-up, or the audio thread itself: current = target, no ramp pending.
    void jumpToTarget() noexcept;

    // Audio thread: ch[c][i] *= ramp for every sample, both channels stepping together.
    void apply (int n, float* const* ch, int numChannels) noexcept;

private:
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> value;
    std::atomic<float> requested;
    int rampLength = 0;
};

class BiquadFilter;

// Node of the amp chain. Processes in place; by default runs its children in series.
class AmpProcessor
{
public:
    AmpProcessor() = default;
    virtual ~AmpProcessor() = default;
    AmpProcessor (const AmpProcessor&) = delete;
    AmpProcessor& operator= (const AmpProcessor&) = delete;

    virtual void process (int numSamples, float* samples);
    virtual void process (int numSamples, float* const* channels);
    virtual void setSampleRate (float rate);
    virtual void reset();

    // A knob this block follows has moved: re-derive from all attached knobs.
    virtual void updateFromControls() {}

    // Audio thread, and only while nothing of this node is heard (the chain it belongs to rests
    // on a cleared state): every pending transition ends at once, as it would have ended had it
    // run its course on silence - fades and cross-fades, switch warm-ups, gain ramps, filter
    // glides. Allocates nothing. The default finishes the children's.
    virtual void finishTransitions() noexcept;

    void addSubProcessor (AmpProcessor* child);

    // Audio thread, at the start of this node's turn in a block: the two-channel cookbook biquad
    // this node is, with any pending redesign applied, when processing a block is nothing more
    // than running it; otherwise nullptr. The default series runner lets neighbours that are
    // such biquads share one pass over the block.
    virtual BiquadFilter* readyStereoBiquad() noexcept { return nullptr; }

    float getSampleRate() const noexcept { return sampleRate; }
    AmpProcessor* getParent() const noexcept { return parent; }
    const std::vector<AmpProcessor*>& getSubProcessors() const noexcept { return children; }

protected:
    std::vector<AmpProcessor*> children;
    float sampleRate = 44100.0f;
    AmpProcessor* parent = nullptr;
};

// Three-point map from a knob position to a value (dB, Hz or Q).
struct GainHelperV2
{
    GainHelperV2() = default;
    GainHelperV2 (float x0, float y0, float x1, float y1, float x2, float y2) noexcept;

    float x0 = 0, x1 = 0, x2 = 0;
    float y0 = 0, y1 = 0, y2 = 0;
    float dx1 = 0, dx2 = 0;
    float dy1 = 0, dy2 = 0;
    float db0 = -100, db1 = -100;
    float ddb1 = 0, ddb2 = 0;

    float linear (float v) const noexcept;
    float geometric (float v) const noexcept;

    // y0 - y1, 0, y2 - y1: contributes m(v) - y1 of this map.
    GainHelperV2 rebased() const noexcept;
    GainHelperV2 shifted (float dy) const noexcept;

    static float toDb (float y) noexcept;
};

class SingleValueControl;

struct KnobEntry
{
    SingleValueControl* knob = nullptr;
    GainHelperV2 map;
};

// A knob: one value and the blocks it drives.
class SingleValueControl : public AmpProcessor
{
public:
    explicit SingleValueControl (float initialValue = 5.0f) : value (initialValue) {}

    virtual void setValue (float newValue);
    float getValue() const noexcept { return value.load (std::memory_order_relaxed); }

    void addTarget (AmpProcessor* target);
    const juce::Array<AmpProcessor*>& getTargets() const noexcept { return targets; }

protected:
    // Set from the host's, the editor's and the audio thread (automation), read by all.
    std::atomic<float> value;
    juce::Array<AmpProcessor*> targets;
};

float vkSumLinear (const std::vector<KnobEntry>& entries) noexcept;
float vkSumGeometricOffsets (const std::vector<KnobEntry>& entries) noexcept;

// Linearly ramped gain. Owners set the gain from any thread with setTarget().
class VKAmpGain : public VKRamp, public AmpProcessor
{
public:
    VKAmpGain() noexcept : VKRamp (1.0f, 4410) {}

    void setSampleRate (float rate) override;
    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
    void finishTransitions() noexcept override;
};

// A gain block driven by knobs.
class VKAmpGainWrap : public AmpProcessor
{
public:
    VKAmpGainWrap (SingleValueControl* knob, GainHelperV2 map);

    void updateGainFromControls();
    void updateFromControls() override { updateGainFromControls(); }

    float getBaseGain() const noexcept { return baseGain; }
    VKAmpGain& getGainBlock() noexcept { return gain; }
    std::vector<KnobEntry>& getEntries() noexcept { return entries; }

private:
    float baseGain;
    VKAmpGain gain;
    std::vector<KnobEntry> entries;
};

// The master knob; processing it applies the master gain.
class MasterControl : public SingleValueControl
{
public:
    MasterControl (GainHelperV2 map, float initialValue);

    void setValue (float newValue) override;
    void setExtraGain (float db);

    VKAmpGainWrap& getGainWrap() noexcept { return gainWrap; }

private:
    void applyGain();

    VKAmpGainWrap gainWrap;
    GainHelperV2 storedMap;
};
