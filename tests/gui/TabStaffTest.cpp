#include "GuiTestSupport.h"
#include "TabSongTestSupport.h"

#include "gui/tab/VKTab.h"
#include "gui/tab/VKTabInk.h"
#include "gui/tab/VKTabPainter.h"
#include "gui/tab/VKTabStaffDrawing.h"
#include "gui/tab/VKTabStripLayout.h"
#include "tab/VKTabPlayer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>

// Songs built in code, drawn into a recording painter: the positions asserted are the strip's
// own, so a drawing moved by one pixel fails here.
namespace TabStaffTests
{
using Op = VKRecordingPainter::Op;
using namespace TabSongTest;

std::vector<Op> drawStrip (const VKTabTrack& track, const VKTabBeat* current = nullptr, bool fourStrings = false)
{
    VKRecordingPainter painter;
    VKTabStaffDrawing drawing (painter, track);
    drawing.currentBeat = current;
    drawing.fourStrings = fourStrings;
    drawing.feelEighths = juce::Image (juce::Image::ARGB, 51, 17, true);
    drawing.feelSixteenths = juce::Image (juce::Image::ARGB, 51, 17, true);
    drawing.drawStrip();
    return painter.ops;
}

// One beat alone (with an optional beat before it).
VKRecordingPainter drawOne (const VKTabBeat& beat, const VKTabBeat* previous = nullptr, bool fourStrings = false,
                            const VKTabTrack* track = nullptr)
{
    static const VKTabTrack empty;
    VKRecordingPainter painter;
    VKTabStaffDrawing drawing (painter, track != nullptr ? *track : empty);
    drawing.fourStrings = fourStrings;
    drawing.drawBeat (beat, previous);
    return painter;
}

std::vector<Op> labelsOf (const std::vector<Op>& ops, const juce::String& text)
{
    std::vector<Op> found;
    for (const auto& op : ops)
        if (op.kind == VKRecordingPainter::label && op.text == text)
            found.push_back (op);
    return found;
}

bool hasRect (const std::vector<Op>& ops, int x, int y, int w, int h)
{
    for (const auto& op : ops)
        if (op.kind == VKRecordingPainter::rect && (int) op.x == x && (int) op.y == y && (int) op.w == w && (int) op.h == h)
            return true;
    return false;
}

// Where a label's text stands: the painter centres the font's height in its box.
int baselineOf (const Op& op, bool bold = false)
{
    const juce::Font font ("Helvetica", op.fontHeight, bold ? juce::Font::bold : juce::Font::plain);
    return juce::roundToInt (op.y + (op.h - font.getHeight()) * 0.5f + font.getAscent());
}

// A box only as wide as its text: a pixel each side.
int boxWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text)) + 2;
}

// One-pixel bar lines over the nine strings at x.
bool hasBar (const std::vector<Op>& ops, int x) { return hasRect (ops, x, 43, 1, 80); }

