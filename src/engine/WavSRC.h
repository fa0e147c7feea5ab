#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// Fixed-ratio rate conversion from the engine rate (44.1 or 48 kHz) to the host rate: a chain of
// 2x all-pass polyphase interpolators and 2/3 polyphase resamplers. Every stage consumes exactly
// the input it asks for and produces exactly the output requested; nothing allocates after
// construction.

// One conversion stage.
class SRC
{
public:
    virtual ~SRC() = default;
    virtual void interpolate (const float* in, int numIn, float* out, int numOut) = 0;
    virtual void interpolate (const float** in, int numIn, float** out, int numOut) = 0;
    // Input frames needed for the given output count from the stage's present state.
    virtual int getExpectedInputNumber (int numOut) const = 0;
};

// First-order all-pass (a + z^-1) / (1 + a z^-1).
class AllPassSection
{
public:
    explicit AllPassSection (float a) : coefficient (a) {}

    float process (float x) noexcept
    {
        const float y = coefficient * (x - previousOutput) + previousInput;
        previousInput = x;
        previousOutput = y;
        return y;
    }

private:
    float previousOutput = 0.0f;
    float previousInput = 0.0f;
    float coefficient;
};

// Doubles the rate with two all-pass branches that emit alternately.
class TwoXInterpolator : public SRC
{
public:
    static const std::vector<float> coefficients_[2];

    TwoXInterpolator();

    void interpolate (const float* in, int numIn, float* out, int numOut) override;
    void interpolate (const float** in, int numIn, float** out, int numOut) override;
    int getExpectedInputNumber (int numOut) const override;

private:
    void interpolateChannel (int channel, const float* in, int numIn, float* out, int numOut, bool lastChannel);
    float branch (std::vector<AllPassSection>& sections, float x) noexcept;

    std::vector<AllPassSection> branchA[2];
    std::vector<AllPassSection> branchB[2];
    float pendingSample[2] {};
    int pending = 0;
};

// One phase filter of the polyphase resampler.
class DirectFormBase
{
public:
    virtual ~DirectFormBase() = default;
    virtual void process (float x) noexcept = 0;
    virtual float getOutput() const noexcept = 0;
};

// Direct FIR with a circular delay line.
class DirectForm : public DirectFormBase
{
public:
    explicit DirectForm (std::vector<float> taps);
    void process (float x) noexcept override;
    float getOutput() const noexcept override { return output; }

private:
    std::vector<float> c;
    std::vector<float> delay;
    std::vector<float> products;
    int writePosition;
    float output = 0.0f;
};

// Two-tap FIR.
class DirectFormO1 final : public DirectFormBase
{
public:
    DirectFormO1 (float b0, float b1) : b0 (b0), b1 (b1) {}
    void process (float x) noexcept override
    {
        output = b0 * x + b1 * previousInput;
        previousInput = x;
    }
    float getOutput() const noexcept override { return output; }

private:
    float b0, b1, previousInput = 0.0f, output = 0.0f;
};

// Anti-alias low-pass of the resampler: sixth-order Butterworth at 18 kHz.
class SRCFilter
{
public:
    explicit SRCFilter (double sampleRate);
    ~SRCFilter();
    void process (int n, float* data) noexcept;
    void process (int n, float* const* channels) noexcept;

private:
    struct Design;
    std::unique_ptr<Design> design;
};

// Resamples by L/M with polyphase FIR phases and the shared anti-alias filter.
class PolyphaseDecimator : public SRC
{
public:
    PolyphaseDecimator (int upFactor, int downFactor, const std::vector<float>& taps, std::shared_ptr<SRCFilter> filter);

    void interpolate (const float* in, int numIn, float* out, int numOut) override;
    void interpolate (const float** in, int numIn, float** out, int numOut) override;
    int getExpectedInputNumber (int numOut) const override;

    int getPhaseIndex() const noexcept { return phaseIndex; }
    int getInputsPerOutput (int phase) const noexcept { return (int) inputsPerOutput[(size_t) phase]; }

private:
    // Feeds one input of a channel to every phase filter and takes their outputs.
    template <class Phase>
    static void feed (std::vector<Phase>& filters, float x, float* outputs) noexcept;
    template <class Phase>
    void run (std::vector<Phase>* filters, const float* const* in, int numChannels, int numIn, float* const* out, int numOut);

    int L, M;
    // Phases of two taps each, as every decimator of the converter has, are called directly;
    // other phases go through their base.
    std::vector<DirectFormO1> twoTapPhases[2];
    std::vector<std::unique_ptr<DirectFormBase>> phases[2];
    int phaseIndex = 0;
    std::vector<float> phaseOffsets;
    std::vector<float> inputsPerOutput;
    std::shared_ptr<SRCFilter> filter;
    std::vector<float> phaseOutputs[2];
};

// The stage chain for one host rate.
class WavSRC
{
public:
    static const std::vector<float> coefficients2x_;
    static constexpr int maxStages = 5;
    static constexpr int chunkSize = 1024;

    explicit WavSRC (int hostRate);

    int getEngineRate() const noexcept { return engineRate; }
    int getHostRate() const noexcept { return hostRate; }
    int getNumStages() const noexcept { return (int) stages.size(); }
    SRC& getStage (int i) { return *stages[(size_t) i]; }

    // Engine frames needed for numHostFrames; with store, remembers each stage's output count.
    int computeCounts (int numHostFrames, bool store);

    // Converts numEngineFrames of input into the counted output frames.
    void process (const float** input, int numChannels, int numEngineFrames, float** output);

private:
    std::vector<std::unique_ptr<SRC>> stages;
    int engineRate = 44100;
    int hostRate = 44100;
    juce::AudioBuffer<float> intermediate[4];
    int outputCounts[maxStages] {};
};
