/*
 * Checks the riff model and its tables without a riffer. The tests cover the grid's steps per
 * measure and step ticks for every time signature and quantize, the scale presets, the save mark
 * on the riff name, and clearing. They also cover bend-type curves, deep copies, and which
 * settings or notes make isPlayable false with a matching describeUnplayable message.
 */
#include "performance/VKMusicTables.h"
#include "performance/VKRiff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

namespace
{
// The set of pitch classes 0 to 11 whose flag is on, so scales compare as sets whatever else they
// hold.
std::set<int> pitchClasses (const VKScale& s)
{
    std::set<int> out;
    for (int k = 0; k < 12; ++k)
        if (s.notes[(size_t) k])
            out.insert (k);
    return out;
}
} // namespace

TEST (RiffGrid, StepsPerMeasureAndStepLengthForEveryTimeSignatureAndQuantize)
{
    struct Row
    {
        const char* name;
        int steps;
        bool triplet;
    };
    const Row rows[] = { { "2/4", 8, false },  { "3/4", 12, false },   { "4/4", 16, false }, { "6/8", 12, false },
                         { "4/4Tri", 12, true }, { "3/4Tri", 9, true }, { "5/4", 20, false }, { "6/4", 24, false },
                         { "7/4", 28, false }, { "8/4", 32, false },  { "8/4Tri", 24, true } };
    // Straight step lengths in ticks for each quantize index, doubling from 30 to 1920. The
    // triplet ones are two thirds of these.
    const int straight[] = { 30, 60, 120, 240, 480, 960, 1920 };
    const int triplet[] = { 20, 40, 80, 160, 320, 640, 1280 };

    // The table must cover every time signature, so adding one without a row here fails.
    ASSERT_EQ ((int) std::size (rows), numTimeSignatures);
    for (int ts = 0; ts < numTimeSignatures; ++ts)
    {
        SCOPED_TRACE (rows[ts].name);
        EXPECT_STREQ (TIME_SIGNATURES[ts], rows[ts].name);
        EXPECT_EQ (VKRiffGrid::stepsPerMeasure (ts), rows[ts].steps);
        EXPECT_EQ (VKRiffGrid::isTriplet (ts), juce::String (TIME_SIGNATURES[ts]).contains ("Tri"));
        for (int q = 0; q < numQuantizes; ++q)
            EXPECT_EQ (VKRiffGrid::stepTicks (ts, q), rows[ts].triplet ? triplet[q] : straight[q]) << QUANTIZES[q];
    }

    // The measure's ticks follow from both: "4/4Tri" at "1/16" lasts half a "4/4" bar.
    EXPECT_EQ (VKRiffGrid::stepsPerMeasure (4) * VKRiffGrid::stepTicks (4, 2), 960);
    // "3/4Tri" has 9 steps; at quantize 3 each lasts 160 ticks, so 9 * 160 = 1440, a full straight
    // 3/4 bar of 12 * 120.
    EXPECT_EQ (VKRiffGrid::stepsPerMeasure (5) * VKRiffGrid::stepTicks (5, 3), 1440);
}

