#pragma once

#include "engine/VKEnvelopeConfig.h"
#include "engine/VKVoiceModulator.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <cstdint>
#include <memory>

class VKInstrument;
class VKSample;

// What the configurator's per-voice hook (VKConfigurator::configVoiceSamples1) does to a voice's
// frames over a run, when it can say so in advance: with `scales`, left := left × gain × (1 ÷ d),
// where d is the pick ratio or, for a sample with a pick position, the voice's gain divisor,
// which from that position on glides each frame to (1 − glide) × ratio + glide × divisor; then
// right := left with leftToBoth. Without `scales` the hook leaves the frames alone.
struct VKVoiceRunGains
{
    bool scales = false;
    float gain = 1.0f;
    float pickRatio = 1.0f;
    float glide = 0.0f;
    int32_t pickPosition = 0;
    bool leftToBoth = false;
};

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

    // Renders numFrames frames and adds them to the outputs: toLeft takes the left and toRight
    // the right value of every frame the voice produces (either may be null). The same frames,
    // operation for operation, as numFrames calls of processFrame; the frames inside one block of
    // the sample's memory go through one loop without a call per frame. Only for frames in which
    // nothing else acts on the voice (the instrument's runs between events and clock actions).
    void renderRun (float* toLeft, float* toRight, int numFrames);

    // Whether renderRun can take this voice through a run without handing every frame to the
    // configurator's hook: the hook can describe its gains for the voice's sample, and for the
    // note a stolen voice will start.
    bool rendersInRuns() const;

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
    VKSample* getPendingSample() const noexcept { return pending ? pendingSample : nullptr; }
    VoiceConfig& getConfig() noexcept { return config; }
    const VoiceConfig& getConfig() const noexcept { return config; }
    VKEnvelopeConfig& getEnvelope() noexcept { return envelope; }
    float getEnvelopeValue() const noexcept { return envelopeValue; }
    double getPosition() const noexcept { return position; }
    double getStep() const noexcept { return step; }
    float getNotePitch() const noexcept { return notePitch; }
    double getRateRatio() const noexcept { return rateRatio; }
    VKVoiceModulator& getModulator() noexcept { return *modulator; }

    // The 4-point interpolator (2x-oversampled, third order, z-form) between y0 and y1 at f.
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

    VKVoice (const VKVoice&) = delete;
    VKVoice& operator= (const VKVoice&) = delete;

    // Index in the voice pool; the pool addresses its requests to the streaming thread by it.
    void setSlot (int index) noexcept { slot = index; }
    int getSlot() const noexcept { return slot; }

protected:
    // A fractional position closer than this to a frame reads that frame without interpolating.
    static constexpr double positionEpsilon = 2.220446e-16;

    // What stays the same over the frames of one renderRun.
    struct RunSetup
    {
        VKVoiceRunGains gains;
        double step = 0.0;      // the step from the second frame on, unless modulated
        bool modulated = false; // the modulator runs: the step and a gain change every frame
    };

    // Renders frames from the current position in one loop while they can be read straight from
    // memory, at most count; 0 when the next frame needs processFrame. The base has no such loop.
    virtual int renderSpan (float*, float*, int, const RunSetup&) { return 0; }

    // What happens after the position moved in a span: whether the span ends after this frame,
    // and whether the voice has played all it will ever get.
    struct AfterStep
    {
        bool leave = false;
        bool exhausted = false;
    };

    // The loop of a span. data holds the frames of voice positions from `base` on; every frame i
    // with firstFrame <= i <= lastFrame has its four interpolation points in it.
    // afterStep (position) runs after every move of the position.
    template <typename Sample, int Channels, typename StepFn>
    int renderFrames (const Sample* data, uint64_t base, uint64_t firstFrame, uint64_t lastFrame, float* toLeft,
                      float* toRight, int count, const RunSetup& setup, StepFn&& afterStep);
    template <typename Sample, int Channels, bool Modulated, bool Scales, typename StepFn>
    int renderFramesAs (const Sample* data, uint64_t base, uint64_t firstFrame, uint64_t lastFrame, float* toLeft,
                        float* toRight, int count, const RunSetup& setup, StepFn& afterStep);

    // The step formula with the present ratios.
    double stepNow() const noexcept;

    // Whether this voice reads its sample from the packed file and so holds it open.
    virtual bool usesSampleFile() const { return false; }

    // True once the voice has played everything it will ever get (a stream that broke off).
    virtual bool streamExhausted() const { return false; }

    // One frame of the envelope: release (first), attack up to full level, or decay to sustain.
    // The coefficients are copied, so that a loop keeps them in registers.
    struct EnvelopeStage
    {
        float attack, decay, sustain, release;

        static EnvelopeStage of (const VKEnvelopeConfig& e) noexcept
        {
            return { e.attackCoefficient, e.decayCoefficient, e.sustainLevel, e.releaseCoefficient };
        }

        float next (float e, bool releasing, bool& attacking, double& counter) const noexcept
        {
            if (releasing)
            {
                counter += 1.0;
                return e + (-0.5873016f - e) * release;
            }
            if (attacking)
            {
                e += (1.5873016f - e) * attack;
                counter += 1.0;
                if (e > 1.0f)
                {
                    e = 1.0f;
                    attacking = false;
                    counter = 1.0;
                }
                return e;
            }
            return e + (sustain - e) * decay;
        }
    };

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
    int slot = -1;
};

// A voice that reads samples held wholly in memory.
class VKMemoryVoice : public VKVoice
{
public:
    using VKVoice::VKVoice;

    void processFrameHelper (double position, float* left, float* right) override;
    void getAudioSamples (uint64_t frame, float* left, float* right) override;
    void resample (uint64_t frame, float fraction, float* left, float* right) override;

protected:
    int renderSpan (float* toLeft, float* toRight, int count, const RunSetup& setup) override;
};
