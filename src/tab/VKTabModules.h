#pragma once

#include "engine/VKClock.h"
#include "tab/VKTabSong.h"

class VKTabPlayer;

// The parts of a tab note the player and its effect clocks act on. The song a note comes from
// stays alive while the audio thread plays it, so a bend curve is referenced, not copied: nothing
// here allocates.
struct VKTabPlayNote
{
    int32_t string = 1;             // tab string, 1 the highest
    int32_t value = 0;              // fret
    int32_t velocity = 95;
    bool tiedOrigin = false;
    bool tiedDestination = false;
    bool deadNote = false;
    bool accentuated = false;
    bool heavyAccentuated = false;
    bool harmonic = false;
    int32_t harmonicType = 0;
    int32_t harmonicData = 0;
    bool slide = false;
    int32_t slideType = slideNone;
    bool hammer = false;
    bool grace = false;
    int32_t graceTransition = 0;
    int32_t trillFret = 0;
    bool vibrato = false;
    const std::vector<VKTabBendPoint>* bendPoints = nullptr;

    static VKTabPlayNote of (const VKTabNote& note);
};

// An effect clock of one note or beat, ticked by the player. Kinds: note (one delayed note-on,
// note-off or slide key), grace note before the beat (its fret and velocity in the note's),
// trill, tremolo picking, bend and vibrato.
class VKTabModule : public VKClock
{
public:
    enum Kind
    {
        noteOn,
        noteOff,
        graceNote,
        trill,
        tremoloPicking,
        bend,
        beatVibrato,
        noteVibrato
    };

    bool onHit() override;
    bool actsOnVoicesAtNextTick() const override { return ! running || hitDueAtNextTick(); }

    Kind kind = noteOn;
    VKTabPlayNote note;
    const VKTabBeat* beat = nullptr;    // the beat that made it
    VKTabPlayer* player = nullptr;
    bool sounding = false;              // trill: the trill fret sounds
    bool upward = false;                // trill: the trill fret lies above the note's fret
    bool inUse = false;                 // taken from the player's pool

private:
    bool bendHit();
    bool vibratoHit();
};
