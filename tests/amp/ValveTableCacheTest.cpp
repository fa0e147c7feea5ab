#include "amp/models/VKGuitarAmpDouble.h"
#include "core/Headless.h"

#include <gtest/gtest.h>

namespace
{
// The head's preparation on small grids of its own (the real ones take millions of solves),
// each test under a fresh product home: a cache folder of its own.
struct ValveTableFiles : testing::Test
{
    GrwHeadless::ScopedTemporaryHome home;

    static VKGuitarAmpDouble::Tables smallTables()
    {
        auto t = VKGuitarAmpDouble::Tables::channel3();
        t.v1a = { "test.v1a.lktable.dat", { { 1.5f, 2.1f, 0.2f, 210.0f, 275.0f, 5.0f, -1.0f, 1.0f, 0.5f } } };
        t.v2a = { "test.v2a.lktable.dat", { { 1.1f, 4.2f, 0.5f, 382.0f, 387.0f, 1.0f, -22.0f, -2.0f, 5.0f },
                                            { 1.1f, 4.2f, 0.5f, 382.0f, 387.0f, 1.0f, -2.0f, 2.0f, 1.0f },
                                            { 1.1f, 4.2f, 0.5f, 382.0f, 387.0f, 1.0f, 2.0f, 4.7f, 0.9f } } };
        return t;
    }

    juce::File folder() const { return TriodeTableCache::folder(); }
    juce::File file (const VKGuitarAmpDouble::Stage& s) const { return folder().getChildFile (s.spec.fileName); }

    // Both stereo sides and both channels read the stage's table.
    static void expectShared (const VKGuitarAmpDouble& head, int v1aBlocks, int v2aBlocks)
    {
        for (const auto& [stage, blocks] : { std::pair { &head.v1a, v1aBlocks }, std::pair { &head.v2a, v2aBlocks } })
            for (const auto* node : { &stage->left, &stage->right, &stage->channel2Left, &stage->channel2Right })
                EXPECT_EQ (node->getNumBlocks(), blocks) << stage->spec.fileName;
    }
};

TEST_F (ValveTableFiles, FirstBuildMakesTheFolderAndComputesLaterBuildsAndRatesOnlyRead)
{
    ASSERT_TRUE (home.isValid());
    ASSERT_TRUE (folder().isAChildOf (home.getRoot())) << "the folder follows GRW_HOME at the time of use";
    folder().deleteRecursively();

    {
        VKGuitarAmpDouble head (smallTables());
        EXPECT_TRUE (folder().isDirectory());
        for (const auto* stage : { &head.v1a, &head.v2a })
        {
            EXPECT_TRUE (stage->prepared.computed) << stage->spec.fileName;
            EXPECT_TRUE (stage->prepared.error.isEmpty()) << stage->prepared.error;
            EXPECT_TRUE (file (*stage).existsAsFile());
        }
        expectShared (head, 1, 3);
    }

    VKGuitarAmpDouble again (smallTables());
    EXPECT_FALSE (again.v1a.prepared.computed);
    EXPECT_FALSE (again.v2a.prepared.computed);
    expectShared (again, 1, 3);

    // A new rate rebuilds the stages from the files without computing, even when one is gone.
    file (again.v2a).deleteFile();
    again.setSampleRate (48000.0f);
    EXPECT_FALSE (file (again.v2a).exists());
    expectShared (again, 1, 0);
}

TEST_F (ValveTableFiles, AFileStandingForTheFolderIsReplaced)
{
    folder().deleteRecursively();
    ASSERT_TRUE (folder().replaceWithText ("not a folder"));

    VKGuitarAmpDouble head (smallTables());
    EXPECT_TRUE (folder().isDirectory());
    EXPECT_TRUE (file (head.v1a).existsAsFile());
    expectShared (head, 1, 3);
}

TEST_F (ValveTableFiles, AFolderThatCannotBeMadeLeavesTheTablesEmpty)
{
    // The cache folder's parent (the product home) is a plain file: nothing can be made below it.
    const auto parent = folder().getParentDirectory();
    parent.deleteRecursively();
    ASSERT_TRUE (parent.replaceWithText ("in the way"));

    VKGuitarAmpDouble head (smallTables());
    EXPECT_FALSE (folder().exists());
    EXPECT_TRUE (head.v1a.prepared.error.isNotEmpty());
    expectShared (head, 0, 0);
    parent.deleteFile();
}
} // namespace
