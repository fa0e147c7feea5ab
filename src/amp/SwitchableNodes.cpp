/*
 * Lets audio processors change what runs without a click. SwitchableAmpProcessor fades its
 * children's processed signal in or out against the dry input. AudioNodeSwitcher runs an old and a
 * new alternative side by side: it warms the new one up, then cross-fades from old to new.
 * SwitchableNodes keeps a list of alternatives and hands each change to its switcher.
 * VKOverSamplingProcessor runs an inner node on audio upsampled four times. Control calls publish
 * their state through atomics, and the audio thread reads them at each block; the work goes in
 * chunks of at most 512 samples, so the fixed scratch buffers always hold one.
 */
#include "amp/SwitchableNodes.h"

#include "amp/VKVectorOps.h"

#include <cmath>
#include <limits>

// Both scratch buffers are sized once to maxFrame, so the audio path never allocates.
SwitchableAmpProcessor::SwitchableAmpProcessor (bool)
    : work0 ((size_t) maxFrame, 0.0f), work1 ((size_t) maxFrame, 0.0f)
{
}

void SwitchableAmpProcessor::setEnabled (bool on)
{
    // A call that repeats the present state returns here, so it cannot restart a cross-fade
    // already under way.
    if (on == enabled.load (std::memory_order_acquire))
        return;

    // Switching off arms the one-time reset that processFrame runs once the fade has ended. It is
    // cleared before the release store of enabled, so a thread that sees the new state also sees
    // the reset pending.
    if (! on)
        resetDone.store (false, std::memory_order_release);
    enabled.store (on, std::memory_order_release);
    crossFade.start();
}

void SwitchableAmpProcessor::process (int numSamples, float* samples)
{
    // Splits a host block into chunks the work buffers can hold, e.g. 1200 samples run as 512, 512
    // and 176.
    for (int offset = 0; offset < numSamples; offset += maxFrame)
        processFrame (std::min (maxFrame, numSamples - offset), samples + offset);
}

void SwitchableAmpProcessor::process (int numSamples, float* const* channels)
{
    for (int offset = 0; offset < numSamples; offset += maxFrame)
    {
        float* chunk[] = { channels[0] + offset, channels[1] + offset };
        processFrame (std::min (maxFrame, numSamples - offset), chunk);
    }
}

void SwitchableAmpProcessor::processFrame (int n, float* buffer)
{
    // Clamped again because processFrame is public and may be called directly with a longer block.
    n = std::min (n, maxFrame);
    const bool on = enabled.load (std::memory_order_acquire);

    if (crossFade.isRunning())
    {
        // During a fade, work0 ends up holding the signal being faded to and buffer the one being
        // faded from. Switching on, the children process the copy and buffer stays dry. Switching
        // off, the children process buffer and the copy stays dry. So one call, with work0 as
        // input and buffer as output, serves both directions.
        VKVectorOps::copy (work0.data(), buffer, n);
        AmpProcessor::process (n, on ? work0.data() : buffer);

        const float* in[] = { work0.data() };
        float* out[] = { buffer };
        crossFade.processFrom (n, in, out, 1, 0);
        return;
    }

    if (on)
    {
        AmpProcessor::process (n, buffer);
        return;
    }

    // After a fade to off, the children are reset exactly once; the exchange lets only the first
    // chunk do it. From then on a disabled processor leaves the buffer untouched and costs almost
    // nothing.
    if (! resetDone.exchange (true, std::memory_order_acq_rel))
        reset();
}

void SwitchableAmpProcessor::processFrame (int n, float* const* buffers)
{
    n = std::min (n, maxFrame);
    const bool on = enabled.load (std::memory_order_acquire);

    if (crossFade.isRunning())
    {
        VKVectorOps::copy (work0.data(), buffers[0], n);
        VKVectorOps::copy (work1.data(), buffers[1], n);
        float* work[] = { work0.data(), work1.data() };
        // Same scheme as the mono frame, with one work buffer per channel.
        AmpProcessor::process (n, on ? work : buffers);
        crossFade.process (n, work, buffers);
        return;
    }

    if (on)
    {
        AmpProcessor::process (n, buffers);
        return;
    }

    if (! resetDone.exchange (true, std::memory_order_acq_rel))
        reset();
}

void SwitchableAmpProcessor::setSampleRate (float rate)
{
    crossFade.setSampleRate (rate);
    AmpProcessor::setSampleRate (rate);
}

void SwitchableAmpProcessor::reset()
{
    // Cancelling the fade leaves the processor fully in its enabled state, with no blend left over
    // from before the reset.
    AmpProcessor::reset();
    crossFade.cancel();
}

