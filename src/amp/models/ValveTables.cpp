/*
 * Writes and reads triode table files. Each file is a leading int followed by one 40-byte header
 * per block: a marker, three grid counts and six range floats. export_table writes this layout
 * through an atomic file writer. checkTable accepts a file only when its size and every header
 * match the expected ranges in order. loadTable appends headers until one cannot be read. Export
 * and load each increment a process-wide counter.
 */
#include "amp/models/ValveTables.h"

#include "core/AtomicFile.h"

#include <cmath>
#include <cstring>

// Incremented on every call, even when the file then fails to open.
std::atomic<int> triodecc_ip_solver::exportCount { 0 };
std::atomic<int> interpolator3d_node::loadCount { 0 };

namespace
{
constexpr uint32_t blockMarker = 0xFEFEFEFEu;
// 4 marker bytes, three 4-byte counts and six 4-byte floats make 40.
constexpr int64_t blockHeaderBytes = 40;

// The float comparison is exact; values written with writeFloat come back unchanged through
// readFloat, so only a file written from the same ranges matches.
bool sameHeader (const wdf_variables_ranges_of_triodecc& r, const int counts[3], const float ranges[6]) noexcept
{
    return counts[0] == r.count (0) && counts[1] == r.count (1) && counts[2] == r.count (2)
           && ranges[0] == r.min0 && ranges[1] == r.max0 && ranges[2] == r.min1 && ranges[3] == r.max1
           && ranges[4] == r.min2 && ranges[5] == r.max2;
}

// Reads one block header; false at the end of the file or on a wrong marker.
bool readHeader (juce::InputStream& in, wdf_variables_ranges_of_triodecc& block, int counts[3])
{
    // A short tail ends the read here instead of producing a partial header.
    if (in.getTotalLength() - in.getPosition() < blockHeaderBytes)
        return false;

    uint32_t marker = 0;
    // JUCE streams write little-endian, so the raw marker bytes are swapped only on big-endian
    // hosts to match what writeInt stored.
    if (in.read (&marker, 4) != 4 || juce::ByteOrder::swapIfBigEndian (marker) != blockMarker)
        return false;

    for (int k = 0; k < 3; ++k)
        counts[k] = in.readInt();
    float r[6];
    for (auto& v : r)
        v = in.readFloat();

    block = { r[0], r[1], 0.0f, r[2], r[3], 0.0f, r[4], r[5], 0.0f };
    // Counts are checked before the steps are computed: a count of 1 would divide by zero.
    for (int k = 0; k < 3; ++k)
        if (counts[k] < 2)
            return false;
    // For example, a range of 0 to 10 with 11 points gives a step of 1.
    block.step0 = (r[1] - r[0]) / (float) (counts[0] - 1);
    block.step1 = (r[3] - r[2]) / (float) (counts[1] - 1);
    block.step2 = (r[5] - r[4]) / (float) (counts[2] - 1);
    return true;
}
} // namespace

int wdf_variables_ranges_of_triodecc::count (int k) const noexcept
{
    const float lo[] = { min0, min1, min2 }, hi[] = { max0, max1, max2 }, step[] = { step0, step1, step2 };
    // This inverts the step computation: 0 to 10 with step 1 gives round(10) + 1 = 11, and the
    // rounding absorbs float error in the step.
    return (int) std::round ((hi[k] - lo[k]) / step[k]) + 1;
}

void triodecc_ip_solver::export_table (const juce::String& path, const TriodeRangeList& ranges)
{
    exportCount.fetch_add (1);

    GrwFiles::AtomicFileWriter writer { juce::File (path) };
    if (auto out = writer.createStream())
    {
        // The leading int is written as 0; both readers skip it without looking at its value.
        out->writeInt (0);
        for (const auto& r : ranges)
        {
            out->writeInt ((int) blockMarker);
            for (int k = 0; k < 3; ++k)
                out->writeInt (r.count (k));
            for (float v : { r.min0, r.max0, r.min1, r.max1, r.min2, r.max2 })
                out->writeFloat (v);
        }
    }
    writer.commit();
}

bool interpolator3d_node::checkTable (const juce::String& path, const TriodeRangeList& ranges)
{
    const juce::File file (path);
    // The size is checked before parsing: 3 ranges need exactly 4 + 3 × 40 = 124 bytes, so shorter
    // and longer files are both rejected.
    if (! file.existsAsFile() || file.getSize() != 4 + blockHeaderBytes * (int64_t) ranges.size())
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    in.readInt();

    // Blocks must appear in the same order as ranges.
    for (const auto& expected : ranges)
    {
        wdf_variables_ranges_of_triodecc block {};
        int counts[3] {};
        if (! readHeader (in, block, counts))
            return false;
        const float r[] = { block.min0, block.max0, block.min1, block.max1, block.min2, block.max2 };
        if (! sameHeader (expected, counts, r))
            return false;
    }
    return true;
}

void interpolator3d_node::loadTable (const juce::String& path)
{
    loadCount.fetch_add (1);

    const juce::File file (path);
    if (! file.existsAsFile())
        return;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return;

    // Unlike checkTable, loading checks neither size nor expected ranges: it appends blocks until
    // the first unreadable header, so a damaged tail gives a partial list.
    in.readInt();
    wdf_variables_ranges_of_triodecc block {};
    int counts[3] {};
    while (readHeader (in, block, counts))
        blocks.push_back (block);
}
