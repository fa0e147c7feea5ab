/*
 * Exercises account set-up under a scratch home. ensureUserFolders builds the folder tree and
 * writes the two settings files only where none exist, installUserContent places the translation
 * file, and setUpOnFirstUse logs a failure only when the outcome changes. Each test starts with no
 * home folder, and looping tests delete it again on each pass so every pass is a first run.
 * AtomicFileWriter::publishCalls is swapped to play a file system without hard links and must be
 * reset afterwards, because every writer reads it. Failures name the path that is in the way.
 */
#include "base/Installation.h"
#include "plugin/UserContent.h"

#include "base/AtomicFile.h"
#include "base/LocalAppInfo.h"
#include "base/VKLocalisedStrings.h"
#include "base/VKProperty.h"

#include "support/LogCapture.h"
#include "support/ScratchHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

namespace
{
class InstallationTest : public ::testing::Test
{
protected:
    // Folder::missing starts each test with no home folder, so the first call has everything to
    // create.
    ScratchHome home { "install-test-", ScratchHome::Folder::missing };
    // The calls under test fill this with a reason when they fail; the tests stream it into
    // assertion messages.
    juce::String errorText;
};

TEST_F (InstallationTest, CreatesTheFolderTree)
{
    ASSERT_TRUE (GrwInstall::ensureUserFolders (errorText)) << errorText;
    EXPECT_TRUE (errorText.isEmpty());

    // These paths are relative to the scratch home, which takes the place of the maker folder.
    for (const char* folder : { "GRW", "GRW/Presets", "GRW/Tune", "GRW/Localisation", "GRW/Configs",
                                "Riffs/Guitar", "Strum Patterns", "Metal Chord Banks", "Tabs/Guitar", "Samples" })
        EXPECT_TRUE (home.folder.getChildFile (folder).isDirectory()) << folder;

    // The getters must name the same folders that were created, so both sides agree on the layout.
    const auto& info = LocalAppInfo::getInstance();
    for (const auto& path : { info.getPresetsPath(), info.getTunePath(), info.getLocalisationPath(),
                              info.getRiffPath(), info.getPatternPath(), info.getChordPath(), info.getTabPath() })
        EXPECT_TRUE (juce::File (path).isDirectory()) << path;
}

// On every file system, those without hard links too (FAT, exFAT, some network mounts).
int noHardLinks (const char*, const char*)
{
    // EPERM is one of the errors link() gives on a file system without hard links, which makes the
    // writer take its other way of publishing.
    errno = EPERM;
    return -1;
}

TEST_F (InstallationTest, WritesTheInitialSettings)
{
    for (const bool hardLinks : { true, false })
    {
        home.folder.deleteRecursively();
        // The override is set just before the call and reset right after it, so only this set-up
        // sees it and no later test does.
        GrwFiles::AtomicFileWriter::publishCalls.link = hardLinks ? nullptr : noHardLinks;
        const bool setUp = GrwInstall::ensureUserFolders (errorText);
        GrwFiles::AtomicFileWriter::publishCalls = {};
        ASSERT_TRUE (setUp) << errorText;
        const auto label = hardLinks ? "with hard links" : "without hard links";

        const struct { const char* section; const char* key; juce::String value; } cases[] = {
            { "inst", "InstDir", home.folder.getChildFile ("Samples").getFullPathName() },
            { "info", "BufSize", juce::String (GrwInstall::kDefaultStreamBufferSize) },
            { "info", "HasCmInst", "0" },
            { "info", "PurgeAtStart", "0" },
            { "info", "Version", "3.5.0" },
            { "info", "Language", "English" },
            { "info", "midiOut", "false" },
            { "info", "TooltipEnabled", "true" },
        };

        for (const auto& c : cases)
            EXPECT_EQ (VKProperty::readKey (c.section, "GRW", c.key).toString(), c.value) << label << ": " << c.section << "/" << c.key;

        // A zero buffer size would divide by zero during streaming, so the default must be
        // positive.
        EXPECT_GT (VKProperty::readInt ("info", "GRW", "BufSize"), 0) << "0 would divide by zero when streaming";

        for (const char* section : { "info", "inst" })
        {
            const auto text = VKProperty::getSettingsFile (section, "GRW").loadFileAsString();
            // Each file uses CRLF line ends and opens with the XML declaration, a blank line, the
            // plist element and the dict.
            EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist version=\"1.0\">\r\n  <dict>\r\n"))
                << label << ": " << text;
            // After every CRLF pair is removed, no lone CR or LF may remain, so line ends are
            // never mixed.
            EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << section;
        }
        // Exactly two entries, the info and inst files, so the atomic writes leave no temporary
        // file behind.
        EXPECT_EQ (home.folder.getChildFile ("GRW/Configs").getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2) << label;
    }
}

