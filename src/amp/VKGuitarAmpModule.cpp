/*
 * Turns parameter changes into work on the guitar amp chain: the enable switch, the model choice,
 * each head's knobs, the pre-overdrive pedal, the cabinet and microphones, and the mixer's pan,
 * gain, polarity, solo and mute. The constructor builds the chain. It keeps typed pointers to the
 * DI, room and microphone channels and registers itself with a KORParameterList, and the
 * destructor undoes that. The six models share one pedal stage. Each time a model is selected, or
 * a pedal-related setting changes on the current head, the pedal is configured from the stored
 * settings. Values the chain chooses for itself are written back through record and recordSwitch,
 * so the list matches what plays.
 */
#include "amp/VKGuitarAmpModule.h"

#include "params/KORParameterList.h"

namespace
{
// Parameter indices of the chain's cases.
enum AmpParameter
{
    // Indices with no name here sit inside named ranges: 243..260 are the Double's knobs, and
    // 278..279 are the polarity switches of microphone 2 and the room.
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
    preODDriveTwin = 199,
    preODLevelTwin = 200,
    masterTwin = 201,
    preODEnabledTwin = 202,
    brightJC120 = 203,
    volumeJC120 = 204,
    trebleJC120 = 205,
    midJC120 = 206,
    bassJC120 = 207,
    masterJC120 = 208,
    distortionJC120 = 209,
    speedJC120 = 210,
    depthJC120 = 211,
    chorusJC120 = 212,
    presenceRock800 = 213,
    bassRock800 = 214,
    midRock800 = 215,
    trebleRock800 = 216,
    masterRock800 = 217,
    preampRock800 = 218,
    preODEnabledRock800 = 219,
    // These 22 indices map one-to-one onto tripleParamIndex; for example, 223 is entry 3,
    // TripleCh3Gain.
    firstTriple = 220,
    lastTriple = 241,
    doubleChannel = 242,
    doubleCh3Mode = 261,
    doubleCh2Mode = 262,
    doubleCh1Mode = 263,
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
    preODType57 = 341,
    preODEnabledJC120 = 343,
    preODTypeRock800 = 345,
    preODEnabledTriple = 346,
    preODTypeTriple = 347,
    preODEnabledDouble = 348,
    preODTypeDouble = 349,
    pedalChampDrive = 350,
    pedalChampLevel = 351,
    pedalDeluxDrive = 353,
    pedalDeluxLevel = 354,
    pedal808Tone = 355,
    pedal808Drive = 356,
    pedal808Level = 357,
    pedalHM2Dist = 358,
    pedalHM2Level = 359,
    pedalHM2Bass = 360,
    pedalHM2Treble = 361
};

// The Triple's setParam index of each of its parameters 220..241.
constexpr int tripleParamIndex[] = { VKGuitarAmpTriple::TripleChannel,
                                     VKGuitarAmpTriple::TripleCh3Presence, VKGuitarAmpTriple::TripleCh3Master, VKGuitarAmpTriple::TripleCh3Gain,
                                     VKGuitarAmpTriple::TripleCh2Presence, VKGuitarAmpTriple::TripleCh2Master, VKGuitarAmpTriple::TripleCh2Gain,
                                     VKGuitarAmpTriple::TripleCh1Presence, VKGuitarAmpTriple::TripleCh1Master, VKGuitarAmpTriple::TripleCh1Gain,
                                     VKGuitarAmpTriple::TripleCh3Bass, VKGuitarAmpTriple::TripleCh3Mid, VKGuitarAmpTriple::TripleCh3Treble,
                                     VKGuitarAmpTriple::TripleCh2Bass, VKGuitarAmpTriple::TripleCh2Mid, VKGuitarAmpTriple::TripleCh2Treble,
                                     VKGuitarAmpTriple::TripleCh1Bass, VKGuitarAmpTriple::TripleCh1Mid, VKGuitarAmpTriple::TripleCh1Treble,
                                     VKGuitarAmpTriple::TripleCh3Mode, VKGuitarAmpTriple::TripleCh2Mode, VKGuitarAmpTriple::TripleCh1Mode };

// The Double's parameters 242..263: the channel, then per channel 3, 2, 1 presence, master and
// gain, then per channel 3, 2, 1 bass, mid and treble, then the modes of channels 3, 2, 1.
void applyDoubleParameter (VKGuitarAmpDouble& head, int index, float value)
{
    using K = VKGuitarAmpDouble::Knob;
    // The channel index is truncated, so a stored 1.7 selects channel 1.
    if (index == doubleChannel)
    {
        head.setChannelIndex ((int) value);
        return;
    }
    // Indices 261, 262 and 263 are the modes of channels 3, 2 and 1, so 263 - index gives the
    // 0-based channels 2, 1 and 0.
    if (index >= doubleCh3Mode)
    {
        head.setMode (doubleCh1Mode - index, (int) value);
        return;
    }
    // k runs from 0 to 17 for indices 243..260. The first 9 are the presence, master and gain
    // knobs, the last 9 are bass, mid and treble.
    const int k = index - (doubleChannel + 1);
    if (k < 9)
    {
        static constexpr K knobs[] = { K::presenceKnob, K::masterKnob, K::gainKnob };
        // Channels come in the order 3, 2, 1, which is why 2 - k / 3 is used. Index 247 gives k =
        // 4, so channel index 1 and knobs[1], the master knob.
        head.setKnob (2 - k / 3, knobs[k % 3], value);
    }
    else
    {
        static constexpr K knobs[] = { K::bassKnob, K::midKnob, K::trebleKnob };
        // Index 260 gives k - 9 = 8, so channel index 0 and knobs[2], the treble knob.
        head.setKnob (2 - (k - 9) / 3, knobs[(k - 9) % 3], value);
    }
}

// Any stored value above 0.5 counts as on, so 0.5 itself is off.
bool isOn (VKParameterList& parameters, int index) { return parameters.getParameter (index) > 0.5f; }

// Reads the stored model choice rather than the selector, truncating it the same way the ampType
// case does.
int currentHead (VKParameterList& parameters) { return (int) parameters.getParameter (ampType); }

// The Twin's pre-overdrive knobs run 1..10; the pedal's knobs 0..10.
float twinPedalScale (float v) { return (v - 1.0f) / 9.0f * 10.0f; }

// Stores a parameter without its own engine work, so it records what a rule set.
void record (VKParameterList& parameters, int index, float value)
{
    // Writes straight into the list's entry, so the value never goes back through applyParameter.
    // A null list, an out-of-range index or a null entry stores nothing.
    if (parameters.params != nullptr && index >= 0 && index < parameters.numParamEntries)
        if (auto* p = parameters.params[(size_t) index])
            p->storeAndPublish (value);
}

void recordSwitch (VKParameterList& parameters, int index, bool on)
{
    // A switch is recorded as its parameter's own maximum or minimum, not as 1 or 0.
    if (parameters.params != nullptr && index >= 0 && index < parameters.numParamEntries)
        if (auto* p = parameters.params[(size_t) index])
            p->storeAndPublish (on ? p->maxValue : p->minValue);
}
} // namespace

