// The stereo shortcuts of the triode stages: two sides off their tables solving together, run-time
// solves starting from the signal's trend, and lookups that start from the block found last.

#include "amp/wdf/Triode.h"
#include "amp/wdf/TriodeTableCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// The second channel-1 triode's port resistances at 44100 Hz.
const std::array<double, 3> channel1V2aPorts { 475000.0, 96.2, 88300.0 };

bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; }

// Waves at a triode's ports driven hard: the grid swings through cut-off and grid current, and
// on one stretch the plate wave drops below the cathode, where no current solves.
std::array<double, 3> hardWaves (int k, double phase)
{
    const double s = std::sin (0.05 * k + phase) + 0.4 * std::sin (0.31 * k);
    const double plate = (k / 97) % 5 == 3 ? -40.0 : 330.0 - 40.0 * s;
    return { 6.0 * s, 2.5 + 0.2 * s, plate };
}

struct Side
{
    TerminatedResistor g { channel1V2aPorts[0], "g" }, k { channel1V2aPorts[1], "k" }, p { channel1V2aPorts[2], "p" };
    triodecc_ip_solver solver { params_triodek_model::used(), nullptr, channel1V2aPorts, "test_ipsolver" };
    triode_cc triode { &solver, &g, &k, &p, "triode" };
};
} // namespace

TEST (TriodeStereoSteps, SidesOffTheTableSolveTogetherExactlyAsEachAlone)
{
    // No tables: every sample of both sides goes to the solver.
    Side pairL, pairR, aloneL, aloneR;
    // The solve as it was before the trend start: from the last sample's current.
    triodecc_ip_solver fromLast { params_triodek_model::used(), nullptr, channel1V2aPorts, "test_ipsolver" };
    int failed = 0;
    for (int k = 0; k < 2000; ++k)
    {
        const auto wl = hardWaves (k, 0.0), wr = hardWaves (k, 1.3);
        pairL.triode.ascendingWaves = aloneL.triode.ascendingWaves = wl;
        pairR.triode.ascendingWaves = aloneR.triode.ascendingWaves = wr;
        triode_cc::processInTurn (pairL.triode, pairR.triode);
        aloneL.triode.process_ascending_wave();
        aloneR.triode.process_ascending_wave();
        for (int port = 0; port < 3; ++port)
        {
            ASSERT_TRUE (sameBits (pairL.triode.descendingWaves[(size_t) port], aloneL.triode.descendingWaves[(size_t) port])) << k;
            ASSERT_TRUE (sameBits (pairR.triode.descendingWaves[(size_t) port], aloneR.triode.descendingWaves[(size_t) port])) << k;
        }
        ASSERT_TRUE (sameBits (pairL.solver.i, aloneL.solver.i)) << k;
        ASSERT_TRUE (sameBits (pairR.solver.i, aloneR.solver.i)) << k;

        // Starting from the trend ends at the root the solve from the last current finds, to
        // far below the solver's stopping step.
        const bool solved = fromLast.solve_ip_without_grid_current (wl[0], wl[1], wl[2])
                            || fromLast.solve_ip_with_grid_current (wl[0], wl[1], wl[2]);
        if (! solved)
        {
            ++failed;
            EXPECT_EQ (aloneL.triode.descendingWaves, aloneL.triode.ascendingWaves) << k;
            fromLast.i = aloneL.solver.i;
            continue;
        }
        EXPECT_NEAR (aloneL.solver.i, fromLast.i, 1e-9 * std::fabs (fromLast.i)) << k;
        EXPECT_NEAR (aloneL.triode.descendingWaves[2], 2.0 * fromLast.Vp - wl[2], 1e-6) << k;
    }
    EXPECT_GT (failed, 0) << "the path reaches the plate below the cathode";
    EXPECT_LT (failed, 2000 / 4);
}

TEST (TriodeStereoSteps, LookupsFromTheLastBlockMatchAFreshSearch)
{
    // The two split tables' third variable on coarse first two grids, and overlapping blocks,
    // which the search alone may decide between.
    const auto coarse = [] (TriodeTableRanges ranges)
    {
        for (auto& r : ranges)
            r.step0 = (r.max0 - r.min0) / 4, r.step1 = (r.max1 - r.min1) / 4;
        return ranges;
    };
    const TriodeTableRanges overlapping {
        { 2.4f, 2.8f, 0.1f, 270.0f, 390.0f, 30.0f, -4.0f, 2.0f, 0.5f },
        { 2.4f, 2.8f, 0.1f, 270.0f, 390.0f, 30.0f, -1.0f, 3.0f, 0.25f },
        { 2.6f, 2.8f, 0.1f, 270.0f, 390.0f, 30.0f, -6.0f, 0.0f, 0.5f },
    };
    const TriodeTableRanges cases[] = { coarse (TriodeTableCache::ch1V2aPushed().ranges),
                                        coarse (TriodeTableCache::ch3V2a().ranges), overlapping };
    const auto file = juce::File::createTempFile ("lktable.dat");
    for (const auto& ranges : cases)
    {
        // Values that differ between blocks, so a wrong block shows.
        int written = 0;
        ASSERT_EQ (TriodeTableFile::write (file, ranges, [&written] (float x0, float x1, float x2)
                   { return 1e-3f * (x0 - 0.01f * x1 + 0.1f * x2) + 1e-7f * (float) (written++ % 7); }), juce::String());
        interpolator3d_node node;
        ASSERT_EQ (node.loadTable (file.getFullPathName()), (int) ranges.size());

        // A wandering signal through every block, across the borders and off the table.
        float lo2 = ranges.front().min2, hi2 = ranges.front().max2;
        for (const auto& r : ranges)
            lo2 = std::min (lo2, r.min2), hi2 = std::max (hi2, r.max2);
        const auto& r = ranges.front();
        int found = 0, missed = 0;
        for (int k = 0; k < 3000; ++k)
        {
            const double x0 = r.min0 - 0.05 + (r.max0 - r.min0 + 0.1) * (0.5 + 0.5 * std::sin (0.013 * k));
            const double x1 = r.min1 + (r.max1 - r.min1) * (0.5 + 0.55 * std::sin (0.007 * k + 1.0));
            const double x2 = lo2 - 0.5 + (hi2 - lo2 + 1.0) * (0.5 + 0.5 * std::sin (0.021 * k + 2.0));
            double current = 0.0, fresh = 0.0;
            interpolator3d_node searching (node);   // a copy remembers no block
            const bool ok = node.lookup (x0, x1, x2, current);
            ASSERT_EQ (ok, searching.lookup (x0, x1, x2, fresh)) << k;
            if (ok)
            {
                ASSERT_TRUE (sameBits (current, fresh)) << k;
                ++found;
            }
            else
                ++missed;
        }
        EXPECT_GT (found, 500);
        EXPECT_GT (missed, 100);
    }
    file.deleteFile();
}
