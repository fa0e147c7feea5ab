#pragma once

#include <juce_core/juce_core.h>

#include "amp/StereoDouble.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// Plate-current tables of a triode stage: blocks of values over a regular grid of the three waves
// arriving at the triode, X0 cathode, X1 plate, X2 grid; a value is the plate-port current
// (amperes, negative while the tube conducts). A three-level search tree over the variables'
// ranges finds the block that holds a point; the block interpolates trilinearly.

// One block's grid as its caller states it: min, max, step of X0, X1, X2.
struct wdf_variables_ranges_of_triodecc
{
    float min0, max0, step0;
    float min1, max1, step1;
    float min2, max2, step2;

    // Grid points per variable, as the table writer counts them.
    int count (int variable) const noexcept;
};

// Where grid point j of a variable lies: the writer computes each value there and the reader
// interpolates between these points, so both use this one expression.
inline float triodeTableStep (float min, float max, int count) noexcept { return (max - min) / (float) (count - 1); }
inline float triodeTableGridPoint (int j, float step, float min) noexcept { return (float) j * step + min; }

using TriodeTableRanges = std::vector<wdf_variables_ranges_of_triodecc>;

// One block: its grid, its values (shared between copies) and the cell of the last lookup.
class triodecc_d3_interpolator
{
public:
    // values holds n0 * n1 * n2 floats, j2 fastest; every n is at least 2.
    triodecc_d3_interpolator (int n0, int n1, int n2, const float (&mins)[3], const float (&maxs)[3],
                              std::shared_ptr<const std::vector<float>> values);

    // A copy shares the values; its grids and cell cache are its own, starting at the first cell.
    triodecc_d3_interpolator (const triodecc_d3_interpolator& other);
    triodecc_d3_interpolator& operator= (const triodecc_d3_interpolator&) = delete;

    // Trilinear value at a point strictly inside the block (the tree's search guarantees it).
    // Runs for every sample of every triode stage, so it is defined below, where it inlines.
    inline double interpolate (double x0, double x1, double x2) noexcept;

    // The same for two blocks (a stereo pair's sides) at once: each side's cell is found as in its
    // own call, then both interpolations run in two-lane double instructions (SSE2; elsewhere one
    // after the other), every lane doing the very operations of interpolate() in the same order, so
    // each value is what its own call gives.
    static inline void interpolateTogether (triodecc_d3_interpolator& left, triodecc_d3_interpolator& right,
                                            const double (&xl)[3], const double (&xr)[3],
                                            double& valueL, double& valueR) noexcept;

    int size (int variable) const noexcept { return n[variable]; }
    float minimum (int variable) const noexcept { return mins[variable]; }
    float maximum (int variable) const noexcept { return maxs[variable]; }
    float step (int variable) const noexcept { return steps[variable]; }
    const std::shared_ptr<const std::vector<float>>& sharedValues() const noexcept { return values; }
    float value (int j0, int j1, int j2) const noexcept
    {
        return (*values)[((size_t) j0 * (size_t) n[1] + (size_t) j1) * (size_t) n[2] + (size_t) j2];
    }

private:
    void classifySides();
    void resetCache() noexcept;
    // Moves the cached cell to the one holding the point and returns the cell's first value.
    inline const float* locate (double x0, double x1, double x2) noexcept;
    // The trilinear value at a point of the cell locate() returned v for.
    inline double valueInCell (const float* v, double x0, double x1, double x2) const noexcept;
    // Per sample while the signal crosses cells: defined below, where they inline.
    inline void moveCell (int variable, double x) noexcept;
    inline void updateCellScale() noexcept;