VKGuitarAmpModule::VKGuitarAmpModule (VKPluginExtAPI* pluginServices, VKParameterList* parameters)
    : VKAmpModule (pluginServices), parameterList (parameters)
{
    // The raw pointer is taken before ownership moves into the base's member; the move does not
    // change the object's address.
    auto ownedDI = std::make_unique<VKDI>();
    diChannel = ownedDI.get();
    di = std::move (ownedDI);

    // The cast gives null when the list is null or of another type, and then nothing is
    // registered.
    if (auto* list = dynamic_cast<KORParameterList*> (parameterList))
        list->ampModule = this;

    auto ownedRoom = std::make_unique<VKRoomEffect> (convolutionQueue);
    roomChannel = ownedRoom.get();
    room = std::move (ownedRoom);

    // The vector's order fixes the model numbers 0..5 that ampType, applyPedalForModel,
    // currentHead and isModelReady use; 4 is the Triple and 5 the Double.
    modelSelector = std::make_unique<SwitchableNodes> (
        std::vector<AmpProcessor*> { &amp57, &twin, &jc120, &jcm800, &triple, &mesaDouble });

    auto ownedMic1 = std::make_unique<VKMicCab> (0, 1, convolutionQueue);
    auto ownedMic2 = std::make_unique<VKMicCab> (0, 1, convolutionQueue);
    mic1Channel = ownedMic1.get();
    mic2Channel = ownedMic2.get();
    mic1 = std::move (ownedMic1);
    mic2 = std::move (ownedMic2);

    // Sub-processors are registered in this order: pedal, model selector, DI, microphone 1,
    // microphone 2, room.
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
    // The registration is cleared only while it still points at this module, so a module
    // registered later stays hooked up.
    if (auto* list = dynamic_cast<KORParameterList*> (parameterList); list != nullptr && list->ampModule == this)
        list->ampModule = nullptr;
}

