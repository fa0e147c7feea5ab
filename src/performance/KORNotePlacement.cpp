/*
 * Places each incoming key on a string and fret, picks the sample group for the current
 * articulation, and commits the note against what already sounds. midiCapoNoteOn and
 * midiStrManNoteOn choose string and fret, then both call standardArticulationProcess,
 * standardPushNote and rememberHeld. standardPushNote retunes the note and applies cycle-plus
 * alternation, and through replaceNoteOnString releases or turns into legato whatever rings on the
 * same string. It then registers the note in sounding and may delay its start or add stroke noise.
 * The bounded lists held, sounding and harmonics drop their oldest entry when full; sounding and
 * harmonics also release it.
 */
#include "performance/KORLocalCtrlModule.h"

#include "engine/VKInstrument.h"
#include "params/KORParameterList.h"
#include "performance/KORGroupCodes.h"
#include "performance/KORParameterIndices.h"

#include <algorithm>

// The left hand's choice of string and fret, the articulation's sample group, and the commit of a
// placed note against what already rings on its string.

namespace
{
// Open-string switches are consecutive parameters, one per string: string s is enabled by
// parameter firstOpenStringSwitch + s.
constexpr int firstOpenStringSwitch = 322;

// Values of the play-mode parameter: keyboard mode skips replacing the note on a string, and solo
// mode replaces the first sounding note whatever its string.
constexpr int guitarMode = 0;
constexpr int keyboardMode = 1;
constexpr int soloMode = 2;

// With capo logic 0 the hand takes a higher string only a few frets into the window.
constexpr int stringEntryFret[9] = { 0, 0, 0, 1, 2, 3, 4, 6, 6 };

// Base key of the stroke noise; addStrokeNoise cycles its four keys 93..96.
constexpr int strokeNoiseKey = 93;
// Noise is added only while the time since the previous note is below this many milliseconds.
constexpr int strokeNoiseWindowMs = 9;
} // namespace

//==============================================================================
// Placement.

bool KORLocalCtrlModule::midiCapoNoteOn (VKCtrlExt& note)
{
    const int n = note.note;
    const int c = capo();
    int string = -1, fret = 0;

    // A key equal to a string's open note plus the capo plays that string at the capo fret if its
    // switch is on; the lowest matching string index wins.
    if (isOn (openStringFirstParameter))
        for (int s = 0; s < numStrings; ++s)
            if (n == openNote (s) + c && isOn (firstOpenStringSwitch + s))
            {
                string = s;
                fret = c;
                break;
            }

    // The hand window moves just enough to contain the key: a key 3 above the window's highest
    // note raises the position by 3.
    if (string < 0)
    {
        if (n < getWindowLowestNote())
            setPosition (position() + n - getWindowLowestNote());
        else if (n > getWindowHighestNote())
            setPosition (position() + n - getWindowHighestNote());

        const int p = position();
        const bool nearStrings = capoLogic() == 0;
        string = 0;
        // Searches from the highest string down for the first one whose open note plus position
        // (plus the entry fret with capo logic 0) the key reaches; a key below all of them goes to
        // string 0.
        for (int s = numStrings - 1; s >= 0; --s)
            if (n >= p + openNote (s) + (nearStrings ? stringEntryFret[s] : 0))
            {
                string = s;
                break;
            }
        // The fret counts from the open string, not from the capo or hand position.
        fret = n - openNote (string);
    }

    note.string = string;
    note.fret = fret;
    standardArticulationProcess (note);
    // False when the note's start was scheduled for later rather than played now.
    const bool now = standardPushNote (note, true);
    // Restarts the frame count that addStrokeNoise measures its window from.
    instrument->framesSinceNote = 0;
    rememberHeld (note);
    return now;
}

bool KORLocalCtrlModule::midiStrManNoteOn (VKCtrlExt& note)
{
    const int f = forcedString();
    const int n = note.note;
    const int c = capo();
    // Highest fret allowed: 24 on strings 0..3 or on a full neck, 23 otherwise.
    const int limit = f <= 3 || fullNeck ? 24 : 23;
    bool now = false;

    // Keys outside the forced string's range, from the capo fret up to the limit, place nothing.
    if (f >= 0 && f < numStrings && n >= openNote (f) + c && n <= openNote (f) + limit)
    {
        note.string = f;
        note.fret = n - openNote (f);

        // The window follows the fret: down to the fret itself, or up by the overshoot past the
        // top fret, one extra on string 3.
        if (handFollow)
        {
            const int top = getWindowTopFret();
            if (note.fret < position())
                setPosition (note.fret);
            else if (note.fret >= top)
            {
                const int r = position() + note.fret - top;
                setPosition (f == 3 ? r + 1 : r);
            }
        }

        standardArticulationProcess (note);
        now = standardPushNote (note, true);
        instrument->framesSinceNote = 0;
        rememberHeld (note);
    }

    // The forced string lasts one key: it is cleared whether or not a note was placed.
    setForcedString (-1);
    return now;
}