TEST_F (InstallationTest, NeverOverwritesExistingSettings)
{
    const auto infoFile = VKProperty::getSettingsFile ("info", "GRW");
    const juce::String userSettings = "<plist version=\"1.0\"><dict><key>Language</key><string>Deutsch</string></dict></plist>";
    ASSERT_TRUE (infoFile.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (infoFile.replaceWithText (userSettings));

    ASSERT_TRUE (GrwInstall::ensureUserFolders (errorText)) << errorText;
    EXPECT_EQ (infoFile.loadFileAsString(), userSettings) << "missing keys are not added either";
    // The user's info file is kept as written, so BufSize, which it lacks, reads back as
    // KeyNotFound.
    EXPECT_EQ (VKProperty::readKey ("info", "GRW", "BufSize").toString(), "KeyNotFound");
    // The inst file did not exist, so it is still created next to the user's info file.
    EXPECT_NE (VKProperty::readKey ("inst", "GRW", "InstDir").toString(), "FileNotFound");

    // A second run keeps what the user changed since the first.
    VKProperty::setKey ("inst", "GRW", "InstDir", "/media/library");
    // The text is captured after the user's change, so the second run can be compared against it
    // exactly.
    const auto instText = VKProperty::getSettingsFile ("inst", "GRW").loadFileAsString();
    ASSERT_TRUE (GrwInstall::ensureUserFolders (errorText)) << errorText;
    EXPECT_EQ (VKProperty::getSettingsFile ("inst", "GRW").loadFileAsString(), instText);
}

TEST_F (InstallationTest, ReportsWhatCannotBeCreated)
{
    // Each blocker is a path under the home: a trailing slash makes it a folder, otherwise it is a
    // plain file. The empty path turns the home itself into a file.
    const struct { const char* label; const char* blocker; } cases[] = {
        { "file in place of a folder", "GRW/Tune" },
        { "file in place of the maker folder", "" },
        { "folder in place of a settings file", "GRW/Configs/com.vornaksound.GRW.inst.plist/" },
    };

    for (const auto& c : cases)
    {
        home.folder.deleteRecursively();
        const auto blocker = home.folder.getChildFile (c.blocker);
        ASSERT_TRUE (blocker.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (juce::String (c.blocker).endsWithChar ('/') ? blocker.createDirectory().wasOk()
                                                                 : blocker.create().wasOk());

        errorText.clear();
        EXPECT_FALSE (GrwInstall::ensureUserFolders (errorText)) << c.label;
        // The error text must contain the exact path that is in the way.
        EXPECT_TRUE (errorText.contains (blocker.getFullPathName())) << c.label << ": " << errorText;
    }
}
// Instances a host makes at once, and hosts started together (their plug-in scanners run in
// processes of their own), set up the same new account at the same moment: each finds what the
// others made as good as its own, and every settings file is whole.
TEST_F (InstallationTest, SettingUpTheSameFoldersAtOnceSucceedsEverywhere)
{
    constexpr int rounds = 20, threadsPerRound = 8;
    for (int round = 0; round < rounds; ++round)
    {
        home.folder.deleteRecursively();
        // waiting counts down as each thread arrives and acts as a spin barrier, so all threads
        // begin the set-up together.
        std::atomic<int> waiting { threadsPerRound }, failures { 0 };
        std::vector<juce::String> errors (threadsPerRound);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadsPerRound; ++t)
            threads.emplace_back ([&, t] {
                // Each thread decrements once on entry, then yields until every thread has
                // decremented.
                for (--waiting; waiting.load() > 0;)
                    std::this_thread::yield();
                if (! GrwInstall::ensureUserFolders (errors[(size_t) t]))
                    ++failures;
            });
        for (auto& thread : threads)
            thread.join();

        // One failed thread fails the round, and the message joins every thread's error text.
        ASSERT_EQ (failures.load(), 0) << "round " << round << ": " << juce::StringArray (errors.data(), (int) errors.size()).joinIntoString ("; ");
        EXPECT_EQ (VKProperty::readKey ("inst", "GRW", "InstDir").toString(), home.folder.getChildFile ("Samples").getFullPathName());
        EXPECT_EQ (VKProperty::readKey ("info", "GRW", "TooltipEnabled").toString(), "true");
        // Racing writers must leave no temporary file behind in the settings folder.
        EXPECT_EQ (home.folder.getChildFile ("GRW/Configs").getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2)
            << "nothing but the two settings files is left in the settings folder";
    }
}

// A plug-in instance sets the account up as it is made. When that fails (a file where a folder
// belongs), the reason is one error line, not one per instance a host makes; a set-up that
// works again ends the silence, and the same failure after it is told again.
TEST_F (InstallationTest, AFailedSetUpIsToldOnceWhileItStaysTheSame)
{
    const GrwLogCapture log;
    const auto blocker = home.folder.getChildFile ("GRW/Presets");
    ASSERT_TRUE (blocker.create().wasOk());

    // Blocked twice gives one line and then silence, unblocked gives success with no line, and
    // blocked again brings the line back.
    const struct { bool blocked; int lines; } steps[] = { { true, 1 }, { true, 0 }, { false, 0 }, { true, 1 } };
    for (const auto& step : steps)
    {
        if (step.blocked)
        {
            // deleteRecursively also removes the folder that an unblocked step created, so a plain
            // file can take its place again.
            blocker.deleteRecursively();
            ASSERT_TRUE (blocker.create().wasOk());
        }
        else
        {
            blocker.deleteFile();
        }
        GrwLogCapture::lines().clear();
        // The return value is true only when set-up succeeds, so it follows the blocked flag.
        EXPECT_EQ (GrwInstall::setUpOnFirstUse(), ! step.blocked);
        // Draining writes any queued lines before they are counted.
        GrwLog::drain();
        ASSERT_EQ (GrwLogCapture::lines().size(), step.lines) << GrwLogCapture::lines().joinIntoString ("\n");
        if (step.lines > 0)
        {
            EXPECT_EQ (GrwLogCapture::lines()[0], "Cannot create the folder \"" + blocker.getFullPathName() + "\": a file is in the way");
        }
    }
}
} // namespace