    float mins[3], maxs[3], steps[3];
    // 1/(volume of the current cell). The cell's edges are float grid points, so its sides can
    // differ from the steps by a rounding of the larger coordinate; normalising by the steps would
    // scale every value by up to a few parts in 10^4 and step at every cell border.
    double cellScale;
    // The cells' sides take few distinct values per variable: each cell's side is known by its
    // class, and the reciprocal volumes of all class combinations are computed once, the same
    // expression as a division per cell move would give. Empty when there are too many.
    std::vector<unsigned char> sideClass[3];
    int sideClasses[3] = { 0, 0, 0 };
    std::vector<double> inverseVolumes;
    int cell[3];
    double lo[3], hi[3];
    float inverseSteps[3];
    std::vector<float> grids[3];
    int n[3];
    std::shared_ptr<const std::vector<float>> values;
};

// A node of the search tree. The stage owns the root (level 0); the root's children hold X0
// ranges, theirs X1 ranges, theirs X2 ranges and one block each.
class interpolator3d_node
{
public:
    interpolator3d_node() = default;
    interpolator3d_node (float lo, float hi, float step, int level);

    // Deep copies of the tree whose blocks share the source's values.
    interpolator3d_node (const interpolator3d_node& other);
    interpolator3d_node& operator= (const interpolator3d_node& other);

    // Reads a table file and adds its blocks. A path that is no regular file loads nothing; a bad
    // marker, a refused header or a short block ends reading with the blocks read so far.
    // Returns the number of blocks added.
    int loadTable (const juce::String& path);
    // The same from a stream positioned at the table's start.
    int loadTable (juce::InputStream& in);

    // Inserts a block, taking ownership; a block with the same ranges is replaced.
    void addInterpolator (std::unique_ptr<triodecc_d3_interpolator> block);

    // The child whose range strictly contains x (relative tolerance of one float epsilon), or
    // nullptr. lastIndex is the index of the last child to consider.
    static inline interpolator3d_node* findNode (const std::vector<std::unique_ptr<interpolator3d_node>>& children,
                                                 int lastIndex, float x) noexcept;

    // The plate-port current at (a_k, a_p, a_g), or false when no block holds the point or the
    // cell touches a point the table builder could not solve. Per sample: defined below.
    inline bool lookup (double x0, double x1, double x2, double& current) noexcept;

    // The block holding the point, or nullptr.
    inline triodecc_d3_interpolator* findBlock (double x0, double x1, double x2) noexcept;

    // The same, tried first against the block the last search of this root found: while the
    // signal stays in one block no search runs. Only a block whose ranges overlap none of their
    // siblings' is remembered, so whatever block it gives is the one the search would find.
    inline triodecc_d3_interpolator* findBlockFromLast (double x0, double x1, double x2) noexcept;

    // lookup() of two trees (a stereo pair's sides) done together; okL/okR are each side's result.
    static inline void lookupTogether (interpolator3d_node& left, interpolator3d_node& right,
                                       const double (&xl)[3], const double (&xr)[3],
                                       double& currentL, double& currentR, bool& okL, bool& okR) noexcept;

    bool isEmpty() const noexcept { return children.empty(); }
    const std::vector<std::unique_ptr<interpolator3d_node>>& getChildren() const noexcept { return children; }
    triodecc_d3_interpolator* getBlock() const noexcept { return block.get(); }
    int getNumBlocks() const noexcept;
    void clear() noexcept { children.clear(); block.reset(); lastBlock = nullptr; }

    void sort();

    float lo = 0.0f, hi = 0.0f, step = 0.0f;

private:
    // x lies above edge by more than one float epsilon relative to the larger magnitude.
    static bool above (float x, float edge) noexcept
    {
        return x - edge > edgeTolerance * std::max (std::fabs (x), std::fabs (edge));
    }
    static bool inside (float x, float rangeLo, float rangeHi) noexcept
    {
        return above (x, rangeLo) && rangeHi - x > edgeTolerance * std::max (std::fabs (x), std::fabs (rangeHi));
    }
    static bool inside (float x, const interpolator3d_node& c) noexcept { return inside (x, c.lo, c.hi); }
    static constexpr float edgeTolerance = 1.1920929e-7f;

