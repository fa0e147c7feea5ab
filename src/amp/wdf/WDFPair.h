#pragma once

#include "amp/wdf/WDF.h"

#include <emmintrin.h>

// Two trees of one type (a stereo pair's left and right circuits) stepped together: each wave of
// both is computed in one two-lane double instruction, left in the low lane, right in the high.
// Every lane does the very operations of the element's own one-tree pass in the same order (no
// fused multiply-add), so each tree's waves stay exactly what its own pass gives.
namespace wdf_pair
{
using Waves = __m128d;

inline Waves load (const double& left, const double& right) noexcept
{
    return _mm_loadh_pd (_mm_load_sd (&left), &right);
}

inline void store (Waves w, double& left, double& right) noexcept
{
    _mm_storel_pd (&left, w);
    _mm_storeh_pd (&right, w);
}

inline Waves negate (Waves w) noexcept { return _mm_xor_pd (w, _mm_set1_pd (-0.0)); }

//==============================================================================
// Leaves
inline Waves reflected (TerminatedResistor& l, TerminatedResistor& r) noexcept { return load (l.b, r.b); }
inline void incident (TerminatedResistor& l, TerminatedResistor& r, Waves w) noexcept { store (w, l.a, r.a); }

inline Waves reflected (TerminatedCapacitor& l, TerminatedCapacitor& r) noexcept
{
    const Waves b = load (l.a, r.a);
    store (b, l.b, r.b);
    return b;
}
inline void incident (TerminatedCapacitor& l, TerminatedCapacitor& r, Waves w) noexcept { store (w, l.a, r.a); }

inline Waves reflected (ResVoltageSource& l, ResVoltageSource& r) noexcept
{
    const Waves b = load (l.Vs, r.Vs);
    store (b, l.b, r.b);
    return b;
}
inline void incident (ResVoltageSource& l, ResVoltageSource& r, Waves w) noexcept { store (w, l.a, r.a); }

//==============================================================================
// Adaptors (and every element derived from one)
template <typename Left, typename Right>
forcedinline Waves reflected (Serie<Left, Right>& l, Serie<Left, Right>& r) noexcept;
template <typename Left, typename Right>
forcedinline void incident (Serie<Left, Right>& l, Serie<Left, Right>& r, Waves w) noexcept;
template <typename Left, typename Right>
forcedinline Waves reflected (Parallel<Left, Right>& l, Parallel<Left, Right>& r) noexcept;
template <typename Left, typename Right>
forcedinline void incident (Parallel<Left, Right>& l, Parallel<Left, Right>& r, Waves w) noexcept;

template <typename Left, typename Right>
forcedinline Waves reflected (Serie<Left, Right>& l, Serie<Left, Right>& r) noexcept
{
    const Waves bl = reflected (*l.left, *r.left);
    const Waves br = reflected (*l.right, *r.right);
    const Waves b = negate (_mm_add_pd (bl, br));
    store (b, l.b, r.b);
    return b;
}

template <typename Left, typename Right>
forcedinline void incident (Serie<Left, Right>& l, Serie<Left, Right>& r, Waves wave) noexcept
{
    store (wave, l.a, r.a);
    const Waves bl = load (l.left->b, r.left->b);
    const Waves br = load (l.right->b, r.right->b);
    const Waves gamma = load (l.gamma, r.gamma);
    const Waves al = _mm_sub_pd (bl, _mm_mul_pd (gamma, _mm_add_pd (_mm_add_pd (wave, bl), br)));
    incident (*l.left, *r.left, al);
    incident (*l.right, *r.right, negate (_mm_add_pd (wave, al)));
}

template <typename Left, typename Right>
forcedinline Waves reflected (Parallel<Left, Right>& l, Parallel<Left, Right>& r) noexcept
{
    const Waves bl = reflected (*l.left, *r.left);
    const Waves br = reflected (*l.right, *r.right);
    const Waves gamma = load (l.gamma, r.gamma);
    const Waves b = _mm_add_pd (bl, _mm_mul_pd (gamma, _mm_sub_pd (br, bl)));
    store (b, l.b, r.b);
    return b;
}

template <typename Left, typename Right>
forcedinline void incident (Parallel<Left, Right>& l, Parallel<Left, Right>& r, Waves wave) noexcept
{
    store (wave, l.a, r.a);
    const Waves diff = _mm_sub_pd (load (l.right->b, r.right->b), load (l.left->b, r.left->b));
    const Waves gamma = load (l.gamma, r.gamma);
    const Waves al = _mm_add_pd (wave, _mm_mul_pd (gamma, diff));
    incident (*l.left, *r.left, al);
    incident (*l.right, *r.right, _mm_sub_pd (al, diff));
}

//==============================================================================
// Roots

// One sample of two passive trees under their ideal sources: E of each in.
template <typename Top>
forcedinline void drive (IdealVoltageSource& sourceL, Top& topL, double eL, IdealVoltageSource& sourceR, Top& topR, double eR) noexcept
{
    sourceL.twoE = 2.0 * eL;
    sourceR.twoE = 2.0 * eR;
    const Waves bt = reflected (topL, topR);
    store (bt, sourceL.ascendingWaves[0], sourceR.ascendingWaves[0]);
    const Waves wave = _mm_sub_pd (load (sourceL.twoE, sourceR.twoE), bt);
    store (wave, sourceL.descendingWaves[0], sourceR.descendingWaves[0]);
    incident (topL, topR, wave);
}

// One sample of two triode stages' trees; each triode solves its own side. With tablesTogether
// the root type steps both roots in its processTogether (both table lookups in one pass), else
// in its processInTurn (one lookup after the other, which suits tables too large for the cache).
// The callers have written each input into its grid source.
template <bool tablesTogether = true, typename Root, typename Grid, typename Cathode, typename Plate>
forcedinline void cycle (WDFTreeThree<Root, Grid, Cathode, Plate>& l, WDFTreeThree<Root, Grid, Cathode, Plate>& r) noexcept
{
    auto& rootL = *l.root;
    auto& rootR = *r.root;
    store (reflected (*l.grid, *r.grid), rootL.ascendingWaves[0], rootR.ascendingWaves[0]);
    store (reflected (*l.cathode, *r.cathode), rootL.ascendingWaves[1], rootR.ascendingWaves[1]);
    store (reflected (*l.plate, *r.plate), rootL.ascendingWaves[2], rootR.ascendingWaves[2]);
    if constexpr (tablesTogether)
    {
        Root::processTogether (rootL, rootR);
    }
    else
    {
        Root::processInTurn (rootL, rootR);
    }
    incident (*l.grid, *r.grid, load (rootL.descendingWaves[0], rootR.descendingWaves[0]));
    incident (*l.cathode, *r.cathode, load (rootL.descendingWaves[1], rootR.descendingWaves[1]));
    incident (*l.plate, *r.plate, load (rootL.descendingWaves[2], rootR.descendingWaves[2]));
}
} // namespace wdf_pair