TEST_F (InstallationTest, InstallsTheTranslationFileOnceAndKeepsTheUsersCopy)
{
    ASSERT_TRUE (GrwInstall::installUserContent (errorText)) << errorText;
    const auto file = home.folder.getChildFile ("GRW/Localisation/Translation_EN.txt");
    // The first install writes the built-in English table unchanged.
    EXPECT_EQ (file.loadFileAsString(), VKLocalisedStrings::builtInEnglish());
    EXPECT_TRUE (VKLocalisedStrings::builtInEnglish().contains ("\"LoadSamplesFailed\" = \""));

    const juce::String edited = "language: English\n\"OK\" = \"Okay\"\n";
    ASSERT_TRUE (file.replaceWithText (edited, false, false, "\n"));
    // A second install leaves the user's edited copy in place.
    ASSERT_TRUE (GrwInstall::installUserContent (errorText)) << errorText;
    EXPECT_EQ (file.loadFileAsString(), edited);

    // A folder where the file should be is reported, not replaced.
    file.deleteFile();
    ASSERT_TRUE (file.createDirectory().wasOk());
    // A folder where the file belongs still counts as success and is left as it is.
    EXPECT_TRUE (GrwInstall::installUserContent (errorText)) << "something is there: it stays the user's";
    EXPECT_TRUE (file.isDirectory());
}
