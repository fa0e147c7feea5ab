#include "effects/VKFxModuleV1.h"
#include "engine/VKInstrument.h"

VKFxModuleV1::VKFxModuleV1 (VKInstrument* inst, VKParameterList* params)
    : instrument (inst), parameters (params)
{
    if (instrument != nullptr)
        instrument->fxModule = this;
}

VKFxModuleV1::~VKFxModuleV1() = default;

void VKFxModuleV1::reInit (bool)
{
    reInitCount.fetch_add (1, std::memory_order_relaxed);
}

void VKFxModuleV1::updateBPM (double bpm, int denominator)
{
    updateBPMCount.fetch_add (1, std::memory_order_relaxed);
    lastBpm = bpm;
    lastDenominator = denominator;
}
