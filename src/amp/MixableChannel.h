#pragma once

#include "amp/AmpProcessor.h"
#include "amp/VKCrossFade.h"

#include <atomic>
#include <vector>

// Ramped volume of a mixer channel. Targets may come from any thread.
class VolCtrl
{
public:
    VolCtrl();
    virtual ~VolCtrl() = default;

    virtual void adjustVolume (float volume) = 0;

    // Knob 0..10 to a gain target; used for the initial gain.
    virtual void updateGain (float knob);

    // Audio thread: out = in * gain on both channels.
    void applyGain (int n, const float* const* in, float* const* out) noexcept;

    float lowerBound = 0.0f;
    float upperBound = 2.0f;
    VKRamp gain { 1.0f, 4410 };
    float rampTime = 0.1f;

    static float knobToGain (float knob, float lowerBound, float upperBound) noexcept;
};

class MixableChannelGain : public VolCtrl
{
public:
    void adjustVolume (float volume) override;
};

// Linear pan law: the side panned towards stays at unity.
class Panning
{
public:
    void setPan (float pan);
    float getPan() const noexcept { return pan.load(); }

    // Set-up: ramp lengths for the rate, both sides jump to their targets.
    void setPanSampleRate (float rate);
    void applyPan (int n, float* const* channels) noexcept;
    // Audio thread: both sides at their targets.
    void finishPan() noexcept;

    VKRamp leftGain { 1.0f, 2205 };
    VKRamp rightGain { 1.0f, 2205 };
    std::atomic<float> pan { 0.0f };
    float panRampTime = 0.05f;
};

// Polarity flip that fades through zero instead of jumping.
class MixableChannelInversion
{
public:
    void setInverted (bool inverted);
    bool isInverted() const noexcept { return inverted.load(); }

    void setInversionSampleRate (float rate);
    void applySign (int n, float* const* channels) noexcept;
    // Audio thread: the polarity at its target.
    void finishSign() noexcept { sign.jumpToTarget(); }

    std::atomic<bool> inverted { false };
    float inversionRampTime = 0.1f;
    VKRamp sign { 1.0f, 4410 };
};

// Peak meters: entries 0, 1 meter an input, 2, 3 the output (left, right). Levels are published
// for the editor once per period + 1 samples and never read below -70 dB.
//
// Only the audio thread writes the peaks and counters: the editor's reset is a request the audio
// thread carries out at its next update, so the two never write the same fields.
class AmpHistory
{
public:
    AmpHistory();

    // Audio thread: measures only while metering is on; carries out a pending reset first.
    void updateMeter (int entry, const float* samples, int n) noexcept;

    // Editor: stop metering and return to the construction state.
    void stopMetering() noexcept;

    float getLevel (int entry) const noexcept { return levels[entry].load (std::memory_order_relaxed); }

    std::atomic<bool> metering { false };
    std::atomic<bool> resetPending { false };
    float peaks[4];
    std::atomic<float> levels[4];
    float resetPeak = 0.000316227757f;
    int counters[4] {};
    int period = 882;
    float updatesPerSecond = 50.0f;
};

// A stereo contribution to the amp chain's mix.
class MixableChannel : public AmpProcessor, public MixableChannelGain
{
public:
    static constexpr int maxBlock = 512;

    MixableChannel();

    // Control side.
    void setOn (bool on);
    bool isOn() const noexcept { return on.load(); }

    // Audio thread: fills the channel's buffers from the input (n <= 512).
    void preprocess (int n, const float* const* in);

    void process (int n, float* samples) override;
    void process (int n, float* const* out) override;
    void setSampleRate (float rate) override;
    void reset() override;
    // Fades end (an off channel falls silent), the gain jumps to its target.
    void finishTransitions() noexcept override;
    // What finishTransitions cannot do without allocating (see VKAmpModule::takeNewResponsesNow).
    virtual void takeNewResponseNow() {}

    bool hasOutput() const noexcept { return outputReady; }
    float* getLeftBuffer() noexcept { return leftBuffer.data(); }
    float* getRightBuffer() noexcept { return rightBuffer.data(); }

protected:
    virtual void doProcess (int n, float* samples) = 0;
    virtual void doProcess (int n, float* const* channels) = 0;

    VKFadeOut fadeOut { 0.1f, Decibel };
    VKFadeIn fadeIn { 0.1f, Linear };
    std::atomic<bool> on { false };
    std::vector<float> leftBuffer, rightBuffer;
    bool outputReady = false;
};
