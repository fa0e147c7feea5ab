#include "GuiTestSupport.h"
#include "TabSongTestSupport.h"

#include "DenseSongs.h"
#include "GpifWriter.h"
#include "GpxWriter.h"

#include "support/GuitarProCollection.h"

#include "gui/lookandfeel/GrwLookRegistry.h"
#include "gui/tab/VKTabLayoutCheck.h"
#include "gui/tab/VKTabStaffDrawing.h"
#include "gui/tab/VKTabStripLayout.h"
#include "tab/VKTabFileReader.h"

#include <gtest/gtest.h>

// The tab page's layout check: over crowded songs the project makes and the real songs of the
// collection, no two marks touch; and the check does see marks that touch or a grace off its row.
namespace TabLayoutCheckTests
{
using namespace TabSongTest;
using Item = VKTabInkPainter::Item;

const juce::File fixtures = GuitarProCollection::folder();

// A track as the tab page lays it out and paints it, on its paper, for a person to look at.
void savePicture (const VKTabTrack& track, const juce::String& name)
{
    const auto laidOut = VKTabStripLayout::widened (track, false);
    juce::Image image (juce::Image::ARGB, laidOut.layoutWidth, 170, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xfff2f2f0));
    VKGraphicsPainter painter (g);
    VKTabStaffDrawing drawing (painter, laidOut);
    drawing.drawStrip();
    GuiTest::save (image, name);
}

// Every track of a song read from these bytes, checked; the problems as lines. With `picture`,
// each track's strip is saved too.
juce::StringArray problemsOf (const void* data, size_t size, const juce::String& name, int& marks, bool picture = false)
{
    GrwLookRegistry::get();
    juce::StringArray lines;
    const auto song = VKTabFileReader::readData (data, size, name);
    if (! song)
    {
        lines.add (name + " does not read: " + song.error);
        return lines;
    }
    for (size_t t = 0; t < song.song->tracks.size(); ++t)
    {
        const auto result = VKTabLayoutCheck::checkTrack (song.song->tracks[t]);
        if (picture)
            savePicture (song.song->tracks[t], "tab-layout-" + name.replaceCharacter ('.', '-') + "-" + juce::String (t));
        marks += result.marks;
        for (const auto& p : result.problems)
            lines.add (name + ": " + VKTabLayoutCheck::describe (p, (int) t));
    }
    return lines;
}

juce::String firstLines (const juce::StringArray& lines)
{
    juce::StringArray shown;
    for (int i = 0; i < juce::jmin (12, lines.size()); ++i)
        shown.add (lines[i]);
    return shown.joinIntoString ("\n") + (lines.size() > 12 ? "\n..." : "");
}

TEST (TabLayoutCheck, CrowdedSongsOfEverySeedLayOutWithoutCollisions)
{
    // Six-, seven- and nine-string tracks; every effect on every string, frets 0-24, beats down
    // to sixty-fourths.
    for (const uint32_t seed : { 1u, 2u, 3u, 4u })
        for (const auto& file : GrwTabWriter::denseSongs (seed))
        {
            int marks = 0;
            const auto problems = problemsOf (file.bytes.data(), file.bytes.size(), file.name, marks, seed == 1);
            EXPECT_GT (marks, 600) << file.name;
            EXPECT_TRUE (problems.isEmpty()) << problems.size() << " collisions\n" << firstLines (problems);
        }
}

TEST (TabLayoutCheck, EverySongOfTheCollectionLaysOutWithoutCollisions)
{
    GRW_SKIP_WITHOUT_GUITAR_PRO_COLLECTION();
    int files = 0;
    for (const auto& file : fixtures.findChildFiles (juce::File::findFiles, false))
    {
        if (! file.hasFileExtension ("gp3;gp4;gp5;gpx"))
            continue;
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        int marks = 0;
        const auto problems = problemsOf (bytes.getData(), bytes.getSize(), file.getFileName(), marks);
        EXPECT_TRUE (problems.isEmpty()) << problems.size() << " collisions\n" << firstLines (problems);
        ++files;
    }
    EXPECT_GT (files, 30);
}

// Items drawn as the strip draws them, without its layout: the reader's places as they are.
std::vector<Item> drawnAsPlaced (const VKTabTrack& track)
{
    GrwLookRegistry::get();
    VKTabInkPainter painter;
    VKTabStaffDrawing drawing (painter, track);
    drawing.drawStrip();
    return painter.items;
}

bool reports (const VKTabLayoutCheck::Result& result, VKTabMark::Kind a, VKTabMark::Kind b, const juce::String& what)
{
    for (const auto& p : result.problems)
        if (((p.item.mark.kind == a && p.other.mark.kind == b) || (p.item.mark.kind == b && p.other.mark.kind == a))
            && p.what.contains (what))
            return true;
    return false;
}