void VKGuitarAmpModule::switchPedal (bool on)
{
    // setEnabled is called only on a real change, so repeating the current state makes no call.
    if (pedal.isEnabled() != on)
        pedal.setEnabled (on);
}

void VKGuitarAmpModule::applyPedalSetUp (VKParameterList& parameters, PedalSetUp setUp)
{
    // The pedal type numbers are 0 deluxe, 1 champ, 2 TS808 and 3 HM-2. These are the same numbers
    // stored in the Triple and Double type parameters and passed straight to setPedalType.
    switch (setUp)
    {
        case PedalSetUp::delux:
            pedal.setPedalType (0);
            pedal.deluxe.drive.setValue (5.0f);
            pedal.deluxe.level.setValue (5.0f);
            record (parameters, pedalDeluxDrive, 5.0f);
            record (parameters, pedalDeluxLevel, 5.0f);
            break;
        case PedalSetUp::champ:
            // The stored 1..10 values go through the same mapping their own cases use.
            pedal.setPedalType (1);
            // For example, a stored 5.5 becomes (5.5 - 1) / 9 * 10 = 5.0. The champ values are not
            // recorded here, because the drive and level cases record them when they arrive.
            pedal.champ.drive.setValue (twinPedalScale (parameters.getParameter (preODDriveTwin)));
            pedal.champ.level.setValue (twinPedalScale (parameters.getParameter (preODLevelTwin)));
            break;
        case PedalSetUp::ts808Lead:
        case PedalSetUp::ts808Boost:
        {
            // The two TS808 set-ups differ only in level: 7.5 for lead and 5.0 for boost.
            const float level = setUp == PedalSetUp::ts808Lead ? 7.5f : 5.0f;
            pedal.setPedalType (2);
            pedal.ts808.tone.setValue (5.0f);
            pedal.ts808.drive.setValue (10.0f);
            pedal.ts808.level.setValue (level);
            record (parameters, pedal808Tone, 5.0f);
            record (parameters, pedal808Drive, 10.0f);
            record (parameters, pedal808Level, level);
            break;
        }
        case PedalSetUp::hm2:
            pedal.setPedalType (3);
            pedal.bossHM2.dist.setValue (10.0f);
            pedal.bossHM2.level.setValue (5.0f);
            pedal.bossHM2.bass.setValue (0.0f);
            pedal.bossHM2.treble.setValue (0.0f);
            record (parameters, pedalHM2Dist, 10.0f);
            record (parameters, pedalHM2Level, 5.0f);
            record (parameters, pedalHM2Bass, 0.0f);
            record (parameters, pedalHM2Treble, 0.0f);
            break;
    }
}

void VKGuitarAmpModule::applyPedalForModel (VKParameterList& parameters, int model)
{
    switch (model)
    {
        // Models 0, 1 and 3 follow their own stored pre-overdrive switch. An unknown model leaves
        // the pedal as it was.
        case 0: switchPedal (isOn (parameters, preODEnabled57)); applyPedalSetUp (parameters, PedalSetUp::delux); break;
        case 1: switchPedal (isOn (parameters, preODEnabledTwin)); applyPedalSetUp (parameters, PedalSetUp::champ); break;
        // The JC120 always plays without the pedal, and its stored switch is forced off to match.
        case 2: switchPedal (false); recordSwitch (parameters, preODEnabledJC120, false); break;
        case 3: switchPedal (isOn (parameters, preODEnabledRock800)); applyPedalSetUp (parameters, PedalSetUp::ts808Lead); break;
        case 4: applyChannelPedal (parameters, 4); break;
        case 5: applyChannelPedal (parameters, 5); break;
        default: break;
    }
}

