#include "GuiTestSupport.h"
#include "TabSongTestSupport.h"

#include "gui/lookandfeel/GrwLookRegistry.h"
#include "gui/tab/VKTabInk.h"
#include "gui/tab/VKTabLayoutCheck.h"
#include "gui/tab/VKTabPainter.h"
#include "gui/tab/VKTabStaffDrawing.h"
#include "gui/tab/VKTabStripLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>

// The tablature strip drawn at 1x into a picture on the tab page's paper, and its text measured
// from the pixels: what a player reads at a glance must stand 9 pixels tall and dark, and the
// numbers of neighbouring strings and beats must never touch.
namespace TabReadabilityTests
{
using namespace TabSongTest;

constexpr juce::uint32 paperArgb = 0xfff2f2f0;
// The softest shade: it must read as well as a loud note.
constexpr int softest = 15;

// With `lifts`, the marks above the staff stand where the strip's layout lifted them.
juce::Image drawTrack (const VKTabTrack& track, const VKTabLifts* lifts = nullptr)
{
    // The embedded faces stand in for the family names from here on, as in the editor.
    GrwLookRegistry::get();
    const int headroom = lifts != nullptr ? lifts->headroom : 0;
    juce::Image image (juce::Image::ARGB, track.layoutWidth, 180 + headroom, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (paperArgb));
    g.setOrigin (0, headroom);
    VKGraphicsPainter painter (g);
    VKTabStaffDrawing drawing (painter, track);
    drawing.lifts = lifts;
    drawing.feelEighths = drawing.feelSixteenths = juce::Image (juce::Image::ARGB, 51, 17, true);
    drawing.drawStrip();
    return image;
}

// Ink: a pixel at least half way from the paper to black in its darkest channel.
bool isInk (juce::Colour c)
{
    return juce::jmin (c.getRed(), c.getGreen(), c.getBlue()) < 0x78;
}

struct Ink
{
    int top = 1 << 20, bottom = -1;
    int height() const { return bottom < top ? 0 : bottom - top + 1; }
};

// The rows the ink spans inside `area`.
Ink inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    Ink ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isInk (image.getPixelAt (x, y)))
            {
                ink.top = juce::jmin (ink.top, y);
                ink.bottom = juce::jmax (ink.bottom, y);
            }
    return ink;
}

TEST (TabReadability, FretDigitsAndMeasureNumbersStandNinePixelsTallAndDark)
{
    // Every digit on its own, on a middle string between two string lines, and the two-digit
    // frets; measure numbers from 1 to 10 well apart.
    std::vector<VKTabMeasure> measures;
    int x = 20;
    for (int number = 1; number <= 10; ++number)
    {
        const int fret = number <= 10 ? number - 1 : 0;
        // Whole notes: no stem runs through the numbers.
        measures.push_back (makeMeasure (x, number, { makeBeat (x + 40, 1, { makeNote (5, fret, softest) }),
                                                      makeBeat (x + 80, 1, { makeNote (5, 10 + number, softest) }) }));
        x += 120;
    }
    const auto track = makeTrack (std::move (measures), x + 20);
    const auto image = drawTrack (track);
    GuiTest::save (image, "tab-readability");

    const int line = 33 + 10 * 5;
    for (const auto& m : track.measures)
    {
        for (const auto& b : m.beats)
        {
            const auto& n = b.voices[0].notes[0];
            SCOPED_TRACE ("fret " + juce::String (n.value));
            // Between the string lines above and below, left and right of the digits' box.
            const auto ink = inkIn (image, { b.layoutX - 12, line - 9, 24, 19 });
            EXPECT_GE (ink.height(), 9);
            EXPECT_LE (ink.height(), 10);
            // Centred on the string line.
            EXPECT_NEAR ((ink.top + ink.bottom) * 0.5, (double) line, 1.0);
        }
        SCOPED_TRACE ("measure " + juce::String (m.header.number));
        // Above the first string line, over the bar line, clear of the first string's numbers.
        const auto number = inkIn (image, { m.layoutX - 12, 20, 24, 22 });
        EXPECT_GE (number.height(), 9);
        EXPECT_LT (number.bottom, 43 - 4);
    }
}

// Pixels that carry any visible ink: a quarter of the way or more from the paper to black.
bool isAnyInk (juce::Colour c)
{
    return juce::jmin (c.getRed(), c.getGreen(), c.getBlue()) < 0xb4;
}

using Pixels = std::vector<juce::Point<int>>;

// The ink that drawing something added: pixels inked in `with` that differ from `without`.
Pixels inkAdded (const juce::Image& with, const juce::Image& without)
{
    Pixels added;
    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
        {
            const auto c = with.getPixelAt (x, y);
            if (isAnyInk (c) && c != without.getPixelAt (x, y))
                added.push_back ({ x, y });
        }
    return added;
}

// The clear pixels between two inks: 0 when they touch, even at a corner.
int gapBetween (const Pixels& a, const Pixels& b)
{
    int nearest = 1 << 20;
    for (const auto& p : a)
        for (const auto& q : b)
            nearest = juce::jmin (nearest, juce::jmax (std::abs (p.x - q.x), std::abs (p.y - q.y)));
    return nearest - 1;
}

