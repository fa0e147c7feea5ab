/*
 * Tests the triode lookup tables end to end. TriodeTableFile::write samples a known trilinear
 * function over the given block ranges into a temporary file, and interpolator3d_node::loadTable
 * reads it back into a tree whose deepest level holds blocks. lookup then answers through that
 * tree, or a block is reached directly through getChildren. Interpolating a trilinear function is
 * exact, so answers are checked against the function itself, or bit for bit against a block's cell
 * formula. Other tests cover unsolved points stored as NaN, borders between blocks, copies of a
 * tree, block order, file layout and sizes, damaged files, and check against ranges.
 */
#include "amp/wdf/TriodeTableCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Trilinear in the three variables: interpolation must give it back to float rounding.
double trilinear (double x0, double x1, double x2)
{
    return 1e-3 * (0.5 + 0.3 * x0 - 0.002 * x1 + 0.07 * x2 + 0.001 * x0 * x1 - 0.02 * x0 * x2
                   + 0.0004 * x1 * x2 + 0.0001 * x0 * x1 * x2);
}

// Adapts the double function to the callback TriodeTableFile::write takes, which has float
// coordinates and a float value.
float trilinearAt (float x0, float x1, float x2) { return (float) trilinear (x0, x1, x2); }

// Gives each test its own temporary directory and deletes it, with every file in it, when the test
// ends. createTempFile only picks an unused name, so the constructor has to create the directory.
struct TableFolder
{
    juce::File dir = juce::File::createTempFile ("tables");
    TableFolder() { dir.createDirectory(); }
    ~TableFolder() { dir.deleteRecursively(); }
    juce::File file (const char* name) const { return dir.getChildFile (name); }
};

// A plate grid whose float coordinates are coarse next to its step, as in the real tables.
const TriodeTableRanges smallRanges {
    { 1.0f, 3.0f, 0.5f, 384.0f, 384.6f, 0.2f, -2.0f, 0.0f, 0.5f },
    { 1.0f, 3.0f, 0.5f, 384.0f, 384.6f, 0.2f, 0.0f, 2.0f, 0.25f },
};

juce::File writeTable (const juce::File& file, const TriodeTableRanges& ranges)
{
    // write returns an empty string on success and a message otherwise, so the comparison fails
    // the test with that message.
    EXPECT_EQ (TriodeTableFile::write (file, ranges, trilinearAt), juce::String());
    return file;
}

// Waves at random points strictly inside a block list's outer box.
std::vector<std::array<double, 3>> randomInteriorPoints (const wdf_variables_ranges_of_triodecc& r, int n, int seed)
{
    // A fixed seed makes every run probe the same points.
    juce::Random random (seed);
    std::vector<std::array<double, 3>> points;
    // Keeps each coordinate within the middle 99.8% of [lo, hi], so no point lies on an outer face
    // or a shared border, where no block answers.
    const auto between = [&] (float lo, float hi) { return lo + (hi - lo) * (0.001 + 0.998 * random.nextDouble()); };
    for (int k = 0; k < n; ++k)
        points.push_back ({ between (r.min0, r.max0), between (r.min1, r.max1), between (r.min2, r.max2) });
    return points;
}
} // namespace

TEST (TriodeTables, TrilinearFunctionComesBack)
{
    TableFolder folder;
    interpolator3d_node node;
    // loadTable returns the number of blocks it loaded: both blocks of smallRanges here.
    ASSERT_EQ (node.loadTable (writeTable (folder.file ("t.dat"), smallRanges).getFullPathName()), 2);

    for (const auto& r : smallRanges)
        for (const auto& p : randomInteriorPoints (r, 500, 7))
        {
            double i = 0;
            // lookup returns false when no block has a value at the point, so a true result also
            // proves the point was found.
            ASSERT_TRUE (node.lookup (p[0], p[1], p[2], i));
            // Values are around 1e-3; float rounding of the stored values is about 1e-10.
            EXPECT_NEAR (i, trilinear (p[0], p[1], p[2]), 1e-9);
        }
}

