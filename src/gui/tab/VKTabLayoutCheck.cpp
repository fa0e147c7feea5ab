#include "gui/tab/VKTabLayoutCheck.h"

#include "gui/tab/VKTabStaffDrawing.h"
#include "gui/tab/VKTabStripLayout.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <tuple>

namespace VKTabLayoutCheck
{
namespace
{
using Item = VKTabInkPainter::Item;
using Kind = VKTabMark::Kind;

constexpr int shortestSlide = 6, graceRowTolerance = 2;

bool isA (const Item& item, Kind kind) { return item.mark.kind == kind; }

// The least paper between the two items' inks, when it is less than they need; otherwise none.
std::optional<int> tooClose (const Item& a, const Item& b)
{
    const auto need = paperNeeded (a, b);
    std::optional<int> worst;
    for (const auto& ra : a.ink)
        for (const auto& rb : b.ink)
        {
            if (VKTabInk::keepsPaper (ra, rb, need.across, need.down))
                continue;
            const int paper = VKTabInk::paperBetween (ra, rb);
            worst = worst ? juce::jmin (*worst, paper) : paper;
        }
    return worst;
}

// The ink of `b` that a box of `a` covers: the paper between them (negative), or none.
std::optional<int> covered (const Item& a, const Item& b)
{
    for (const auto& box : a.shade)
        for (const auto& r : b.ink)
            if (box.intersects (r))
                return VKTabInk::paperBetween (box, r);
    return {};
}

bool later (const VKTabMark& a, const VKTabMark& b)
{
    return std::make_tuple (a.measure, a.beat, a.string) > std::make_tuple (b.measure, b.beat, b.string);
}

Problem problemOf (const Item& a, const Item& b, int gap, const juce::String& what)
{
    return later (a.mark, b.mark) || ! later (b.mark, a.mark) ? Problem { a, b, gap, what } : Problem { b, a, gap, what };
}

} // namespace

Paper paperNeeded (const Item& a, const Item& b)
{
    // Words, and the signs above the staff that stand in their rows (a vibrato's wave, the trill
    // sign), apart from each other: 4 columns on one line, 2 rows one over the other, so "LS"
    // over a measure number reads as two.
    const auto aboveWords = [] (const Item& i) { return i.mark.isWord() || i.mark.isLiftable(); };
    // Two amounts side by side keep more than twice the space inside one ("1 1/2"), so "1 1/2"
    // beside "2" never reads "1 1/2 2".
    if (isA (a, Kind::bendLabel) && isA (b, Kind::bendLabel))
        return { amountGap, wordRows };
    if (aboveWords (a) && aboveWords (b))
        return { wordGap, wordRows };
    // An ending's bracket line keeps a text's paper from the texts over it: a name a row over it
    // reads as underlined. Under it, its numbers and the labels and amounts beside them stand a
    // row clear of it.
    const auto* bracket = isA (a, Kind::ending) ? &a : isA (b, Kind::ending) ? &b : nullptr;
    const auto* word = bracket == &a ? &b : &a;
    if (bracket != nullptr && aboveWords (*word))
        return { wordGap, word->bounds().getY() > bracket->bounds().getY() ? 1 : wordRows };
    // A strum's arrow stands with its chord: 2 columns from its numbers (below), more than twice
    // as far from any other beat's marks.
    const auto* strum = isA (a, Kind::strum) ? &a : isA (b, Kind::strum) ? &b : nullptr;
    const auto* beside = strum == &a ? &b : &a;
    if (strum != nullptr && ! beside->mark.between && beside->mark.beat >= 0
        && (beside->mark.measure != strum->mark.measure || beside->mark.beat != strum->mark.beat))
        return { strumApart, 1 };
    // Texts keep the same paper from fret digits: a measure number a row over a top-string
    // number reads as one block with it, an amount beside one as one word ("Full11").
    if ((a.mark.isWord() && b.mark.isDigits()) || (b.mark.isWord() && a.mark.isDigits()))
        return { wordGap, wordRows };
    // Strokes and arcs keep 2 pixels from digits, a time signature's among them, and from a
    // repeat's dots: a hammer's arc 1 pixel from its numbers reads as a caret between them, a
    // bend's rise beside a number as a "1", a tie through a signature as a struck-out digit.
    const auto line = [] (const Item& i) {
        return isA (i, Kind::slide) || isA (i, Kind::tie) || isA (i, Kind::hammer) || isA (i, Kind::bendArrow) || isA (i, Kind::strum);
    };
    const auto digits = [] (const Item& i) {
        return isA (i, Kind::number) || isA (i, Kind::grace) || isA (i, Kind::trillFret) || isA (i, Kind::timeSignature)
               || isA (i, Kind::repeatDots);
    };
    if ((line (a) && digits (b)) || (line (b) && digits (a)))
        return { slideGap, slideGap };
    // Numbers of two beats side by side: wider paper than any gap inside a number (its digits
    // set apart stand 2 columns apart at most), so "14 15" never reads "1415".
    if (isA (a, Kind::number) && isA (b, Kind::number))
        return { numberGap, 1 };
    const auto* grace = isA (a, Kind::grace) ? &a : isA (b, Kind::grace) ? &b : nullptr;
    const auto* other = grace == &a ? &b : &a;
    if (grace != nullptr && (isA (*other, Kind::number) || isA (*other, Kind::grace) || isA (*other, Kind::trillFret)))
    {
        const auto& g = grace->mark;
        const auto& o = other->mark;
        const bool own = o.measure == g.measure && o.beat == g.beat && o.string == g.string;
        return { own ? graceGap : graceGap + 2, 1 };
    }
    return {};
}

namespace
{
// Texts touching a string line: each string line's pixels left visible (not hidden by a box
// drawn over it, as a number's) beside a text's ink.
void checkStringLines (const std::vector<const Item*>& items, const std::vector<const Item*>& lines, Result& result)
{
    std::vector<juce::Rectangle<int>> boxes;
    for (const auto* item : items)
        boxes.insert (boxes.end(), item->shade.begin(), item->shade.end());
    std::sort (boxes.begin(), boxes.end(), [] (const auto& a, const auto& b) { return a.getX() < b.getX(); });
    int widestBox = 0;
    for (const auto& b : boxes)
        widestBox = juce::jmax (widestBox, b.getWidth());

    const auto hidden = [&] (int x, int y) {
        const auto from = std::lower_bound (boxes.begin(), boxes.end(), x - widestBox,
                                            [] (const juce::Rectangle<int>& b, int left) { return b.getX() < left; });
        for (auto b = from; b != boxes.end() && b->getX() <= x; ++b)
            if (b->contains (x, y))
                return true;
        return false;
    };
    // The first string line a text's ink touches where it shows, with the rows between them.
    const auto touched = [&] (const Item& text) -> std::optional<std::pair<const Item*, int>> {
        for (const auto* line : lines)
            for (const auto& l : line->ink)
                for (const auto& r : text.ink)
                {
                    const int down = juce::jmax (l.getY() - r.getBottom(), r.getY() - l.getBottom());
                    if (down >= 1)
                        continue;
                    for (int x = juce::jmax (r.getX(), l.getX()); x < juce::jmin (r.getRight(), l.getRight()); ++x)
                        if (! hidden (x, l.getY()))
                            return std::make_pair (line, down);
                }
        return {};
    };
    for (const auto* item : items)
        if (item->mark.isWord())
            if (const auto line = touched (*item))
                result.problems.push_back ({ *item, *line->first, line->second, "touches a string line" });
}
} // namespace

Result check (const std::vector<Item>& all)
{
    Result result;
    std::vector<const Item*> items, lines;
    for (const auto& item : all)
        if (! item.ink.empty())
            (isA (item, Kind::stringLine) ? lines : items).push_back (&item);
    result.marks = (int) items.size();
    checkStringLines (items, lines, result);

    std::vector<juce::Rectangle<int>> bounds;
    std::sort (items.begin(), items.end(), [] (const Item* a, const Item* b) { return a->bounds().getX() < b->bounds().getX(); });
    for (const auto* item : items)
    {
        auto b = item->bounds();
        for (const auto& box : item->shade)
            b = b.getUnion (box);
        bounds.push_back (b);
    }

    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& a = *items[i];
        for (size_t j = i + 1; j < items.size() && bounds[j].getX() < bounds[i].getRight() + widestGap; ++j)
        {
            const auto& b = *items[j];
            if (isA (a, Kind::barline) && isA (b, Kind::barline))
                continue;
            // What runs from one beat to another (a tie, an arc, a slide's stroke) crosses the bar
            // lines between them.
            if ((a.mark.between && isA (b, Kind::barline)) || (b.mark.between && isA (a, Kind::barline)))
                continue;
            // A box hides only what was drawn before it.
            const bool aLater = items[i] > items[j];
            if (const auto gap = tooClose (a, b))
                result.problems.push_back (problemOf (a, b, *gap, *gap < 0 ? "overlap" : "too close"));
            else if (const auto hidden = covered (aLater ? a : b, aLater ? b : a))
                result.problems.push_back (problemOf (aLater ? a : b, aLater ? b : a, *hidden, "its box covers the other"));
        }
    }

