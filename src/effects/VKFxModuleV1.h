#pragma once

#include "amp/VKAmpFilter.h"
#include "amp/VKBuffer.h"
#include "amp/VKRBJBiquad.h"

#include <juce_dsp/juce_dsp.h>
#include <atomic>

class VKInstrument;
class VKParameterList;
class VKParam;

// The effects rack. This first version registers itself with the instrument and records what
// the processor asks of it; the compressor, equaliser, delay and reverb replace its insides.
// It already owns the units the instrument's sound-mode and doubling hooks drive directly.
class VKFxModuleV1
{
public:
    static constexpr int switchParameter = 43;

    VKFxModuleV1 (VKInstrument* instrument, VKParameterList* parameters);
    ~VKFxModuleV1();

    void init();
    // Set-up side, never while audio runs: every unit is prepared for the engine rate.
    void reInit (bool useDefaultRate);
    void updateBPM (double bpm, int timeSigDenominator);
    void process (juce::dsp::ProcessContextReplacing<float>&);

    // Whether the rack runs this block: switched on, or still fading out after switching off.
    bool isActive() const noexcept;

    // Audio side: the doubling ring follows "M-Doubling Wid" (ms) from the next block on.
    void followDoublingWidth (float milliseconds) noexcept;

    std::atomic<int> reInitCount { 0 };
    std::atomic<int> updateBPMCount { 0 };
    std::atomic<int> processCount { 0 };
    double lastBpm = 0.0;
    int lastDenominator = 0;

    // The rack's switch ("FX-Bypassed", on = running); null until init(), then read per block.
    VKParam* switchParam = nullptr;
    std::atomic<bool> eqFadingOut { false };
    std::atomic<int> reverbFadeOutPosition { -1 };

    // Right-channel doubling delay: 10..50 ms at the engine rate.
    CircularBufferMono doublingBuffer { 0.015f, 0.05f };
    // Side-signal delay of the "Stereo" sound mode.
    CircularBufferMono stereoBuffer { 0.002f, 0.002f };
    // Side-signal shaping of the "Stereo" sound mode: 300 Hz high-pass, 4 kHz shelf.
    VKAmpHPF highPass;
    BiquadFilter stereoShelf { 2 };

    float getPreparedRate() const noexcept { return preparedRate; }

private:
    void prepareUnits (float rate);

    VKInstrument* instrument;
    VKParameterList* parameters;
    float preparedRate = 44100.0f;
    float doublingWidthMs = 15.0f; // audio side
};
