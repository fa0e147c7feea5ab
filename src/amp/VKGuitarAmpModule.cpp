#include "amp/VKGuitarAmpModule.h"

VKGuitarAmpModule::VKGuitarAmpModule (VKInstrument* inst, VKParameterList* params)
    : instrument (inst), parameters (params)
{
}

VKGuitarAmpModule::~VKGuitarAmpModule() = default;