TEST (TabLayoutCheck, SeesMarksThatTouchAndAGraceOffItsRow)
{
    // Two beats 7 pixels apart with two-digit numbers on one string: the numbers overlap where the
    // reader put them; the strip's layout moves the second beat until they stand clear.
    auto close = makeTrack ({ makeMeasure (20, 1, { makeBeat (60, 16, { makeNote (3, 12) }), makeBeat (67, 16, { makeNote (3, 17) }) }) },
                            120);
    const auto touching = VKTabLayoutCheck::check (drawnAsPlaced (close));
    EXPECT_TRUE (reports (touching, VKTabMark::number, VKTabMark::number, "overlap"));
    const auto laidOut = VKTabStripLayout::widened (close, false);
    EXPECT_GT (laidOut.measures[0].beats[1].layoutX, 67);
    EXPECT_GT (laidOut.layoutWidth, 120);
    const auto mended = VKTabLayoutCheck::checkTrack (close);
    EXPECT_TRUE (mended.problems.empty()) << (mended.problems.empty() ? juce::String() : VKTabLayoutCheck::describe (mended.problems[0], 0));

    // Words of one line 2 pixels apart; a grace on the row above its note's; a slide's stroke
    // 3 pixels long and a pixel from a number.
    const auto item = [] (VKTabMark::Kind kind, int string, juce::Rectangle<int> ink) {
        Item i;
        i.mark.kind = kind;
        i.mark.measure = 0;
        i.mark.beat = 0;
        i.mark.string = string;
        i.ink = { ink };
        return i;
    };
    const std::vector<Item> hand {
        item (VKTabMark::bendLabel, 0, { 100, 22, 16, 9 }), item (VKTabMark::label, 0, { 118, 22, 12, 9 }),
        item (VKTabMark::number, 3, { 200, 59, 6, 9 }),     item (VKTabMark::grace, 3, { 190, 49, 5, 8 }),
        item (VKTabMark::number, 5, { 300, 79, 6, 9 }),     item (VKTabMark::slide, 5, { 307, 80, 3, 6 }),
    };
    const auto result = VKTabLayoutCheck::check (hand);
    EXPECT_TRUE (reports (result, VKTabMark::bendLabel, VKTabMark::label, "too close"));
    EXPECT_TRUE (reports (result, VKTabMark::grace, VKTabMark::number, "off its note's row"));
    EXPECT_TRUE (reports (result, VKTabMark::slide, VKTabMark::number, "too close"));
    bool shortSlide = false;
    for (const auto& p : result.problems)
        shortSlide = shortSlide || (p.item.mark.kind == VKTabMark::slide && p.what.contains ("shorter"));
    EXPECT_TRUE (shortSlide);
    EXPECT_EQ (result.marks, 6);
    // The line names the beat, the string, both marks and the gap.
    bool named = false;
    for (const auto& p : result.problems)
        named = named || VKTabLayoutCheck::describe (p, 2) == "track 2, bar 1, beat 1, string 3: grace and number (bar 1, beat 1, string 3): off its note's row, gap 10 px";
    EXPECT_TRUE (named);
}

TEST (TabLayoutCheck, AGraceBeforeACloseBeatStaysOnItsRowAndTheBeatGetsWider)
{
    // "8" then, 13 pixels on, a grace 15 before a 12 on the same string: no room on the row.
    auto beat = makeBeat (73, 32, { makeNote (2, 12) });
    beat.voices[0].notes[0].effect.grace = true;
    beat.voices[0].notes[0].effect.graceFret = 15;
    const auto track = makeTrack ({ makeMeasure (20, 1, { makeBeat (60, 32, { makeNote (2, 8) }), beat }) }, 120);
    const auto laidOut = VKTabStripLayout::widened (track, false);
    EXPECT_GT (laidOut.measures[0].beats[1].layoutX, 73);
    GrwLookRegistry::get();
    VKTabInkPainter painter;
    VKTabStaffDrawing drawing (painter, laidOut);
    drawing.drawStrip();
    const Item* grace = nullptr;
    const Item* number = nullptr;
    for (const auto& i : painter.items)
        if (i.mark.beat == 1 && i.mark.kind == VKTabMark::grace)
            grace = &i;
        else if (i.mark.beat == 1 && i.mark.kind == VKTabMark::number)
            number = &i;
    ASSERT_TRUE (grace != nullptr && number != nullptr);
    EXPECT_NEAR (grace->bounds().getCentreY(), number->bounds().getCentreY(), 2);
    EXPECT_LT (grace->bounds().getRight(), number->bounds().getX());
    EXPECT_TRUE (VKTabLayoutCheck::check (painter.items).problems.empty());
}
} // namespace TabLayoutCheckTests
