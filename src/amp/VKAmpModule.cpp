#include "amp/VKAmpModule.h"

#include "amp/VKVectorOps.h"
#include "base/VKPluginExtAPI.h"

#include <cmath>

const juce::StringArray VKAmpModule::ampTypeStrings_ { "57 Tweed", "65 Twang", "Jazz 120",
                                                       "Lead 800", "Metal Treble", "Mesa Double" };

VKAmpModule::VKAmpModule (VKPluginExtAPI* pluginServices)
    : SwitchableAmpProcessor (false),
      services (pluginServices),
      chainLeft ((size_t) maxFrame, 0.0f),
      chainRight ((size_t) maxFrame, 0.0f)
{
    crossFade.setFadeTime (fadeSeconds);
}

VKAmpModule::~VKAmpModule() = default;

void VKAmpModule::selectModel (int index)
{
    if (modelSelector == nullptr || index == currentModel.load())
        return;

    index = juce::jlimit (0, modelSelector->getNumNodes() - 1, index);
    currentModel = index;
    modelSelector->selectNode (index);
}

void VKAmpModule::meterPair (int firstEntry, int n, float* const* channels) noexcept
{
    updateMeter (firstEntry, channels[0], n);
    updateMeter (firstEntry + 1, channels[1], n);
}

void VKAmpModule::runChain (int n, float* const* io)
{
    VKVectorOps::copy (chainLeft.data(), io[0], n);
    VKVectorOps::copy (chainRight.data(), io[1], n);
    float* chain[] = { chainLeft.data(), chainRight.data() };

    // The DI channel always hears the raw input, never the pedal or the head.
    if (di != nullptr)
        di->preprocess (n, io);
    if (firstStage != nullptr)
        firstStage->process (n, chain);
    if (modelSelector != nullptr)
        modelSelector->process (n, chain);
    for (auto* channel : { mic1.get(), mic2.get(), room.get() })
        if (channel != nullptr)
            channel->preprocess (n, chain);

    doMix (n, io);
}

namespace
{
bool belowRestLevel (int n, const float* const* io) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (io[c], n);
        if (range.getStart() < -VKAmpModule::restLevel || range.getEnd() > VKAmpModule::restLevel)
            return false;
    }
    return true;
}

int firstSoundingFrame (int n, const float* const* io) noexcept
{
    int i = 0;
    while (i < n && io[0][i] == 0.0f && io[1][i] == 0.0f)
        ++i;
    return i;
}
} // namespace

// When the chain warms up, in one place.
//
// The chain rests whenever its state is cleared: from construction, prepare and reset, after
// new settings were loaded as a whole (requestClear), and after a second of exact silence at its
// input with its output below -120 dBFS (restingFrames), as the effects rack does
// (VKFxModuleV1::processBlock). A resting chain is not run: silence passes through untouched.
// Whatever changed meanwhile - a head, channel, mode or pedal switch with its warm-up and
// cross-fade, a channel's fade, a knob's gain ramp or filter glide - could only have run on
// silence, so it is finished at once when the chain wakes (finishTransitions), before the first
// sound reaches it. A note therefore always meets a chain in its final state, never one that is still
// warming up or fading in. So does the chain's own on/off cross-fade when the input has been
// silent since the clear: there is nothing to fade from. Changes made while the chain runs
// keep their warm-ups, ramps and fades, which then run on the sound itself.
//
// Offline, a newly chosen cabinet response is installed whole as the chain wakes (wake). The
// effects rack (VKFxModuleV1::processBlock) and the mix's gain smoothers (GrwAudioProcessor::
// processBlock) follow the same rule from a prepare, which clears them, to the first sound.
void VKAmpModule::processFrame (int n, float* const* io)
{
    n = std::min (n, maxFrame);
    if (n <= 0)
        return;

    meterPair (0, n, io);
    const int firstSound = firstSoundingFrame (n, io);
    // Only a chain with nothing sounding is cleared: one still ringing (a tail, notes being released
    // by the load) keeps its tails, and what the new settings switch or fade runs on the sound, as
    // any change made while it plays does.
    if (clearRequested.load (std::memory_order_acquire) && clearRequested.exchange (false, std::memory_order_acq_rel)
        && (resting || (silentSamples > 0 && firstSound == n)))
        reset();

    if (resting && quietSinceClear)
        crossFade.cancel();
    if (firstSound < n)
        quietSinceClear = false;

    const bool on = enabled.load (std::memory_order_acquire);

    if (! crossFade.isRunning())
    {
        if (! on)
        {
            if (! resetDone.exchange (true, std::memory_order_acq_rel))
                reset();
            VKVectorOps::scale (io[0], directRoadGain, n);
            VKVectorOps::scale (io[1], directRoadGain, n);
            return;
        }
        if (const int skip = restingFrames (n, firstSound); skip < n)
        {
            float* sounding[] = { io[0] + skip, io[1] + skip };
            runChain (n - skip, sounding);
            // The chain's own tail counts as sound until it is below -120 dBFS.
            if (silentSamples > 0 && ! belowRestLevel (n, io))
                silentSamples = 0;
        }
    }
    else
    {
        silentSamples = 0;
        wake();
        VKVectorOps::copy (work0.data(), io[0], n);
        VKVectorOps::copy (work1.data(), io[1], n);
        float* work[] = { work0.data(), work1.data() };

        // Switching on, the processed mix comes in from the work buffers over the dry input;
        // switching off, the dry copy in the work buffers comes in over the processed mix. The
        // dry side is at the direct road's level.
        runChain (n, on ? work : io);
        float* const* dry = on ? io : work;
        VKVectorOps::scale (dry[0], directRoadGain, n);
        VKVectorOps::scale (dry[1], directRoadGain, n);
        crossFade.process (n, work, io);
    }

    meterPair (2, n, io);
}

