/*
 * The guitar's control module keeps the playing state (articulation, hand position, forced
 * string), which lives on the parameter list when one is given. It turns string/fret control
 * messages into notes. processCtrlMsg dispatches NoteOn, NoteOff/StringChoke and
 * ReleaseAll/StopAll. Notes are tracked in `sounding`, `harmonics`, `held` and the legato chain,
 * and all sound goes through perform or a delay clock. Release noises and fret sounds use the
 * fixed delayClocks. Other deferred messages take a free clock from delayPool, or sound at once
 * when none is free. Every generated message carries skipControlModule.
 */
#include "performance/KORLocalCtrlModule.h"

#include "base/VKPluginController.h"
#include "base/VKPluginExtAPI.h"
#include "engine/VKInstrument.h"
#include "params/KORParameterList.h"
#include "performance/KORGroupCodes.h"
#include "performance/KORParameterIndices.h"

#include <algorithm>

namespace
{
// Parameter index of the tab-follows-host switch read by reset.
constexpr int tabFollowsHostParameter = 315;
constexpr int releaseNoiseDelayMs = 10;
constexpr int fretSoundDelayMs = 50;
} // namespace

KORLocalCtrlModule::KORLocalCtrlModule (VKPluginExtAPI* api, VKInstrument* inst, KORParameterList* params,
                                        VKPluginController* ctrl, bool neck)
    : VKControlModule (inst), services (api), parameters (params), controller (ctrl), fullNeck (neck),
      latchToggle (&legatoLatch), autoModWheel (inst), riffer (api, inst, params, ctrl, openStringNotes),
      tabPlayer (api, inst, params, ctrl)
{
    // Until a tuning parameter changes, the open strings are the standard notes.
    // dispatchControlModuleParameter retunes them later from any thread, hence the atomics.
    for (int s = 0; s < numStrings; ++s)
        openStringNotes[s].store (OPEN_STRING_NOTES[s], std::memory_order_relaxed);

    autoModWheel.depth = 1.0f;
    autoModWheel.cycleLength = 200;
    for (auto& clock : delayClocks)
    {
        clock.instrument = instrument;
        clock.isControlMessage = true;
    }
    // Pool clocks are marked as control messages only when taken, in takePooledDelay.
    for (auto& clock : delayPool)
        clock.instrument = instrument;
    for (auto& smoother : slideSmoothers)
        smoother.instrument = instrument;

    if (instrument != nullptr)
        instrument->controlModule = this;

    // Without a parameter list the module still runs, and the accessors below fall back to
    // sustain, position 0 and no forced string.
    if (parameters == nullptr)
        return;

    parameters->controlModule = this;
    parameters->autoModWheel = &autoModWheel;
    parameters->riffer = &riffer;
    parameters->tabPlayer = &tabPlayer;
    modControl = parameters->modControl;
    riffer.midiGuitarChannels = parameters->midiOutChannels;
    riffer.exportMode = parameters->midiExportMode;
    riffer.exportStringForce = parameters->riffDoesExportStrF;
    riffer.exportHumanize = parameters->riffDoesExportHum;

    // The playing state starts from the open neck: sustain, no capo, hand at the nut.
    storeArticulation (KORGuitar::sustain);
    // The capo parameter is set to 0 and published, then setPosition(0) puts the hand at the nut.
    if (auto* capoParam = parameters->params[15])
        capoParam->storeAndPublish (0.0f);
    setPosition (0);
    setForcedString (-1);
    parameters->positionKeyArmed = false;
    // Flag 18 is the one the capo-logic change also raises, while setPosition raises 16 and
    // setForcedString 17.
    raiseGuiFlag (18);
}

KORLocalCtrlModule::~KORLocalCtrlModule()
{
    if (parameters != nullptr)
    {
        // Each pointer is cleared only if it still points at this module, so a module registered
        // later is not unhooked.
        if (parameters->controlModule == this)
            parameters->controlModule = nullptr;
        if (parameters->autoModWheel == &autoModWheel)
            parameters->autoModWheel = nullptr;
        if (parameters->riffer == &riffer)
            parameters->riffer = nullptr;
        if (parameters->tabPlayer == &tabPlayer)
            parameters->tabPlayer = nullptr;
    }
    if (instrument != nullptr && instrument->controlModule == this)
        instrument->controlModule = nullptr;
}