TEST (TabReadability, NumbersOfNeighbouringStringsAndBeatsNeverTouch)
{
    // A nine-string chord of single digits and one of two-digit frets, then runs of two-digit
    // frets on the first string as close as the readers lay out sixteenths, thirty-seconds and
    // sixty-fourths, each measure's number just before the first string's numbers.
    struct Run
    {
        int spacing;
        std::vector<int> frets;
    };
    const std::vector<int> chords[] = { { 8, 0, 3, 9, 6, 5, 2, 1, 7 }, { 18, 10, 13, 19, 16, 15, 12, 11, 17 } };
    const Run runs[] = { { 17, { 17, 15, 14, 12, 17, 15 } }, { 15, { 18, 19, 20, 21, 11, 10 } }, { 13, { 22, 23, 24, 20, 14, 13 } } };

    VKTabTrack track;
    for (int s = 1; s <= 9; ++s)
        track.strings.push_back ({ s, 40 });
    int x = 20, number = 13;
    {
        std::vector<VKTabBeat> beats;
        for (const auto& chord : chords)
        {
            std::vector<VKTabNote> notes;
            for (int s = 1; s <= 9; ++s)
                notes.push_back (makeNote (s, chord[(size_t) s - 1]));
            // After the time signature, as the readers lay out a song's first measure.
            beats.push_back (makeBeat (x + 43 + 30 * (int) beats.size(), 1, notes));
        }
        track.measures.push_back (makeMeasure (x, number++, std::move (beats)));
        x += 120;
    }
    for (const auto& run : runs)
    {
        std::vector<VKTabBeat> beats;
        for (size_t i = 0; i < run.frets.size(); ++i)
            beats.push_back (makeBeat (x + 20 + run.spacing * (int) i, 1, { makeNote (1, run.frets[i]) }));
        // The last number ends a spacing before the next bar line and its number.
        const int next = beats.back().layoutX + run.spacing;
        track.measures.push_back (makeMeasure (x, number++, std::move (beats)));
        x = next;
    }
    track.layoutWidth = x + 40;
    // Spaced as the tab page spaces it; each picture below draws these places as they are.
    track = VKTabStripLayout::widened (track, false);
    const auto image = drawTrack (track);
    GuiTest::save (image, "tab-numbers-apart");

    // Each note's ink: what the picture loses when that one note is left out.
    const auto inkOfNote = [&] (size_t m, size_t b, size_t n) {
        auto without = track;
        auto& notes = without.measures[m].beats[b].voices[0].notes;
        notes.erase (notes.begin() + (std::ptrdiff_t) n);
        const auto ink = inkAdded (image, drawTrack (without));
        EXPECT_FALSE (ink.empty());
        return ink;
    };

    // The chords: each string's number against the next string's.
    for (size_t b = 0; b < std::size (chords); ++b)
        for (size_t s = 0; s + 1 < 9; ++s)
        {
            SCOPED_TRACE ("chord " + juce::String ((int) b) + ", strings " + juce::String ((int) s + 1) + " and " + juce::String ((int) s + 2));
            EXPECT_GE (gapBetween (inkOfNote (0, b, s), inkOfNote (0, b, s + 1)), 1);
        }

    // The runs: each number against the next one, across bar lines too; and every measure
    // number against the numbers beside its bar line.
    std::vector<std::pair<size_t, size_t>> runBeats;
    for (size_t m = 1; m < track.measures.size(); ++m)
        for (size_t b = 0; b < track.measures[m].beats.size(); ++b)
            runBeats.push_back ({ m, b });
    for (size_t i = 0; i + 1 < runBeats.size(); ++i)
    {
        const auto [m, b] = runBeats[i];
        const auto [nextM, nextB] = runBeats[i + 1];
        SCOPED_TRACE ("frets " + juce::String (track.measures[m].beats[b].voices[0].notes[0].value) + " and "
                      + juce::String (track.measures[nextM].beats[nextB].voices[0].notes[0].value));
        EXPECT_GE (gapBetween (inkOfNote (m, b, 0), inkOfNote (nextM, nextB, 0)), 1);
    }
    auto noNotes = track;
    for (auto& m : noNotes.measures)
        for (auto& b : m.beats)
            b.voices[0].notes.clear();
    const auto staff = drawTrack (noNotes);
    for (size_t m = 0; m < track.measures.size(); ++m)
    {
        SCOPED_TRACE ("measure " + juce::String (track.measures[m].header.number));
        Pixels numberInk;
        const int bar = track.measures[m].layoutX;
        for (int y = 20; y < 43; ++y)
            for (int px = bar - 12; px < bar + 12; ++px)
                if (isAnyInk (staff.getPixelAt (px, y)))
                    numberInk.push_back ({ px, y });
        ASSERT_FALSE (numberInk.empty());
        if (m > 0)
        {
            EXPECT_GE (gapBetween (numberInk, inkOfNote (m - 1, track.measures[m - 1].beats.size() - 1, 0)), 1);
        }
        EXPECT_GE (gapBetween (numberInk, inkOfNote (m, 0, 0)), 1);
    }
}

