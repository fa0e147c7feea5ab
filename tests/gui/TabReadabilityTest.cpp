#include "GuiTestSupport.h"
#include "TabSongTestSupport.h"

#include "gui/lookandfeel/GrwLookRegistry.h"
#include "gui/tab/VKTabPainter.h"
#include "gui/tab/VKTabStaffDrawing.h"

#include <gtest/gtest.h>

// The tablature strip drawn at 1x into a picture on the tab page's paper, and its text measured
// from the pixels: what a player reads at a glance must stand 9 pixels tall and dark, and the
// numbers of neighbouring strings and beats must never touch.
namespace TabReadabilityTests
{
using namespace TabSongTest;

constexpr juce::uint32 paperArgb = 0xfff2f2f0;
// The softest shade: it must read as well as a loud note.
constexpr int softest = 15;

juce::Image drawTrack (const VKTabTrack& track)
{
    // The embedded faces stand in for the family names from here on, as in the editor.
    GrwLookRegistry::get();
    juce::Image image (juce::Image::ARGB, track.layoutWidth, 180, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (paperArgb));
    VKGraphicsPainter painter (g);
    VKTabStaffDrawing drawing (painter, track);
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
} // namespace TabReadabilityTests
