/*
 * Tests how VKTabConversion::convertMeasure turns measure 0 of a tab track into notes of a riff
 * that a KRTRiffer is editing. ConversionRig builds the track from lists of beats, runs the
 * conversion and reports how many history entries it added. The note and beat helpers fill voice 0
 * of each beat. Each test then reads the riff's rows through row(): string rows, the fx row and
 * the chord row. The cases cover grid placement and cutting at the riff's end, ties, dead notes,
 * note attributes, strums and an empty measure.
 */
#include "gui/tab/VKTabConversion.h"
#include "performance/KRTRiffer.h"

#include <gtest/gtest.h>

#include <functional>

namespace TabConversionTests
{
// A riffer on one 4/4 measure at 1/16 (step 240 tab ticks, 16 steps) editing its own riff.
struct ConversionRig
{
    // Points the riffer at the rig's own riff, so converted notes land where row() reads them.
    ConversionRig() { riffer.setEditedRiff (&riff); }

    // Converts measure 0 of a track of the given measures; returns the history entries added.
    int convert (std::vector<std::vector<VKTabBeat>> measures)
    {
        VKTabTrack track;
        for (auto& beats : measures)
        {
            VKTabMeasure m;
            m.beats = std::move (beats);
            track.measures.push_back (std::move (m));
        }
        const int before = riffer.getHistorySize();
        VKTabConversion::convertMeasure (track, 0, riffer);
        // Every conversion in these tests is expected to add exactly one history entry.
        return riffer.getHistorySize() - before;
    }

    // Maps a row number through VKRiff::listOfRow to the riff's row storage; the tests read string
    // 1 at row 8 and string 3 at row 6.
    const std::vector<VKRiffNote>& row (int r) { return riff.rows[(size_t) VKRiff::listOfRow (r)]; }

