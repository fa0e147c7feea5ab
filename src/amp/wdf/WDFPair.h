#pragma once

#include "amp/StereoDouble.h"
#include "amp/wdf/WDF.h"

#include <type_traits>

// Two trees of one type (a stereo pair's left and right circuits) stepped together: each wave of
// both is computed as one two-lane double value (StereoDouble), left in the low lane, right in the
// high. Every lane does the very operations of the element's own one-tree pass in the same order
// (no fused multiply-add), so each tree's waves stay exactly what its own pass gives.
namespace wdf_pair
{
using Waves = StereoDouble::Pair;
using StereoDouble::add;
using StereoDouble::load;
using StereoDouble::mul;
using StereoDouble::store;
using StereoDouble::sub;

inline Waves negate (Waves w) noexcept { return StereoDouble::neg (w); }

// Both sides' samples as waves, and each side's lane back.
inline Waves pack (float left, float right) noexcept { return StereoDouble::make ((double) left, (double) right); }
inline double leftOf (Waves w) noexcept { return StereoDouble::left (w); }
inline double rightOf (Waves w) noexcept { return StereoDouble::right (w); }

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
    const Waves b = negate (add (bl, br));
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
    const Waves al = sub (bl, mul (gamma, add (add (wave, bl), br)));
    incident (*l.left, *r.left, al);
    incident (*l.right, *r.right, negate (add (wave, al)));
}

template <typename Left, typename Right>
forcedinline Waves reflected (Parallel<Left, Right>& l, Parallel<Left, Right>& r) noexcept
{
    const Waves bl = reflected (*l.left, *r.left);
    const Waves br = reflected (*l.right, *r.right);
    const Waves gamma = load (l.gamma, r.gamma);
    const Waves b = add (bl, mul (gamma, sub (br, bl)));
    store (b, l.b, r.b);
    return b;
}