TEST (TabStaff, OpeningBarsDotsAndTimeSignatures)
{
    struct Case
    {
        const char* name;
        bool repeatOpen;
        int numerator;      // of the measure under test (measure index 1 when `later`)
        bool later;
        int signatureX;     // relative to the measure's x, -1: none
    };
    const Case cases[] = {
        { "first measure with repeat", true, 4, false, 8 },
        { "first measure without repeat", false, 4, false, 3 },
        { "later measure, new signature", false, 3, true, 0 },
        { "later measure, same signature", false, 4, true, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto m0 = makeMeasure (10, 1, { makeBeat (40, 4) });
        auto m1 = makeMeasure (100, 2, { makeBeat (130, 4) });
        auto& tested = c.later ? m1 : m0;
        tested.header.repeatOpen = c.repeatOpen;
        tested.header.timeSignature.numerator = c.numerator;
        const auto ops = drawStrip (makeTrack ({ m0, m1 }, 200));
        const int x = tested.layoutX;
        const auto numerators = labelsOf (ops, juce::String (c.numerator));
        std::vector<Op> signatures;
        for (const auto& op : numerators)
            if ((int) op.y == 66 && op.fontHeight == 30.0f)
                signatures.push_back (op);
        if (c.signatureX < 0)
        {
            for (const auto& op : signatures)
                EXPECT_NE ((int) op.x, x);
            continue;
        }
        ASSERT_FALSE (signatures.empty());
        bool found = false;
        for (const auto& op : signatures)
            found = found || (int) op.x == x + c.signatureX;
        EXPECT_TRUE (found);
        if (! c.later)
        {
            EXPECT_TRUE (hasBar (ops, x) && hasBar (ops, x + 1) && hasBar (ops, x + 3));
            const auto dots = labelsOf (ops, "s");
            EXPECT_EQ (dots.size(), c.repeatOpen ? 2u : 0u);
            for (const auto& d : dots)
                EXPECT_EQ ((int) d.x, x + 5);
        }
    }
}

TEST (TabStaff, RepeatCloseCountsAndTheLastMeasure)
{
    auto m0 = makeMeasure (10, 1, { makeBeat (40, 4) });
    auto m1 = makeMeasure (100, 2, { makeBeat (130, 4) });
    auto m2 = makeMeasure (200, 3, { makeBeat (230, 4) });
    m0.header.repeatClose = 1;
    m1.header.repeatClose = 3;
    m2.header.repeatClose = 2;
    const int W = 300;
    const auto ops = drawStrip (makeTrack ({ m0, m1, m2 }, W));

    // Count 1: dots before the next bar, no count; count 3: "3x" ending a text's paper left of the
    // bar (the next measure's ending bracket and numbers start right of it).
    EXPECT_TRUE (labelsOf (ops, "1x").empty());
    const auto three = labelsOf (ops, "3x");
    ASSERT_EQ (three.size(), 1u);
    EXPECT_EQ ((int) (three[0].x + three[0].w), 200 - VKTabStaffDrawing::wordGap);
    EXPECT_EQ (three[0].justification.getOnlyHorizontalFlags(), juce::Justification::right);
    // Two rows of paper above the next measure's number.
    EXPECT_EQ (baselineOf (three[0]), VKTabStaffDrawing::repeatCountBaseline);
    EXPECT_TRUE (hasBar (ops, 99) && hasBar (ops, 97));

    // On the last measure the dots stand at W - 20 and no thin-thick pair is added; the final bar
    // still follows.
    int lastDots = 0;
    for (const auto& d : labelsOf (ops, "s"))
        lastDots += (int) d.x == W - 20;
    EXPECT_EQ (lastDots, 2);
    // W - 10 and W - 12 belong to the final bar: each is drawn once, not twice.
    const auto barsAt = [&] (int x) {
        int n = 0;
        for (const auto& op : ops)
            n += op.kind == VKRecordingPainter::rect && (int) op.x == x && (int) op.y == 43 && (int) op.w == 1 && (int) op.h == 80;
        return n;
    };
    EXPECT_EQ (barsAt (W - 10), 1);
    EXPECT_EQ (barsAt (W - 12), 1);
    EXPECT_TRUE (hasBar (ops, W - 12) && hasBar (ops, W - 10) && hasBar (ops, W - 9));
}

TEST (TabStaff, AlternativeEndingsAndMarkers)
{
    auto m0 = makeMeasure (10, 1, { makeBeat (40, 4) });
    auto m1 = makeMeasure (100, 2, { makeBeat (130, 4) });
    auto m2 = makeMeasure (200, 3, { makeBeat (230, 4) });
    m1.header.repeatAlternative = 0b101;
    m1.header.markerName = " Verse";
    m2.header.markerName = juce::String::fromUTF8 (" Refr\xc3\xa4n");
    const auto ops = drawStrip (makeTrack ({ m0, m1, m2 }, 300));

    const auto one = labelsOf (ops, "1."), three = labelsOf (ops, "3.");
    ASSERT_EQ (one.size(), 1u);
    ASSERT_EQ (three.size(), 1u);
    EXPECT_EQ ((int) one[0].x, 102);
    EXPECT_EQ ((int) three[0].x, 118);
    // The bracket line a row of paper over the ending numbers' capitals (row 1).
    EXPECT_TRUE (hasRect (ops, 100, VKTabStaffDrawing::endingBracket, 200 - 3 - 100, 1));
    const int endingTop = baselineOf (one[0], true) - VKTabStaffDrawing::capitalRows;
    EXPECT_EQ (endingTop - VKTabStaffDrawing::endingBracket - 1, 1);

    // A plain name is written beside the measure number, on its row, its flag 4 columns right
    // of the ending numbers; one with a non-ASCII byte keeps only its flag and double bar.
    const auto verse = labelsOf (ops, "Verse");
    ASSERT_EQ (verse.size(), 1u);
    EXPECT_EQ (baselineOf (verse[0]), VKTabStaffDrawing::measureNumberBaseline);
    const auto digits = VKTabStaffDrawing::digitFont();
    const int endingsRight = VKTabInk::textInk (digits, "3.", { (int) three[0].x, (int) three[0].y, (int) three[0].w, (int) three[0].h },
                                                juce::Justification::centred)
                                 .getRight();
    std::vector<float> flagX;
    for (const auto& op : ops)
        if (op.kind == VKRecordingPainter::triangle)
            flagX.push_back (op.x);
    ASSERT_EQ (flagX.size(), 2u);
    EXPECT_EQ ((int) flagX[0], endingsRight + VKTabStaffDrawing::wordGap);
    EXPECT_EQ ((int) verse[0].x, endingsRight + VKTabStaffDrawing::wordGap + VKTabStaffDrawing::flagWidth + VKTabStaffDrawing::flagGap);
    EXPECT_TRUE (labelsOf (ops, juce::String::fromUTF8 ("Refr\xc3\xa4n")).empty());
    EXPECT_TRUE (hasBar (ops, 198));
    int flags = 0;
    for (const auto& op : ops)
        flags += op.kind == VKRecordingPainter::triangle;
    EXPECT_EQ (flags, 2);
}

TEST (TabStaff, EffectSpans)
{
    // Beats 20 px apart; a palm mute over beats 0..2 where beat 1 only carries a tie, a single
    // muted beat 4, and a vibrato from beat 0 to beat 2 (40 px).
    std::vector<VKTabBeat> beats;
    for (int i = 0; i < 5; ++i)
        beats.push_back (makeBeat (40 + 20 * i, 4, { makeNote (1, 3) }));
    beats[0].hasPalmMute = beats[2].hasPalmMute = beats[4].hasPalmMute = true;
    beats[1].hasTie = 1;
    beats[0].hasVibrato = beats[1].hasVibrato = beats[2].hasVibrato = true;
    const auto ops = drawStrip (makeTrack ({ makeMeasure (10, 1, beats) }, 200));

    const auto pm = labelsOf (ops, "PM");
    ASSERT_EQ (pm.size(), 2u);
    EXPECT_EQ ((int) pm[0].x, 40 - 24);
    EXPECT_EQ ((int) pm[1].x, 120 - 24);
    // Dashes at row 28 from x_s + 13, 5 long with 3 gaps, the last cut at x_e; then the tick.
    std::vector<Op> dashes;
    for (const auto& op : ops)
        if (op.kind == VKRecordingPainter::segment && op.y == 28.0f)
            dashes.push_back (op);
    ASSERT_FALSE (dashes.empty());
    EXPECT_FLOAT_EQ (dashes.front().x, 53.0f);
    EXPECT_FLOAT_EQ (dashes.front().w, 58.0f);
    EXPECT_FLOAT_EQ (dashes.back().w, 80.0f);
    for (const auto& d : dashes)
        EXPECT_LE (d.w, 80.0f);
    EXPECT_TRUE (hasRect (ops, 80, 25, 1, 7));
    EXPECT_FALSE (hasRect (ops, 120, 25, 1, 7)); // the single-beat span has no tick

    EXPECT_EQ (labelsOf (ops, "m").size(), 3u + 7u);
}

TEST (TabStaff, BeamsTupletsAndFeelSigns)
{
    // A sixteenth and an eighth beamed: one full beam, a stub on the sixteenth's second level.
    auto sixteenth = makeBeat (40, 16, { makeNote (1, 0) });
    auto eighth = makeBeat (60, 8, { makeNote (1, 0) });
    sixteenth.beamIndex = eighth.beamIndex = 0;
    sixteenth.beamLeft = eighth.beamRight = true;
    auto m0 = makeMeasure (10, 1, { sixteenth, eighth });
    m0.beams.push_back ({ 0, 1 });

    // Triplet and a ten-tuplet group.
    std::vector<VKTabBeat> triplet;
    for (int i = 0; i < 3; ++i)
    {
        triplet.push_back (makeBeat (130 + 20 * i, 8, { makeNote (2, 1) }));
        triplet.back().voices[0].duration.tupletEnters = 3;
    }
    auto m1 = makeMeasure (100, 2, triplet);
    m1.tupletGroups.push_back ({ 0, 2 });
    auto ten = makeBeat (230, 16, { makeNote (2, 1) });
    ten.voices[0].duration.tupletEnters = 10;
    auto m2 = makeMeasure (200, 3, { ten, makeBeat (250, 16, { makeNote (2, 1) }) });
    m2.tupletGroups.push_back ({ 0, 1 });
    m0.header.tripletFeel = 1;
    m1.header.tripletFeel = 1;
    m2.header.tripletFeel = 2;
    // A group pointing past the measure's beats is left out.
    m2.beams.push_back ({ 0, 7 });

    const auto ops = drawStrip (makeTrack ({ m0, m1, m2 }, 300));
    EXPECT_TRUE (hasRect (ops, 40, 149, 21, 1) && hasRect (ops, 40, 150, 21, 1));
    EXPECT_TRUE (hasRect (ops, 40, 146, 6, 1) && hasRect (ops, 40, 147, 6, 1));
    EXPECT_FALSE (hasRect (ops, 40, 146, 21, 1));

    EXPECT_TRUE (hasRect (ops, 130, 158, 41, 1));
    const auto numbers = VKTabStaffDrawing::arial (VKTabStaffDrawing::readableHeight);
    const int threeWide = boxWidth (numbers, "3"), tenWide = boxWidth (numbers, "10");
    EXPECT_TRUE (hasRect (ops, 150 - threeWide / 2, 152, threeWide, 12));
    EXPECT_TRUE (hasRect (ops, 240 - tenWide / 2, 152, tenWide, 12));
    std::vector<Op> tupletNumbers;
    for (const auto& op : labelsOf (ops, "3"))
        if (baselineOf (op) == 162)
            tupletNumbers.push_back (op);
    ASSERT_EQ (tupletNumbers.size(), 1u);
    EXPECT_EQ ((int) tupletNumbers[0].x, 150 - 12);

    // Each sign where the feel changes, 4 columns right of its measure number's ink: on the bar
    // line it would stand on the number.
    std::vector<int> signs;
    for (const auto& op : ops)
        if (op.kind == VKRecordingPainter::picture)
            signs.push_back ((int) op.x);
    const auto afterNumber = [] (int x, const char* number) {
        return VKTabInk::textInk (VKTabStaffDrawing::digitFont(), number, { x - 20, 0, 40, 30 }, juce::Justification::centred).getRight() + 4;
    };
    EXPECT_EQ (signs, (std::vector<int> { afterNumber (10, "1"), afterNumber (200, "3") }));
}

TEST (TabBeat, HighlightStrokesRestsStemsAndFlags)
{
    auto beat = makeBeat (100, 4, { makeNote (2, 3), makeNote (5, 7) });
    beat.effect.strokeDirection = 2;
    VKTabTrack track = makeTrack ({ makeMeasure (10, 1, { beat }) }, 300);
    {
        VKRecordingPainter painter;
        VKTabStaffDrawing drawing (painter, track);
        const auto& b = track.measures[0].beats[0];
        drawing.currentBeat = &b;
        drawing.drawBeat (b, nullptr);
        const auto boxes = painter.rects (93, VKTabStaffDrawing::highlightTop, 15, VKTabStaffDrawing::highlightBottom - VKTabStaffDrawing::highlightTop);
        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes[0].colour, juce::Colour (0xccfae6ba));
        EXPECT_EQ (painter.ofKind (VKRecordingPainter::outline).size(), 1u);
        // Up stroke: the head at row 45 on a line over rows 45 to 91, left of the chord; its head
        // reaches 3 columns right of the line and keeps 2 columns of paper from the number box
        // on string 2, whose rows it shares. The stem from string 5 (row 83).
        int boxLeft = 0;
        for (const auto& op : painter.ofKind (VKRecordingPainter::rect))
            if (op.colour == juce::Colour (0xe6deded0) && op.y <= 53 && op.y + op.h > 53)
                boxLeft = (int) op.x;
        ASSERT_GT (boxLeft, 90);
        EXPECT_TRUE (painter.hasRect (boxLeft - 1 - VKTabStaffDrawing::slideGap - VKTabStaffDrawing::strumHeadRight, 45, 1, 47));
        const auto heads = painter.ofKind (VKRecordingPainter::segment);
        ASSERT_GE (heads.size(), 2u);
        EXPECT_FLOAT_EQ (heads[0].y, 45.0f);
        EXPECT_TRUE (painter.hasRect (100, 83, 1, 67));
    }
    beat.effect.strokeDirection = 1;
    EXPECT_FLOAT_EQ (drawOne (beat).ofKind (VKRecordingPainter::segment)[0].y, 92.0f);

    struct StemCase { int value; bool beamed; std::vector<std::array<int, 4>> present, absent; };
    const StemCase stems[] = {
        { 2, false, { { 100, 142, 1, 8 } }, { { 100, 83, 1, 67 } } },
        { 1, false, {}, { { 100, 142, 1, 8 }, { 100, 83, 1, 67 } } },
        { 8, false, { { 100, 149, 6, 1 }, { 100, 150, 6, 1 } }, { { 100, 146, 6, 1 } } },
        { 16, false, { { 100, 149, 6, 1 }, { 100, 146, 6, 1 } }, {} },
        { 8, true, {}, { { 100, 149, 6, 1 } } },
    };
    for (const auto& c : stems)
    {
        SCOPED_TRACE (c.value);
        auto b = makeBeat (100, c.value, { makeNote (2, 3), makeNote (5, 7) });
        b.beamLeft = c.beamed;
        const auto painter = drawOne (b);
        for (const auto& r : c.present)
            EXPECT_TRUE (painter.hasRect (r[0], r[1], r[2], r[3]));
        for (const auto& r : c.absent)
            EXPECT_FALSE (painter.hasRect (r[0], r[1], r[2], r[3]));
    }

    // Rests: the quarter's box top at 35 (31 with four strings), a dotted eighth's dot at (x+2, 63).
    auto quarterRest = makeBeat (100, 4);
    EXPECT_EQ ((int) drawOne (quarterRest).labels ("F").at (0).y, 35);
    EXPECT_EQ ((int) drawOne (quarterRest, nullptr, true).labels ("F").at (0).y, 31);
    auto eighthRest = makeBeat (100, 8);
    eighthRest.voices[0].duration.dotted = true;
    EXPECT_TRUE (drawOne (eighthRest).hasRect (102, 63, 2, 2));
}