TEST (TabReadability, GraceAndTrillFretsStandBesideTheNumberWithoutCoveringIt)
{
    // A note's grace fret goes left of its number, its trill fret right of it; one- and two-digit
    // numbers on both sides. Every digit of the note's own number stays, and the side number's
    // ink keeps a clear pixel from it.
    struct Side { int fret, other; bool grace; };
    const Side sides[] = { { 5, 3, true }, { 15, 12, true }, { 5, 7, false }, { 15, 12, false } };
    std::vector<VKTabMeasure> measures;
    int x = 20;
    for (const auto& side : sides)
    {
        auto note = makeNote (4, side.fret);
        (side.grace ? note.effect.grace : note.effect.trill) = true;
        (side.grace ? note.effect.graceFret : note.effect.trillFret) = side.other;
        measures.push_back (makeMeasure (x, (int) measures.size() + 1, { makeBeat (x + 50, 1, { note }) }));
        x += 100;
    }
    const auto track = makeTrack (std::move (measures), x + 20);
    const auto image = drawTrack (track);
    GuiTest::save (image, "tab-grace-and-trill");

    auto plain = track, none = track;
    for (size_t m = 0; m < track.measures.size(); ++m)
    {
        auto& fx = plain.measures[m].beats[0].voices[0].notes[0].effect;
        fx.grace = fx.trill = false;
        none.measures[m].beats[0].voices[0].notes.clear();
    }
    const auto plainImage = drawTrack (plain);
    const auto numbers = inkAdded (plainImage, drawTrack (none));
    const auto sideNumbers = inkAdded (image, plainImage);
    for (size_t m = 0; m < track.measures.size(); ++m)
    {
        const int beatX = track.measures[m].beats[0].layoutX;
        SCOPED_TRACE ("fret " + juce::String (sides[m].fret) + (sides[m].grace ? " after grace " : " trilled to ")
                      + juce::String (sides[m].other));
        const auto near = [beatX] (const Pixels& ink) {
            Pixels here;
            for (const auto& p : ink)
                if (std::abs (p.x - beatX) < 45)
                    here.push_back (p);
            return here;
        };
        const auto number = near (numbers), sideNumber = near (sideNumbers);
        ASSERT_FALSE (number.empty());
        ASSERT_FALSE (sideNumber.empty());
        for (const auto& p : number)
            EXPECT_EQ (image.getPixelAt (p.x, p.y), plainImage.getPixelAt (p.x, p.y)) << p.x << "," << p.y;
        EXPECT_GE (gapBetween (number, sideNumber), 1);
    }
}

// A song whose marks crowd the numbers around them, laid out as the readers space real beats:
// graces before close sixteenths and before a chord, graces with room, bends on neighbouring
// strings, before a beat on the string above and before a bar line, slides between two-digit
// frets, tremolo picking under one- and two-digit numbers, a marker over a beat text, and a run
// of thirty-second notes. Whole notes throughout, so no stem runs through a number.
struct MarkedSong
{
    enum Kind { grace, bend, slide, tremolo, text, marker };
    struct Mark
    {
        Kind kind;
        size_t measure, beat;
        int note; // the note carrying it, -1 for a beat's or a measure's mark
    };

    VKTabTrack track;
    std::vector<Mark> marks;

    // The song spaced as the tab page spaces it (room made where marks need it); its variants
    // below keep those places.
    static MarkedSong spaced()
    {
        MarkedSong song;
        song.track = VKTabStripLayout::widened (song.track, false);
        return song;
    }