    // A tie that passes a time signature or a repeat's dots ends at its note's number (in
    // parentheses): at a beat that shows none right after the sign it reads as a slur into the
    // sign's digit.
    std::vector<const Item*> ties, signs;
    std::set<std::tuple<int, int, int>> numbers;
    for (const auto* item : items)
    {
        if (isA (*item, Kind::tie))
            ties.push_back (item);
        else if (isA (*item, Kind::timeSignature) || isA (*item, Kind::repeatDots))
            signs.push_back (item);
        else if (isA (*item, Kind::number))
            numbers.insert ({ item->mark.measure, item->mark.beat, item->mark.string });
    }
    for (const auto* tie : ties)
    {
        const auto arc = tie->bounds();
        for (const auto* sign : signs)
        {
            const auto passed = sign->bounds();
            if (passed.getX() < arc.getX() || passed.getRight() > arc.getRight())
                continue;
            if (numbers.count ({ tie->mark.measure, tie->mark.beat, tie->mark.string }) == 0)
                result.problems.push_back ({ *tie, *sign, arc.getRight() - passed.getRight(), "ends at no number past the sign" });
            break;
        }
    }

    // Each grace against its note's number; each slide's length; each text over the staff on a row.
    for (const auto* item : items)
    {
        const auto k = item->mark.kind;
        if (k == Kind::chordName || k == Kind::beatText || k == Kind::markerName || k == Kind::label)
            for (const int baseline : item->baselines)
                if (! VKTabLifts::isRowBaseline (baseline))
                {
                    int nearest = std::numeric_limits<int>::max();
                    for (int row = 0; row < 12; ++row)
                        if (std::abs (VKTabLifts::baselineOf (row) - baseline) < std::abs (nearest))
                            nearest = VKTabLifts::baselineOf (row) - baseline;
                    result.problems.push_back ({ *item, {}, nearest, "stands between two rows" });
                    break;
                }
        if (isA (*item, Kind::slide) && item->bounds().getWidth() < shortestSlide)
            result.problems.push_back ({ *item, {}, item->bounds().getWidth(), "stroke shorter than 6 px" });
        if (! isA (*item, Kind::grace))
            continue;
        const auto grace = item->bounds();
        for (const auto* other : items)
        {
            const auto& m = other->mark;
            if (! isA (*other, Kind::number) || m.measure != item->mark.measure || m.beat != item->mark.beat || m.string != item->mark.string)
                continue;
            const auto number = other->bounds();
            const int off = std::abs ((grace.getY() + grace.getBottom()) - (number.getY() + number.getBottom())) / 2;
            if (off > graceRowTolerance)
                result.problems.push_back ({ *item, *other, off, "off its note's row" });
            else if (grace.getRight() > number.getX())
                result.problems.push_back ({ *item, *other, number.getX() - grace.getRight(), "not left of its note" });
        }
    }
    return result;
}

