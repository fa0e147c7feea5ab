#include "GuiTestSupport.h"
#include "TabSongTestSupport.h"

#include "ChartSongs.h"
#include "DenseSongs.h"
#include "GpifWriter.h"
#include "GpxWriter.h"

#include "support/GuitarProCollection.h"

#include "gui/lookandfeel/GrwLookRegistry.h"
#include "gui/tab/VKTab.h"
#include "gui/tab/VKTabLayoutCheck.h"
#include "gui/tab/VKTabStaffDrawing.h"
#include "gui/tab/VKTabStripLayout.h"
#include "gui/tab/VKTabViewer.h"
#include "tab/VKTabFileReader.h"
#include "tab/VKTabPlayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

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
    const auto strip = VKTabStripLayout::laidOut (track, false);
    juce::Image image (juce::Image::ARGB, strip.track.layoutWidth, 170 + strip.lifts.headroom, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xfff2f2f0));
    g.setOrigin (0, strip.lifts.headroom);
    VKGraphicsPainter painter (g);
    VKTabStaffDrawing drawing (painter, strip.track);
    drawing.lifts = &strip.lifts;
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
    // to sixty-fourths. Then chord charts: chord names, beat texts, markers, endings and triplet
    // feel over strummed let-ring chords, graces and ghosts at bars' first beats, bends of two and
    // three tones on close beats.
    for (const uint32_t seed : { 1u, 2u, 3u, 4u })
    {
        auto files = GrwTabWriter::denseSongs (seed);
        for (auto& chart : GrwTabWriter::chartSongs (seed, true))
            files.push_back (std::move (chart));
        for (const auto& file : files)
        {
            int marks = 0;
            const auto problems = problemsOf (file.bytes.data(), file.bytes.size(), file.name, marks, seed == 1);
            EXPECT_GT (marks, 350) << file.name;
            EXPECT_TRUE (problems.isEmpty()) << problems.size() << " collisions\n" << firstLines (problems);
        }
    }
}

// Each track of a song read from these bytes, laid out as the tab page lays it out.
std::vector<VKTabStripLayout::Strip> stripsOf (const GrwTabWriter::SampleFile& file)
{
    GrwLookRegistry::get();
    std::vector<VKTabStripLayout::Strip> strips;
    const auto song = VKTabFileReader::readData (file.bytes.data(), file.bytes.size(), file.name);
    EXPECT_TRUE (song) << file.name;
    if (song)
        for (const auto& track : song.song->tracks)
            strips.push_back (VKTabStripLayout::laidOut (track, false));
    return strips;
}

std::vector<Item> drawnLaidOut (const VKTabStripLayout::Strip& strip);
std::vector<Item> drawnAsPlaced (const VKTabTrack& track);