    MarkedSong()
    {
        struct Beat
        {
            int after; // the readers' spacing to the next beat: 25 whole, 21 quarter, 19 eighth,
                       // 17 sixteenth, 15 thirty-second; 6 more after a bend
            std::vector<VKTabNote> notes;
            std::function<void (VKTabBeat&)> give = nullptr;
        };
        struct Bar
        {
            const char* marker;
            std::vector<Beat> beats;
        };
        const auto graced = [] (int s, int fret, int graceFret) {
            auto n = makeNote (s, fret);
            n.effect.grace = true;
            n.effect.graceFret = graceFret;
            return n;
        };
        const auto bent = [] (int s, int fret, int value) {
            auto n = makeNote (s, fret);
            n.effect.bend = true;
            n.effect.bendType = 1;
            n.effect.bendValue = value;
            return n;
        };
        const auto slid = [] (int s, int fret, int type) {
            auto n = makeNote (s, fret);
            n.effect.slide = true;
            n.effect.slideType = type;
            return n;
        };
        const auto picked = [] (int value) {
            return [value] (VKTabBeat& b) {
                b.hasTremoloPicking = true;
                b.tremoloPickingDuration.value = value;
            };
        };
        const auto n = [] (int s, int fret) { return makeNote (s, fret); };
        const Bar bars[] = {
            // Graces before sixteenths on one string: after one- and two-digit numbers.
            { nullptr, { { 17, { n (3, 8) } }, { 17, { graced (3, 12, 10) } }, { 17, { n (3, 6) } }, { 17, { graced (3, 7, 5) } },
                         { 17, { n (3, 15) } }, { 17, { graced (3, 14, 12) } }, { 17, { graced (3, 15, 3) } }, { 17, { n (3, 10) } } } },
            // A grace chord after a chord of eighths.
            { nullptr, { { 19, { n (2, 13), n (3, 12) } }, { 19, { graced (2, 15, 13), graced (3, 14, 12) } },
                         { 19, { n (2, 12), n (3, 10) } }, { 19, { graced (2, 9, 11), graced (3, 8, 10) } } } },
            // Graces with room before them.
            { nullptr, { { 25, { n (3, 0) } }, { 25, { graced (3, 2, 3) } }, { 25, { graced (3, 12, 10) } }, { 25, { n (3, 5) } } } },
            // A bend on two strings, one before a note on the string above, one before a bar line.
            { nullptr, { { 27, { bent (2, 15, 100), bent (3, 15, 100) } }, { 27, { bent (2, 11, 100) } }, { 21, { n (1, 11) } },
                         { 27, { bent (1, 12, 100) } } } },
            { nullptr, { { 27, { bent (2, 10, 150), bent (3, 12, 200) } }, { 21, { n (2, 13) } }, { 27, { bent (4, 14, 50) } },
                         { 21, { n (3, 12) } } } },
            // Slides between two-digit frets: a shift up and down, out of and into a number.
            { nullptr, { { 17, { slid (2, 11, 1) } }, { 17, { n (2, 12) } }, { 17, { slid (2, 14, 2) } }, { 17, { slid (2, 12, 4) } },
                         { 17, { slid (2, 13, 3) } }, { 17, { slid (2, 10, 5) } }, { 17, { slid (2, 12, 0) } }, { 17, { n (2, 11) } } } },
            // Tremolo picking under one- and two-digit numbers, and beside numbers on the strings below.
            { nullptr, { { 21, { n (4, 12) }, picked (8) }, { 21, { n (4, 15) }, picked (16) }, { 21, { n (3, 10), n (4, 12) }, picked (32) },
                         { 21, { n (5, 7) }, picked (32) }, { 21, { n (6, 13) } } } },
            // A marker and the first beat's text.
            { " Intro", { { 21, { n (1, 5) }, [] (VKTabBeat& b) { b.text = " Fill in"; } }, { 21, { n (1, 7) } }, { 21, { n (1, 9) } } } },
            // Thirty-second notes on two-digit frets.
            { nullptr, { { 15, { n (1, 14) } }, { 15, { n (1, 15) } }, { 15, { n (1, 14) } }, { 15, { n (1, 15) } }, { 15, { n (1, 11) } },
                         { 15, { n (1, 19) } }, { 15, { n (1, 10) } }, { 15, { n (1, 13) } } } },
        };

        for (int s = 1; s <= 9; ++s)
            track.strings.push_back ({ s, 40 });
        int x = 20, number = 13;
        for (const auto& bar : bars)
        {
            auto measure = makeMeasure (x, number++);
            if (bar.marker != nullptr)
                measure.header.markerName = bar.marker;
            // After the time signature in the first measure, as the readers lay out a song.
            x += track.measures.empty() ? 43 : 20;
            for (const auto& beat : bar.beats)
            {
                auto b = makeBeat (x, 1, beat.notes);
                if (beat.give != nullptr)
                    beat.give (b);
                measure.beats.push_back (b);
                x += beat.after;
            }
            track.measures.push_back (std::move (measure));
        }
        track.layoutWidth = x + 40;

        for (size_t m = 0; m < track.measures.size(); ++m)
        {
            const auto& measure = track.measures[m];
            if (measure.header.markerName.isNotEmpty())
                marks.push_back ({ marker, m, 0, -1 });
            for (size_t b = 0; b < measure.beats.size(); ++b)
            {
                const auto& beat = measure.beats[b];
                if (beat.hasTremoloPicking)
                    marks.push_back ({ tremolo, m, b, -1 });
                if (beat.text.isNotEmpty())
                    marks.push_back ({ text, m, b, -1 });
                const auto& notes = beat.voices[0].notes;
                for (size_t i = 0; i < notes.size(); ++i)
                {
                    const auto& fx = notes[i].effect;
                    if (fx.grace)
                        marks.push_back ({ grace, m, b, (int) i });
                    if (fx.bend)
                        marks.push_back ({ bend, m, b, (int) i });
                    if (fx.slide)
                        marks.push_back ({ slide, m, b, (int) i });
                }
            }
        }
    }

    static void leaveOut (VKTabTrack& t, const Mark& mark)
    {
        auto& beat = t.measures[mark.measure].beats[mark.beat];
        auto* fx = mark.note >= 0 ? &beat.voices[0].notes[(size_t) mark.note].effect : nullptr;
        switch (mark.kind)
        {
            case grace: fx->grace = false; break;
            case bend: fx->bend = false; break;
            case slide: fx->slide = false; break;
            case tremolo: beat.hasTremoloPicking = false; break;
            case text: beat.text = {}; break;
            case marker: t.measures[mark.measure].header.markerName = {}; break;
        }
    }

    static juce::String nameOf (const Mark& mark)
    {
        static const char* const kinds[] = { "grace", "bend", "slide", "tremolo picking", "beat text", "marker" };
        return juce::String (kinds[mark.kind]) + " of measure " + juce::String ((int) mark.measure + 13) + ", beat "
               + juce::String ((int) mark.beat + 1) + (mark.note >= 0 ? ", note " + juce::String (mark.note + 1) : juce::String());
    }

    // Every note's place: measure, beat and note index.
    std::vector<std::array<size_t, 3>> notes() const
    {
        std::vector<std::array<size_t, 3>> all;
        for (size_t m = 0; m < track.measures.size(); ++m)
            for (size_t b = 0; b < track.measures[m].beats.size(); ++b)
                for (size_t i = 0; i < track.measures[m].beats[b].voices[0].notes.size(); ++i)
                    all.push_back ({ m, b, i });
        return all;
    }