void KORLocalCtrlModule::standardArticulationProcess (VKCtrlExt& note)
{
    // A sample group the caller already set is kept; only the bend and vibrato flags below are
    // refreshed.
    if (note.sampleGroup == -1)
    {
        int a = articulation();
        // Legato articulations take their base sample from savedArticulation; replaceNoteOnString
        // picks the legato code itself.
        if (a == KORGuitar::legatoSlide || a == KORGuitar::hammerOnPullOff)
            a = savedArticulation;

        const int s = note.string;
        const int f = note.fret;
        const int v = note.velocity;
        int code = -1;
        switch (a)
        {
            // Group codes run downward by string: each code is a base minus the string index.
            case KORGuitar::sustain: code = KORGroupCode::sustain - s; break;
            case KORGuitar::naturalHarmonic:
                // Full velocity 127 turns a natural harmonic into an artificial one.
                code = v > 126 ? KORGroupCode::artificialHarmonic - s : KORGroupCode::naturalHarmonic - s;
                if (instrument->currentDBName == "KRQPNg" && code >= 28 && code <= 33)
                    note.spareInt1 = code;
                break;
            case KORGuitar::palmMute: code = KORGroupCode::palmMute - s; break;
            // Below velocity 64 the palm-mute group, otherwise sustain.
            case KORGuitar::sustainPalmMute: code = v < 64 ? KORGroupCode::palmMute - s : KORGroupCode::sustain - s; break;
            // Frets 0 and 1 leave no room to slide in, so they play sustain.
            case KORGuitar::slideInOut: code = f < 2 ? KORGroupCode::sustain - s : KORGroupCode::slideIn - s; break;
            // A tap on an open string plays the pull-off group.
            case KORGuitar::tap: code = f == 0 ? KORGroupCode::pullOff - s : KORGroupCode::tap - s; break;
            default: break;
        }

        // Every sustain code, chosen here or by the switch, gets the velocity rules: 127 becomes
        // accent or artificial harmonic by accent mode.
        if (KORGroupCode::isSustain (code))
        {
            if (v == 127)
                code = wholeParameter (accentModeParameter) == 0 ? KORGroupCode::accent - s
                                                                : KORGroupCode::artificialHarmonic - s;
            else if ((! note.noteFlagA || note.noteFlagA2) && ! isOn (tabPlayParameter))
            {
                // Soft sustained notes play the palm-mute samples, their velocity spread over the
                // layers there; MIDI output keeps the played velocity.
                note.forcedVelocity = v;
                const auto& layers = instrument->velocityLayers;
                const int t = layers.size() > 1 ? layers[1] : 63;
                // Velocities below the second layer threshold t (63 with fewer than two layers)
                // map onto 62..127: with t = 63, v = 31 gives 31*65/62 + 62 = 94.
                if (v < t && t > 1)
                {
                    code = KORGroupCode::palmMute - s;
                    note.velocity = v * 65 / (t - 1) + 62;
                }
            }
        }
        note.sampleGroup = code;
    }

    // For notes flagged A or B, bend and vibrato follow only when the group is a string sound.
    if (note.noteFlagA || note.noteFlagB)
        note.followsBend = note.vibrato = KORGroupCode::isStringSound (note.sampleGroup);
}

void KORLocalCtrlModule::setArticulation (int code)
{
    // Codes below sustain are ignored and not stored.
    if (code < KORGuitar::sustain)
        return;

    if (code == KORGuitar::naturalHarmonic)
        setForcedString (-1);
    else if (code == KORGuitar::slideInOut)
    {
        // A slide in needs room below the note.
        if (position() <= 1)
            setPosition (capo() >= 3 ? capo() : 2);
    }
    else if (code == KORGuitar::legatoSlide || code == KORGuitar::hammerOnPullOff)
        armLegato();

    storeArticulation (code);
}

//==============================================================================
// Commit.

void KORLocalCtrlModule::rememberHeld (const VKCtrlExt& note)
{
    // Notes without a valid string are not remembered.
    if (note.string < 0 || note.string >= numStrings)
        return;
    auto& keys = held[(size_t) note.string];
    // Keys held past the list's room: the oldest is forgotten (its note still ends at its own
    // note-off through the sounding list).
    if (keys.full())
        keys.erase (0);
    keys.pushBack (note);
}