Result checkTrack (const VKTabTrack& track, bool fourStrings)
{
    return checkStrip (VKTabStripLayout::laidOut (track, fourStrings), fourStrings);
}

Result checkStrip (const VKTabStripLayout::Strip& strip, bool fourStrings)
{
    VKTabInkPainter painter;
    VKTabStaffDrawing drawing (painter, strip.track);
    drawing.lifts = &strip.lifts;
    drawing.fourStrings = fourStrings;
    drawing.drawStrip();
    return check (painter.items);
}

juce::String placeOf (const VKTabMark& m)
{
    juce::String s = "bar " + juce::String (m.measure + 1);
    if (m.beat >= 0)
        s << ", beat " << (m.beat + 1);
    if (m.string > 0)
        s << ", string " << m.string;
    return s;
}

juce::String nameOf (const VKTabMark& m)
{
    juce::String s = VKTabMark::nameOf (m.kind);
    if (m.what.isNotEmpty())
        s << " \"" << m.what << "\"";
    return s;
}

juce::String describe (const Problem& p, int track)
{
    juce::String s;
    s << "track " << track << ", " << placeOf (p.item.mark) << ": " << nameOf (p.item.mark);
    if (p.other.mark.kind != VKTabMark::none)
        s << " and " << nameOf (p.other.mark) << " (" << placeOf (p.other.mark) << ")";
    s << ": " << p.what << ", gap " << p.gap << " px";
    return s;
}
} // namespace VKTabLayoutCheck