template <typename Left, typename Right>
forcedinline void incident (Parallel<Left, Right>& l, Parallel<Left, Right>& r, Waves wave) noexcept
{
    store (wave, l.a, r.a);
    const Waves diff = sub (load (l.right->b, r.right->b), load (l.left->b, r.left->b));
    const Waves gamma = load (l.gamma, r.gamma);
    const Waves al = add (wave, mul (gamma, diff));
    incident (*l.left, *r.left, al);
    incident (*l.right, *r.right, sub (al, diff));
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
    const Waves wave = sub (load (sourceL.twoE, sourceR.twoE), bt);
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
//==============================================================================
// A block's copy of two trees side by side: every node's waves (and its gamma, loaded once) as one
// two-lane value per port, so a block's samples run on packed values alone, with no packing into
// and out of the sides' own nodes and no pointer loads per node. gather copies both trees in at the
// start of a block, scatter writes the waves back at its end; the per-lane arithmetic is exactly
// the reflected/incident passes above.
namespace packed_detail
{
template <typename Left, typename Right> Serie<Left, Right>& kindOf (Serie<Left, Right>&);
template <typename Left, typename Right> Parallel<Left, Right>& kindOf (Parallel<Left, Right>&);
TerminatedResistor& kindOf (TerminatedResistor&);
TerminatedCapacitor& kindOf (TerminatedCapacitor&);
ResVoltageSource& kindOf (ResVoltageSource&);
} // namespace packed_detail

// The element (or adaptor) kind a node type is: sub-networks that derive from an adaptor are it.
template <typename Node>
using KindOf = std::remove_reference_t<decltype (packed_detail::kindOf (std::declval<Node&>()))>;

template <typename Kind>
struct Packed;

template <typename Node>
using PackedOf = Packed<KindOf<Node>>;

// A port's two waves.
struct PackedPort
{
    Waves a, b;

    Waves voltage() const noexcept { return mul (StereoDouble::splat (0.5), add (a, b)); }
    void gather (const WDF& l, const WDF& r) noexcept
    {
        a = load (l.a, r.a);
        b = load (l.b, r.b);
    }
    void scatter (WDF& l, WDF& r) const noexcept
    {
        store (a, l.a, r.a);
        store (b, l.b, r.b);
    }
    // This node's copy when l (the left tree's node) is target.
    const PackedPort* find (const WDF& l, const WDF* target) const noexcept { return &l == target ? this : nullptr; }
    void incident (Waves w) noexcept { a = w; }
};

template <>
struct Packed<TerminatedResistor> : PackedPort
{
    Waves reflected() const noexcept { return b; }
};

template <>
struct Packed<TerminatedCapacitor> : PackedPort
{
    Waves reflected() noexcept { return b = a; }
};

template <>
struct Packed<ResVoltageSource> : PackedPort
{
    Waves Vs;

    void gather (const ResVoltageSource& l, const ResVoltageSource& r) noexcept
    {
        PackedPort::gather (l, r);
        Vs = load (l.Vs, r.Vs);
    }
    void scatter (ResVoltageSource& l, ResVoltageSource& r) const noexcept
    {
        PackedPort::scatter (l, r);
        store (Vs, l.Vs, r.Vs);
    }
    Waves reflected() noexcept { return b = Vs; }
};

template <typename Adaptor, typename Left, typename Right>
struct PackedAdaptor : PackedPort
{
    PackedOf<Left> left;
    PackedOf<Right> right;
    Waves gamma;

    void gather (const Adaptor& l, const Adaptor& r) noexcept
    {
        PackedPort::gather (l, r);
        gamma = load (l.gamma, r.gamma);
        left.gather (*l.left, *r.left);
        right.gather (*l.right, *r.right);
    }
    void scatter (Adaptor& l, Adaptor& r) const noexcept
    {
        PackedPort::scatter (l, r);
        left.scatter (*l.left, *r.left);
        right.scatter (*l.right, *r.right);
    }
    const PackedPort* find (const Adaptor& l, const WDF* target) const noexcept
    {
        if (&l == target)
            return this;
        if (const auto* found = left.find (*l.left, target))
            return found;
        return right.find (*l.right, target);
    }
};

template <typename Left, typename Right>
struct Packed<Serie<Left, Right>> : PackedAdaptor<Serie<Left, Right>, Left, Right>
{
    forcedinline Waves reflected() noexcept
    {
        const Waves bl = this->left.reflected();
        const Waves br = this->right.reflected();
        return this->b = negate (add (bl, br));
    }
    forcedinline void incident (Waves wave) noexcept
    {
        this->a = wave;
        const Waves bl = this->left.b;
        const Waves br = this->right.b;
        const Waves al = sub (bl, mul (this->gamma, add (add (wave, bl), br)));
        this->left.incident (al);
        this->right.incident (negate (add (wave, al)));
    }
};

template <typename Left, typename Right>
struct Packed<Parallel<Left, Right>> : PackedAdaptor<Parallel<Left, Right>, Left, Right>
{
    forcedinline Waves reflected() noexcept
    {
        const Waves bl = this->left.reflected();
        const Waves br = this->right.reflected();
        return this->b = add (bl, mul (this->gamma, sub (br, bl)));
    }
    forcedinline void incident (Waves wave) noexcept
    {
        this->a = wave;
        const Waves diff = sub (this->right.b, this->left.b);
        const Waves al = add (wave, mul (this->gamma, diff));
        this->left.incident (al);
        this->right.incident (sub (al, diff));
    }
};

// Two passive trees under their ideal sources, packed for a block.
template <typename Top>
struct PackedDrive
{
    PackedOf<Top> top;
    Waves twoE, ascending, descending;

    void gather (const IdealVoltageSource& sourceL, const Top& topL, const IdealVoltageSource& sourceR, const Top& topR) noexcept
    {
        top.gather (topL, topR);
        twoE = load (sourceL.twoE, sourceR.twoE);
        ascending = load (sourceL.ascendingWaves[0], sourceR.ascendingWaves[0]);
        descending = load (sourceL.descendingWaves[0], sourceR.descendingWaves[0]);
    }
    void scatter (IdealVoltageSource& sourceL, Top& topL, IdealVoltageSource& sourceR, Top& topR) const noexcept
    {
        top.scatter (topL, topR);
        store (twoE, sourceL.twoE, sourceR.twoE);
        store (ascending, sourceL.ascendingWaves[0], sourceR.ascendingWaves[0]);
        store (descending, sourceL.descendingWaves[0], sourceR.descendingWaves[0]);
    }
    // One sample: E of each side in.
    forcedinline void drive (Waves e) noexcept
    {
        twoE = mul (StereoDouble::splat (2.0), e);
        ascending = top.reflected();
        descending = sub (twoE, ascending);
        top.incident (descending);
    }
};

namespace packed_detail
{
template <typename Root, typename Grid, typename Cathode, typename Plate>
WDFTreeThree<Root, Grid, Cathode, Plate>& treeOf (WDFTreeThree<Root, Grid, Cathode, Plate>&);
} // namespace packed_detail

// The triode tree a stage is.
template <typename Stage>
using TreeOf = std::remove_reference_t<decltype (packed_detail::treeOf (std::declval<Stage&>()))>;

// Two triode stages' trees packed for a block; the triodes solve each side in their own roots.
template <typename Tree>
struct PackedTreeThree
{
    PackedOf<typename Tree::GridType> grid;
    PackedOf<typename Tree::CathodeType> cathode;
    PackedOf<typename Tree::PlateType> plate;

    void gather (const Tree& l, const Tree& r) noexcept
    {
        grid.gather (*l.grid, *r.grid);
        cathode.gather (*l.cathode, *r.cathode);
        plate.gather (*l.plate, *r.plate);
    }
    void scatter (Tree& l, Tree& r) const noexcept
    {
        grid.scatter (*l.grid, *r.grid);
        cathode.scatter (*l.cathode, *r.cathode);
        plate.scatter (*l.plate, *r.plate);
    }
    const PackedPort* find (const Tree& l, const WDF* target) const noexcept
    {
        if (const auto* found = grid.find (*l.grid, target))
            return found;
        if (const auto* found = cathode.find (*l.cathode, target))
            return found;
        return plate.find (*l.plate, target);
    }
    // One sample, as cycle<true> does on the trees themselves; the caller has set grid.Vs.
    forcedinline void cycle (typename Tree::RootType& rootL, typename Tree::RootType& rootR) noexcept
    {
        const Waves g = grid.reflected();
        const Waves k = cathode.reflected();
        const Waves p = plate.reflected();
        store (g, rootL.ascendingWaves[0], rootR.ascendingWaves[0]);
        store (k, rootL.ascendingWaves[1], rootR.ascendingWaves[1]);
        store (p, rootL.ascendingWaves[2], rootR.ascendingWaves[2]);
        const double xl[3] = { leftOf (k), leftOf (p), leftOf (g) };
        const double xr[3] = { rightOf (k), rightOf (p), rightOf (g) };
        Tree::RootType::processTogether (rootL, rootR, xl, xr);
        grid.incident (load (rootL.descendingWaves[0], rootR.descendingWaves[0]));
        cathode.incident (load (rootL.descendingWaves[1], rootR.descendingWaves[1]));
        plate.incident (load (rootL.descendingWaves[2], rootR.descendingWaves[2]));
    }
};
} // namespace wdf_pair
