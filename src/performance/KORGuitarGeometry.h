#pragma once

#include <algorithm>
#include <cstdint>

// The nine-string neck as every part of the guitar sees it. Engine string indices run 0..8 from
// the lowest string; texts and settings number the strings 1..9 from the highest.

inline constexpr int32_t OPEN_STRING_NOTES[9] = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };

namespace KORGuitar
{
inline constexpr int numStrings = 9;
inline constexpr int numFrets = 24;

// The one conversion between engine indices and the numbers users see.
inline constexpr int stringNumberOfIndex (int index) noexcept { return numStrings - index; }
inline constexpr int stringIndexOfNumber (int number) noexcept { return numStrings - number; }

// The articulation codes the key switches select and riffs, tabs and states store.
enum Articulation : int32_t
{
    sustain = 151,
    naturalHarmonic = 152,
    palmMute = 153,
    sustainPalmMute = 154,
    slideInOut = 155,
    legatoSlide = 156,
    hammerOnPullOff = 157,
    tap = 158
};

// The hand never moves past this fret: the window above it still reaches fret 24.
inline constexpr int positionLimit (int capoLogic) noexcept { return capoLogic == 0 ? 14 : 20; }
// Frets the hand covers above the position.
inline constexpr int windowWidth (int capoLogic) noexcept { return capoLogic == 0 ? 10 : 4; }

// Where the hand goes when asked for `requested`: never below the capo, never past the limit.
inline constexpr int clampPosition (int requested, int capo, int capoLogic) noexcept
{
    return requested < capo ? capo : std::min (requested, positionLimit (capoLogic));
}
} // namespace KORGuitar
