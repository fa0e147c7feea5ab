#pragma once

// Two doubles handled as one value: the left and right channels of a stereo filter, stepped
// together by one instruction where the processor has two-lane double arithmetic (SSE2 on x86; a
// compiler vector elsewhere). Every lane is computed exactly as the scalar code computes it (no fused
// multiply-add, same order), so a channel filtered as half of a pair comes out bit for bit as it
// does alone.
#if ! defined(GRW_PORTABLE_KERNELS) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
 #include <emmintrin.h>
 #define GRW_STEREO_DOUBLE_SSE2 1
#endif

namespace StereoDouble
{
#if GRW_STEREO_DOUBLE_SSE2
using Pair = __m128d;

inline Pair make (double left, double right) noexcept { return _mm_set_pd (right, left); }
inline Pair load (const double& left, const double& right) noexcept { return _mm_loadh_pd (_mm_load_sd (&left), &right); }
inline void store (Pair a, double& left, double& right) noexcept
{
    _mm_storel_pd (&left, a);
    _mm_storeh_pd (&right, a);
}
inline Pair splat (double v) noexcept { return _mm_set1_pd (v); }
inline Pair add (Pair a, Pair b) noexcept { return _mm_add_pd (a, b); }
inline Pair sub (Pair a, Pair b) noexcept { return _mm_sub_pd (a, b); }
inline Pair mul (Pair a, Pair b) noexcept { return _mm_mul_pd (a, b); }
inline Pair neg (Pair a) noexcept { return _mm_xor_pd (a, _mm_set1_pd (-0.0)); }
inline double left (Pair a) noexcept { return _mm_cvtsd_f64 (a); }
inline double right (Pair a) noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (a, a)); }
// A pair rounded to two floats.
inline void toFloats (Pair a, float& l, float& r) noexcept
{
    const __m128 f = _mm_cvtpd_ps (a);
    l = _mm_cvtss_f32 (f);
    r = _mm_cvtss_f32 (_mm_shuffle_ps (f, f, 1));
}
// Each lane rounded to float and widened again: the value a float buffer hands the next stage.
inline Pair roundedToFloats (Pair a) noexcept { return _mm_cvtps_pd (_mm_cvtpd_ps (a)); }
#else
// Elsewhere a two-lane vector of the compiler's own (GCC and Clang): each lane takes the scalar
// operation.
typedef double Pair __attribute__ ((vector_size (16)));

inline Pair make (double left, double right) noexcept { return Pair { left, right }; }
inline Pair load (const double& left, const double& right) noexcept { return Pair { left, right }; }
inline void store (Pair a, double& left, double& right) noexcept
{
    left = a[0];
    right = a[1];
}
inline Pair splat (double v) noexcept { return Pair { v, v }; }
inline Pair add (Pair a, Pair b) noexcept { return a + b; }
inline Pair sub (Pair a, Pair b) noexcept { return a - b; }
inline Pair mul (Pair a, Pair b) noexcept { return a * b; }
inline Pair neg (Pair a) noexcept { return -a; }
inline double left (Pair a) noexcept { return a[0]; }
inline double right (Pair a) noexcept { return a[1]; }
// Both lanes in one conversion: GCC 12's block vectoriser, given the two lanes' casts one by one
// inside the pipelined filter series, left the right lane unrounded.
typedef float FloatPair __attribute__ ((vector_size (8)));
inline void toFloats (Pair a, float& l, float& r) noexcept
{
    const FloatPair f = __builtin_convertvector (a, FloatPair);
    l = f[0];
    r = f[1];
}
inline Pair roundedToFloats (Pair a) noexcept { return __builtin_convertvector (__builtin_convertvector (a, FloatPair), Pair); }
#endif
} // namespace StereoDouble
