/*
 * Tests of the tab song records and of the reader's static helpers: the defaults of fresh records,
 * tick lengths of durations, deep copies, the beat effect summary, the bend type a curve makes,
 * and beaming. Measures are built in code by measureOf, which places beats back to back from tick
 * 960. They are then handed to VKGP3Reader::beamMeasure, and the beams, beam indices, tuplet
 * groups and swing marks it writes are checked against tables of cases.
 */
#include "TabTestSupport.h"

#include "tab/VKGP3Reader.h"

using namespace TabTest;

namespace
{
// Builds a duration from its parts; with enters and times left at 1 there is no tuplet, so
// duration (4) is a plain quarter of 960 ticks.
VKTabDuration duration (int value, bool dotted = false, bool doubleDotted = false, int enters = 1, int times = 1)
{
    VKTabDuration d;
    d.value = value;
    d.dotted = dotted;
    d.doubleDotted = doubleDotted;
    d.tupletEnters = enters;
    d.tupletTimes = times;
    return d;
}

// One beat of a measure under test: its note value, tuplet, and whether it holds a note.
struct BeatSpec
{
    int value;
    bool note = true;
    bool dotted = false;
    int enters = 1, times = 1;
};

// The header and the first beat start at tick 960, and each later beat starts where the one before
// ends. Four eighths of 480 ticks each start at 960, 1440, 1920 and 2400. A spec with note false
// leaves the voice without notes, which makes a rest.
VKTabMeasure measureOf (const std::vector<BeatSpec>& beats, int numerator = 4, int denominator = 4, int tripletFeel = 0)
{
    VKTabMeasure m;
    m.header.start = 960;
    m.header.timeSignature.numerator = numerator;
    m.header.timeSignature.denominator.value = denominator;
    m.header.tripletFeel = tripletFeel;
    int start = 960;
    for (const auto& spec : beats)
    {
        VKTabBeat beat;
        beat.start = start;
        beat.voices[0].duration = duration (spec.value, spec.dotted, false, spec.enters, spec.times);
        if (spec.note)
            beat.voices[0].notes.emplace_back();
        // A beat whose duration has no ticks leaves the next beat starting on the same tick.
        start += beat.voices[0].duration.getTicks();
        m.beats.push_back (beat);
    }
    return m;
}

// Reduces beams or tuplet groups to (first, last) beat pairs, so whole expected tables compare in
// one EXPECT_EQ.
std::vector<std::pair<int, int>> links (const std::vector<VKTabBeam>& list)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& b : list)
        out.emplace_back (b.firstBeat, b.lastBeat);
    return out;
}

// Points spread evenly over the note, with these values in hundredths of a tone.
std::vector<VKTabBendPoint> curve (std::initializer_list<int32_t> hundredths)
{
    std::vector<VKTabBendPoint> points;
    // Positions run evenly from 0 to 1200. For { 0, 50, 100 }, last is 2, so the points sit at 0,
    // 600 and 1200. Holding last at 1 or more puts a single value at 0 rather than dividing by
    // zero.
    const auto last = std::max<int32_t> (1, (int32_t) hundredths.size() - 1);
    for (const auto value : hundredths)
        points.push_back ({ (int32_t) points.size() * 1200 / last, value, false });
    return points;
}

std::vector<int> beamIndices (const VKTabMeasure& m)
{
    // A beat outside every beam keeps the default index of -1, which the fresh-record test checks.
    std::vector<int> out;
    for (const auto& b : m.beats)
        out.push_back (b.beamIndex);
    return out;
}
} // namespace

