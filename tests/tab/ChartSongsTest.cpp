// The chord-chart songs the tab page's layout check runs over: each song, in both formats, reads
// with every mark a chord chart puts over the staff (where the format carries it), and its plain
// twin reads with the same beats at the same places and none of those marks; the strummed chart
// reads as a songbook's chart.

#include "ChartSongs.h"
#include "TabTestSupport.h"

#include <functional>

using namespace TabTest;

namespace
{
// Five seeds; the seed test checks that each one gives files of its own.
const uint32_t seeds[] = { 1, 2, 3, 4, 5 };

VKTabReadResult readFile (const SampleFile& file)
{
    // Reads the song straight from the in-memory bytes, under a path built from the file's name.
    return VKTabFileReader::readData (file.bytes.data(), file.bytes.size(), "/tabs/" + file.name);
}

const std::vector<VKTabNote>& notesOf (const VKTabBeat& beat)
{
    // Every check looks only at the first voice of a beat.
    return beat.voices[0].notes;
}

juce::String chordOf (const VKTabBeat& beat)
{
    return VKTabShownText (beat.effect.chord.name);
}

juce::String textOf (const VKTabBeat& beat)
{
    return VKTabShownText (beat.text);
}

// A quarter is twice an eighth, 960 ticks, which the strummed test uses to find beats on the
// quarter.
constexpr int eighthTicks = 480, sixteenthTicks = 240;

int ticksOf (const VKTabMeasure& m, size_t b)
{
    return m.beats[b].voices[0].duration.getTicks();
}

// A beat of an eighth or shorter next to another as short for which `also` holds.
bool closeBeat (const VKTabMeasure& m, size_t b, const std::function<bool (const VKTabBeat&)>& also)
{
    // Only beats of an eighth (480 ticks) or shorter count, and the neighbour must be as short.
    if (ticksOf (m, b) > eighthTicks)
        return false;
    // At b = 0, b - 1 wraps to the largest size_t, and past the last beat b + 1 equals the size;
    // the n < size test drops both.
    for (size_t n : { b - 1, b + 1 })
        if (n < m.beats.size() && ticksOf (m, n) <= eighthTicks && also (m.beats[n]))
            return true;
    return false;
}

// A sixteenth after a sixteenth, both passing `is`.
bool sixteenthPair (const VKTabMeasure& m, size_t b, const std::function<bool (const VKTabBeat&)>& is)
{
    // b > 0 comes first, so b - 1 is never read at the bar's start.
    return b > 0 && ticksOf (m, b) == sixteenthTicks && ticksOf (m, b - 1) == sixteenthTicks && is (m.beats[b]) && is (m.beats[b - 1]);
}

bool named (const VKTabBeat& beat)
{
    return chordOf (beat).isNotEmpty();
}

bool isShortName (const juce::String& name)
{
    // One to three characters count as short and seven or more as long, so a name of four to six
    // characters is neither.
    return name.isNotEmpty() && name.length() <= 3;
}

bool isLongName (const juce::String& name)
{
    return name.length() >= 7;
}

// A strummed chord of four to six notes, every one let ring, some fret of which passes `fret`;
// direction 0 for either way.
bool strummedChord (const VKTabBeat& beat, int direction, const std::function<bool (int)>& fret = [] (int) { return true; })
{
    const auto& notes = notesOf (beat);
    const int stroke = beat.effect.strokeDirection;
    // direction 0 accepts any stroke but none; the chord needs four to six notes, all let ring,
    // and at least one fret that passes fret, which by default accepts any.
    return (direction == 0 ? stroke != 0 : stroke == direction) && notes.size() >= 4 && notes.size() <= 6
           && std::all_of (notes.begin(), notes.end(), [] (const VKTabNote& n) { return n.effect.letRing; })
           && std::any_of (notes.begin(), notes.end(), [&] (const VKTabNote& n) { return fret (n.value); });
}

bool bentBy (const VKTabNote& n, int amount)
{
    // The checks use 200 and 300 for the two-tone and three-tone bends.
    return n.effect.bend && n.effect.bendValue == amount;
}

// Up from rest and back down to it; Guitar Pro 5 names the shape too (type 2).
bool bentAndReleased (const VKTabNote& n, bool gpx)
{
    const auto& points = n.effect.bendPoints;
    // At least three points: starting at rest, rising somewhere and ending at rest. The bendType
    // check is skipped for GPX files.
    return n.effect.bend && points.size() >= 3 && points.front().value == 0 && points.back().value == 0
           && std::any_of (points.begin(), points.end(), [] (const VKTabBendPoint& p) { return p.value > 0; })
           && (gpx || n.effect.bendType == 2);
}

int bentNotes (const VKTabBeat& beat)
{
    const auto& notes = notesOf (beat);
    return (int) std::count_if (notes.begin(), notes.end(), [] (const VKTabNote& n) { return n.effect.bend; });
}

int markerLength (const VKTabMeasureHeader& h)
{
    return VKTabShownText (h.markerName).length();
}

// A song's two files, Guitar Pro 5 then GPX, named `stem`, each read and checked.
void forEachFormat (const std::vector<SampleFile>& files, const juce::String& stem, const std::function<void (const VKTabSong&, bool gpx)>& check)
{
    // The maker must return exactly the Guitar Pro 5 file and then the GPX file, both named after
    // stem.
    ASSERT_EQ (files.size(), 2u);
    EXPECT_EQ (files[0].name, stem + ".gp5");
    EXPECT_EQ (files[1].name, stem + ".gpx");
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.name);
        const auto r = readFile (file);
        // A failed read returns from forEachFormat, so a failed Guitar Pro 5 read also leaves the
        // GPX file unchecked.
        ASSERT_TRUE (r) << r.error;
        // The format flag comes from the file's extension.
        check (*r.song, file.name.endsWith (".gpx"));
    }
}

