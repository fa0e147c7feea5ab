#include "engine/GRWConfigurator.h"
#include "engine/VKInstrument.h"

GRWConfigurator::GRWConfigurator (VKInstrument& inst, KORParameterList& params)
    : instrument (inst), parameters (params)
{
    instrument.configurator = this;
}