    // findBlock() that remembers the block it finds and its three ranges (or forgets the last).
    triodecc_d3_interpolator* searchAndRemember (const float (&x)[3]) noexcept;

    std::vector<std::unique_ptr<interpolator3d_node>> children;
    std::unique_ptr<triodecc_d3_interpolator> block;
    int level = 0;
    // The block of the last search from this node and the ranges of X0, X1, X2 that led to it.
    triodecc_d3_interpolator* lastBlock = nullptr;
    float lastLo[3] = { 0.0f, 0.0f, 0.0f }, lastHi[3] = { 0.0f, 0.0f, 0.0f };
};

//==============================================================================
void triodecc_d3_interpolator::updateCellScale() noexcept
{
    if (! inverseVolumes.empty())
    {
        cellScale = inverseVolumes[((size_t) sideClass[0][(size_t) cell[0]] * (size_t) sideClasses[1]
                                    + sideClass[1][(size_t) cell[1]]) * (size_t) sideClasses[2]
                                   + sideClass[2][(size_t) cell[2]]];
        return;
    }
    cellScale = 1.0 / ((hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]));
}

void triodecc_d3_interpolator::moveCell (int k, double x) noexcept
{
    // A value within a hair of the upper edge can round to the last grid index; clamp it to the
    // last cell.
    const double position = std::floor ((x - (double) mins[k]) * (double) inverseSteps[k]);
    const int c = (int) std::clamp (position, 0.0, (double) (n[k] - 2));
    cell[k] = c;
    lo[k] = grids[k][(size_t) c];
    hi[k] = grids[k][(size_t) c + 1];
}

forcedinline const float* triodecc_d3_interpolator::locate (double x0, double x1, double x2) noexcept
{
    const double x[3] = { x0, x1, x2 };
    bool moved = false;
    for (int k = 0; k < 3; ++k)
    {
        if (x[k] < lo[k] || x[k] > hi[k])
        {
            moveCell (k, x[k]);
            moved = true;
        }
    }
    if (moved)
        updateCellScale();

    const size_t stride1 = (size_t) n[2];
    const size_t stride0 = (size_t) n[1] * stride1;
    const float* v = values->data() + (size_t) cell[0] * stride0 + (size_t) cell[1] * stride1 + (size_t) cell[2];
    if (moved)
    {
        // The signal moves on to a neighbouring cell more often than not, and the rows of the
        // cells next to this one along X0 and X1 lie far apart in the values: fetch them now.
        const float* v01 = v + stride1;
        const float* v10 = v + stride0;
        const float* v11 = v10 + stride1;
        const float* ahead[] = { v - stride0, v01 - stride0, v10 + stride0, v11 + stride0,
                                 v - stride1, v10 - stride1, v01 + stride1, v11 + stride1 };
        for (const float* p : ahead)
            __builtin_prefetch (p);
    }
    return v;
}

double triodecc_d3_interpolator::interpolate (double x0, double x1, double x2) noexcept
{
    return valueInCell (locate (x0, x1, x2), x0, x1, x2);
}

forcedinline double triodecc_d3_interpolator::valueInCell (const float* v, double x0, double x1, double x2) const noexcept
{
    const double p0 = hi[0] - x0, m0 = x0 - lo[0];
    const double p1 = hi[1] - x1, m1 = x1 - lo[1];
    const double p2 = hi[2] - x2, m2 = x2 - lo[2];

    const size_t stride1 = (size_t) n[2];
    const size_t stride0 = (size_t) n[1] * stride1;
    const float* v01 = v + stride1;
    const float* v10 = v + stride0;
    const float* v11 = v10 + stride1;

    return cellScale * (p0 * p1 * (p2 * v[0] + m2 * v[1])
                    + p0 * m1 * (p2 * v01[0] + m2 * v01[1])
                    + m0 * p1 * (p2 * v10[0] + m2 * v10[1])
                    + m0 * m1 * (p2 * v11[0] + m2 * v11[1]));
}

