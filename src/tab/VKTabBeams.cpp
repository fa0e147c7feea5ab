// Beam grouping: which beats of a measure are drawn joined, which runs form tuplet groups, and
// which pairs are swung under a triplet feel. Only voice 0 of each beat counts.

#include "tab/VKGP3Reader.h"

#include <algorithm>

namespace
{
// Only voice 0 decides: a beat whose voice 0 has no notes counts as empty here, even when another
// voice has notes.
bool hasNotes (const VKTabBeat& beat)
{
    return ! beat.voices[0].notes.empty();
}

// These are the ticks beamByQuantize sums; tuplet grouping in beamMeasure sums getBaseTicks
// instead.
int fullTicks (const VKTabBeat& beat)
{
    return beat.voices[0].duration.getTicks();
}

// Running sums of a length over the beats: sums[k] is the total of beats 0..k-1. Lengths are
// never negative, so the sums only grow and a group's end can be found by bisection.
template <typename Length>
std::vector<int64_t> runningSums (const std::vector<VKTabBeat>& beats, Length length)
{
    std::vector<int64_t> sums (beats.size() + 1, 0);
    for (size_t k = 0; k < beats.size(); ++k)
        sums[k + 1] = sums[k] + length (beats[k]);
    return sums;
}
} // namespace

// Joins the beamable beats among from..to (both inclusive) into a chain, each beam a pair of
// beamable beats. Beats without notes, or of 960 ticks or more, are passed over, so they never
// break a chain. A beat keeps the index of the first beam that reaches it.
void VKGP3Reader::beamBeats (VKTabMeasure& measure, int from, int to)
{
    auto& beats = measure.beats;
    const auto beamable = [&] (int i) { return hasNotes (beats[(size_t) i]) && fullTicks (beats[(size_t) i]) < 960; };

    int a = from;
    while (a < to)
    {
        // A beat already beamed to its right was chained by an earlier pass, so it starts nothing
        // new.
        if (! beamable (a) || beats[(size_t) a].beamRight)
        {
            ++a;
            continue;
        }

        int h = a + 1;
        // h becomes the next beat that can take a beam from its left. If none lies in range, no
        // later beat can start a beam either, so the loop ends.
        while (h <= to && (! beamable (h) || beats[(size_t) h].beamLeft))
            ++h;
        if (h > to)
            return;

        auto& left = beats[(size_t) a];
        auto& right = beats[(size_t) h];
        left.beamRight = true;
        right.beamLeft = true;
        const int index = (int) measure.beams.size();
        measure.beams.push_back ({ a, h });
        if (left.beamIndex == -1)
            left.beamIndex = index;
        if (right.beamIndex == -1)
            right.beamIndex = index;
        // Going on from h makes this beam's right end the next beam's left end.
        a = h;
    }
}

