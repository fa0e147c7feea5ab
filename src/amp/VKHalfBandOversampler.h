#pragma once

#include <array>
#include <cstddef>
#include <vector>

// Four times oversampling of up to two channels in blocks of at most 512 samples: two cascaded
// 2x half-band polyphase IIR stages, the framework's maximum-quality design (juce::dsp::Oversampling
// with filterHalfBandPolyphaseIIR), computed as the framework computes it, sample for sample.
// The stages run as tight loops with their allpass states in registers and the stage counts
// fixed at compile time, instead of the framework's per-sample loops over state kept in memory:
// both stages, both paths of each stage and both channels in one pass over the block.
class VKHalfBandOversampler
{
public:
    static constexpr int maxBlock = 512;
    static constexpr int factor = 4;
    static constexpr int maxChannels = 2;

    VKHalfBandOversampler();

    void reset() noexcept;

    // n (at most maxBlock) samples of each of numChannels channels up to 4n samples, which
    // getUpsampled() then holds for the inner node.
    void processUp (const float* const* channels, int numChannels, int n) noexcept;
    float* getUpsampled (int channel) noexcept { return second.buffer[(std::size_t) channel].data(); }
    // The 4n samples back down into the n samples of each channel.
    void processDown (float* const* channels, int numChannels, int n) noexcept;

    // One 2x stage: its allpass coefficients (direct path first, then the delayed path) and
    // the state of each channel.
    struct Stage
    {
        std::vector<float> up, down;
        std::array<std::array<float, 16>, maxChannels> upState {}, downState {};
        std::array<float, maxChannels> delay {};
        std::array<std::vector<float>, maxChannels> buffer;

        void reset() noexcept;
        // One or two channels at once, from `inputs` into `buffer`, and from `buffer` into `outputs`.
        void processUp (const float* const* inputs, int numChannels, int n) noexcept;
        void processDown (float* const* outputs, int numChannels, int n) noexcept;
        // The framework clears tiny states after every block of a stage.
        void snapUp() noexcept;
        void snapDown() noexcept;
    };

private:
    Stage first, second;
    // Both stages run in one pass (the design has the stage counts that pass is built for).
    bool fusedStages = false;
};
