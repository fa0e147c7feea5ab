#pragma once

#include "amp/SilenceRest.h"
#include "amp/VKAmpFilter.h"
#include "amp/VKBuffer.h"
#include "amp/VKRBJBiquad.h"
#include "effects/VKCompressorV1.h"
#include "effects/VKDelayV1.h"
#include "effects/VKEQV1.h"
#include "effects/VKReverbV1.h"

#include <juce_dsp/juce_dsp.h>
#include <atomic>

class VKInstrument;
class VKParameterList;
class VKParam;

// The effects rack of one instrument: compressor and equaliser in place, delay and reverb as
// sends whose returns are added, in chunks of at most 512 frames at the engine rate. It also owns
// the delay lines and filters the instrument's sound-mode and doubling hooks drive directly.
class VKFxModuleV1
{
public:
    static constexpr int switchParameter = 43;
    static constexpr int compressorSwitch = 44;
    static constexpr int equaliserSwitch = 56;
    static constexpr int delaySwitch = 114;
    static constexpr int reverbSwitch = 178;

    VKFxModuleV1 (VKInstrument* instrument, VKParameterList* parameters);
    virtual ~VKFxModuleV1();

    virtual void init();
    // Set-up side, never while audio runs: every unit is prepared for the engine rate and starts
    // from silence (reset).
    virtual void reInit (bool useDefaultRate);
    // Set-up side, never while audio runs: compressor, equaliser, delay lines and reverb start
    // from silence, with no switch or fade under way.
    virtual void reset();
    // Audio thread: the host's tempo and time-signature denominator reach the delay taps.
    void updateBPM (double bpm, int timeSigDenominator);
    // Audio thread: the whole block, in chunks of at most blockSize frames.
    void process (juce::dsp::ProcessContextReplacing<float>&);
    void processBlock (juce::dsp::ProcessContextReplacing<float>&);

    // Whether the rack runs this block: switched on, or still fading out after switching off.
    bool isActive() const noexcept;
    // Audio side: nothing reached the rack since its units were cleared, or it rests (see
    // processBlock).
    bool isQuiet() const noexcept { return quietSinceClear; }
    // Audio side: the rack lets silence pass without running its units (see processBlock).
    bool isResting() const noexcept { return resting; }
    // Audio thread: what reaches the rack, run or let pass (bypassed), ends its quiet (see
    // processBlock).
    void noteInput (const float* const* channels, int numChannels, int n) noexcept;

    // Audio side: the doubling ring follows "M-Doubling Wid" (ms) from the next block on.
    void followDoublingWidth (float milliseconds) noexcept;

    // Any thread: the reverb starts over from silence, as a newly built one would, once the audio
    // thread finds nothing ringing in the rack (it is quiet or rests); a request that meets a
    // sounding rack is dropped, so a load never cuts a tail. A state load asks for it.
    void requestReverbRestart() noexcept { reverbRestartRequested.store (true, std::memory_order_release); }

    // What the effect switches do to the units (the parameter dispatch calls these).
    void applyMasterSwitch (bool on);
    void applyEqualiserSwitch (bool on);
    void applyReverbSwitch (bool on);

    // The rack's switch ("FX-Bypassed", on = running); null until init(), then read per block.
    VKParam* switchParam = nullptr;
    // Compressor, equaliser, delay and reverb switches; null until init().
    VKParam* unitSwitches[4] = { nullptr, nullptr, nullptr, nullptr };

    VKCompressorV1 compressor;
    VKDelayV1 delay;
    VKReverbV1 reverb;
    VKEQV1 eq;

    // Right-channel doubling delay: 10..50 ms at the engine rate.
    CircularBufferMono doublingBuffer { 0.015f, 0.05f };
    // Side-signal delay of the "Stereo" sound mode.
    CircularBufferMono stereoBuffer { 0.002f, 0.002f };
    // Side-signal shaping of the "Stereo" sound mode: 300 Hz high-pass, 4 kHz shelf.
    VKAmpHPF highPass;
    BiquadFilter stereoShelf { 2 };

    // Audio thread, "Stereo" sound mode: the side signal through its high-pass and shelf, in
    // place. Returns whether the side path runs this block; while it rests (see the definition)
    // its delay holds silence, and the side it gives is silence.
    bool shapeStereoSide (float* side, int n) noexcept;
    bool isStereoSideResting() const noexcept { return stereoSideResting; }

    // The effects page the editors show and the one asked for: 0 compressor .. 3 reverb.
    std::atomic<int> fxPageShown { 1 };
    std::atomic<int> fxPageRequested { 1 };

    juce::AudioBuffer<float> delayWetBuffer, reverbBusBuffer, reverbInputBuffer;
    int blockSize = 0;

    // The rack rests once nothing reached it and nothing above restLevel (-120 dBFS) left it for
    // this long, and for as long again as the delay's longest line and the reverb's response.
    static constexpr float restAfterSeconds = SilenceRest::afterSeconds;
    static constexpr float restLevel = SilenceRest::level;

    float getPreparedRate() const noexcept { return preparedRate; }

private:
    void prepareUnits (float rate);
    // The units on one chunk in place.
    void runUnits (juce::dsp::AudioBlock<float>& block, float* const* ch, int c, int n);
    // After a chunk: whether the rack has been quiet long enough to rest, and if so the rest.
    void followTails (const float* const* ch, int c, int n, bool silentIn) noexcept;
    bool isOn (int unit) const noexcept;

    VKInstrument* instrument;
    VKParameterList* parameters;
    float preparedRate = 44100.0f;
    float doublingWidthMs = 15.0f; // audio side
    // Audio side: nothing reached the rack since its units were cleared.
    bool quietSinceClear = true;
    // Audio side: frames since the last one that came in sounding or went out above restLevel.
    int quietFrames = 0;
    bool resting = false;
    // Audio side: the same for the "Stereo" sound mode's side path.
    int stereoSideQuietFrames = 0;
    bool stereoSideResting = true;
    std::atomic<bool> reverbRestartRequested { false };
    // Message side: the master switch as last applied.
    bool masterSwitchApplied = true;
};
