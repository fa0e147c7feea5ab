/*
 * Turns raw keyboard MIDI into the guitar's playing state and its notes. processMidi sends a
 * three-byte note-on with nonzero velocity to noteOn and any other three-byte 0x80 or 0x90 event
 * to noteOff, then hands every event to dispatchController for MIDI learn and mapped parameters.
 * noteOn splits keys by range, and most play changes the caller's msg into the message to perform.
 * noteOff undoes these, releasing a played key through the harmonic, sounding, held and legato
 * lists in that order. Between calls the code keeps the palm-mute key pairing, the key a position
 * selection swallowed, and the repeat list built on the first repeat press.
 */
#include "performance/KORLocalCtrlModule.h"

#include "base/VKPluginExtAPI.h"
#include "engine/VKInstrument.h"
#include "params/RelaxedAccess.h"
#include "params/KORParameterList.h"
#include "performance/KORGroupCodes.h"
#include "performance/KORParameterIndices.h"

#include <algorithm>

// The keyboard's map: key switches, forced strings, the position key, function keys and sound
// effects below and above the playable keys, which become notes.

namespace
{
constexpr int highestNoteKey = 88;
constexpr int forcedKeyVelocity = 80;

// Velocity is clamped to 1..127 so processMidi always takes the event as a note-on; a zero
// velocity would send it to noteOff instead.
VKMidiEvent syntheticNoteOn (int key, int velocity)
{
    VKMidiEvent event;
    event.byteCount = 3;
    event.status = 0x90;
    event.data1 = (uint8_t) key;
    event.data2 = (uint8_t) std::clamp (velocity, 1, 127);
    event.frame = -1;
    event.spareFlag = false;
    event.spareTag = -1;
    return event;
}
} // namespace

void KORLocalCtrlModule::processMidi (VKMidiEvent& event, VKCtrlMsg& msg)
{
    if (! isReady())
        return;

    // A note-on with velocity 0 counts as a note-off, as MIDI allows.
    if (event.byteCount == 3 && event.status == 0x90 && event.data2 > 0)
        noteOn (event, msg);
    else if (event.byteCount == 3 && (event.status == 0x80 || event.status == 0x90))
        noteOff (event, msg);

    // Runs for note events too, so keys 25..96 and 101..103 can also be learned or drive mapped
    // parameters.
    dispatchController (event);
}

bool KORLocalCtrlModule::inPlayableRange (int key) const
{
    // Keys run from the lowest open string to the last fret of the highest one; with open notes 40
    // and 64 and 24 frets that would be 40..88.
    return key >= openNote (0) && key <= openNote (numStrings - 1) + KORGuitar::numFrets;
}

void KORLocalCtrlModule::noteOn (VKMidiEvent& event, VKCtrlMsg& msg)
{
    const int key = event.data1;
    const int velocity = event.data2;

    // Keys 3..11 give one forced string each (string key - 3).
    if (key >= 3 && key <= 11)
        forceStringKey (key, velocity);
    else if ((key >= 12 && key <= 18) || key == 107)
        keySwitch (key, velocity);
    else if (key == 20)
    {
        // Arms position selection, so the next playable key picks a hand position instead of
        // sounding.
        parameters->positionKeyArmed = true;
        setForcedString (-1);
        raiseGuiFlag (18);
    }
    else if (key >= 21 && key <= highestNoteKey)
    {
        // Out-of-range keys are dropped even while the position key is armed.
        if (! inPlayableRange (key))
            return;
        if (parameters->positionKeyArmed)
            selectPosition (key, velocity, msg);
        else
            playKey (event, msg);
    }
    else if ((key >= 89 && key <= 96) || (key >= 101 && key <= 103))
        soundEffect (key, velocity, msg);
    else if (key == 98 || key == 100)
        repeatNotes (velocity);
    else if (key == 99)
        services->setParameterFromAudio (autoLegatoParameter, velocity > 63 ? 2.0f : 1.0f);
    else if (key == 104)
        services->setParameterFromAudio (openStringFirstParameter, velocity > 63 ? 1.0f : 0.0f);
    else if (key == 105)
        services->setParameterFromAudio (tabPlayParameter, velocity > 63 ? 1.0f : 0.0f);
    else if (key == 106)
        services->setParameterFromAudio (riffPlayParameter, velocity > 63 ? 1.0f : 0.0f);
}