forcedinline void triodecc_d3_interpolator::interpolateTogether (triodecc_d3_interpolator& l, triodecc_d3_interpolator& r,
                                                    const double (&xl)[3], const double (&xr)[3],
                                                    double& valueL, double& valueR) noexcept
{
    const float* vl = l.locate (xl[0], xl[1], xl[2]);
    const float* vr = r.locate (xr[0], xr[1], xr[2]);
#if ! GRW_STEREO_DOUBLE_SSE2
    valueL = l.valueInCell (vl, xl[0], xl[1], xl[2]);
    valueR = r.valueInCell (vr, xr[0], xr[1], xr[2]);
#else
    const auto pair = [] (const double& a, const double& b) { return _mm_loadh_pd (_mm_load_sd (&a), &b); };
    __m128d p[3], m[3];
    for (int k = 0; k < 3; ++k)
    {
        const __m128d x = pair (xl[k], xr[k]);
        p[k] = _mm_sub_pd (pair (l.hi[k], r.hi[k]), x);
        m[k] = _mm_sub_pd (x, pair (l.lo[k], r.lo[k]));
    }

    const size_t strideL1 = (size_t) l.n[2], strideL0 = (size_t) l.n[1] * strideL1;
    const size_t strideR1 = (size_t) r.n[2], strideR0 = (size_t) r.n[1] * strideR1;
    // p2 * v[0] + m2 * v[1] of one row of both sides: each side's two neighbouring floats widened
    // together, then the sides' first and second values paired.
    const auto row = [&] (const float* a, const float* b)
    {
        const __m128d wa = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (a))));
        const __m128d wb = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (b))));
        return _mm_add_pd (_mm_mul_pd (p[2], _mm_unpacklo_pd (wa, wb)), _mm_mul_pd (m[2], _mm_unpackhi_pd (wa, wb)));
    };
    const __m128d r00 = row (vl, vr);
    const __m128d r01 = row (vl + strideL1, vr + strideR1);
    const __m128d r10 = row (vl + strideL0, vr + strideR0);
    const __m128d r11 = row (vl + strideL0 + strideL1, vr + strideR0 + strideR1);

    __m128d sum = _mm_mul_pd (_mm_mul_pd (p[0], p[1]), r00);
    sum = _mm_add_pd (sum, _mm_mul_pd (_mm_mul_pd (p[0], m[1]), r01));
    sum = _mm_add_pd (sum, _mm_mul_pd (_mm_mul_pd (m[0], p[1]), r10));
    sum = _mm_add_pd (sum, _mm_mul_pd (_mm_mul_pd (m[0], m[1]), r11));
    const __m128d value = _mm_mul_pd (pair (l.cellScale, r.cellScale), sum);
    _mm_storel_pd (&valueL, value);
    _mm_storeh_pd (&valueR, value);
#endif
}

interpolator3d_node* interpolator3d_node::findNode (const std::vector<std::unique_ptr<interpolator3d_node>>& c,
                                                    int lastIndex, float x) noexcept
{
    if (lastIndex < 0 || c.empty())
        return nullptr;

    int l = 0, h = std::min (lastIndex, (int) c.size() - 1);
    // A single range (the common case): being strictly inside it implies being within it.
    if (h == 0)
        return inside (x, *c[0]) ? c[0].get() : nullptr;
    for (;;)
    {
        if (x < c[(size_t) l]->lo || x > c[(size_t) h]->hi)
            return nullptr;
        if (l == h)
            return inside (x, *c[(size_t) l]) ? c[(size_t) l].get() : nullptr;
        if (h == l + 1)
        {
            if (inside (x, *c[(size_t) l]))
                return c[(size_t) l].get();
            return inside (x, *c[(size_t) h]) ? c[(size_t) h].get() : nullptr;
        }
        const int mid = (l + h) / 2;
        if (above (x, c[(size_t) mid]->lo))
            l = mid;
        else
            h = mid;
    }
}

