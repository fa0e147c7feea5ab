#pragma once

#include "amp/VKAmpCabinet.h"
#include "amp/VKAmpModule.h"
#include "amp/models/VKGuitarAmp57D.h"
#include "amp/models/VKGuitarAmpDouble.h"
#include "amp/models/VKGuitarAmpHeads.h"
#include "amp/models/VKGuitarAmpTwinReverb.h"
#include "amp/models/VKGuitarPedalModule.h"

class VKParameterList;

// The guitar's amp chain: DI tap, pedal stage, the six amp models behind one selector, two miked
// cabinets and the room. Every model is built here at once (choosing one later is only a
// selector switch) but the circuit-level head, whose circuits and valve tables are built the
// first time it is chosen.
//
// Built off, with model 0 selected and microphone 1 on; the parameter defaults switch it on.
class VKGuitarAmpModule : public VKAmpModule
{
public:
    // Registers itself with the parameter list (either may be null); the processor hands the chain
    // to the instrument it plays after.
    VKGuitarAmpModule (VKPluginExtAPI* services, VKParameterList* parameters);
    ~VKGuitarAmpModule() override;

    void updateDB() override {}

    // The dispatch of the chain's parameters (enable, model, every head's knobs and switches, the
    // pre-overdrive stage, cabinet, microphones, mixer): the value is already stored in `parameters`.
    bool applyParameter (VKParameterList& parameters, int index, float value) override;
    bool isModelReady (int model) const noexcept override;

    // Each of microphone 1, microphone 2, room and DI plays when soloed or not muted.
    void updateAmpChannelStatus (VKParameterList& parameters);

    VKGuitarPedalModule pedal;
    VKGuitarAmp57D amp57;
    VKGuitarAmpTwinReverb twin;
    VKGuitarAmpJC120 jc120;
    VKGuitarAmpJCM800 jcm800;
    VKGuitarAmpTriple triple;
    VKGuitarAmpDouble mesaDouble { VKGuitarAmpDouble::Circuits::whenSelected };

    VKDI& getDIChannel() noexcept { return *diChannel; }
    VKMicCab& getMicChannel (int which) noexcept { return which == 0 ? *mic1Channel : *mic2Channel; }
    VKRoomEffect& getRoomChannel() noexcept { return *roomChannel; }

private:
    enum class PedalSetUp { delux, champ, ts808Lead, ts808Boost, hm2 };

    // The pedal stage follows the selected model's pre-overdrive settings.
    void applyPedalForModel (VKParameterList& parameters, int model);
    // The three-channel heads (4 and 5) choose the pedal by channel and mode.
    void applyChannelPedal (VKParameterList& parameters, int model);
    void applyPedalSetUp (VKParameterList& parameters, PedalSetUp setUp);
    void switchPedal (bool on);
    // Knobs, switches and pre-overdrive cases of models 2 to 4 and the pedal stage.
    bool applyHeadParameter (VKParameterList& parameters, int index, float value);

    VKParameterList* parameterList;
    VKDI* diChannel;
    VKMicCab* mic1Channel;
    VKMicCab* mic2Channel;
    VKRoomEffect* roomChannel;
};
