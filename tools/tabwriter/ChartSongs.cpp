#include "ChartSongs.h"

#include "GpWriter.h"
#include "GpifWriter.h"
#include "GpxWriter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>

namespace GrwTabWriter
{
namespace
{
// Beat lengths in sixty-fourths.
constexpr int half = 32, quarter = 16, eighth = 8, sixteenth = 4;

// A chord as a chart names it, and the shape played under the name: the frets of strings 1 to 6,
// string 1 first, -1 where a string is not played.
struct ChordShape
{
    const char* name;
    std::array<int, 6> frets;
};

// Short names: power chords, open shapes and barre shapes up the neck, whose frets have one and two
// digits under one name.
const ChordShape shortChords[] = {
    { "E5", { -1, -1, -1, 2, 2, 0 } },      { "A", { 0, 2, 2, 2, 0, -1 } },     { "Dm", { 1, 3, 2, 0, -1, -1 } },
    { "G", { 3, 0, 0, 0, 2, 3 } },          { "Em", { 0, 0, 0, 2, 2, 0 } },     { "C", { 0, 1, 0, 2, 3, -1 } },
    { "Bm", { 7, 7, 7, 9, 9, 7 } },         { "C#m", { 9, 9, 9, 11, 11, 9 } },  { "E", { 12, 12, 13, 14, 14, 12 } },
};

// Long names: extensions, alterations and a bass note.
const ChordShape longChords[] = {
    { "C#m7b5/G#", { -1, 5, 4, 5, 4, 4 } }, { "Ebmaj7#11", { -1, 10, 7, 5, 6, -1 } }, { "Bbadd9/D", { 1, 1, 3, 3, 5, -1 } },
    { "Cadd9/E", { 0, 3, 0, 2, 3, 0 } },    { "Am7add11", { 0, 1, 0, 0, 0, -1 } },    { "Gmaj7/B", { 2, 3, 0, 0, 2, -1 } },
};

// Markers of every length: a letter, a word, a longer name, a line.
const char* const letterMarkers[] = { "A", "B", "C", "D" };
const char* const wordMarkers[] = { "Intro", "Verse 1", "Bridge", "Chorus", "Outro" };
const char* const longerMarkers[] = { "Pre-Chorus", "Middle Eight", "Turnaround", "Breakdown 2" };
const char* const lineMarkers[] = { "Guitar Solo (double time)", "Chorus (half time feel)", "Outro (let it all ring out)" };

const char* const shortWords[] = { "mute", "pick", "hold", "slap", "build", "softly", "dig in" };
const char* const lyricLines[] = { "hold it and let the whole chord ring out", "dig in on the downbeats and ease off after",
                                   "let the bends sing out over the band" };

template <typename T, size_t n>
const T& pick (juce::Random& random, const T (&items)[n])
{
    return items[random.nextInt ((int) n)];
}

template <typename Items>
void shuffle (juce::Random& random, Items& items)
{
    for (size_t i = items.size() - 1; i > 0; --i)
        std::swap (items[i], items[(size_t) random.nextInt ((int) i + 1)]);
}

struct ChartNote
{
    int string = 1;             // 1 = the highest
    int fret = 0;
    bool ghost = false;
    int grace = -1;             // the grace note's fret before this note; -1 none
    bool letRing = false;
    int bend = 0;               // the amount in hundredths of a tone; 0 no bend
    bool release = false;       // bent and released
    bool tied = false;          // held on from the note before on its string
};

struct ChartBeat
{
    int length = quarter;       // in sixty-fourths
    std::vector<ChartNote> notes;
    int stroke = 0;             // 1 up, 2 down
    juce::String chord, text;   // chart marks
};

using ChartBar = std::vector<ChartBeat>;

struct ChartHeader
{
    int numerator = 0, denominator = 0;   // a new time signature; 0: as before (the first bar 4/4)
    bool repeatOpen = false;
    int repeatClose = 0;
    // Chart marks.
    juce::String marker;
    std::vector<int> endings;
    int tripletFeel = 0;        // 1 eighths, 2 sixteenths
    int textBeat = -1;          // the beat that carries the bar's text; -1 none
    juce::String text;
};

// The bar headers, every 16 bars the same plan: a marker on the first bar with a text on its first
// beat; a repeat opening under a one-letter marker with a text a beat or two in, closed by a first
// ending; the second ending opening the next repeat under a marker of its own; that repeat, played
// four times, closed by the bar of endings 1 and 3 and by that of ending 2, the bar of ending 4
// after them under a marker as long as a line; triplet feel of one kind over two bars, the other
// over the next two, then none, and later the other way round; a lyric line; one more marker.
// The seed picks the names, the texts, where the texts stand and which feel comes first.
std::vector<ChartHeader> chartHeaders (juce::Random& random, int bars)
{
    const int first = 1 + random.nextInt (2), other = 3 - first;    // 1 eighths, 2 sixteenths
    std::vector<ChartHeader> headers ((size_t) bars);
    for (int b = 0; b < bars; ++b)
    {
        auto& h = headers[(size_t) b];
        switch (b % 16)
        {
            case 0:
                h.marker = pick (random, wordMarkers);
                h.textBeat = 0;
                h.text = random.nextBool() ? pick (random, shortWords) : pick (random, lyricLines);
                break;
            case 2:
                h.marker = pick (random, letterMarkers);
                h.repeatOpen = true;
                h.textBeat = 1 + random.nextInt (2);
                h.text = pick (random, shortWords);
                break;
            case 3: h.endings = { 1 }; h.repeatClose = 1; break;
            case 4: h.endings = { 2 }; h.repeatOpen = true; h.marker = pick (random, longerMarkers); break;
            case 5: h.tripletFeel = first; break;
            case 6: h.endings = { 1, 3 }; h.repeatClose = 3; h.tripletFeel = first; break;
            case 7: h.endings = { 2 }; h.repeatClose = 3; h.tripletFeel = other; break;
            case 8:
                h.endings = { 4 };
                h.marker = pick (random, lineMarkers);
                h.tripletFeel = other;
                h.textBeat = random.nextInt (3);
                h.text = random.nextBool() ? pick (random, shortWords) : pick (random, lyricLines);
                break;
            case 10: h.textBeat = random.nextInt (3); h.text = pick (random, lyricLines); break;
            case 11:
            {
                const int length = random.nextInt (3);
                h.marker = length == 0 ? pick (random, letterMarkers) : length == 1 ? pick (random, wordMarkers) : pick (random, longerMarkers);
                break;
            }
            case 12:
            case 13: h.tripletFeel = other; break;
            case 14: h.tripletFeel = first; break;
            default: break;
        }
    }
    return headers;
}

// What a bar holds besides a plain run of notes.
enum class Kind
{
    chordsOnFirstBeats,
    closeChords,
    strums,
    ghost,
    grace,
    bends,
    plain
};

// Every 16 bars: two of each kind of chord bar, a ghost and a grace bar, three of bends and five
// plain, in an order the seed shuffles.
std::vector<Kind> barKinds (juce::Random& random, int bars)
{
    const std::pair<Kind, int> counts[] = { { Kind::chordsOnFirstBeats, 2 }, { Kind::closeChords, 2 }, { Kind::strums, 2 }, { Kind::ghost, 1 },
                                            { Kind::grace, 1 },              { Kind::bends, 3 },       { Kind::plain, 5 } };
    std::vector<Kind> plan;
    for (const auto& [kind, count] : counts)
        plan.insert (plan.end(), (size_t) count, kind);
    std::vector<Kind> kinds;
    while ((int) kinds.size() < bars)
    {
        shuffle (random, plan);
        kinds.insert (kinds.end(), plan.begin(), plan.end());
    }
    kinds.resize ((size_t) bars);
    return kinds;
}

// A beat of a chord shape, named, its strings moved down by `shift` (the nine-string track's
// standard strings are its 2 to 7).
ChartBeat chordBeat (const ChordShape& shape, int length, int shift)
{
    ChartBeat beat;
    beat.length = length;
    beat.chord = shape.name;
    for (int s = 0; s < 6; ++s)
        if (shape.frets[(size_t) s] >= 0)
            beat.notes.push_back ({ s + 1 + shift, shape.frets[(size_t) s] });
    return beat;
}

// Makes the bars of one track of some number of strings. Chord shapes stand on strings 1 to 6,
// moved down by `shift` strings (the nine-string track's standard strings are its 2 to 7).
class BarMaker
{
public:
    BarMaker (juce::Random& r, int stringCount, int shapeShift) : random (r), strings (stringCount), shift (shapeShift) {}

