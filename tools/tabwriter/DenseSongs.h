#pragma once

#include "SampleSongs.h"

#include <cstdint>

namespace GrwTabWriter
{
// Songs crowded with marks, made from a seed, for the tab page's layout check: every note effect
// on every string (graces before close beats, bends of every type and amount on neighbouring
// strings, slides between two-digit frets, hammer-ons, ties, trills, tremolo picking, let ring,
// harmonics, dead and ghost notes, accents), frets 0 to 24, durations down to sixty-fourths, rests,
// markers and a repeat with an ending. A Guitar Pro 5 file with a six- and a seven-string track and a
// GPX file with a nine-string track; the same seed gives the same bytes.
std::vector<SampleFile> denseSongs (uint32_t seed, int bars = 24);
} // namespace GrwTabWriter