TEST (TabBeat, FretBoxesShadesAndAmounts)
{
    // The box hides string line 3 (y 63) behind the number's nine rows, centred on the line,
    // and is a pixel wider than the number each side.
    struct BoxCase { int fret; bool ghost, dead; const char* text; };
    const BoxCase boxes[] = { { 7, false, false, "7" }, { 12, false, false, "12" }, { 12, true, false, "(12)" },
                              { 12, false, true, "x" }, { 5, true, true, "(x)" } };
    for (const auto& c : boxes)
    {
        SCOPED_TRACE (c.text);
        auto n = makeNote (3, c.fret);
        n.effect.ghost = c.ghost;
        n.effect.deadNote = c.dead;
        const auto painter = drawOne (makeBeat (100, 4, { n }));
        const int width = boxWidth (VKTabStaffDrawing::digitFont(), c.text);
        EXPECT_TRUE (painter.hasRect (100 - width / 2, 59, width, 9));
        ASSERT_EQ (painter.labels (c.text).size(), 1u);
        EXPECT_EQ (baselineOf (painter.labels (c.text)[0], true), 68);
    }

    const std::pair<int, juce::uint32> shades[] = { { 127, 0xff000000 }, { 15, 0xff545454 }, { 100, 0x00000000 } };
    for (const auto& [velocity, argb] : shades)
        EXPECT_EQ (drawOne (makeBeat (100, 4, { makeNote (1, 4, velocity) })).labels ("4").at (0).colour, juce::Colour (argb));

    // A bend's sign is drawn as one curve; its amount written out over it.
    struct BendCase { int value; std::vector<const char*> shown, hidden; };
    const BendCase bends[] = { { 50, { "1/2" }, { "Full" } }, { 100, { "Full" }, { "1", "1/2" } },
                               { 150, { "1 1/2" }, { "Full", "1" } }, { 200, { "2" }, { "Full", "1/2" } }, { 10, {}, { "Full", "1/4" } } };
    for (const auto& c : bends)
    {
        SCOPED_TRACE (c.value);
        auto n = makeNote (2, 5);
        n.effect.bend = true;
        n.effect.bendType = 1;
        n.effect.bendValue = c.value;
        const auto painter = drawOne (makeBeat (100, 4, { n }));
        EXPECT_EQ (painter.ofKind (VKRecordingPainter::curve).size(), 1u);
        for (const auto* t : c.shown)
            EXPECT_EQ (painter.labels (t).size(), 1u) << t;
        for (const auto* t : c.hidden)
            EXPECT_TRUE (painter.labels (t).empty()) << t;
    }

    // Bends on strings 2 and 3 of a beat: an amount they share is shown once, centred over the
    // upper sign; different amounts are both shown, side by side over their signs.
    const auto twoBends = [] (int upper, int lower) {
        auto a = makeNote (2, 15), b = makeNote (3, 15);
        a.effect.bend = b.effect.bend = true;
        a.effect.bendValue = upper;
        b.effect.bendValue = lower;
        return drawOne (makeBeat (100, 4, { a, b }));
    };
    const auto alike = twoBends (100, 100);
    ASSERT_EQ (alike.labels ("Full").size(), 1u);
    const auto curves = alike.ofKind (VKRecordingPainter::curve);
    ASSERT_EQ (curves.size(), 2u);
    const auto full = alike.labels ("Full")[0];
    EXPECT_NEAR (full.x + full.w * 0.5f, curves[0].x + curves[0].w, 1.0f);
    const auto differ = twoBends (100, 200);
    ASSERT_EQ (differ.labels ("Full").size(), 1u);
    ASSERT_EQ (differ.labels ("2").size(), 1u);
    const auto font = VKTabStaffDrawing::arial (VKTabStaffDrawing::readableHeight);
    const auto inkOf = [&] (const Op& op) {
        return VKTabInk::textInk (font, op.text, { (int) op.x, (int) op.y, (int) op.w, (int) op.h }, juce::Justification::centred);
    };
    EXPECT_GE (inkOf (differ.labels ("2")[0]).getX(), inkOf (differ.labels ("Full")[0]).getRight() + VKTabStaffDrawing::amountGap);
    EXPECT_EQ (inkOf (differ.labels ("2")[0]).getBottom(), inkOf (differ.labels ("Full")[0]).getBottom());
}

