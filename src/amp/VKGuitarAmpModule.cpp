#include "amp/VKGuitarAmpModule.h"

#include "engine/VKInstrument.h"
#include "params/KORParameterList.h"

namespace
{
// Parameter indices of the chain's cases.
enum AmpParameter
{
    ampEnabled = 188,
    ampType = 189,
    tone57 = 190,
    gain57 = 191,
    master57 = 192,
    preODEnabled57 = 193,
    volumeTwin = 194,
    trebleTwin = 195,
    midTwin = 196,
    bassTwin = 197,
    brightTwin = 198,
    masterTwin = 201,
    preODEnabledTwin = 202,
    preODEnabledRock800 = 219,
    mic1Index = 264,
    mic2Index = 265,
    cabinetIndex = 266,
    mic1Pan = 267,
    mic2Pan = 268,
    roomPan = 269,
    diDelay = 270,
    masterPan = 271,
    mic1Gain = 272,
    mic2Gain = 273,
    roomGain = 274,
    diGain = 275,
    masterGain = 276,
    mic1Inverted = 277,
    diInverted = 280,
    firstSolo = 331,
    firstMute = 336,
    allMute = 340,
    preODEnabledTriple = 346,
    preODTypeTriple = 347,
    preODEnabledDouble = 348,
    preODTypeDouble = 349
};

bool isOn (VKParameterList& parameters, int index) { return parameters.getParameter (index) > 0.5f; }
} // namespace

VKGuitarAmpModule::VKGuitarAmpModule (VKInstrument* inst, VKParameterList* parameters)
    : VKAmpModule (inst), parameterList (parameters)
{
    if (instrument != nullptr)
        instrument->ampModule = this;

    auto ownedDI = std::make_unique<VKDI>();
    diChannel = ownedDI.get();
    di = std::move (ownedDI);

    if (auto* list = dynamic_cast<KORParameterList*> (parameterList))
        list->ampModule = this;

    auto ownedRoom = std::make_unique<VKRoomEffect> (convolutionQueue);
    roomChannel = ownedRoom.get();
    room = std::move (ownedRoom);

    modelSelector = std::make_unique<SwitchableNodes> (
        std::vector<AmpProcessor*> { &amp57, &twin, &jc120, &jcm800, &triple, &mesaDouble });

    auto ownedMic1 = std::make_unique<VKMicCab> (0, 1, convolutionQueue);
    auto ownedMic2 = std::make_unique<VKMicCab> (0, 1, convolutionQueue);
    mic1Channel = ownedMic1.get();
    mic2Channel = ownedMic2.get();
    mic1 = std::move (ownedMic1);
    mic2 = std::move (ownedMic2);

    for (AmpProcessor* child : { static_cast<AmpProcessor*> (&pedal), static_cast<AmpProcessor*> (modelSelector.get()),
                                 static_cast<AmpProcessor*> (di.get()), static_cast<AmpProcessor*> (mic1.get()),
                                 static_cast<AmpProcessor*> (mic2.get()), static_cast<AmpProcessor*> (room.get()) })
        addSubProcessor (child);

    // No model is current yet: the selector takes model 0 at once, without a fade. The chain's
    // own index stays unset until the dispatch chooses a model.
    modelSelector->selectNode (0);
    mic1->setOn (true);
    firstStage = &pedal;
}

VKGuitarAmpModule::~VKGuitarAmpModule()
{
    if (instrument != nullptr && instrument->ampModule == this)
        instrument->ampModule = nullptr;
    if (auto* list = dynamic_cast<KORParameterList*> (parameterList); list != nullptr && list->ampModule == this)
        list->ampModule = nullptr;
}

void VKGuitarAmpModule::applyPedalForModel (VKParameterList& parameters, int model)
{
    switch (model)
    {
        case 0: pedal.setEnabled (isOn (parameters, preODEnabled57)); pedal.setPedalType (0); break;
        case 1: pedal.setEnabled (isOn (parameters, preODEnabledTwin)); pedal.setPedalType (1); break;
        case 2: pedal.setEnabled (false); break;
        case 3: pedal.setEnabled (isOn (parameters, preODEnabledRock800)); pedal.setPedalType (2); break;
        case 4:
            pedal.setEnabled (isOn (parameters, preODEnabledTriple));
            pedal.setPedalType ((int) parameters.getParameter (preODTypeTriple));
            break;
        case 5:
            pedal.setEnabled (isOn (parameters, preODEnabledDouble));
            pedal.setPedalType ((int) parameters.getParameter (preODTypeDouble));
            break;
        default: break;
    }
}

void VKGuitarAmpModule::updateAmpChannelStatus (VKParameterList& parameters)
{
    MixableChannel* channels[] = { mic1.get(), mic2.get(), room.get(), di.get() };
    for (int k = 0; k < 4; ++k)
    {
        const bool on = isOn (parameters, firstSolo + k) || ! isOn (parameters, firstMute + k);
        if (channels[k]->isOn() != on)
            channels[k]->setOn (on);
    }
}

bool VKGuitarAmpModule::applyParameter (VKParameterList& parameters, int index, float value)
{
    const bool on = value > 0.5f;

    switch (index)
    {
        case ampEnabled: setEnabled (on); return true;
        case ampType:
        {
            const int model = (int) value;
            selectModel (model);
            applyPedalForModel (parameters, model);
            return true;
        }

        case tone57: amp57.tone.setValue (value); return true;
        case gain57: amp57.gain.setValue (value); return true;
        case master57: amp57.master.setValue (value); return true;
        case volumeTwin: twin.volume.setValue (value); return true;
        case trebleTwin: twin.treble.setValue (value); return true;
        case midTwin: twin.middle.setValue (value); return true;
        case bassTwin: twin.bass.setValue (value); return true;
        case brightTwin: twin.setBright (on); return true;
        case masterTwin: twin.master.setValue (value); return true;

        case mic1Index:
        case mic2Index:
        {
            auto& mic = getMicChannel (index - mic1Index);
            mic.getCabinet().setMicType ((int) value);
            mic.updateCabinetLevel();
            return true;
        }
        case cabinetIndex:
            for (auto* mic : { mic1Channel, mic2Channel })
            {
                mic->getCabinet().setCabType ((int) value);
                mic->updateCabinetLevel();
            }
            return true;

        case mic1Pan: mic1Channel->setPan (value); return true;
        case mic2Pan: mic2Channel->setPan (value); return true;
        case roomPan: roomChannel->setPan (value); return true;
        case masterPan: setPan (value); return true;
        case diDelay: diChannel->setDelayMs (value); return true;

        case mic1Gain: mic1->adjustVolume (value); return true;
        case mic2Gain: mic2->adjustVolume (value); return true;
        case roomGain: room->adjustVolume (value); return true;
        case diGain: di->adjustVolume (value); return true;
        case masterGain: adjustVolume (value); return true;

        default: break;
    }

    if (index >= mic1Inverted && index <= diInverted)
    {
        MixableChannelInversion* polarity[] = { mic1Channel, mic2Channel, roomChannel, diChannel };
        polarity[index - mic1Inverted]->setInverted (on);
        return true;
    }

    if (index >= firstSolo && index <= allMute)
    {
        updateAmpChannelStatus (parameters);
        return true;
    }
    return false;
}
