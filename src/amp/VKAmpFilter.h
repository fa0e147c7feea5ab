#pragma once

#include "amp/AmpProcessor.h"
#include "amp/DspFilter.h"
#include "amp/VKRBJBiquad.h"

#include <memory>

// Butterworth filter objects behind the RBJFilter interface; parameter changes glide over
// 2048 samples.
class VKAmpDesignedFilter : public RBJFilter
{
public:
    explicit VKAmpDesignedFilter (std::unique_ptr<Dsp::Filter> design);

    void process (int numSamples, float* const* channels) override { design->process (numSamples, channels); }
    void processMono (int numSamples, float* samples) override { design->processMono (numSamples, samples); }
    void process (int, const float*, float*, int) override {}
    void calculateMagnitudeResponse (const std::vector<float>&, std::vector<float>&) override {}
    float magnitudeResponse (float) override { return 0.0f; }
    void reset() override { design->reset(); }
    void finishGlide() noexcept override { design->endTransition(); }

    Dsp::Filter& getDesign() noexcept { return *design; }

protected:
    std::unique_ptr<Dsp::Filter> design;
};

// Low- and high-pass: corner frequency, Q and order.
class VKAmpLHPFilter : public VKAmpDesignedFilter
{
public:
    using VKAmpDesignedFilter::VKAmpDesignedFilter;
    void setup (float sampleRate, float frequency, float q, int order);
};

class VKAmpLPF : public VKAmpLHPFilter
{
public:
    VKAmpLPF();
};

class VKAmpHPF : public VKAmpLHPFilter
{
public:
    VKAmpHPF();
};

// Band-pass between two frequencies.
class VKAmpBPF : public VKAmpDesignedFilter
{
public:
    VKAmpBPF();
    void setup (float sampleRate, float lowFrequency, float highFrequency, int order);
};

// One replaceable filter whose frequency, gain and Q follow knobs.
//
// Knobs and the parameter dispatch change the settings on their own thread; the filter is
// redesigned on the audio thread at the start of its next block, so processing never sees a
// half-written set of coefficients. Sample-rate set-up designs at once.
class VKAmpFilter : public AmpProcessor
{
public:
    enum Kind
    {
        highPass = 0,
        lowShelf = 1,
        peak = 2,
        highShelf = 3,
        lowPass = 4,
        bandPass = 5
    };

    VKAmpFilter() = default;

    // A cookbook shelf or peak (kinds 1 to 3), prepared at 44100 Hz.
    VKAmpFilter (int kind, float frequency, float q, float gainDb);

    void createLPF (float sampleRate, float frequency, float gainDb, int order);
    void createHPF (float sampleRate, float frequency, float gainDb, int order);
    void createBPF (float sampleRate, float lowFrequency, float highFrequency, int order);

    void addFreqControl (SingleValueControl* knob, GainHelperV2 map);
    void addGainControl (SingleValueControl* knob, GainHelperV2 map);
    void addQControl (SingleValueControl* knob, GainHelperV2 map);

    void setInitFreq (float f);
    // The gain the knobs act on top of; follow with updateGainFromControls().
    void setBaseGain (float db) noexcept { baseGain = db; }
    // The Q the knobs act on top of (a retuning that only called changeQ would be undone by the
    // next knob move); follow with changeQ().
    void setBaseQ (float newQ) noexcept { baseQ = newQ; }
    float getBaseFrequency() const noexcept { return baseFrequency; }
    float getBaseGain() const noexcept { return baseGain; }
    void updateFreqFromControls();
    void updateGainFromControls();
    void changeFreq (float f);
    void changeQ (float q);

    void updateFromControls() override;
    void setSampleRate (float rate) override;
    void reset() override;
    // A pending redesign is applied and takes effect without a glide.
    void finishTransitions() noexcept override;
    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
    BiquadFilter* readyStereoBiquad() noexcept override;

    int getKind() const noexcept { return kind; }
    float getFrequency() const noexcept { return frequency.load(); }
    float getUpperFrequency() const noexcept { return upperFrequency.load(); }
    float getQ() const noexcept { return q.load(); }
    float getGain() const noexcept { return gain.load(); }
    int getOrder() const noexcept { return order; }
    RBJFilter* getFilter() noexcept { return filter.get(); }

    // Applies a pending redesign now (the audio side does this at each block).
    void applyPendingDesign();

private:
    void requestDesign() noexcept { designPending.store (true, std::memory_order_release); }
    void design (float rate, bool includeBandPass);
    void createPassFilter (std::unique_ptr<VKAmpLHPFilter> pass, int kind, float rate, float frequency, int order);
    // The settings of a designed (Butterworth) filter of the kind: unity Q, no gain.
    void setDesignedFilter (int kind, float rate, float frequency, int order);

    std::unique_ptr<RBJFilter> filter;
    int kind = -1;
    std::atomic<float> frequency { 100.0f };
    std::atomic<float> upperFrequency { 0.0f };
    std::atomic<float> q { 1.0f };
    std::atomic<float> gain { 0.0f };
    int order = 2;
    float baseFrequency = 100.0f;
    float baseGain = 0.0f;
    float baseQ = 1.0f;
    std::vector<KnobEntry> freqKnobs, gainKnobs, qKnobs;
    std::atomic<bool> designPending { false };
};

// Base of the saturation and compressor models.
class VKAmpCompressorBasic : public AmpProcessor
{
public:
    explicit VKAmpCompressorBasic (float thresholdDb = 0.0f, int thresholdRampLength = 0);

    // Any thread; the models pick the new threshold up at their next block.
    virtual void setThreshold (float db);
    virtual void setDist (float) {}

    // The model's own input and output gains in dB, set once by the owner after construction
    // (ramped over 0.1 s); knob maps bound through a VKAmpCompressorWrap act on top of them.
    void setInputGainDb (float db);
    void setOutputGainDb (float db);
    float getInputBaseDb() const noexcept { return inputBaseDb; }
    float getOutputBaseDb() const noexcept { return outputBaseDb; }

    // The smoothing low-pass after the model, where it has one (knobs attach to its cutoff).
    virtual VKAmpFilter* getLowPass() noexcept { return nullptr; }

    // The threshold and the model's own gains jump to their targets.
    void finishTransitions() noexcept override;

    VKAmpGain& getInputGain() noexcept { return inputGain; }
    VKAmpGain& getOutputGain() noexcept { return outputGain; }
    VKRamp& getThreshold() noexcept { return threshold; }

    float drive = 0.0f;

protected:
    VKRamp threshold;
    VKAmpGain inputGain;
    VKAmpGain outputGain;
    float inputBaseDb = 0.0f;
    float outputBaseDb = 0.0f;
};

// Lets knobs drive a model's input gain, output gain and drive.
class VKAmpCompressorWrap : public AmpProcessor
{
public:
    explicit VKAmpCompressorWrap (VKAmpCompressorBasic* model);

    void addInputGainControl (SingleValueControl* knob, GainHelperV2 map);
    void addOutputGainControl (SingleValueControl* knob, GainHelperV2 map);
    void addDriveControl (SingleValueControl* knob, GainHelperV2 map);

    void updateFromControls() override;

    VKAmpCompressorBasic* getModel() noexcept { return model.get(); }

    // The wrap itself is never in the audio path.
    void process (int, float*) override {}
    void process (int, float* const*) override {}

private:
    void updateInputGain();
    void updateOutputGain();

    std::unique_ptr<VKAmpCompressorBasic> model;
    std::vector<KnobEntry> inputKnobs, outputKnobs, driveKnobs;
};