void KORLocalCtrlModule::forceStringKey (int key, int velocity)
{
    // Hand follow is on when velocity is above 63; a forced string also disarms the position key.
    handFollow = velocity > 63;
    // Harmonics choose their own strings.
    if (articulation() == KORGuitar::naturalHarmonic)
        setForcedString (-1);
    else
    {
        setForcedString (key - 3);
        parameters->positionKeyArmed = false;
        raiseGuiFlag (18);
    }
}

void KORLocalCtrlModule::keySwitch (int key, int velocity)
{
    // Any key switch stops a running played-key slide first, so it does not go on under the new
    // articulation.
    stopClock (slideSmoothers[0]);

    switch (key)
    {
        case 12:
            // Palm-mute pairing: pressing 12 while 14 is held gives sustain palm mute. Otherwise
            // the key sets its own articulation and becomes the remembered key; noteOff of 12 or
            // 14 forgets it.
            if (palmMuteKey == 14)
                setArticulation (KORGuitar::sustainPalmMute);
            else
            {
                setArticulation (KORGuitar::sustain);
                palmMuteKey = 12;
            }
            // Key 12 also stops the smoothers of control-message strings (1 and up).
            for (size_t s = 1; s < slideSmoothers.size(); ++s)
                stopClock (slideSmoothers[s]);
            break;
        case 13: setArticulation (KORGuitar::naturalHarmonic); break;
        case 14:
            if (palmMuteKey == 12)
                setArticulation (KORGuitar::sustainPalmMute);
            else
            {
                setArticulation (KORGuitar::palmMute);
                palmMuteKey = 14;
            }
            break;
        case 15: slideOutOrSlideIn (velocity); break;
        case 16:
        case 17:
            handFollow = velocity > 63;
            setArticulation (key == 16 ? KORGuitar::legatoSlide : KORGuitar::hammerOnPullOff);
            break;
        case 18: setArticulation (KORGuitar::tap); break;
        case 107: services->setParameterFromAudio (capoLogicParameter, velocity > 63 ? 1.0f : 0.0f); break;
        default: break;
    }
}

void KORLocalCtrlModule::slideOutOrSlideIn (int velocity)
{
    // When no sounding note has a played fret above 2, key 15 only selects the slide-in/out
    // articulation.
    const bool aboveThirdFret = sounding.findFirst ([] (const VKCtrlExt& n) { return n.playedFret > 2; }) >= 0;
    if (! aboveThirdFret)
    {
        setArticulation (KORGuitar::slideInOut);
        return;
    }

    // Every ringing note slides out: it stops and sounds again from its slide-out sample.
    for (int i = 0; i < sounding.size();)
    {
        const VKCtrlExt original = sounding[i];
        // Each note is stopped. Notes at fret 2 or below leave the list, and the rest are
        // rewritten in place to their slide-out sample and stay sounding.
        releaseNote (original, true);
        if (original.playedFret <= 2)
        {
            sounding.erase (i);
            continue;
        }

        auto& note = sounding[i];
        const int pitch = original.note + original.pitchOffset;
        const int t = tuning (original.playedString);
        // The shift table is indexed by pitch above tuning + 28. An index outside the table keeps
        // shift 0, and in every case note + pitchOffset still equals the original pitch.
        const int index = pitch - t - 28;
        int shift = 0;
        if (original.playedString == 6 && original.playedFret == 3)
            shift = -1;
        else if (index >= 0 && index < (int) std::size (soNotePitchShifts_))
            shift = soNotePitchShifts_[index];
        note.fret = original.playedFret - shift;
        note.pitchOffset = t + shift;
        note.note = pitch - note.pitchOffset;
        note.velocity = velocity;
        // Slide-out groups count down from slideOut, one group per string.
        note.sampleGroup = KORGroupCode::slideOut - note.string;

        VKCtrlMsg slide;
        slide.type = VKCtrlMsgType::NoteOn;
        slide.ext = note;
        if (note.midiOutNote)
            showOnFretboard (slide);
        performPast (slide);
        ++i;
    }

    // Held keys are forgotten, so their later note-offs find nothing held. storeArticulation sets
    // sustain without setArticulation's side rules.
    for (auto& list : held)
        list.clear();
    raiseGuiFlag (14);
    storeArticulation (KORGuitar::sustain);
}