TEST (TabBeat, MarksStandAtTheirPlaces)
{
    // A beat at x 100 with one note on string 2 (line 53), given one mark at a time. Each mark is
    // found by its text and box corner, or by its rectangle or stroke.
    struct MarkCase
    {
        const char* name;
        std::function<void (VKTabBeat&, VKTabNote&)> give;
        const char* text;                 // a label expected at (x, y), or
        int x, y;
        std::vector<std::array<int, 4>> rects;     // rectangles, or
        std::vector<std::array<int, 4>> strokes;   // strokes (x1, y1)-(x2, y2)
    };
    const MarkCase marks[] = {
        { "trill fret, centred 15 right", [] (auto&, auto& n) { n.effect.trill = true; n.effect.trillFret = 7; }, "(7)", 115 - 20, -1, {}, {} },
        // Amounts written out over the sign's rise, 5 columns right of the number's ink and its
        // 2 columns of paper, on the labels' row two rows over the arrow's point (row 28).
        { "bend of a tone and a half", [] (auto&, auto& n) { n.effect.bend = true; n.effect.bendValue = 150; }, "1 1/2", 81, 12, {}, {} },
        { "bend of whole tones only", [] (auto&, auto& n) { n.effect.bend = true; n.effect.bendValue = 200; }, "2", 81, 12, {}, {} },
        { "whammy dip", [] (auto& b, auto&) { b.effect.tremoloBar = true; b.effect.tremoloBarType = 6; }, "t", 73, -1, {}, {} },
        { "whammy inverted dip", [] (auto& b, auto&) { b.effect.tremoloBar = true; b.effect.tremoloBarType = 9; }, "w", 72, -1, {}, {} },
        // Its amount 3 columns right of the dip's V, on the sign's rows.
        { "whammy amount", [] (auto& b, auto&) { b.effect.tremoloBar = true; b.effect.tremoloBarValue = 150; }, "1 1/2", 105, -1, {}, {} },
        { "whammy amount without a sign", [] (auto& b, auto&) { b.effect.tremoloBar = true; b.effect.tremoloBarType = 12; b.effect.tremoloBarValue = 50; }, "1/2", 80, -1, {}, {} },
        // Lowered from y 43 so a row of paper stays under the number.
        { "tremolo picking", [] (auto& b, auto&) { b.hasTremoloPicking = true; b.tremoloPickingDuration.value = 16; }, "q", 85, 46, {}, {} },
        { "staccato", [] (auto& b, auto&) { b.hasStaccato = true; }, nullptr, 0, 0, { { 99, 36, 2, 2 } }, {} },
        { "let ring", [] (auto&, auto& n) { n.effect.letRing = true; }, nullptr, 0, 0, { { 104, 55, 2, 2 }, { 107, 55, 2, 2 } }, {} },
        // Strokes 8 pixels long beside the number, 2 columns of paper from its ink (and the
        // column a smoothed end darkens), within the rows 3 above and 3 below the string line.
        { "slide out downwards", [] (auto&, auto& n) { n.effect.slide = true; n.effect.slideType = 2; }, nullptr, 0, 0, {}, { { 106, 50, 114, 56 } } },
        { "slide out upwards", [] (auto&, auto& n) { n.effect.slide = true; n.effect.slideType = 3; }, nullptr, 0, 0, {}, { { 106, 56, 114, 50 } } },
        { "slide in from below", [] (auto&, auto& n) { n.effect.slide = true; n.effect.slideType = 4; }, nullptr, 0, 0, {}, { { 85, 56, 93, 50 } } },
        { "slide in from above", [] (auto&, auto& n) { n.effect.slide = true; n.effect.slideType = 5; }, nullptr, 0, 0, {}, { { 85, 50, 93, 56 } } },
    };
    for (const auto& c : marks)
    {
        SCOPED_TRACE (c.name);
        auto note = makeNote (2, 5);
        auto beat = makeBeat (100, 4);
        c.give (beat, note);
        beat.voices[0].notes = { note };
        const auto painter = drawOne (beat);
        if (c.text != nullptr)
        {
            const auto found = painter.labels (c.text);
            ASSERT_FALSE (found.empty());
            EXPECT_EQ ((int) found.back().x, c.x);
            if (c.y >= 0)
            {
                EXPECT_EQ ((int) found.back().y, c.y);
            }
        }
        for (const auto& r : c.rects)
            EXPECT_TRUE (painter.hasRect (r[0], r[1], r[2], r[3])) << r[0] << "," << r[1];
        for (const auto& l : c.strokes)
        {
            bool drawn = false;
            juce::String segments;
            for (const auto& op : painter.ofKind (VKRecordingPainter::segment))
            {
                drawn = drawn || ((int) op.x == l[0] && (int) op.y == l[1] && (int) op.w == l[2] && (int) op.h == l[3]);
                segments << " (" << op.x << "," << op.y << ")-(" << op.w << "," << op.h << ")";
            }
            EXPECT_TRUE (drawn) << l[0] << "," << l[1] << "-" << l[2] << "," << l[3] << "; drawn:" << segments;
        }
    }
}