// The chord charts and the strummed charts, by seed, with their chart marks or without.
std::vector<std::function<std::vector<SampleFile> (uint32_t, bool)>> songMakers()
{
    // Each maker takes a seed and whether to add the chart marks, and returns the song's files in
    // the order forEachFormat expects.
    return { [] (uint32_t seed, bool marks) { return chartSongs (seed, marks); }, strummedChart };
}

using Holds = std::function<bool (const VKTabTrack&, bool gpx)>;
using M = const VKTabMeasure&;
using H = const VKTabMeasureHeader&;

// Checks that some beat, note, bar or pair of neighbouring bars of the track is what they look for.
Holds beat (std::function<bool (M, size_t)> is)
{
    // The predicate is captured by value, so the returned check outlives the argument it was built
    // from.
    return [=] (const VKTabTrack& t, bool) {
        for (const auto& m : t.measures)
            for (size_t b = 0; b < m.beats.size(); ++b)
                if (is (m, b))
                    return true;
        return false;
    };
}

struct NoteAt
{
    const VKTabNote& note;
    size_t beat;        // its place in the bar
    int strings;        // the track's
    bool gpx;
};

Holds note (std::function<bool (const NoteAt&)> is)
{
    return [=] (const VKTabTrack& t, bool gpx) {
        // The beat check is built and called at once, so capturing is, t and gpx by reference is
        // enough.
        return beat ([&] (M m, size_t b) {
            const auto& notes = notesOf (m.beats[b]);
            // Each note is seen with the index of its beat and the track's string count, which the
            // lower-string bend check compares against.
            return std::any_of (notes.begin(), notes.end(), [&] (const VKTabNote& n) { return is ({ n, b, (int) t.strings.size(), gpx }); });
        }) (t, gpx);
    };
}

Holds bar (std::function<bool (H)> is)
{
    return [=] (const VKTabTrack& t, bool) {
        return std::any_of (t.measures.begin(), t.measures.end(), [&] (const VKTabMeasure& m) { return is (m.header); });
    };
}

Holds barPair (std::function<bool (H, H)> are)
{
    return [=] (const VKTabTrack& t, bool) {
        // i + 1 < size, rather than i < size - 1, avoids the wrap on a track without bars.
        for (size_t i = 0; i + 1 < t.measures.size(); ++i)
            if (are (t.measures[i].header, t.measures[i + 1].header))
                return true;
        return false;
    };
}

Holds feelChange (int from, int to)
{
    // feelChange (1, 1) asks for two neighbouring bars that both have feel 1, and feelChange (1,
    // 2) for a change from 1 to 2.
    return barPair ([=] (H a, H b) { return a.tripletFeel == from && b.tripletFeel == to; });
}

Holds marker (std::function<bool (int)> length)
{
    return bar ([=] (H h) { return length (markerLength (h)); });
}

