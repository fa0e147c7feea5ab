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

void KORLocalCtrlModule::processMidi (VKMidiEvent& event, VKCtrlMsg& msg)
{
    // Every note is played on the lowest string.
    constexpr int openNote = 30;
    constexpr int defaultSampleGroup = 1;

    const bool noteOn = event.status == 0x90 && event.byteCount == 3 && event.data2 > 0;
    const bool noteOff = event.byteCount == 3 && (event.status == 0x80 || (event.status == 0x90 && event.data2 == 0));
    if (! noteOn && ! noteOff)
        return;

    msg.type = noteOn ? VKCtrlMsgType::NoteOn : VKCtrlMsgType::NoteOff;
    auto& ext = msg.ext;
    ext.sampleGroup = defaultSampleGroup;
    ext.note = event.data1;
    ext.inputKey = event.data1;
    ext.velocity = event.data2;
    ext.string = 0;
    ext.fret = juce::jlimit (0, 24, (int) event.data1 - openNote);
    ext.playedString = ext.string;
    ext.playedFret = ext.fret;
    ext.midiOutNote = true;
    if (instrument != nullptr)
        instrument->framesSinceNote = 0;
}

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
