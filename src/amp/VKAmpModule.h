#pragma once

#include "amp/MixableChannel.h"
#include "amp/SilenceRest.h"
#include "amp/SwitchableNodes.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

class VKPluginExtAPI;
class VKParameterList;

// A complete amp chain with a fixed topology, switched on and off with a 0.4 s cross-fade:
//
//   input -+-> DI channel ----------------------------------------+
//          +-> first stage -> model selector -+-> microphone 1 ---+-> mix -> master pan, gain
//                                             +-> microphone 2 ---+
//                                             +-> room -----------+
//
// The concrete chain builds the stages and channels; this class runs them per chunk of at most
// 512 frames, mixes them with unit weight and meters the chain's input and output.
class VKAmpModule : public SwitchableAmpProcessor, public Panning, public MixableChannelGain, public AmpHistory
{
public:
    // The six amp models in selector order; amp presets store a model by its name.
    static const juce::StringArray ampTypeStrings_;
    static constexpr float fadeSeconds = 0.4f;
    // After this much exact silence at its input the chain rests (see processFrame) ...
    static constexpr float restAfterSeconds = SilenceRest::afterSeconds;
    // ... and after its output stayed below this (-120 dBFS).
    static constexpr float restLevel = SilenceRest::level;
    // The level of the direct road, the chain switched off (-12 dB): a full chord of all nine
    // strings at the highest velocity stays below -1 dBFS at the default settings. The chain's
    // own mix keeps its level.
    static constexpr float directRoadGain = 0.251188643f;

    // `services` tells a bounce from live playing (may be null: live).
    explicit VKAmpModule (VKPluginExtAPI* services);
    ~VKAmpModule() override;

    void setSampleRate (float rate) override;
    void reset() override;
    void processFrame (int numSamples, float* const* channels) override;
    using SwitchableAmpProcessor::processFrame;
    // The whole chain's transitions and the master's ramps; the on/off cross-fade is left to
    // processFrame, which knows whether there is anything to fade.
    void finishTransitions() noexcept override;

    // Set-up, or the audio thread of an offline render while the chain rests: new cabinet
    // responses take over whole, now (this allocates, so the live audio thread never does it).
    void takeNewResponsesNow();

    // Control side, after new settings were loaded as a whole (a state or preset): a chain with
    // nothing sounding is cleared at its next chunk and rests, so that what the settings switch
    // and fade is finished before the next note instead of on it. A chain still sounding is left
    // to ring.
    void requestClear() noexcept { clearRequested.store (true, std::memory_order_release); }

    virtual void updateDB() = 0;

    // The parameter dispatch's cases of this chain: true when `index` is one of them.
    virtual bool applyParameter (VKParameterList&, int, float) { return false; }
    // False while choosing this model would first have to build it (not on a live audio thread).
    virtual bool isModelReady (int) const noexcept { return true; }

    // Control side: a new model index is clamped to the selector and switched to with the
    // selector's warm-up and cross-fade; the index already current changes nothing.
    void selectModel (int index);
    int getCurrentModelIndex() const noexcept { return currentModel.load(); }
    bool isResting() const noexcept { return resting; }

    MixableChannel* getDI() noexcept { return di.get(); }
    MixableChannel* getMic (int which) noexcept { return which == 0 ? mic1.get() : mic2.get(); }
    MixableChannel* getRoom() noexcept { return room.get(); }
    SwitchableNodes* getModelSelector() noexcept { return modelSelector.get(); }
    AmpProcessor* getFirstStage() noexcept { return firstStage; }

protected:
    // Sum of the four channels in `out`, then the master pan and gain.
    void doMix (int numSamples, float* const* out);

    // The three convolution engines share one loader thread; declared first so it outlives them.
    juce::dsp::ConvolutionMessageQueue convolutionQueue;

    std::unique_ptr<MixableChannel> di;
    std::unique_ptr<SwitchableNodes> modelSelector;
    std::unique_ptr<MixableChannel> mic1;
    std::unique_ptr<MixableChannel> mic2;
    std::unique_ptr<MixableChannel> room;
    std::atomic<int> currentModel { -1 };
    VKPluginExtAPI* services;
    std::vector<float> chainLeft, chainRight;
    AmpProcessor* firstStage = nullptr;

private:
    // The chain on one chunk of the raw input in `io`, which the processed mix then replaces.
    void runChain (int n, float* const* io);
    void meterPair (int firstEntry, int n, float* const* channels) noexcept;
    // Audio thread: how many leading frames of the chunk the chain leaves as they are because it
    // rests on silence (all of them while the input stays silent); `firstSound` is the first
    // frame that is not exactly silent, n when there is none.
    int restingFrames (int n, int firstSound);
    // Audio thread: the chain leaves its rest to run; see processFrame.
    void wake();

    int silentSamples = 0;
    bool resting = true;
    // No sound reached the chain's input since it was last cleared.
    bool quietSinceClear = true;
    std::atomic<bool> clearRequested { false };
};
