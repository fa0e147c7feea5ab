#pragma once

#include "engine/VKAudioModule.h"
#include "engine/VKConfigurator.h"

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

class VKInstrument;
class VKParam;
class VKSamplePool;
class KORParameterList;

// This instrument's hooks: start, envelope, gains and pick-attack accent of every note, the
// sound modes, amp chain, effects rack with the doubling delay, balance and master level, the
// cap on voices ringing out, and the per-library pick-attack table.
//
// The parameter dispatch may call configLiveVoiceEnvelope and onVoiceStartRelease on its own
// thread. Such calls only mark the voice; the audio thread applies them at its next chunk, so
// the release list and the voices' envelopes are only ever written by the thread that renders.
class GRWConfigurator : public VKConfigurator
{
public:
    static constexpr int releaseListCap = 50;

    GRWConfigurator (VKInstrument& instrument, KORParameterList& parameters);
    ~GRWConfigurator() override;

    void configuratorInitOrReset() override;
    void configVoiceSamples1 (float& left, float& right, VKSample* sample, VKVoice* voice) const override;
    bool describeVoiceRun (const VKSample* sample, const VKVoice* voice, VKVoiceRunGains& gains) const override;
    void configInstSamples1 (float& left, float& right) const override;
    void configInstAmp (float** channels, int numChannels, int numFrames, SwitchableAmpProcessor* amp) override;
    void configInstFX1 (float** channels, int numChannels, int numFrames, VKFxModuleV1* fx) const override;
    void configVoicePreparation (VKVoice::VoiceConfig& config, VKSample* sample, VKEnvelopeConfig& envelope,
                                 VKCtrlExt& note, VKVoice* voice, int bus) const override;
    void configLiveVoiceEnvelope (VKVoice* voice, VKEnvelopeConfig::EnvType, float, int, int) override;
    void configSoundMode (std::vector<std::vector<std::vector<float>>>& buses, int numFrames, VKFxModuleV1* fx,
                          int) override;
    void onVoiceReset (VKVoice* voice) override;
    void onVoiceStartRelease (VKVoice* voice) override;
    bool loadSampleHelper1 (std::string libraryName) override;

    // Applies a pick-attack table to the samples of one library. False at the first line that
    // is malformed or names no sample; the lines before it stay applied.
    static bool applyPickAttackTable (VKSamplePool& pool, const juce::String& libraryName, const juce::String& text);

    // Sample start in frames for a group code at an engine rate.
    static double startPositionFor (int groupCode, float rate, int startTimeMs) noexcept;

    // Render thread only.
    const std::vector<VKVoice*>& getReleaseList() const noexcept { return releaseList; }

    // Set-up, or the audio thread while nothing sounds: every smoother the mix is read through
    // stands at its value instead of gliding to it, so the first note is heard at its level.
    void startSmoothersAtValues() noexcept;

private:
    // Voices marked by another thread, taken over by the render thread. Any number of
    // marking threads; never allocates.
    class VoiceMarks
    {
    public:
        void mark (VKVoice* voice) noexcept;
        template <typename Fn>
        void takeAll (Fn&& fn) noexcept;
        bool takeOverflow() noexcept { return overflow.exchange (false, std::memory_order_acq_rel); }
        void clear() noexcept;

    private:
        std::array<std::atomic<VKVoice*>, VKAudioModule::maxVoices> slots {};
        std::atomic<bool> any { false };
        std::atomic<bool> overflow { false };
    };

    VKParam* param (int index) const noexcept;
    float value (int index) const noexcept;
    float smoothed (int index) const noexcept;
    // The smoothed value when further reads would not move it; false while it still glides.
    bool settledValue (int index, float& settled) const noexcept;
    // Which smoothed gain a sample group takes, -1 for none, and the factor applied to it.
    static int groupGainParameter (int groupCode, float& factor) noexcept;
    float glideFactorFor (float rate) const noexcept;
    bool isOn (int index) const noexcept { return value (index) > 0.5f; }
    float pickAttackRatio() const noexcept;
    // The left and right gains of the instrument's balance for a pan of -100..100.
    static void balanceGains (float pan, float& left, float& right) noexcept;

    void noteRenderThread() const noexcept;
    bool onRenderThread() const noexcept;
    void applyMarkedVoices();
    void applyLiveRelease (VKVoice* voice);
    void enterReleaseList (VKVoice* voice);

    VKInstrument& instrument;
    KORParameterList& parameters;
    std::vector<VKVoice*> releaseList;

    mutable std::atomic<std::thread::id> renderThread {};
    VoiceMarks envelopeMarks, releaseMarks;

    // Audio thread: balance smoothers and the pick-attack glide factor for the current rate.
    mutable float leftBalance = 0.0f, rightBalance = 0.0f;
    mutable float glideRate = 0.0f, glideFactor = 0.0f;
};
