#include "tab/VKTabSong.h"

#include <algorithm>
#include <limits>

namespace
{
int32_t clampToInt32 (int64_t v)
{
    return (int32_t) std::clamp<int64_t> (v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}
} // namespace

int32_t VKTabDuration::getBaseTicks() const
{
    if (value <= 0)
        return 0;

    const int32_t base = 3840 / value;
    if (dotted)
        return base + base / 2;
    if (doubleDotted)
        return base + base * 3 / 4;
    return base;
}

int32_t VKTabDuration::getTicks() const
{
    const int64_t enters = tupletEnters > 0 ? tupletEnters : 1;
    return clampToInt32 ((int64_t) getBaseTicks() * tupletTimes / enters);
}

int64_t VKTabTimeSignature::getMeasureTicks() const
{
    return (int64_t) numerator * denominator.getTicks();
}

VKTabChord::VKTabChord (int stringCount)
    : frets ((size_t) std::max (0, stringCount), -1)
{
}

VKTabBeat::VKTabBeat()
    : voices (2)
{
    voices[1].index = 1;
}

juce::String VKTabShownText (const juce::String& stored)
{
    return stored.substring (1);
}

// The whammy-bar type Guitar Pro 4 and 5 files give the shape of these points (values in
// hundredths of a tone), so a score document's bar shows a sign that points the way it goes. A
// bar that leaves rest and comes back more than halfway is a dip (6, down) or an inverted dip (9,
// up); one that stays further out is a dive (7) below rest and a rising return (10) above it. A
// bar already moved at the start that reaches rest is a release when it snaps back within a
// quarter of the beat (8 up from below, 11 down from above), and otherwise glides back: rising
// (10) from below, falling (7) from above. One that never reaches rest falls (7) or rises (10)
// as its end lies below or above its start; held where it started, it is typed by its side of
// rest.
int32_t VKTabWhammyTypeOf (const std::vector<VKTabBendPoint>& points)
{
    constexpr int32_t dip = 6, dive = 7, releaseUp = 8, invertedDip = 9, rise = 10, releaseDown = 11;
    constexpr int32_t snap = 300;   // a quarter of the 0..1200 positions
    if (points.empty())
        return dip;
    const int32_t start = points.front().value;
    if (start == 0)
    {
        const auto distance = [] (const VKTabBendPoint& p) { return std::abs ((int64_t) p.value); };
        const auto& furthest = *std::max_element (points.begin(), points.end(),
                                                  [&] (const auto& a, const auto& b) { return distance (a) < distance (b); });
        const bool above = furthest.value > 0;
        if (distance (points.back()) * 2 >= distance (furthest) && furthest.value != 0)
            return above ? rise : dive;
        return above ? invertedDip : dip;
    }
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].value == 0)
        {
            if ((int64_t) points[i].position - points[i - 1].position > snap)
                return start < 0 ? rise : dive;
            return start < 0 ? releaseUp : releaseDown;
        }
    const int32_t end = points.back().value;
    if (end != start)
        return end < start ? dive : rise;
    return start < 0 ? dive : rise;
}

void VKTabAppendQuarterTones (const std::vector<VKTabBendPoint>& hundredths, std::vector<VKTabBendPoint>& points)
{
    points.reserve (points.size() + hundredths.size());
    for (auto point : hundredths)
    {
        point.value /= 25;
        points.push_back (point);
    }
}

// A bend from rest is read from its runs of rises and falls, neighbouring points of one value
// taken as one and a point below rest as rest (a string bends up only): rises alone, or none,
// make a bend (1); a rise and a fall, to rest or part of the way, a bend and release (2); a rise,
// a fall and a rise again a bend, release and bend (3). A curve of more runs takes the nearer of
// the two: a bend and release where it ends falling, a bend, release and bend where it ends
// rising. A bend from a bent start is a pre-bend (4), held or bent further, or a pre-bend and
// release (5) where it ends lower than it started. The amount is the curve's highest point.
VKTabBendTypeAndAmount VKTabBendOf (const std::vector<VKTabBendPoint>& points, VKTabBendTypeAndAmount stored)
{
    constexpr int32_t bend = 1, bendAndRelease = 2, bendReleaseBend = 3, preBend = 4, preBendAndRelease = 5;
    if (points.empty())
        return stored;
    const int32_t highest = std::max_element (points.begin(), points.end(),
                                              [] (const auto& a, const auto& b) { return a.value < b.value; })->value;
    const int32_t start = points.front().value, end = points.back().value;
    if (start > 0)
        return { end < start ? preBendAndRelease : preBend, highest };

    int runs = 0;
    bool lastRises = false;
    int32_t previous = 0;
    for (const auto& point : points)
    {
        const int32_t value = std::max<int32_t> (point.value, 0);
        if (value == previous)
            continue;
        const bool rises = value > previous;
        if (runs == 0 || rises != lastRises)
            ++runs;
        lastRises = rises;
        previous = value;
    }
    if (runs <= 1)
        return { bend, highest };
    return { lastRises ? bendReleaseBend : bendAndRelease, highest };
}