TEST (TabBeat, TiesConnectionsAndTechniqueLabels)
{
    // A note tied from the beat before: the arc from its line down, from 2 columns after that
    // beat's number to this beat, no number. A tie source outside the track draws nothing.
    auto from = makeBeat (60, 4, { makeNote (4, 9) });
    auto tied = makeNote (4, 9);
    tied.tiedDestination = true;
    tied.tiedMeasure = 0;
    tied.tiedBeat = 0;
    const auto track = makeTrack ({ makeMeasure (10, 1, { from, makeBeat (100, 4, { tied }) }) }, 300);
    auto painter = drawOne (track.measures[0].beats[1], nullptr, false, &track);
    EXPECT_TRUE (painter.labels ("9").empty());
    const auto arcs = painter.ofKind (VKRecordingPainter::arc);
    ASSERT_EQ (arcs.size(), 1u);
    EXPECT_FLOAT_EQ (arcs[0].x, 82.5f);
    EXPECT_FLOAT_EQ (arcs[0].y, 73.5f);
    EXPECT_EQ (arcs[0].text, "lower");
    tied.tiedBeat = 5;
    EXPECT_TRUE (drawOne (makeBeat (100, 4, { tied }), nullptr, false, &track).ofKind (VKRecordingPainter::arc).empty());

    struct Connection { int fromFret, toFret, string; bool hammer, slide; const char* label; const char* arc; };
    const Connection connections[] = {
        { 5, 7, 2, true, false, "H", "upper" },
        { 7, 5, 5, true, false, "P", "lower" },
        { 5, 7, 2, false, true, "LS", nullptr },
        { 0, 5, 2, false, true, nullptr, nullptr },
    };
    for (const auto& c : connections)
    {
        auto before = makeNote (c.string, c.fromFret);
        before.effect.hammer = c.hammer;
        before.effect.slide = c.slide;
        before.effect.slideType = 1;
        const auto previous = makeBeat (60, 4, { before });
        const auto p = drawOne (makeBeat (100, 4, { makeNote (c.string, c.toFret) }), &previous);
        for (const auto* t : { "H", "P", "LS" })
            EXPECT_EQ (p.labels (t).size(), c.label != nullptr && juce::String (t) == c.label ? 1u : 0u) << t;
        if (c.label != nullptr)
        {
            EXPECT_EQ ((int) p.labels (c.label)[0].x, 80 - 24);
        }
        const auto a = p.ofKind (VKRecordingPainter::arc);
        EXPECT_EQ (a.size(), c.arc != nullptr ? 1u : 0u);
        if (c.arc != nullptr)
        {
            EXPECT_EQ (a[0].text, c.arc);
        }
        if (c.fromFret == 0)
        {
            EXPECT_TRUE (p.ofKind (VKRecordingPainter::segment).empty());
        }
    }

    struct LabelCase { bool slap, pop, dead, fourStrings, slideIn, tap; const char* label; };
    const LabelCase labels[] = {
        { true, false, false, false, false, false, "FX" },  { true, false, false, true, false, false, "S" },
        { true, false, true, true, false, false, "FX" },    { false, true, false, false, false, false, "Pop" },
        { false, true, true, true, false, false, "FXS" },   { false, false, false, false, true, true, "SI" },
    };
    for (const auto& c : labels)
    {
        auto b = makeBeat (100, 4, { makeNote (1, 1) });
        b.effect.slapping = c.slap;
        b.effect.popping = c.pop;
        b.hasDeadNote = c.dead;
        b.effect.tapping = c.tap;
        if (c.slideIn)
            b.hasSlide = true, b.slideType = 4;
        const auto p = drawOne (b, nullptr, c.fourStrings);
        int drawn = 0;
        for (const auto* t : { "FX", "S", "Pop", "FXS", "SI", "T" })
            drawn += (int) p.labels (t).size();
        EXPECT_EQ (drawn, 1);
        EXPECT_EQ (p.labels (c.label).size(), 1u) << c.label;
    }
}