TEST (TabLayoutCheck, AChordChartLaysItsBeatsWhereThePlainSongDoes)
{
    // The same song with and without chord names, beat texts, markers, endings and triplet feel
    // (the crowded chord charts and the strummed ones): the chart's marks go to rows of their own
    // over what they would touch, and move no beat. Only
    // two chord names over close beats move the later beat, just as far as keeps 4 columns
    // between the names (and a bend's amount under an ending's numbers, a marker's double bar
    // before the bar line, as far as keeps them clear).
    GrwLookRegistry::get();
    int movedByNames = 0, movedByAmounts = 0, movedByDoubleBars = 0, beats = 0, lifted = 0, most = 0, chartWidth = 0, plainWidth = 0;
    for (const uint32_t seed : { 1u, 2u, 3u, 4u })
    {
        // The chord charts and the strummed charts.
        auto charts = GrwTabWriter::chartSongs (seed, true), plains = GrwTabWriter::chartSongs (seed, false);
        for (auto& strummed : GrwTabWriter::strummedChart (seed, true))
            charts.push_back (std::move (strummed));
        for (auto& strummed : GrwTabWriter::strummedChart (seed, false))
            plains.push_back (std::move (strummed));
        ASSERT_EQ (charts.size(), plains.size());
        for (size_t f = 0; f < charts.size(); ++f)
        {
            const auto chart = stripsOf (charts[f]), plain = stripsOf (plains[f]);
            ASSERT_EQ (chart.size(), plain.size()) << charts[f].name;
            for (size_t t = 0; t < chart.size(); ++t)
            {
                lifted += (int) chart[t].lifts.pixels.size();
                chartWidth += chart[t].track.layoutWidth;
                plainWidth += plain[t].track.layoutWidth;
                // The names at their own rows, where the layout places beats (it lifts afterwards).
                const auto items = drawnAsPlaced (chart[t].track);
                const auto find = [&] (int m, int b, VKTabMark::Kind kind) -> const Item* {
                    for (const auto& i : items)
                        if (i.mark.kind == kind && i.mark.measure == m && i.mark.beat == b)
                            return &i;
                    return nullptr;
                };
                const auto nameOf = [&] (int m, int b) { return find (m, b, VKTabMark::chordName); };
                const auto& cm = chart[t].track.measures;
                const auto& pm = plain[t].track.measures;
                ASSERT_EQ (cm.size(), pm.size());
                int shift = 0;
                const Item* lastName = nullptr;
                for (size_t m = 0; m < cm.size(); ++m)
                {
                    ASSERT_EQ (cm[m].beats.size(), pm[m].beats.size());
                    // A marker's double bar stands 2 columns before the bar line: the measure moves
                    // as far as keeps it clear of what the beat before draws there, never more.
                    const int bar = cm[m].layoutX - pm[m].layoutX - shift;
                    if (bar != 0 && cm[m].header.markerName.isNotEmpty())
                    {
                        EXPECT_LE (bar, 2) << charts[f].name << " track " << t << " bar " << m + 1;
                        shift += bar;
                        ++movedByDoubleBars;
                    }
                    EXPECT_EQ (cm[m].layoutX - pm[m].layoutX, shift) << charts[f].name << " track " << t << " bar " << m + 1;
                    for (size_t b = 0; b < cm[m].beats.size(); ++b, ++beats)
                    {
                        const int now = cm[m].beats[b].layoutX - pm[m].beats[b].layoutX;
                        const auto* name = nameOf ((int) m, (int) b);
                        if (now != shift)
                        {
                            // Moved: by its name against the one before, to 4 columns between; or,
                            // where an ending's numbers stand over a bar's first beat, by the
                            // beat's bend amount (which no row of its own clears: its arrow
                            // rises to it) to 4 columns from them.
                            const auto where = charts[f].name + " track " + juce::String (t) + " bar " + juce::String (m + 1) + " beat "
                                               + juce::String (b + 1) + " moved " + juce::String (now - shift);
                            const auto* amount = find ((int) m, (int) b, VKTabMark::bendLabel);
                            const auto* ending = find ((int) m, -1, VKTabMark::endingNumber);
                            if (name != nullptr && lastName != nullptr && VKTabInk::paperBetween (name->ink, lastName->ink) == VKTabLayoutCheck::wordGap)
                                ++movedByNames;
                            else if (amount != nullptr && ending != nullptr && VKTabInk::paperBetween (amount->ink, ending->ink) == VKTabLayoutCheck::wordGap)
                                ++movedByAmounts;
                            else
                                ADD_FAILURE() << where;
                            most = juce::jmax (most, now - shift);
                            shift = now;
                        }
                        if (name != nullptr)
                            lastName = name;
                    }
                }
            }
        }
    }
    EXPECT_GT (beats, 1000);
    // The songs do hold long names over close beats, and marks that need rows of their own.
    EXPECT_GT (movedByNames, 0);
    EXPECT_GT (lifted, 50);
    std::printf ("%d beats; %d moved by chord names, %d by bend amounts under ending numbers (at most %d px at once), %d measures by "
                 "a double bar; %d marks lifted; the charts %d px wide, the plain songs %d px\n",
                 beats, movedByNames, movedByAmounts, most, movedByDoubleBars, lifted, chartWidth, plainWidth);
}

