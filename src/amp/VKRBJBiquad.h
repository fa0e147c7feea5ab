#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// Response codes of BiquadFilter::prepare.
enum RBJFilterType : int
{
    RBJHighPass = 0,
    RBJLowShelf = 1,
    RBJPeak = 2,
    RBJHighShelf = 3,
    RBJLowPass = 4
};

// Root of every replaceable filter of the amp chain and the equaliser.
class SwitchableFilter
{
public:
    virtual ~SwitchableFilter() = default;
    virtual void process (int numSamples, float* const* channels) = 0;
    virtual void processMono (int numSamples, float* samples) = 0;
};

class RBJFilter : public SwitchableFilter
{
public:
    explicit RBJFilter (int numChannels_) : numChannels (numChannels_) {}

    using SwitchableFilter::process;
    virtual void process (int channel, const float* input, float* output, int numSamples) = 0;
    virtual void calculateMagnitudeResponse (const std::vector<float>& angularFrequencies,
                                             std::vector<float>& magnitudesDb) = 0;
    virtual float magnitudeResponse (float angularFrequency) = 0;
    virtual void reset() = 0;
    virtual float convertQ (float q) { return q; }
    // Audio thread: a coefficient glide in progress ends at its target.
    virtual void finishGlide() noexcept {}

    int getNumChannels() const noexcept { return numChannels; }

protected:
    int numChannels;
};

// One channel of a cookbook biquad, direct form I in double precision.
class RBJBiquad
{
public:
    virtual ~RBJBiquad() = default;
    virtual void reset();
    virtual double filter (double x);

    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double y1 = 0, y2 = 0, x1 = 0, x2 = 0;
    float sampleRate = 44100.0f;
};

// Multi-channel cookbook biquad.
class BiquadFilter : public RBJFilter
{
public:
    explicit BiquadFilter (int numChannels);

    // Out-of-range arguments (and designs that would not be finite) leave the filter as it was.
    void prepare (RBJFilterType type, float sampleRate, float frequency, float q, float gainDb);

    void process (int numSamples, float* const* channels) override;
    void processMono (int numSamples, float* samples) override;
    void process (int channel, const float* input, float* output, int numSamples) override;
    void calculateMagnitudeResponse (const std::vector<float>& angularFrequencies,
                                     std::vector<float>& magnitudesDb) override;
    float magnitudeResponse (float angularFrequency) override;
    void reset() override;
    float convertQ (float q) override { return q * 0.7071f; }

    RBJBiquad& getSection (int channel) { return *sections[(size_t) channel]; }

    // Two-channel filters run in series over one block in a single pass, each filter's output
    // rounded to float before the next one reads it: the block comes out bit for bit as running
    // process() of each filter in turn, but the filters' per-sample recursions overlap instead
    // of each waiting for the one before to finish the block. Every filter has two channels.
    static void processInSeries (BiquadFilter* const* filters, int count, int numSamples, float* const* channels) noexcept;

private:
    std::vector<std::unique_ptr<RBJBiquad>> sections;
};

// A biquad whose coefficients and dry/wet amount glide linearly.
class SmoothedRBJBiquad : public RBJBiquad
{
public:
    SmoothedRBJBiquad();

    double filter (double x) override;

    // New coefficient and wet targets, gliding over the ramp length.
    void setTargets (double b0, double b1, double b2, double a1, double a2, float wet);

protected:
    void stepCoefficients (double& cb0, double& cb1, double& cb2, double& ca1, double& ca2) noexcept;

    float rampTime = 0.1f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wet;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> cb0, cb1, cb2, ca1, ca2;
};

class SmoothedRBJBiquadStereo : public SmoothedRBJBiquad
{
public:
    void reset() override;
    void processFrame (float& left, float& right) noexcept;
    void process (int numSamples, float* const* channels) noexcept;

private:
    double sx1[2] {}, sx2[2] {}, sy1[2] {}, sy2[2] {};
};
