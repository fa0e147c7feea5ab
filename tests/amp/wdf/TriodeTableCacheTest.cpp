/*
 * Tests how TriodeTableCache::prepare fills an interpolator3d_node from a table file: it computes
 * and writes the file when it is missing, damaged or written for another grid, and otherwise only
 * reads it. Each test works in its own temporary folder from CacheFolder. The cache keeps state
 * across calls within one process, so later preparations in a test depend on earlier ones: tables
 * that could not be written are reused from memory, and nodes prepared from one file share their
 * value buffers. The disabled child test is started twice at once by the two-process test, which
 * passes the file path through GRW_TABLE_TEST_FILE.
 */
#include "amp/wdf/TriodeTableCache.h"
#include "base/LocalAppInfo.h"

#include "amp/wdf/StagePorts.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Two blocks on the same first two grids, with the third variable split at 1.0 into neighbouring
// ranges with different steps, so a full load reports two blocks.
const TriodeTableRanges ranges {
    { 1.5f, 2.1f, 0.1f, 210.0f, 275.0f, 5.0f, -1.0f, 1.0f, 0.1f },
    { 1.5f, 2.1f, 0.1f, 210.0f, 275.0f, 5.0f, 1.0f, 2.0f, 0.25f },
};

// A solver with fixed port resistances and no table node, used only as the source of the values
// prepare computes.
triodecc_ip_solver makeCacheSolver()
{
    return triodecc_ip_solver (params_triodek_model::used(), nullptr, { 10000.0, 104.0, 9800.0 }, "cache_test_ipsolver");
}

// createTempFile gives an unused path, which the constructor turns into a directory; the
// destructor removes it with all its contents, so every test starts with an empty folder.
struct CacheFolder
{
    juce::File dir = juce::File::createTempFile ("table-cache");
    CacheFolder() { dir.createDirectory(); }
    ~CacheFolder() { dir.deleteRecursively(); }
};
} // namespace

TEST (TriodeTableCache, ComputesOnlyWhatIsMissingOrInvalid)
{
    CacheFolder folder;
    const auto file = folder.dir.getChildFile ("stage.lktable.dat");
    auto solver = makeCacheSolver();
    // The warm start is kept so the test can check that computing the table does not move the
    // solver's current.
    const double warmStart = solver.i = -1.234e-3;

    interpolator3d_node first;
    auto result = TriodeTableCache::prepare (solver, first, file, ranges);
    EXPECT_TRUE (result.computed);
    EXPECT_EQ (result.error, juce::String());
    EXPECT_EQ (result.blocksLoaded, 2);
    EXPECT_EQ (TriodeTableFile::check (file, ranges), juce::String());
    // Computing the table leaves the stage's own solver as it was.
    EXPECT_EQ (solver.i, warmStart);

    // Present and valid: only read. A node that already holds a table is left alone.
    interpolator3d_node second;
    result = TriodeTableCache::prepare (solver, second, file, ranges);
    EXPECT_FALSE (result.computed);
    EXPECT_EQ (result.blocksLoaded, 2);
    // Preparing the same node a second time loads no blocks, because it already holds the table.
    result = TriodeTableCache::prepare (solver, second, file, ranges);
    EXPECT_EQ (result.blocksLoaded, 0);
    EXPECT_EQ (second.getNumBlocks(), 2);

    // Damaged, or written for another grid: computed again.
    const auto damage = [&] (std::function<void()> how)
    {
        how();
        interpolator3d_node node;
        const auto r = TriodeTableCache::prepare (solver, node, file, ranges);
        EXPECT_TRUE (r.computed);
        EXPECT_EQ (node.getNumBlocks(), 2);
        EXPECT_EQ (TriodeTableFile::check (file, ranges), juce::String());
    };
    // An empty file, a file cut short by 100 bytes, and a valid file holding only the first range
    // must each fail the check and be computed again.
    damage ([&] { file.replaceWithData (nullptr, 0); });
    damage ([&]
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        file.replaceWithData (bytes.getData(), bytes.getSize() - 100);
    });
    damage ([&] { TriodeTableFile::write (file, { ranges[0] }, [] (float, float, float) { return -1e-3f; }); });

    // Nowhere to write (no folder; a folder standing at the file's path): computed once, kept in
    // memory for every later preparation of this process, never computed again.
    for (const auto& unwritable : { folder.dir.getChildFile ("missing/stage.dat"), folder.dir.getChildFile ("taken.dat") })
    {
        // Putting a directory at the file's path makes writing fail. The "missing" case fails
        // because its parent folder does not exist.
        if (unwritable.getFileName() == "taken.dat")
        {
            ASSERT_TRUE (unwritable.createDirectory());
        }
        interpolator3d_node first, again;
        result = TriodeTableCache::prepare (solver, first, unwritable, ranges);
        EXPECT_TRUE (result.computed) << unwritable.getFileName();
        EXPECT_NE (result.error, juce::String());
        EXPECT_EQ (first.getNumBlocks(), 2);
        // The second preparation of the same path finds the values kept in memory, so nothing is
        // computed even though no file exists.
        result = TriodeTableCache::prepare (solver, again, unwritable, ranges);
        EXPECT_FALSE (result.computed) << unwritable.getFileName();
        EXPECT_EQ (again.getNumBlocks(), 2);
        double a = 0, b = 0;
        // The point (1.8, 240, 0.0) lies inside the first range, so both lookups should succeed
        // and return the same value.
        EXPECT_EQ (first.lookup (1.8, 240.0, 0.0, a), again.lookup (1.8, 240.0, 0.0, b));
        EXPECT_EQ (a, b);
    }
}

