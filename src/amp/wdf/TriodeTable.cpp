/*
 * Loads, checks and writes the plate-current tables of a triode stage, and builds the search tree
 * that holds their blocks. A stream is read one block at a time. Each header is validated before
 * its values are allocated, the values go into one shared vector, and the block is filed under its
 * X0, X1 and X2 ranges in a three-level tree. Each block computes its float grid points and the
 * reciprocal volumes of its cell-side combinations up front, so a lookup only indexes them. The
 * writer puts values at the same grid points the reader uses.
 */
#include "amp/wdf/TriodeTable.h"

#include "base/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Values are read and written as the host's floats in one go; the file format is little-endian.
#if JUCE_BIG_ENDIAN
 #error "triode table files are read and written in the host's byte order"
#endif

int wdf_variables_ranges_of_triodecc::count (int variable) const noexcept
{
    // Variable k picks the triple at offset 3k from min0, which relies on the nine floats lying
    // one after another as declared. Example: min 0, max 1, step 0.25 gives round(4) + 1 = 5
    // points.
    const float* r = &min0 + 3 * variable;
    return (int) std::roundf ((r[1] - r[0]) / r[2]) + 1;
}

//==============================================================================
triodecc_d3_interpolator::triodecc_d3_interpolator (int n0, int n1, int n2, const float (&minimums)[3],
                                                    const float (&maximums)[3],
                                                    std::shared_ptr<const std::vector<float>> sharedValues)
    : values (std::move (sharedValues))
{
    const int counts[3] = { n0, n1, n2 };
    for (int k = 0; k < 3; ++k)
    {
        n[k] = counts[k];
        mins[k] = minimums[k];
        maxs[k] = maximums[k];
        // The step comes from the count, not the stated step: min 0, max 1 and n 5 give 0.25.
        steps[k] = triodeTableStep (mins[k], maxs[k], n[k]);
        inverseSteps[k] = 1.0f / steps[k];
        grids[k].resize ((size_t) n[k]);
        for (int j = 0; j < n[k]; ++j)
            grids[k][(size_t) j] = triodeTableGridPoint (j, steps[k], mins[k]);
    }
    // classifySides needs the filled grids, and resetCache must follow it because updateCellScale
    // reads the classes and inverseVolumes.
    classifySides();
    resetCache();
}

// Delegating rebuilds the grids, classes and cache from scratch, while the values pointer is
// shared rather than copied.
triodecc_d3_interpolator::triodecc_d3_interpolator (const triodecc_d3_interpolator& other)
    : triodecc_d3_interpolator (other.n[0], other.n[1], other.n[2], other.mins, other.maxs, other.values)
{
}

void triodecc_d3_interpolator::classifySides()
{
    constexpr size_t maxClasses = 64, maxCombinations = 4096;
    std::vector<double> sides[3];
    for (int k = 0; k < 3; ++k)
    {
        sideClass[k].resize ((size_t) (n[k] - 1));
        for (size_t c = 0; c + 1 < (size_t) n[k]; ++c)
        {
            const double side = (double) grids[k][c + 1] - (double) grids[k][c];
            const auto found = std::find (sides[k].begin(), sides[k].end(), side);
            // For a new side, found equals end, so the index equals the current size, which is
            // exactly the position push_back gives it; 64 classes fit an unsigned char.
            sideClass[k][c] = (unsigned char) (found - sides[k].begin());
            if (found == sides[k].end())
            {
                // Too many distinct sides leaves inverseVolumes empty, and updateCellScale then
                // divides per cell move.
                if (sides[k].size() == maxClasses)
                    return;
                sides[k].push_back (side);
            }
        }
        sideClasses[k] = (int) sides[k].size();
    }
    if (sides[0].size() * sides[1].size() * sides[2].size() > maxCombinations)
        return;

    inverseVolumes.reserve (sides[0].size() * sides[1].size() * sides[2].size());
    // s0 outermost and s2 innermost matches the index ((c0*S1 + c1)*S2 + c2) in updateCellScale.
    // With two classes each, class (1,0,1) is entry (1*2+0)*2+1 = 5.
    for (double s0 : sides[0])
        for (double s1 : sides[1])
            for (double s2 : sides[2])
                inverseVolumes.push_back (1.0 / (s0 * s1 * s2));
}

