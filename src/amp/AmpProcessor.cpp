/*
 * Amp-chain building blocks: AmpProcessor nodes form a tree, and each one passes processing, rate
 * changes, resets and transition ends down to the children given to addSubProcessor. VKRamp moves
 * a gain toward a target requested through an atomic. GainHelperV2 maps a knob through three
 * points, either linearly or in decibels. Controls tell their target processors when their value
 * changes. A gain wrapper adds its knobs' rebased map values to a base level, and the sum, passed
 * through vkDbToGain, becomes its gain block's target. MasterControl is a control that drives its
 * own wrapper, and an extra gain shifts the map that wrapper uses.
 */
#include "amp/AmpProcessor.h"

#include "amp/VKRBJBiquad.h"
#include "amp/VKVectorOps.h"

#include <cmath>

//==============================================================================
VKRamp::VKRamp (float initial, int rampLengthInSamples) noexcept
    : requested (initial), rampLength (rampLengthInSamples)
{
    // The length is set first, then the value snaps to initial, so no ramp runs at the start.
    value.reset (rampLengthInSamples);
    value.setCurrentAndTargetValue (initial);
}

void VKRamp::setRampLength (int samples) noexcept
{
    rampLength = samples;
    // The latest requested value is snapped to before the new length is set, so a ramp in progress
    // ends at once.
    value.setCurrentAndTargetValue (requested.load (std::memory_order_acquire));
    value.reset (samples);
}

void VKRamp::jumpToTarget() noexcept
{
    value.setCurrentAndTargetValue (requested.load (std::memory_order_acquire));
}

void VKRamp::apply (int n, float* const* ch, int numChannels) noexcept
{
    update();

    // Once the ramp has ended the block is scaled by one constant, and unity gain skips the pass
    // entirely.
    if (! value.isSmoothing())
    {
        const auto g = value.getTargetValue();
        if (g != 1.0f)
            for (int c = 0; c < numChannels; ++c)
                VKVectorOps::scale (ch[c], g, n);
        return;
    }

    // While ramping, each frame takes one value for all channels, so the channels stay matched.
    for (int i = 0; i < n; ++i)
    {
        const auto g = value.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            ch[c][i] *= g;
    }
}

//==============================================================================
void AmpProcessor::process (int numSamples, float* samples)
{
    for (auto* child : children)
        child->process (numSamples, samples);
}

void AmpProcessor::process (int numSamples, float* const* channels)
{
    // Neighbouring biquads run together, as their own passes one after the other would.
    constexpr size_t maxRun = 8;
    const size_t count = children.size();
    for (size_t k = 0; k < count;)
    {
        BiquadFilter* run[maxRun];
        size_t n = 0;
        // A run gathers up to eight neighbouring children that offer a stereo biquad and stops at
        // the first that offers none. With children A and B as biquads and C not, A and B run in
        // series, k becomes 2, and C then runs alone.
        while (n < maxRun && k + n < count && (run[n] = children[k + n]->readyStereoBiquad()) != nullptr)
            ++n;
        if (n >= 2)
        {
            BiquadFilter::processInSeries (run, (int) n, numSamples, channels);
            k += n;
            continue;
        }
        children[k]->process (numSamples, channels);
        ++k;
    }
}

void AmpProcessor::setSampleRate (float rate)
{
    // An unchanged rate returns early, so the children are not called.
    if (rate == sampleRate)
        return;

    sampleRate = rate;
    for (auto* child : children)
        child->setSampleRate (rate);
}

void AmpProcessor::reset()
{
    for (auto* child : children)
        child->reset();
}

void AmpProcessor::finishTransitions() noexcept
{
    for (auto* child : children)
        child->finishTransitions();
}

void AmpProcessor::addSubProcessor (AmpProcessor* child)
{
    children.push_back (child);
    child->parent = this;
}

//==============================================================================
float GainHelperV2::toDb (float y) noexcept
{
    // Zero and negative gains, and any gain below 1e-5, floor at -100 dB.
    if (y <= 0.0f)
        return -100.0f;
    return std::max (20.0f * std::log10 (y), -100.0f);
}

GainHelperV2::GainHelperV2 (float x0_, float y0_, float x1_, float y1_, float x2_, float y2_) noexcept
    : x0 (x0_), x1 (x1_), x2 (x2_), y0 (y0_), y1 (y1_), y2 (y2_)
{
    // The differences and the dB values are cached, so linear and geometric need no logarithms.
    dx1 = x1 - x0;
    dx2 = x2 - x1;
    dy1 = y1 - y0;
    dy2 = y2 - y1;
    db0 = toDb (y0);
    db1 = toDb (y1);
    ddb1 = db1 - db0;
    ddb2 = toDb (y2) - db1;
}