TEST (TabBeat, ChordNamesStandWholeOverTheirBeats)
{
    // A chord name is drawn whole at its own width, centred over its beat, whatever stands
    // beside it (the strip's layout moves a beat whose name would run into its neighbour's, and
    // lifts one that would touch an ending or a marker). Only a name wider than any chord's, from
    // a damaged file, is narrowed to 70 % and then shortened with an ellipsis.
    const auto named = [] (int x, const juce::String& name) {
        auto b = makeBeat (x, 8, { makeNote (1, 0) });
        b.effect.chord.name = "*" + name;
        return b;
    };
    const juce::String garbage = juce::String::repeatedString ("Cmaj7#11/", 8);
    const juce::StringArray stored { "C", "C#m7b5/G#", "Ebmaj7#11", garbage };
    auto ending = makeMeasure (200, 2, { named (240, stored[2]), named (320, stored[3]) });
    ending.header.repeatAlternative = 1;
    ending.header.markerName = "*Chorus";
    const auto track = makeTrack ({ makeMeasure (10, 1, { named (30, stored[0]), named (53, stored[1]) }), ending }, 500);
    std::vector<Op> names;
    for (const auto& op : drawStrip (track))
        if (op.kind == VKRecordingPainter::label && baselineOf (op) == VKTabStaffDrawing::chordBaseline)
            names.push_back (op);
    ASSERT_EQ (names.size(), 4u);
    const int beats[] = { 30, 53, 240, 320 };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (stored[i]);
        EXPECT_EQ (names[(size_t) i].text, stored[i]);
        EXPECT_EQ (names[(size_t) i].fontHorizontalScale, 1.0f);
        EXPECT_NEAR (names[(size_t) i].x + names[(size_t) i].w * 0.5f, (float) beats[i], 1.0f);
        EXPECT_GE (names[(size_t) i].w, VKTabStaffDrawing::helvetica().getStringWidthFloat (stored[i]));
    }
    const auto& cut = names[3];
    auto font = VKTabStaffDrawing::helvetica();
    font.setHorizontalScale (cut.fontHorizontalScale);
    EXPECT_GE (cut.fontHorizontalScale, 0.7f);
    EXPECT_LE (font.getStringWidthFloat (cut.text), VKTabStaffDrawing::widestChordName);
    const auto kept = cut.text.trimCharactersAtEnd (juce::String::charToString ((juce::juce_wchar) 0x2026) + ".");
    EXPECT_LT (kept.length(), cut.text.length());
    EXPECT_TRUE (garbage.startsWith (kept));
}