struct Check
{
    const char* name;
    // Checks with gpx false are skipped for the GPX file.
    bool gpx;       // whether the GPX file carries it too
    Holds holds;
};

// What every chart song holds, on every track: each check has a name, so a missing mark is named.
std::vector<Check> chartChecks()
{
    return {
        // Chord names, short and long, on first beats and on eighths and sixteenths side by side.
        { "short chord name on a first beat", false, beat ([] (M m, size_t b) { return b == 0 && isShortName (chordOf (m.beats[b])); }) },
        { "long chord name on a first beat", false, beat ([] (M m, size_t b) { return b == 0 && isLongName (chordOf (m.beats[b])); }) },
        { "short chord name on a close beat", false, beat ([] (M m, size_t b) { return isShortName (chordOf (m.beats[b])) && closeBeat (m, b, named); }) },
        { "long chord name on a close beat", false, beat ([] (M m, size_t b) { return isLongName (chordOf (m.beats[b])) && closeBeat (m, b, named); }) },
        { "chord names on neighbouring sixteenths", false, beat ([] (M m, size_t b) { return sixteenthPair (m, b, named); }) },
        // Beat texts.
        { "short beat text", true, beat ([] (M m, size_t b) { return textOf (m.beats[b]).isNotEmpty() && textOf (m.beats[b]).length() <= 8; }) },
        { "lyric line", true, beat ([] (M m, size_t b) { return textOf (m.beats[b]).length() >= 30; }) },
        { "text on the first beat of a bar with a marker", true,
          beat ([] (M m, size_t b) { return b == 0 && markerLength (m.header) > 0 && textOf (m.beats[b]).isNotEmpty(); }) },
        { "text a beat or two after a marker", true,
          beat ([] (M m, size_t b) { return (b == 1 || b == 2) && markerLength (m.header) > 0 && textOf (m.beats[b]).isNotEmpty(); }) },
        // Markers of every length, with repeats and endings.
        { "one-letter marker", true, marker ([] (int n) { return n == 1; }) },
        { "marker of a word", true, marker ([] (int n) { return n >= 2 && n < 10; }) },
        { "marker of ten letters or more", true, marker ([] (int n) { return n >= 10 && n < 20; }) },
        { "marker of a line", true, marker ([] (int n) { return n >= 20; }) },
        { "marker on a bar opening a repeat", true, bar ([] (H h) { return h.repeatOpen && markerLength (h) > 0; }) },
        { "marker on a bar with an ending", true, bar ([] (H h) { return h.repeatAlternative != 0 && markerLength (h) > 0; }) },
        { "marker, repeat opening and ending in one bar", true,
          bar ([] (H h) { return h.repeatOpen && h.repeatAlternative != 0 && markerLength (h) > 0; }) },
        { "first ending closing a repeat", true, bar ([] (H h) { return h.repeatAlternative == 1 && h.repeatClose > 0; }) },
        { "second ending", true, bar ([] (H h) { return h.repeatAlternative == 2; }) },
        { "one ending for passes 1 and 3", true, bar ([] (H h) { return h.repeatAlternative == 0b101; }) },
        { "endings in neighbouring bars", true, barPair ([] (H a, H b) { return a.repeatAlternative != 0 && b.repeatAlternative != 0; }) },
        // Triplet feel: runs of each kind, from one to the other, and back to none.
        { "eighth feel over two bars", true, feelChange (1, 1) },
        { "sixteenth feel over two bars", true, feelChange (2, 2) },
        { "eighth feel to sixteenth feel", true, feelChange (1, 2) },
        { "sixteenth feel to eighth feel", true, feelChange (2, 1) },
        { "triplet feel back to none", true, barPair ([] (H a, H b) { return a.tripletFeel != 0 && b.tripletFeel == 0; }) },
        // Strums on let-ring chords.
        { "strum down on a let-ring chord", true, beat ([] (M m, size_t b) { return strummedChord (m.beats[b], 2); }) },
        { "strum up on a let-ring chord", true, beat ([] (M m, size_t b) { return strummedChord (m.beats[b], 1); }) },
        { "strummed chord with a two-digit fret", true, beat ([] (M m, size_t b) { return strummedChord (m.beats[b], 0, [] (int f) { return f >= 10; }); }) },
        { "strummed chord with a one-digit fret", true, beat ([] (M m, size_t b) { return strummedChord (m.beats[b], 0, [] (int f) { return f < 10; }); }) },
        // Ghosts and graces on the top string at a bar's first beat.
        { "two-digit ghost on the top string on a first beat", true,
          note ([] (const NoteAt& a) { return a.beat == 0 && a.note.string == 1 && a.note.effect.ghost && a.note.value >= 10; }) },
        { "grace 11 before a two-digit note on the top string on a first beat", true, note ([] (const NoteAt& a) {
              // Needs a grace note of fret 11 on the top string, before a main note of fret 10 or
              // more, on the bar's first beat.
              const auto& n = a.note;
              return a.beat == 0 && n.string == 1 && n.effect.grace && n.effect.graceFret == 11 && n.value >= 10;
          }) },
        // Bends on neighbouring sixteenths.
        { "bend of two tones", true, note ([] (const NoteAt& a) { return bentBy (a.note, 200); }) },
        { "bend of three tones", true, note ([] (const NoteAt& a) { return bentBy (a.note, 300); }) },
        { "bend and release", true, note ([] (const NoteAt& a) { return bentAndReleased (a.note, a.gpx); }) },
        { "bend on an upper string", true, note ([] (const NoteAt& a) { return a.note.effect.bend && a.note.string <= 2; }) },
        { "bend on a lower string", true, note ([] (const NoteAt& a) { return a.note.effect.bend && a.note.string >= a.strings - 1; }) },
        { "bends on two strings of one beat", true, beat ([] (M m, size_t b) { return bentNotes (m.beats[b]) >= 2; }) },
        { "bends on neighbouring sixteenths", true,
          beat ([] (M m, size_t b) { return sixteenthPair (m, b, [] (const VKTabBeat& x) { return bentNotes (x) > 0; }); }) },
    };
}
} // namespace