TEST (TabLayoutCheck, TheCrowdedSongsHoldTheCombinationsThatCrowdMost)
{
    // What the check above passes must be there to pass, in both formats: a vibrato over and
    // beside every label, slides out of let-ring notes, ties from two-string bends, labels over
    // measure numbers, bends rising from the lower strings, two amounts on a beat, whammy bars of
    // every type.
    GrwLookRegistry::get();
    for (const auto* format : { ".gp5", ".gpx" })
    {
        std::map<juce::String, int> found;
        std::set<int> whammyTypes;
        for (const uint32_t seed : { 1u, 2u, 3u, 4u })
            for (const auto& file : GrwTabWriter::denseSongs (seed))
            {
                if (! file.name.endsWith (format))
                    continue;
                const auto song = VKTabFileReader::readData (file.bytes.data(), file.bytes.size(), file.name);
                ASSERT_TRUE (song) << file.name;
                for (const auto& track : song.song->tracks)
                {
                    for (const auto& m : track.measures)
                        for (const auto& b : m.beats)
                            if (b.effect.tremoloBar)
                                whammyTypes.insert (b.effect.tremoloBarType);
                    const auto items = drawnLaidOut (VKTabStripLayout::laidOut (track, false));
                    const auto at = [&] (VKTabMark::Kind kind, int measure, int beat, int string = -1) {
                        return std::any_of (items.begin(), items.end(), [&] (const Item& i) {
                            return i.mark.kind == kind && i.mark.measure == measure && i.mark.beat == beat && (string < 0 || i.mark.string == string);
                        });
                    };
                    for (const auto& i : items)
                    {
                        const auto& m = i.mark;
                        if (m.kind == VKTabMark::label)
                            for (const auto& word : juce::StringArray::fromTokens (m.what, " ", ""))
                            {
                                // Over: its wave spans the label's columns.
                                found["vibrato over " + word] += std::any_of (items.begin(), items.end(), [&] (const Item& v) {
                                    return v.mark.kind == VKTabMark::vibrato && v.bounds().getX() <= i.bounds().getRight()
                                           && v.bounds().getRight() >= i.bounds().getX();
                                }) ? 1 : 0;
                                found["vibrato beside " + word] += at (VKTabMark::vibrato, m.measure, m.beat - 1) || at (VKTabMark::vibrato, m.measure, m.beat + 1) ? 1 : 0;
                            }
                        if (m.kind == VKTabMark::slide && m.beat > 0)
                            found["slide after let ring"] += at (VKTabMark::letRing, m.measure, m.beat - 1, m.string) ? 1 : 0;
                        if (m.kind == VKTabMark::tie && m.beat > 0)
                        {
                            int arrows = 0;
                            for (const auto& a : items)
                                arrows += a.mark.kind == VKTabMark::bendArrow && a.mark.measure == m.measure && a.mark.beat == m.beat - 1 ? 1 : 0;
                            found["tie from a two-string bend"] += arrows >= 2 ? 1 : 0;
                        }
                        if (m.kind == VKTabMark::label && m.between && m.beat == 0 && m.measure > 0)
                            ++found["label over a measure number"];
                        if (m.kind == VKTabMark::bendLabel && m.string >= 4)
                            ++found["amount over a bend rising from a lower string"];
                        if (m.kind == VKTabMark::bendLabel)
                        {
                            int amounts = 0;
                            for (const auto& a : items)
                                amounts += a.mark.kind == VKTabMark::bendLabel && a.mark.measure == m.measure && a.mark.beat == m.beat ? 1 : 0;
                            found["two amounts on one beat"] += amounts >= 2 ? 1 : 0;
                        }
                    }
                }
            }
        for (const auto* combination : { "vibrato over PM", "vibrato beside PM", "vibrato over NH", "vibrato beside NH", "vibrato over SO",
                                         "vibrato beside SO", "vibrato over SI", "vibrato beside SI", "vibrato over H", "vibrato beside H",
                                         "vibrato over P", "vibrato beside P", "vibrato over LS", "vibrato beside LS", "slide after let ring",
                                         "tie from a two-string bend", "label over a measure number", "amount over a bend rising from a lower string",
                                         "two amounts on one beat" })
            EXPECT_GT (found[combination], 0) << format << ": " << combination;
        EXPECT_EQ (whammyTypes, (std::set<int> { 6, 7, 8, 9, 10, 11 })) << format;
    }
}