void KORLocalCtrlModule::reset()
{
    palmMuteKey = -1;
    swallowedKey = -1;

    if (parameters == nullptr || services == nullptr)
        return;
    // Tab playback stops with the host; it rewinds unless it follows the host's position.
    if (isOn (tabPlayParameter))
    {
        // Tab playback is switched off through the audio-thread setter, and the position rewinds
        // to beat 0 only when it does not follow the host.
        services->setParameterFromAudio (tabPlayParameter, 0.0f);
        if (! isOn (tabFollowsHostParameter))
            tabPlayer.jumpToBeat (0, 0);
    }
}

void KORLocalCtrlModule::checkAndUpdateRiff()
{
    riffer.checkAndUpdate();
    tabPlayer.checkAndUpdate();
}

//==============================================================================
// Playing state and helpers.

float KORLocalCtrlModule::parameter (int index) const
{
    return parameters != nullptr ? parameters->getParameter (index) : 0.0f;
}

int KORLocalCtrlModule::tuning (int string) const
{
    // Strings outside 0..8 have no tuning and give 0.
    return string >= 0 && string < numStrings ? wholeParameter (stringTunerFirstParameter + string) : 0;
}

int KORLocalCtrlModule::openNote (int string) const
{
    // Out-of-range strings are clamped, so -1 reads string 0 and 9 reads string 8.
    return openStringNotes[std::clamp (string, 0, numStrings - 1)].load (std::memory_order_relaxed);
}

int KORLocalCtrlModule::articulation() const
{
    return parameters != nullptr ? (int) parameters->articulationCode : (int) KORGuitar::sustain;
}

int KORLocalCtrlModule::position() const
{
    return parameters != nullptr ? (int) parameters->handPosition : 0;
}

int KORLocalCtrlModule::forcedString() const
{
    return parameters != nullptr ? (int) parameters->strummerPosition : -1;
}

void KORLocalCtrlModule::storeArticulation (int code)
{
    if (parameters != nullptr)
        parameters->articulationCode = code;
    raiseGuiFlag (15);
}

void KORLocalCtrlModule::setForcedString (int string)
{
    if (parameters != nullptr)
        parameters->strummerPosition = string;
    raiseGuiFlag (17);
}

void KORLocalCtrlModule::setPosition (int fret)
{
    // Example: capo 3, capo logic 0: fret 1 gives 3 and fret 18 gives the limit 14.
    if (parameters != nullptr)
        parameters->handPosition = KORGuitar::clampPosition (fret, capo(), capoLogic());
    raiseGuiFlag (16);
}

int KORLocalCtrlModule::getWindowLowestNote() const
{
    return openNote (0) + position();
}

int KORLocalCtrlModule::getWindowTopFret() const
{
    // Example: position 4 with capo logic 0 (width 10) gives top fret 14. With the open strings
    // the constructor sets, the window then spans notes 29 to 78.
    return position() + KORGuitar::windowWidth (capoLogic());
}

int KORLocalCtrlModule::getWindowHighestNote() const
{
    return openNote (numStrings - 1) + getWindowTopFret();
}

void KORLocalCtrlModule::raiseGuiFlag (int flag)
{
    if (controller != nullptr)
        controller->raiseDirtyFlag (flag);
}

void KORLocalCtrlModule::showOnFretboard (const VKCtrlMsg& msg)
{
    // A full GUI queue drops the picture, never the note.
    if (controller != nullptr)
        controller->notifyUiNoteUpdate (msg);
}

void KORLocalCtrlModule::perform (VKCtrlMsg& msg)
{
    // Without an instrument the message is dropped.
    if (instrument == nullptr)
        return;
    instrument->convertMessageToMidi (msg);
    instrument->getAudioModule().configVoices (msg);
}

void KORLocalCtrlModule::performPast (VKCtrlMsg& msg)
{
    msg.skipControlModule = true;
    perform (msg);
}

bool KORLocalCtrlModule::startClock (VKClock& clock, double ms, bool fireAtStart)
{
    if (instrument == nullptr || parameters == nullptr)
        return false;
    // A running clock is stopped first, so starting it again restarts its interval instead of
    // adding it twice.
    stopClock (clock);
    // Intervals in milliseconds: the list's beats per millisecond, advanced by its beats per frame.
    return instrument->addClock (&clock, ms, parameters->beatsPerMillisecond, &parameters->beatsPerFrame,
                                 parameters->startPosition, fireAtStart, false, true);
}

