#pragma once

#include "amp/VKCrossFade.h"
#include "amp/VKRBJBiquad.h"
#include "effects/VKIRData.h"
#include "effects/VKWaveHistory.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// Convolution reverb with four embedded impulse responses (and one a preset may name), reshaped
// by room size, shelves and pre-delay. A new response goes into the idle one of two engines,
// which then becomes the active one; the audio thread never waits for a load and never shares an
// engine with another thread.
class VKReverbV1
{
public:
    static constexpr int numEmbedded = 4;
    static constexpr int userType = 4;
    // A user impulse response is read up to this many frames, from a file no larger than this.
    static constexpr int maxUserFrames = 96000;
    static constexpr juce::int64 maxUserFileBytes = 64 * 1024 * 1024;

    VKReverbV1();
    ~VKReverbV1();

    void prepareToPlay (float sampleRate, int maxBlockSize);
    void setSampleRate (float sampleRate);
    void loadIRToConvolver (int type);

    // Audio thread: input (1 or 2 channels) into output, n frames.
    void process (const float* const* input, float* const* output, int numChannels, int n) noexcept;

    // Switching on builds the engine for the response when it was left unbuilt while the reverb
    // was off (set-up side).
    void setEnabled (bool b);
    // Whether switching on would build an engine: a live audio thread leaves that to the message
    // thread.
    bool wouldBuildEngine() const noexcept { return engineStale.load(); }
    void setBassEnabled (bool b);
    void setTrebleEnabled (bool b);
    void setIRType (int t);
    void setReverbSize (int n);
    void setPreDelay (int ms);
    void setBassGain (float db);
    void setTrebleGain (float db);
    void setVolumeGain (float db);
    void setSendLevel (float db);
    void setSendLocked (bool b) noexcept { sendLocked = b; }
    void setHistoryEnabled (bool b) noexcept { historyEnabled = b; }

    // Both engines' tails are dropped before their next chunk (switching on).
    void resetEngines() noexcept;
    // The fade-out starts from its beginning.
    void startFadeOut() noexcept { fadeOut.start(); }
    bool isFadingOut() const noexcept { return fadeOut.isRunning(); }
    // A fade-out ends at once (nothing left to fade: the engines are clear).
    void finishFadeOut() noexcept { fadeOut.cancel(); }

    // From a reverb preset: the path is kept; a regular, readable WAV file within the size cap is
    // read (at most maxUserFrames frames) as type 4. Anything else is skipped.
    void setUserImpulseResponse (const juce::String& path);
    void refreshCurrentImpulseResponse();

    // Serialises every reshaping and the display's reading of a view (never the audio thread).
    std::mutex& getShapeLock() noexcept { return shapeLock; }
    int getNumImpulseResponses() const noexcept { return (int) irs.size(); }
    // The response of a type with its frames decoded; null for a type the reverb does not have.
    VKIRData* getImpulseResponse (int type)
    {
        auto* ir = type >= 0 && type < (int) irs.size() ? irs[(size_t) type].get() : nullptr;
        if (ir != nullptr)
            ir->decode();
        return ir;
    }
    int getActiveEngine() const noexcept { return activeConvolution.load(); }
    int getEngineIRSize (int engine) const noexcept { return (int) convolutions[(size_t) engine].getCurrentIRSize(); }
    float getGainTarget() const noexcept;
    // Audio side: the length of the response the last chunk ran through, in frames.
    int getTailFrames() const noexcept { return tailFrames; }

    std::array<VKWaveHistory, 4> history { { { -60.0f, 20.0f }, { -60.0f, 20.0f }, { -60.0f, 20.0f }, { -60.0f, 20.0f } } };
    void clearHistory() noexcept;

    std::atomic<float> inputGain { 1.0f };
    std::vector<float> irGains { 1.9952623f, 3.9810717f, 3.5481339f, 3.1622777f, 1.0f };
    juce::String thirdIRPath;
    BiquadFilter lowShelf { 2 }, highShelf { 2 };
    int preDelaySamples = 0;
    bool prepared = false;
    std::atomic<bool> sendLocked { false };
    std::atomic<bool> historyEnabled { false };
    VKFadeOut fadeOut { 0.1f, Decibel };
    int irType = 2;
    int roomSize = 100;
    int preDelayMs = 0;
    float bassDb = 0.0f;
    float trebleDb = 0.0f;
    float sendDb = -6.0f;
    float volumeDb = 0.0f;
    bool bassOn = false;
    bool trebleOn = false;
    std::atomic<bool> enabled { false };
    int maxPreDelaySamples = 96000;
    juce::dsp::ProcessSpec spec { 0.0, 512, 2 };

private:
    void updateGain();
    bool reshapeAllowed() const noexcept;
    void reshapeCurrent (const std::function<void (VKIRData&)>& shape);
    void loadLocked (int type);
    // Hands the view (or, when null, the engine's own response) to the idle engine at `spec`
    // and makes it the active one.
    void installOnIdle (juce::AudioBuffer<float>* response, double responseRate);
    void waitUntilAudioLeaves (int engine) const noexcept;

    // Everything the active engine's response was made from: a load that would make the same
    // response at the same rate keeps the engine instead of building another.
    struct EngineShape
    {
        int type = -1, room = 0, preDelay = 0, userGeneration = 0;
        bool bass = false, treble = false;
        float bassDb = 0.0f, trebleDb = 0.0f;
        double rate = 0.0;
        juce::uint32 block = 0;
        bool operator== (const EngineShape& o) const noexcept
        {
            return type == o.type && room == o.room && preDelay == o.preDelay && userGeneration == o.userGeneration
                   && bass == o.bass && treble == o.treble && bassDb == o.bassDb && trebleDb == o.trebleDb
                   && rate == o.rate && block == o.block;
        }
    };
    EngineShape currentShape (int type) const noexcept;

    // The responses run in two partition sizes, with no added latency: their first 8192 samples
    // in blocks of the host's size, the rest in blocks of 8192, a fraction of the work of one
    // uniform partition.
    static constexpr int engineHeadSize = 8192;
    // One loader thread for both engines, its queue sized for the few loads they take at a time
    // (not the framework's thousand entries per engine).
    juce::dsp::ConvolutionMessageQueue loaderQueue { 32 };
    std::array<juce::dsp::Convolution, 2> convolutions { { juce::dsp::Convolution { juce::dsp::Convolution::NonUniform { engineHeadSize }, loaderQueue },
                                                           juce::dsp::Convolution { juce::dsp::Convolution::NonUniform { engineHeadSize }, loaderQueue } } };
    std::atomic<int> activeConvolution { 1 };
    // The engine the audio thread is inside, -1 between chunks.
    std::atomic<int> engineInUse { -1 };
    std::array<std::atomic<bool>, 2> resetPending { { false, false } };
    std::vector<std::unique_ptr<VKIRData>> irs;
    juce::AudioBuffer<float> workBuffer;
    std::mutex shapeLock;
    int tailFrames = 0;
    EngineShape activeShape;
    // Counts the user responses read, so that a new file of the same type is never taken for the old.
    int userGeneration = 0;
    // A reverb that is off builds no engine: its responses are shaped as they would be, and the
    // engine for the current one is built when it is switched on.
    std::atomic<bool> engineStale { false };
    bool switchingOn = false; // under shapeLock
    // Set once an engine has been prepared: until then the reverb sounds silence.
    std::atomic<bool> engineBuilt { false };
};