// The interpolation a block gives, bit for bit, whatever it keeps between lookups: the cell's
// float corners and the division by its volume. Grids of steps like 0.02 have sides that differ
// cell by cell, and a walk back and forth moves across many cells.
TEST (TriodeTables, LookupsMatchTheCellFormulaBitForBit)
{
    const TriodeTableRanges ranges { { 1.1f, 4.2f, 0.02f, 382.0f, 387.0f, 0.2f, -2.0f, 2.0f, 0.01f } };
    TableFolder folder;
    interpolator3d_node node;
    ASSERT_EQ (node.loadTable (writeTable (folder.file ("fine.dat"), ranges).getFullPathName()), 1);
    // The tree has three levels of children above a block; with a single block in the file, the
    // first path leads to it.
    const auto& block = *node.getChildren()[0]->getChildren()[0]->getChildren()[0]->getBlock();

    const auto formula = [&] (const std::array<double, 3>& x)
    {
        int c[3];
        double lo[3], hi[3];
        for (int k = 0; k < 3; ++k)
        {
            // Picks the cell by scaling the offset by the float reciprocal of the step and
            // flooring. For min 1, step 0.5 and x = 2.3, this gives floor(1.3 * 2) = 2, the cell
            // [2, 2.5]. The clamp to size - 2 keeps the upper corner c + 1 inside the grid, even
            // for points at or past the top edge.
            c[k] = (int) std::clamp (std::floor ((x[(size_t) k] - (double) block.minimum (k)) * (double) (1.0f / block.step (k))),
                                     0.0, (double) (block.size (k) - 2));
            // Corners come from triodeTableGridPoint, not from min + c * step in double, so they
            // are the same float corners the block works with.
            lo[k] = triodeTableGridPoint (c[k], block.step (k), block.minimum (k));
            hi[k] = triodeTableGridPoint (c[k] + 1, block.step (k), block.minimum (k));
        }
        // p is the distance to the upper corner and m the distance from the lower corner. Each
        // corner value is weighted by the distances on the opposite side.
        const double p0 = hi[0] - x[0], m0 = x[0] - lo[0], p1 = hi[1] - x[1], m1 = x[1] - lo[1];
        const double p2 = hi[2] - x[2], m2 = x[2] - lo[2];
        const auto v = [&] (int d0, int d1, int d2) { return (double) block.value (c[0] + d0, c[1] + d1, c[2] + d2); };
        // The grouping, with the third variable innermost, is what the block must reproduce,
        // because the comparison below uses exact equality and not a tolerance.
        return 1.0 / ((hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]))
               * (p0 * p1 * (p2 * v (0, 0, 0) + m2 * v (0, 0, 1)) + p0 * m1 * (p2 * v (0, 1, 0) + m2 * v (0, 1, 1))
                  + m0 * p1 * (p2 * v (1, 0, 0) + m2 * v (1, 0, 1)) + m0 * m1 * (p2 * v (1, 1, 0) + m2 * v (1, 1, 1)));
    };

    int mismatches = 0;
    for (const auto& p : randomInteriorPoints (ranges[0], 20000, 11))
    {
        double i = 0;
        ASSERT_TRUE (node.lookup (p[0], p[1], p[2], i));
        // Mismatches are counted rather than asserted one by one, so a failure reports a single
        // total instead of thousands of lines.
        mismatches += i == formula (p) ? 0 : 1;
    }
    EXPECT_EQ (mismatches, 0);
}

TEST (TriodeTables, UnsolvedPointsAndOutOfRangeCells)
{
    // Grid point (2, 1, 2) of a 5 x 4 x 5 block could not be solved.
    const TriodeTableRanges ranges { smallRanges[0] };
    // Step and minimum of the block's three variables, used to pick out one grid point when the
    // table is written.
    const float step[3] = { 0.5f, 0.2f, 0.5f }, min[3] = { 1.0f, 384.0f, -2.0f };
    TableFolder folder;
    TriodeTableFile::write (folder.file ("nan.dat"), ranges, [&] (float x0, float x1, float x2)
    {
        // Multiples of 0.5 are exact in float, so x0 and x2 can be built with plain arithmetic.
        // For x1, 384 plus 0.2 need not round to the grid coordinate, so it is taken from
        // triodeTableGridPoint to make the == comparison match.
        const bool unsolved = x0 == min[0] + 2 * step[0] && x1 == triodeTableGridPoint (1, step[1], min[1]) && x2 == min[2] + 2 * step[2];
        return unsolved ? std::numeric_limits<float>::quiet_NaN() : trilinearAt (x0, x1, x2);
    });
    interpolator3d_node node;
    node.loadTable (folder.file ("nan.dat").getFullPathName());

    // Every cell with the point as a corner has no value; the cells next to them do.
    double i = 0;
    // The unsolved point is (2.0, 384.2, -1.0). Half a step either way (0.25, 0.1, 0.25) lands at
    // the centre of each of the eight cells that share it as a corner.
    for (int d0 : { -1, 1 })
        for (int d1 : { -1, 1 })
            for (int d2 : { -1, 1 })
                EXPECT_FALSE (node.lookup (2.0 + 0.25 * d0, 384.2 + 0.1 * d1, -1.0 + 0.25 * d2, i));
    // The centre of cell [2.5, 3] x [384.2, 384.4] x [-1, -0.5], whose lowest corner is 2.5 on the
    // first axis, so the NaN point is not one of its corners.
    EXPECT_TRUE (node.lookup (2.75, 384.3, -0.75, i));
    // The centre of the first cell on every axis, far from the NaN point.
    EXPECT_TRUE (node.lookup (1.25, 384.5, -1.75, i));

    // Asked beyond its grid (the tree never does; float rounding near the upper edge might), a
    // block stays in its last cell and extrapolates, which is exact for a trilinear function.
    auto* block = node.getChildren()[0]->getChildren()[0]->getChildren()[0]->getBlock();
    // The first point is the block's upper corner, and the second lies past it on all three axes.
    // Both are interpolated in the last cell, with the clamped index.
    for (const auto& x : { std::array<double, 3> { 3.0, 384.6, 0.0 }, std::array<double, 3> { 3.2, 384.7, 0.3 } })
        EXPECT_NEAR (block->interpolate (x[0], x[1], x[2]), trilinear (x[0], x[1], x[2]), 1e-9);
}