void KORLocalCtrlModule::stopClock (VKClock& clock)
{
    if (instrument != nullptr && clock.running)
        instrument->removeClock (&clock);
}

VKCtrlMsgDelay* KORLocalCtrlModule::takePooledDelay()
{
    for (auto& clock : delayPool)
        if (! clock.running)
        {
            // The first idle clock is handed out, and it returns to the pool by itself once it is
            // no longer running. A null result means all pool clocks are busy.
            clock.actionCode = -1;
            clock.isControlMessage = true;
            return &clock;
        }
    return nullptr;
}

bool KORLocalCtrlModule::schedule (const VKCtrlMsg& msg, double ms)
{
    auto* clock = takePooledDelay();
    // False when the pool is exhausted or the clock fails to start. The message is copied into the
    // clock, so the caller's copy may go.
    if (clock == nullptr)
        return false;
    clock->message = msg;
    clock->message.skipControlModule = true;
    return startClock (*clock, ms, false);
}

void KORLocalCtrlModule::performLater (VKCtrlMsg& msg, double ms)
{
    // A message that cannot be delayed sounds at once rather than being lost.
    if (! schedule (msg, ms))
        performPast (msg);
}

bool KORLocalCtrlModule::startIsDelayed (int code) const
{
    // Only hammer-on and pull-off codes (1..18, 46..63) wait, and only while startTime() is at
    // most 49.
    return startTime() <= 49 && KORGroupCode::isHammerOrPull (code);
}

//==============================================================================
// Note release.

void KORLocalCtrlModule::releaseNote (const VKCtrlExt& note, bool stop)
{
    VKCtrlMsg msg;
    // Stopping chokes the string, otherwise the note ends with a normal note-off. lastReleased
    // records it either way.
    msg.type = stop ? VKCtrlMsgType::StringChoke : VKCtrlMsgType::NoteOff;
    msg.ext = note;
    msg.skipControlModule = true;
    lastReleased = note;

    if (note.midiOutNote)
        showOnFretboard (msg);

    // A hammer-on or pull-off starts late by the same time (standardPushNote): its end waits too.
    if (startIsDelayed (note.sampleGroup))
        performLater (msg, startDelayMs());
    else
        perform (msg);
}

void KORLocalCtrlModule::checkRelease (const VKCtrlExt& note, int onVelocity)
{
    // No release noise with the hold pedal, a zero velocity, an open string, or palm-muted and
    // slide-out notes.
    if (isOn (holdPedalParameter) || note.velocity < 1 || note.playedFret < 1
        || KORGroupCode::isPalmMute (note.sampleGroup) || KORGroupCode::isSlideOut (note.sampleGroup))
        return;
    if (note.playedString < 0 || note.playedString >= numStrings)
        return;

    // One clock per played string: a new release on the same string restarts it and replaces a
    // noise not yet played.
    auto& clock = delayClocks[(size_t) note.playedString];
    stopClock (clock);
    clock.actionCode = -1;
    clock.isControlMessage = true;
    clock.message = VKCtrlMsg();
    clock.message.type = VKCtrlMsgType::NoteOn;
    clock.message.ext = note;
    // The noise's group follows the sample string, note.string, while its clock follows
    // playedString.
    clock.message.ext.sampleGroup = KORGroupCode::releaseNoise - note.string;
    clock.message.ext.midiOutNote = false;
    // With auto-off velocity the noise uses the note-on velocity, otherwise the velocity passed
    // in, which messageNoteOff has set to the release velocity.
    clock.message.ext.velocity = isOn (autoOffVelocityParameter) ? onVelocity : note.velocity;
    clock.message.skipControlModule = true;
    startClock (clock, releaseNoiseDelayMs, false);
}

void KORLocalCtrlModule::scheduleFretSound (const VKCtrlExt& from, int velocity)
{
    // All fret sounds share one clock, so a later one replaces a pending one.
    auto& clock = delayClocks[fretSoundClock];
    stopClock (clock);
    clock.actionCode = -1;
    clock.isControlMessage = true;
    clock.message = VKCtrlMsg();
    clock.message.type = VKCtrlMsgType::NoteOn;
    clock.message.ext = from;
    clock.message.ext.sampleGroup = KORGroupCode::fretSound;
    clock.message.ext.note = 0;
    clock.message.ext.velocity = velocity;
    clock.message.ext.midiOutNote = false;
    clock.message.skipControlModule = true;
    startClock (clock, fretSoundDelayMs, false);
}

