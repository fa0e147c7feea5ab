#pragma once

#include "SampleSongs.h"

#include <cstdint>

namespace GrwTabWriter
{
// Songs written the way chord charts and many real songs are, made from a seed, for the tab
// page's layout check: chord names short and long over first beats and over eighths and
// sixteenths next to each other, beat texts from a word to a lyric line, markers from one letter
// to a line, repeats with first, second and shared endings, runs of triplet feel of both kinds,
// strummed let-ring chords, ghost and grace notes on the top string, and bends of two and three
// tones on neighbouring sixteenths. A Guitar Pro 5 file with a six- and a seven-string track and
// a GPX file with a nine-string track, "Chart<seed>"; the GPX file names no chords, as its reader
// reads none. Without chart marks, "Plain<seed>": the same beats, notes, effects and repeat signs
// with no chord names, beat texts, markers, endings or triplet feel, so that the readers lay every
// beat where they lay it in the chart song. The same seed gives the same bytes; a song of 16 bars
// or more holds every mark, the seed choosing where.
std::vector<SampleFile> chartSongs (uint32_t seed, bool chartMarks, int bars = 16);

// A strummed chord chart as songbooks have it, sixteen bars: open chords of five and six strings
// strummed in let-ring eighths, down on the beat and up between (now and then a quarter), a chord
// name at each change (two a bar), a lyric word on each bar's first beat, markers "Intro", "Verse",
// "Chorus" and "Outro" over repeat openings and on second endings, a verse and a chorus each
// repeated with first and second endings, and the chord before a bar of 3/8 held (tied) into it.
// "Strum<seed>" in Guitar Pro 5 (a six- and a seven-string track) and GPX (a nine-string track,
// without chord names); without chart marks "StrumPlain<seed>", the same beats and repeats with no
// chord names, lyrics, markers or endings.
std::vector<SampleFile> strummedChart (uint32_t seed, bool chartMarks);
} // namespace GrwTabWriter
