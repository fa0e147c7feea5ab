#pragma once

#include "tab/VKTabSong.h"

class VKRiffer;
struct VKRiff;

// Turns one measure of a tablature track into the riff being edited: the riff's notes are
// replaced, its name (marked unsaved), time signature, grid and length stay.
namespace VKTabConversion
{
// A beat's length in tab ticks (960 per quarter) from its first voice's duration; 0 when the
// duration names no length (value or tuplet numbers of 0 or less).
int beatTicks (const VKTabBeat& beat);

// Replaces the notes of the riffer's edited riff with measure `measureIndex` of `track`, laid out
// on the riffer's current grid, then records the edit (riffModified) once. A measure index
// outside the track gives an empty riff.
void convertMeasure (const VKTabTrack& track, int measureIndex, VKRiffer& riffer);
} // namespace VKTabConversion