TEST (TabSong, DefaultsAreThoseOfAFreshRecord)
{
    const VKTabBeat beat;
    ASSERT_EQ (beat.voices.size(), 2u);
    EXPECT_EQ (beat.voices[0].index, 0);
    EXPECT_EQ (beat.voices[1].index, 1);
    EXPECT_TRUE (beat.voices[1].notes.empty());
    EXPECT_EQ (beat.start, 960);
    EXPECT_EQ (beat.beamIndex, -1);
    EXPECT_EQ (beat.slideType, 6);
    EXPECT_EQ (beat.effect.tremoloBarType, 6);
    EXPECT_TRUE (beat.mixTableChange.hideTempo);

    // A chord of n strings starts with every fret at -1, and a zero or negative count gives no
    // frets at all.
    EXPECT_EQ (VKTabChord (6).frets, std::vector<int32_t> (6, -1));
    EXPECT_TRUE (VKTabChord (0).frets.empty());
    EXPECT_TRUE (VKTabChord (-3).frets.empty());

    const VKTabSong song;
    EXPECT_EQ (song.pageWidth, 210);
    EXPECT_EQ (song.marginTop, 15);
    EXPECT_TRUE (song.hideTempo);
    EXPECT_EQ (VKTabShownText (song.pageCopyright), "opyright %COPYRIGHT%\nAll Rights Reserved - International Copyright Secured");
}