// Reads grid points 0 and 1, so every n must be at least 2, which readBlockHeader enforces for
// loaded blocks.
void triodecc_d3_interpolator::resetCache() noexcept
{
    for (int k = 0; k < 3; ++k)
    {
        cell[k] = 0;
        lo[k] = grids[k][0];
        hi[k] = grids[k][1];
    }
    updateCellScale();
}

//==============================================================================
interpolator3d_node::interpolator3d_node (float l, float h, float s, int nodeLevel)
    : lo (l), hi (h), step (s), level (nodeLevel)
{
}

interpolator3d_node::interpolator3d_node (const interpolator3d_node& other)
    : lo (other.lo), hi (other.hi), step (other.step), level (other.level)
{
    // Children are copied recursively. lastBlock keeps its null default because the source's
    // pointer refers to the source's blocks.
    children.reserve (other.children.size());
    for (const auto& child : other.children)
        children.push_back (std::make_unique<interpolator3d_node> (*child));
    if (other.block != nullptr)
        block = std::make_unique<triodecc_d3_interpolator> (*other.block);
}

interpolator3d_node& interpolator3d_node::operator= (const interpolator3d_node& other)
{
    if (this != &other)
    {
        // Copying first means a throwing copy leaves this node untouched. lastBlock is cleared
        // because the blocks it could point to are destroyed by the moves.
        interpolator3d_node copy (other);
        lo = copy.lo;
        hi = copy.hi;
        step = copy.step;
        level = copy.level;
        children = std::move (copy.children);
        block = std::move (copy.block);
        lastBlock = nullptr;
    }
    return *this;
}

int interpolator3d_node::getNumBlocks() const noexcept
{
    int count = block != nullptr ? 1 : 0;
    for (const auto& child : children)
        count += child->getNumBlocks();
    return count;
}

void interpolator3d_node::sort()
{
    lastBlock = nullptr;
    // findNode's binary search needs the children ordered by lo.
    std::stable_sort (children.begin(), children.end(),
                      [] (const auto& x, const auto& y) { return x->lo < y->lo; });
}

void interpolator3d_node::addInterpolator (std::unique_ptr<triodecc_d3_interpolator> newBlock)
{
    lastBlock = nullptr;
    interpolator3d_node* node = this;
    // The loop descends from this node's level down to the X2 level, reusing a child only when
    // both lo and hi are exactly equal.
    for (int l = node->level; l < 3; ++l)
    {
        const float blockLo = newBlock->minimum (l);
        const float blockHi = newBlock->maximum (l);
        interpolator3d_node* next = nullptr;
        for (auto& child : node->children)
            if (child->lo == blockLo && child->hi == blockHi)
                next = child.get();

        if (next == nullptr)
        {
            node->children.push_back (std::make_unique<interpolator3d_node> (blockLo, blockHi, newBlock->step (l), l + 1));
            next = node->children.back().get();
            // Sorting moves the unique_ptrs, not the nodes, so next stays valid.
            node->sort();
        }
        node = next;
    }
    // At the leaf, a block with the same three ranges is destroyed and replaced.
    node->block = std::move (newBlock);
}

triodecc_d3_interpolator* interpolator3d_node::searchAndRemember (const float (&x)[3]) noexcept
{
    // A point off the table leaves the last block remembered: the signal usually comes back to it.
    interpolator3d_node* node = this;
    float los[3], his[3];
    // One overlapping sibling at any level is enough to stop the block from being remembered.
    bool alone = true;
    for (int l = 0; l < 3; ++l)
    {
        const auto& siblings = node->children;
        auto* next = findNode (siblings, (int) siblings.size() - 1, x[l]);
        if (next == nullptr)
            return nullptr;
        // Where no sibling's range overlaps the one found, a point strictly inside it lies
        // strictly inside no other, and the search finds this one again.
        for (const auto& sibling : siblings)
            if (sibling.get() != next && sibling->lo < next->hi && sibling->hi > next->lo)
                alone = false;
        los[l] = next->lo;
        his[l] = next->hi;
        node = next;
    }
    if (alone && node->block != nullptr)
    {
        lastBlock = node->block.get();
        std::copy_n (los, 3, lastLo);
        std::copy_n (his, 3, lastHi);
    }
    return node->block.get();
}