TEST (TriodeTables, EdgesAndSharedBordersFindNoBlock)
{
    // The split third variable of the two real tables that have one, on coarse first two grids.
    const auto coarse = [] (TriodeTableRanges ranges)
    {
        for (auto& r : ranges)
            r.step0 = (r.max0 - r.min0) / 4, r.step1 = (r.max1 - r.min1) / 4;
        return ranges;
    };
    // Each border list holds the outer bounds of the third variable and the bounds its blocks
    // share.
    const struct { TriodeTableRanges ranges; std::vector<float> borders; } cases[] = {
        { coarse (TriodeTableCache::ch1V2aPushed().ranges), { -10.0f, -4.0f, 2.4f } },
        { coarse (TriodeTableCache::ch3V2a().ranges), { -22.0f, -2.0f, 2.0f, 4.7f } },
    };

    TableFolder folder;
    for (const auto& c : cases)
    {
        interpolator3d_node node;
        node.loadTable (writeTable (folder.file ("split.dat"), c.ranges).getFullPathName());
        const auto& r = c.ranges.front();
        const double x0 = 0.5 * (r.min0 + r.max0), x1 = 0.5 * (r.min1 + r.max1);
        double i = 0;
        for (float border : c.borders)
        {
            // Exactly on a border, whether outer or shared, no block answers.
            EXPECT_FALSE (node.lookup (x0, x1, border, i)) << border;
            // Just inside a block either side of an inner border the table answers.
            const double inside = std::fabs (border) * 1e-5 + 1e-5;
            // The lowest border has no block below it and the highest has none above, so those
            // probes are skipped.
            if (border != c.borders.front())
            {
                EXPECT_TRUE (node.lookup (x0, x1, border - inside, i)) << border;
            }
            if (border != c.borders.back())
            {
                EXPECT_TRUE (node.lookup (x0, x1, border + inside, i)) << border;
            }
        }
        // Outer edges of the first two variables, and points outside.
        EXPECT_FALSE (node.lookup (r.min0, x1, -3.0, i));
        EXPECT_FALSE (node.lookup (x0, r.max1, -3.0, i));
        EXPECT_FALSE (node.lookup (r.max0 + 1.0, x1, -3.0, i));
        EXPECT_FALSE (node.lookup (x0, r.min1 - 1.0, -3.0, i));
    }

    interpolator3d_node empty;
    double i = 0;
    // A tree with nothing loaded finds no block.
    EXPECT_FALSE (empty.lookup (2.0, 300.0, 0.0, i));
}