void VKGuitarAmpModule::applyChannelPedal (VKParameterList& parameters, int model)
{
    const bool triple = model == 4;
    // Stored channel 0 is channel 1. Index 220 is the Triple's channel entry in tripleParamIndex.
    const int channel = (int) parameters.getParameter (triple ? firstTriple : doubleChannel);
    const int enableIndex = triple ? preODEnabledTriple : preODEnabledDouble;
    const int typeIndex = triple ? preODTypeTriple : preODTypeDouble;

    enum class Outcome { none, boost, hm2, off };
    Outcome outcome = Outcome::none;
    if (channel == 0)
    {
        // firstTriple + 21 is index 241, TripleCh1Mode. The Triple's channel 1 boosts only in mode
        // 0, while the Double's channel 1 boosts in every mode except 1.
        const int mode = (int) parameters.getParameter (triple ? firstTriple + 21 : doubleCh1Mode);
        outcome = triple ? (mode == 0 ? Outcome::boost : Outcome::off) : (mode == 1 ? Outcome::off : Outcome::boost);
    }
    else if (channel == 1 || channel == 2)
    {
        // firstTriple + 20 and + 19 are the channel 2 and channel 3 modes. In both heads, mode 0
        // gives the HM-2 and mode 1 the boost.
        const int modeIndex = triple ? (channel == 1 ? firstTriple + 20 : firstTriple + 19) : (channel == 1 ? doubleCh2Mode : doubleCh3Mode);
        const int mode = (int) parameters.getParameter (modeIndex);
        if (mode == 0)
            outcome = Outcome::hm2;
        else if (mode == 1)
            outcome = Outcome::boost;
        else if (! triple || channel == 2 || mode == 2)
            outcome = Outcome::off;
    }

    // For example, Triple on channel 3 in mode 1 gives a boost: the TS808 at level 5.0, the switch
    // recorded on and type 2 recorded.
    switch (outcome)
    {
        case Outcome::boost:
        case Outcome::hm2:
            switchPedal (true);
            applyPedalSetUp (parameters, outcome == Outcome::boost ? PedalSetUp::ts808Boost : PedalSetUp::hm2);
            recordSwitch (parameters, enableIndex, true);
            record (parameters, typeIndex, outcome == Outcome::boost ? 2.0f : 3.0f);
            break;
        case Outcome::off:
            switchPedal (false);
            recordSwitch (parameters, enableIndex, false);
            break;
        // With no outcome, both the pedal and the stored values stay as they were.
        case Outcome::none: break;
    }
}

bool VKGuitarAmpModule::applyHeadParameter (VKParameterList& parameters, int index, float value)
{
    const bool on = value > 0.5f;
    const int head = currentHead (parameters);

    if (index >= firstTriple && index <= lastTriple)
    {
        const int target = tripleParamIndex[index - firstTriple];
        triple.setParam (target, value);
        const bool choosesPedal = target == VKGuitarAmpTriple::TripleChannel || target == VKGuitarAmpTriple::TripleCh1Mode
                                  || target == VKGuitarAmpTriple::TripleCh2Mode || target == VKGuitarAmpTriple::TripleCh3Mode;
        // Only the channel and mode entries change the pedal, and only while the Triple is the
        // current head.
        if (choosesPedal && head == 4)
            applyChannelPedal (parameters, 4);
        return true;
    }

    // The Double stores and applies its own values; its channel and modes choose the pedal too
    // while it plays.
    if (index >= doubleChannel && index <= doubleCh1Mode)
    {
        applyDoubleParameter (mesaDouble, index, value);
        // The Double's knobs never touch the pedal; its channel and modes do, but only while it is
        // head 5.
        if (head == 5 && (index == doubleChannel || index >= doubleCh3Mode))
            applyChannelPedal (parameters, 5);
        return true;
    }

    switch (index)
    {
        // A switch or type for a head that is not playing is only stored. applyPedalForModel reads
        // it when that head is selected.
        case preODEnabled57: if (head == 0) switchPedal (on); return true;
        case preODEnabledTwin: if (head == 1) switchPedal (on); return true;
        case preODEnabledTriple: if (head == 4) switchPedal (on); return true;
        case preODEnabledDouble: if (head == 5) switchPedal (on); return true;
        case preODTypeTriple: if (head == 4) pedal.setPedalType ((int) value); return true;
        case preODTypeDouble: if (head == 5) pedal.setPedalType ((int) value); return true;
        case preODEnabledRock800:
            if (head == 3)
                switchPedal (on);
            // The JCM800's post-EQ switch follows this value whichever head is current.
            if (jcm800.postEQSwitch.isEnabled() != on)
                jcm800.postEQSwitch.setEnabled (on);
            return true;

        case preODDriveTwin:
        {
            // The champ is updated even when another pedal type is active, so its knobs are
            // already right when the Twin is chosen.
            const float x = twinPedalScale (value);
            record (parameters, pedalChampDrive, x);
            pedal.champ.drive.setValue (x);
            return true;
        }
        case preODLevelTwin:
        {
            const float x = twinPedalScale (value);
            record (parameters, pedalChampLevel, x);
            pedal.champ.level.setValue (x);
            return true;
        }

        case brightJC120: jc120.setBright (on); return true;
        case volumeJC120: jc120.volume.setValue (value); return true;
        case trebleJC120: jc120.treble.setValue (value); return true;
        case midJC120: jc120.middle.setValue (value); return true;
        case bassJC120: jc120.bass.setValue (value); return true;
        case masterJC120: jc120.master.setValue (value); return true;
        case distortionJC120: jc120.setDistortion (value); return true;
        case speedJC120: jc120.chorus.setModFrequency (VKChorus::speedToFrequency (value)); return true;
        case depthJC120: jc120.chorus.setModDepth (VKChorus::depthFromKnob (value)); return true;
        // This uses the truncated value rather than the 0.5 threshold, so 0.9 turns the chorus off
        // and 1.0 turns it on.
        case chorusJC120: jc120.chorusSwitch.setEnabled ((int) value > 0); return true;

        case presenceRock800: jcm800.presence.setValue (value); return true;
        case bassRock800: jcm800.bass.setValue (value); return true;
        case midRock800: jcm800.middle.setValue (value); return true;
        case trebleRock800: jcm800.treble.setValue (value); return true;
        case masterRock800: jcm800.master.setValue (value); return true;
        case preampRock800: jcm800.preamp.setValue (value); return true;

        // Unlisted indices fall through to the range check. Only 341..345, which includes the
        // JC120 switch 343, return true; anything else returns false, so applyParameter goes on to
        // its range checks.
        default: break;
    }

    // The other heads' pre-overdrive types are stored only.
    return index >= preODType57 && index <= preODTypeRock800;
}