//==============================================================================
namespace
{
bool readBytes (juce::InputStream& in, void* destination, size_t numBytes)
{
    // A short read counts as failure, so a partial block never passes.
    return in.read (destination, (int) numBytes) == (int) numBytes;
}

float floatFromLittleEndian (const juce::uint8* bytes)
{
    const auto bits = juce::ByteOrder::littleEndianInt (bytes);
    float value;
    // memcpy reinterprets the bits without breaking aliasing rules.
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

struct BlockHeader
{
    int n[3];
    float mins[3], maxs[3];
};

enum class HeaderRead { ok, end, refused };

// Reads marker, counts and bounds. A missing or wrong marker ends the file; counts below 2 or
// values beyond the bytes left are refused before anything is allocated.
HeaderRead readBlockHeader (juce::InputStream& in, BlockHeader& h, juce::int64& valueBytes)
{
    juce::uint8 marker[4];
    const int got = in.read (marker, 4);
    // Running out of bytes at a marker is the normal end of the file, not an error.
    if (got < 4 || marker[0] != 0xFE || marker[1] != 0xFE || marker[2] != 0xFE || marker[3] != 0xFE)
        return HeaderRead::end;

    // 36 bytes: three int32 counts, then min and max of each variable interleaved.
    juce::uint8 raw[36];
    if (! readBytes (in, raw, sizeof (raw)))
        return HeaderRead::refused;
    for (int k = 0; k < 3; ++k)
        h.n[k] = (int) juce::ByteOrder::littleEndianInt (raw + 4 * k);
    for (int k = 0; k < 3; ++k)
    {
        h.mins[k] = floatFromLittleEndian (raw + 12 + 8 * k);
        h.maxs[k] = floatFromLittleEndian (raw + 16 + 8 * k);
    }

    const juce::int64 available = in.getNumBytesRemaining();
    juce::int64 count = 1;
    for (int k = 0; k < 3; ++k)
    {
        // Dividing what is left, rather than multiplying counts, cannot overflow. Example: with
        // 4000 bytes left there is room for 1000 floats; n0 = 10 passes, n1 may be up to 100, and
        // after n1 = 10, n2 may be up to 10.
        if (h.n[k] < 2 || (juce::int64) h.n[k] > available / 4 / count)
            return HeaderRead::refused;
        count *= h.n[k];
    }
    valueBytes = count * 4;
    return HeaderRead::ok;
}
} // namespace

int interpolator3d_node::loadTable (const juce::String& path)
{
    const juce::File file (path);
    // Missing and unopenable files both load zero blocks, with no error reported.
    if (! file.existsAsFile())
        return 0;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return 0;
    return loadTable (in);
}

int interpolator3d_node::loadTable (juce::InputStream& in)
{
    juce::uint8 header[4];
    // The four header bytes are skipped, and their value is not checked.
    if (! readBytes (in, header, 4))
        return 0;

    int added = 0;
    for (;;)
    {
        BlockHeader h;
        juce::int64 valueBytes = 0;
        // A refused header and the end of the file both stop loading; blocks already added stay in
        // the tree.
        if (readBlockHeader (in, h, valueBytes) != HeaderRead::ok)
            break;

        auto values = std::make_shared<std::vector<float>> ((size_t) (valueBytes / 4));
        // The floats are read raw in host order, which the #error above limits to little-endian
        // hosts. A short block is dropped.
        if (! readBytes (in, values->data(), (size_t) valueBytes))
            break;

        addInterpolator (std::make_unique<triodecc_d3_interpolator> (h.n[0], h.n[1], h.n[2], h.mins, h.maxs,
                                                                     std::move (values)));
        ++added;
    }
    return added;
}

//==============================================================================
namespace TriodeTableFile
{
juce::int64 expectedSize (const TriodeTableRanges& ranges)
{
    juce::int64 size = headerBytes;
    for (const auto& r : ranges)
        size += blockHeaderBytes + 4 * (juce::int64) r.count (0) * r.count (1) * r.count (2);
    return size;
}

juce::String check (const juce::File& file, const TriodeTableRanges& ranges)
{
    if (! file.existsAsFile())
        return "no file";

    const auto expected = expectedSize (ranges);
    // Comparing sizes first rejects truncated or extended files before any parsing.
    if (file.getSize() != expected)
        return "size " + juce::String (file.getSize()) + " instead of " + juce::String (expected);

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return "cannot read: " + in.getStatus().getErrorMessage();

    in.setPosition (headerBytes);
    for (size_t index = 0; index < ranges.size(); ++index)
    {
        const auto& r = ranges[index];
        const juce::String blockName = "block " + juce::String ((int) index + 1);
        BlockHeader h;
        juce::int64 valueBytes = 0;
        if (readBlockHeader (in, h, valueBytes) != HeaderRead::ok)
            return blockName + " has no valid header";

        const float* bounds = &r.min0;
        for (int k = 0; k < 3; ++k)
            if (h.n[k] != r.count (k) || h.mins[k] != bounds[3 * k] || h.maxs[k] != bounds[3 * k + 1])
                return blockName + " does not match its range";

        // The values are skipped unread, so only the layout is checked, not the contents.
        in.setPosition (in.getPosition() + valueBytes);
    }
    return {};
}

juce::String write (const juce::File& file, const TriodeTableRanges& ranges,
                    const std::function<float (float, float, float)>& valueAt)
{
    GrwFiles::AtomicFileWriter writer (file);
    // If no stream can be created, nothing is written and commit gives the result.
    if (auto out = writer.createStream())
        write (*out, ranges, valueAt);
    return writer.commit();
}

bool write (juce::OutputStream& out, const TriodeTableRanges& ranges,
            const std::function<float (float, float, float)>& valueAt)
{
    // The int32 header is 0.
    bool written = out.writeInt (0);
    std::vector<float> run;
    for (const auto& r : ranges)
    {
        const int n0 = r.count (0), n1 = r.count (1), n2 = r.count (2);
        // JUCE's writeInt writes little-endian, matching readBlockHeader.
        written = written && out.writeInt ((int) blockMarker) && out.writeInt (n0) && out.writeInt (n1) && out.writeInt (n2);
        // The interleaved min/max order matches the offsets 12+8k and 16+8k the reader uses.
        for (float bound : { r.min0, r.max0, r.min1, r.max1, r.min2, r.max2 })
            written = written && out.writeFloat (bound);

        // The values go where the reader's grid points lie (not to coordinates summed step by
        // step, which drift by many roundings over a long row).
        const float step0 = triodeTableStep (r.min0, r.max0, n0);
        const float step1 = triodeTableStep (r.min1, r.max1, n1);
        const float step2 = triodeTableStep (r.min2, r.max2, n2);
        // run holds one j2 row, written in a single call; max guards a negative count.
        run.resize ((size_t) std::max (n2, 0));
        // Once a write fails, the remaining rows and blocks are skipped and false is returned.
        for (int j0 = 0; j0 < n0 && written; ++j0)
        {
            const float x0 = triodeTableGridPoint (j0, step0, r.min0);
            for (int j1 = 0; j1 < n1 && written; ++j1)
            {
                const float x1 = triodeTableGridPoint (j1, step1, r.min1);
                for (int j2 = 0; j2 < n2; ++j2)
                    run[(size_t) j2] = valueAt (x0, x1, triodeTableGridPoint (j2, step2, r.min2));
                // The floats go out raw in host order, little-endian by the #error above, just as
                // loadTable reads them.
                written = out.write (run.data(), run.size() * sizeof (float));
            }
        }
        if (! written)
            break;
    }
    return written;
}
} // namespace TriodeTableFile