TEST (TriodeTableCache, FolderFollowsTheProductHome)
{
    EXPECT_EQ (TriodeTableCache::folder().getFullPathName(), LocalAppInfo::getInstance().getTableCachePath());

    // GRW_HOME is saved before being pointed at another folder. If it was unset, it is restored as
    // an empty string.
    const auto* previous = std::getenv ("GRW_HOME");
    const juce::String saved = previous != nullptr ? previous : "";
    const auto other = juce::File::createTempFile ("other-home");
    ::setenv ("GRW_HOME", other.getFullPathName().toRawUTF8(), 1);
    EXPECT_TRUE (TriodeTableCache::folder().isAChildOf (other));
    ::setenv ("GRW_HOME", saved.toRawUTF8(), 1);
    EXPECT_FALSE (TriodeTableCache::folder().isAChildOf (other));
}

// Run by the test below in two processes at once.
TEST (TriodeTableCacheChild, DISABLED_PrepareTheSharedFile)
{
    // The path comes from the parent test. Run alone, this test stops at the assertion below.
    const auto path = juce::SystemStats::getEnvironmentVariable ("GRW_TABLE_TEST_FILE", {});
    ASSERT_TRUE (path.isNotEmpty());
    const auto ports = StagePorts::all()[0];
    triodecc_ip_solver solver (params_triodek_model::used(), nullptr, ports.resistances, "child_ipsolver");
    interpolator3d_node node;
    const auto result = TriodeTableCache::prepare (solver, node, juce::File (path), ports.table->ranges);
    EXPECT_EQ (result.error, juce::String());
    // The first stage's ranges are expected to load as a single block.
    EXPECT_EQ (node.getNumBlocks(), 1);
}

TEST (TriodeTableCache, TwoProcessesPreparingOneFileBothEndWithAValidFile)
{
    CacheFolder folder;
    const auto file = folder.dir.getChildFile (StagePorts::all()[0].table->fileName);
    ::setenv ("GRW_TABLE_TEST_FILE", file.getFullPathName().toRawUTF8(), 1);

    // The children run the one test whatever shard of the test runner this process is.
    const juce::StringArray command { "/usr/bin/env", "-u", "GTEST_TOTAL_SHARDS", "-u", "GTEST_SHARD_INDEX", "-u", "GTEST_SHARD_STATUS_FILE",
                                      juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                      "--gtest_also_run_disabled_tests",
                                      "--gtest_filter=TriodeTableCacheChild.DISABLED_PrepareTheSharedFile" };
    // Both children start before either output is read, so they prepare the same file at the same
    // time. They inherit GRW_TABLE_TEST_FILE from this process.
    juce::ChildProcess first, second;
    ASSERT_TRUE (first.start (command));
    ASSERT_TRUE (second.start (command));
    const auto firstOutput = first.readAllProcessOutput();
    const auto secondOutput = second.readAllProcessOutput();
    ::unsetenv ("GRW_TABLE_TEST_FILE");

    EXPECT_EQ (first.getExitCode(), 0u) << firstOutput;
    EXPECT_EQ (second.getExitCode(), 0u) << secondOutput;
    EXPECT_TRUE (firstOutput.contains ("[  PASSED  ] 1 test")) << firstOutput;
    EXPECT_TRUE (secondOutput.contains ("[  PASSED  ] 1 test")) << secondOutput;
    // After both writers finish, the file must pass the check for the first stage's ranges.
    EXPECT_EQ (TriodeTableFile::check (file, StagePorts::all()[0].table->ranges), juce::String());
    // Nothing but the table is left in the folder.
    EXPECT_EQ (folder.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

namespace
{
// Depth-first search: returns the node's own block if it has one, otherwise the first block found
// among its children in order, or nullptr if there is none.
const triodecc_d3_interpolator* firstBlock (const interpolator3d_node& node)
{
    if (node.getBlock() != nullptr)
        return node.getBlock();
    for (const auto& child : node.getChildren())
        if (const auto* block = firstBlock (*child))
            return block;
    return nullptr;
}
} // namespace

// A second instance must not read megabytes of table again: its stages share the values the
// first one loaded, until the file is written anew.
TEST (TriodeTableCache, InstancesShareTheValuesOfOneFileUntilItIsWrittenAgain)
{
    CacheFolder folder;
    const auto file = folder.dir.getChildFile ("shared.lktable.dat");
    auto solver = makeCacheSolver();

    interpolator3d_node first, second;
    TriodeTableCache::prepare (solver, first, file, ranges);
    // The second node reports two blocks loaded, but the check below expects it to share the first
    // node's value buffer instead of holding a copy.
    EXPECT_EQ (TriodeTableCache::prepare (solver, second, file, ranges).blocksLoaded, 2);
    ASSERT_NE (firstBlock (first), nullptr);
    ASSERT_NE (firstBlock (second), nullptr);
    EXPECT_EQ (firstBlock (first)->sharedValues(), firstBlock (second)->sharedValues());

    // Damaged and computed again: the next stage reads the new file, not the old values.
    file.replaceWithData (nullptr, 0);
    interpolator3d_node third;
    // Emptying the file forces a new computation, and the third node must then hold a buffer
    // different from the one the first node loaded.
    EXPECT_TRUE (TriodeTableCache::prepare (solver, third, file, ranges).computed);
    ASSERT_NE (firstBlock (third), nullptr);
    EXPECT_NE (firstBlock (third)->sharedValues(), firstBlock (first)->sharedValues());
    EXPECT_EQ (third.getNumBlocks(), 2);
}