    ChartBar make (Kind kind)
    {
        switch (kind)
        {
            case Kind::chordsOnFirstBeats: return chordsOnFirstBeats();
            case Kind::closeChords: return closeChords();
            case Kind::strums: return strums();
            case Kind::ghost:
            case Kind::grace: return topStringFirst (kind);
            case Kind::bends: return bends();
            case Kind::plain: break;
        }
        // A plain bar's first beat now and then has a ghost or a grace on the top string too.
        const int first = random.nextInt (3);
        return first == 0 ? plainRun ({}, 64) : topStringFirst (first == 1 ? Kind::ghost : Kind::grace, false);
    }

private:
    ChartBeat chord (const ChordShape& shape, int length) { return chordBeat (shape, length, shift); }

    const ChordShape& anyChord (bool longName) { return longName ? pick (random, longChords) : pick (random, shortChords); }

    // Single notes in quarters and eighths after the beats given, to fill `length` sixty-fourths.
    ChartBar plainRun (ChartBar bar, int length)
    {
        int left = length;
        for (const auto& beat : bar)
            left -= beat.length;
        while (left > 0)
        {
            ChartBeat beat;
            beat.length = left >= quarter && random.nextBool() ? quarter : eighth;
            beat.notes.push_back ({ 1 + random.nextInt (strings), random.nextInt (16) });
            left -= beat.length;
            bar.push_back (beat);
        }
        return bar;
    }

