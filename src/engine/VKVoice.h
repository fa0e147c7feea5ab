#pragma once

#include "engine/VKEnvelopeConfig.h"
#include "engine/VKVoiceModulator.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <cstdint>
#include <memory>

class VKInstrument;
class VKSample;

// One sounding note: steps through a sample at the note's pitch, applies the envelope, the
// velocity and sample gains, the configurator's per-voice hook and the modulator, and hands the
// render loop one stereo frame per engine frame. Everything but the close queue belongs to the
// audio thread.
class VKVoice
{
public:
    // The per-note set-up record built by the voice pool and completed by the configurator.
    struct VoiceConfig
    {
        int32_t key = 0;
        float velocity = 0.0f;         // 0..127; the velocity gain once prepared
        int32_t semitoneOffset = 0;
        double startPosition = 0.0;    // sample frames
        bool followsPitchBend = false;
        bool vibrato = false;
        bool releasable = true;
        float gainDivisor = 1.0f;
        bool held = false;
        uint64_t endPosition = 0;
        uint64_t headEnd = 0;          // streamed voices: where the memory blocks end
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void onVoiceReset (VKVoice* voice) = 0;
    };

    // Released samples waiting for the disk-streaming thread to close their files.
    static constexpr int closeQueueCapacity = 64;

    VKVoice (const VKInstrument* instrument, Listener* listener);
    virtual ~VKVoice();

    // Starts a note. False, and nothing changes, for a null sample or a voice already active.
    virtual bool prepare (VKSample* sample, VoiceConfig& config, VKEnvelopeConfig& envelope, int side, int bus);
    virtual void updateVoicePos();
    virtual void processFrameHelper (double position, float* left, float* right) = 0;
    virtual void getAudioSamples (uint64_t frame, float* left, float* right) = 0;
    virtual void resample (uint64_t frame, float fraction, float* left, float* right) = 0;

    // Renders one frame into left and right (overwritten). False when the voice was inactive or
    // its envelope ended in this frame.
    bool processFrame (float* left, float* right);

    // Ends the note at once; a pending note starts in its place.
    void reset();

    void startToMod() { modulator->start(); }

    // Note-off: from the current level, unless already releasing.
    void startNormalRelease();

    // Choke, stop-all and stealing: a releasable voice releases within its fast-release length.
    void startFastRelease();

    // Stealing and cutting: a 1 ms fast release, and a release under way restarts from here.
    void setQuickFastRelease();

    // Live change of the hold pedal: recomputes the release as prepare does.
    void updateRelease (bool pedalHold);

    // The note a stolen voice starts when its current one has faded out.
    void setPendingNote (VKSample* sample, const VoiceConfig& config, const VKEnvelopeConfig& envelope, int side, int bus);
    void dropPendingNote() noexcept { pending = false; pendingSample = nullptr; }
    bool hasPendingNote() const noexcept { return pending; }

    // Disk-streaming thread: closes the files of the queued samples.
    void closeQueuedFiles();
    int getCloseQueueSize() const;

    // Stealing takes the voice with the earliest stamp. Stamps come from one process-wide
    // sequence so that voices started in the same instant still have a strict order.
    void renewStartStamp() noexcept;
    uint64_t getStartStamp() const noexcept { return startStamp; }

    bool isActive() const noexcept { return active; }
    bool isReleasing() const noexcept { return releasing; }
    bool isAttacking() const noexcept { return attacking; }
    bool isReleaseRequested() const noexcept { return releaseRequested; }
    int getSide() const noexcept { return side; }
    int getBus() const noexcept { return bus; }
    VKSample* getSample() const noexcept { return sample; }
    VoiceConfig& getConfig() noexcept { return config; }
    const VoiceConfig& getConfig() const noexcept { return config; }
    VKEnvelopeConfig& getEnvelope() noexcept { return envelope; }
    float getEnvelopeValue() const noexcept { return envelopeValue; }
    double getPosition() const noexcept { return position; }
    double getStep() const noexcept { return step; }
    float getNotePitch() const noexcept { return notePitch; }
    double getRateRatio() const noexcept { return rateRatio; }
    VKVoiceModulator& getModulator() noexcept { return *modulator; }

    VKVoice (const VKVoice&) = delete;
    VKVoice& operator= (const VKVoice&) = delete;

protected:
    // Whether this voice reads its sample from the packed file and so holds it open.
    virtual bool usesSampleFile() const { return false; }

    // True once the voice has played everything it will ever get (a stream that broke off).
    virtual bool streamExhausted() const { return false; }

    // The 4-point interpolator between y0 and y1 at fraction f.
    static float interpolate (float ym1, float y0, float y1, float y2, float f) noexcept
    {
        const float z = f - 0.5f;
        const float even1 = y1 + y0, odd1 = y1 - y0;
        const float even2 = y2 + ym1, odd2 = y2 - ym1;
        const float c0 = even1 * 0.45868972f + even2 * 0.04131402f;
        const float c1 = odd1 * 0.48068026f + odd2 * 0.17577925f;
        const float c2 = even1 * -0.246185f + even2 * 0.24614027f;
        const float c3 = odd1 * -0.36030924f + odd2 * 0.10174986f;
        return ((c3 * z + c2) * z + c1) * z + c0;
    }

    float advanceEnvelope() noexcept;
    void computeStep() noexcept;
    void notifyStartRelease();

    juce::CriticalSection closeQueueLock;
    mutable juce::CriticalSection sampleLock;
    // Read by the streaming thread while the audio thread starts and ends notes.
    std::atomic<bool> active { false };
    double rateRatio = 1.0;
    double position = 0.0;
    double step = 0.0;
    float notePitch = 1.0f;
    int side = 0;
    int bus = 0;
    bool releaseRequested = false;
    const VKInstrument* instrument;
    VKSample* sample = nullptr;
    VoiceConfig config;
    float envelopeValue = 0.0f;
    bool releasing = false;
    bool attacking = true;
    VKEnvelopeConfig envelope;
    double stageCounter = 1.0;
    float releaseStartLevel = 0.0f;
    Listener* listener;
    bool pending = false;
    VKSample* pendingSample = nullptr;
    VoiceConfig pendingConfig;
    VKEnvelopeConfig pendingEnvelope;
    int pendingSide = 0;
    int pendingBus = 0;
    uint64_t startStamp = 0;
    VKSample* closeQueue[closeQueueCapacity] {};
    int closeQueueSize = 0;
    std::unique_ptr<VKVoiceModulator> modulator;
    int blockIndex = -1;
    bool holdsSampleFile = false;
};

// A voice that reads samples held wholly in memory.
class VKMemoryVoice : public VKVoice
{
public:
    using VKVoice::VKVoice;

    void processFrameHelper (double position, float* left, float* right) override;
    void getAudioSamples (uint64_t frame, float* left, float* right) override;
    void resample (uint64_t frame, float fraction, float* left, float* right) override;
};
