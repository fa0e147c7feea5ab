#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

// The plate-current tables of the circuit-level head, as the amp chain's construction uses them.
//
// STAND-IN: the solver and the loader below keep the interface of the real ones but compute no
// currents. A "table" file holds the header of each block (marker, grid sizes, ranges) and no
// values; the solver and the loader count their calls so tests can see what was computed and
// what was only read.

// One block's grid: minimum, maximum and step of the cathode, plate and grid waves.
struct wdf_variables_ranges_of_triodecc
{
    float min0, max0, step0;
    float min1, max1, step1;
    float min2, max2, step2;

    // Grid points along variable k (0..2).
    int count (int k) const noexcept;
};

using TriodeRangeList = std::vector<wdf_variables_ranges_of_triodecc>;

class triodecc_ip_solver
{
public:
    // Computes every block of `ranges` and writes the file at `path` through a temporary file
    // renamed over it, so a reader never sees half a table. Reports nothing: the caller checks
    // the file.
    void export_table (const juce::String& path, const TriodeRangeList& ranges);

    static std::atomic<int> exportCount;
};

class interpolator3d_node
{
public:
    // Adds every block of the table file at `path`; a missing file loads nothing.
    void loadTable (const juce::String& path);

    // Whether the file at `path` is a complete table of exactly `ranges`.
    static bool checkTable (const juce::String& path, const TriodeRangeList& ranges);

    bool isEmpty() const noexcept { return blocks.empty(); }
    const TriodeRangeList& getBlocks() const noexcept { return blocks; }

    static std::atomic<int> loadCount;

private:
    TriodeRangeList blocks;
};