void KORLocalCtrlModule::registerSounding (const VKCtrlExt& note)
{
    // A full list releases its oldest note before taking the new one; registerHarmonic does the
    // same with the release flag set.
    if (sounding.full())
    {
        const VKCtrlExt oldest = sounding[0];
        sounding.erase (0);
        releaseNote (oldest, false);
    }
    sounding.pushBack (note);
}

void KORLocalCtrlModule::registerHarmonic (const VKCtrlExt& note)
{
    if (harmonics.full())
    {
        const VKCtrlExt oldest = harmonics[0];
        harmonics.erase (0);
        releaseNote (oldest, true);
    }
    harmonics.pushBack (note);
}

void KORLocalCtrlModule::releaseRepeats()
{
    for (const auto& note : repeats)
        releaseNote (note, false);
    // Repeats are released and forgotten before every new push.
    repeats.clear();
}

void KORLocalCtrlModule::retune (VKCtrlExt& note) const
{
    // No offset on this string leaves fret, note and pitch offset untouched.
    const int t = tuning (note.string);
    if (t == 0)
        return;

    const int code = note.sampleGroup;
    // k is the switch-over fret: 4 for slide-in and legato slide up, 3 for codes 1..18 and legato
    // slide down, 2 otherwise.
    int k = 2;
    if (KORGroupCode::isSlideIn (code) || KORGroupCode::isLegatoSlideUp (code))
        k = 4;
    else if (KORGroupCode::within (code, 1, 18) || KORGroupCode::isLegatoSlideDown (code))
        k = 3;

    // The samples are those of standard tuning: low frets play their own sample shifted down,
    // higher ones the standard sample of the same pitch.
    if (note.fret < k)
        note.pitchOffset = t;
    else if (note.fret > k)
        note.fret += t;
    else
    {
        // At fret k the sample one fret lower is used. With t = -2 and k = 2: fret 5 becomes 3,
        // fret 2 becomes 1 with offset -1, and fret 1 keeps its fret with offset -2.
        note.fret -= 1;
        if (t == -2)
            note.pitchOffset = -1;
    }
    // The played note moves against the offset, so fret 1 with offset -2 raises note by 2.
    note.note -= note.pitchOffset;
}

void KORLocalCtrlModule::applyCyclePlus (VKCtrlExt& note)
{
    // Open strings and fret 0 never alternate.
    if (! isOn (cyclePlusParameter) || note.fret <= 0)
        return;

    const int code = note.sampleGroup;
    const int g = KORGroupCode::cycleGroup (code);
    // Neighbour samples exist only from fret lowest up to top, so the alternation stays within
    // them.
    const int lowest = KORGroupCode::isSlideIn (code) || KORGroupCode::isLegatoSlideUp (code) ? 2 : 1;
    int top = 23;
    if (fullNeck)
        top = KORGroupCode::within (code, 46, 63) || KORGroupCode::isLegatoSlideDown (code) ? 23 : 24;

    // Clamping keeps the counter lookup inside the table even for out-of-range notes.
    const int string = std::clamp (note.string, 0, numStrings - 1);
    const int fret = std::clamp (note.fret, 0, (int) KORGuitar::numFrets);
    int& counter = cycle[g][string][fret];
    const int c = counter;
    // Frets strictly between lowest and top cycle through three samples (own, lower, upper); frets
    // at an end cycle through two (own, then the one neighbour that exists).
    const bool both = lowest < note.fret && note.fret < top;

    // Repeats of a note take turns on its own sample and its neighbours', shifted to its pitch.
    if (c > 0)
    {
        if ((both && c == 1) || note.fret >= top)
        {
            // Lower neighbour played one up: fret 5 uses fret 4's sample with offset +1.
            note.fret -= 1;
            note.note -= 1;
            note.pitchOffset += 1;
        }
        else if ((both && c == 2) || note.fret <= lowest)
        {
            note.fret += 1;
            note.note += 1;
            note.pitchOffset -= 1;
        }
    }
    // Three repeats of fret 5 play samples 5, 4, 6, and the counter returns to 0.
    counter = both ? (c + 1) % 3 : (c + 1) % 2;
}

