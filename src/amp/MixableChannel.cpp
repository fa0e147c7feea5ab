/*
 * Provides the mixer channel parts: a ramped volume, a linear pan, a polarity flip, peak meters,
 * and MixableChannel. MixableChannel renders its contribution into its own buffers in preprocess
 * and later adds them into the mix in process. Controls set ramp targets, and the audio thread
 * applies the ramps block by block. A channel switched off keeps rendering while its fade-out
 * runs, then marks itself as having no output so that process adds nothing.
 */
#include "amp/MixableChannel.h"

#include "amp/VKVectorOps.h"

#include <cmath>

//==============================================================================
VolCtrl::VolCtrl()
{
    // Knob 5 maps to 0 dB, so a new channel starts at unity gain.
    gain.setTarget (knobToGain (5.0f, lowerBound, upperBound));
}

float VolCtrl::knobToGain (float knob, float lower, float upper) noexcept
{
    double level;
    // Three segments in dB: below 0.1 from lowerBound towards -33, from 0.1 to 5 from -33 up to 0,
    // and above 5 from 0 up to upperBound. Knob 10 with upperBound 2 gives 10^(2/20), about 1.26.
    if (static_cast<double> (knob) < 0.1)
        level = lower + (-33.0 - lower) * 10.0 * knob;
    else if (knob <= 5.0f)
        level = ((static_cast<double> (knob) - 0.1) / static_cast<double> (4.9f) - 1.0) * 33.0;
    else
        level = (knob - 5.0) / 5.0 * upper;

    // Levels at or below -100 dB become silence rather than a tiny gain.
    return level > -100.0 ? std::pow (10.0f, static_cast<float> (level * 0.05)) : 0.0f;
}

void VolCtrl::updateGain (float knob)
{
    gain.setTarget (knobToGain (knob, lowerBound, upperBound));
}