void KORLocalCtrlModule::selectPosition (int key, int velocity, VKCtrlMsg& msg)
{
    // Key 25 selects the capo's fret. For example, capo 2 and key 30 ask for position 7, which
    // setPosition then limits.
    const int highestKey = capoLogic() == 0 ? 39 : 45;
    if (key < 25 || key > highestKey)
        return;

    parameters->positionKeyArmed = false;
    raiseGuiFlag (18);
    setPosition (capo() + key - 25);
    // Remembered so that this key's note-off is consumed instead of releasing a note.
    swallowedKey = key;

    // A pick sound says the hand has moved.
    msg.type = VKCtrlMsgType::NoteOn;
    msg.ext.note = 0;
    msg.ext.velocity = velocity;
    msg.ext.sampleGroup = 85;
}

void KORLocalCtrlModule::soundEffect (int key, int velocity, VKCtrlMsg& msg)
{
    int code = -1;
    switch (key)
    {
        case 89:
            // noiseAlternator starts at 1, so successive presses of key 89 give codes 85, 83, 85,
            // and so on.
            code = 2 * noiseAlternator + 83;
            noiseAlternator ^= 1;
            break;
        case 90: code = 106; break;
        case 91: code = 73; break;
        case 92: code = 118; break;
        case 93: code = 116; break;
        case 94: code = 119; break;
        case 95: code = 117; break;
        case 96: code = 120; break;
        case 101: code = 84; break;
        case 102: code = 95; break;
        case 103: code = 96; break;
        // Any other key leaves msg unchanged.
        default: return;
    }

    // The silent press and the pick scrape play on damped strings.
    if (key == 91 || key == 92)
    {
        // The stop-all goes through this module's own processCtrlMsg and is performed before msg's
        // note-on.
        VKCtrlMsg stopAll;
        stopAll.type = VKCtrlMsgType::StopAll;
        processCtrlMsg (stopAll);
        perform (stopAll);
    }

    msg.type = VKCtrlMsgType::NoteOn;
    msg.ext.note = 0;
    msg.ext.velocity = velocity;
    msg.ext.sampleGroup = code;
    // Keys 101..103 get a matching note-off from noteOff with the same codes 84, 95 and 96.
    msg.ext.releasable = false;
}

void KORLocalCtrlModule::repeatNotes (int velocity)
{
    // The list is built only when empty: sounding notes in order, then the harmonics put in front
    // in their own order. If both are empty, the last pushed note is used when it exists. Later
    // presses replay the same list while it holds notes.
    if (repeats.empty())
    {
        for (const auto& note : sounding)
            repeats.pushBack (note);
        for (int i = harmonics.size() - 1; i >= 0; --i)
            repeats.pushFront (harmonics[i]);
        if (repeats.empty() && lastPushed.note != -1)
            repeats.pushBack (lastPushed);
    }

    for (const auto& note : repeats)
    {
        VKCtrlMsg again;
        again.type = VKCtrlMsgType::NoteOn;
        again.ext = note;
        // Each note replays at the new velocity and goes past this module's own processing.
        again.ext.velocity = velocity;
        if (note.midiOutNote)
            showOnFretboard (again);
        performPast (again);
    }
    raiseGuiFlag (14);
}