    // A chord on the first beat and a quarter-note chord on the third, the first bar's first name
    // long, the next one's short, and so on.
    ChartBar chordsOnFirstBeats()
    {
        const bool longFirst = chordBars++ % 2 == 0;
        auto bar = plainRun ({ chord (anyChord (longFirst), random.nextBool() ? quarter : half) }, half);
        bar.push_back (chord (anyChord (random.nextBool()), quarter));
        return plainRun (bar, 64);
    }

    // Eighths and pairs of sixteenths, every one a named chord, short and long names side by side;
    // a quarter to end.
    ChartBar closeChords()
    {
        ChartBar bar;
        bool longName = random.nextBool();
        const auto add = [&] (int length) {
            bar.push_back (chord (anyChord (longName), length));
            longName = ! longName;
        };
        // Six eighths' worth: an eighth first and a pair of sixteenths after it, then either.
        for (int i = 0; i < 6; ++i)
        {
            if (i == 1 || (i > 1 && random.nextBool()))
            {
                add (sixteenth);
                add (sixteenth);
            }
            else
            {
                add (eighth);
            }
        }
        add (quarter);
        return bar;
    }

    // Let-ring chords of four to six notes strummed down and up in turn: one with a two-digit fret,
    // one with one-digit frets only, the rest either; any of them may stand first.
    ChartBar strums()
    {
        static const int patterns[][4] = { { half, quarter, quarter, 0 }, { quarter, quarter, quarter, quarter }, { quarter, eighth, eighth, half } };
        const auto& pattern = patterns[random.nextInt (3)];
        ChartBar bar;
        bool up = random.nextBool();
        for (int i = 0; i < 4 && pattern[i] != 0; ++i)
        {
            const ChordShape* shape = nullptr;
            do
            {
                shape = &anyChord (random.nextBool());
            } while (! strummable (*shape, i == 0 ? 1 : i == 1 ? -1 : 0));
            auto beat = chord (*shape, pattern[i]);
            for (auto& n : beat.notes)
                n.letRing = true;
            beat.stroke = up ? 1 : 2;
            up = ! up;
            bar.push_back (beat);
        }
        std::swap (bar[0], bar[(size_t) random.nextInt ((int) bar.size())]);
        return bar;
    }