void KORLocalCtrlModule::fallBackArticulation()
{
    const int a = articulation();
    // Slide in/out falls back to sustain. A legato articulation returns to the saved one only once
    // the latch has ended, with slide in/out mapped to sustain.
    if (a == KORGuitar::slideInOut)
        storeArticulation (KORGuitar::sustain);
    else if ((a == KORGuitar::legatoSlide || a == KORGuitar::hammerOnPullOff) && ! legatoLatch)
        setArticulation (savedArticulation == KORGuitar::slideInOut ? (int) KORGuitar::sustain : savedArticulation);
}

//==============================================================================
// Control messages.

void KORLocalCtrlModule::processCtrlMsg (VKCtrlMsg& msg)
{
    // Nothing is processed, and no GUI flag raised, until the module is ready.
    if (! isReady())
        return;

    switch (msg.type)
    {
        case VKCtrlMsgType::NoteOn: messageNoteOn (msg); break;
        case VKCtrlMsgType::NoteOff:
        case VKCtrlMsgType::StringChoke: messageNoteOff (msg); break;
        case VKCtrlMsgType::ReleaseAll:
        case VKCtrlMsgType::StopAll: allNotes (msg); break;
        default: break;
    }
    // Flag 14 is raised after every processed message, whatever its type.
    raiseGuiFlag (14);
}

void KORLocalCtrlModule::messageNoteOn (VKCtrlMsg& msg)
{
    auto& note = msg.ext;
    const int string = note.string;
    const int messageFret = note.fret;
    // Senders name strings and frets of the neck; anything else is not a note.
    if (string < 0 || string >= numStrings || messageFret < 0)
    {
        msg.type = VKCtrlMsgType::None;
        return;
    }

    const int c = capo();
    // From here note.fret counts from the nut, capo included. messageFret keeps the sender's fret.
    note.fret = messageFret + c;
    const int a = articulation();

    // In LS/HP a message on a string already sounding is handled by messageLegato. Other messages
    // fall through to the paths below.
    if ((a == KORGuitar::legatoSlide || a == KORGuitar::hammerOnPullOff) && messageLegato (msg))
    {
        instrument->framesSinceNote = 0;
        return;
    }

    // Velocity 127 plays a fretted note even in harmonic mode.
    if (a == KORGuitar::naturalHarmonic && note.velocity != 127)
    {
        if (harmonicInterval (messageFret) == 0)
        {
            msg.type = VKCtrlMsgType::None;
            return;
        }
        // Frets 3, 5, 7, 9 and 12 map to columns 0 to 4. Example: string 2, fret 7 gives index 12,
        // sample string 2 and fret 7, and pitch 19 + 35 - 12 = 42, with capo plus tuning added as
        // pitchOffset.
        const int index = string * 5 + (messageFret - 3) / 2;
        // The played place stays the fretted one, which is what messageNoteOff looks up in
        // `harmonics`. string and fret name the sample's place.
        note.playedString = string;
        note.playedFret = messageFret + c;
        note.string = nhStrings_[index];
        note.fret = nhFrets_[index];
        note.pitchOffset = c + tuning (string);
        note.note = harmonicInterval (messageFret) + OPEN_STRING_NOTES[note.string] - 12;
        note.midiOutNote = true;
        standardArticulationProcess (note);
        nhPushNote (note);
    }
    else if (! standardNoteOn (note))
    {
        msg.type = VKCtrlMsgType::None;
    }
    instrument->framesSinceNote = 0;
}

