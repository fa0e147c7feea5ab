#pragma once

#include "amp/MixableChannel.h"
#include "amp/VKBuffer.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

// One embedded impulse response: the WAV file's bytes and the level it is played at.
struct ImpulseResponse
{
    const void* data = nullptr;
    int size = 0;
    float levelDb = 0.0f;
};

// Cabinet-major: entry = cabinet x 8 + microphone. Tables outlive every cabinet built on them.
using ImpulseResponseTable = std::vector<ImpulseResponse>;

namespace CabinetResponses
{
constexpr int numCabinets = 7;
constexpr int numMicrophones = 8;

// The 56 embedded cabinet-and-microphone responses with their levels.
const ImpulseResponseTable& cabinetTable();
// The embedded stereo room.
const ImpulseResponse& room();
} // namespace CabinetResponses

// The framework's convolution engine, fed in chunks of at most the prepared block size.
//
// The engine must not be loaded, reset or prepared while another thread runs it. A new response
// is therefore only requested from the control side; the audio side hands it to the engine at
// the start of its next call (a wait-free request: the engine builds it on its background thread
// and cross-fades to it). Preparing loads the current response first, so the engine holds it as
// soon as prepare() returns.
class ConvolutionProcessor : public AmpProcessor
{
public:
    // headSize 0: one partition size (short responses); otherwise the response's first headSize
    // samples run in blocks of the prepared size and the rest in blocks of headSize, with no
    // added latency (long responses).
    ConvolutionProcessor (const ImpulseResponse& response, const juce::dsp::ProcessSpec& spec,
                          juce::dsp::ConvolutionMessageQueue& queue, int headSize = 0);

    // Control side. The entry must outlive the processor.
    void requestResponse (const ImpulseResponse* response) noexcept { pending.store (response, std::memory_order_release); }

    // Set-up only (not while audio runs).
    void prepare (const juce::dsp::ProcessSpec& spec);
    // Set-up, or the audio thread of an offline render while the chain rests (it allocates): a
    // response requested or loaded since the last prepare takes over now, whole, instead of
    // through the engine's background build and cross-fade at the next blocks.
    void takeNewResponseNow (const juce::dsp::ProcessSpec& spec);

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
    void reset() override;

    const ImpulseResponse& getResponse() const noexcept { return response; }
    int getBlockSize() const noexcept { return blockSize; }
    juce::dsp::Convolution& getEngine() noexcept { return engine; }

private:
    void takePendingResponse() noexcept;
    void load() noexcept;
    void run (int numSamples, float* const* channels, int numChannels) noexcept;

    juce::dsp::Convolution engine;
    ImpulseResponse response;
    std::atomic<const ImpulseResponse*> pending { nullptr };
    int blockSize;
    // Loads since the last prepare: an offline wake-up takes a response loaded in between whole.
    std::atomic<int> loadCount { 0 };
    int preparedLoadCount = 0;
};

// A speaker cabinet as an impulse response: stereo processing, rate changes re-prepare it.
class CabinetBody : public AmpProcessor
{
public:
    CabinetBody (const ImpulseResponse& initial, juce::dsp::ConvolutionMessageQueue& queue);

    void process (int numSamples, float* samples) override { convolution.process (numSamples, samples); }
    void process (int numSamples, float* const* channels) override { convolution.process (numSamples, channels); }
    void setSampleRate (float rate) override;
    void reset() override { convolution.reset(); }

    virtual void setCabType (int cabinet) = 0;
    virtual void setMicType (int microphone) = 0;
    virtual void setCabMicType (int cabinet, int microphone) = 0;

    ConvolutionProcessor& getConvolution() noexcept { return convolution; }
    const juce::dsp::ProcessSpec& getSpec() const noexcept { return spec; }
    void takeNewResponseNow() { convolution.takeNewResponseNow (spec); }

protected:
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    ConvolutionProcessor convolution;
};

// Seven cabinets, each recorded with eight microphones.
class AmpCabinet : public CabinetBody
{
public:
    static const juce::StringArray cabTypeStrings_;
    static const juce::StringArray micTypeStrings_;

    AmpCabinet (const ImpulseResponseTable& table, int cabinet, int microphone, juce::dsp::ConvolutionMessageQueue& queue);

    // Control side: out-of-range values are clamped; the engine takes the new response over at
    // its next block. Choosing the loaded entry again does nothing.
    void setCabType (int cabinet) override;
    void setMicType (int microphone) override;
    void setCabMicType (int cabinet, int microphone) override;

    int getCurrentIndex() const noexcept { return currentIndex.load(); }
    int getCabType() const noexcept { return cabinet.load(); }
    int getMicType() const noexcept { return microphone.load(); }
    float getCurrentLevelDb() const noexcept { return table[(size_t) currentIndex.load()].levelDb; }

private:
    void selectEntry();

    const ImpulseResponseTable& table;
    std::atomic<int> currentIndex;
    std::atomic<int> cabinet, microphone;
};

// Microphone channel: the head's output through a miked cabinet, at the entry's level.
class VKMicCab : public MixableChannel, public Panning, public MixableChannelInversion, public AmpHistory
{
public:
    VKMicCab (int cabinet, int microphone, juce::dsp::ConvolutionMessageQueue& queue,
              const ImpulseResponseTable& table = CabinetResponses::cabinetTable());

    // Control side: after every cabinet or microphone change.
    void updateCabinetLevel();

    void process (int n, float* const* out) override;
    using MixableChannel::process;
    void setSampleRate (float rate) override;
    void reset() override;
    void finishTransitions() noexcept override;
    void takeNewResponseNow() override { cabinet.takeNewResponseNow(); }

    AmpCabinet& getCabinet() noexcept { return cabinet; }
    VKRamp& getCabinetLevel() noexcept { return level; }

protected:
    void doProcess (int n, float* samples) override { cabinet.process (n, samples); }
    void doProcess (int n, float* const* channels) override { cabinet.process (n, channels); }

private:
    AmpCabinet cabinet;
    VKRamp level { 0.0f, 440 };
};

// Room channel: the head's output through the embedded stereo room.
class VKRoomEffect : public MixableChannel, public Panning, public MixableChannelInversion, public AmpHistory
{
public:
    explicit VKRoomEffect (juce::dsp::ConvolutionMessageQueue& queue,
                           const ImpulseResponse& response = CabinetResponses::room());

    void process (int n, float* const* out) override;
    using MixableChannel::process;
    void setSampleRate (float rate) override;
    void reset() override;
    void finishTransitions() noexcept override;

    ConvolutionProcessor& getConvolution() noexcept { return convolution; }

protected:
    void doProcess (int, float*) override {}
    void doProcess (int n, float* const* channels) override { convolution.process (n, channels); }

private:
    // The room's response runs in two partition sizes (see ConvolutionProcessor).
    static constexpr int roomHeadSize = 4096;

    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    ConvolutionProcessor convolution;
};

// Direct-input channel: the chain's raw input, optionally delayed by a few milliseconds.
class VKDI : public MixableChannel, public MixableChannelInversion, public AmpHistory
{
public:
    VKDI();

    // Control side: the delay in milliseconds at the rate the channel runs at.
    void setDelayMs (float ms);

    void process (int n, float* const* out) override;
    using MixableChannel::process;
    void setSampleRate (float rate) override;
    void reset() override;
    void finishTransitions() noexcept override;

    CircularBufferStereo& getDelayLine() noexcept { return delayLine; }

protected:
    void doProcess (int, float*) override {}
    void doProcess (int n, float* const* channels) override { delayLine.process (n, channels); }

private:
    CircularBufferStereo delayLine { 0.0f };
};
