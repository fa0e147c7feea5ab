#pragma once

#include <cstdint>
#include <cstring>

// Logarithms and powers of two for the saturation curves' per-sample work: inline, without
// branches or library calls, so the compiler runs several samples per instruction
// in a loop over a block (the float forms; the double logarithm reads a small table). The double
// forms agree with the library's to about 1e-15, the float forms to a few units in a float's
// last place.
namespace VKFastMath
{
constexpr double ln2 = 0.693147180559945309417;

namespace Detail
{
// ln c and 1 / c at the centres c = 1 + (j + 1/2) / 128 of the 128 spans of [1, 2), worked out
// when compiling (ln c = 2 atanh ((c - 1) / (c + 1)), summed until the terms vanish).
struct LnSpans
{
    double inverse[128], log[128];

    constexpr LnSpans() : inverse(), log()
    {
        for (int j = 0; j < 128; ++j)
        {
            const double c = 1.0 + (j + 0.5) / 128.0;
            const double s = (c - 1.0) / (c + 1.0);
            double term = s, sum = 0.0;
            for (int odd = 1; odd < 80; odd += 2, term *= s * s)
                sum += term / odd;
            inverse[j] = 1.0 / c;
            log[j] = 2.0 * sum;
        }
    }
};
constexpr LnSpans lnSpans;
} // namespace Detail

// Natural logarithm of a positive, finite, normal x.
inline double ln (double x) noexcept
{
    // x = 2^k * z with z in [1, 2), z = c (1 + r) for the centre c of z's span, |r| < 1/255.
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const auto k = (double) ((int) (bits >> 52) - 1023);
    const auto span = (int) ((bits >> 45) & 127);
    const std::uint64_t zBits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double z;
    std::memcpy (&z, &zBits, sizeof z);
    const double r = z * Detail::lnSpans.inverse[span] - 1.0;

    // ln (1 + r) by its series to r^5 (the first term left out is below 1e-15).
    const double series = r * (1.0 + r * (-1.0 / 2.0 + r * (1.0 / 3.0 + r * (-1.0 / 4.0 + r * (1.0 / 5.0)))));
    return k * ln2 + Detail::lnSpans.log[span] + series;
}

// Decibels in one neper of amplitude: 20 / ln 10.
constexpr double decibelsPerNeper = 20.0 / 2.302585092994045684018;

// 20 log10 (x) of a positive, finite, normal x.
inline double decibels (double x) noexcept { return ln (x) * decibelsPerNeper; }

// log2 (x) of a positive, finite, normal x given by its bits, to float precision.
inline float log2OfBits (std::uint32_t bits) noexcept
{
    const std::uint32_t mantissa = bits & 0x007fffffu;
    const std::uint32_t high = mantissa > 0x3504f3u ? 1 : 0;
    const std::uint32_t zBits = mantissa | ((0x7fu - high) << 23);
    float z;
    std::memcpy (&z, &zBits, sizeof z);
    const auto k = (float) ((std::int32_t) ((bits >> 23) + high) - 127);

    // x = 2^k * z with z in [sqrt(1/2), sqrt(2)); ln z = 2 atanh (s), s = (z - 1) / (z + 1),
    // |s| < 0.1716, by the odd series to s^9 (the first term left out is below 1e-8).
    const float s = (z - 1.0f) / (z + 1.0f);
    const float s2 = s * s;
    const float series = 1.0f + s2 * (1.0f / 3.0f + s2 * (1.0f / 5.0f + s2 * (1.0f / 7.0f + s2 * (1.0f / 9.0f))));
    return k + (float) (2.0 / ln2) * s * series;
}

inline float log2 (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return log2OfBits (bits);
}

// The bits of |x| held between those of two positive floats; NaN comes out as hi. Positive
// floats order as their bits do, so this is a clamp in integers (no branch in a loop).
inline std::uint32_t clampedMagnitudeBits (float x, std::uint32_t lo, std::uint32_t hi) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const auto magnitude = (std::int32_t) (bits & 0x7fffffffu);
    const std::int32_t above = magnitude < (std::int32_t) lo ? (std::int32_t) lo : magnitude;
    return (std::uint32_t) (above > (std::int32_t) hi ? (std::int32_t) hi : above);
}

// 2^t for -126 < t < 126, to float precision.
inline float exp2 (float t) noexcept
{
    // t = n + f with n whole and |f| <= 1/2 (adding 1.5 * 2^23 rounds t and leaves n in the low
    // bits); 2^f = e^(f ln 2) by its Taylor series to the 7th power.
    constexpr float shifter = 12582912.0f;
    const float shifted = t + shifter;
    const float n = shifted - shifter;
    const float r = (t - n) * (float) ln2;
    const float p = 1.0f + r * (1.0f + r * (1.0f / 2.0f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f + r * (1.0f / 720.0f + r * (1.0f / 5040.0f)))))));
    std::uint32_t nBits;
    std::memcpy (&nBits, &shifted, sizeof nBits);
    const std::uint32_t scaleBits = (nBits + 127u) << 23;
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    return p * scale;
}
} // namespace VKFastMath