TEST (TabStrip, APaintOfAFewColumnsWalksOnlyTheMeasuresReachingThem)
{
    // Playback repaints two columns 15 pixels wide: such a paint draws the measures whose marks
    // reach into them (a long marker name reaches past its measure), no other. The string lines,
    // drawn once for the whole strip, make no measure reach every column.
    std::vector<VKTabMeasure> measures;
    for (int m = 0; m < 12; ++m)
        measures.push_back (makeMeasure (10 + 100 * m, m + 1, { makeBeat (40 + 100 * m, 4, { makeNote (2, 5) }), makeBeat (80 + 100 * m, 4, { makeNote (3, 7) }) }));
    measures[3].header.markerName = " Guitar solo over the bridge and the last chorus";
    const auto strip = VKTabStripLayout::laidOut (makeTrack (std::move (measures), 1220), false);
    const auto drawn = [&] (int left) {
        VKTabInkPainter painter;
        VKTabStaffDrawing drawing (painter, strip.track);
        drawing.lifts = &strip.lifts;
        drawing.reach = &strip.reach;
        drawing.clipLeft = left;
        drawing.clipRight = left + 15;
        drawing.drawStrip();
        std::set<int> walked;
        for (const auto& item : painter.items)
            if (item.mark.kind != VKTabMark::stringLine && item.mark.measure >= 0 && item.mark.measure + 1 < (int) strip.track.measures.size())
                walked.insert (item.mark.measure);
        return walked;
    };
    const int middle = strip.track.measures[7].beats[0].layoutX;
    EXPECT_EQ (drawn (middle - 7), (std::set<int> { 7 }));
    // The marker's name runs from its measure over the next.
    const int next = strip.track.measures[4].beats[1].layoutX;
    ASSERT_GT (strip.reach[3].getEnd(), next + 8);
    EXPECT_EQ (drawn (next - 7), (std::set<int> { 3, 4 }));
}

