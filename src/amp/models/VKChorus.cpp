/*
 * Wraps the library chorus so that each instance tunes its modulators against its own sample rate,
 * and hands rate and depth changes from the control side to the audio side through atomics. The
 * setters store a value and raise pending. applyPending runs at the start of each block and on a
 * rate change: it clears the flag and pushes both values into the library object. Each block adds
 * half of each delay line's output to the dry signal.
 */
#include "amp/models/VKChorus.h"

#include <stk/Chorus.h>

#include <algorithm>

// The library chorus, with its modulators tuned against this instance's own rate.
class VKChorus::Lines : public stk::Chorus
{
public:
    // The modulators ignore the library's process-wide rate change so that only tune() sets their
    // step. An effect mix of 1 makes tick return the wet line alone.
    Lines() : stk::Chorus (VKChorus::baseDelay)
    {
        for (auto& m : mods_)
            m.ignoreSampleRateChange (true);
        setEffectMix (1.0);
    }

    void tune (double frequency, double rate)
    {
        // The sine table is read at TABLE_SIZE × f / rate entries per sample.
        mods_[0].setRate ((double) TABLE_SIZE * frequency / rate);
        // The second line sweeps 1.1111 times faster than the first, so the two lines drift
        // against each other.
        mods_[1].setRate ((double) TABLE_SIZE * (frequency * VKChorus::secondModulatorRatio) / rate);
    }
};

VKChorus::VKChorus() : chorus (std::make_unique<Lines>())
{
    chorus->setModDepth (0.05);
    chorus->tune (0.1f, sampleRate);
}

VKChorus::~VKChorus() = default;

float VKChorus::speedToFrequency (float value) noexcept
{
    // Example: a value of 5 gives 5 × 0.0299 + 0.001 = 0.1505 Hz, and 10 gives 0.3 Hz. Negative
    // values clamp to 0.001 Hz.
    const double f = (double) value * 0.1 * 0.299 + 0.001;
    return std::clamp ((float) f, 0.001f, 0.3f);
}

float VKChorus::depthFromKnob (float value) noexcept
{
    return std::clamp (value * 0.03f, 0.0f, 0.3f);
}

void VKChorus::setModFrequency (float hz) noexcept
{
    modFrequency.store (hz);
    pending.store (true, std::memory_order_release);
}

void VKChorus::setModDepth (float depth) noexcept
{
    modDepth.store (depth);
    pending.store (true, std::memory_order_release);
}

void VKChorus::applyPending() noexcept
{
    // The flag is cleared before the values are read. A setter that lands during the update raises
    // it again, so its value is applied next block and not lost.
    if (! pending.exchange (false, std::memory_order_acq_rel))
        return;
    chorus->setModDepth (modDepth.load());
    chorus->tune (modFrequency.load(), sampleRate);
}

void VKChorus::process (int numSamples, float* samples)
{
    applyPending();
    for (int i = 0; i < numSamples; ++i)
        samples[i] += 0.5f * (float) chorus->tick (samples[i]);
}

void VKChorus::process (int numSamples, float* const* channels)
{
    applyPending();
    for (int i = 0; i < numSamples; ++i)
    {
        // Only the left input feeds the lines. lastOut(0) and lastOut(1) are the two lines'
        // outputs, so the right channel gets its own dry input plus the second line.
        chorus->tick (channels[0][i]);
        channels[0][i] += 0.5f * (float) chorus->lastOut (0);
        channels[1][i] += 0.5f * (float) chorus->lastOut (1);
    }
}

void VKChorus::setSampleRate (float rate)
{
    // Zero, negative and NaN rates all fail this test and are ignored.
    if (! (rate > 0.0f))
        return;
    sampleRate = rate;
    pending.store (true, std::memory_order_release);
    applyPending();
}

void VKChorus::reset()
{
    chorus->clear();
}