    // Four to six notes; with digits 1: some fret of two digits, -1: only one-digit frets.
    static bool strummable (const ChordShape& shape, int digits)
    {
        const int notes = (int) std::count_if (shape.frets.begin(), shape.frets.end(), [] (int f) { return f >= 0; });
        const bool twoDigits = std::any_of (shape.frets.begin(), shape.frets.end(), [] (int f) { return f >= 10; });
        return notes >= 4 && (digits == 0 || twoDigits == (digits > 0));
    }

    // A ghost or a grace note on the top string on the bar's first beat, sometimes under a
    // second note. The ghost bar's ghost is "(15)", the grace bar's grace an 11 before 12 to 14.
    ChartBar topStringFirst (Kind kind, bool fixed = true)
    {
        ChartBeat beat;
        beat.length = random.nextBool() ? quarter : eighth;
        ChartNote top { 1, random.nextInt (16) };
        if (kind == Kind::ghost)
        {
            top.ghost = true;
            if (fixed)
                top.fret = 15;
        }
        else
        {
            top.grace = fixed ? 11 : random.nextInt (16);
            if (fixed)
                top.fret = 12 + random.nextInt (3);
        }
        beat.notes.push_back (top);
        if (random.nextBool())
            beat.notes.push_back ({ 3 + random.nextInt (strings - 2), random.nextInt (16) });
        return plainRun ({ beat }, 64);
    }

    // Eight sixteenths of bends, then a plain run: every pairing of string (upper or lower),
    // amount (two or three tones) and shape (bend, or bend and release) once in the seed's order;
    // two of them bend a neighbouring string as well.
    ChartBar bends()
    {
        std::array<int, 8> order { 0, 1, 2, 3, 4, 5, 6, 7 };
        shuffle (random, order);
        const int pairs[] = { random.nextInt (4), 4 + random.nextInt (4) };
        ChartBar bar;
        for (int i = 0; i < 8; ++i)
        {
            const int c = order[(size_t) i];
            const bool lower = (c & 1) != 0;
            // Strings 1 and 2 above, the track's lowest two below.
            const int pairTop = lower ? strings - 1 : 1;
            ChartBeat beat;
            beat.length = sixteenth;
            const auto bent = [&] (int string) {
                ChartNote n { string, 5 + random.nextInt (13) };
                n.bend = (c & 2) != 0 ? 300 : 200;
                n.release = (c & 4) != 0;
                return n;
            };
            if (i == pairs[0] || i == pairs[1])
                beat.notes = { bent (pairTop), bent (pairTop + 1) };
            else
                beat.notes = { bent (pairTop + random.nextInt (2)) };
            bar.push_back (beat);
        }
        return plainRun (bar, 64);
    }

