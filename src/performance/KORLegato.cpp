/*
 * Legato chains for the "LS" (legatoSlide) and "HP" (hammerOnPullOff) articulations. armLegato
 * opens a chain and sets legatoLatch. While the latch lasts, playLegatoKey picks each key and adds
 * it to `legato`, and growLegatoRange widens `legatoRange`. After the latch, a key outside that
 * range either shifts the whole chain at once (shiftLegatoChain) or starts the key slide smoother,
 * slideSmoothers[0] (startKeySlide). messageLegato plays a message on a string that is already
 * sounding as a legato move or a per-string slide, and reverseLegato replays a finger still held
 * down with the opposite legato code.
 */
#include "performance/KORLocalCtrlModule.h"

#include "engine/VKInstrument.h"
#include "params/KORParameterList.h"
#include "performance/KORGroupCodes.h"

#include <algorithm>
#include <cstdlib>

// Legato chains: with "LS" or "HP" the first notes struck are picked, and later keys move the
// fretting fingers of the whole chain without a new stroke.

namespace
{
// How long latchToggle, which is built on legatoLatch, runs once the first note of a chain has
// sounded.
constexpr double latchMs = 45.0;
constexpr double slideSmootherMs = 112.0;

// A slide's hits come faster for harder keys.
int slideStep (int velocity)
{
    // Example: velocity 127 gives 16 and velocity 64 gives 79. Every velocity of 31 or less gives
    // 112, which equals slideSmootherMs.
    return 143 - std::max (velocity, 31);
}
} // namespace

void KORLocalCtrlModule::armLegato()
{
    // Only the four plain articulations are saved. From harmonics or tap, savedArticulation keeps
    // its older value, and fallBackArticulation later returns to that value.
    const int current = articulation();
    if (current == KORGuitar::sustain || current == KORGuitar::palmMute || current == KORGuitar::sustainPalmMute
        || current == KORGuitar::slideInOut)
        savedArticulation = current;
    // Already in a legato articulation, the running chain and its range are kept. Otherwise a
    // fresh chain starts with the latch on.
    if (current != KORGuitar::legatoSlide && current != KORGuitar::hammerOnPullOff)
    {
        legatoLatch = true;
        legato.clear();
        resetLegatoRange();
    }
}

void KORLocalCtrlModule::growLegatoRange (const VKCtrlExt& note)
{
    // The range tracks sounding pitch, so a chain note's pitchOffset counts. The fret bounds use
    // the fret actually played.
    const int pitch = note.note + note.pitchOffset;
    legatoRange.lowestFret = std::min (legatoRange.lowestFret, note.playedFret);
    legatoRange.highestFret = std::max (legatoRange.highestFret, note.playedFret);
    legatoRange.lowestPitch = std::min (legatoRange.lowestPitch, pitch);
    legatoRange.highestPitch = std::max (legatoRange.highestPitch, pitch);
}

void KORLocalCtrlModule::recomputeLegatoRange()
{
    // Rebuilds the range from scratch over the current chain, for use after chain entries have
    // changed.
    resetLegatoRange();
    for (const auto& note : legato)
        growLegatoRange (note);
}

void KORLocalCtrlModule::joinLegatoChain (const VKCtrlExt& note)
{
    // A chain already as wide as the list lets further notes sound without joining.
    if (legato.pushBack (note))
        growLegatoRange (note);
}

