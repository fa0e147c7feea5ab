#pragma once

#include "amp/AmpProcessor.h"
#include "amp/SwitchableNodes.h"
#include "amp/VKAmpFilter.h"
#include "amp/VKBuffer.h"
#include "amp/VKOverDriver.h"
#include "effects/VolumeControl.h"

#include <initializer_list>
#include <memory>
#include <vector>

// Building blocks the heads and pedals share: fixed filter chains, the knob-driven multi-band
// saturation stage, the bass-boost path and the parallel-path runner.

// One fixed filter: a cookbook shelf or peak (kinds 1 to 3, Q as the cookbook's), or a
// Butterworth low- or high-pass of the given order. All are two-channel, designed at 44100 Hz.
struct VKFilterSpec
{
    int kind;
    float frequency;
    float q = 1.0f;
    float gainDb = 0.0f;
    int order = 2;
};

// Filters run in series. `EQ k` is filters[k - 1]; the running order may differ from the
// member order (a low-pass placed last, for example).
class VKAmpFilterChain : public AmpProcessor
{
public:
    VKAmpFilterChain (std::initializer_list<VKFilterSpec> specs, std::initializer_list<int> runOrder = {});

    VKAmpFilter& eq (int oneBased) noexcept { return *filters[(size_t) oneBased - 1]; }
    int size() const noexcept { return (int) filters.size(); }

private:
    std::vector<std::unique_ptr<VKAmpFilter>> filters;
};

// One band of a multi-band stage: its model (owned by the stage through its wrap) and the
// model's own input and output gains.
struct VKBandSpec
{
    VKAmpCompressorBasic* model;
    float inputDb = 0.0f;
    float outputDb = 0.0f;
};

// A gain knob carrying a band-split saturation stage: pre gain, the bands, post gain, each gain
// moved by the knob through its map. Maps for the bands' own gains bind through wrap(k).
class VKMultiBandGainStage : public VolumeControl
{
public:
    VKMultiBandGainStage (float initialValue, GainHelperV2 preMap, GainHelperV2 postMap,
                          std::initializer_list<VKBandSpec> bands, std::initializer_list<float> edges);

    VKAmpCompressorWrap& wrap (int oneBased) noexcept { return *wraps[(size_t) oneBased - 1]; }
    VKAmpCompressorBasic& model (int oneBased) noexcept { return *wraps[(size_t) oneBased - 1]->getModel(); }
    VKAmpFilter& modelLowPass (int oneBased) noexcept { return *model (oneBased).getLowPass(); }

private:
    std::vector<std::unique_ptr<VKAmpCompressorWrap>> wraps;

public:
    VKAmpGainWrap preGain;
    VKAmpGainWrap postGain;
};

// The saturating heart of a bass-boost path: a 0.5 ms delay, the model's input gain, a 4x
// oversampled RovelModel and the model's output gain. Knobs move the model through `wrap`.
class BassBoostCore : public AmpProcessor
{
public:
    static constexpr float delaySeconds = 0.0005f;

    BassBoostCore (float outputGainDb, float = 0.0f, float = 0.0f);

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
    void setSampleRate (float rate) override;
    void reset() override;

    RovelModel& model() noexcept { return static_cast<RovelModel&> (*wrap.getModel()); }
    int getDelaySamples() const noexcept { return stereoDelay.getDelaySamples(); }

    CircularBufferStereo stereoDelay { delaySeconds };
    CircularBufferMono monoDelay { delaySeconds };
    VKAmpCompressorWrap wrap;
    VKOverSamplingProcessor oversampler;
};

// The low-end path heads run beside their main path: the core, then a high-pass and a
// low-pass that keep only the band it should thicken.
class VKBassBoostPath : public AmpProcessor
{
public:
    VKBassBoostPath (float outputGainDb, float highPassHz, int highPassOrder, float lowPassHz, int lowPassOrder);

    BassBoostCore core;
    VKAmpFilter highPass;
    VKAmpFilter lowPass;
};

// Two side buffers of 512 samples for a path fed from a block's input.
struct VKSideBuffers
{
    static constexpr int maxBlock = 512;
    std::vector<float> left = std::vector<float> ((size_t) maxBlock, 0.0f);
    std::vector<float> right = std::vector<float> ((size_t) maxBlock, 0.0f);
};

// Runs `mainPath` in place and `sidePath` on a copy of the input, then adds the copy in, in
// chunks the side buffers hold (so a block of any length is safe).
template <typename Main, typename Side>
void vkProcessWithSidePath (VKSideBuffers& side, int numSamples, float* const* channels, int numChannels,
                            Main&& mainPath, Side&& sidePath)
{
    for (int offset = 0; offset < numSamples; offset += VKSideBuffers::maxBlock)
    {
        const int n = std::min (VKSideBuffers::maxBlock, numSamples - offset);
        float* io[] = { channels[0] + offset, numChannels > 1 ? channels[1] + offset : nullptr };
        float* copy[] = { side.left.data(), side.right.data() };
        for (int c = 0; c < numChannels; ++c)
            std::copy (io[c], io[c] + n, copy[c]);

        mainPath (n, io);
        sidePath (n, copy);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                io[c][i] += copy[c][i];
    }
}