TEST (TabLayoutCheck, TheChordChartsHoldWhatCrowdsAChart)
{
    // What the collision test passes must be there to pass, as the strip draws it, in both
    // formats: chord names (in Guitar Pro 5 files) lifted over an ending and short and long on
    // close beats, beat texts lifted over a marker's name, triplet-feel signs of both kinds with
    // their pixels as ink beside a measure number, strums beside let-ring dots, a ghost and a grace
    // on the top string at a bar's first beat, amounts of 2 and 3 tones, bends and releases on
    // neighbouring beats.
    GrwLookRegistry::get();
    for (const auto* format : { ".gp5", ".gpx" })
    {
        std::map<juce::String, int> found;
        for (const uint32_t seed : { 1u, 2u, 3u, 4u })
            for (const auto& file : GrwTabWriter::chartSongs (seed, true))
            {
                if (! file.name.endsWith (format))
                    continue;
                for (const auto& strip : stripsOf (file))
                {
                    const auto items = drawnLaidOut (strip);
                    const auto lifted = [&] (const Item& i) { return strip.lifts.liftOf (i.mark) > 0; };
                    const auto any = [&] (const std::function<bool (const Item&)>& is) { return std::any_of (items.begin(), items.end(), is); };
                    for (const auto& i : items)
                    {
                        const auto& m = i.mark;
                        const auto inMeasure = [&] (VKTabMark::Kind kind) {
                            return any ([&] (const Item& o) { return o.mark.kind == kind && o.mark.measure == m.measure; });
                        };
                        if (m.kind == VKTabMark::chordName && lifted (i) && inMeasure (VKTabMark::endingNumber))
                            ++found["chord name lifted over an ending"];
                        if (m.kind == VKTabMark::chordName && m.what.length() >= 7 && m.beat > 0
                            && any ([&] (const Item& o) { return o.mark.kind == VKTabMark::chordName && o.mark.measure == m.measure && o.mark.beat == m.beat - 1; }))
                            ++found["long chord name beside another"];
                        if (m.kind == VKTabMark::beatText && lifted (i) && inMeasure (VKTabMark::markerName))
                            ++found["beat text lifted over a marker's name"];
                        if (m.kind == VKTabMark::feelSign && ! i.ink.empty())
                            ++found["triplet-feel sign of " + m.what];
                        if (m.kind == VKTabMark::strum
                            && any ([&] (const Item& o) { return o.mark.kind == VKTabMark::letRing && o.mark.measure == m.measure && o.mark.beat == m.beat; }))
                            ++found["strum beside let-ring dots"];
                        if (m.kind == VKTabMark::number && m.string == 1 && m.beat == 0 && m.what.startsWith ("("))
                            ++found["ghost on the top string at a bar's first beat"];
                        if (m.kind == VKTabMark::grace && m.string == 1 && m.beat == 0)
                            ++found["grace on the top string at a bar's first beat"];
                        if (m.kind == VKTabMark::bendLabel && (m.what == "200" || m.what == "300"))
                            ++found["amount of " + m.what];
                        if (m.kind == VKTabMark::bendArrow && m.what == "bend and release" && m.beat > 0
                            && any ([&] (const Item& o) { return o.mark.kind == VKTabMark::bendArrow && o.mark.measure == m.measure && o.mark.beat == m.beat - 1; }))
                            ++found["bend and release after a bend"];
                    }
                }
            }
        std::vector<const char*> wanted { "beat text lifted over a marker's name", "triplet-feel sign of eighths", "triplet-feel sign of sixteenths",
                                          "strum beside let-ring dots", "ghost on the top string at a bar's first beat",
                                          "grace on the top string at a bar's first beat", "amount of 200", "amount of 300",
                                          "bend and release after a bend" };
        if (juce::String (format) == ".gp5")
            for (const auto* names : { "chord name lifted over an ending", "long chord name beside another" })
                wanted.push_back (names);
        for (const auto* combination : wanted)
            EXPECT_GT (found[combination], 0) << format << ": " << combination;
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

TEST (TabLayoutCheck, EveryStripFitsTheViewWhereItsMarksCanShareRows)
{
    // Every track of the collection and of the songs the project makes (crowded songs, chord
    // charts, strummed charts and their plain twins) shows its staff, beams and tuplets and every
    // mark over the staff without scrolling up and down: marks share the rows over the staff where
    // they keep their paper, and a lifted row above them fits in the view of a song without
    // tuplets. Only the tracks named here cannot, each with why: chord charts crowded on purpose,
    // with a lyric line over chord names on close beats and short texts on the beats under it, or
    // a beat text over a triplet-feel sign that bend amounts and an ending's bracket lifted.
    GrwLookRegistry::get();
    const std::set<juce::String> taller { "Chart1.gp5 0", "Chart2.gp5 0", "Chart2.gp5 1", "Chart3.gp5 0", "Chart3.gp5 1",
                                          "Chart4.gp5 0", "Chart4.gpx 0" };
    std::vector<GrwTabWriter::SampleFile> files;
    for (const uint32_t seed : { 1u, 2u, 3u, 4u })
        for (const auto& songs : { GrwTabWriter::denseSongs (seed), GrwTabWriter::chartSongs (seed, true), GrwTabWriter::chartSongs (seed, false),
                                   GrwTabWriter::strummedChart (seed, true), GrwTabWriter::strummedChart (seed, false) })
            files.insert (files.end(), songs.begin(), songs.end());
    if (fixtures.isDirectory())
        for (const auto& file : fixtures.findChildFiles (juce::File::findFiles, false, "*.gp3;*.gp4;*.gp5;*.gpx"))
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            const auto* data = static_cast<const uint8_t*> (bytes.getData());
            files.push_back ({ file.getFileName(), std::vector<uint8_t> (data, data + bytes.getSize()) });
        }
    const int view = VKTabViewer::stripViewHeight();
    int tracks = 0;
    juce::StringArray told;
    for (const auto& file : files)
    {
        const auto read = VKTabFileReader::readData (file.bytes.data(), file.bytes.size(), file.name);
        ASSERT_TRUE (read) << file.name << ": " << read.error;
        for (size_t t = 0; t < read.song->tracks.size(); ++t)
        {
            if (! VKTabPlayer::isPlayableTrack (read.song->tracks[t]))
                continue;
            ++tracks;
            const auto name = file.name + " " + juce::String ((int) t);
            const auto why = VKTab::whyTaller (VKTabStripLayout::laidOut (read.song->tracks[t], false), view);
            if (why.isNotEmpty())
                told.add (name + ": " + why);
            EXPECT_EQ (why.isNotEmpty(), taller.count (name) > 0) << name << (why.isNotEmpty() ? ": " + why : juce::String (" fits now"));
        }
    }
    EXPECT_GT (tracks, fixtures.isDirectory() ? 100 : 50);
    std::printf ("%d tracks, %d taller than the view:\n%s\n", tracks, told.size(), told.joinIntoString ("\n").toRawUTF8());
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

TEST (TabLayoutCheck, AsksThePaperTheEyeNeedsAtFullSize)
{
    // Hand-placed inks, each pair once just too close (reported) and once just far enough.
    const auto item = [] (VKTabMark::Kind kind, int string, juce::Rectangle<int> ink, juce::Rectangle<int> shade = {}) {
        Item i;
        i.mark.kind = kind;
        i.mark.measure = 0;
        const bool ofMeasure = kind == VKTabMark::measureNumber || kind == VKTabMark::stringLine || kind == VKTabMark::feelSign
                               || kind == VKTabMark::endingNumber || kind == VKTabMark::markerName || kind == VKTabMark::repeatCount
                               || kind == VKTabMark::ending || kind == VKTabMark::timeSignature || kind == VKTabMark::repeatDots;
        i.mark.beat = ofMeasure ? -1 : 0;
        i.mark.string = string;
        i.ink = { ink };
        if (! shade.isEmpty())
            i.shade = { shade };
        return i;
    };
    const auto line = item (VKTabMark::stringLine, 1, { 20, 43, 400, 1 });
    // The same item of another beat; a text on a baseline; a tie from the beat before.
    const auto ofBeat = [] (Item i, int beat) {
        i.mark.beat = beat;
        return i;
    };
    const auto onBaseline = [] (Item i, int baseline) {
        i.baselines = { baseline };
        return i;
    };
    const auto between = [] (Item i) {
        i.mark.between = true;
        return i;
    };
    // A tie on string 3 drawn in two pieces either side of what it passes, and its note's number
    // in parentheses 3 columns after its end.
    auto behind = between (item (VKTabMark::tie, 3, { 90, 63, 11, 4 }));
    behind.ink.push_back ({ 115, 63, 15, 4 });
    const auto tiedNumber = item (VKTabMark::number, 3, { 133, 59, 14, 9 });
    struct Case
    {
        const char* what;
        std::vector<Item> items;
        const char* reported;   // the problem's words, or null for none
    };
    const Case cases[] = {
        // Texts over each other: 2 rows of paper ("LS" a row over a measure number reads as one block).
        { "label a row over a measure number", { item (VKTabMark::label, 0, { 100, 19, 10, 9 }), item (VKTabMark::measureNumber, 0, { 102, 29, 6, 9 }) }, "too close" },
        { "label two rows over a measure number", { item (VKTabMark::label, 0, { 100, 18, 10, 9 }), item (VKTabMark::measureNumber, 0, { 102, 29, 6, 9 }) }, nullptr },
        { "vibrato a row over a label", { item (VKTabMark::vibrato, 0, { 96, 16, 16, 3 }), item (VKTabMark::label, 0, { 100, 20, 10, 9 }) }, "too close" },
        { "vibrato two rows over a label", { item (VKTabMark::vibrato, 0, { 96, 15, 16, 3 }), item (VKTabMark::label, 0, { 100, 20, 10, 9 }) }, nullptr },
        { "amounts of two strings a row apart", { item (VKTabMark::bendLabel, 2, { 100, 30, 14, 9 }), item (VKTabMark::bendLabel, 3, { 100, 40, 14, 9 }) }, "too close" },
        // Two amounts side by side: wider apart than the space inside "1 1/2".
        { "amounts 9 columns apart", { item (VKTabMark::bendLabel, 2, { 100, 20, 24, 9 }), item (VKTabMark::bendLabel, 3, { 133, 20, 6, 9 }) }, "too close" },
        { "amounts 10 columns apart", { item (VKTabMark::bendLabel, 2, { 100, 20, 24, 9 }), item (VKTabMark::bendLabel, 3, { 134, 20, 6, 9 }) }, nullptr },
        // Arcs and strokes: 2 columns from digits.
        { "hammer arc a column from a number", { item (VKTabMark::number, 4, { 100, 69, 9, 9 }), item (VKTabMark::hammer, 4, { 110, 70, 6, 4 }) }, "too close" },
        { "hammer arc two columns from a number", { item (VKTabMark::number, 4, { 100, 69, 9, 9 }), item (VKTabMark::hammer, 4, { 111, 70, 6, 4 }) }, nullptr },
        { "tie a column from a grace", { item (VKTabMark::grace, 4, { 100, 69, 5, 9 }), item (VKTabMark::tie, 4, { 106, 73, 12, 4 }) }, "too close" },
        { "tie a row under a number", { item (VKTabMark::number, 5, { 100, 79, 9, 9 }), item (VKTabMark::tie, 4, { 96, 74, 20, 4 }) }, "too close" },
        // A text on a string line, unless a box hides the line under it.
        { "amount across a string line", { line, item (VKTabMark::bendLabel, 2, { 100, 38, 14, 9 }) }, "touches a string line" },
        { "amount on the row over a string line", { line, item (VKTabMark::bendLabel, 2, { 100, 34, 14, 9 }) }, "touches a string line" },
        { "amount a row over a string line", { line, item (VKTabMark::bendLabel, 2, { 100, 33, 14, 9 }) }, nullptr },
        { "amount on its box across a string line", { line, item (VKTabMark::bendLabel, 2, { 100, 38, 14, 9 }, { 99, 37, 16, 11 }) }, nullptr },
        { "number across its string line", { line, item (VKTabMark::number, 1, { 100, 39, 9, 9 }, { 99, 39, 11, 9 }) }, nullptr },
        // Texts keep 2 rows from fret digits as from texts: a measure number a row over a
        // top-string number (a ghost "(15)", a grace) reads as one block with it.
        { "measure number a row over a number", { item (VKTabMark::measureNumber, 0, { 100, 29, 6, 9 }), item (VKTabMark::number, 1, { 98, 39, 12, 9 }) }, "too close" },
        { "measure number two rows over a number", { item (VKTabMark::measureNumber, 0, { 100, 28, 6, 9 }), item (VKTabMark::number, 1, { 98, 39, 12, 9 }) }, nullptr },
        { "measure number a row over a grace", { item (VKTabMark::measureNumber, 0, { 100, 29, 6, 9 }), item (VKTabMark::grace, 1, { 104, 39, 8, 9 }) }, "too close" },
        { "measure number 3 columns beside a grace", { item (VKTabMark::measureNumber, 0, { 100, 34, 6, 9 }), item (VKTabMark::grace, 1, { 109, 39, 8, 9 }) }, "too close" },
        { "measure number 4 columns beside a grace", { item (VKTabMark::measureNumber, 0, { 100, 34, 6, 9 }), item (VKTabMark::grace, 1, { 110, 39, 8, 9 }) }, nullptr },
        // A bend's sign keeps paper from its amount, and 2 columns from digits (a rise beside a
        // number reads as a "1").
        { "bend arrow under its amount", { item (VKTabMark::bendArrow, 3, { 110, 29, 7, 35 }), item (VKTabMark::bendLabel, 3, { 105, 20, 12, 9 }) }, "too close" },
        { "bend arrow a row under its amount", { item (VKTabMark::bendArrow, 3, { 110, 30, 7, 35 }), item (VKTabMark::bendLabel, 3, { 105, 20, 12, 9 }) }, nullptr },
        { "bend arrow a column from a number", { item (VKTabMark::number, 1, { 100, 39, 9, 9 }), item (VKTabMark::bendArrow, 3, { 110, 31, 1, 35 }) }, "too close" },
        { "bend arrow two columns from a number", { item (VKTabMark::number, 1, { 100, 39, 9, 9 }), item (VKTabMark::bendArrow, 3, { 111, 31, 1, 35 }) }, nullptr },
        // A strum's arrow keeps paper from let-ring dots.
        { "strum through let-ring dots", { item (VKTabMark::letRing, 2, { 104, 55, 5, 2 }), item (VKTabMark::strum, 0, { 108, 45, 1, 47 }) }, "overlap" },
        { "strum a column after let-ring dots", { item (VKTabMark::letRing, 2, { 104, 55, 5, 2 }), item (VKTabMark::strum, 0, { 110, 45, 1, 47 }) }, nullptr },
        // The triplet-feel sign keeps a text's paper from the measure number.
        { "triplet-feel sign on the measure number", { item (VKTabMark::measureNumber, 0, { 97, 28, 6, 9 }), item (VKTabMark::feelSign, 0, { 100, 18, 40, 15 }) }, "overlap" },
        { "triplet-feel sign 3 columns from the measure number", { item (VKTabMark::measureNumber, 0, { 97, 28, 6, 9 }), item (VKTabMark::feelSign, 0, { 106, 18, 40, 15 }) }, "too close" },
        { "triplet-feel sign 4 columns from the measure number", { item (VKTabMark::measureNumber, 0, { 97, 28, 6, 9 }), item (VKTabMark::feelSign, 0, { 107, 18, 40, 15 }) }, nullptr },
        // Ending numbers, marker names and repeat counts are texts.
        { "chord name a row over an ending number", { item (VKTabMark::endingNumber, 0, { 100, 14, 10, 9 }), item (VKTabMark::chordName, 0, { 96, 4, 20, 9 }) }, "too close" },
        { "beat text beside a marker name", { item (VKTabMark::markerName, 0, { 100, 2, 30, 8 }), item (VKTabMark::beatText, 0, { 133, 2, 30, 8 }) }, "too close" },
        { "repeat count two rows over a measure number", { item (VKTabMark::repeatCount, 0, { 90, 17, 12, 9 }), item (VKTabMark::measureNumber, 0, { 97, 28, 6, 9 }) }, nullptr },
        // A tie, arc or stroke passes a time signature or a repeat's dots with 2 pixels of paper:
        // through its digits it reads as a struck-out "3". A tie that passes one ends at its
        // note's number, "(0)": at a beat showing none it reads as a slur into the "3".
        { "tie through a time signature", { between (item (VKTabMark::tie, 3, { 90, 63, 40, 4 })), item (VKTabMark::timeSignature, 0, { 104, 60, 8, 12 }), tiedNumber }, "overlap" },
        { "tie a row over a time signature", { between (item (VKTabMark::tie, 3, { 90, 63, 40, 4 })), item (VKTabMark::timeSignature, 0, { 104, 68, 8, 12 }), tiedNumber }, "too close" },
        { "tie behind a time signature to a beat without its number", { behind, item (VKTabMark::timeSignature, 0, { 104, 68, 8, 12 }) }, "ends at no number" },
        { "tie behind a time signature to its number", { behind, item (VKTabMark::timeSignature, 0, { 104, 68, 8, 12 }), tiedNumber }, nullptr },
        { "tie behind repeat dots to a beat without its number", { behind, item (VKTabMark::repeatDots, 0, { 105, 56, 5, 5 }) }, "ends at no number" },
        { "slide a pixel from repeat dots", { between (item (VKTabMark::slide, 4, { 90, 70, 13, 7 })), item (VKTabMark::repeatDots, 0, { 104, 70, 5, 5 }) }, "too close" },
        // Names and texts keep 2 rows from an ending's bracket line over them, as from other
        // texts; its own numbers, and labels and amounts beside them, stand a row under it.
        { "chord name a row over a bracket line", { item (VKTabMark::ending, 0, { 80, 14, 120, 1 }), item (VKTabMark::chordName, 0, { 96, 4, 20, 9 }) }, "too close" },
        { "chord name two rows over a bracket line", { item (VKTabMark::ending, 0, { 80, 14, 120, 1 }), item (VKTabMark::chordName, 0, { 96, 3, 20, 9 }) }, nullptr },
        { "ending numbers a row under their bracket", { item (VKTabMark::ending, 0, { 80, 14, 120, 1 }), item (VKTabMark::endingNumber, 0, { 85, 16, 9, 9 }) }, nullptr },
        { "label right under a bracket line", { item (VKTabMark::ending, 0, { 80, 14, 120, 1 }), item (VKTabMark::label, 0, { 120, 15, 12, 9 }) }, "too close" },
        { "amount a row under a bracket line", { item (VKTabMark::ending, 0, { 80, 14, 120, 1 }), item (VKTabMark::bendLabel, 0, { 120, 16, 12, 9 }) }, nullptr },
        // A strum's arrow reads as its own chord's: it keeps more than twice its 2 columns from
        // its numbers from any other beat's marks.
        { "strum 8 columns after the beat before's let-ring dots", { ofBeat (item (VKTabMark::letRing, 2, { 100, 55, 5, 2 }), 0), ofBeat (item (VKTabMark::strum, 0, { 113, 44, 7, 48 }), 1) }, "too close" },
        { "strum 9 columns after the beat before's let-ring dots", { ofBeat (item (VKTabMark::letRing, 2, { 100, 55, 5, 2 }), 0), ofBeat (item (VKTabMark::strum, 0, { 114, 44, 7, 48 }), 1) }, nullptr },
        { "strum 2 columns before its own numbers", { ofBeat (item (VKTabMark::strum, 0, { 114, 44, 7, 48 }), 1), ofBeat (item (VKTabMark::number, 2, { 123, 49, 6, 9 }), 1) }, nullptr },
        // Names and texts stand on the rows over the staff: one lifted by part of a row gives a row
        // of names two heights.
        { "chord name 3 rows over its row", { onBaseline (item (VKTabMark::chordName, 0, { 96, 0, 20, 9 }), VKTabLifts::baselineOf (2) - 3) }, "between two rows" },
        { "chord name on its row", { onBaseline (item (VKTabMark::chordName, 0, { 96, 3, 20, 9 }), VKTabLifts::baselineOf (2)) }, nullptr },
        { "beat text a row up", { onBaseline (item (VKTabMark::beatText, 0, { 96, -11, 20, 9 }), VKTabLifts::baselineOf (3)) }, nullptr },
        { "marker name 2 rows over the measure numbers' row", { onBaseline (item (VKTabMark::markerName, 0, { 96, 26, 20, 9 }), VKTabLifts::baselineOf (0) - 2) }, "between two rows" },
    };
    for (const auto& c : cases)
    {
        const auto result = VKTabLayoutCheck::check (c.items);
        if (c.reported == nullptr)
        {
            EXPECT_TRUE (result.problems.empty()) << c.what << ": " << VKTabLayoutCheck::describe (result.problems[0], 0);
            continue;
        }
        ASSERT_EQ (result.problems.size(), 1u) << c.what;
        EXPECT_TRUE (result.problems[0].what.contains (c.reported)) << c.what << ": " << result.problems[0].what;
    }
}

// The items of a track laid out and drawn as the tab page does.
std::vector<Item> drawnLaidOut (const VKTabStripLayout::Strip& strip)
{
    VKTabInkPainter painter;
    VKTabStaffDrawing drawing (painter, strip.track);
    drawing.lifts = &strip.lifts;
    drawing.drawStrip();
    return painter.items;
}

const Item* find (const std::vector<Item>& items, VKTabMark::Kind kind, int beat)
{
    for (const auto& i : items)
        if (i.mark.kind == kind && i.mark.beat == beat && ! i.ink.empty())
            return &i;
    return nullptr;
}

TEST (TabLayoutCheck, ATieThatPassesASignEndsAtItsNumber)
{
    // An open string tied from a bar's last beat into the next bar's first: where a new time
    // signature or a repeat's dots stand between them, the tied note shows "(0)" after them and
    // the tie ends there; without, the tie shows no number. Either way the check finds nothing.
    GrwLookRegistry::get();
    struct Case { const char* what; int numerator; bool repeatOpen; bool number; };
    const Case cases[] = {
        { "into the same time signature", 4, false, false },
        { "into a bar of 3/8", 3, false, true },
        { "over a repeat's opening", 4, true, true },
    };
    for (const auto& c : cases)
    {
        auto tied = makeNote (3, 0);
        tied.tiedDestination = true;
        tied.tiedMeasure = 0;
        tied.tiedBeat = 1;
        auto next = makeMeasure (110, 2, { makeBeat (150, 8, { tied }), makeBeat (180, 8, { makeNote (3, 3) }) });
        next.header.timeSignature.numerator = c.numerator;
        next.header.timeSignature.denominator.value = c.numerator == 4 ? 4 : 8;
        next.header.repeatOpen = c.repeatOpen;
        const auto track = makeTrack ({ makeMeasure (20, 1, { makeBeat (40, 4, { makeNote (3, 2) }), makeBeat (80, 4, { makeNote (3, 0) }) }), next }, 240);
        const auto strip = VKTabStripLayout::laidOut (track, false);
        const auto items = drawnLaidOut (strip);
        const auto* tie = find (items, VKTabMark::tie, 0);
        const Item* number = nullptr;
        for (const auto& i : items)
            if (i.mark.kind == VKTabMark::number && i.mark.measure == 1 && i.mark.beat == 0)
                number = &i;
        ASSERT_NE (tie, nullptr) << c.what;
        EXPECT_EQ (number != nullptr, c.number) << c.what;
        if (number != nullptr)
        {
            EXPECT_EQ (number->mark.what, "(0)") << c.what;
            EXPECT_EQ (number->bounds().getX() - tie->bounds().getRight(), VKTabStaffDrawing::slideGap) << c.what;
        }
        const auto result = VKTabLayoutCheck::check (items);
        EXPECT_TRUE (result.problems.empty()) << c.what << ": " << VKTabLayoutCheck::describe (result.problems[0], 0);
    }
}

TEST (TabLayoutCheck, MarksAboveTheStaffThatWouldTouchGetRowsOfTheirOwn)
{
    GrwLookRegistry::get();
    // Beat 0: a vibrato alone. Beat 2: a vibrato under a palm-mute label. Beat 4: a vibrato, a
    // label, a chord name and a text: stacked higher than the strip's top, which grows. Plain
    // beats between them end each span.
    auto alone = makeBeat (60, 4, { makeNote (2, 5) });
    alone.hasVibrato = true;
    auto muted = makeBeat (160, 4, { makeNote (2, 7) });
    muted.hasVibrato = muted.hasPalmMute = true;
    auto crowded = makeBeat (260, 4, { makeNote (2, 9) });
    crowded.hasVibrato = crowded.hasPalmMute = true;
    crowded.effect.chord.name = " Am7";
    crowded.text = " slow";
    const auto plainBeat = [] (int x) { return makeBeat (x, 4, { makeNote (4, 3) }); };
    const auto track = makeTrack ({ makeMeasure (20, 1, { alone, plainBeat (110), muted, plainBeat (210), crowded, plainBeat (330) }) }, 400);

    const auto plain = drawnAsPlaced (track);
    const auto strip = VKTabStripLayout::laidOut (track, false);
    const auto items = drawnLaidOut (strip);
    EXPECT_TRUE (VKTabLayoutCheck::check (items).problems.empty());

    // Where nothing touches, the wave keeps its row.
    ASSERT_TRUE (find (plain, VKTabMark::vibrato, 0) && find (items, VKTabMark::vibrato, 0));
    EXPECT_EQ (find (items, VKTabMark::vibrato, 0)->bounds(), find (plain, VKTabMark::vibrato, 0)->bounds());
    // Over a label, it stands 2 rows over it; the label keeps its row.
    for (const int beat : { 2, 4 })
    {
        const auto* wave = find (items, VKTabMark::vibrato, beat);
        const auto* label = find (items, VKTabMark::label, beat);
        ASSERT_TRUE (wave != nullptr && label != nullptr) << beat;
        EXPECT_LE (wave->bounds().getBottom() + 2, label->bounds().getY()) << beat;
        EXPECT_EQ (label->bounds(), find (plain, VKTabMark::label, beat)->bounds()) << beat;
    }
    // The crowded beat's marks reach over the usual top: the strip gets the rows.
    EXPECT_GT (strip.lifts.headroom, 0);
    int top = 0;
    for (const auto& i : items)
        if (! i.ink.empty())
            top = juce::jmin (top, i.bounds().getY());
    EXPECT_EQ (top + strip.lifts.headroom, 1);
    savePicture (track, "tab-layout-lifted");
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