void KORLocalCtrlModule::playLegatoKey (int n, int key, int velocity, VKCtrlMsg& msg)
{
    auto& note = msg.ext;
    // A forced string (forcedString() >= 0) routes picked notes through midiStrManNoteOn instead
    // of midiCapoNoteOn.
    const bool forced = forcedString() >= 0;

    // Within the latch time every key is picked and joins the chain.
    if (legatoLatch)
    {
        note.inputKey = n;
        legatoStartPosition = position();
        if (forced ? midiStrManNoteOn (note) : midiCapoNoteOn (note))
        {
            msg.type = VKCtrlMsgType::NoteOn;
            // The latch clock starts only if it is not already running, so later keys in the
            // window do not extend it.
            if (! latchToggle.running)
                startClock (latchToggle, latchMs, false);
            joinLegatoChain (note);
        }
        return;
    }

    // No chain, or a slide chain from an open string: an ordinary note.
    if (legato.empty() || (articulation() == KORGuitar::legatoSlide && legato[0].playedFret == 0))
    {
        legatoStartPosition = position();
        if (forced ? midiStrManNoteOn (note) : midiCapoNoteOn (note))
            msg.type = VKCtrlMsgType::NoteOn;
        return;
    }

    int d = 0;
    bool possible = false;
    // A key inside the chain's pitch range leaves d at 0 and possible false, so nothing sounds.
    // Only the forced string is cleared.
    if (n > legatoRange.highestPitch)
    {
        d = n - legatoRange.highestPitch;
        const bool lowStrings = legato.findFirst ([] (const VKCtrlExt& c) { return c.playedString <= 3; }) >= 0;
        // The ceiling is fret 23 when any chain note is on strings 0..3 and the neck is not full,
        // matching standardNoteOn's refusal of fret 24 there. Example: highestPitch 50, key 53,
        // highestFret 21 on string 2 gives 24 > 23, so the key is ignored.
        possible = legatoRange.highestFret + d <= (lowStrings && ! fullNeck ? 23 : 24);
    }
    else if (n < legatoRange.lowestPitch)
    {
        d = n - legatoRange.lowestPitch;
        possible = legatoRange.lowestFret + d >= 0;
    }

    if (possible)
    {
        // A key slide already running, the HP articulation, or a step of at most two semitones
        // moves the chain at once. A longer LS step slides.
        if (slideSmoothers[0].running || articulation() == KORGuitar::hammerOnPullOff || std::abs (d) <= 2)
            shiftLegatoChain (d, n, velocity);
        else
            startKeySlide (d, key, velocity);
    }
    // Reached only by keys after the latch that move or ignore the chain. The early returns above
    // keep the forced string.
    setForcedString (-1);
}

void KORLocalCtrlModule::shiftLegatoChain (int d, int n, int velocity)
{
    legatoRange.lowestFret += d;
    legatoRange.highestFret += d;
    legatoRange.lowestPitch += d;
    legatoRange.highestPitch += d;

    // Every chain note is re-sent at its new fret as a NoteOn. Its pitchOffset is folded into
    // `note` and reset to 0. The entry is replaced in `legato`, so the next shift starts from the
    // new place.
    for (int i = 0; i < legato.size(); ++i)
    {
        const VKCtrlExt old = legato[i];
        VKCtrlMsg moved;
        moved.type = VKCtrlMsgType::NoteOn;
        moved.skipControlModule = true;
        auto& r = moved.ext;
        r.note = old.note + old.pitchOffset + d;
        r.pitchOffset = 0;
        r.inputKey = n;
        r.velocity = velocity;
        r.string = r.playedString = old.playedString;
        r.fret = r.playedFret = old.playedFret + d;
        r.sampleGroup = legatoCode (d > 0, old, r.playedFret, r.string);
        // Only the first chain note moves the hand, so a chain of several notes shifts the
        // position once, not once per note.
        if (i == 0)
            legatoCheckPos (r, old);

        const bool now = standardPushNote (r, true);
        legato[i] = r;
        instrument->framesSinceNote = 0;
        rememberHeld (r);
        // The note is performed only when standardPushNote reports it should sound now. Either way
        // it is already stored and remembered as held.
        if (now)
            perform (moved);
    }
}

void KORLocalCtrlModule::startKeySlide (int d, int key, int velocity)
{
    auto& smoother = slideSmoothers[0];
    const int c = capo();
    // The slide starts one step beyond the chain's edge in its direction, counted without the
    // capo. Example: highestPitch 50, capo 2 and an upward key give current 49.
    smoother.current = d > 0 ? legatoRange.highestPitch - c + 1 : legatoRange.lowestPitch - c - 1;
    smoother.target = key;
    smoother.upward = smoother.target > smoother.current;
    smoother.velocity = smoother.finalVelocity = legato.back().velocity;
    smoother.stepLength = slideStep (velocity);
    // String -1 marks the key slide in slideSmoothers[0]. The per-string slides in
    // slideSmoothers[string + 1] store their string.
    smoother.string = -1;
    startClock (smoother, slideSmootherMs, true);
}