void KORLocalCtrlModule::playKey (VKMidiEvent& event, VKCtrlMsg& msg)
{
    const int velocity = event.data2;

    // A MIDI guitar sends each string on its own channel: the channel forces the string. Keys the
    // editor queues come from no guitar and keep the hand's choice.
    if (relaxedLoad (parameters->midiGuitarMode) && event.fromHost)
        for (int s = 0; s < numStrings; ++s)
            if ((int) event.channel == relaxedLoad (parameters->midiOutChannels[s]))
            {
                // The synthetic key 3 + s runs through processMidi like a forced-string key. Its
                // velocity of 80 turns hand follow on, and dispatchController ignores it because
                // its key is below 25.
                VKMidiEvent force = syntheticNoteOn (3 + s, forcedKeyVelocity);
                VKCtrlMsg none;
                processMidi (force, none);
                perform (none);
                break;
            }

    // The capo transposes the key, and the event is rewritten so later stages see it. For example,
    // key 40 with capo 3 becomes 43.
    const int n = event.data1 + capo();
    event.data1 = (uint8_t) n;
    msg.ext.note = n;
    msg.ext.velocity = velocity;

    const int a = articulation();
    // At velocity 127 a harmonic articulation falls through to the ordinary placement below, so
    // the fretted note plays.
    if (a == KORGuitar::naturalHarmonic && velocity <= 126)
        playHarmonicKey (n, msg);
    else if (n > openNote (numStrings - 1) + KORGuitar::numFrets)
    {
        // Past the last fret of the highest string.
    }
    else if (a == KORGuitar::legatoSlide || a == KORGuitar::hammerOnPullOff)
        playLegatoKey (n, n - capo(), velocity, msg);
    else
    {
        legatoStartPosition = position();
        // msg becomes a note-on only when placement says to perform now; otherwise its type is
        // left as it came.
        const bool now = forcedString() >= 0 ? midiStrManNoteOn (msg.ext) : midiCapoNoteOn (msg.ext);
        if (now)
            msg.type = VKCtrlMsgType::NoteOn;
    }
    raiseGuiFlag (14);
}

void KORLocalCtrlModule::playHarmonicKey (int n, VKCtrlMsg& msg)
{
    const int c = capo();
    const int t0 = tuning (0);
    // Harmonic keys lie between 25 and 83 above the capo plus the lowest string's tuning, and
    // never above key 88.
    if (n < c + t0 + 25 || n > c + t0 + 83 || n > highestNoteKey)
        return;

    constexpr int last = 58; // entry 59 only ends the tables
    const int s0 = nhNoteStrings_[std::clamp (n - 25 - c, 0, last)];
    // For example, with capo 0 and key 50 the table string is read at index 25. If that string is
    // tuned down 2, wanted is 27; if wanted were 60, i would be 58 and beyond 2.
    const int wanted = n - 25 - c - tuning (s0);
    // Retuned strings can ask for a harmonic past either end of the tables: the nearest one plays,
    // moved by the missing semitones, so the key still sounds its own pitch.
    const int i = std::clamp (wanted, 0, last);
    const int beyond = wanted - i;

    auto& note = msg.ext;
    note.string = nhNoteStrings_[i];
    note.fret = nhNoteFrets_[i];
    note.playedString = note.string;
    note.playedFret = note.fret + c;
    note.pitchOffset = c + nhNotePitchShifts_[i] + tuning (note.string) + beyond;
    note.note = n - note.pitchOffset;
    // Sent out as a fretboard note only when the table's own string, an exact entry and no
    // overshoot all agree.
    note.midiOutNote = s0 == note.string && nhNoteExact_[(size_t) i] && beyond == 0;
    note.midiOutExtra = true;
    msg.type = VKCtrlMsgType::NoteOn;

    standardArticulationProcess (note);
    note.followsBend = KORGroupCode::isStringSound (note.sampleGroup);
    nhPushNote (note);
}