TEST (ChartSongs, EverySongHoldsEveryChartMarkItsFormatCarries)
{
    const auto checks = chartChecks();
    for (const auto seed : seeds)
        forEachFormat (chartSongs (seed, true), "Chart" + juce::String (seed), [&] (const VKTabSong& song, bool gpx) {
            // Every chart song has 16 bars, all in 4/4.
            ASSERT_EQ (song.measureHeaders.size(), 16u);
            for (const auto& h : song.measureHeaders)
                EXPECT_TRUE (h.timeSignature.numerator == 4 && h.timeSignature.denominator.value == 4) << "bar " << h.number;
            std::vector<size_t> strings;
            for (const auto& track : song.tracks)
                strings.push_back (track.strings.size());
            // The Guitar Pro 5 file holds two tracks of 6 and 7 strings, and the GPX file one
            // track of 9.
            EXPECT_EQ (strings, (gpx ? std::vector<size_t> { 9 } : std::vector<size_t> { 6, 7 }));

            for (const auto& check : checks)
            {
                if (gpx && ! check.gpx)
                    continue;
                for (size_t t = 0; t < song.tracks.size(); ++t)
                    EXPECT_TRUE (check.holds (song.tracks[t], gpx)) << "missing: " << check.name << " (track " << t + 1 << ")";
            }
        });
}

