#include "performance/KORLocalCtrlModule.h"

#include "core/VKPluginExtAPI.h"
#include "engine/VKInstrument.h"
#include "params/KORParameterList.h"

KORLocalCtrlModule::KORLocalCtrlModule (VKPluginExtAPI* api, VKInstrument* inst, KORParameterList* params,
                                        KRLocalPluginController* ctrl, bool fretRange)
    : pluginAPI (api), instrument (inst), parameters (params), controller (ctrl), extendedFretRange (fretRange)
{
    if (instrument != nullptr)
        instrument->controlModule = this;
}

KORLocalCtrlModule::~KORLocalCtrlModule() = default;

void KORLocalCtrlModule::processMidi (VKMidiEvent&, VKCtrlMsg&) {}

void KORLocalCtrlModule::processCtrlMsg (VKCtrlMsg&) {}

void KORLocalCtrlModule::checkAndUpdateRiff()
{
    riffChecks.fetch_add (1, std::memory_order_relaxed);
}

void KORLocalCtrlModule::reset()
{
    resetCount.fetch_add (1, std::memory_order_relaxed);

    if (parameters == nullptr || pluginAPI == nullptr)
        return;
    if (parameters->getParameter (314) > 0.5f)
        pluginAPI->setParameterFromAudio (314, 0.0f);
    if (parameters->getParameter (315) <= 0.5f)
        tabPlayer.jumpToBeat (0, 0);
}