// Silence in gives silence out once the longest response (the room's half second) has died
// away; but some blocks never settle to exact zero (the Butterworth filters' anti-denormal offset
// keeps them ringing hundreds of dB down, and starts them ringing from a cleared state), and a
// chain that keeps running costs every idle instance its whole DSP. So the chain rests: from a
// cleared state (construction, reset) and after a second of exact silence in, with nothing above
// -120 dBFS out (a tail still sounding keeps it running), when it is cleared once, it passes silence through untouched and wakes at the first sounding sample.
int VKAmpModule::restingFrames (int n, int firstSound)
{
    if (firstSound < n)
    {
        silentSamples = 0;
        const int skip = resting ? firstSound : 0;
        wake();
        return skip;
    }

    if (resting)
        return n;

    silentSamples += n;
    if (silentSamples < static_cast<int> (restAfterSeconds * sampleRate))
        return 0;

    reset();
    return n;
}

void VKAmpModule::wake()
{
    if (! resting)
        return;
    resting = false;
    finishTransitions();
    // Live, a new cabinet response takes the engine's background build and cross-fade; a bounce
    // may take its time, and takes it whole before the first sound.
    if (services != nullptr && services->isHostNonRealtime())
        takeNewResponsesNow();
}

void VKAmpModule::takeNewResponsesNow()
{
    for (auto* channel : { mic1.get(), mic2.get(), room.get(), di.get() })
        if (channel != nullptr)
            channel->takeNewResponseNow();
}

void VKAmpModule::finishTransitions() noexcept
{
    for (auto* child : children)
        child->finishTransitions();
    finishPan();
    gain.jumpToTarget();
}

void VKAmpModule::reset()
{
    SwitchableAmpProcessor::reset();
    silentSamples = 0;
    resting = true;
    quietSinceClear = true;
}

void VKAmpModule::doMix (int n, float* const* out)
{
    VKVectorOps::clear (out[0], n);
    VKVectorOps::clear (out[1], n);
    for (auto* channel : { mic1.get(), mic2.get(), room.get(), di.get() })
        if (channel != nullptr)
            channel->process (n, out);

    leftGain.update();
    rightGain.update();
    gain.update();

    if (! leftGain.isRamping() && ! rightGain.isRamping() && ! gain.isRamping())
    {
        const float left = leftGain.getActiveTarget() * gain.getActiveTarget();
        const float right = gain.getActiveTarget() * rightGain.getActiveTarget();
        if (left != 1.0f)
            VKVectorOps::scale (out[0], left, n);
        if (right != 1.0f)
            VKVectorOps::scale (out[1], right, n);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float g = gain.getNext();
        out[0][i] = leftGain.getNext() * g * out[0][i];
        out[1][i] = g * rightGain.getNext() * out[1][i];
    }
}

void VKAmpModule::setSampleRate (float rate)
{
    if (rate == sampleRate)
        return;

    for (AmpProcessor* node : { firstStage, static_cast<AmpProcessor*> (di.get()), static_cast<AmpProcessor*> (modelSelector.get()),
                                static_cast<AmpProcessor*> (mic1.get()), static_cast<AmpProcessor*> (mic2.get()),
                                static_cast<AmpProcessor*> (room.get()) })
        if (node != nullptr)
            node->setSampleRate (rate);

    period = static_cast<int> (rate / updatesPerSecond);
    for (auto& counter : counters)
        counter = 0;

    crossFade.setSampleRate (rate);
    setPanSampleRate (rate);
    sampleRate = rate;
    reset();
}