void KORLocalCtrlModule::noteOff (VKMidiEvent& event, VKCtrlMsg& msg)
{
    const int key = event.data1;

    // Keys are checked in this order, so a swallowed position key that is also 12, 14, 98 or 100
    // takes that branch instead.
    if (key == 12 || key == 14)
        palmMuteKey = -1;
    else if (key == 98 || key == 100)
    {
        for (const auto& note : repeats)
            releaseNote (note, false);
        raiseGuiFlag (14);
    }
    else if (key == swallowedKey)
        swallowedKey = -1;
    else if (key >= 101 && key <= 103)
    {
        msg.type = VKCtrlMsgType::NoteOff;
        msg.ext.note = 0;
        msg.ext.sampleGroup = key == 101 ? 84 : (key == 102 ? 95 : 96);
    }
    else if (key >= openNote (0) && key <= highestNoteKey)
        releasePlayedKey (event);
}

void KORLocalCtrlModule::releasePlayedKey (VKMidiEvent& event)
{
    const int c = capo();
    // Adding the capo makes n match the note that playKey produced.
    int n = event.data1 + c;
    const int offVelocity = event.data2;
    const bool autoOff = isOn (autoOffVelocityParameter);

    // 1. A harmonic of this pitch.
    const auto atPitch = [&n] (const VKCtrlExt& note) { return note.note + note.pitchOffset == n; };
    // A matching harmonic ends the release, and no other list is searched.
    if (const int h = harmonics.findFirst (atPitch); h >= 0)
    {
        const VKCtrlExt note = harmonics[h];
        harmonics.erase (h);
        releaseNote (note, false);
        raiseGuiFlag (14);
        return;
    }

    // 2. Letting go of a slide's target ends the key the slide has reached.
    auto& smoother = slideSmoothers[0];
    if (smoother.target != -1 && smoother.target == (int) event.data1)
    {
        smoother.target = -1;
        // The released note is the key one step behind the slide's current key in its direction;
        // for example, an upward slide at 45 releases 44.
        event.data1 = (uint8_t) (smoother.upward ? smoother.current - 1 : smoother.current + 1);
        n = event.data1 + c;
        stopClock (smoother);
    }

    // 3. The ringing notes of this key.
    const bool guitarChannels = relaxedLoad (parameters->midiGuitarMode) && event.fromHost;
    // Read before the loop, so the fret-sound tail follows a slide-out only when it was the single
    // ringing note.
    const bool onlyNote = sounding.size() == 1;
    for (int i = 0; i < sounding.size();)
    {
        const VKCtrlExt note = sounding[i];
        // In MIDI guitar mode a match by pitch also needs the string's channel; a match by input
        // key needs no channel.
        const bool sameChannel = ! guitarChannels || note.playedString < 0 || note.playedString >= numStrings
                                 || (int) event.channel == relaxedLoad (parameters->midiOutChannels[note.playedString]);
        const bool matches = note.inputKey == n || (sameChannel && note.note + note.pitchOffset == n);
        if (! matches)
        {
            ++i;
            continue;
        }
        sounding.erase (i);
        releaseNote (note, false);

        if (KORGroupCode::isSlideOut (note.sampleGroup) && onlyNote)
        {
            VKCtrlMsg tail;
            tail.type = VKCtrlMsgType::NoteOn;
            tail.ext = note;
            tail.ext.sampleGroup = KORGroupCode::fretSound;
            tail.ext.note = 0;
            // The tail takes the off velocity capped by the on velocity, unless auto-off keeps the
            // on velocity.
            tail.ext.velocity = autoOff ? note.velocity : std::min (offVelocity, note.velocity);
            performPast (tail);
        }
    }

    // 4. The held keys of each string, oldest first.
    bool released = false;
    VKCtrlExt releasedNote;
    for (int s = 0; s < numStrings; ++s)
    {
        auto& keys = held[(size_t) s];
        for (int i = 0; i < keys.size();)
        {
            const VKCtrlExt key = keys[i];
            if (key.note + key.pitchOffset != n && key.inputKey != n)
            {
                ++i;
                continue;
            }

            // Older held keys of this pitch are simply forgotten; only the newest one releases a
            // note.
            const bool newest = i == keys.size() - 1;
            if (! newest)
            {
                keys.erase (i);
                continue;
            }

            const int a = articulation();
            // In the two legato articulations, when no latch is set and an earlier key is still
            // held, letting go of the newest key plays back to the earlier one and skips the
            // release noise.
            if (keys.size() >= 2 && ! legatoLatch && (a == KORGuitar::legatoSlide || a == KORGuitar::hammerOnPullOff))
            {
                const VKCtrlExt earlier = keys[i - 1];
                keys.erase (i);
                reverseLegato (key, earlier);
                break;
            }

            released = true;
            releasedNote = key;
            releasedNote.velocity = autoOff ? key.velocity : std::min (offVelocity, key.velocity);
            keys.erase (i);
            // The release noise comes only when the string's last held key goes.
            if (keys.empty())
                checkRelease (releasedNote, key.velocity);
            break;
        }
    }

    // 5. The last key let go.
    const bool anyHeld = std::any_of (held.begin(), held.end(), [] (const VKNoteList& keys) { return ! keys.empty(); });
    // Only when no string holds a key does the articulation fall back and a fret sound follow a
    // released, non-palm-muted note.
    if (! anyHeld)
    {
        fallBackArticulation();
        if (released && ! isOn (holdPedalParameter) && ! KORGroupCode::isPalmMute (releasedNote.sampleGroup)
            && releasedNote.velocity > 0 && isOn (fretSoundParameter))
            scheduleFretSound (releasedNote, releasedNote.velocity);
    }

    // 6. The chain forgets this key.
    bool chainChanged = false;
    // Every chain entry with this input key is dropped, and the range is recomputed only when the
    // chain still holds notes.
    for (int i = 0; i < legato.size();)
        if (legato[i].inputKey == n)
        {
            legato.erase (i);
            chainChanged = true;
        }
        else
            ++i;
    if (chainChanged && ! legato.empty())
        recomputeLegatoRange();

    raiseGuiFlag (14);
}

