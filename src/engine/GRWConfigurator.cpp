#include "engine/GRWConfigurator.h"

#include "engine/VKInstrument.h"
#include "params/KORParameterList.h"

namespace
{
constexpr int holdPedalParameter = 293;
}

GRWConfigurator::GRWConfigurator (VKInstrument& inst, KORParameterList& params)
    : instrument (inst), parameters (params)
{
    instrument.configurator = this;
}

GRWConfigurator::~GRWConfigurator()
{
    // The processor destroys the configurator before the instrument, whose voices are cut then.
    if (instrument.configurator == this)
        instrument.configurator = nullptr;
}

void GRWConfigurator::configLiveVoiceEnvelope (VKVoice* voice, VKEnvelopeConfig::EnvType, float, int, int)
{
    if (voice != nullptr)
        voice->updateRelease (parameters.getParameter (holdPedalParameter) > 0.5f);
}
