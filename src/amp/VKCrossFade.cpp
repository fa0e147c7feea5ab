/*
 * Gain tables for fade-ins, fade-outs and cross-fades, rebuilt whenever the length changes. A
 * shared atomic position is set to 0 by start(), and take() advances it by the part of each block
 * still inside the fade. Once the table is used up, take() sets the position to -1, and processing
 * then returns early. The cross-fade weights outgoing by the falling table and incoming by the
 * rising one, and copies incoming over the rest of the block in which the fade ends.
 */
#include "amp/VKCrossFade.h"

#include "amp/VKVectorOps.h"

#include <cmath>
#include <stdexcept>

VKFade::VKFade (float seconds, FadeType type_) noexcept
    : length (static_cast<int> (seconds * 44100.0f)), time (seconds), type (type_)
{
}

void VKFade::fillRising (std::vector<float>& table, int n, FadeType type)
{
    fillTable (table, n, type, true);
}

void VKFade::fillFalling (std::vector<float>& table, int n, FadeType type)
{
    fillTable (table, n, type, false);
}

void VKFade::fillTable (std::vector<float>& table, int n, FadeType type, bool rising)
{
    // Any other type leaves the table as it was, size included.
    if (type != Linear && type != Decibel)
        return;

    table.resize ((size_t) std::max (n, 0));
    if (n <= 0)
        return;

    if (type == Linear)
    {
        // A one-entry table would divide by zero; it holds the fade's end value.
        if (n == 1)
        {
            table[0] = rising ? 1.0f : 0.0f;
            return;
        }
        // Endpoints are included: n = 5 gives 0, 0.25, 0.5, 0.75, 1 rising and the reverse
        // falling.
        const auto step = static_cast<float> (1.0 / (n - 1));
        for (int k = 0; k < n; ++k)
            table[(size_t) k] = static_cast<float> (rising ? k : n - 1 - k) * step;
        return;
    }

    // Steps evenly in dB from -180 to 0, or back, and converts by 10^(dB/20): n = 3 gives about
    // 1e-9, 3.2e-5 and 1.
    const float step = 180.0f / static_cast<float> (n - 1);
    float level = rising ? -180.0f : 0.0f;
    for (int k = 0; k < n; ++k)
    {
        table[(size_t) k] = std::pow (10.0f, static_cast<float> (static_cast<double> (level) * 0.05));
        level += rising ? step : -step;
    }
}

void VKFade::setFadeTime (float seconds)
{
    time = seconds;
    length = std::max (0, static_cast<int> (seconds * sampleRate));
    // The rate is unchanged, so updateLength returns early and keeps the new length without its
    // 2-sample check. The subclass's setSampleRate then rebuilds the tables at that length.
    setSampleRate (sampleRate);
}

bool VKFade::updateLength (float rate)
{
    if (rate == sampleRate)
        return false;

    sampleRate = rate;
    // 0.4 s at 48000 Hz gives 19200 entries. The new rate is already stored when the range error
    // is thrown.
    length = static_cast<int> (rate * time);
    if (length < 2)
        throw std::range_error ("crossFade, the time is too small!");
    return true;
}

VKFade::Span VKFade::take (int n) noexcept
{
    const int pos = position.load (std::memory_order_acquire);
    if (pos < 0)
        return { -1, 0 };

    // The tables may have shrunk under a running fade; never read past their end.
    const int tableLength = std::min (length, (int) gains.size());
    // Returns a valid first with count 0, so callers treat the whole block as past the fade.
    if (pos >= tableLength)
    {
        position.store (-1, std::memory_order_release);
        return { pos, 0 };
    }

    // Example: table 100, position 90, n 32 gives k = 10; the span is {90, 10} and the position
    // becomes -1.
    const int k = std::max (0, std::min (n, tableLength - pos));
    const int next = pos + k;
    position.store (next < tableLength ? next : -1, std::memory_order_release);
    return { pos, k };
}

//==============================================================================
VKFadeIn::VKFadeIn (float seconds, FadeType t) : VKFade (seconds, t)
{
    fillRising (gains, length, type);
}

void VKFadeIn::setSampleRate (float rate)
{
    updateLength (rate);
    // The table is rebuilt even when the rate is the same, which setFadeTime relies on.
    fillRising (gains, length, type);
}

void VKFadeIn::processStereo (juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    const auto span = take (numSamples);
    if (span.first < 0)
        return;

    for (size_t c = 0; c < std::min<size_t> (2, block.getNumChannels()); ++c)
        VKVectorOps::multiply (block.getChannelPointer (c), gains.data() + span.first, span.count);
}

//==============================================================================
VKFadeOut::VKFadeOut (float seconds, FadeType t) : VKFade (seconds, t)
{
    fillFalling (gains, length, type);
}

void VKFadeOut::setSampleRate (float rate)
{
    updateLength (rate);
    fillFalling (gains, length, type);
}

void VKFadeOut::processStereo (juce::dsp::AudioBlock<float>& block, int numSamples) noexcept
{
    const auto span = take (numSamples);
    if (span.first < 0)
        return;

    for (size_t c = 0; c < std::min<size_t> (2, block.getNumChannels()); ++c)
    {
        auto* x = block.getChannelPointer (c);
        VKVectorOps::multiply (x, gains.data() + span.first, span.count);
        if (numSamples > span.count)
            VKVectorOps::clear (x + span.count, numSamples - span.count);
    }
}

//==============================================================================
VKCrossFade::VKCrossFade (float seconds, FadeType t) : VKFade (seconds, t)
{
    fillRising (gains, length, type);
    fillFalling (outGains, length, type);
}

void VKCrossFade::setSampleRate (float rate)
{
    updateLength (rate);
    fillRising (gains, length, type);
    fillFalling (outGains, length, type);
}

void VKCrossFade::process (int numSamples, float* const* incoming, float* const* outgoing) noexcept
{
    const auto span = take (numSamples);
    if (span.first < 0)
        return;

    for (int c = 0; c < 2; ++c)
    {
        // incoming is scaled in place, so afterwards it no longer holds the raw samples.
        VKVectorOps::multiply (incoming[c], gains.data() + span.first, span.count);
        VKVectorOps::multiply (outgoing[c], outGains.data() + span.first, span.count);
        VKVectorOps::add (outgoing[c], incoming[c], span.count);
        if (numSamples > span.count)
            VKVectorOps::copy (outgoing[c] + span.count, incoming[c] + span.count, numSamples - span.count);
    }
}

void VKCrossFade::processFrom (int numSamples, const float* const* incoming, float* const* outgoing, int numChannels, int startSample) noexcept
{
    if (startSample >= numSamples)
        return;

    // Only frames from startSample on advance the fade: startSample 100 of 512 takes at most 412
    // entries.
    const int n = numSamples - startSample;
    const auto span = take (n);
    if (span.first < 0)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        const float* in = incoming[c] + startSample;
        float* out = outgoing[c] + startSample;
        for (int j = 0; j < span.count; ++j)
            out[j] = out[j] * outGains[(size_t) (span.first + j)] + in[j] * gains[(size_t) (span.first + j)];
        if (n > span.count)
            VKVectorOps::copy (out + span.count, in + span.count, n - span.count);
    }
}

void VKCrossFade::processMono (const juce::dsp::AudioBlock<float>& incoming, juce::dsp::AudioBlock<float>& outgoing, int startSample) noexcept
{
    const float* in[] = { incoming.getChannelPointer (0) };
    float* out[] = { outgoing.getChannelPointer (0) };
    // The block length comes from incoming; outgoing must be at least that long.
    processFrom ((int) incoming.getNumSamples(), in, out, 1, startSample);
}