void VolCtrl::applyGain (int n, const float* const* in, float* const* out) noexcept
{
    gain.update();

    // With no ramp running, the whole block uses one gain through the vector copy and scale.
    if (! gain.isRamping())
    {
        const float g = gain.getActiveTarget();
        for (int c = 0; c < 2; ++c)
        {
            VKVectorOps::copy (out[c], in[c], n);
            VKVectorOps::scale (out[c], g, n);
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float g = gain.getNext();
        out[0][i] = in[0][i] * g;
        out[1][i] = in[1][i] * g;
    }
}

void MixableChannelGain::adjustVolume (float volume)
{
    gain.setTarget (juce::jlimit (lowerBound, upperBound, volume));
}

//==============================================================================
void Panning::setPan (float newPan)
{
    newPan = juce::jlimit (-100.0f, 100.0f, newPan);
    pan = newPan;
    // Panning to one side lowers only the other side: -50 gives left 1 and right 0.5; +30 gives
    // left 0.7 and right 1.
    if (newPan <= 0.0f)
    {
        leftGain.setTarget (1.0f);
        rightGain.setTarget (1.0f + newPan / 100.0f);
    }
    else
    {
        leftGain.setTarget (1.0f - newPan / 100.0f);
        rightGain.setTarget (1.0f);
    }
}

void Panning::setPanSampleRate (float rate)
{
    leftGain.setRampLength (VKRamp::lengthOf (panRampTime, rate));
    rightGain.setRampLength (VKRamp::lengthOf (panRampTime, rate));
}

void Panning::applyPan (int n, float* const* channels) noexcept
{
    // Each ramp covers one channel: the left one at channels, the right one at channels + 1.
    leftGain.apply (n, channels, 1);
    rightGain.apply (n, channels + 1, 1);
}

void Panning::finishPan() noexcept
{
    leftGain.jumpToTarget();
    rightGain.jumpToTarget();
}

//==============================================================================
void MixableChannelInversion::setInverted (bool inv)
{
    // An unchanged value leaves a running ramp alone instead of retargeting it.
    if (inverted.load() == inv)
        return;
    inverted.exchange (inv);
    sign.setTarget (inv ? -1.0f : 1.0f);
}

void MixableChannelInversion::setInversionSampleRate (float rate)
{
    sign.setRampLength (VKRamp::lengthOf (inversionRampTime, rate));
}

void MixableChannelInversion::applySign (int n, float* const* channels) noexcept
{
    sign.apply (n, channels, 2);
}

//==============================================================================
AmpHistory::AmpHistory()
{
    for (int k = 0; k < 4; ++k)
    {
        // resetPeak is 10^-3.5, which is -70 dB, and peaks only rise from it.
        peaks[k] = resetPeak;
        levels[k] = -70.0f;
    }
}

void AmpHistory::updateMeter (int k, const float* x, int n) noexcept
{
    // The plain load skips the exchange when no reset is pending; the exchange lets only one
    // update carry out each request.
    if (resetPending.load (std::memory_order_acquire) && resetPending.exchange (false, std::memory_order_acq_rel))
    {
        for (int e = 0; e < 4; ++e)
        {
            peaks[e] = resetPeak;
            counters[e] = 0;
            levels[e].store (-70.0f, std::memory_order_relaxed);
        }
    }

    if (! metering.load (std::memory_order_relaxed) || n <= 0)
        return;

    for (int i = 0; i < n; ++i)
    {
        const float a = std::abs (x[i]);
        if (a > peaks[k])
            peaks[k] = a;

        // The first period samples only count; the next one publishes the level and starts the
        // peak again from the floor.
        if (counters[k] < period)
        {
            ++counters[k];
            continue;
        }

        float level = -100.0f;
        // Because peaks never drop below resetPeak, this yields at least -70 dB and the -100 floor
        // is not reached.
        if (peaks[k] > 0.0f)
            level = std::max (20.0f * std::log10 (peaks[k]), -100.0f);
        levels[k].store (level, std::memory_order_relaxed);
        peaks[k] = resetPeak;
        counters[k] = 0;
    }
}

void AmpHistory::stopMetering() noexcept
{
    metering = false;
    for (auto& level : levels)
        level.store (-70.0f, std::memory_order_relaxed);
    resetPending.store (true, std::memory_order_release);
}

//==============================================================================
MixableChannel::MixableChannel()
    : leftBuffer ((size_t) maxBlock, 0.0f), rightBuffer ((size_t) maxBlock, 0.0f)
{
}

void MixableChannel::setOn (bool newOn)
{
    if (on.load() == newOn)
        return;

    on.exchange (newOn);
    if (newOn)
    {
        fadeOut.cancel();
        fadeIn.start();
    }
    else
    {
        fadeOut.start();
        fadeIn.cancel();
    }
}

void MixableChannel::preprocess (int n, const float* const* in)
{
    // Clamped so the fixed 512-sample buffers are never overrun.
    n = std::min (n, maxBlock);
    // Cleared below only when the channel is off and its fade-out has finished.
    outputReady = true;
    float* buffers[] = { leftBuffer.data(), rightBuffer.data() };
    juce::dsp::AudioBlock<float> block (buffers, 2, (size_t) n);

    if (on.load (std::memory_order_acquire))
    {
        // The gain copies the input into the channel's buffers, so doProcess works in place
        // without touching the input.
        applyGain (n, in, buffers);
        doProcess (n, buffers);
        if (fadeIn.isRunning())
            fadeIn.processStereo (block, n);
        return;
    }

    // Off with no fade running: nothing is rendered, and process adds nothing.
    if (! fadeOut.isRunning())
    {
        outputReady = false;
        return;
    }

    applyGain (n, in, buffers);
    doProcess (n, buffers);
    fadeOut.processStereo (block, n);
}

void MixableChannel::process (int n, float* const* out)
{
    if (! outputReady)
        return;
    n = std::min (n, maxBlock);
    // Adds rather than copies, so several channels sum into the same output.
    VKVectorOps::add (out[0], leftBuffer.data(), n);
    VKVectorOps::add (out[1], rightBuffer.data(), n);
}

void MixableChannel::process (int n, float* out)
{
    if (! outputReady)
        return;
    // The mono form adds only the left buffer.
    VKVectorOps::add (out, leftBuffer.data(), std::min (n, maxBlock));
}

void MixableChannel::setSampleRate (float rate)
{
    fadeOut.setSampleRate (rate);
    fadeIn.setSampleRate (rate);
    gain.setRampLength (VKRamp::lengthOf (rampTime, rate));
}

void MixableChannel::reset()
{
    // With the fade-out cancelled, an off channel produces no output from its next block.
    fadeOut.cancel();
}

void MixableChannel::finishTransitions() noexcept
{
    fadeIn.cancel();
    fadeOut.cancel();
    gain.jumpToTarget();
    // The base's own transitions end after the channel's fades and gain.
    AmpProcessor::finishTransitions();
}
