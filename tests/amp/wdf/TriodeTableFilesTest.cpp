#include "amp/wdf/TriodeTableCache.h"

#include "amp/wdf/StagePorts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

// The six table files of the dual-rectifier head, computed with the stages' solvers. They take
// 14.9 million solves, so the build folder keeps them (GRW_TEST_TABLE_DIR) and a run only computes
// what is missing or invalid there. A solver change that alters values shows up below as a
// mismatch against direct solves: delete the folder then.
TEST (TriodeTableFiles, SixTablesHoldOnlyConductingCurrentsAndMatchDirectSolves)
{
    const juce::File folder (GRW_TEST_TABLE_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto stages = StagePorts::all();

    // Missing files are computed side by side.
    std::vector<std::thread> threads;
    for (const auto& stage : stages)
    {
        const auto file = folder.getChildFile (stage.table->fileName);
        if (TriodeTableFile::check (file, stage.table->ranges).isNotEmpty())
            threads.emplace_back ([stage, file]
            {
                const triodecc_ip_solver solver (params_triodek_model::used(), nullptr, stage.resistances, "ipsolver");
                solver.export_table (file.getFullPathName(), stage.table->ranges);
            });
    }
    for (auto& t : threads)
        t.join();

    const juce::int64 sizes[] = { 911468, 18163208, 1945988, 25081140, 5508248, 8063452 };
    for (size_t s = 0; s < stages.size(); ++s)
    {
        const auto& stage = stages[s];
        const auto file = folder.getChildFile (stage.table->fileName);
        triodecc_ip_solver solver (params_triodek_model::used(), nullptr, stage.resistances, "ipsolver");
        interpolator3d_node node;
        const auto result = TriodeTableCache::prepare (solver, node, file, stage.table->ranges);
        ASSERT_FALSE (result.computed) << stage.table->fileName;
        ASSERT_EQ (result.blocksLoaded, (int) stage.table->ranges.size());
        EXPECT_EQ (file.getSize(), sizes[s]) << stage.table->fileName;

        // No point fell back to a made-up current: every value is a conducting tube's.
        int notConducting = 0, unsolved = 0;
        for (const auto& x0 : node.getChildren())
            for (const auto& x1 : x0->getChildren())
                for (const auto& x2 : x1->getChildren())
                    for (float value : *x2->getBlock()->sharedValues())
                    {
                        unsolved += std::isnan (value) ? 1 : 0;
                        notConducting += value >= 0.0f ? 1 : 0;
                    }
        EXPECT_EQ (notConducting, 0) << stage.table->fileName;
        EXPECT_EQ (unsolved, 0) << stage.table->fileName;

        // At random interior points the table agrees with a direct solve within what linear
        // interpolation over a cell can miss: an eighth of each variable's second difference
        // across the cell, doubled for the curvature changing inside it, plus float rounding.
        juce::Random random (42 + (int) s);
        for (int n = 0; n < 200; ++n)
        {
            const auto& r = stage.table->ranges[(size_t) random.nextInt ((int) stage.table->ranges.size())];
            const float* bounds = &r.min0;
            double x[3], lo[3], h[3];
            for (int k = 0; k < 3; ++k)
            {
                const double min = bounds[3 * k], max = bounds[3 * k + 1];
                h[k] = (max - min) / (r.count (k) - 1);
                x[k] = min + (max - min) * (0.001 + 0.998 * random.nextDouble());
                lo[k] = min + std::floor ((x[k] - min) / h[k]) * h[k];
            }
            const auto direct = [&] (double x0, double x1, double x2)
            {
                triodecc_ip_solver fresh (params_triodek_model::used(), nullptr, stage.resistances, "direct");
                return fresh.solveForTable (x2, x0, x1);
            };

            double bound = 1e-6 * std::fabs (direct (x[0], x[1], x[2]));
            for (int k = 0; k < 3; ++k)
            {
                double worst = 0;
                for (double centre : { lo[k], lo[k] + h[k] })
                {
                    double at[3] = { x[0], x[1], x[2] };
                    double v[3];
                    for (int side = -1; side <= 1; ++side)
                    {
                        at[k] = centre + side * h[k];
                        v[side + 1] = direct (at[0], at[1], at[2]);
                    }
                    worst = std::max (worst, std::fabs (v[0] - 2 * v[1] + v[2]));
                }
                bound += 0.25 * worst;
            }

            double fromTable = 0;
            if (! node.lookup (x[0], x[1], x[2], fromTable))
                continue; // on a border between blocks
            EXPECT_NEAR (fromTable, direct (x[0], x[1], x[2]), bound)
                << stage.table->fileName << " at " << x[0] << ", " << x[1] << ", " << x[2];
        }
    }
}
