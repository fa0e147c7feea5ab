#pragma once

#include "gui/tab/VKTabPainter.h"
#include "tab/VKTabSong.h"

// The strip's own spacing on top of the readers': a beat whose marks (a grace before its number,
// a bend's sign or amount, a slide's stroke, a chord name or label beside its neighbour's) would
// cover or touch what the beats and bar lines before it draw is moved right, with everything
// after it, until they stand clear; a strum's arrow keeps the beat before it further away than its
// own chord. Beats with room keep their distances; the track grows by what was added. A beat never
// moves for a mark over the staff that a row of its own clears instead.
//
// Then the marks above the staff that would touch another there (a label and a vibrato's wave, a
// whammy sign and an accent, a marker's name and a bend amount, a chord name over a marker's name,
// a beat text over a chord name or beside another) go to the rows over the staff
// (`VKTabLifts`): each to the lowest row, from its own up, where it touches nothing, whole rows at
// a time, marker names first, then triplet-feel signs, whammy signs, labels, trill signs, vibrato
// waves, chord names and beat texts. Where a mark stands above the strip's top, the strip gets
// rows there (`VKTabLifts::headroom`). Marks that touch nothing keep their rows.
namespace VKTabStripLayout
{
struct Strip
{
    VKTabTrack track;
    VKTabLifts lifts;
    // The columns each measure's marks and its beats' highlight reach (a long beat text or marker
    // name far past its measure), so that a paint of a few columns draws every measure reaching
    // into them, and only those.
    std::vector<juce::Range<int>> reach;
};

Strip laidOut (const VKTabTrack& track, bool fourStrings);
// The track alone, its beats moved right where they need room.
VKTabTrack widened (const VKTabTrack& track, bool fourStrings);
}