int KORLocalCtrlModule::legatoCode (bool up, const VKCtrlExt& old, int newFret, int string) const
{
    // Slides from an open string, to a fret below 2, or down to an open string play sustain
    // instead.
    if (articulation() == KORGuitar::legatoSlide)
    {
        if (up)
            return old.playedFret == 0 || newFret < 2 ? KORGroupCode::sustain - string : KORGroupCode::legatoSlideUp - string;
        return newFret == 0 ? KORGroupCode::sustain - string : KORGroupCode::legatoSlideDown - string;
    }
    // After a muted note the hammer-on or pull-off uses its after-mute group.
    const bool afterMute = KORGroupCode::followsMutedNote (old.sampleGroup);
    if (up)
        return (afterMute ? KORGroupCode::hammerOnAfterMute : KORGroupCode::hammerOn) - string;
    return (afterMute ? KORGroupCode::pullOffAfterMute : KORGroupCode::pullOff) - string;
}

void KORLocalCtrlModule::replaceNoteOnString (VKCtrlExt& note)
{
    const int playMode = wholeParameter (playModeParameter);
    // Solo mode replaces the first sounding note on any string; other modes replace only a note on
    // the same played string.
    const int i = playMode == soloMode ? (sounding.empty() ? -1 : 0)
                                       : sounding.findFirst ([&note] (const VKCtrlExt& n)
                                                             { return n.playedString == note.playedString; });
    if (i < 0)
        return;
    const VKCtrlExt previous = sounding[i];

    // Automatic legato: overlapping notes on one string become hammer-ons, pull-offs or slides.
    const int autoLegato = wholeParameter (autoLegatoParameter);
    // Legato conversion needs guitar mode, a different fret, no flag A, auto-legato on and no
    // legato code set yet. Mode 2 slides only when neither fret is open; mode 1 always hammers or
    // pulls.
    if (note.playedFret != previous.playedFret && playMode == guitarMode && ! note.noteFlagA && autoLegato != 0
        && ! KORGroupCode::isLegatoCode (note.sampleGroup))
    {
        const int s = note.string;
        const int from = previous.playedFret;
        const int to = note.playedFret;
        const bool afterMute = KORGroupCode::followsMutedNote (previous.sampleGroup);
        const auto slideWithHand = [&] (int code)
        {
            note.sampleGroup = code;
            note.velocity = previous.velocity;
            // The slide keeps the previous velocity and moves the hand from legatoStartPosition by
            // the fret distance.
            setPosition (legatoStartPosition - from + note.fret);
        };

        if (to > from)
        {
            if (autoLegato == 2 && from > 0)
                slideWithHand (KORGroupCode::legatoSlideUp - s);
            else if (autoLegato == 1)
                note.sampleGroup = (afterMute ? KORGroupCode::hammerOnAfterMute : KORGroupCode::hammerOn) - s;
        }
        else
        {
            if (autoLegato == 2 && to > 0)
                slideWithHand (KORGroupCode::legatoSlideDown - s);
            else if (autoLegato == 1)
                note.sampleGroup = (afterMute ? KORGroupCode::pullOffAfterMute : KORGroupCode::pullOff) - s;
        }

        // The sample now follows the code in force: back to the fret played, then retuned again.
        note.fret = note.playedFret;
        // Undoes the earlier retune and cycle-plus shift, then retunes for the new code, whose k
        // may differ; cycle-plus is not applied again.
        note.note += note.pitchOffset;
        note.pitchOffset = 0;
        note.playedString = note.string;
        retune (note);
    }

    const int code = note.sampleGroup;
    // Hold pedal, plain hammer-ons, pull-offs, legato slides and a flag-A previous note choke the
    // string; otherwise the previous note gets a plain note-off.
    const bool stopString = isOn (holdPedalParameter) || KORGroupCode::isPlainHammerOrPull (code)
                            || KORGroupCode::isLegatoSlideDown (code) || KORGroupCode::isLegatoSlideUp (code)
                            || previous.noteFlagA;
    VKCtrlMsg release;
    release.type = stopString ? VKCtrlMsgType::StringChoke : VKCtrlMsgType::NoteOff;
    release.ext = previous;
    release.skipControlModule = true;
    showOnFretboard (release);
    // The old note rings on until a late-starting hammer-on or pull-off takes over.
    if (startTime() <= 49 && KORGroupCode::isPlainHammerOrPull (code))
        performLater (release, startDelayMs());
    else
        perform (release);
    // The previous note leaves the list whether its release is sent now or later.
    sounding.erase (i);
}