TEST (TabStrip, ClicksJumpToTheNearestBeatWithinSevenPixels)
{
    const auto click = [] (VKTab& tab, float x) {
        tab.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 50.0f }, {}, 0.0f, 0.0f,
                                         0.0f, 0.0f, 0.0f, &tab, &tab, juce::Time(), { x, 50.0f }, juce::Time(), 1, false));
    };
    VKTabPlayer player;
    auto song = std::make_unique<VKTabSong>();
    song->tracks.push_back (makeTrack ({ makeMeasure (10, 1, { makeBeat (40, 4, { makeNote (1, 0) }) }),
                                         makeMeasure (100, 2, { makeBeat (130, 4, { makeNote (1, 0) }), makeBeat (140, 4, { makeNote (1, 0) }) }) },
                                       300));
    ASSERT_TRUE (player.install (std::move (song), "built.gp5"));

    VKTab tab (&player, nullptr, nullptr);
    std::vector<VKCtrlMsg> sent;
    tab.post = [&] (const VKCtrlMsg& m) { sent.push_back (m); };
    tab.setSize (300, 160);

    // Before the viewer has set a track a click does nothing.
    click (tab, 40.0f);
    EXPECT_TRUE (sent.empty());

    tab.setTrack (player.getSong(), 0);
    struct Case { float x; int measure, beat; };
    const Case cases[] = { { 47.0f, 0, 0 }, { 33.0f, 0, 0 }, { 48.0f, -1, -1 }, { 135.0f, 1, 0 }, { 146.0f, 1, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        sent.clear();
        click (tab, c.x);
        if (c.measure < 0)
        {
            EXPECT_TRUE (sent.empty());
            continue;
        }
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].type, VKCtrlMsgType::TabJump);
        EXPECT_EQ (sent[0].ext.tabBar, c.measure);
        EXPECT_EQ (sent[0].ext.tabBeat, c.beat);
    }
}

TEST (TabStrip, FollowingPlaybackScrollRule)
{
    struct Case { int view, viewX, beatX, width, expected; const char* why; };
    const Case cases[] = {
        { 1000, 0, 500, 4000, 0, "far from both edges: stays" },
        { 1000, 0, 961, 4000, 461, "within 39 of the right edge: centred" },
        { 1000, 0, 960, 4000, 0, "40 from the right edge: stays" },
        { 1000, 2500, 3700, 4000, 3660, "near the track's end: 40 from the left edge" },
        { 1000, 2000, 2039, 4000, 1539, "within 39 of the left edge: centred" },
        { 1000, 300, 320, 4000, 0, "near the start: to 0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VKTab::followScroll (c.view, c.viewX, c.beatX, c.width), c.expected) << c.why;
}
} // namespace TabStaffTests