void SwitchableAmpProcessor::finishTransitions() noexcept
{
    // Switched off, the next chunk still resets the children once.
    crossFade.cancel();
    AmpProcessor::finishTransitions();
}

//==============================================================================
AudioNodeSwitcher::AudioNodeSwitcher()
    : left ((size_t) SwitchableAmpProcessor::maxFrame, 0.0f), right ((size_t) SwitchableAmpProcessor::maxFrame, 0.0f)
{
}

void AudioNodeSwitcher::arm (AmpProcessor* from, AmpProcessor* to) noexcept
{
    // Both nodes are stored before the count returns to 0, the value isBusy and advanceWarmUp act
    // on. The fade position restarts so the coming cross-fade begins from the old node.
    newNode.store (to, std::memory_order_release);
    oldNode.store (from, std::memory_order_release);
    warmUpCount.exchange (0);
    crossFade.setPosition (0);
}

void AudioNodeSwitcher::finish() noexcept
{
    // A count of -1 means no warm-up. With the fade cancelled as well, isBusy turns false and
    // SwitchableNodes runs the current node alone.
    warmUpCount.store (-1, std::memory_order_release);
    crossFade.cancel();
}

int AudioNodeSwitcher::advanceWarmUp (int n) noexcept
{
    // Returns -1 while the warm-up lasts and 0 once it is over. In the block where it ends, it
    // returns the sample at which the fade starts. E.g. at 44.1 kHz the length is 4410: eight
    // 512-sample blocks bring the count to 4096, and the ninth has 314 left, so the fade starts at
    // sample 314.
    int c = warmUpCount.load (std::memory_order_acquire);
    if (c < 0)
        return 0;

    const int remaining = warmUpLength - c;
    if (remaining > n)
    {
        warmUpCount.fetch_add (n);
        return -1;
    }

    // A new switch armed meanwhile restarts the warm-up instead of ending it.
    if (! warmUpCount.compare_exchange_strong (c, -1))
        return -1;
    // When remaining equals the block length exactly, this returns n; process then skips the fade
    // for this block, and it starts at sample 0 of the next.
    return std::max (remaining, 0);
}

void AudioNodeSwitcher::process (int n, float* buffer)
{
    n = std::min (n, SwitchableAmpProcessor::maxFrame);
    auto* to = newNode.load (std::memory_order_acquire);
    auto* from = oldNode.load (std::memory_order_acquire);
    // Without both nodes, the buffer passes through unchanged.
    if (to == nullptr || from == nullptr)
        return;

    // Both nodes run every block, the new one on a copy and the old one in place, so each keeps a
    // continuous state through warm-up and fade.
    VKVectorOps::copy (left.data(), buffer, n);
    to->process (n, left.data());
    from->process (n, buffer);

    const int s = advanceWarmUp (n);
    // During warm-up the old node alone is heard.
    if (s < 0 || s >= n)
        return;

    const float* in[] = { left.data() };
    float* out[] = { buffer };
    crossFade.processFrom (n, in, out, 1, s);
}

void AudioNodeSwitcher::process (int n, float* const* buffers)
{
    n = std::min (n, SwitchableAmpProcessor::maxFrame);
    auto* to = newNode.load (std::memory_order_acquire);
    auto* from = oldNode.load (std::memory_order_acquire);
    if (to == nullptr || from == nullptr)
        return;

    VKVectorOps::copy (left.data(), buffers[0], n);
    VKVectorOps::copy (right.data(), buffers[1], n);
    float* copyOf[] = { left.data(), right.data() };
    to->process (n, copyOf);
    from->process (n, buffers);

    const int s = advanceWarmUp (n);
    if (s < 0 || s >= n)
        return;

    crossFade.processFrom (n, copyOf, buffers, 2, s);
}

void AudioNodeSwitcher::setSampleRate (float rate)
{
    // The warm-up lasts 0.1 s: 4410 samples at 44.1 kHz, 4800 at 48 kHz.
    warmUpLength = static_cast<int> (0.1f * rate);
    crossFade.setSampleRate (rate);
}

//==============================================================================
SwitchableNodes::SwitchableNodes (const std::vector<AmpProcessor*>& alternatives)
    : nodes (alternatives)
{
}