TEST (TriodeTables, CopiesShareValuesButNotTheCellCache)
{
    TableFolder folder;
    interpolator3d_node source;
    source.loadTable (writeTable (folder.file ("t.dat"), smallRanges).getFullPathName());
    interpolator3d_node copy;
    copy = source;
    // Copy assignment and copy construction are both covered.
    interpolator3d_node constructed (source);

    ASSERT_EQ (copy.getNumBlocks(), 2);
    const auto* a = source.getChildren()[0]->getChildren()[0]->getChildren()[0]->getBlock();
    const auto* b = copy.getChildren()[0]->getChildren()[0]->getChildren()[0]->getBlock();
    // Each copy has its own block objects, but the value storage they point to is the same.
    EXPECT_NE (a, b);
    EXPECT_EQ (a->sharedValues(), b->sharedValues());

    // Alternating lookups far apart move each tree's cells; a shared cache would answer with the
    // other tree's cell.
    const auto points = randomInteriorPoints (smallRanges[0], 200, 3);
    // The source and the copy are asked about different points in each round, so each moves its
    // cells separately.
    for (size_t k = 0; k + 1 < points.size(); k += 2)
    {
        double fromSource = 0, fromCopy = 0, fromConstructed = 0;
        ASSERT_TRUE (source.lookup (points[k][0], points[k][1], points[k][2], fromSource));
        ASSERT_TRUE (copy.lookup (points[k + 1][0], points[k + 1][1], points[k + 1][2], fromCopy));
        ASSERT_TRUE (constructed.lookup (points[k][0], points[k][1], points[k][2], fromConstructed));
        EXPECT_NEAR (fromSource, trilinear (points[k][0], points[k][1], points[k][2]), 1e-9);
        EXPECT_NEAR (fromCopy, trilinear (points[k + 1][0], points[k + 1][1], points[k + 1][2]), 1e-9);
        // The constructed copy is asked the same points as the source, so its answers must match
        // exactly.
        EXPECT_EQ (fromConstructed, fromSource);
    }
}

TEST (TriodeTables, BlockOrderInTheFileDoesNotMatter)
{
    TableFolder folder;
    auto reversed = smallRanges;
    // The same blocks are written in reverse order into a second file.
    std::reverse (reversed.begin(), reversed.end());
    interpolator3d_node forward, backward;
    forward.loadTable (writeTable (folder.file ("f.dat"), smallRanges).getFullPathName());
    backward.loadTable (writeTable (folder.file ("b.dat"), reversed).getFullPathName());

    for (const auto& r : smallRanges)
        for (const auto& p : randomInteriorPoints (r, 100, 11))
        {
            double x = 0, y = 0;
            ASSERT_TRUE (forward.lookup (p[0], p[1], p[2], x));
            ASSERT_TRUE (backward.lookup (p[0], p[1], p[2], y));
            EXPECT_EQ (x, y);
        }
}

TEST (TriodeTables, FileLayout)
{
    TableFolder folder;
    const TriodeTableRanges ranges { { 1.0f, 1.5f, 0.5f, 10.0f, 12.0f, 1.0f, -1.0f, 1.0f, 0.5f } };
    juce::MemoryBlock bytes;
    writeTable (folder.file ("t.dat"), ranges).loadFileAsData (bytes);

    const int n0 = 2, n1 = 3, n2 = 5;
    // The file is 4 leading bytes, then a 40-byte block header, then one float per grid point: 4 +
    // 40 + 4 * 2 * 3 * 5 = 164.
    ASSERT_EQ ((juce::int64) bytes.getSize(), 4 + 40 + 4 * n0 * n1 * n2);
    ASSERT_EQ (TriodeTableFile::expectedSize (ranges), (juce::int64) bytes.getSize());
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // Reads little-endian words whatever the host byte order is.
    const auto int32At = [&] (size_t offset) { return (int) juce::ByteOrder::littleEndianInt (b + offset); };
    const auto floatAt = [&] (size_t offset)
    {
        const auto bits = juce::ByteOrder::littleEndianInt (b + offset);
        float f;
        // Copies the bits into a float rather than converting the number.
        std::memcpy (&f, &bits, 4);
        return f;
    };
    // The file begins with a zero word, and the block marker follows it at offset 4.
    EXPECT_EQ (int32At (0), 0);
    EXPECT_EQ ((juce::uint32) int32At (4), 0xFEFEFEFEu);
    EXPECT_EQ (int32At (8), n0);
    EXPECT_EQ (int32At (12), n1);
    EXPECT_EQ (int32At (16), n2);
    // The header keeps a minimum and maximum for each variable but no steps.
    const float bounds[] = { 1.0f, 1.5f, 10.0f, 12.0f, -1.0f, 1.0f };
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (floatAt (20 + 4 * (size_t) k), bounds[k]);
    // Values run with the third variable fastest.
    for (int j0 = 0; j0 < n0; ++j0)
        for (int j1 = 0; j1 < n1; ++j1)
            for (int j2 = 0; j2 < n2; ++j2)
                EXPECT_EQ (floatAt (44 + 4 * (size_t) ((j0 * n1 + j1) * n2 + j2)),
                           trilinearAt (1.0f + 0.5f * j0, 10.0f + j1, -1.0f + 0.5f * j2));
}

