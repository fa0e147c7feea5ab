#include "performance/KORLocalCtrlModule.h"

#include "core/KRLocalPluginController.h"
#include "core/VKPluginExtAPI.h"
#include "engine/VKInstrument.h"
#include "params/KORParameterList.h"

namespace
{
constexpr int32_t standardOpenNotes[9] = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };
constexpr int lowestPlayableKey = 25;
constexpr int highestPlayableKey = 88;
constexpr int sustainCodeOfLowestString = 138; // sustain codes run down from the lowest string
} // namespace

KORLocalCtrlModule::KORLocalCtrlModule (VKPluginExtAPI* api, VKInstrument* inst, KORParameterList* params,
                                        KRLocalPluginController* ctrl, bool fretRange)
    : VKControlModule (inst), pluginAPI (api), parameters (params), controller (ctrl), extendedFretRange (fretRange),
      riffer (api, inst, params, ctrl, openStringNotes)
{
    for (int s = 0; s < 9; ++s)
        openStringNotes[s].store (standardOpenNotes[s]);

    if (instrument != nullptr)
        instrument->controlModule = this;
    if (parameters != nullptr)
    {
        modControl = parameters->modControl;
        parameters->riffer = &riffer;
        riffer.midiGuitarChannels = parameters->midiOutChannels;
        riffer.exportMode = parameters->midiExportMode;
        riffer.exportStringForce = parameters->riffDoesExportStrF;
        riffer.exportHumanize = parameters->riffDoesExportHum;
    }
}

KORLocalCtrlModule::~KORLocalCtrlModule()
{
    if (parameters != nullptr && parameters->riffer == &riffer)
        parameters->riffer = nullptr;
}

void KORLocalCtrlModule::processMidi (VKMidiEvent& event, VKCtrlMsg& msg)
{
    // Until the string and fret logic lands: each note goes to the highest string it can be
    // fretted on, as a sustained note. Key switches and FX keys outside the playable range are
    // not notes.
    const bool noteOn = event.status == 0x90 && event.byteCount == 3 && event.data2 > 0;
    const bool noteOff = event.byteCount == 3 && (event.status == 0x80 || (event.status == 0x90 && event.data2 == 0));
    if ((! noteOn && ! noteOff) || event.data1 < lowestPlayableKey || event.data1 > highestPlayableKey)
        return;

    int string = 0;
    for (int s = 8; s >= 0; --s)
        if (event.data1 >= standardOpenNotes[s])
        {
            string = s;
            break;
        }
    const int fret = juce::jlimit (0, 24, (int) event.data1 - standardOpenNotes[string]);

    msg.type = noteOn ? VKCtrlMsgType::NoteOn : VKCtrlMsgType::NoteOff;
    msg.ext.inputKey = event.data1;
    msg.ext.velocity = event.data2;
    placeSustainedNote (msg.ext, string, fret);
}

void KORLocalCtrlModule::processCtrlMsg (VKCtrlMsg& msg)
{
    // Until the string and fret logic lands: string-and-fret messages (riffs, the fretboard)
    // play as sustained notes at the fret they name.
    if (msg.type != VKCtrlMsgType::NoteOn && msg.type != VKCtrlMsgType::NoteOff)
        return;
    auto& ext = msg.ext;
    if (ext.string < 0 || ext.string > 8 || ext.fret < 0 || ext.fret > 24)
    {
        msg.type = VKCtrlMsgType::None;
        return;
    }
    placeSustainedNote (ext, ext.string, ext.fret);
}

void KORLocalCtrlModule::placeSustainedNote (VKCtrlExt& ext, int string, int fret)
{
    ext.sampleGroup = sustainCodeOfLowestString - string;
    ext.note = openStringNotes[string].load (std::memory_order_relaxed) + fret;
    ext.string = string;
    ext.fret = fret;
    ext.playedString = string;
    ext.playedFret = fret;
    ext.midiOutNote = true;
    if (instrument != nullptr)
        instrument->framesSinceNote = 0;
}

void KORLocalCtrlModule::checkAndUpdateRiff()
{
    riffChecks.fetch_add (1, std::memory_order_relaxed);
    riffer.checkAndUpdate();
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