bool KORLocalCtrlModule::standardNoteOn (VKCtrlExt& note)
{
    // Frets outside 0..24 are refused, and fret 24 on strings 0..3 also unless the neck is full.
    if (note.fret < 0 || note.fret > 24 || (note.fret == 24 && ! fullNeck && note.string <= 3))
        return false;

    if (! note.noteFlagA)
    {
        // The window moves just enough to reach the note. Example: position 4, width 10, fret 17
        // gives setPosition(7), so the top fret becomes 17. A fret below the position moves the
        // hand down to it.
        if (note.fret > getWindowTopFret())
            setPosition (note.fret + position() - getWindowTopFret());
        else if (note.fret < position())
            setPosition (note.fret);
    }

    note.note = note.fret + openNote (note.string);
    standardArticulationProcess (note);

    // A sender's palm-muted note mutes whatever else rings.
    if (KORGroupCode::isPalmMute (note.sampleGroup) && note.noteFlagA)
        for (int i = 0; i < sounding.size();)
        {
            if (KORGroupCode::isPalmMute (sounding[i].sampleGroup))
            {
                ++i;
                continue;
            }
            const VKCtrlExt h = sounding[i];
            sounding.erase (i);
            releaseNote (h, true);
        }

    return standardPushNote (note, false);
}

void KORLocalCtrlModule::messageNoteOff (VKCtrlMsg& msg)
{
    const bool stop = msg.type == VKCtrlMsgType::StringChoke;
    const int string = msg.ext.string;
    if (string < 0 || string >= numStrings)
    {
        msg.type = VKCtrlMsgType::None;
        return;
    }

    // The end of a slide's target ends the fret the slide reached.
    auto& smoother = slideSmoothers[(size_t) string + 1];
    // A slide whose target fret is released ends early, and the off then applies to the fret
    // before smoother.current in the slide's direction.
    if (smoother.target != -1 && smoother.target == msg.ext.fret)
    {
        smoother.target = -1;
        msg.ext.fret = smoother.upward ? smoother.current - 1 : smoother.current + 1;
        stopClock (smoother);
    }

    // Held notes store frets with the capo, so the sender's fret is converted before the search.
    const int outputFret = msg.ext.fret + capo();
    const auto atPlace = [&] (const VKCtrlExt& n) { return n.playedString == string && n.playedFret == outputFret; };

    // Harmonics are searched first by their fretted place and end without release noise or fret
    // sound.
    if (const int h = harmonics.findFirst (atPlace); h >= 0)
    {
        const VKCtrlExt note = harmonics[h];
        harmonics.erase (h);
        releaseNote (note, stop);
        msg.type = VKCtrlMsgType::None;
        return;
    }

    if (const int i = sounding.findFirst (atPlace); i >= 0)
    {
        const VKCtrlExt h = sounding[i];
        // An off velocity below 0 means none was sent. Example: on 100, off 40 gives 40, and off
        // -1 gives 100. With auto-off velocity the on velocity is always used.
        const int offVelocity = msg.ext.velocity >= 0 ? msg.ext.velocity : h.velocity;
        const int releaseVelocity = isOn (autoOffVelocityParameter) ? h.velocity : std::min (offVelocity, h.velocity);
        msg.ext = h;
        msg.ext.velocity = releaseVelocity;
        sounding.erase (i);
        // The release itself uses the note as stored, with its note-on velocity. msg.ext carries
        // the release velocity on to checkRelease.
        releaseNote (h, stop);

        if (sounding.empty())
            fallBackArticulation();
        if (! h.noteFlagA)
        {
            checkRelease (msg.ext, h.velocity);
            // The fret sound follows only the last note to end, with the hold pedal up, the
            // parameter on, some release velocity, and no palm mute.
            if (sounding.empty() && ! isOn (holdPedalParameter) && isOn (fretSoundParameter) && releaseVelocity >= 1
                && ! KORGroupCode::isPalmMute (h.sampleGroup))
                scheduleFretSound (h, releaseVelocity);
        }
    }
    // The release has already been performed here, so the incoming message is always swallowed.
    msg.type = VKCtrlMsgType::None;
}

void KORLocalCtrlModule::allNotes (VKCtrlMsg& msg)
{
    const bool stop = msg.type == VKCtrlMsgType::StopAll;
    for (const auto& note : sounding)
        releaseNote (note, stop);
    for (const auto& note : harmonics)
        releaseNote (note, stop);
    sounding.clear();
    harmonics.clear();
    for (auto& list : held)
        list.clear();

    VKCtrlMsg clear;
    // A message with only the type set tells the fretboard to clear its picture.
    clear.type = msg.type;
    showOnFretboard (clear);

    legato.clear();
    resetLegatoRange();
    // The chain is dropped before the fallback, so a legato articulation returns to the saved one
    // unless the latch is still on.
    fallBackArticulation();
}
