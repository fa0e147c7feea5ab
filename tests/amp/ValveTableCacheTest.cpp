#include "amp/models/VKGuitarAmpDouble.h"
#include "amp/models/ValveTableCache.h"
#include "core/Headless.h"
#include "core/LocalAppInfo.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Each test builds the head under a fresh product home: a cache of its own.
struct ValveTableCacheFixture : testing::Test
{
    GrwHeadless::ScopedTemporaryHome home;

    juce::File folder() const { return juce::File (LocalAppInfo::getInstance().getTableCachePath()); }
    juce::File v1a() const { return folder().getChildFile (VKGuitarAmpDouble::v1aFileName); }
    juce::File v2a() const { return folder().getChildFile (VKGuitarAmpDouble::v2aFileName); }

    static int exports() { return triodecc_ip_solver::exportCount.load(); }
    static int loads() { return interpolator3d_node::loadCount.load(); }

    static void expectTablesShared (const VKGuitarAmpDouble& head)
    {
        EXPECT_EQ (head.v1a.left.getBlocks().size(), 1u);
        EXPECT_EQ (head.v2a.left.getBlocks().size(), 3u);
        for (const auto* stage : { &head.v1a, &head.v2a })
            for (const auto* copy : { &stage->right, &stage->channel2Left, &stage->channel2Right })
                EXPECT_EQ (copy->getBlocks().size(), stage->left.getBlocks().size());
    }
};

using ValveTableFiles = ValveTableCacheFixture;

TEST_F (ValveTableFiles, FirstBuildCreatesTheFolderAndBothTablesTheSecondOnlyReads)
{
    ASSERT_TRUE (home.isValid());
    ASSERT_TRUE (folder().getFullPathName().startsWith (home.getRoot().getFullPathName()))
        << "the folder follows GRW_HOME at the time of use";
    folder().deleteRecursively();

    const int exported = exports(), loaded = loads();
    {
        VKGuitarAmpDouble head;
        EXPECT_TRUE (folder().isDirectory());
        EXPECT_TRUE (v1a().existsAsFile());
        EXPECT_TRUE (v2a().existsAsFile());
        EXPECT_EQ (exports(), exported + 2);
        EXPECT_EQ (loads(), loaded + 2);
        expectTablesShared (head);
        EXPECT_EQ (MesaDouble3CH::Ch3V2a::wvrs_.size(), 3u);
        EXPECT_EQ (v1a().getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 2)
            << "no temporary file left behind";
    }

    VKGuitarAmpDouble again;
    EXPECT_EQ (exports(), exported + 2) << "cached tables are not computed again";
    EXPECT_EQ (loads(), loaded + 4);
    expectTablesShared (again);

    // A new rate rebuilds the stages from the cache without computing, even when a file is gone.
    v2a().deleteFile();
    again.setSampleRate (48000.0f);
    EXPECT_EQ (exports(), exported + 2);
    EXPECT_EQ (again.v1a.left.getBlocks().size(), 1u);
    EXPECT_TRUE (again.v2a.left.isEmpty());
    again.setSampleRate (48000.0f);
    EXPECT_EQ (loads(), loaded + 6) << "the same rate again changes nothing";
}

TEST_F (ValveTableFiles, AFileStandingForTheFolderIsReplaced)
{
    folder().deleteRecursively();
    ASSERT_TRUE (folder().getParentDirectory().createDirectory());
    ASSERT_TRUE (folder().replaceWithText ("not a folder"));

    VKGuitarAmpDouble head;
    EXPECT_TRUE (folder().isDirectory());
    EXPECT_TRUE (v1a().existsAsFile());
    expectTablesShared (head);
}

TEST_F (ValveTableFiles, DamagedOrForeignTablesAreComputedAgain)
{
    { VKGuitarAmpDouble first; }
    const auto good = v2a().getSize();

    struct Case { const char* what; std::function<void()> damage; };
    const Case cases[] = {
        { "cut short", [&] { juce::FileOutputStream out (v2a()); out.setPosition (good - 7); out.truncate(); } },
        { "wrong marker", [&] { juce::FileOutputStream out (v2a()); out.setPosition (4); out.writeInt (0); } },
        { "other ranges", [&] { juce::FileOutputStream out (v2a()); out.setPosition (4 + 16); out.writeFloat (1.2f); } },
        { "a folder in its place", [&] { v2a().deleteFile(); v2a().createDirectory(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.damage();
        const int exported = exports();
        VKGuitarAmpDouble head;
        if (v2a().isDirectory())
        {
            EXPECT_EQ (exports(), exported + 1) << "computed, though it cannot be written";
            EXPECT_TRUE (head.v2a.left.isEmpty());
            v2a().deleteRecursively();
            continue;
        }
        EXPECT_EQ (exports(), exported + 1);
        EXPECT_EQ (v2a().getSize(), good);
        EXPECT_TRUE (interpolator3d_node::checkTable (v2a().getFullPathName(), VKGuitarAmpDouble::v2aRanges()));
        expectTablesShared (head);
    }
}

TEST_F (ValveTableFiles, InstancesBuiltAtOnceComputeEachTableOnce)
{
    folder().deleteRecursively();
    const int exported = exports();

    std::vector<std::thread> builders;
    std::vector<std::unique_ptr<VKGuitarAmpDouble>> heads (4);
    for (auto& head : heads)
        builders.emplace_back ([&head] { head = std::make_unique<VKGuitarAmpDouble>(); });
    for (auto& t : builders)
        t.join();

    EXPECT_EQ (exports(), exported + 2);
    for (const auto& head : heads)
        expectTablesShared (*head);
}

TEST_F (ValveTableFiles, AFolderThatCannotBeMadeLeavesTheTablesEmpty)
{
    // The cache's parent is a plain file: nothing can be created below it.
    folder().getParentDirectory().deleteRecursively();
    ASSERT_TRUE (folder().getParentDirectory().replaceWithText ("in the way"));

    VKGuitarAmpDouble head;
    EXPECT_FALSE (folder().exists());
    EXPECT_TRUE (head.v1a.left.isEmpty());
    EXPECT_TRUE (head.v2a.channel2Right.isEmpty());
    folder().getParentDirectory().deleteFile();
}
} // namespace