TEST (ChartSongs, TheStrummedChartIsASongbookChart)
{
    // Open chords of five and six strings strummed in let-ring eighths (down on the beat, up
    // between), beamed; a chord name at each change, two a bar (Guitar Pro 5 only); a lyric word on
    // every bar's first beat; "Intro", "Verse", "Chorus" and "Outro" with the verse and the chorus
    // repeated over first and second endings, markers on the repeat openings and the second
    // endings; the chord before a bar of 3/8 held into it.
    constexpr int down = 2, up = 1;
    for (const auto seed : seeds)
        forEachFormat (strummedChart (seed, true), "Strum" + juce::String (seed), [&] (const VKTabSong& song, bool gpx) {
            const auto& headers = song.measureHeaders;
            ASSERT_EQ (headers.size(), 16u);
            // Headers are indexed from 0, so headers[2] is the third bar.
            const auto markerOf = [&] (int bar) { return VKTabShownText (headers[(size_t) bar].markerName); };
            EXPECT_EQ (markerOf (0), "Intro");
            EXPECT_TRUE (markerOf (2) == "Verse" && headers[2].repeatOpen);
            // The bar at index 5 is the first ending and closes the verse's repeat; index 6 is its
            // second ending and carries a marker.
            EXPECT_TRUE (headers[5].repeatAlternative == 1 && headers[5].repeatClose > 0);
            EXPECT_TRUE (headers[6].repeatAlternative == 2 && markerOf (6).isNotEmpty());
            EXPECT_TRUE (markerOf (7) == "Chorus" && headers[7].repeatOpen);
            EXPECT_TRUE (headers[9].repeatAlternative == 1 && headers[9].repeatClose > 0);
            EXPECT_TRUE (headers[10].repeatAlternative == 2 && markerOf (10).isNotEmpty());
            // The bar at index 11 is the one in 3/8, into which the chord before it is held.
            EXPECT_TRUE (headers[11].timeSignature.numerator == 3 && headers[11].timeSignature.denominator.value == 8);
            EXPECT_TRUE (headers[12].timeSignature.numerator == 4 && markerOf (12) == "Outro");

            for (const auto& track : song.tracks)
            {
                int beamed = 0;
                for (size_t m = 0; m < track.measures.size(); ++m)
                {
                    const auto& beats = track.measures[m].beats;
                    const auto where = "bar " + std::to_string (m + 1);
                    ASSERT_FALSE (beats.empty()) << where;
                    EXPECT_TRUE (textOf (beats[0]).isNotEmpty()) << where << ": no lyric";
                    int named = 0;
                    for (size_t b = 0; b < beats.size(); ++b)
                    {
                        const auto& beat = beats[b];
                        const auto& notes = notesOf (beat);
                        // A beat is held when every one of its notes is a tie destination.
                        const bool held = std::all_of (notes.begin(), notes.end(), [] (const VKTabNote& n) { return n.tiedDestination; });
                        EXPECT_TRUE (notes.size() >= 5 && notes.size() <= 6) << where << ", beat " << b + 1;
                        EXPECT_TRUE (std::all_of (notes.begin(), notes.end(), [] (const VKTabNote& n) { return n.effect.letRing; }));
                        // at is the beat's offset in ticks from the bar's first beat; a duration
                        // value of 8 or 4 marks an eighth or a quarter.
                        const int at = beat.start - beats[0].start, value = beat.voices[0].duration.value;
                        EXPECT_TRUE (value == 8 || value == 4) << where << ", beat " << b + 1;
                        if (held)
                        {
                            // Only the first beat of the bar at index 11 may hold; a held beat is
                            // left out of the stroke, beam and chord-name counts.
                            EXPECT_TRUE (m == 11 && b == 0) << where << ", beat " << b + 1 << ": held";
                            continue;
                        }
                        // On a quarter boundary the stroke is down, otherwise up: at = 0 or 960
                        // gives down, and at = 480 gives up.
                        EXPECT_EQ (beat.effect.strokeDirection, at % 960 == 0 ? down : up) << where << ", beat " << b + 1;
                        beamed += beat.beamLeft || beat.beamRight ? 1 : 0;
                        named += chordOf (beat).isNotEmpty() ? 1 : 0;
                    }
                    // The GPX file carries no chord names, and the held 3/8 bar has no two
                    // changes, so both are skipped.
                    if (! gpx && m != 11)
                    {
                        EXPECT_EQ (named, 2) << where;
                    }
                }
                // Counts beamed beats over the whole track, not per bar.
                EXPECT_GT (beamed, 100);
            }
        });
}

TEST (ChartSongs, TheSameSeedGivesTheSameBytesAndAnotherSeedOthers)
{
    for (const bool marks : { true, false })
        for (const auto& make : songMakers())
        {
            // Seed 1 is made twice and seed 2 once, so the same seed must repeat its bytes and
            // another seed must change them.
            const auto one = make (1, marks), again = make (1, marks), two = make (2, marks);
            for (size_t f = 0; f < one.size(); ++f)
            {
                EXPECT_EQ (one[f].bytes, again[f].bytes) << one[f].name;
                // Every file must differ between the two seeds, the GPX file as much as the Guitar
                // Pro 5 file.
                EXPECT_NE (one[f].bytes, two[f].bytes) << one[f].name;
            }
        }
}

