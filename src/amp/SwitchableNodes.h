#pragma once

#include "amp/AmpProcessor.h"
#include "amp/VKCrossFade.h"
#include "amp/VKHalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

// Switches its children in and out with a cross-fade between processed and dry signal.
class SwitchableAmpProcessor : public AmpProcessor
{
public:
    static constexpr int maxFrame = 512;

    explicit SwitchableAmpProcessor (bool = false);

    // Control side.
    virtual void setEnabled (bool on);
    bool isEnabled() const noexcept { return enabled.load (std::memory_order_acquire); }

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
    void setSampleRate (float rate) override;
    void reset() override;
    // A running on/off cross-fade ends in the state it was heading for.
    void finishTransitions() noexcept override;

    // One chunk of at most 512 samples.
    virtual void processFrame (int numSamples, float* samples);
    virtual void processFrame (int numSamples, float* const* channels);

    VKCrossFade& getCrossFade() noexcept { return crossFade; }

protected:
    std::vector<float> work0, work1;
    std::atomic<bool> enabled { false };
    VKCrossFade crossFade { 0.1f, Linear };
    std::atomic<bool> resetDone { true };
};

// Runs one switch between two alternatives: warm-up of the new one, then cross-fade.
class AudioNodeSwitcher : public AmpProcessor
{
public:
    AudioNodeSwitcher();

    // Control side: publishes a switch by one atomic store of the warm-up count.
    void arm (AmpProcessor* from, AmpProcessor* to) noexcept;
    bool isBusy() const noexcept { return warmUpCount.load (std::memory_order_acquire) >= 0 || crossFade.isRunning(); }
    // Audio thread: the switch ends at once, the new node alone is heard from the next block.
    void finish() noexcept;

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
    void setSampleRate (float rate) override;

    int getWarmUpLength() const noexcept { return warmUpLength; }
    VKCrossFade& getCrossFade() noexcept { return crossFade; }

private:
    // Start sample of the cross-fade in this block, or -1 while the warm-up goes on.
    int advanceWarmUp (int numSamples) noexcept;

    std::atomic<AmpProcessor*> newNode { nullptr };
    std::atomic<AmpProcessor*> oldNode { nullptr };
    int warmUpLength = 4410;
    std::atomic<int> warmUpCount { -1 };
    VKCrossFade crossFade { 0.1f, Linear };
    std::vector<float> left, right;
};

// Alternatives of which one runs at a time; changes warm up and cross-fade.
class SwitchableNodes : public AmpProcessor
{
public:
    explicit SwitchableNodes (const std::vector<AmpProcessor*>& nodes);

    // Control side; the index must be valid.
    void selectNode (int index);

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
    void setSampleRate (float rate) override;
    void reset() override;
    // A switch in progress ends (its new node is current, the old one is reset at the next
    // block); then every alternative finishes its own.
    void finishTransitions() noexcept override;

    int getCurrent() const noexcept { return current.load(); }
    int getNumNodes() const noexcept { return (int) nodes.size(); }
    int getPrevious() const noexcept { return previous.load(); }
    AudioNodeSwitcher& getSwitcher() noexcept { return switcher; }

private:
    void resetPreviousOnce();

    std::atomic<int> current { -1 };
    std::atomic<int> previous { -1 };
    AudioNodeSwitcher switcher;
    std::atomic<bool> previousResetDone { false };
    std::vector<AmpProcessor*> nodes;
};

// Runs its inner node at four times the rate.
class VKOverSamplingProcessor : public AmpProcessor
{
public:
    static constexpr int maxBlock = 512;

    explicit VKOverSamplingProcessor (AmpProcessor* inner);

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
    void setSampleRate (float rate) override;
    void reset() override;

    AmpProcessor* getInner() noexcept { return inner; }

private:
    AmpProcessor* inner;
    VKHalfBandOversampler oversampler;
};