    // The song without any of its marks.
    VKTabTrack plain() const
    {
        auto t = track;
        for (const auto& mark : marks)
            leaveOut (t, mark);
        return t;
    }

    // The ink of each note's number in a picture of `t`: what the picture loses when only that
    // number's digits are left out (an unknown dynamic draws them transparent; the box stays).
    static std::vector<Pixels> numberInks (const VKTabTrack& t, const juce::Image& image, const std::vector<std::array<size_t, 3>>& notes)
    {
        std::vector<Pixels> inks;
        for (const auto& [m, b, i] : notes)
        {
            auto without = t;
            without.measures[m].beats[b].voices[0].notes[i].velocity = 1;
            inks.push_back (inkAdded (image, drawTrack (without)));
        }
        return inks;
    }
};

// The widest run of paper columns between the ink of one number's digits.
int gapInside (const Pixels& number)
{
    std::vector<bool> columns;
    int left = 1 << 20;
    for (const auto& p : number)
        left = juce::jmin (left, p.x);
    for (const auto& p : number)
    {
        if ((size_t) (p.x - left) >= columns.size())
            columns.resize ((size_t) (p.x - left) + 1, false);
        columns[(size_t) (p.x - left)] = true;
    }
    int widest = 0, run = 0;
    for (const bool inked : columns)
    {
        run = inked ? 0 : run + 1;
        widest = juce::jmax (widest, run);
    }
    return widest;
}

// Whether two inks share a row.
bool rowsMeet (const Pixels& a, const Pixels& b)
{
    const auto rows = [] (const Pixels& ink) {
        int top = 1 << 20, bottom = -1;
        for (const auto& p : ink)
            top = juce::jmin (top, p.y), bottom = juce::jmax (bottom, p.y);
        return std::pair { top, bottom };
    };
    const auto [aTop, aBottom] = rows (a);
    const auto [bTop, bBottom] = rows (b);
    return aTop <= bBottom && bTop <= aBottom;
}

TEST (TabReadability, MarksStandClearOfEveryNumberAndText)
{
    const auto song = MarkedSong::spaced();
    const auto image = drawTrack (song.track);

    const auto plain = song.plain();
    const auto plainImage = drawTrack (plain);
    const auto notes = song.notes();
    const auto numbers = MarkedSong::numberInks (plain, plainImage, notes);

    // Numbers stand where they stand without marks, every pixel of them uncovered.
    for (size_t k = 0; k < notes.size(); ++k)
    {
        ASSERT_FALSE (numbers[k].empty());
        int covered = 0;
        for (const auto& p : numbers[k])
            covered += image.getPixelAt (p.x, p.y) != plainImage.getPixelAt (p.x, p.y);
        EXPECT_EQ (covered, 0) << "measure " << notes[k][0] + 13 << ", beat " << notes[k][1] + 1 << ", note " << notes[k][2] + 1;
    }

    // The measure numbers over each bar line, as they stand on the bare staff.
    auto bare = plain;
    for (auto& m : bare.measures)
        for (auto& b : m.beats)
            b.voices[0].notes.clear();
    const auto staff = drawTrack (bare);
    std::vector<Pixels> measureNumbers;
    for (const auto& m : song.track.measures)
    {
        Pixels ink;
        for (int y = 20; y < 43; ++y)
            for (int px = m.layoutX - 12; px < m.layoutX + 12; ++px)
                if (isAnyInk (staff.getPixelAt (px, y)))
                    ink.push_back ({ px, y });
        ASSERT_FALSE (ink.empty());
        measureNumbers.push_back (ink);
    }

    // The beat texts, each on its own, where the strip's layout lifts them (over a marker's name
    // they would touch). The pictures are drawn on the strip's rows over its usual top.
    const auto lifts = VKTabStripLayout::laidOut (song.track, false).lifts;
    const auto lifted = drawTrack (song.track, &lifts);
    // The picture for a person to look at: as the page draws it, with its lifts.
    GuiTest::save (lifted, "tab-marks-clear");
    const auto down = [&] (Pixels ink) {
        for (auto& p : ink)
            p.y -= lifts.headroom;
        return ink;
    };
    std::vector<Pixels> texts;
    for (const auto& mark : song.marks)
        if (mark.kind == MarkedSong::text)
        {
            auto without = song.track;
            MarkedSong::leaveOut (without, mark);
            texts.push_back (down (inkAdded (lifted, drawTrack (without, &lifts))));
        }

    for (const auto& mark : song.marks)
    {
        SCOPED_TRACE (MarkedSong::nameOf (mark));
        auto without = song.track;
        MarkedSong::leaveOut (without, mark);
        Pixels ink;
        if (mark.kind == MarkedSong::marker)
        {
            // The marker as it stands with no beat text beside it (a text that would touch it is
            // lifted over it).
            auto alone = song.track, neither = song.track;
            for (const auto& other : song.marks)
                if (other.kind == MarkedSong::text)
                    MarkedSong::leaveOut (alone, other), MarkedSong::leaveOut (neither, other);
            MarkedSong::leaveOut (neither, mark);
            ink = inkAdded (drawTrack (alone), drawTrack (neither));
            for (const auto& t : texts)
                EXPECT_GE (gapBetween (ink, t), 1) << "beside a beat text";
        }
        else
        {
            ink = inkAdded (image, drawTrack (without));
        }
        ASSERT_FALSE (ink.empty());

        for (size_t k = 0; k < notes.size(); ++k)
        {
            const auto& [m, b, i] = notes[k];
            const bool own = m == mark.measure && b == mark.beat && (int) i == mark.note;
            const int gap = gapBetween (ink, numbers[k]);
            if (own && mark.kind == MarkedSong::grace && rowsMeet (ink, numbers[k]))
            {
                // A grace beside its note reads apart from it: further from it than any two
                // digits of a number (above or below it, a clear row is enough).
                EXPECT_GE (gap, 4) << "from its own note";
                EXPECT_GT (gap, gapInside (numbers[k])) << "from its own note";
            }
            else
            {
                EXPECT_GE (gap, 1) << "from the number of measure " << m + 13 << ", beat " << b + 1 << ", note " << i + 1;
            }
        }
        for (size_t m = 0; m < measureNumbers.size(); ++m)
            EXPECT_GE (gapBetween (ink, measureNumbers[m]), 1) << "from measure number " << m + 13;
    }
}