    juce::Random& random;
    const int strings, shift;
    int chordBars = 0;
};

// A track's bars: each of its kind, with the texts the headers place and now and then a short word.
std::vector<ChartBar> chartBars (juce::Random& random, const std::vector<ChartHeader>& headers, const std::vector<Kind>& kinds,
                                 int strings, int shift)
{
    BarMaker maker (random, strings, shift);
    std::vector<ChartBar> bars;
    for (size_t b = 0; b < kinds.size(); ++b)
    {
        auto bar = maker.make (kinds[b]);
        for (auto& beat : bar)
            if (random.nextInt (12) == 0)
                beat.text = pick (random, shortWords);
        const auto& h = headers[b];
        if (h.textBeat >= 0)
            bar[(size_t) std::min (h.textBeat, (int) bar.size() - 1)].text = h.text;
        bars.push_back (bar);
    }
    return bars;
}

struct ChartSong
{
    std::vector<ChartHeader> headers;
    std::vector<ChartBar> six, seven, nine;
};

ChartSong chartSong (uint32_t seed, int bars)
{
    juce::Random random ((juce::int64) seed);
    ChartSong song;
    song.headers = chartHeaders (random, bars);
    const auto kinds = barKinds (random, bars);
    song.six = chartBars (random, song.headers, kinds, 6, 0);
    song.seven = chartBars (random, song.headers, kinds, 7, 0);
    song.nine = chartBars (random, song.headers, kinds, 9, 1);
    return song;
}

// The bend's points: up to the amount at the middle and held, or up and back down.
GpifBend bendShape (const ChartNote& n)
{
    GpifBend shape;
    shape.middleValue = n.bend;
    shape.destinationValue = n.release ? 0 : n.bend;
    if (n.release)
        shape.middleOffset1 = 25;
    return shape;
}

//==============================================================================
// Guitar Pro 5.
GpNote gpNote (const ChartNote& c)
{
    GpNote n;
    n.string = c.string;
    n.fret = c.fret;
    n.ghost = c.ghost;
    n.type = c.tied ? 2 : 1;
    int first = c.letRing ? 0x08 : 0;
    GpBytes after;
    if (c.bend != 0)
    {
        first |= 0x01;
        const auto points = guitarProPoints (bendShape (c));
        after.byte (c.release ? 2 : 1).int32 (c.bend).int32 ((int) points.size());
        for (const auto& [position, value] : points)
            after.int32 (position).int32 (value).byte (0);
    }
    // The grace's fret, dynamic, transition (none), duration (a thirty-second) and flags.
    if (c.grace >= 0)
    {
        first |= 0x10;
        after.byte (c.grace).byte (6).byte (0).byte (2).byte (0);
    }
    if (first != 0)
    {
        n.effects = { (uint8_t) first, 0 };
        n.effects.insert (n.effects.end(), after.data().begin(), after.data().end());
    }
    return n;
}

GpBeat gpBeat (const ChartBeat& c, bool chartMarks)
{
    constexpr auto version = GpVersion::v510;
    GpBeat beat;
    beat.duration = durationByte (c.length);
    std::vector<int> frets (7, -1);
    for (const auto& n : c.notes)
    {
        beat.notes.push_back (gpNote (n));
        frets[(size_t) n.string - 1] = n.fret;
    }
    if (c.stroke != 0)
        beat.effects = strokeEffect (version, c.stroke == 1);
    if (chartMarks)
    {
        if (c.chord.isNotEmpty())
            beat.chord = namedChord (version, c.chord, frets);
        beat.text = c.text;
    }
    return beat;
}

std::vector<uint8_t> guitarPro5 (const ChartSong& chart, bool chartMarks)
{
    auto song = sixAndSevenStringSong ("Grimward Chart");
    for (size_t b = 0; b < chart.headers.size(); ++b)
    {
        const auto& c = chart.headers[b];
        GpMeasureHeader h;
        h.numerator = c.numerator != 0 ? c.numerator : b == 0 ? 4 : 0;
        h.denominator = c.denominator != 0 ? c.denominator : b == 0 ? 4 : 0;
        h.repeatOpen = c.repeatOpen;
        h.repeatClose = c.repeatClose;
        if (chartMarks)
        {
            h.marker = c.marker;
            for (int e : c.endings)
                h.alternative |= 1 << (e - 1);
            h.tripletFeel = c.tripletFeel;
        }
        song.headers.push_back (h);

        auto& measure = song.measures.emplace_back();
        for (const auto* track : { &chart.six, &chart.seven })
        {
            std::array<std::vector<GpBeat>, 2> voices;
            for (const auto& beat : (*track)[b])
                voices[0].push_back (gpBeat (beat, chartMarks));
            measure.push_back (voices);
        }
    }
    return writeSong (song).data();
}

//==============================================================================
// GPX, a nine-string track.
std::vector<uint8_t> gpx (const ChartSong& chart, bool chartMarks)
{
    constexpr int strings = 9;
    GpifSong song;
    song.title = "Grimward Chart";
    auto track = nineStringTrack();
    const auto toDocument = [] (int s) { return strings - s; };   // 0 = the lowest string
    // A tied note's string in the beat before it, whose note the tie starts at.
    std::vector<std::pair<const ChartBeat*, int>> tieOrigins;
    const ChartBeat* before = nullptr;
    for (const auto& bar : chart.nine)
        for (const auto& c : bar)
        {
            for (const auto& n : c.notes)
                if (n.tied && before != nullptr)
                    tieOrigins.emplace_back (before, n.string);
            before = &c;
        }
    for (const auto& bar : chart.nine)
    {
        std::vector<GpifBeat> beats;
        for (const auto& c : bar)
        {
            auto beat = gpifBeat (noteValueName (c.length), {});
            if (c.stroke != 0)
                beat.brush = c.stroke == 1 ? "Up" : "Down";
            if (chartMarks)
                beat.freeText = c.text;
            for (const auto& n : c.notes)
            {
                auto note = gpifNote (toDocument (n.string), n.fret);
                note.ghost = n.ghost;
                note.letRing = n.letRing;
                note.tieDestination = n.tied;
                note.tieOrigin = std::find (tieOrigins.begin(), tieOrigins.end(), std::make_pair (&c, n.string)) != tieOrigins.end();
                if (n.bend != 0)
                    note.bend = bendShape (n);
                // The grace goes in a beat of its own before this one; the reader hands it to the
                // beat's first note, which is the top string's here.
                if (n.grace >= 0)
                {
                    auto grace = gpifBeat ("32nd", { gpifNote (toDocument (n.string), n.grace) });
                    grace.grace = true;
                    beats.push_back (grace);
                }
                beat.notes.push_back (note);
            }
            beats.push_back (beat);
        }
        track.bars.push_back (beats);
    }
    juce::String time ("4/4");
    for (const auto& c : chart.headers)
    {
        GpifMasterBar bar;
        if (c.numerator != 0)
            time = juce::String (c.numerator) + "/" + juce::String (c.denominator);
        bar.time = time;
        bar.repeatStart = c.repeatOpen;
        bar.repeatEnd = c.repeatClose > 0;
        bar.repeatCount = c.repeatClose + 1;
        if (chartMarks)
        {
            bar.section = c.marker;
            bar.endings = c.endings;
            if (c.tripletFeel != 0)
                bar.tripletFeel = c.tripletFeel == 1 ? "Triplet8th" : "Triplet16th";
        }
        song.masterBars.push_back (bar);
    }
    song.tracks = { track };
    return makeGpx (writeGpif (song), true);
}

//==============================================================================
// A strummed chord chart.

// Open chords of five and six strings, as a songbook's chart names them.
const ChordShape openChords[] = {
    { "G", { 3, 0, 0, 0, 2, 3 } },       { "D/F#", { 2, 3, 2, 0, -1, 2 } }, { "Em7", { 0, 3, 0, 2, 2, 0 } },
    { "Cadd9", { 3, 3, 0, 2, 3, -1 } },  { "F#m7b5", { 0, 1, 2, 2, -1, 2 } }, { "Am7", { 0, 1, 0, 2, 0, -1 } },
    { "C", { 0, 1, 0, 2, 3, -1 } },      { "Em", { 0, 0, 0, 2, 2, 0 } },     { "Bm7", { 2, 3, 2, 4, 2, -1 } },
    { "Dsus4", { 3, 3, 2, 0, 0, -1 } },  { "A7", { 0, 2, 0, 2, 0, -1 } },    { "Asus2", { 0, 0, 2, 2, 0, -1 } },
    { "E7", { 0, 0, 1, 0, 2, 0 } },      { "B7", { 2, 0, 2, 1, 2, -1 } },
};

const char* const lyricWords[] = { "Hold",    "on",       "wandering", "tonight", "river",  "remember", "shadows", "falling",
                                   "morning", "light",    "home",      "away",    "whisper", "yesterday", "burning", "slowly",
                                   "highway", "together", "the",       "long",    "road",    "calling" };

// Where the sixteen bars' marks stand: a marker over the intro; a verse under its marker, repeated,
// with its first ending and a second ending under a marker of its own; the chorus likewise; a bar of
// 3/8 into which the chord before it is held; the outro under its marker.
std::vector<ChartHeader> strumHeaders (juce::Random& random)
{
    std::vector<ChartHeader> headers (16);
    headers[0].marker = "Intro";
    // A section repeated once: its marker on the bar opening the repeat, its first ending closing
    // it, the second ending under a marker of its own.
    const auto repeated = [&] (int open, const char* name, int firstEnding, const char* afterIt) {
        headers[(size_t) open].marker = name;
        headers[(size_t) open].repeatOpen = true;
        headers[(size_t) firstEnding].endings = { 1 };
        headers[(size_t) firstEnding].repeatClose = 1;
        headers[(size_t) firstEnding + 1].endings = { 2 };
        headers[(size_t) firstEnding + 1].marker = afterIt;
    };
    repeated (2, "Verse", 5, random.nextBool() ? "Pre-Chorus" : "Build");
    repeated (7, "Chorus", 9, random.nextBool() ? "To Bridge" : "Bridge");
    headers[11].numerator = 3;
    headers[11].denominator = 8;
    headers[12].numerator = 4;
    headers[12].denominator = 4;
    headers[12].marker = "Outro";
    return headers;
}

// A bar of eighths strummed down on the beat and up between, now and then a quarter (down) in their
// place; the chord changes on the third beat. A bar of 3/8 holds the chord before it for an eighth,
// then changes. Every bar's first beat carries a lyric word.
ChartBar strumBar (juce::Random& random, const ChartHeader& header, const ChordShape& first, const ChordShape& second,
                   const ChordShape* held, int shift)
{
    const auto strummed = [&] (const ChordShape& shape, int length, int at, bool named) {
        auto beat = chordBeat (shape, length, shift);
        if (! named)
            beat.chord.clear();
        for (auto& n : beat.notes)
            n.letRing = true;
        beat.stroke = at % quarter == 0 ? 2 : 1;
        return beat;
    };
    ChartBar bar;
    if (header.numerator == 3)
    {
        auto tied = strummed (*held, eighth, 0, false);
        tied.stroke = 0;
        for (auto& n : tied.notes)
            n.tied = true;
        bar.push_back (tied);
        bar.push_back (strummed (second, eighth, eighth, true));
        bar.push_back (strummed (second, eighth, 2 * eighth, false));
    }
    else
    {
        static const int patterns[][8] = { { 8, 8, 8, 8, 8, 8, 8, 8 }, { 16, 8, 8, 8, 8, 8, 8, 0 }, { 8, 8, 16, 8, 8, 8, 8, 0 },
                                           { 8, 8, 8, 8, 16, 8, 8, 0 } };
        const auto& pattern = patterns[random.nextInt (4) == 0 ? 1 + random.nextInt (3) : 0];
        int at = 0;
        for (int i = 0; i < 8 && pattern[i] != 0; ++i)
        {
            bar.push_back (strummed (at >= half ? second : first, pattern[i], at, at == 0 || at == half));
            at += pattern[i];
        }
    }
    bar.front().text = pick (random, lyricWords);
    return bar;
}

ChartSong strumSong (uint32_t seed)
{
    juce::Random random ((juce::int64) seed);
    ChartSong song;
    song.headers = strumHeaders (random);
    // The chords of each bar: a change on the third beat, never to the chord already sounding.
    std::vector<std::pair<const ChordShape*, const ChordShape*>> chords;
    const ChordShape* last = nullptr;
    for (size_t b = 0; b < song.headers.size(); ++b)
    {
        const auto other = [&] (const ChordShape* sounding) {
            const ChordShape* c = nullptr;
            do
                c = &pick (random, openChords);
            while (c == sounding);
            return c;
        };
        const auto* a = song.headers[b].numerator == 3 ? last : other (last);
        const auto* c = other (a);
        chords.emplace_back (a, c);
        last = c;
    }
    for (auto* track : { &song.six, &song.seven, &song.nine })
    {
        const int shift = track == &song.nine ? 1 : 0;
        const ChordShape* held = nullptr;
        for (size_t b = 0; b < song.headers.size(); ++b)
        {
            track->push_back (strumBar (random, song.headers[b], *chords[b].first, *chords[b].second, held, shift));
            held = chords[b].second;
        }
    }
    return song;
}

} // namespace

std::vector<SampleFile> strummedChart (uint32_t seed, bool chartMarks)
{
    const auto song = strumSong (seed);
    const auto name = (chartMarks ? "Strum" : "StrumPlain") + juce::String (seed);
    return { { name + ".gp5", guitarPro5 (song, chartMarks) }, { name + ".gpx", gpx (song, chartMarks) } };
}

std::vector<SampleFile> chartSongs (uint32_t seed, bool chartMarks, int bars)
{
    const auto song = chartSong (seed, bars);
    const auto name = (chartMarks ? "Chart" : "Plain") + juce::String (seed);
    return { { name + ".gp5", guitarPro5 (song, chartMarks) }, { name + ".gpx", gpx (song, chartMarks) } };
}
} // namespace GrwTabWriter
