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
    if (parameters != nullptr)
        modControl = parameters->modControl;
}

KORLocalCtrlModule::~KORLocalCtrlModule() = default;

void KORLocalCtrlModule::processMidi (VKMidiEvent& event, VKCtrlMsg& msg)
{
    // Until the string and fret logic lands: each note goes to the highest string it can be
    // fretted on, as a sustained note. Sustain codes run down from 138 for the lowest string.
    static constexpr int openNotes[9] = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };
    constexpr int sustainCodeOfLowestString = 138;

    const bool noteOn = event.status == 0x90 && event.byteCount == 3 && event.data2 > 0;
    const bool noteOff = event.byteCount == 3 && (event.status == 0x80 || (event.status == 0x90 && event.data2 == 0));
    if (! noteOn && ! noteOff)
        return;

    int string = 0;
    for (int s = 8; s >= 0; --s)
        if (event.data1 >= openNotes[s])
        {
            string = s;
            break;
        }
    const int fret = juce::jlimit (0, 24, (int) event.data1 - openNotes[string]);

    msg.type = noteOn ? VKCtrlMsgType::NoteOn : VKCtrlMsgType::NoteOff;
    auto& ext = msg.ext;
    ext.sampleGroup = sustainCodeOfLowestString - string;
    ext.note = openNotes[string] + fret;
    ext.inputKey = event.data1;
    ext.velocity = event.data2;
    ext.string = string;
    ext.fret = fret;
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