void KORLocalCtrlModule::dispatchController (const VKMidiEvent& event)
{
    // Sources are numbered 0 for note-on, 1 for note-off, 2 for channel pressure, 3 for pitch
    // bend, and 4 + the number for each controller.
    int source = -1, value = 0, fullScale = 127;
    const int status = event.status;
    if (status == 0x90 || status == 0x80)
    {
        const int key = event.data1;
        if (! ((key >= 25 && key <= 96) || (key >= 101 && key <= 103)))
            return;
        // A note-on with velocity 0 becomes neither source, so it is ignored here.
        if (status == 0x90 && event.data2 == 0)
            return;
        source = status == 0x90 ? 0 : 1;
        value = event.data2;
    }
    else if (status == 0xB0)
    {
        const int controller = event.data1;
        // Data entry and the parameter-number controllers are the host's, not ours to learn.
        if (controller == 6 || (controller >= 98 && controller <= 101))
            return;
        source = 4 + controller;
        value = event.data2;
    }
    else if (status == 0xD0)
    {
        source = 2;
        value = event.data1;
    }
    else if (status == 0xE0)
    {
        source = 3;
        // Pitch bend is 14-bit; for example, data2 64 and data1 0 give 8192, about half of 16383.
        value = 128 * event.data2 + event.data1;
        fullScale = 16383;
    }
    if (source < 0 || source >= VKParameterList::numMidiSources)
        return;

    auto& list = *parameters;
    // The learn window writes these on the message thread.
    const int learning = relaxedLoad (list.learnParameter);
    // While learning, the next event binds its source to the learned parameter and ends learning,
    // without setting any value.
    if (learning >= 0)
    {
        relaxedStore (list.midiControllerMap[source], (int32_t) learning);
        relaxedStore (list.learnParameter, (int32_t) -1);
        return;
    }

    const int index = relaxedLoad (list.midiControllerMap[source]);
    if (index < 0 || index >= list.numParamEntries || list.params[(size_t) index] == nullptr || services == nullptr)
        return;
    const float normalised = (float) value / (float) fullScale;
    // The raw value is scaled to 0..1 and converted by the parameter's own conversion before it is
    // set from the audio thread.
    services->setParameterFromAudio (index, list.params[(size_t) index]->convertFromNormValue (normalised));
}
