/*
 * Tests how a language is chosen and how texts are looked up. languageIndex maps a name to an
 * index; setLanguage loads that index's file from the localisation folder, stores the language
 * name in the info settings and sets langType_; TRANS looks texts up in the loaded table and falls
 * back to the built-in English. setLanguage does nothing when the index equals langType_, so the
 * fixture sets langType_ to -1 to force a fresh load. TearDown removes both files and reloads
 * English so that later tests see the default.
 */
#include "base/LocalAppInfo.h"
#include "base/VKLocalisedStrings.h"
#include "base/VKProperty.h"

#include <gtest/gtest.h>

namespace
{
const juce::String productKey ("GRW");

// The path is the localisation folder joined with the file name for that language index.
juce::File translationFile (int index)
{
    return juce::File (LocalAppInfo::getInstance().getLocalisationPath() + "/"
                       + VKLocalisedStrings::translationFileName (index));
}

// Runs the set-up as a fresh process would, and puts the English table back afterwards.
struct TranslationFixture : ::testing::Test
{
    // -1 matches no language, so the first setLanguage always reads its file.
    void SetUp() override { VKLocalisedStrings::langType_ = -1; }

    void TearDown() override
    {
        translationFile (0).deleteFile();
        translationFile (1).deleteFile();
        VKLocalisedStrings::langType_ = -1;
        VKLocalisedStrings::setLanguage ("English");
    }
};
} // namespace

TEST (TranslationNames, LanguageIndexAndFile)
{
    struct Case
    {
        const char* language;
        int index;
        const char* file;
    };
    // Names match regardless of case, and unknown or empty names fall back to index 0 and the
    // English file.
    const Case cases[] = {
        { "English", 0, "Translation_EN.txt" },
        { "Chinese", 1, "Translation_CN.txt" },
        { "CHINESE", 1, "Translation_CN.txt" },
        { "Klingon", 0, "Translation_EN.txt" },
        { "", 0, "Translation_EN.txt" },
    };
    for (const auto& c : cases)
    {
        const int index = VKLocalisedStrings::languageIndex (c.language);
        EXPECT_EQ (index, c.index) << c.language;
        EXPECT_EQ (VKLocalisedStrings::translationFileName (index), c.file) << c.language;
    }
}

TEST_F (TranslationFixture, LookupsThroughTheInstalledTable)
{
    ASSERT_TRUE (translationFile (0).replaceWithText (
        "language: English\ncountries: gb us\n\"NeedUpdate\" = \"A new version is available\"\n"
        "\"Success\" = \"Loaded\"\n"));
    VKLocalisedStrings::setLanguage ("English");
    EXPECT_EQ (VKLocalisedStrings::langType_, 0);
    EXPECT_EQ (VKProperty::readKey ("info", productKey, "Language").toString(), "English");

    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        { "NeedUpdate", "A new version is available" },
        { "Success", "Loaded" },
        { "needupdate", "needupdate" }, // keys keep their case
        { "NoSuchKeyInAnyTable", "NoSuchKeyInAnyTable" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TRANS (c.text), c.expected) << c.text;
}

TEST_F (TranslationFixture, EachLanguageReadsItsOwnFileOnce)
{
    ASSERT_TRUE (translationFile (0).replaceWithText ("\"Success\" = \"english\"\n"));
    ASSERT_TRUE (translationFile (1).replaceWithText ("\"Success\" = \"chinese\"\n"));

    VKLocalisedStrings::setLanguage ("chinese");
    EXPECT_EQ (VKLocalisedStrings::langType_, 1);
    EXPECT_EQ (TRANS ("Success"), "chinese");
    // The setting is stored in its canonical spelling, "Chinese", even though "chinese" was passed
    // in.
    EXPECT_EQ (VKProperty::readKey ("info", productKey, "Language").toString(), "Chinese");

    // The same language again neither rereads the file nor writes the setting.
    ASSERT_TRUE (translationFile (1).replaceWithText ("\"Success\" = \"changed\"\n"));
    // Writing Klingon directly means any write by the next setLanguage would show in the setting.
    VKProperty::setKey ("info", productKey, "Language", "Klingon");
    // Index 1 already equals langType_, so the file is not reread and the setting is not written.
    VKLocalisedStrings::setLanguage (1);
    EXPECT_EQ (TRANS ("Success"), "chinese");
    EXPECT_EQ (VKProperty::readKey ("info", productKey, "Language").toString(), "Klingon");
}

TEST_F (TranslationFixture, WithoutAFileEveryTextStaysUntranslated)
{
    ASSERT_TRUE (translationFile (0).replaceWithText ("\"Success\" = \"stale\"\n"));
    VKLocalisedStrings::setLanguage (0);
    ASSERT_EQ (TRANS ("Success"), "stale");

    translationFile (0).deleteFile();
    // The reset makes setLanguage load index 0 again instead of skipping it.
    VKLocalisedStrings::langType_ = -1;
    VKLocalisedStrings::setLanguage (0);
    EXPECT_EQ (TRANS ("Success"), "Success"); // the old table is gone, not kept
}

TEST_F (TranslationFixture, KeysMissingFromTheInstalledFileFallBackToTheBuiltInEnglish)
{
    // An older installed copy that lacks most keys and changes one.
    ASSERT_TRUE (translationFile (0).replaceWithText ("\"OK\" = \"Okay\"\n"));
    VKLocalisedStrings::setLanguage (0);
    EXPECT_EQ (TRANS ("OK"), "Okay");                                   // the installed file wins
    EXPECT_NE (TRANS ("LoadSamplesFailed"), "LoadSamplesFailed");       // never the raw key
    // A key the installed file lacks is served from the built-in English text, which ends in a
    // period.
    EXPECT_TRUE (TRANS ("LoadSamplesFailed").endsWithChar ('.'));
    EXPECT_EQ (TRANS ("NoSuchKeyAnywhere"), "NoSuchKeyAnywhere");

    // Without any file the built-in texts still serve.
    translationFile (0).deleteFile();
    VKLocalisedStrings::langType_ = -1;
    VKLocalisedStrings::setLanguage (0);
    // With no file at all, "OK" comes back as the key itself, while "kbMode" is still translated
    // from the built-in texts.
    EXPECT_EQ (TRANS ("OK"), "OK");
    EXPECT_NE (TRANS ("kbMode"), "kbMode");
}
