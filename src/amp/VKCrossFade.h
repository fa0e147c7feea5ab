#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

enum FadeType : int
{
    Linear = 0,
    Decibel = 1
};

// Precomputed gain tables for click-free transitions. start() and cancel() may come from the
// control side; processing and table rebuilding belong to the audio side's own set-up.
class VKFade
{
public:
    virtual ~VKFade() = default;

    // Throws std::range_error when the new length is below 2 samples.
    virtual void setSampleRate (float rate) = 0;
    void setFadeTime (float seconds);

    void start() noexcept { position.store (0, std::memory_order_release); }
    void cancel() noexcept { position.store (-1, std::memory_order_release); }
    bool isRunning() const noexcept { return position.load (std::memory_order_acquire) >= 0; }

    int getPosition() const noexcept { return position.load (std::memory_order_acquire); }
    void setPosition (int p) noexcept { position.store (p, std::memory_order_release); }
    int getLength() const noexcept { return length; }
    float getTime() const noexcept { return time; }
    float getSampleRate() const noexcept { return sampleRate; }
    const std::vector<float>& getGains() const noexcept { return gains; }

    static void fillRising (std::vector<float>& table, int length, FadeType type);
    static void fillFalling (std::vector<float>& table, int length, FadeType type);
    static void fillTable (std::vector<float>& table, int length, FadeType type, bool rising);

protected:
    VKFade (float seconds, FadeType type) noexcept;

    // Rate or time changed: stores the rate, recomputes the length, throws below 2 samples.
    bool updateLength (float rate);

    // The part of an n-sample block still inside the fade: `count` table entries from `first`;
    // advances the position. first is -1 when no fade runs. A position left past the table by a
    // rate or time change ends the fade.
    struct Span { int first; int count; };
    Span take (int n) noexcept;

    std::atomic<int> position { -1 };
    int length;
    float time;
    float sampleRate = 44100.0f;
    FadeType type;
    std::vector<float> gains;
};

class VKFadeIn : public VKFade
{
public:
    VKFadeIn (float seconds, FadeType type);
    void setSampleRate (float rate) override;

    // Samples after the end of the fade stay as they are.
    void processStereo (juce::dsp::AudioBlock<float>& block, int numSamples) noexcept;
};

class VKFadeOut : public VKFade
{
public:
    VKFadeOut (float seconds, FadeType type);
    void setSampleRate (float rate) override;

    // Samples after the end of the fade are silenced.
    void processStereo (juce::dsp::AudioBlock<float>& block, int numSamples) noexcept;
};

class VKCrossFade : public VKFade
{
public:
    VKCrossFade (float seconds, FadeType type);
    void setSampleRate (float rate) override;

    // Stereo: outgoing = outgoing * falling + incoming * rising; incoming is scaled in place.
    // After the end of the fade outgoing takes the incoming samples.
    void process (int numSamples, float* const* incoming, float* const* outgoing) noexcept;

    // Channel 0 from startSample to the block's end, result in outgoing.
    void processMono (const juce::dsp::AudioBlock<float>& incoming, juce::dsp::AudioBlock<float>& outgoing, int startSample) noexcept;

    // The same arithmetic on any number of channels, advancing the fade once.
    void processFrom (int numSamples, const float* const* incoming, float* const* outgoing, int numChannels, int startSample) noexcept;

    const std::vector<float>& getOutGains() const noexcept { return outGains; }

private:
    std::vector<float> outGains;
};
