#pragma once

#include "engine/VKConfigurator.h"

class VKInstrument;
class KORParameterList;

class GRWConfigurator : public VKConfigurator
{
public:
    GRWConfigurator (VKInstrument& instrument, KORParameterList& parameters);

private:
    VKInstrument& instrument;
    KORParameterList& parameters;
};
