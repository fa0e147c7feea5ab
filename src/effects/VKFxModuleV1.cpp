#include "effects/VKFxModuleV1.h"
#include "engine/VKInstrument.h"
#include "params/KORParameterList.h"
#include "params/VKParam.h"
#include "params/VKParameterList.h"

VKFxModuleV1::VKFxModuleV1 (VKInstrument* inst, VKParameterList* params)
    : instrument (inst), parameters (params)
{
    if (instrument != nullptr)
        instrument->fxModule = this;
    if (auto* list = dynamic_cast<KORParameterList*> (parameters))
        list->fxModule = this;
    init();
    // The delay makes its lines when its switch goes on.
    delay.setSwitchedOn (isOn (2));
    prepareUnits (instrument != nullptr ? instrument->getSampleRate() : 44100.0f);
}

VKFxModuleV1::~VKFxModuleV1() = default;

void VKFxModuleV1::init()
{
    if (parameters != nullptr && parameters->params != nullptr)
    {
        switchParam = parameters->params[switchParameter];
        unitSwitches[0] = parameters->params[compressorSwitch];
        unitSwitches[1] = parameters->params[equaliserSwitch];
        unitSwitches[2] = parameters->params[delaySwitch];
        unitSwitches[3] = parameters->params[reverbSwitch];
    }
    blockSize = 512;
    for (auto* b : { &delayWetBuffer, &reverbBusBuffer, &reverbInputBuffer })
        b->setSize (2, blockSize);
}

void VKFxModuleV1::reInit (bool useDefaultRate)
{
    const float rate = useDefaultRate || instrument == nullptr ? 44100.0f : instrument->getSampleRate();
    reset();
    compressor.setSampleRate (rate);
    delay.setSampleRate (rate);
    eq.setSampleRate (rate);
    reverb.setSampleRate (rate);
    prepareUnits (rate);
}

void VKFxModuleV1::reset()
{
    compressor.clearState();
    eq.clearFilters();
    delay.clearLines();
    reverb.resetEngines();
    reverb.finishFadeOut();
    quietSinceClear = true;
    quietFrames = 0;
    resting = false;
}

void VKFxModuleV1::prepareUnits (float rate)
{
    preparedRate = rate;
    doublingBuffer.changeSampleRate (rate);
    doublingBuffer.reset();
    stereoBuffer.changeSampleRate (rate);
    stereoBuffer.reset();
    // The sound mode always runs at the instrument's own rate.
    const float engineRate = instrument != nullptr ? instrument->getSampleRate() : rate;
    highPass.setup (engineRate, 300.0f, 1.0f, 2);
    highPass.reset();
    stereoShelf.prepare (RBJHighShelf, engineRate, 4000.0f, 1.0f, 6.0f);
    stereoShelf.reset();
    stereoSideQuietFrames = 0;
    stereoSideResting = true;
}

void VKFxModuleV1::updateBPM (double bpm, int denominator)
{
    delay.updateBPM (bpm, denominator);
}

bool VKFxModuleV1::isOn (int unit) const noexcept
{
    return unitSwitches[unit] != nullptr && unitSwitches[unit]->getCurrentValue() > 0.5f;
}

void VKFxModuleV1::process (juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& block = context.getOutputBlock();
    const int n = (int) block.getNumSamples();
    if (n < 1)
        return;
    const int chunk = blockSize > 0 ? blockSize : 512;
    for (int offset = 0; offset < n; offset += chunk)
    {
        auto part = block.getSubBlock ((size_t) offset, (size_t) std::min (chunk, n - offset));
        juce::dsp::ProcessContextReplacing<float> sub (part);
        processBlock (sub);
    }
}

namespace
{
bool chunkIsSilent (const float* const* ch, int c, int n) noexcept
{
    for (int k = 0; k < c; ++k)
        for (int i = 0; i < n; ++i)
            if (ch[k][i] != 0.0f)
                return false;
    return true;
}
} // namespace

