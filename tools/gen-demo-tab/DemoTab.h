#pragma once

#include "GpifWriter.h"

#include <cstdint>
#include <vector>

namespace GrwDemoTab
{
// A short song for the nine-string in its open tuning: a repeated riff with two endings, a
// marker, palm mutes, a hammer-on, a slide, a bend, let ring and a dead note.
GrwTabWriter::GpifSong song();
// The song as a compressed GPX file.
std::vector<uint8_t> gpxBytes();
} // namespace GrwDemoTab