bool KORLocalCtrlModule::standardPushNote (VKCtrlExt& note, bool fromKeyboard)
{
    const int code0 = note.sampleGroup;
    if (fromKeyboard || note.noteFlagA)
    {
        note.vibrato = note.followsBend = KORGroupCode::isStringSound (code0);
        // Only one fretted note per chord follows the bender, the lowest; open strings never.
        if (! isOn (polyBenderParameter))
            if (note.fret <= capo() || sounding.findFirst ([&note] (const VKCtrlExt& n) { return n.string < note.string; }) >= 0)
                note.followsBend = false;
    }

    releaseRepeats();
    // Played string and fret are recorded before retune changes them; replaceNoteOnString compares
    // and restores these.
    note.playedString = note.string;
    note.playedFret = note.fret;
    retune (note);

    const int playMode = wholeParameter (playModeParameter);
    if ((note.string == lastReleased.playedString && isOn (holdPedalParameter) && playMode == guitarMode)
        || playMode == soloMode)
        releaseNote (lastReleased, true);

    applyCyclePlus (note);

    if (note.playedString >= 0 && note.playedString < numStrings)
        stopClock (delayClocks[(size_t) note.playedString]);
    // Pending delayed actions on this string and the fret-sound clock are stopped, so they cannot
    // act on the new note.
    stopClock (delayClocks[fretSoundClock]);

    if (playMode != keyboardMode)
        replaceNoteOnString (note);

    note.midiOutNote = true;
    lastPushed = note;
    registerSounding (note);
    VKCtrlMsg shown;
    shown.type = VKCtrlMsgType::NoteOn;
    shown.ext = note;
    showOnFretboard (shown);

    // Hammer-on and pull-off samples have no pick attack to hide behind: they start when the
    // picked notes' samples reach their string's vibration.
    if (startIsDelayed (note.sampleGroup))
    {
        VKCtrlMsg later;
        later.type = VKCtrlMsgType::NoteOn;
        later.ext = note;
        // A scheduled start returns false and skips the stroke noise; if scheduling fails, the
        // note starts now.
        if (schedule (later, startDelayMs()))
            return false;
    }

    addStrokeNoise (note);
    return true;
}

void KORLocalCtrlModule::addStrokeNoise (const VKCtrlExt& note)
{
    const int a = articulation();
    const int code = note.sampleGroup;
    // Falls back to 44100 Hz while no rate is set.
    const double sampleRate = parameters->sampleRate > 0.0 ? parameters->sampleRate : 44100.0;
    const bool pickedCode = KORGroupCode::isPalmMute (code) || KORGroupCode::isAccent (code) || KORGroupCode::isSlideIn (code)
                            || KORGroupCode::isSustain (code);
    // At 48000 Hz, 432 frames since the last note is exactly 9 ms, so no noise is added.
    if (a == KORGuitar::legatoSlide || a == KORGuitar::hammerOnPullOff || wholeParameter (playModeParameter) == keyboardMode
        || sounding.size() != 2 || (double) instrument->framesSinceNote * 1000.0 / sampleRate >= strokeNoiseWindowMs
        || ! pickedCode || ! isOn (strokeNoiseParameter))
        return;

    // Two strings struck together: the pick's noise between them.
    VKMidiEvent stroke;
    stroke.byteCount = 3;
    stroke.status = 0x90;
    // The key cycles 93, 94, 95, 96 through strokeNoiseCounter.
    stroke.data1 = (uint8_t) (strokeNoiseKey + strokeNoiseCounter);
    stroke.data2 = (uint8_t) std::clamp (note.velocity, 1, 127);
    stroke.frame = -1;
    stroke.spareTag = -1;
    VKCtrlMsg noise;
    // The noise goes through processMidi like a played key and is performed at once.
    processMidi (stroke, noise);
    perform (noise);
    strokeNoiseCounter = (strokeNoiseCounter + 1) % 4;
}

void KORLocalCtrlModule::nhPushNote (VKCtrlExt& note)
{
    releaseRepeats();

    const int same = harmonics.findFirst ([&note] (const VKCtrlExt& h)
                                          { return h.playedString == note.playedString && h.playedFret == note.playedFret
                                                   && h.pitchOffset == note.pitchOffset; });
    // A harmonic already sounding with the same string, fret and offset is released first, so
    // repeats retrigger rather than stack.
    if (same >= 0)
    {
        const VKCtrlExt h = harmonics[same];
        harmonics.erase (same);
        releaseNote (h, true);
    }

    lastPushed = note;
    registerHarmonic (note);
    if (note.midiOutNote)
    {
        VKCtrlMsg shown;
        shown.type = VKCtrlMsgType::NoteOn;
        shown.ext = note;
        showOnFretboard (shown);
    }
}