// The tests run in this order so that a zero-width segment is never divided by.
float GainHelperV2::linear (float v) const noexcept
{
    if (v <= x0) return y0;
    if (v >= x2) return y2;
    // With points (0, 0.5), (5, 1), (10, 2), an input of 2.5 gives 0.5 + 2.5 / 5 * 0.5 = 0.75.
    if (v <= x1) return y0 + (v - x0) / dx1 * dy1;
    return y1 + (v - x1) / dx2 * dy2;
}

float GainHelperV2::geometric (float v) const noexcept
{
    if (v <= x0) return y0;
    if (v >= x2) return y2;

    // The same points interpolated in dB: 2.5 gives about -3 dB, that is about 0.707.
    const auto d = v <= x1 ? db0 + (v - x0) / dx1 * ddb1
                           : db1 + (v - x1) / dx2 * ddb2;
    return d > -100.0f ? std::pow (10.0f, d / 20.0f) : 0.0f;
}

GainHelperV2 GainHelperV2::rebased() const noexcept
{
    // The middle value becomes 0 and the ends become offsets from it, so a knob at its middle
    // position adds nothing: 0.5, 1, 2 become -0.5, 0, 1.
    return { x0, y0 - y1, x1, 0.0f, x2, y2 - y1 };
}

GainHelperV2 GainHelperV2::shifted (float dy) const noexcept
{
    return { x0, y0 + dy, x1, y1 + dy, x2, y2 + dy };
}

float vkSumLinear (const std::vector<KnobEntry>& entries) noexcept
{
    float sum = 0.0f;
    for (const auto& e : entries)
        sum += e.map.linear (e.knob->getValue());
    return sum;
}

float vkSumGeometricOffsets (const std::vector<KnobEntry>& entries) noexcept
{
    float sum = 0.0f;
    // Subtracting y1 leaves only each knob's move away from its middle value.
    for (const auto& e : entries)
        sum += e.map.geometric (e.knob->getValue()) - e.map.y1;
    return sum;
}

//==============================================================================
void SingleValueControl::setValue (float newValue)
{
    value = newValue;

    // The value is stored before the targets are told, because each target recomputes from the
    // controls.
    for (auto* target : targets)
        if (target != nullptr)
            target->updateFromControls();
}

void SingleValueControl::addTarget (AmpProcessor* target)
{
    // A target added twice is kept only once, so it updates once per change.
    targets.addIfNotAlreadyThere (target);
}

//==============================================================================
void VKAmpGain::setSampleRate (float rate)
{
    sampleRate = rate;
    // A ramp lasts a tenth of a second: at 48000 Hz that is 4800 samples.
    setRampLength (static_cast<int> (std::floor (static_cast<double> (rate) * static_cast<double> (0.1f))));
}

void VKAmpGain::process (int numSamples, float* samples)
{
    float* ch[] = { samples };
    apply (numSamples, ch, 1);
}

void VKAmpGain::process (int numSamples, float* const* channels)
{
    apply (numSamples, channels, 2);
}

void VKAmpGain::finishTransitions() noexcept
{
    jumpToTarget();
    AmpProcessor::finishTransitions();
}

//==============================================================================
VKAmpGainWrap::VKAmpGainWrap (SingleValueControl* knob, GainHelperV2 map)
    : baseGain (map.y1)
{
    // The knob gets the rebased map and its first gain is set before the gain block becomes a
    // child. With points 0.5, 1, 2 and the knob at the top, the sum is 1 + 1 = 2.
    entries.push_back ({ knob, map.rebased() });
    knob->addTarget (this);
    updateGainFromControls();
    addSubProcessor (&gain);
}

void VKAmpGainWrap::updateGainFromControls()
{
    gain.setTarget (vkDbToGain (baseGain + vkSumLinear (entries)));
}

//==============================================================================
MasterControl::MasterControl (GainHelperV2 map, float initialValue)
    : SingleValueControl (initialValue),
      gainWrap (this, map),
      storedMap (map.rebased())
{
    addSubProcessor (&gainWrap.getGainBlock());
}

void MasterControl::setValue (float newValue)
{
    // This replaces the base setValue: no loop over targets, only this control's own wrapper
    // updates.
    value = newValue;
    applyGain();
}

void MasterControl::setExtraGain (float db)
{
    // The shift always starts from the stored map, so calls do not add up: setting 3 dB twice
    // gives +3 dB, not +6 dB.
    gainWrap.getEntries().front().map = storedMap.shifted (db);
    applyGain();
}

void MasterControl::applyGain()
{
    gainWrap.updateGainFromControls();
}
