#include "base/Installation.h"
#include "plugin/UserContent.h"

#include "base/LocalAppInfo.h"
#include "base/VKLocalisedStrings.h"
#include "base/VKProperty.h"

#include "support/ScratchHome.h"

#include <gtest/gtest.h>

namespace
{
class InstallationTest : public ::testing::Test
{
protected:
    ScratchHome home { "install-test-", ScratchHome::Folder::missing };
    juce::String errorText;
};

TEST_F (InstallationTest, CreatesTheFolderTree)
{
    ASSERT_TRUE (GrwInstall::ensureUserFolders (errorText)) << errorText;
    EXPECT_TRUE (errorText.isEmpty());

    for (const char* folder : { "GRW", "GRW/Presets", "GRW/Tune", "GRW/Localisation", "GRW/Configs",
                                "Riffs/Guitar", "Strum Patterns", "Metal Chord Banks", "Tabs/Guitar", "Samples" })
        EXPECT_TRUE (home.folder.getChildFile (folder).isDirectory()) << folder;

    const auto& info = LocalAppInfo::getInstance();
    for (const auto& path : { info.getPresetsPath(), info.getTunePath(), info.getLocalisationPath(),
                              info.getRiffPath(), info.getPatternPath(), info.getChordPath(), info.getTabPath() })
        EXPECT_TRUE (juce::File (path).isDirectory()) << path;
}

TEST_F (InstallationTest, WritesTheInitialSettings)
{
    ASSERT_TRUE (GrwInstall::ensureUserFolders (errorText)) << errorText;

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
        EXPECT_EQ (VKProperty::readKey (c.section, "GRW", c.key).toString(), c.value) << c.section << "/" << c.key;

    EXPECT_GT (VKProperty::readInt ("info", "GRW", "BufSize"), 0) << "0 would divide by zero when streaming";

    for (const char* section : { "info", "inst" })
    {
        const auto text = VKProperty::getSettingsFile (section, "GRW").loadFileAsString();
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist version=\"1.0\">\r\n  <dict>\r\n"))
            << text;
        EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << section;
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
    EXPECT_EQ (VKProperty::readKey ("info", "GRW", "BufSize").toString(), "KeyNotFound");
    EXPECT_NE (VKProperty::readKey ("inst", "GRW", "InstDir").toString(), "FileNotFound");

    // A second run keeps what the user changed since the first.
    VKProperty::setKey ("inst", "GRW", "InstDir", "/media/library");
    const auto instText = VKProperty::getSettingsFile ("inst", "GRW").loadFileAsString();
    ASSERT_TRUE (GrwInstall::ensureUserFolders (errorText)) << errorText;
    EXPECT_EQ (VKProperty::getSettingsFile ("inst", "GRW").loadFileAsString(), instText);
}

TEST_F (InstallationTest, ReportsWhatCannotBeCreated)
{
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
        EXPECT_TRUE (errorText.contains (blocker.getFullPathName())) << c.label << ": " << errorText;
    }
}
} // namespace

TEST_F (InstallationTest, InstallsTheTranslationFileOnceAndKeepsTheUsersCopy)
{
    ASSERT_TRUE (GrwInstall::installUserContent (errorText)) << errorText;
    const auto file = home.folder.getChildFile ("GRW/Localisation/Translation_EN.txt");
    EXPECT_EQ (file.loadFileAsString(), VKLocalisedStrings::builtInEnglish());
    EXPECT_TRUE (VKLocalisedStrings::builtInEnglish().contains ("\"LoadSamplesFailed\" = \""));

    const juce::String edited = "language: English\n\"OK\" = \"Okay\"\n";
    ASSERT_TRUE (file.replaceWithText (edited, false, false, "\n"));
    ASSERT_TRUE (GrwInstall::installUserContent (errorText)) << errorText;
    EXPECT_EQ (file.loadFileAsString(), edited);

    // A folder where the file should be is reported, not replaced.
    file.deleteFile();
    ASSERT_TRUE (file.createDirectory().wasOk());
    EXPECT_TRUE (GrwInstall::installUserContent (errorText)) << "something is there: it stays the user's";
    EXPECT_TRUE (file.isDirectory());
}