bool KORLocalCtrlModule::messageLegato (VKCtrlMsg& msg)
{
    auto& note = msg.ext;
    const int string = note.string;
    const int i = sounding.findFirst ([string] (const VKCtrlExt& n) { return n.playedString == string; });
    // With no note sounding on this string, the caller treats the message as an ordinary note.
    if (i < 0)
        return false;

    const VKCtrlExt previous = sounding[i];
    const int c = capo();
    // messageNoteOn has already added the capo to note.fret, so messageFret is the sender's fret
    // again and b is the fret actually played.
    const int messageFret = note.fret - c;
    const int b = note.fret;
    const int from = previous.playedFret;

    if (b == from)
        standardArticulationProcess (note);
    else
    {
        auto& smoother = slideSmoothers[(size_t) string + 1];
        // A slide of three or more frets on an idle per-string smoother swallows the message.
        // Example: from fret 5 to 9 with capo 0 sets current 6, target 9 and upward.
        if (! smoother.running && std::abs (b - from) >= 3 && articulation() == KORGuitar::legatoSlide)
        {
            smoother.current = b > from ? from - c + 1 : from - c - 1;
            smoother.target = messageFret;
            smoother.upward = smoother.target > smoother.current;
            smoother.velocity = smoother.finalVelocity = previous.velocity;
            smoother.stepLength = slideStep (note.velocity);
            smoother.string = string;
            startClock (smoother, slideSmootherMs, true);
            msg.type = VKCtrlMsgType::None;
            return true;
        }

        note.playedString = string;
        note.playedFret = b;
        note.sampleGroup = legatoCode (from < b, previous, b, string);
        // Only keys harder than 63 let the hand follow this move in legatoCheckPos. The setting
        // stays in force for later chain shifts.
        handFollow = note.velocity > 63;
        legatoCheckPos (note, previous);
    }

    note.note = note.fret + openNote (note.string);
    if (! standardPushNote (note, false))
        msg.type = VKCtrlMsgType::None;
    return true;
}

void KORLocalCtrlModule::reverseLegato (VKCtrlExt released, const VKCtrlExt& earlier)
{
    // The released finger lifts without a picture of its own; the finger still down sounds again.
    released.midiOutNote = false;
    // The released note is choked (stop = true), and midiOutNote is cleared first so no fretboard
    // picture is sent for it.
    releaseNote (released, true);

    VKCtrlMsg again;
    again.type = VKCtrlMsgType::NoteOn;
    auto& r = again.ext;
    r = earlier;
    const int s = r.string;
    const int code = released.sampleGroup;
    // The replayed note takes the opposite code on its own string: hammer-ons become pull-offs and
    // slides down become slides up, and the reverse. Example: string 2 released with code 7 gives
    // 54 - 2 = 52. Any other code keeps the earlier note's own group.
    if (KORGroupCode::within (code, 1, 9))
        r.sampleGroup = KORGroupCode::pullOff - s;
    else if (KORGroupCode::within (code, 10, 18))
        r.sampleGroup = KORGroupCode::pullOffAfterMute - s;
    else if (KORGroupCode::within (code, 46, 54))
        r.sampleGroup = KORGroupCode::hammerOn - s;
    else if (KORGroupCode::within (code, 55, 63))
        r.sampleGroup = KORGroupCode::hammerOnAfterMute - s;
    else if (KORGroupCode::isLegatoSlideDown (code))
        r.sampleGroup = KORGroupCode::legatoSlideUp - s;
    else if (KORGroupCode::isLegatoSlideUp (code))
        r.sampleGroup = KORGroupCode::legatoSlideDown - s;
    r.velocity = released.velocity;
    legatoCheckPos (r, released);

    lastPushed = r;
    joinLegatoChain (r);
    registerSounding (r);
    if (r.midiOutNote)
        showOnFretboard (again);
    // Hammer-ons and pull-offs wait for the sample start time, the same delay releaseNote applies
    // to their end.
    if (startIsDelayed (r.sampleGroup))
        performLater (again, startDelayMs());
    else
        performPast (again);
}

void KORLocalCtrlModule::legatoCheckPos (const VKCtrlExt& note, const VKCtrlExt& previous)
{
    // Notes flagged noteFlagA never move the hand, as in standardNoteOn.
    if (! handFollow || previous.noteFlagA)
        return;

    const int f = note.playedFret;
    if (articulation() == KORGuitar::hammerOnPullOff)
    {
        const int top = getWindowTopFret();
        // HP moves the hand only when the finger leaves the window. Example: position 5, capo
        // logic 0 gives top 15, and fret 17 moves the position to 7. LS moves the hand by exactly
        // the finger's distance. setPosition clamps either result.
        if (f > top)
            setPosition (position() + f - top);
        else if (f < position())
            setPosition (f);
    }
    else
        setPosition (position() + f - previous.playedFret);
}