void VKGuitarAmpModule::updateAmpChannelStatus (VKParameterList& parameters)
{
    MixableChannel* channels[] = { mic1.get(), mic2.get(), room.get(), di.get() };
    for (int k = 0; k < 4; ++k)
    {
        // Solo overrides mute, and soloing one channel does not silence the others. For example,
        // not soloed and muted means off, while soloed and muted means on.
        const bool on = isOn (parameters, firstSolo + k) || ! isOn (parameters, firstMute + k);
        if (channels[k]->isOn() != on)
            channels[k]->setOn (on);
    }
}

bool VKGuitarAmpModule::isModelReady (int model) const noexcept
{
    // Only the Double has to be built before it can play; every other model is always ready.
    return model != 5 || mesaDouble.isBuilt();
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
            // The Double is built the first time it is chosen, before selectModel switches to it.
            // After that, isModelReady is true and this step is skipped.
            if (! isModelReady (model))
                mesaDouble.build();
            selectModel (model);
            // The pedal is configured after the model switch, from the values already stored for
            // that model.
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
            // Index 264 gives microphone 0 and 265 gives microphone 1. The cabinet level is
            // updated after each change of microphone type.
            auto& mic = getMicChannel (index - mic1Index);
            mic.getCabinet().setMicType ((int) value);
            mic.updateCabinetLevel();
            return true;
        }
        case cabinetIndex:
            // One cabinet choice applies to both microphones.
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
        // Master gain and pan act on the module itself; the other gains act on the owned channels.
        case masterGain: adjustVolume (value); return true;

        default:
            if (applyHeadParameter (parameters, index, value))
                return true;
            break;
    }

    if (index >= mic1Inverted && index <= diInverted)
    {
        MixableChannelInversion* polarity[] = { mic1Channel, mic2Channel, roomChannel, diChannel };
        // Indices 277..280 map to microphone 1, microphone 2, room and DI.
        polarity[index - mic1Inverted]->setInverted (on);
        return true;
    }

    if (index >= firstSolo && index <= allMute)
    {
        // Any solo or mute index recomputes all four channels from the stored values, so the order
        // in which they arrive does not matter.
        updateAmpChannelStatus (parameters);
        return true;
    }
    // False means the index does not belong to this chain.
    return false;
}
