/*
 * Feeds MIDI files built in memory through MidiRig's import into a fresh riff, then compares the
 * result against expected rows, steps, frets, velocities and FX articulations. notesOf flattens
 * the riff into Placed records for these comparisons. The tests cover where keys land for a given
 * hand position, how file ticks round onto grid steps, which track is read, how the riff grows
 * measures, which files are refused without touching the riff, and whether an exported riff
 * imports back unchanged. Rows 0 to 8 follow standardOpen, so row 3 is the string tuned to key 40.
 */
#include "RiffMidiTestSupport.h"

#include <gtest/gtest.h>

using namespace riffmidi;

namespace
{
// One imported note in comparable form: row, first and last step, fret, velocity and FX
// articulation. The last step is inclusive, so a note one step long has begin equal to end.
struct Placed
{
    int row, begin, end, fret, velocity, articulation;
    bool operator== (const Placed& o) const
    {
        return row == o.row && begin == o.begin && end == o.end && fret == o.fret && velocity == o.velocity
               && articulation == o.articulation;
    }
};

// Lets gtest print mismatching Placed vectors field by field instead of as raw bytes.
std::ostream& operator<< (std::ostream& os, const Placed& p)
{
    return os << "{row " << p.row << ", " << p.begin << ".." << p.end << ", fret " << p.fret << ", vel " << p.velocity
              << ", art " << p.articulation << "}";
}

std::vector<Placed> notesOf (const VKRiff& riff)
{
    std::vector<Placed> out;
    // Rows are walked in order, string rows first and the FX row last, and each row in its stored
    // order, so expected vectors must list notes the same way. Articulation is kept only on the FX
    // row, so string notes compare on their other fields alone.
    for (int row = 0; row <= VKRiff::fxRow; ++row)
        for (const auto& n : riff.rows[(size_t) row])
            out.push_back ({ row, n.begin, n.end, n.fret, n.velocity, row == VKRiff::fxRow ? n.articulation : 0 });
    return out;
}

// A file header and one track chunk written byte by byte, for what the framework's writer cannot
// make: odd time divisions.
juce::MemoryBlock rawFile (int division)
{
    juce::MemoryOutputStream out;
    out.write ("MThd", 4);
    out.writeIntBigEndian (6);
    out.writeShortBigEndian (1);
    out.writeShortBigEndian (1);
    // The division goes in unchecked, so callers can pass values such as zero that the framework's
    // writer would not produce.
    out.writeShortBigEndian ((short) division);
    const unsigned char track[] = { 0x00, 0x90, 40, 100, 0x60, 0x80, 40, 0, 0x00, 0xFF, 0x2F, 0x00 };
    out.write ("MTrk", 4);
    // The chunk length counts only the event bytes that follow, not the chunk's own eight-byte
    // header.
    out.writeIntBigEndian ((int) sizeof (track));
    out.write (track, sizeof (track));
    return out.getMemoryBlock();
}
} // namespace