TEST (TriodeTables, SizesOfTheSixFiles)
{
    const juce::int64 sizes[] = { 911468, 18163208, 1945988, 25081140, 5508248, 8063452 };
    const auto& files = TriodeTableCache::allFiles();
    // One expected size for each file in allFiles, in the same order.
    ASSERT_EQ (files.size(), 6u);
    for (size_t k = 0; k < files.size(); ++k)
        EXPECT_EQ (TriodeTableFile::expectedSize (files[k]->ranges), sizes[k]) << files[k]->fileName;
}

TEST (TriodeTables, DamagedFilesLoadWhatIsIntact)
{
    TableFolder folder;
    juce::MemoryBlock good;
    writeTable (folder.file ("good.dat"), smallRanges).loadFileAsData (good);
    // The bytes taken by block 0: its header plus 5 * 4 * 5 floats.
    const size_t blockBytes = (size_t) (TriodeTableFile::blockHeaderBytes + 4 * 5 * 4 * 5);

    // Copies the first keep bytes of the good file, then overwrites 32-bit little-endian words at
    // the given offsets. Every patch offset must lie within keep.
    const auto withBytes = [&] (size_t keep, std::initializer_list<std::pair<size_t, juce::uint32>> patches)
    {
        juce::MemoryBlock m (good.getData(), keep);
        for (const auto& [offset, value] : patches)
        {
            const auto littleEndian = juce::ByteOrder::swapIfBigEndian (value);
            std::memcpy (static_cast<char*> (m.getData()) + offset, &littleEndian, 4);
        }
        return m;
    };

    // The block counts show that loading stops at the first bad block and keeps the blocks before
    // it. The second block's header starts at 4 + blockBytes, with n0, n1 and n2 at +4, +8 and
    // +12.
    const struct { const char* label; juce::MemoryBlock data; int blocks; } cases[] = {
        { "intact", withBytes (good.getSize(), {}), 2 },
        { "wrong first marker", withBytes (good.getSize(), { { 4, 0xFEFEFEFFu } }), 0 },
        { "cut inside the second block", withBytes (4 + blockBytes + 60, {}), 1 },
        { "cut after the first block", withBytes (4 + blockBytes, {}), 1 },
        { "header only", withBytes (3, {}), 0 },
        { "a count of 1", withBytes (good.getSize(), { { 8, 1u } }), 0 },
        { "a negative count", withBytes (good.getSize(), { { 12, (juce::uint32) -4 } }), 0 },
        { "counts beyond the file", withBytes (good.getSize(), { { 8, 0x7FFFFFFFu }, { 12, 0x7FFFFFFFu } }), 0 },
        { "second block counts beyond the file", withBytes (good.getSize(), { { 4 + blockBytes + 12, 1000000u } }), 1 },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.file ("damaged.dat");
        file.replaceWithData (c.data.getData(), c.data.getSize());
        interpolator3d_node node;
        EXPECT_EQ (node.loadTable (file.getFullPathName()), c.blocks) << c.label;
        EXPECT_EQ (node.getNumBlocks(), c.blocks) << c.label;
        // check passes only when both blocks are intact and match smallRanges.
        EXPECT_EQ (TriodeTableFile::check (file, smallRanges).isEmpty(), c.blocks == 2) << c.label;
    }

    interpolator3d_node node;
    EXPECT_EQ (node.loadTable (folder.file ("missing.dat").getFullPathName()), 0);
    // A missing file and a directory both load nothing.
    EXPECT_EQ (node.loadTable (folder.dir.getFullPathName()), 0);
    EXPECT_TRUE (node.isEmpty());
}

TEST (TriodeTables, CheckAgainstTheCallersRanges)
{
    TableFolder folder;
    const auto file = writeTable (folder.file ("t.dat"), smallRanges);
    EXPECT_EQ (TriodeTableFile::check (file, smallRanges), juce::String());

    auto otherStep = smallRanges;
    // The file keeps no steps, so a different step shows up as a different point count. Step 0.5
    // over [0, 2] gives 5 points where the file has 9.
    otherStep[1].step2 = 0.5f;
    auto otherBound = smallRanges;
    // Moves one stored bound, so the header no longer matches.
    otherBound[0].min1 = 383.8f;
    auto reordered = smallRanges;
    std::swap (reordered[0], reordered[1]);
    for (const auto& ranges : { otherStep, otherBound, reordered, TriodeTableRanges { smallRanges[0] } })
        EXPECT_NE (TriodeTableFile::check (file, ranges), juce::String());
    // A missing file also gives a message rather than an empty string.
    EXPECT_NE (TriodeTableFile::check (folder.file ("missing.dat"), smallRanges), juce::String());
}