// Groups beats that start on a multiple of quantum ticks from the measure start and whose ticks
// add up to exactly quantum. For example, with quantum 480 and two beats of 240 at offset 0, the
// sums are 0, 240 and 480. The search from sums[2] finds 480, so k is 1 and beats 0..1 are beamed.
void VKGP3Reader::beamByQuantize (VKTabMeasure& measure, int quantum)
{
    auto& beats = measure.beats;
    const int n = (int) beats.size();
    if (quantum <= 0 || n < 2)
        return;

    const auto sums = runningSums (beats, fullTicks);
    const int denominatorTicks = measure.header.timeSignature.denominator.getTicks();
    const int feel = measure.header.tripletFeel;

    int i = 0;
    while (i < n - 1)
    {
        const int64_t offset = (int64_t) beats[(size_t) i].start - measure.header.start;
        if (offset % quantum != 0)
        {
            ++i;
            continue;
        }

        // The first k > i whose beats i..k reach the quantum.
        const auto reach = std::lower_bound (sums.begin() + i + 2, sums.end(), sums[(size_t) i] + quantum);
        // No reach means the rest of the measure is shorter than the quantum.
        if (reach == sums.end())
        {
            ++i;
            continue;
        }
        const int k = (int) (reach - sums.begin()) - 1;
        // Overshooting the quantum means the beats cross a boundary, so no group starts at i.
        if (*reach - sums[(size_t) i] > quantum)
        {
            ++i;
            continue;
        }

        auto& first = beats[(size_t) i];
        auto& last = beats[(size_t) k];
        const bool eighthSwing = quantum == 960 && feel == 1 && fullTicks (first) == 480 && fullTicks (last) == 480;
        const bool sixteenthSwing = quantum == 480 && feel == 2 && fullTicks (first) == 240 && fullTicks (last) == 240;
        // Equal halves under the matching feel are marked as a swung pair: 480 + 480 in 960 for
        // feel 1, and 240 + 240 in 480 for feel 2.
        if (eighthSwing || sixteenthSwing)
        {
            first.swingPair = 1;
            last.swingPair = 2;
        }
        // With quantum 960 over a denominator of 480 ticks, the pass only marks swing and beams
        // nothing.
        if (! (quantum == 960 && denominatorTicks == 480))
            beamBeats (measure, i, k);
        i = k + 1;
    }
}

void VKGP3Reader::beamMeasure (VKTabMeasure& measure)
{
    auto& beats = measure.beats;
    const int n = (int) beats.size();

    if (n >= 2)
    {
        const auto baseSums = runningSums (beats, [] (const VKTabBeat& b) { return b.voices[0].duration.getBaseTicks(); });
        const auto base = [&] (int k) { return baseSums[(size_t) k + 1] - baseSums[(size_t) k]; };

        int i = 0;
        while (i < n - 1)
        {
            const auto& d = beats[(size_t) i].voices[0].duration;
            // A beat with tupletEnters 1 lies outside any tuplet.
            if (d.tupletEnters == 1)
            {
                ++i;
                continue;
            }

            // j ends the run of following beats with the same tuplet ratio.
            int j = i;
            while (j + 1 < n && beats[(size_t) j + 1].voices[0].duration.tupletEnters == d.tupletEnters
                   && beats[(size_t) j + 1].voices[0].duration.tupletTimes == d.tupletTimes)
                ++j;

            if (j > i)
            {
                // Inside the run, beats are beamed in chunks whose base ticks sum to exactly c,
                // each chunk starting on a multiple of c from the run's start. The smallest chunk
                // size goes first.
                for (const int c : { 120, 240, 480, 960 })
                {
                    int l = i;
                    while (l < j)
                    {
                        if ((baseSums[(size_t) l] - baseSums[(size_t) i]) % c != 0)
                        {
                            ++l;
                            continue;
                        }
                        int64_t total = base (l);
                        int m = l;
                        while (total < c && m < j)
                            total += base (++m);
                        if (total == c)
                        {
                            beamBeats (measure, l, m);
                            l = m + 1;
                        }
                        else
                        {
                            ++l;
                        }
                    }
                }
            }

            // The group is recorded even for a lone beat, where j equals i.
            measure.tupletGroups.push_back ({ i, j });
            i = j + 1;
        }
    }

    const auto& signature = measure.header.timeSignature;
    const int64_t c = signature.denominator.getTicks();
    // Quanta double from 120 up to the denominator's ticks: for 480 the passes are 120, 240 and
    // 480.
    if (c >= 120)
        for (int64_t quantum = 120; quantum <= c; quantum *= 2)
            beamByQuantize (measure, (int) quantum);

    // In 6/8 and 12/8, beats are also grouped by 1440 ticks, and under triplet feel 1 by 960 as
    // well.
    if (signature.denominator.value == 8 && (signature.numerator == 6 || signature.numerator == 12))
    {
        beamByQuantize (measure, 1440);
        if (measure.header.tripletFeel == 1)
            beamByQuantize (measure, 960);
    }
}