TEST (TabReadability, DigitsOfANumberStandCloserThanTheNextNumber)
{
    // Each number against the one of the next beat on the same string: the paper between them
    // is more than twice as wide as any gap inside either, so "14 15" never reads "1415".
    const auto song = MarkedSong::spaced();
    const auto plain = song.plain();
    const auto image = drawTrack (plain);
    const auto notes = song.notes();
    const auto numbers = MarkedSong::numberInks (plain, image, notes);
    const auto& measures = plain.measures;
    for (size_t k = 0; k < notes.size(); ++k)
        for (size_t l = 0; l < notes.size(); ++l)
        {
            const auto& [m, b, i] = notes[k];
            const auto& [nm, nb, ni] = notes[l];
            const bool nextBeat = (nm == m && nb == b + 1) || (nm == m + 1 && nb == 0 && b + 1 == measures[m].beats.size());
            const auto& a = measures[m].beats[b].voices[0].notes[i];
            const auto& c = measures[nm].beats[nb].voices[0].notes[ni];
            if (! nextBeat || a.string != c.string)
                continue;
            SCOPED_TRACE ("frets " + juce::String (a.value) + " and " + juce::String (c.value) + " in measure "
                          + juce::String ((int) m + 13));
            const int inside = juce::jmax (gapInside (numbers[k]), gapInside (numbers[l]));
            EXPECT_GT (gapBetween (numbers[k], numbers[l]), 2 * inside) << "inside " << inside;
        }
}

// The pixels a text inks when drawn alone at 1x on the paper, placed at its ink's top left.
// A text drawn in black on the paper, centred in 60 x 60 pixels.
juce::Image glyphImage (const juce::Font& font, const juce::String& text)
{
    GrwLookRegistry::get();
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (paperArgb));
    g.setColour (juce::Colours::black);
    g.setFont (font);
    g.drawText (text, 0, 0, 60, 60, juce::Justification::centred, false);
    return image;
}

std::vector<juce::Point<int>> glyphPixels (const juce::Font& font, const juce::String& text)
{
    const auto image = glyphImage (font, text);
    std::vector<juce::Point<int>> pixels;
    int left = 1 << 20, top = 1 << 20;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (isAnyInk (image.getPixelAt (x, y)))
            {
                pixels.push_back ({ x, y });
                left = juce::jmin (left, x);
                top = juce::jmin (top, y);
            }
    for (auto& p : pixels)
        p -= { left, top };
    return pixels;
}

int heightOf (const std::vector<juce::Point<int>>& pixels)
{
    int top = 1 << 20, bottom = -1;
    for (const auto& p : pixels)
        top = juce::jmin (top, p.y), bottom = juce::jmax (bottom, p.y);
    return bottom - top + 1;
}

// The share of two inks' pixels (placed at their top left) that only one of them has.
double unlike (const std::vector<juce::Point<int>>& a, const std::vector<juce::Point<int>>& b)
{
    const auto has = [] (const std::vector<juce::Point<int>>& ink, juce::Point<int> p) { return std::find (ink.begin(), ink.end(), p) != ink.end(); };
    int shared = 0;
    for (const auto& p : a)
        shared += has (b, p);
    const int all = (int) (a.size() + b.size()) - shared;
    return all == 0 ? 0.0 : 1.0 - (double) shared / (double) all;
}

