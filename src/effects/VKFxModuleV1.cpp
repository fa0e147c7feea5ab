#include "effects/VKFxModuleV1.h"
#include "engine/VKInstrument.h"
#include "params/VKParam.h"
#include "params/VKParameterList.h"

VKFxModuleV1::VKFxModuleV1 (VKInstrument* inst, VKParameterList* params)
    : instrument (inst), parameters (params)
{
    if (instrument != nullptr)
        instrument->fxModule = this;
    prepareUnits (instrument != nullptr ? instrument->getSampleRate() : 44100.0f);
}

VKFxModuleV1::~VKFxModuleV1() = default;

void VKFxModuleV1::init()
{
    if (parameters != nullptr && parameters->params != nullptr)
        switchParam = parameters->params[switchParameter];
}

void VKFxModuleV1::reInit (bool useDefaultRate)
{
    reInitCount.fetch_add (1, std::memory_order_relaxed);
    prepareUnits (useDefaultRate || instrument == nullptr ? 44100.0f : instrument->getSampleRate());
}

void VKFxModuleV1::prepareUnits (float rate)
{
    preparedRate = rate;
    doublingBuffer.changeSampleRate (rate);
    doublingBuffer.reset();
    stereoBuffer.changeSampleRate (rate);
    stereoBuffer.reset();
    highPass.setup (rate, 300.0f, 1.0f, 2);
    highPass.reset();
    stereoShelf.prepare (RBJHighShelf, rate, 4000.0f, 1.0f, 6.0f);
    stereoShelf.reset();
}

void VKFxModuleV1::updateBPM (double bpm, int denominator)
{
    updateBPMCount.fetch_add (1, std::memory_order_relaxed);
    lastBpm = bpm;
    lastDenominator = denominator;
}

void VKFxModuleV1::process (juce::dsp::ProcessContextReplacing<float>&)
{
    processCount.fetch_add (1, std::memory_order_relaxed);
}

bool VKFxModuleV1::isActive() const noexcept
{
    const bool switchedOn = switchParam == nullptr || switchParam->getCurrentValue() > 0.5f;
    return switchedOn || eqFadingOut.load (std::memory_order_relaxed)
           || reverbFadeOutPosition.load (std::memory_order_relaxed) >= 0;
}

void VKFxModuleV1::followDoublingWidth (float milliseconds) noexcept
{
    // Only the audio side changes the ring, so its delay never moves under a running block.
    if (milliseconds == doublingWidthMs)
        return;
    doublingWidthMs = milliseconds;
    doublingBuffer.changeDelayTime (milliseconds / 1000.0f);
}