TEST (ScaleTemplates, RowsAreNumberedAndHoldTheirRoot)
{
    const auto& presets = VKScale::scalePresets_;
    // Each preset's id must equal its index, and pitch class 0, the root, must be in every row.
    ASSERT_EQ (presets.size(), 120u);
    for (int i = 0; i < 120; ++i)
    {
        EXPECT_EQ (presets[(size_t) i].id, i);
        EXPECT_TRUE (presets[(size_t) i].notes[0]) << presets[(size_t) i].name;
    }

    struct Spot
    {
        int row;
        const char* name;
        std::set<int> notes;
    };
    const Spot spots[] = {
        { 0, "M", { 0, 4, 7 } },         { 29, "6/9", { 0, 2, 4, 7, 9 } },  { 42, "oct", { 0 } },
        { 47, "Root", { 0 } },           { 62, "madd9", { 0, 2, 3, 7 } },   { 80, "m7b5", { 0, 3, 6, 10 } },
        { 81, "Major", { 0, 2, 4, 5, 7, 9, 11 } }, { 96, "Chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { 107, "Bebop Dominant", { 0, 2, 4, 5, 7, 9, 10, 11 } }, { 119, "Enigmatic", { 0, 1, 4, 6, 8, 10, 11 } },
    };
    for (const auto& spot : spots)
    {
        EXPECT_STREQ (presets[(size_t) spot.row].name, spot.name);
        EXPECT_EQ (pitchClasses (presets[(size_t) spot.row]), spot.notes) << spot.name;
    }

    // Stored dice settings name these rows by number, so they keep their shared sets.
    EXPECT_EQ (pitchClasses (presets[85]), pitchClasses (presets[84]));
    EXPECT_EQ (pitchClasses (presets[106]), pitchClasses (presets[105]));
    EXPECT_EQ (pitchClasses (presets[99]), pitchClasses (presets[100]));
}

TEST (RiffModel, SaveStateKeepsOneTrailingMark)
{
    VKRiff riff;
    // Marking unsaved twice still adds only one trailing asterisk.
    riff.setSaveState (false);
    riff.setSaveState (false);
    EXPECT_EQ (riff.name, "Default_Metal*");
    EXPECT_FALSE (riff.saved);

    // Marking saved strips every trailing asterisk, here two.
    riff.name = "Riff**";
    riff.setSaveState (true);
    EXPECT_EQ (riff.name, "Riff");
    EXPECT_TRUE (riff.saved);
}

TEST (RiffModel, ClearReportsWhetherNotesWereThere)
{
    VKRiff riff;
    // Clearing an empty riff returns false and leaves it saved with its plain name.
    EXPECT_FALSE (riff.clear());
    EXPECT_TRUE (riff.saved);
    EXPECT_EQ (riff.name, "Default_Metal");

    // One note in any row, even the chord list, is enough for clear to report true and mark the
    // riff unsaved.
    riff.rows[VKRiff::chordList].push_back ({});
    EXPECT_TRUE (riff.clear());
    EXPECT_FALSE (riff.saved);
    EXPECT_EQ (riff.name, "Default_Metal*");
    for (const auto& list : riff.rows)
        EXPECT_TRUE (list.empty());
}

TEST (RiffModel, BendTypesInstallTheirCurvesButKeepEditedPoints)
{
    VKRiffNote note;
    // Type 2 installs a four-point curve whose second point has value 4 and whose last point sits
    // at position 0.75.
    note.setBendType (2);
    ASSERT_EQ (note.bendPoints.size(), 4u);
    EXPECT_EQ (note.bendPoints[1].value, 4);
    EXPECT_DOUBLE_EQ (note.bendPoints[3].position, 0.75);

    note.setBendType (1);
    ASSERT_EQ (note.bendPoints.size(), 2u);
    note.bendPoints[1].value = 2; // edited by the user
    // Choosing the type already set keeps the edited point instead of reinstalling the curve.
    note.setBendType (1);
    EXPECT_EQ (note.bendPoints[1].value, 2);

    note.setBendType (3);
    EXPECT_EQ (note.bendPoints.front().value, 4);
    note.setBendType (0);
    EXPECT_TRUE (note.bendPoints.empty());
}

TEST (RiffModel, CopiesShareNothing)
{
    VKRiff a;
    VKRiffNote n;
    n.setBendType (1);
    a.rows[3].push_back (n);

    // Changes to the copy's notes and bend points must not reach the original.
    VKRiff b = a;
    b.rows[3][0].bendPoints[1].value = 8;
    b.rows[3].push_back (n);
    EXPECT_EQ (a.rows[3].size(), 1u);
    EXPECT_EQ (a.rows[3][0].bendPoints[1].value, 4);

    a = a; // self-assignment changes nothing
    EXPECT_EQ (a.rows[3].size(), 1u);
    a = b;
    EXPECT_EQ (a.rows[3].size(), 2u);
    EXPECT_EQ (a.rows[3][0].bendPoints[1].value, 8);
}

TEST (RiffModel, RiffsThatCannotBePlayedAreRecognised)
{
    struct Case
    {
        const char* name;
        int measures, tempo, timeSignature, quantize;
        bool playable;
    };
    // Playable ranges bear out here: measures 1 to 64, tempo 1 to 300, time signature 0 to 10,
    // quantize 0 to 6. INT32_MAX for measures or tempo must be refused, not wrapped.
    const Case cases[] = {
        { "default", 1, 120, 2, 2, true },          { "64 measures", 64, 1, 10, 6, true },
        { "no measures", 0, 120, 2, 2, false },     { "negative measures", -3, 120, 2, 2, false },
        { "too many measures", 65, 120, 2, 2, false }, { "no tempo", 1, 0, 2, 2, false },
        { "negative tempo", 1, -90, 2, 2, false },  { "unknown time signature", 1, 120, 11, 2, false },
        { "unknown quantize", 1, 120, 2, 7, false }, { "negative quantize", 1, 120, 2, -1, false },
        { "fastest tempo of the riff page", 1, 300, 2, 2, true }, { "faster", 1, 301, 2, 2, false },
        { "largest measures", INT32_MAX, 120, 2, 2, false }, { "largest tempo", 1, INT32_MAX, 2, 2, false },
    };
    for (const auto& c : cases)
    {
        VKRiff riff;
        riff.measures = c.measures;
        riff.tempo = c.tempo;
        riff.timeSignature = c.timeSignature;
        riff.quantize = c.quantize;
        EXPECT_EQ (riff.isPlayable(), c.playable) << c.name;
        // Whatever keeps a riff from playing can be told to the user.
        EXPECT_EQ (riff.describeUnplayable().isEmpty(), c.playable) << c.name << ": " << riff.describeUnplayable();
    }
}

TEST (RiffModel, NotesNoEditorMakesKeepARiffFromPlaying)
{
    struct Case
    {
        const char* name;
        size_t notes;            // on the lowest string of a 4/4 riff
        VKBendPoint bend;        // given to the first note
        const char* reason;      // empty: the riff plays
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limits bear out here: up to 64 * 16 notes on one string of a default 4/4 riff, and bend
    // values from -48 to 48 at positions 0.0 to 1.0 inclusive. A NaN position and INT_MIN as the
    // value must be refused.
    const Case cases[] = {
        { "a note on every cell of 64 measures", 64 * 16, { 0.5, 4 }, "" },
        { "more notes than cells", 100000, { 0.5, 4 }, "100000 notes on string 9 are more than its grid has cells" },
        { "bend at the note's end", 1, { 1.0, 0 }, "" },
        { "bends of two octaves", 1, { 0.5, 48 }, "" },
        { "and down", 1, { 0.5, -48 }, "" },
        { "bend position not a number", 1, { nan, 4 }, "a bend point on string 9 lies outside its note or bends more than two octaves" },
        { "bend past the note", 1, { 1.5, 4 }, "a bend point on string 9" },
        { "bend before the note", 1, { -0.25, 4 }, "a bend point on string 9" },
        { "bend beyond two octaves", 1, { 0.5, 49 }, "a bend point on string 9" },
        { "and down", 1, { 0.5, -2147483647 - 1 }, "a bend point on string 9" },
    };
    for (const auto& c : cases)
    {
        VKRiff riff;
        // Default notes fill row 0, which the messages call string 9. Only the first note gets the
        // case's bend.
        riff.rows[0].resize (c.notes);
        riff.rows[0][0].bendType = 1;
        riff.rows[0][0].bendPoints = { { 0.0, 0 }, c.bend };
        const juce::String reason (c.reason);
        EXPECT_EQ (riff.isPlayable(), reason.isEmpty()) << c.name;
        EXPECT_EQ (riff.describeUnplayable().isEmpty(), reason.isEmpty()) << c.name;
        // An empty expected reason matches any message; the isEmpty checks above already require
        // it to be empty then.
        EXPECT_TRUE (riff.describeUnplayable().startsWith (reason)) << c.name << ": " << riff.describeUnplayable();
    }
}