// Silence costs nothing: once nothing has come in and nothing above -120 dBFS has gone out for a
// second, and for as long as the delay's longest line and the reverb's response besides (so that
// no echo or tail is still on its way), the rack rests and lets silence pass untouched. The
// compressor is put back to what it holds after a long silence; everything else still holds
// what it held, all of it below -120 dBFS. The first sounding chunk wakes it by the rule the amp
// chain follows: the transitions that could only have run on silence end before it.
void VKFxModuleV1::processBlock (juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& block = context.getOutputBlock();
    const int n = std::min ((int) block.getNumSamples(), blockSize);
    const int c = std::min ((int) block.getNumChannels(), 2);
    if (n < 1 || c < 1)
        return;
    float* ch[2] = { block.getChannelPointer (0), c > 1 ? block.getChannelPointer (1) : nullptr };

    if (reverbRestartRequested.load (std::memory_order_acquire) && reverbRestartRequested.exchange (false, std::memory_order_acq_rel)
        && (resting || quietSinceClear))
        reverb.resetEngines();

    const bool silentIn = chunkIsSilent (ch, c, n);
    if (resting)
    {
        if (silentIn)
            return;
        resting = false;
    }

    // The rule the amp chain follows (VKAmpModule::processFrame): while nothing was heard since
    // the units were cleared, a switch or fade of the equaliser or the reverb has nothing to
    // fade, so it ends before the block instead of on the first note.
    if (quietSinceClear)
    {
        eq.finishTransitions();
        reverb.finishFadeOut();
        quietSinceClear = silentIn;
        // Switched off meanwhile: it lets this block pass as it will the next ones.
        if (! isActive())
            return;
    }

    runUnits (block, ch, c, n);
    followTails (ch, c, n, silentIn);
}

void VKFxModuleV1::followTails (const float* const* ch, int c, int n, bool silentIn) noexcept
{
    bool quiet = silentIn;
    for (int k = 0; k < c && quiet; ++k)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (ch[k], n);
        quiet = range.getStart() >= -restLevel && range.getEnd() <= restLevel;
    }
    if (! quiet)
    {
        quietFrames = 0;
        return;
    }

    quietFrames += n;
    const int delayTail = isOn (2) ? delay.getLongestLine() : 0;
    const int reverbTail = reverb.enabled.load (std::memory_order_relaxed) ? reverb.getTailFrames() : 0;
    if (quietFrames < (int) (restAfterSeconds * preparedRate) + delayTail + reverbTail)
        return;

    compressor.clearState();
    quietSinceClear = true;
    quietFrames = 0;
    resting = true;
}

// The "Stereo" sound mode's side path rests as the rack does. Its high-pass never settles to exact
// zero (its anti-denormal offset passes a high-pass), so without a rest the side, and the amp chain
// and the rack after it, would never see silence. From a cleared state, and after a second of
// exact silence in with nothing above -120 dBFS out, when its filters and delay are cleared once,
// it lets silence pass without running; it wakes at the first sounding frame, from which its
// filters run.
bool VKFxModuleV1::shapeStereoSide (float* side, int n) noexcept
{
    int firstSound = 0;
    while (firstSound < n && side[firstSound] == 0.0f)
        ++firstSound;

    int from = 0;
    if (firstSound < n)
    {
        if (stereoSideResting)
            from = firstSound;
        stereoSideResting = false;
        stereoSideQuietFrames = 0;
    }
    else if (stereoSideResting)
    {
        return false;
    }

    highPass.processMono (n - from, side + from);
    auto& shelf = stereoShelf.getSection (0);
    for (int i = from; i < n; ++i)
        side[i] = (float) shelf.filter ((double) side[i]);

    if (firstSound < n)
        return true;

    const auto range = juce::FloatVectorOperations::findMinAndMax (side, n);
    if (range.getStart() < -restLevel || range.getEnd() > restLevel)
    {
        stereoSideQuietFrames = 0;
        return true;
    }
    stereoSideQuietFrames += n;
    if (stereoSideQuietFrames < (int) (restAfterSeconds * preparedRate))
        return true;

    // What this block gave, all below -120 dBFS, does not reach the cleared delay.
    highPass.reset();
    stereoShelf.reset();
    stereoBuffer.reset();
    stereoSideQuietFrames = 0;
    stereoSideResting = true;
    return false;
}