TEST (TabReadability, AmountsSignsAndArrowsReadAtFullSize)
{
    // Amounts are written out in the label font: fractions whose numerals stand 6 pixels tall or
    // more, told apart by a whole digit each.
    const auto words = VKTabStaffDrawing::arial (VKTabStaffDrawing::readableHeight);
    for (const char* numeral : { "1", "2", "3", "4" })
        EXPECT_GE (heightOf (glyphPixels (words, numeral)), 6) << numeral;
    const auto quarter = glyphPixels (words, "1/4"), half = glyphPixels (words, "1/2"), threeQuarters = glyphPixels (words, "3/4");
    EXPECT_GT (unlike (quarter, half), 0.2);
    EXPECT_GT (unlike (quarter, threeQuarters), 0.2);
    EXPECT_GT (unlike (half, threeQuarters), 0.2);
    struct Amount { int value; bool bend; const char* text; };
    const Amount amounts[] = { { 25, true, "1/4" },  { 50, true, "1/2" },   { 75, false, "3/4" }, { 100, true, "Full" },
                               { 100, false, "1" },  { 125, true, "1 1/4" }, { 150, false, "1 1/2" }, { 200, true, "2" },
                               { 10, true, "" },     { -50, false, "" } };
    for (const auto& a : amounts)
        EXPECT_EQ (VKTabStaffDrawing::amountText (a.value, a.bend), a.text) << a.value;

    // Whammy signs and bend arrows: 8 pixels tall or more, in strokes as dark as the numbers'
    // (a pixel of full ink on every row), not a light sliver.
    const auto dark = [] (const juce::Font& font, const juce::String& glyph) {
        const auto image = glyphImage (font, glyph);
        std::set<int> rows;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.45f)
                    rows.insert (y);
        return rows.empty() ? 0 : *rows.rbegin() - *rows.begin() + 1;
    };
    GrwLookRegistry::get();
    for (const char* sign : { "t", "u", "v", "w", "x", "y" })
    {
        const auto font = VKTabStaffDrawing::glyphFont (VKTabStaffDrawing::whammyHeight);
        EXPECT_GE (heightOf (glyphPixels (font, sign)), 8) << sign;
        EXPECT_GE (dark (font, sign), 7) << sign;
    }
}

TEST (TabReadability, ThePlaybackBoxKeepsPaperFromTheMarkerNameOverIt)
{
    // The first beat of a marked measure, played: the box around it stands under the marker's
    // name beside the measure number, a row of paper below the name's descenders.
    GrwLookRegistry::get();
    auto marked = makeMeasure (100, 2, { makeBeat (118, 4, { makeNote (2, 5), makeNote (3, 7) }), makeBeat (150, 4, { makeNote (2, 3) }) });
    marked.header.markerName = " gypsy jig";
    const auto track = makeTrack ({ makeMeasure (20, 1, { makeBeat (40, 4, { makeNote (1, 3) }) }), marked }, 300);
    juce::Image image (juce::Image::ARGB, track.layoutWidth, 180, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (paperArgb));
        VKGraphicsPainter painter (g);
        VKTabStaffDrawing drawing (painter, track);
        drawing.currentBeat = &track.measures[1].beats[0];
        drawing.drawStrip();
    }
    // The box's top edge: the first black pixel down its left side.
    const int left = 118 - 7;
    int top = -1;
    for (int y = 0; y < 180 && top < 0; ++y)
        if (image.getPixelAt (left, y).getPerceivedBrightness() < 0.25f)
            top = y;
    ASSERT_GT (top, 0);
    // The name's lowest red pixel over the box's columns.
    int nameBottom = -1;
    for (int y = 0; y < top; ++y)
        for (int x = left; x < left + 15; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() - juce::jmax (c.getGreen(), c.getBlue()) > 0x30)
                nameBottom = y;
    GuiTest::save (image, "tab-playback-box-at-marker");
    ASSERT_GT (nameBottom, VKTabStaffDrawing::markerBaseline) << "the name's descenders stand over the box";
    EXPECT_GE (top - nameBottom - 1, 1) << "rows of paper between the name and the box";
}

TEST (TabReadability, ASignWithoutInkStillGetsItsRow)
{
    // A glyph the sign font lacks draws nothing; placing it on its row still ends.
    GrwLookRegistry::get();
    const auto [font, baseline] = VKTabStaffDrawing::signOnRow (' ', 20.0f, 10);
    EXPECT_GT (font.getHeight(), 0.0f);
    EXPECT_LT (std::abs (baseline - 10), 40);
}

