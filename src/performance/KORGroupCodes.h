#pragma once

#include <cstdint>

// Sample-group codes of the guitar. A string articulation is a run of nine codes, the lowest
// string taking the run's highest code; a sound effect is a single code.
namespace KORGroupCode
{
inline constexpr bool within (int code, int lowest, int highest) noexcept { return code >= lowest && code <= highest; }

// The highest code of each run (string 0); string s plays top - s.
enum Top : int32_t
{
    hammerOn = 9,
    hammerOnAfterMute = 18,
    naturalHarmonic = 27,
    artificialHarmonic = 36,
    palmMute = 45,
    pullOff = 54,
    pullOffAfterMute = 63,
    accent = 72,
    releaseNoise = 82,
    legatoSlideDown = 94,
    slideIn = 105,
    slideOut = 115,
    legatoSlideUp = 129,
    sustain = 138,
    tap = 147
};

inline constexpr int32_t fretSound = 0;

inline constexpr bool isPalmMute (int code) noexcept { return within (code, 37, 45); }
inline constexpr bool isSustain (int code) noexcept { return within (code, 130, 138); }
inline constexpr bool isSlideOut (int code) noexcept { return within (code, 107, 115); }
inline constexpr bool isSlideIn (int code) noexcept { return within (code, 97, 105); }
inline constexpr bool isAccent (int code) noexcept { return within (code, 64, 72); }
inline constexpr bool isLegatoSlideUp (int code) noexcept { return within (code, 121, 129); }
inline constexpr bool isLegatoSlideDown (int code) noexcept { return within (code, 86, 94); }
// Hammer-ons (plain and after a muted note) and pull-offs (plain, open taps, after a mute): the
// samples whose pick attack is missing, so their start waits for the sample start time.
inline constexpr bool isHammerOrPull (int code) noexcept { return within (code, 1, 18) || within (code, 46, 63); }
// Plain hammer-ons and pull-offs, which stop the string they replace.
inline constexpr bool isPlainHammerOrPull (int code) noexcept { return within (code, 1, 9) || within (code, 46, 54); }
inline constexpr bool isLegatoCode (int code) noexcept
{
    return isHammerOrPull (code) || isLegatoSlideDown (code) || isLegatoSlideUp (code);
}
// A legato after a muted or hammered note takes the "after mute" samples.
inline constexpr bool followsMutedNote (int code) noexcept
{
    return within (code, 10, 18) || isPalmMute (code) || within (code, 55, 63);
}

inline constexpr bool isSoundEffect (int code) noexcept
{
    return code == 0 || code == 73 || code == 83 || code == 84 || code == 85 || code == 106 || within (code, 116, 120)
           || code == 148 || code == 149;
}
inline constexpr bool isStringSound (int code) noexcept { return ! isSoundEffect (code); }

// The group of the repetition counters of cycle plus.
inline constexpr int cycleGroup (int code) noexcept
{
    if (isPalmMute (code)) return 1;
    if (within (code, 28, 36)) return 2;
    if (isAccent (code)) return 3;
    if (isSlideIn (code)) return 4;
    if (within (code, 1, 18)) return 5;
    if (within (code, 46, 63)) return 6;
    if (isLegatoSlideUp (code)) return 7;
    if (isLegatoSlideDown (code)) return 8;
    return 0;
}
} // namespace KORGroupCode