TEST (TabSong, TickLengths)
{
    struct Case { VKTabDuration d; int ticks; const char* what; };
    // Worked lengths: a whole is 4 × 960. A double-dotted quarter is 960 + 480 + 240 = 1680. A
    // dotted eighth is 480 + 240 = 720. An eighth triplet is 480 × 2 / 3 = 320. When both dot
    // flags are set, the single dot is used, and a count beyond 32 bits saturates at the int32
    // maximum.
    const Case cases[] = {
        { duration (1), 3840, "whole" },
        { duration (4), 960, "quarter" },
        { duration (4, false, true), 1680, "double-dotted quarter" },
        { duration (4, true, true), 1440, "dotted wins over double-dotted" },
        { duration (8, true), 720, "dotted eighth" },
        { duration (8, false, false, 3, 2), 320, "eighth triplet" },
        { duration (0), 0, "value 0 has no length" },
        { duration (4, false, false, 0, 0), 0, "a tuplet entering no notes counts as none" },
        { duration (4, false, false, 1, 1 << 30), std::numeric_limits<int32_t>::max(), "held at 32 bits" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.d.getTicks(), c.ticks) << c.what;
}

TEST (TabSong, CopiesAreDeep)
{
    VKTabMeasure source = measureOf ({ { 4 } });
    source.beats[0].voices[0].notes[0].effect.bendPoints.push_back ({ 600, 4, false });
    // Changing the copy's bend point and notes must leave the source's bend value at 4 and its
    // single note, so a copy shares neither the notes nor their bend points.
    VKTabMeasure copy = source;
    copy.beats[0].voices[0].notes[0].effect.bendPoints[0].value = 8;
    copy.beats[0].voices[0].notes.emplace_back();
    EXPECT_EQ (source.beats[0].voices[0].notes[0].effect.bendPoints[0].value, 4);
    EXPECT_EQ (source.beats[0].voices[0].notes.size(), 1u);
}

TEST (TabSong, BeatSummaryFlagsOnlyRise)
{
    VKTabBeat beat;
    VKTabNote staccato, muted, dead;
    staccato.effect.staccato = true;
    muted.effect.palmMute = true;
    dead.effect.deadNote = true;
    dead.velocity = 47;
    VKTabNote plain;
    // The plain note is summed last, so a summary that reset its flags for each note would fail.
    // The dead-note velocity comes from the dead note itself.
    for (auto* n : { &staccato, &muted, &dead, &plain })
        VKGP3Reader::sumBeatEffect (*n, &beat);
    EXPECT_TRUE (beat.hasStaccato);
    EXPECT_TRUE (beat.hasPalmMute);
    EXPECT_TRUE (beat.hasDeadNote);
    EXPECT_EQ (beat.deadNoteVelocity, 47);
    EXPECT_FALSE (beat.hasBend);
}

// Types: 1 bend, 2 bend and release, 3 bend, release and bend, 4 pre-bend, 5 pre-bend and release.
TEST (TabSong, ABendTakesTheTypeAndAmountItsCurveMakes)
{
    struct Case { const char* shape; std::vector<VKTabBendPoint> points; int type; int amount; };
    const Case cases[] = {
        { "rises only", curve ({ 0, 50, 100 }), 1, 100 },
        { "rises and holds", curve ({ 0, 150, 150, 150 }), 1, 150 },
        { "rises, holds and releases to rest", curve ({ 0, 100, 100, 0, 0 }), 2, 100 },
        { "releases part of the way", curve ({ 0, 200, 150 }), 2, 200 },
        { "rises, falls and rises again", curve ({ 0, 100, 0, 100 }), 3, 100 },
        { "rises again higher after a part-way release", curve ({ 0, 100, 50, 150 }), 3, 150 },
        { "rises and falls twice, ending on a fall", curve ({ 0, 100, 0, 100, 25 }), 2, 100 },
        { "rises and falls twice and rises, ending on a rise", curve ({ 0, 50, 0, 100, 0, 75 }), 3, 100 },
        { "never rises", curve ({ 0, 0 }), 1, 0 },
        { "a dip below rest is rest", curve ({ 0, -50, 0, 100 }), 1, 100 },
        { "pre-bend held", curve ({ 100, 100 }), 4, 100 },
        { "pre-bend released part of the way", curve ({ 100, 100, 75 }), 5, 100 },
        { "pre-bend released to rest", curve ({ 50, 0 }), 5, 50 },
        { "pre-bend bent further", curve ({ 100, 200 }), 4, 200 },
        { "pre-bend released and bent again, ending lower", curve ({ 100, 0, 50 }), 5, 100 },
        { "pre-bend released and bent again, ending where it started", curve ({ 100, 0, 100 }), 4, 100 },
        { "pre-bend released and bent again, ending higher", curve ({ 100, 50, 150 }), 4, 150 },
        { "no points: the stored type and amount", {}, 0, -1 },
    };
    // A stored type and amount no curve makes: a case that keeps them fails.
    const VKTabBendTypeAndAmount stored { 0, -1 };
    // When there are no points, the stored pair comes back unchanged. Every curve case expects a
    // real type and amount, so no case can pass by keeping { 0, -1 }. The amount is the highest
    // point reached, as in { 0, 100, 50, 150 } giving 150. A first point above zero makes a
    // pre-bend, and a dip below zero counts as rest.
    for (const auto& c : cases)
    {
        const auto bend = VKTabBendOf (c.points, stored);
        EXPECT_EQ (bend.type, c.type) << c.shape;
        EXPECT_EQ (bend.amount, c.amount) << c.shape;
    }
}

TEST (TabBeams, BeamsTupletGroupsAndSwingPairs)
{
    // Swing marks are 0 for no pair, 1 for the first beat of a pair and 2 for the second, as the
    // triplet-feel cases show. In those cases the triplet feel sets the marks but leaves the beams
    // as they are without it.
    struct Case
    {
        const char* what;
        std::vector<BeatSpec> beats;
        int numerator, denominator, tripletFeel;
        std::vector<std::pair<int, int>> beams;
        std::vector<int> beamIndex;
        std::vector<std::pair<int, int>> tupletGroups;
        std::vector<int> swing;
    };
    const Case cases[] = {
        { "four eighths", { { 8 }, { 8 }, { 8 }, { 8 } }, 4, 4, 0,
          { { 0, 1 }, { 2, 3 } }, { 0, 0, 1, 1 }, {}, { 0, 0, 0, 0 } },
        { "four sixteenths in a quarter", { { 16 }, { 16 }, { 16 }, { 16 } }, 4, 4, 0,
          { { 0, 1 }, { 2, 3 }, { 1, 2 } }, { 0, 0, 1, 1 }, {}, { 0, 0, 0, 0 } },
        { "sixteenth, sixteenth rest, eighth", { { 16 }, { 16, false }, { 8 } }, 4, 4, 0,
          { { 0, 2 } }, { 0, -1, 0 }, {}, { 0, 0, 0 } },
        { "quarters are never joined", { { 4 }, { 4 }, { 4 }, { 4 } }, 4, 4, 0,
          {}, { -1, -1, -1, -1 }, {}, { 0, 0, 0, 0 } },
        { "six eighths in 6/8", { { 8 }, { 8 }, { 8 }, { 8 }, { 8 }, { 8 } }, 6, 8, 0,
          { { 0, 1 }, { 1, 2 }, { 3, 4 }, { 4, 5 } }, { 0, 0, 1, 2, 2, 3 }, {}, { 0, 0, 0, 0, 0, 0 } },
        { "six eighths in 6/8 with triplet feel: pairs swing, no more beams", { { 8 }, { 8 }, { 8 }, { 8 }, { 8 }, { 8 } }, 6, 8, 1,
          { { 0, 1 }, { 1, 2 }, { 3, 4 }, { 4, 5 } }, { 0, 0, 1, 2, 2, 3 }, {}, { 1, 2, 1, 2, 1, 2 } },
        { "a single beat", { { 8 } }, 4, 4, 0, {}, { -1 }, {}, { 0 } },
        { "eighth triplet", { { 8, true, false, 3, 2 }, { 8, true, false, 3, 2 }, { 8, true, false, 3, 2 } }, 4, 4, 0,
          { { 0, 1 }, { 1, 2 } }, { 0, 0, 1 }, { { 0, 2 } }, { 0, 0, 0 } },
        { "swung pair on a quarter boundary", { { 4 }, { 8 }, { 8 }, { 2 } }, 4, 4, 1,
          { { 1, 2 } }, { -1, 0, 0, -1 }, {}, { 0, 1, 2, 0 } },
    };
    for (const auto& c : cases)
    {
        auto m = measureOf (c.beats, c.numerator, c.denominator, c.tripletFeel);
        VKGP3Reader::beamMeasure (m);
        EXPECT_EQ (links (m.beams), c.beams) << c.what;
        EXPECT_EQ (beamIndices (m), c.beamIndex) << c.what;
        EXPECT_EQ (links (m.tupletGroups), c.tupletGroups) << c.what;
        std::vector<int> swing;
        for (const auto& b : m.beats)
            swing.push_back (b.swingPair);
        EXPECT_EQ (swing, c.swing) << c.what;
        for (size_t i = 0; i < m.beats.size(); ++i)
        {
            // The flags must agree with the beam list: a beat has beamLeft when some beam ends on
            // it and beamRight when some beam starts on it.
            const bool left = std::any_of (m.beams.begin(), m.beams.end(), [&] (auto& l) { return l.lastBeat == (int) i; });
            const bool right = std::any_of (m.beams.begin(), m.beams.end(), [&] (auto& l) { return l.firstBeat == (int) i; });
            EXPECT_EQ (m.beats[i].beamLeft, left) << c.what << " beat " << i;
            EXPECT_EQ (m.beats[i].beamRight, right) << c.what << " beat " << i;
        }
    }
}

TEST (TabBeams, ManyBeatsWithoutLengthFormOneTupletBeamedInPairs)
{
    // Beats of no length never fill a group (the search for a group's end must not walk the rest
    // of the measure for every beat: bench/tab_import times it).
    VKTabMeasure m = measureOf ({});
    const int count = 100000;
    for (int i = 0; i < count; ++i)
    {
        m.beats.emplace_back();
        // With 2^30 notes entering the place of one, an eighth's 480 ticks come to no ticks at
        // all, so none of these beats fills a group.
        m.beats.back().voices[0].duration = duration (8, false, false, 1 << 30, 1);
        m.beats.back().voices[0].notes.emplace_back();
    }
    VKGP3Reader::beamMeasure (m);
    // All 100000 beats form one tuplet group, from beat 0 to the last.
    EXPECT_EQ (links (m.tupletGroups), (std::vector<std::pair<int, int>> { { 0, count - 1 } }));
    // Their written eighths join in pairs, as quarters of the tuplet's own count.
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i + 1 < count; i += 2)
        pairs.emplace_back (i, i + 1);
    // The count is even, so the beams pair every beat in turn, from (0, 1) through (99998, 99999).
    EXPECT_EQ (links (m.beams), pairs);
}