void SwitchableNodes::selectNode (int i)
{
    const int cur = current.load (std::memory_order_acquire);
    if (i == cur)
        return;

    previous.store (cur, std::memory_order_release);

    // With no valid current node, as on the first selection while current is -1, the index takes
    // effect at once with no fade and no reset of a previous node.
    if (cur < 0 || cur >= (int) nodes.size())
    {
        current.store (i, std::memory_order_release);
        return;
    }

    switcher.arm (nodes[(size_t) cur], nodes[(size_t) i]);
    current.store (i, std::memory_order_release);
    // Cleared last, so resetPreviousOnce resets the old node once the switch this call armed has
    // finished.
    previousResetDone.store (false, std::memory_order_release);
}

void SwitchableNodes::resetPreviousOnce()
{
    // A switch armed while this block ran still needs the node it fades out from.
    if (previousResetDone.load (std::memory_order_acquire) || switcher.isBusy())
        return;

    const int prev = previous.load (std::memory_order_acquire);
    // After a first selection previous is -1, so nothing is reset and the flag stays false.
    if (prev >= 0 && prev < (int) nodes.size())
    {
        nodes[(size_t) prev]->reset();
        previousResetDone.store (true, std::memory_order_release);
    }
}

void SwitchableNodes::process (int n, float* samples)
{
    // While busy, the switcher runs both the old and the new node. Running current here as well
    // would advance its state twice in one block.
    if (switcher.isBusy())
    {
        switcher.process (n, samples);
        return;
    }

    const int cur = current.load (std::memory_order_acquire);
    if (cur >= 0 && cur < (int) nodes.size())
        nodes[(size_t) cur]->process (n, samples);

    resetPreviousOnce();
}

void SwitchableNodes::process (int n, float* const* channels)
{
    if (switcher.isBusy())
    {
        switcher.process (n, channels);
        return;
    }

    const int cur = current.load (std::memory_order_acquire);
    if (cur >= 0 && cur < (int) nodes.size())
        nodes[(size_t) cur]->process (n, channels);

    resetPreviousOnce();
}

void SwitchableNodes::setSampleRate (float rate)
{
    for (auto* node : nodes)
        node->setSampleRate (rate);
    // The switcher derives its warm-up length from the rate.
    switcher.setSampleRate (rate);
}

void SwitchableNodes::reset()
{
    for (auto* node : nodes)
        node->reset();
}

void SwitchableNodes::finishTransitions() noexcept
{
    switcher.finish();
    for (auto* node : nodes)
        node->finishTransitions();
}

//==============================================================================
VKOverSamplingProcessor::VKOverSamplingProcessor (AmpProcessor* innerNode)
    : inner (innerNode)
{
    addSubProcessor (inner);
    // The inner node runs at 176400 Hz, four times 44100, until setSampleRate passes the host
    // rate.
    inner->setSampleRate (176400.0f);
}

void VKOverSamplingProcessor::process (int numSamples, float* samples)
{
    for (int offset = 0; offset < numSamples; offset += maxBlock)
    {
        const int n = std::min (maxBlock, numSamples - offset);
        float* ch[] = { samples + offset };
        // Each chunk of n host samples becomes 4n upsampled ones, which the inner node takes in
        // pieces of at most 512. E.g. 512 host samples give 2048, run as four pieces; processDown
        // then writes the result back into the host buffer in place.
        oversampler.processUp (ch, 1, n);

        auto* x = oversampler.getUpsampled (0);
        const int total = n * 4;
        for (int pos = 0; pos < total; pos += maxBlock)
            inner->process (std::min (maxBlock, total - pos), x + pos);

        oversampler.processDown (ch, 1, n);
    }
}

void VKOverSamplingProcessor::process (int numSamples, float* const* channels)
{
    for (int offset = 0; offset < numSamples; offset += maxBlock)
    {
        const int n = std::min (maxBlock, numSamples - offset);
        float* ch[] = { channels[0] + offset, channels[1] + offset };
        oversampler.processUp (ch, 2, n);

        auto* l = oversampler.getUpsampled (0);
        auto* r = oversampler.getUpsampled (1);
        const int total = n * 4;
        for (int pos = 0; pos < total; pos += maxBlock)
        {
            float* chunk[] = { l + pos, r + pos };
            inner->process (std::min (maxBlock, total - pos), chunk);
        }

        oversampler.processDown (ch, 2, n);
    }
}

void VKOverSamplingProcessor::setSampleRate (float rate)
{
    // Only a changed rate re-rates the inner node, but reset runs either way and clears both the
    // oversampler and the inner state.
    if (std::abs (rate - sampleRate) > std::numeric_limits<float>::epsilon())
    {
        sampleRate = rate;
        inner->setSampleRate (4.0f * rate);
    }
    reset();
}

void VKOverSamplingProcessor::reset()
{
    oversampler.reset();
    inner->reset();
}