forcedinline triodecc_d3_interpolator* interpolator3d_node::findBlock (double x0, double x1, double x2) noexcept
{
    const float x[3] = { (float) x0, (float) x1, (float) x2 };
    interpolator3d_node* node = this;
    for (int l = 0; l < 3; ++l)
    {
        node = findNode (node->children, (int) node->children.size() - 1, x[l]);
        if (node == nullptr)
            return nullptr;
    }
    return node->block.get();
}

forcedinline triodecc_d3_interpolator* interpolator3d_node::findBlockFromLast (double x0, double x1, double x2) noexcept
{
    const float x[3] = { (float) x0, (float) x1, (float) x2 };
    if (lastBlock != nullptr && inside (x[0], lastLo[0], lastHi[0]) && inside (x[1], lastLo[1], lastHi[1])
        && inside (x[2], lastLo[2], lastHi[2]))
        return lastBlock;
    return searchAndRemember (x);
}

bool interpolator3d_node::lookup (double x0, double x1, double x2, double& current) noexcept
{
    auto* block = findBlockFromLast (x0, x1, x2);
    if (block == nullptr)
        return false;

    const double value = block->interpolate (x0, x1, x2);
    // A point the builder could not solve is stored as NaN and spoils every cell around it.
    if (std::isnan (value))
        return false;
    current = value;
    return true;
}

forcedinline void interpolator3d_node::lookupTogether (interpolator3d_node& left, interpolator3d_node& right,
                                          const double (&xl)[3], const double (&xr)[3],
                                          double& currentL, double& currentR, bool& okL, bool& okR) noexcept
{
    auto* blockL = left.findBlock (xl[0], xl[1], xl[2]);
    auto* blockR = right.findBlock (xr[0], xr[1], xr[2]);
    if (blockL == nullptr || blockR == nullptr || blockL == blockR)
    {
        okL = left.lookup (xl[0], xl[1], xl[2], currentL);
        okR = right.lookup (xr[0], xr[1], xr[2], currentR);
        return;
    }
    double valueL, valueR;
    triodecc_d3_interpolator::interpolateTogether (*blockL, *blockR, xl, xr, valueL, valueR);
    okL = ! std::isnan (valueL);
    okR = ! std::isnan (valueR);
    if (okL)
        currentL = valueL;
    if (okR)
        currentR = valueR;
}

namespace TriodeTableFile
{
// File layout: int32 header 0, then per block the marker FE FE FE FE, int32 N0 N1 N2, float32
// min0 max0 min1 max1 min2 max2 and N0*N1*N2 float32 values (j2 fastest); little-endian.
constexpr juce::uint32 blockMarker = 0xFEFEFEFEu;
constexpr juce::int64 headerBytes = 4;
constexpr juce::int64 blockHeaderBytes = 40;

// The exact size a file computed from these ranges has.
juce::int64 expectedSize (const TriodeTableRanges& ranges);

// Empty when the file at path holds exactly the blocks of ranges (markers, counts, bounds and
// size), otherwise why not.
juce::String check (const juce::File& file, const TriodeTableRanges& ranges);

// Writes the blocks of ranges with valueAt (x0, x1, x2) at every grid point (the points the reader
// interpolates between). The file appears whole (a temporary file
// renamed on success) or not at all. Returns an empty string on success, otherwise why not.
juce::String write (const juce::File& file, const TriodeTableRanges& ranges,
                    const std::function<float (float, float, float)>& valueAt);
// The same bytes to a stream; false when a write failed.
bool write (juce::OutputStream& out, const TriodeTableRanges& ranges,
            const std::function<float (float, float, float)>& valueAt);
} // namespace TriodeTableFile