TEST (TabReadability, BendSignsRiseAboveTheStaffToTheirAmountInFullWidth)
{
    // A bend's sign rises out of its number to over the top string line, where its amount is
    // written: nothing of it sits between the string lines where it could be read as a fret.
    // Each type on string 4 of a beat with close beats either side, laid out as the tab page lays
    // it out and drawn at 1x.
    GrwLookRegistry::get();
    struct Case
    {
        int type;
        int columns;    // the dark vertical strokes of the sign, 6 columns apart
        const char* amount;
    };
    const Case cases[] = { { 1, 1, "3" }, { 2, 2, "3" }, { 3, 3, "2" }, { 4, 1, "2" }, { 5, 2, "1 1/2" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("type " + juce::String (c.type));
        auto bent = makeNote (4, 12);
        bent.effect.bend = true;
        bent.effect.bendType = c.type;
        bent.effect.bendValue = juce::String (c.amount) == "3" ? 300 : juce::String (c.amount) == "2" ? 200 : 150;
        const auto track = makeTrack ({ makeMeasure (20, 1, { makeBeat (60, 16, { makeNote (4, 10), makeNote (2, 5) }), makeBeat (68, 16, { bent }),
                                                              makeBeat (76, 16, { makeNote (4, 14), makeNote (1, 12) }) }) },
                                     140);
        const auto strip = VKTabStripLayout::laidOut (track, false);
        VKTabInkPainter inks;
        VKTabStaffDrawing drawing (inks, strip.track);
        drawing.drawStrip();
        juce::Rectangle<int> sign, amount;
        for (const auto& i : inks.items)
            if (i.mark.beat == 1 && i.mark.kind == VKTabMark::bendArrow)
                sign = i.bounds();
            else if (i.mark.beat == 1 && i.mark.kind == VKTabMark::bendLabel)
                amount = i.bounds();
        ASSERT_FALSE (sign.isEmpty());
        ASSERT_FALSE (amount.isEmpty());
        // From its number's row to over the staff; the amount over the sign's top, above the
        // top string's numbers.
        EXPECT_EQ (sign.getY(), VKTabStaffDrawing::bendTip);
        EXPECT_GE (sign.getBottom(), 33 + 10 * 4 - 1);
        EXPECT_LE (amount.getBottom() + 2, sign.getY());
        EXPECT_LE (amount.getBottom() + 2, 39);

        // At 1x the strokes of the sign stand apart, each a dark column (a pre-bend's dashed)
        // between the top string lines.
        const auto image = drawTrack (strip.track);
        GuiTest::save (image, "tab-bend-type-" + juce::String (c.type));
        int strokes = 0;
        for (int x = sign.getX(); x < sign.getRight(); ++x)
        {
            int dark = 0;
            for (int y = 45; y < 62; ++y)
                dark += image.getPixelAt (x, y).getBrightness() < 0.45f ? 1 : 0;
            strokes += dark >= 9 ? 1 : 0;
        }
        EXPECT_EQ (strokes, c.columns);
        EXPECT_TRUE (VKTabLayoutCheck::checkTrack (track).problems.empty());
    }

    // The small signs of the top string are whole too: every stroke of a release, its rise and
    // its fall, darkens every row from the arch down to the curve out of the number or to the
    // arrowhead, with no row left light between them (a pre-bend's rise is dashed: its fall).
    for (const int type : { 2, 3, 5 })
        for (const int value : { 50, 100 })
        {
            SCOPED_TRACE ("top string, type " + juce::String (type) + ", " + juce::String (value));
            auto bent = makeNote (1, 7);
            bent.effect.bend = true;
            bent.effect.bendType = type;
            bent.effect.bendValue = value;
            const auto track = makeTrack ({ makeMeasure (20, 1, { makeBeat (60, 4, { bent }), makeBeat (110, 4, { makeNote (1, 5) }) }) }, 160);
            const auto strip = VKTabStripLayout::laidOut (track, false);
            const auto image = drawTrack (strip.track, &strip.lifts);
            const int top = VKTabStaffDrawing::bendTip + VKTabStaffDrawing::bendArch + strip.lifts.headroom;
            const int bottom = 43 - VKTabStaffDrawing::bendCurveRise - 1 + strip.lifts.headroom;
            const auto dark = [&] (int x, int y) { return image.getPixelAt (x, y).getBrightness() < 0.45f; };
            std::vector<int> strokes;
            for (int x = 60; x < 110; ++x)
            {
                int rows = 0;
                for (int y = top; y <= bottom; ++y)
                    rows += dark (x, y) ? 1 : 0;
                if (rows >= (bottom - top + 1) / 2 && (strokes.empty() || x > strokes.back() + 1))
                    strokes.push_back (x);
            }
            ASSERT_EQ (strokes.size(), type == 3 ? 3u : 2u);
            if (type == 5)
                strokes.erase (strokes.begin());
            for (const int x : strokes)
                for (int y = top; y <= bottom; ++y)
                    EXPECT_TRUE (dark (x - 1, y) || dark (x, y) || dark (x + 1, y)) << "column " << x << ", row " << y - strip.lifts.headroom;
        }

    // A two-string bend: the lower string's sign rises beside the upper one's to the same row.
    const auto arrows = [] (std::vector<VKTabNote> notes) {
        for (auto& n : notes)
        {
            n.effect.bend = true;
            n.effect.bendType = 1;
            n.effect.bendValue = 100;
        }
        const auto track = makeTrack ({ makeMeasure (20, 1, { makeBeat (100, 4, notes) }) }, 300);
        VKTabInkPainter painter;
        VKTabStaffDrawing drawing (painter, track);
        drawing.drawStrip();
        std::vector<juce::Rectangle<int>> found;
        for (const auto& i : painter.items)
            if (i.mark.kind == VKTabMark::bendArrow)
                found.push_back (i.bounds());
        return found;
    };
    const auto pair = arrows ({ makeNote (3, 7), makeNote (4, 9) });
    ASSERT_EQ (pair.size(), 2u);
    EXPECT_EQ (pair[0].getY(), pair[1].getY());
    EXPECT_GE (pair[1].getRight(), pair[0].getRight() + VKTabStaffDrawing::bendStep) << "the lower arrow rises beside the upper one";
}

TEST (TabReadability, RestsLookLikeNoDigit)
{
    // Rests (the glyph font at 26) against the strip's digits: taller than any, and unlike each.
    const auto digits = VKTabStaffDrawing::digitFont();
    for (const char* rest : { "G", "H", "I", "J" })
    {
        const auto r = glyphPixels (VKTabStaffDrawing::glyphFont (26.0f), rest);
        for (int d = 0; d <= 9; ++d)
        {
            const auto digit = glyphPixels (digits, juce::String (d));
            EXPECT_GE (heightOf (r), heightOf (digit) + 4) << rest << " beside " << d;
            EXPECT_GT (unlike (r, digit), 0.5) << rest << " beside " << d;
        }
    }
}
} // namespace TabReadabilityTests