void VKFxModuleV1::runUnits (juce::dsp::AudioBlock<float>& block, float* const* ch, int c, int n)
{
    if (isOn (0))
        compressor.processChunk (ch, c, n);

    if (eq.eqOn.load (std::memory_order_relaxed) || eq.fadingOut.load (std::memory_order_relaxed))
    {
        auto chunk = block.getSubsetChannelBlock (0, (size_t) c).getSubBlock (0, (size_t) n);
        const bool analysis = eq.analysisEnabled.load (std::memory_order_relaxed);
        if (analysis)
            eq.updateHistory (chunk, true);
        eq.processBlock (ch, c, n);
        if (analysis)
            eq.updateHistory (chunk, false);
    }

    const bool delayOn = isOn (2) && delay.getInUseCount() > 0;
    const bool reverbOn = reverb.enabled.load (std::memory_order_relaxed) || reverb.isFadingOut();
    if (! delayOn && ! reverbOn)
        return;

    float* wet[2] = { delayWetBuffer.getWritePointer (0), delayWetBuffer.getWritePointer (1) };
    float* bus[2] = { reverbBusBuffer.getWritePointer (0), reverbBusBuffer.getWritePointer (1) };

    if (delayOn)
    {
        delay.render (ch, c, n, wet, bus);
        if (reverbOn)
        {
            float* rin[2] = { reverbInputBuffer.getWritePointer (0), reverbInputBuffer.getWritePointer (1) };
            for (int k = 0; k < c; ++k)
            {
                juce::FloatVectorOperations::copy (rin[k], ch[k], n);
                juce::FloatVectorOperations::add (rin[k], bus[k], n);
            }
            reverb.process (rin, bus, c, n);
        }
        for (int k = 0; k < c; ++k)
            juce::FloatVectorOperations::add (ch[k], wet[k], n);
        if (! reverbOn)
            return;
    }
    else
    {
        reverb.process (ch, bus, c, n);
    }
    for (int k = 0; k < c; ++k)
        juce::FloatVectorOperations::add (ch[k], bus[k], n);
}

bool VKFxModuleV1::isActive() const noexcept
{
    const bool switchedOn = switchParam == nullptr || switchParam->getCurrentValue() > 0.5f;
    return switchedOn || eq.fadingOut.load (std::memory_order_relaxed) || reverb.isFadingOut();
}

void VKFxModuleV1::noteInput (const float* const* channels, int numChannels, int n) noexcept
{
    for (int c = 0; c < numChannels && quietSinceClear; ++c)
        for (int i = 0; i < n; ++i)
            if (channels[c][i] != 0.0f)
            {
                quietSinceClear = false;
                break;
            }
}

void VKFxModuleV1::followDoublingWidth (float milliseconds) noexcept
{
    // Only the audio side changes the ring, so its delay never moves under a running block.
    if (milliseconds == doublingWidthMs)
        return;
    doublingWidthMs = milliseconds;
    doublingBuffer.changeDelayTime (milliseconds / 1000.0f);
}

void VKFxModuleV1::applyMasterSwitch (bool on)
{
    // On every application, whether or not the state changed; but a state load that finds the
    // switch on and leaves it on does not cut a ringing reverb: its restart waits for quiet.
    const bool keptOnByLoad = on && masterSwitchApplied && parameters != nullptr && parameters->isLoadingState;
    masterSwitchApplied = on;
    if (on)
    {
        if (eq.eqOn.load())
            eq.fadeInWorkingInstances();
        if (reverb.enabled.load())
        {
            if (keptOnByLoad)
                requestReverbRestart();
            else
                reverb.resetEngines();
        }
    }
    else
    {
        if (eq.eqOn.load())
            eq.startFadeOut();
        if (reverb.enabled.load())
            reverb.startFadeOut();
    }
}

void VKFxModuleV1::applyEqualiserSwitch (bool on)
{
    if (on == eq.eqOn.load())
        return;
    eq.eqOn = on;
    if (on)
        eq.fadeInWorkingInstances();
    else
        eq.startFadeOut();
}

void VKFxModuleV1::applyReverbSwitch (bool on)
{
    reverb.setEnabled (on);
}