TEST (ChartSongs, ThePlainTwinLaysEveryBeatWhereTheChartSongDoesWithoutItsMarks)
{
    // Compares the string, the fret and every note effect the chart marks must leave alone; bend
    // points are compared as (position, value) pairs.
    const auto sameNote = [] (const VKTabNote& a, const VKTabNote& b) {
        const auto points = [] (const VKTabNote& n) {
            std::vector<std::pair<int, int>> p;
            for (const auto& point : n.effect.bendPoints)
                p.emplace_back (point.position, point.value);
            return p;
        };
        return a.string == b.string && a.value == b.value && a.effect.ghost == b.effect.ghost && a.effect.letRing == b.effect.letRing
               && a.effect.grace == b.effect.grace && a.effect.graceFret == b.effect.graceFret && a.effect.bend == b.effect.bend
               && a.effect.bendType == b.effect.bendType && a.effect.bendValue == b.effect.bendValue && points (a) == points (b);
    };
    // The chord charts and the strummed charts, each with its plain twin.
    std::vector<std::pair<SampleFile, SampleFile>> twins;
    for (const auto seed : seeds)
        for (const auto& make : songMakers())
        {
            const auto charts = make (seed, true), plains = make (seed, false);
            ASSERT_EQ (plains.size(), charts.size());
            for (size_t f = 0; f < charts.size(); ++f)
                twins.emplace_back (charts[f], plains[f]);
        }
    for (const auto& [chartFile, plainFile] : twins)
    {
        SCOPED_TRACE (plainFile.name);
        // Chart3.gpx pairs with Plain3.gpx, and Strum3.gp5 with StrumPlain3.gp5.
        const auto twinName = chartFile.name.startsWith ("Strum") ? chartFile.name.replace ("Strum", "StrumPlain")
                                                                  : chartFile.name.replace ("Chart", "Plain");
        EXPECT_EQ (plainFile.name, twinName);
        const auto chart = readFile (chartFile), plain = readFile (plainFile);
        ASSERT_TRUE (chart) << chart.error;
        ASSERT_TRUE (plain) << plain.error;
        ASSERT_EQ (plain.song->tracks.size(), chart.song->tracks.size());
        ASSERT_EQ (plain.song->measureHeaders.size(), chart.song->measureHeaders.size());
        for (size_t t = 0; t < chart.song->tracks.size(); ++t)
        {
            const auto& c = chart.song->tracks[t];
            const auto& p = plain.song->tracks[t];
            ASSERT_EQ (p.measures.size(), c.measures.size());
            // Equal layout widths and positions show that the marks move no bar or beat.
            EXPECT_EQ (p.layoutWidth, c.layoutWidth);
            for (size_t m = 0; m < c.measures.size(); ++m)
            {
                const auto& cm = c.measures[m];
                const auto& pm = p.measures[m];
                const auto where = "track " + std::to_string (t + 1) + ", bar " + std::to_string (m + 1);
                EXPECT_EQ (pm.layoutX, cm.layoutX) << where;
                EXPECT_EQ (pm.header.repeatOpen, cm.header.repeatOpen) << where;
                EXPECT_EQ (pm.header.repeatClose, cm.header.repeatClose) << where;
                // Plain bars carry no marker, ending or triplet feel, while their repeat signs
                // match the chart's.
                EXPECT_TRUE (pm.header.markerName.isEmpty() && pm.header.repeatAlternative == 0 && pm.header.tripletFeel == 0) << where;
                ASSERT_EQ (pm.beats.size(), cm.beats.size()) << where;
                for (size_t b = 0; b < cm.beats.size(); ++b)
                {
                    const auto& cb = cm.beats[b];
                    const auto& pb = pm.beats[b];
                    const auto beat = where + ", beat " + std::to_string (b + 1);
                    EXPECT_EQ (pb.layoutX, cb.layoutX) << beat;
                    EXPECT_EQ (pb.start, cb.start) << beat;
                    EXPECT_EQ (pb.voices[0].duration.value, cb.voices[0].duration.value) << beat;
                    EXPECT_EQ (pb.effect.strokeDirection, cb.effect.strokeDirection) << beat;
                    // The four-iterator form of std::equal also fails when the two beats hold
                    // different numbers of notes.
                    EXPECT_TRUE (std::equal (notesOf (pb).begin(), notesOf (pb).end(), notesOf (cb).begin(), notesOf (cb).end(), sameNote)) << beat;
                    EXPECT_TRUE (chordOf (pb).isEmpty() && textOf (pb).isEmpty()) << beat;
                }
            }
        }
    }
}
