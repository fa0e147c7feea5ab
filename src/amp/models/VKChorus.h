#pragma once

#include "amp/AmpProcessor.h"

#include <atomic>
#include <memory>

namespace stk { class Chorus; }

// Two modulated delay lines fed from the left input: left = x + 0.5 × first line, right =
// right input + 0.5 × second line.
//
// Each chorus keeps its own sample rate: the library's rate is one value for the whole process,
// and instances at different rates must not retune each other. Rate and depth arrive from the
// control side and are applied at the start of the next block.
class VKChorus : public AmpProcessor
{
public:
    static constexpr double baseDelay = 6000.0;
    static constexpr double secondModulatorRatio = 1.1111;

    VKChorus();
    ~VKChorus() override;

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
    void setSampleRate (float rate) override;
    void reset() override;

    // Control side.
    void setModFrequency (float hz) noexcept;
    void setModDepth (float depth) noexcept;
    float getModFrequency() const noexcept { return modFrequency.load(); }
    float getModDepth() const noexcept { return modDepth.load(); }

    // The knob laws: 0.001 Hz + 0.0299 Hz per unit up to 0.3 Hz; depth 0.03 per unit up to 0.3.
    static float speedToFrequency (float value) noexcept;
    static float depthFromKnob (float value) noexcept;

private:
    class Lines;
    void applyPending() noexcept;

    std::unique_ptr<Lines> chorus;
    std::atomic<float> modFrequency { 0.1f };
    std::atomic<float> modDepth { 0.05f };
    std::atomic<bool> pending { false };
};