// One-track files at 480 ticks per quarter note into a "4/4" "1/16" riff (120 ticks a step).
TEST (RiffMidiImport, NotesLandOnStringsStepsAndTheFxRow)
{
    struct Case
    {
        const char* name;
        std::vector<FileNote> notes;
        int position;
        std::vector<Placed> expected;
    };
    // Each FileNote is {tick, key, velocity, length}, and a step is 120 ticks. Key 40 held 480
    // ticks from tick 0 covers steps 0 to 3. With the hand at 30, key 40 lands on row 1 at fret 10
    // (open 30), while key 60 goes to row 7 at fret 1 (open 59). A note at tick 60 is exactly half
    // a step and stays on step 0; one at tick 61 moves to step 1.
    const Case cases[] = {
        { "key 40 on the open string", { { 0, 40, 100, 480 } }, 0, { { 3, 0, 3, 0, 100, 0 } } },
        { "the hand at fret 5", { { 0, 40, 100, 480 } }, 5, { { 2, 0, 3, 5, 100, 0 } } },
        { "a hand past the lowest note moves down to it", { { 0, 40, 100, 480 } }, 30, { { 1, 0, 3, 10, 100, 0 } } },
        { "a hand more than 20 frets up goes back to the nut", { { 0, 60, 100, 480 } }, 30, { { 7, 0, 3, 1, 100, 0 } } },
        { "half a step rounds down, more rounds up",
          { { 0, 64, 90, 60 }, { 60, 40, 80, 30 }, { 61, 45, 70, 30 } },
          0,
          { { 3, 0, 0, 0, 80, 0 }, { 4, 1, 1, 0, 70, 0 }, { 8, 0, 0, 0, 90, 0 } } },
        { "FX keys go to the FX row, other keys out of range are dropped",
          { { 0, 40, 100, 120 }, { 0, 89, 50, 120 }, { 120, 97, 50, 120 }, { 240, 103, 60, 240 }, { 240, 20, 60, 60 } },
          0,
          { { 3, 0, 0, 0, 100, 0 }, { 9, 0, 0, 0, 50, 0 }, { 9, 2, 3, 0, 60, 10 } } },
        { "a second note on the same row and step is dropped, an earlier one is cut",
          { { 0, 40, 100, 960 }, { 0, 41, 90, 120 }, { 480, 42, 80, 120 } },
          0,
          { { 3, 0, 3, 0, 100, 0 }, { 3, 4, 4, 2, 80, 0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MidiRig rig;
        // Start measure 0 and the case's hand position. Every case fits in one measure, so the
        // riff must not grow.
        ASSERT_TRUE (import (rig, fileOf ({ trackOf (c.notes) }), 0, c.position));
        EXPECT_EQ (notesOf (rig.riff), c.expected);
        EXPECT_EQ (rig.riff.measures, 1);
    }
}

TEST (RiffMidiImport, ReadsTheBusiestTrackAtAnyResolution)
{
    // A track of `notes` short notes on one key, one step apart, so the two tracks differ only in
    // key and event count.
    const auto track = [] (int key, int notes)
    {
        std::vector<FileNote> list;
        for (int i = 0; i < notes; ++i)
            list.push_back ({ i * 120, key, 100, 60 });
        return trackOf (list);
    };
    struct Case
    {
        int first, second, expectedKey;
    };
    // Events count, not notes: 5 notes are 10 events.
    for (const auto& c : { Case { 5, 6, 45 }, Case { 6, 6, 40 }, Case { 6, 5, 40 } })
    {
        MidiRig rig;
        // Key 40 imports to row 3 and key 45 to row 4, so the row that holds notes tells which
        // track was read. In the 6-against-6 tie the first track, key 40, is expected.
        ASSERT_TRUE (import (rig, fileOf ({ track (40, c.first), track (45, c.second) })));
        ASSERT_FALSE (rig.riff.rows[3].empty() && rig.riff.rows[4].empty());
        EXPECT_EQ (rig.riff.rows[c.expectedKey == 40 ? 3 : 4].size(), (size_t) (c.expectedKey == 40 ? c.first : c.second))
            << c.first << " against " << c.second << " notes";
    }

    // 96 ticks per quarter note: the note at 24 file ticks is one sixteenth in.
    MidiRig rig;
    // At 96 ticks per quarter, one 1/16 step is 24 file ticks. Key 40 at tick 24 held 48 ticks
    // covers steps 1 and 2, and key 64 held 24 ticks stays on step 0.
    ASSERT_TRUE (import (rig, fileOf ({ trackOf ({ { 0, 64, 100, 24 }, { 24, 40, 100, 48 } }) }, 96)));
    EXPECT_EQ (notesOf (rig.riff), (std::vector<Placed> { { 3, 1, 2, 0, 100, 0 }, { 8, 0, 0, 0, 100, 0 } }));
}

// The riff grows one measure for every note event at or past its end, up to 64; events beyond
// what any riff can hold are dropped, however far away they are.
TEST (RiffMidiImport, GrowsTheRiffUpTo64Measures)
{
    struct Case
    {
        const char* name;
        std::vector<FileNote> notes;
        int ticksPerQuarter;
        int measures;
        size_t notesKept;
    };
    std::vector<FileNote> everyMeasure, farAway;
    // One note per 1920-tick 4/4 measure at 480 ticks per quarter, in measures 0 to 5, gives a
    // 6-measure riff.
    for (int m = 0; m <= 5; ++m)
        everyMeasure.push_back ({ m * 1920, 40, 100, 60 });
    std::vector<FileNote> hundred;
    // Notes in 100 measures: only those inside the first 64 are kept, and the riff stops at 64
    // measures.
    for (int m = 0; m < 100; ++m)
        hundred.push_back ({ m * 1920, 40, 100, 60 });
    const Case cases[] = {
        { "a note in each of 6 measures", everyMeasure, 480, 6, 6 },
        { "one far note grows the riff twice, by its note-on and its note-off, and stays past its end",
          { { 0, 40, 100, 60 }, { 10 * 1920, 45, 100, 60 } }, 480, 3, 2 },
        { "100 measures", hundred, 480, 64, 64 },
        // 5,000,000 ticks at 1 tick per quarter are 2.4e9 riff ticks: past a 32-bit tick.
        { "a note past any riff", { { 0, 40, 100, 1 }, { 5000000, 45, 100, 1 } }, 1, 3, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MidiRig rig;
        ASSERT_TRUE (import (rig, fileOf ({ trackOf (c.notes) }, c.ticksPerQuarter)));
        EXPECT_EQ (rig.riff.measures, c.measures);
        EXPECT_EQ (notesOf (rig.riff).size(), c.notesKept);
        // 64 * 16 is the number of 1/16 steps in 64 measures of 4/4, so no kept note may end past
        // the largest riff.
        for (const auto& n : notesOf (rig.riff))
            EXPECT_LT (n.end, 64 * 16) << n;
    }
}

// A file that cannot become a riff leaves the riff as it was.
TEST (RiffMidiImport, BadFilesKeepTheRiff)
{
    // A valid one-note file padded with zero bytes to one byte over the import cap, so only its
    // size can make it fail.
    juce::MemoryBlock oversized (rawFile (480));
    oversized.setSize ((size_t) VKRiffer::maxImportBytes + 1, true);
    juce::MemoryBlock headerOnly;
    {
        // The stream writes straight into headerOnly, and the braces end it before the block is
        // used. The header declares no track, and no chunk follows.
        juce::MemoryOutputStream out (headerOnly, false);
        out.write ("MThd", 4);
        out.writeIntBigEndian (6);
        out.writeShortBigEndian (1);
        out.writeShortBigEndian (0);
        out.writeShortBigEndian (480);
    }
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "not a MIDI file", juce::MemoryBlock ("RIFF....WAVEfmt ", 16) },
        { "empty", juce::MemoryBlock() },
        { "truncated", juce::MemoryBlock (rawFile (480).getData(), 20) },
        { "over the size cap", oversized },
        { "SMPTE time division", rawFile (0xE728) },
        { "zero ticks per quarter note", rawFile (0) },
        { "no track", headerOnly },
    };
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        MidiRig rig;
        // A note on string 5 at fret 3 over steps 2 to 4, plus two measures, gives a riff whose
        // notes and length must survive each refused import unchanged.
        rig.addString (5, 3, 2, 4);
        rig.riff.measures = 2;
        const auto before = notesOf (rig.riff);
        EXPECT_FALSE (import (rig, bytes));
        EXPECT_EQ (notesOf (rig.riff), before);
        EXPECT_EQ (rig.riff.measures, 2);
    }
    // The same bytes with a proper division import.
    MidiRig rig;
    EXPECT_TRUE (import (rig, rawFile (480)));
    // The note in rawFile spans less than one 120-tick step, so it lands on row 3 with begin and
    // end both 0.
    EXPECT_EQ (notesOf (rig.riff), (std::vector<Placed> { { 3, 0, 0, 0, 100, 0 } }));

    // A missing file is refused by path too.
    EXPECT_FALSE (rig.riffer.convertMidiToRiff ("/nonexistent/riff.mid", 0, false, 0, false));
    // The note from the previous import is still the only one, so the refused path left the riff
    // alone.
    EXPECT_EQ (notesOf (rig.riff).size(), 1u);
}

// Riffs of string and FX notes starting at step 0, on the strings the import picks at the nut,
// exported without humanisation or swing and imported back, come back note for note.
TEST (RiffMidiImport, ExportedRiffsImportBackUnchanged)
{
    struct Note
    {
        int row, begin, end, fret, velocity, fx;
    };
    const std::vector<std::vector<Note>> riffs = {
        { { 3, 0, 3, 0, 100, 0 } },
        { { 3, 0, 3, 0, 100, 0 }, { 5, 4, 4, 2, 90, 0 }, { 8, 6, 9, 3, 70, 0 }, { 9, 2, 2, 0, 60, 3 },
          { 9, 8, 10, 0, 110, 9 }, { 0, 12, 15, 1, 127, 0 }, { 2, 12, 13, 4, 40, 0 } },
        { { 9, 0, 1, 0, 80, 0 }, { 1, 1, 1, 0, 100, 0 }, { 4, 5, 5, 3, 100, 0 }, { 7, 14, 15, 0, 64, 0 } },
    };
    for (size_t r = 0; r < riffs.size(); ++r)
    {
        SCOPED_TRACE ("riff " + std::to_string (r));
        MidiRig rig;
        rig.riff.name = "RoundTrip";
        std::vector<Placed> expected;
        for (const auto& n : riffs[r])
        {
            // The note's end and FX articulation are set on the returned note after it is added.
            auto* added = rig.riffer.addNote (n.begin, n.row, n.fret, n.velocity, false);
            added->end = n.end;
            if (n.row == VKRiff::fxRow)
                added->articulation = n.fx;
        }
        // The riff as built, read before export, is the reference the reimport must match.
        const auto exported = notesOf (rig.riff);

        // The riff is written to a file whose path is returned; the round trip needs a non-empty
        // path before it goes on.
        const auto path = rig.riffer.generateFile();
        ASSERT_TRUE (path.isNotEmpty());
        // Clearing first means every note found afterwards came from the file.
        rig.riff.clear();
        ASSERT_TRUE (rig.riffer.convertMidiToRiff (path, 0, false, 0, false));
        EXPECT_EQ (notesOf (rig.riff), exported);
    }
}
