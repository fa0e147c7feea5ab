#pragma once

#include <array>
#include <cstddef>

// The musical vocabulary every page and the riff engine share. An entry's position in its table
// is the value stored in riffs, presets and parameters, so entries are never reordered.

inline constexpr const char* NOTE_NAMES[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// The genres presets and riffs are filed under; the first is a new preset's category.
inline constexpr const char* CATEGORIES[] = { "Rock",    "Pop",         "Metal",     "Jazz",   "Blues",
                                              "Funk",    "Folk",        "R&B",       "Country", "Alternative",
                                              "Classical", "Reggae",    "Other" };
inline constexpr int numCategories = (int) (sizeof (CATEGORIES) / sizeof (CATEGORIES[0]));

inline constexpr const char* QUANTIZES[] = { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1" };
inline constexpr int numQuantizes = 7;
inline constexpr int defaultQuantize = 2;

// A name containing "Tri" selects the triplet grid.
inline constexpr const char* TIME_SIGNATURES[] = { "2/4",    "3/4", "4/4", "6/8", "4/4Tri", "3/4Tri",
                                                   "5/4",    "6/4", "7/4", "8/4", "8/4Tri" };
inline constexpr int numTimeSignatures = 11;
inline constexpr int defaultTimeSignature = 2;

inline constexpr const char* CHORD_TYPE_NAMES[] = { "Maj",  "min",  "7",     "M7",  "m7",  "sus2",   "sus4", "6",
                                                    "5",    "aug",  "dim",   "add9", "madd9", "m9",  "m11",  "M9",
                                                    "M7b5", "7#9",  "7b5",   "7b9", "7sus4", "9",    "13",   "dim7",
                                                    "m6",   "m7b5", "mM7",   "aug7", "7add11", "6/9", "User" };

inline constexpr const char* CHORD_POS_NAMES[] = { "1", "2", "3", "User" };

// What the riff grid prints inside a note.
inline constexpr const char* riffNoteDispTypes[] = { "Fret", "Pitch", "Pitch & Fret", "Velocity", "Duration", "Off Velocity" };

// The grid a riff's time signature and quantize index imply, at 480 ticks per quarter note.
namespace VKRiffGrid
{
inline constexpr int ticksPerQuarter = 480;

inline constexpr bool isValidTimeSignature (int index) { return index >= 0 && index < numTimeSignatures; }
inline constexpr bool isValidQuantize (int index) { return index >= 0 && index < numQuantizes; }

inline constexpr bool isTriplet (int timeSignature)
{
    return timeSignature == 4 || timeSignature == 5 || timeSignature == 10;
}

// The number of steps per measure does not change with the quantize index: a coarser grid only
// makes each step, and so the measure, longer.
inline constexpr int stepsPerMeasure (int timeSignature)
{
    constexpr int listed[] = { 8, 12, 16, 12, 12, 9 };
    if (timeSignature >= 0 && timeSignature <= 5)
        return listed[timeSignature];
    if (timeSignature >= 6 && timeSignature <= 9)
        return 4 * timeSignature - 4;
    return 24;
}

inline constexpr int stepTicks (int timeSignature, int quantize)
{
    return (isTriplet (timeSignature) ? 20 : 30) << quantize;
}
} // namespace VKRiffGrid

// A chord or scale template: the pitch classes above a root that belong to it.
struct VKScale
{
    static constexpr int numPresets = 120;
    static constexpr int diceDefaultPreset = 62; // "madd9"

    int id = 0;
    const char* name = "";
    std::array<bool, 12> notes {};

    // Row i has id i. Rows 47..119 are the templates the dice offers.
    static const std::array<VKScale, numPresets> scalePresets_;
};
