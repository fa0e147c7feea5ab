#include "gui/tab/VKTabStripLayout.h"

#include "gui/tab/VKTabInk.h"
#include "gui/tab/VKTabLayoutCheck.h"
#include "gui/tab/VKTabStaffDrawing.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace VKTabStripLayout
{
namespace
{
using Item = VKTabInkPainter::Item;

// What one step may add to a beat, and how often a beat is tried again.
constexpr int mostAtOnce = 64, tries = 10;

// Marks above the staff that touch another are lifted afterwards (lift), not moved right: a mark
// of the beat being placed never moves it for what moving cannot clear (a measure's marks, a row
// of text) or what a row of its own clears. Only two chord names, labels, trill signs or whammy
// signs of neighbouring beats move the later beat, as two numbers do: each stands over its own
// beat. Beat texts (a lyric line) are lifted apart; a vibrato's wave is drawn after its measure's
// beats and always lifted. An ending's bracket runs the whole measure: nothing moves for it once
// placed.
bool liftedInstead (const Item& a, const Item& b)
{
    if (! a.mark.isLiftable() && ! b.mark.isLiftable())
        return false;
    if (a.mark.kind != b.mark.kind)
        return true;
    const auto k = a.mark.kind;
    return ! (k == VKTabMark::chordName || k == VKTabMark::label || k == VKTabMark::trill || k == VKTabMark::whammy);
}

// The paper that keeps `fresh` (of the beat being placed) clear of `placed` (drawn before it),
// across: how far the fresh item must move right, 0 when it stands clear.
int moveFor (const Item& fresh, const Item& placed)
{
    if (fresh.mark.kind == VKTabMark::barline && placed.mark.kind == VKTabMark::barline)
        return 0;
    // Nothing moves for a bracket already placed; a measure's bracket moves it right of what the
    // measure before reaches into it (its ending numbers, say), as a bar line does.
    if (liftedInstead (fresh, placed) || placed.mark.kind == VKTabMark::ending)
        return 0;
    if ((fresh.mark.between && placed.mark.kind == VKTabMark::barline) || (placed.mark.between && fresh.mark.kind == VKTabMark::barline))
        return 0;
    const auto need = VKTabLayoutCheck::paperNeeded (fresh, placed);
    int move = 0;
    for (const auto& f : fresh.ink)
        for (const auto& e : placed.ink)
            if (juce::jmax (e.getY() - f.getBottom(), f.getY() - e.getBottom()) < need.down)
                move = juce::jmax (move, need.across - (f.getX() - e.getRight()));
    for (const auto& box : fresh.shade)
        for (const auto& e : placed.ink)
            if (box.intersects (e))
                move = juce::jmax (move, e.getRight() - box.getX());
    // The fresh item is drawn after the placed one: only its own boxes hide anything.
    return move;
}

// How far the items just drawn must move right to stand clear of those before them. Items drawn
// between this beat and an earlier one move with it only in part: a label halfway between the
// two moves half as far; an arc or stroke from the earlier beat is laid out by the drawing.
int moveFor (const std::vector<Item>& fresh, const std::vector<Item>& placed)
{
    int move = 0;
    for (const auto& f : fresh)
    {
        if (f.ink.empty() || (f.mark.between && f.mark.kind != VKTabMark::label))
            continue;
        const auto fb = f.bounds();
        for (const auto& e : placed)
        {
            if (e.ink.empty())
                continue;
            const auto eb = e.bounds();
            // What is drawn before stands left of this beat's own place, or reaches into it:
            // moving right takes the item away from it.
            if (eb.getRight() + VKTabLayoutCheck::widestGap <= fb.getX())
                continue;
            const int m = moveFor (f, e);
            move = juce::jmax (move, f.mark.between ? 2 * m : m);
        }
    }
    return juce::jmin (move, mostAtOnce);
}

// Moves measure m's beats from b on (b < 0: the measure itself too) and everything after them.
void shift (VKTabTrack& t, int m, int b, int dx)
{
    for (int i = m; i < (int) t.measures.size(); ++i)
    {
        auto& measure = t.measures[(size_t) i];
        if (i > m || b < 0)
            measure.layoutX += dx;
        for (int k = i == m ? juce::jmax (b, 0) : 0; k < (int) measure.beats.size(); ++k)
            measure.beats[(size_t) k].layoutX += dx;
    }
    t.layoutWidth += dx;
}

// Whether `mark`, lifted by `lift`, keeps the paper `need` from `other` (the layout check's rule).
bool clearOf (const std::vector<juce::Rectangle<int>>& mark, int lift, const std::vector<juce::Rectangle<int>>& other,
              VKTabLayoutCheck::Paper need)
{
    for (const auto& m : mark)
        for (const auto& o : other)
            if (! VKTabInk::keepsPaper (m.translated (0, -lift), o, need.across, need.down))
                return false;
    return true;
}

// Gives the liftable marks above the staff rows of their own (see the header).
VKTabLifts lift (const std::vector<Item>& items)
{
    // Each liftable mark with everything drawn under the same name (a span's label and its dashed
    // line) is one group; the other marks stay where they are.
    std::map<VKTabLifts::Key, Item> groups;
    std::vector<Item> placed;
    for (const auto& item : items)
    {
        if (item.ink.empty() || item.mark.kind == VKTabMark::stringLine)
            continue;
        if (! item.mark.isLiftable())
        {
            placed.push_back (item);
            continue;
        }
        auto& group = groups[VKTabLifts::keyOf (item.mark)];
        if (group.ink.empty())
            group.mark = item.mark;
        group.ink.insert (group.ink.end(), item.ink.begin(), item.ink.end());
    }
    std::vector<Item*> order;
    for (auto& [key, group] : groups)
        order.push_back (&group);
    std::stable_sort (order.begin(), order.end(), [] (const Item* a, const Item* b) {
        return std::make_pair (VKTabMark::liftOrder (a->mark.kind), a->bounds().getX())
               < std::make_pair (VKTabMark::liftOrder (b->mark.kind), b->bounds().getX());
    });

    // The placed marks by the columns of 64 pixels they reach into.
    constexpr int column = 64;
    std::map<int, std::vector<size_t>> byColumn;
    const auto file = [&] (size_t index) {
        const auto b = placed[index].bounds();
        for (int c = b.getX() / column - 1; c <= b.getRight() / column + 1; ++c)
            byColumn[c].push_back (index);
    };
    for (size_t i = 0; i < placed.size(); ++i)
        file (i);

    VKTabLifts lifts;
    // The highest ink, lifted or not.
    int top = 1;
    for (const auto& item : placed)
        top = juce::jmin (top, item.bounds().getY());
    // Each mark goes to the lowest row, from its own up, where it touches nothing placed; a mark
    // that would touch something on every row within reach stays on the highest.
    constexpr int highestRow = 8;
    for (auto* group : order)
    {
        const auto b = group->bounds();
        std::set<size_t> near;
        for (int c = b.getX() / column; c <= b.getRight() / column; ++c)
            if (const auto found = byColumn.find (c); found != byColumn.end())
                near.insert (found->second.begin(), found->second.end());
        const int home = VKTabMark::homeRow (group->mark.kind);
        int pixels = 0;
        const VKTabMark* under = nullptr;
        for (int up = 0; up <= highestRow; ++up)
        {
            pixels = VKTabLifts::liftBy (home, up);
            const VKTabMark* touched = nullptr;
            for (const auto index : near)
                if (! clearOf (group->ink, pixels, placed[index].ink, VKTabLayoutCheck::paperNeeded (*group, placed[index])))
                {
                    touched = &placed[index].mark;
                    break;
                }
            if (touched == nullptr)
                break;
            under = touched;
        }
        if (pixels > 0)
        {
            lifts.pixels[VKTabLifts::keyOf (group->mark)] = pixels;
            if (under != nullptr)
                lifts.over[VKTabLifts::keyOf (group->mark)] = *under;
        }
        top = juce::jmin (top, b.getY() - pixels);
        for (auto& r : group->ink)
            r.translate (0, -pixels);
        placed.push_back (*group);
        file (placed.size() - 1);
    }
    // A row of paper over the highest lifted mark.
    lifts.headroom = juce::jmax (0, 1 - top);
    return lifts;
}
} // namespace

Strip laidOut (const VKTabTrack& track, bool fourStrings)
{
    Strip strip { widened (track, fourStrings), {}, {} };
    VKTabInkPainter painter;
    VKTabStaffDrawing drawing (painter, strip.track);
    drawing.fourStrings = fourStrings;
    drawing.drawStrip();
    strip.lifts = lift (painter.items);
    const auto& measures = strip.track.measures;
    for (size_t m = 0; m < measures.size(); ++m)
    {
        strip.reach.emplace_back (measures[m].layoutX, m + 1 < measures.size() ? measures[m + 1].layoutX : strip.track.layoutWidth);
        // The playback highlight over each of its beats.
        for (const auto& beat : measures[m].beats)
            strip.reach.back() = strip.reach.back().getUnionWith (VKTabStaffDrawing::highlightColumns (beat.layoutX));
    }
    // The string lines run the whole strip: they belong to no measure's reach.
    for (const auto& item : painter.items)
        if (item.mark.measure >= 0 && item.mark.measure < (int) strip.reach.size() && ! item.ink.empty()
            && item.mark.kind != VKTabMark::stringLine)
        {
            const auto b = item.bounds();
            auto& r = strip.reach[(size_t) item.mark.measure];
            r = r.getUnionWith ({ b.getX(), b.getRight() });
        }
    return strip;
}

VKTabTrack widened (const VKTabTrack& track, bool fourStrings)
{
    VKTabTrack t = track;
    VKTabInkPainter painter;
    VKTabStaffDrawing drawing (painter, t);
    drawing.fourStrings = fourStrings;
    std::vector<Item> placed;

    // Draws one piece of the strip again until what it draws stands clear of what is placed.
    const auto place = [&] (int m, int b, const std::function<void()>& draw, const std::function<int()>& wanted) {
        for (int attempt = 0;; ++attempt)
        {
            painter.items.clear();
            draw();
            const int move = juce::jmax (moveFor (painter.items, placed), wanted());
            if (move <= 0 || attempt == tries)
                break;
            shift (t, m, b, move);
        }
        placed.insert (placed.end(), std::make_move_iterator (painter.items.begin()), std::make_move_iterator (painter.items.end()));
    };

    const VKTabBeat* previous = nullptr;
    for (int m = 0; m < (int) t.measures.size(); ++m)
    {
        // What lies well left of this measure can no longer be reached.
        const int reach = t.measures[(size_t) m].layoutX - 240;
        placed.erase (std::remove_if (placed.begin(), placed.end(), [reach] (const Item& i) { return i.bounds().getRight() < reach; }),
                      placed.end());

        place (m, -1, [&] { drawing.drawMeasureHead (m); }, [] { return 0; });
        auto& beats = t.measures[(size_t) m].beats;
        for (int b = 0; b < (int) beats.size(); ++b)
        {
            const auto& beat = beats[(size_t) b];
            place (m, b, [&] { drawing.drawBeat (beat, previous); },
                   [&] { return previous != nullptr ? drawing.roomWanted (beat, *previous) : 0; });
            previous = &beat;
        }
        // A closing repeat stands at the next measure's bar line: that moves.
        place (m + 1, -1, [&] { drawing.drawMeasureClose (m); }, [] { return 0; });
        painter.items.clear();
        drawing.drawMeasureTail (m);
        placed.insert (placed.end(), painter.items.begin(), painter.items.end());
    }
    place ((int) t.measures.size(), -1, [&] { drawing.drawFinalBar(); }, [] { return 0; });
    return t;
}
} // namespace VKTabStripLayout