    // Nine zero-initialised open-string values handed to the riffer.
    std::atomic<int32_t> openStrings[9] {};
    KRTRiffer riffer { nullptr, nullptr, nullptr, nullptr, openStrings };
    VKRiff riff;
};

// The default velocity of 95 is one the conversion keeps unchanged.
VKTabNote note (int string, int fret, int velocity = 95)
{
    VKTabNote n;
    n.string = string;
    n.value = fret;
    n.velocity = velocity;
    return n;
}

VKTabBeat beat (int value, std::vector<VKTabNote> notes, bool dotted = false)
{
    VKTabBeat b;
    // value is the note value: 4 is a quarter, which covers four 1/16 steps, 2 is a half and 32 is
    // a thirty-second.
    b.voices[0].duration.value = value;
    b.voices[0].duration.dotted = dotted;
    b.voices[0].notes = std::move (notes);
    b.voices[0].filled = true;
    return b;
}

// Reduces notes to begin and end steps so whole layouts compare in one assertion.
std::vector<std::pair<int, int>> spans (const std::vector<VKRiffNote>& notes)
{
    std::vector<std::pair<int, int>> s;
    for (const auto& n : notes)
        s.push_back ({ n.begin, n.end });
    return s;
}

TEST (TabConversion, BeatsLayOutOnTheGridAndAreCutAtTheRiffsEnd)
{
    using Spans = std::vector<std::pair<int, int>>;
    struct Case
    {
        const char* name;
        std::vector<VKTabBeat> beats;
        Spans expected;     // on string row 8 (string 1)
    };
    auto tiedQuarter = beat (4, { note (1, 5) });
    tiedQuarter.hasTie = 1;
    // Worked on 16 steps: quarters fill 0-3, 4-7, 8-11 and 12-15; a dotted half is 12 steps
    // (0-11), the half after it would reach 19 and is cut at 15, and the quarter after that falls
    // past the end.
    const Case cases[] = {
        { "four quarters", { beat (4, { note (1, 1) }), beat (4, { note (1, 2) }), beat (4, { note (1, 3) }), beat (4, { note (1, 4) }) },
          { { 0, 3 }, { 4, 7 }, { 8, 11 }, { 12, 15 } } },
        { "dotted half, half, quarter", { beat (2, { note (1, 1) }, true), beat (2, { note (1, 2) }), beat (4, { note (1, 3) }) },
          { { 0, 11 }, { 12, 15 } } },
        { "a 32nd is skipped and the next beat starts after it", { beat (32, { note (1, 1) }), beat (4, { note (1, 2) }) }, { { 0, 3 } } },
        { "a quarter tied on ends with the tied beat", { beat (4, { note (1, 1) }), tiedQuarter }, { { 0, 7 } } },
        { "a duration without length is passed over", { beat (0, { note (1, 1) }), beat (4, { note (1, 2) }) }, { { 0, 3 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ConversionRig rig;
        EXPECT_EQ (rig.convert ({ c.beats }), 1);
        EXPECT_EQ (spans (rig.row (8)), c.expected);
    }
}

TEST (TabConversion, ATieIntoTheNextMeasureNeverEndsPastTheRiff)
{
    ConversionRig rig;
    auto tied = beat (1, { note (1, 5) });
    tied.hasTie = 1;
    // Each measure holds one whole note; the tie from measure 1 would extend the note beyond
    // measure 0, yet its end stays at step 15, the riff's last.
    rig.convert ({ { beat (1, { note (1, 5) }) }, { tied } });
    ASSERT_EQ (rig.row (8).size(), 1u);
    EXPECT_EQ (rig.row (8)[0].end, 15);
}

TEST (TabConversion, DeadNotesBecomeOneFxNote)
{
    struct Case { const char* name; std::vector<int> strings; bool slapped, ghost; int fxIndex; };
    const Case cases[] = {
        { "plain: pitch 93", { 6, 5 }, false, false, 4 },
        { "slapped: by string 6, pitch 89", { 6, 5 }, true, false, 0 },
        { "slapped on string 2: no pitch", { 2 }, true, false, 0 },
        { "ghost: pitch 91", { 4 }, false, true, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<VKTabNote> notes;
        for (int s : c.strings)
        {
            notes.push_back (note (s, 0));
            notes.back().effect.deadNote = true;
        }
        auto b = beat (4, notes);
        b.effect.slapping = c.slapped;
        b.hasGhost = c.ghost;
        // A dead-note velocity of 127 is stored as 125, the same limit applied to note dynamics
        // below.
        b.deadNoteVelocity = 127;
        ConversionRig rig;
        rig.convert ({ { b } });
        // Two dead strings on one beat still give a single fx note, ending at step 3 like a
        // quarter.
        ASSERT_EQ (rig.row (VKRiff::fxRow).size(), 1u);
        const auto& fx = rig.row (VKRiff::fxRow)[0];
        EXPECT_EQ (fx.articulation, c.fxIndex);
        EXPECT_EQ (fx.kind, VKRiffNote::fxNote);
        EXPECT_EQ (fx.velocity, 125);
        EXPECT_EQ (fx.end, 3);
    }
}

TEST (TabConversion, NoteAttributes)
{
    struct Case
    {
        const char* name;
        std::function<void (VKTabBeat&, VKTabNote&)> set;
        std::function<void (const VKRiffNote&)> check;
    };
    const Case cases[] = {
        { "dynamics 95 stays", [] (VKTabBeat&, VKTabNote& n) { n.velocity = 95; }, [] (const VKRiffNote& r) { EXPECT_EQ (r.velocity, 95); } },
        { "dynamics 127 becomes 125", [] (VKTabBeat&, VKTabNote& n) { n.velocity = 127; }, [] (const VKRiffNote& r) { EXPECT_EQ (r.velocity, 125); } },
        { "legato slide and hammer: 1", [] (VKTabBeat&, VKTabNote& n) { n.effect.slide = true; n.effect.slideType = 1; n.effect.hammer = true; },
          [] (const VKRiffNote& r) { EXPECT_EQ (r.legato, 1); } },
        { "slide out upwards: 3", [] (VKTabBeat&, VKTabNote& n) { n.effect.slide = true; n.effect.slideType = 3; },
          [] (const VKRiffNote& r) { EXPECT_EQ (r.legato, 3); } },
        { "palm mute with a harmonic: NH", [] (VKTabBeat&, VKTabNote& n) { n.effect.palmMute = true; n.effect.harmonic = true; },
          [] (const VKRiffNote& r) { EXPECT_EQ (r.articulation, 1); } },
        { "the note's bend wins over the bar", [] (VKTabBeat& b, VKTabNote& n) { b.effect.tremoloBar = true; b.effect.tremoloBarType = 7; n.effect.bend = true; n.effect.bendType = 1; },
          [] (const VKRiffNote& r) { EXPECT_EQ (r.bendType, 1); } },
        { "wide vibrato of the beat", [] (VKTabBeat& b, VKTabNote&) { b.effect.vibrato = true; },
          [] (const VKRiffNote& r) { EXPECT_EQ (r.vibratoType, 2); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto n = note (3, 7);
        auto b = beat (4, {});
        // The edits go to the local note before it is pushed, so the copy added to the beat
        // carries them.
        c.set (b, n);
        b.voices[0].notes.push_back (n);
        ConversionRig rig;
        rig.convert ({ { b } });
        ASSERT_EQ (rig.row (6).size(), 1u);
        EXPECT_EQ (rig.row (6)[0].fret, 7);
        // Every case expects a note-off velocity of 64, whatever was set.
        EXPECT_EQ (rig.row (6)[0].offVelocity, 64);
        c.check (rig.row (6)[0]);
    }
}

TEST (TabConversion, AStrummedBeatAddsAChordNoteDownForADownStroke)
{
    for (int direction : { 1, 2 })
    {
        // Notes on strings 1 and 2; of the two stroke directions, only 2 gives a downstroke.
        auto b = beat (4, { note (1, 0), note (2, 1) });
        b.effect.strokeDirection = direction;
        ConversionRig rig;
        rig.convert ({ { b } });
        ASSERT_EQ (rig.row (VKRiff::chordRow).size(), 1u);
        EXPECT_EQ (rig.row (VKRiff::chordRow)[0].strumDown, direction == 2);
        EXPECT_EQ (rig.row (VKRiff::chordRow)[0].row, VKRiff::chordRow);
    }
}

TEST (TabConversion, AnEmptyMeasureStillClearsAndRecordsTheRiff)
{
    ConversionRig rig;
    // Puts a note in row storage 3 and marks the riff saved, so the test can see an empty measure
    // clear the note and mark the riff unsaved.
    rig.riff.rows[3].push_back ({});
    rig.riff.setSaveState (true);
    EXPECT_EQ (rig.convert ({ {} }), 1);
    EXPECT_TRUE (rig.row (3).empty());
    EXPECT_FALSE (rig.riff.saved);
}
} // namespace TabConversionTests
