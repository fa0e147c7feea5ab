#pragma once

#include "tab/VKTabSong.h"

// The strip's own spacing on top of the readers': a beat whose marks (a grace before its number,
// a bend's label, a slide's stroke, a label beside the one before) would cover or touch what the
// beats and bar lines before it draw is moved right, with everything after it, until they stand
// clear. Beats with room keep their distances; the track grows by what was added.
namespace VKTabStripLayout
{
VKTabTrack widened (const VKTabTrack& track, bool fourStrings);
}
