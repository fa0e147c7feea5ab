/*
 * Tests the per-product settings store in VKProperty against real files under a scratch home
 * folder. The fixture writes a property-list file with writeSettings, calls readKey, readInt or
 * setKey, then inspects the file text or its dictionary children through dictTexts. Reads answer
 * with the strings FileNotFound and KeyNotFound instead of failing, while setKey returns an empty
 * string on success or a "cannot write <path>: <reason>" message. While a ScopedFileCache holder
 * lives, reads come from one loaded copy of each file, and writes go through that copy to disk.
 */
#include "base/VKProperty.h"

#include "support/FileSizeLimit.h"
#include "support/ScratchHome.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

namespace
{
// Wraps dictionary entries in the XML declaration, the property-list document type and the
// plist/dict tags, so the tests start from the shape of file the store reads.
juce::String plist (const juce::String& dictContent)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" + dictContent + "\n</dict>\n</plist>\n";
}

// Three key/string pairs in a known order, so tests can check where a changed or new key lands.
const juce::String standardDict = "<key>InstDir</key><string>/lib/grw</string>"
                                  "<key>Language</key><string>English</string>"
                                  "<key>BufSize</key><string>65536</string>";

class VKPropertyTest : public ::testing::Test
{
protected:
    // Each test gets its own home folder; getSettingsFile resolves paths beneath home.folder, as
    // the location test shows.
    ScratchHome home { "settings-test-" };

    juce::File settingsFile (const juce::String& section = "info", const juce::String& product = "GRW") const
    {
        return VKProperty::getSettingsFile (section, product);
    }

    void writeSettings (const juce::String& content, const juce::String& section = "info",
                        const juce::String& product = "GRW") const
    {
        const auto file = settingsFile (section, product);
        // ASSERT inside a void helper ends only the helper, not the test, so the caller's later
        // checks still run against whatever file is there.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (content, false, false, nullptr));
    }

    // Text of every child of the file's dictionary, and their tag names, in order.
    juce::StringArray dictTexts() const
    {
        juce::StringArray texts;
        // A missing or unparsable file yields an empty list rather than a failure, so the
        // comparison with the expected children reports the mismatch.
        const auto root = juce::XmlDocument::parse (settingsFile());
        if (root != nullptr)
            if (auto* dict = root->getChildByName ("dict"))
                for (auto* child : dict->getChildIterator())
                    texts.add (child->getTagName() + "=" + child->getAllSubText());
        return texts;
    }
};

TEST_F (VKPropertyTest, FileLocationAndExtensionProducts)
{
    // The folder is GRW for GRW_ext1, GRW_EXT and GRW_a_ext, but GRW_b and GRWext keep folders of
    // their own; the file name always carries the full product and the section.
    const struct { const char* product; const char* path; } cases[] = {
        { "GRW",       "GRW/Configs/com.vornaksound.GRW.info.plist" },
        { "GRW_ext1",  "GRW/Configs/com.vornaksound.GRW_ext1.info.plist" },
        { "GRW_EXT",   "GRW/Configs/com.vornaksound.GRW_EXT.info.plist" },
        { "GRW_a_ext", "GRW/Configs/com.vornaksound.GRW_a_ext.info.plist" },
        { "GRW_b",     "GRW_b/Configs/com.vornaksound.GRW_b.info.plist" },
        { "GRWext",    "GRWext/Configs/com.vornaksound.GRWext.info.plist" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VKProperty::getSettingsFile ("info", c.product), home.folder.getChildFile (c.path)) << c.product;
}

TEST_F (VKPropertyTest, ExtensionProductReadsFromTheBaseProductFolder)
{
    writeSettings (plist ("<key>Language</key><string>Deutsch</string>"), "info", "GRW_ext2");

    // The file sits in the GRW folder under GRW_ext2's own name, so the plain GRW product finds no
    // file of its own there.
    EXPECT_EQ (VKProperty::readKey ("info", "GRW_ext2", "Language").toString(), "Deutsch");
    EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Language").toString(), "FileNotFound");
}

TEST_F (VKPropertyTest, ReadKey)
{
    // Every case rewrites the same GRW info file before reading, so no case sees another's
    // content. A file that exists but is empty or not XML answers KeyNotFound, not FileNotFound.
    const struct { const char* label; juce::String content; const char* key; const char* expected; } cases[] = {
        { "existing key", plist (standardDict), "Language", "English" },
        { "missing key", plist (standardDict), "Version", "KeyNotFound" },
        { "keys compare with case", plist (standardDict), "language", "KeyNotFound" },
        { "empty value", plist ("<key>Skin</key><string/>"), "Skin", "" },
        { "dict as root", "<dict><key>A</key><string>1</string></dict>", "A", "1" },
        { "dict tag in any case", "<plist><DICT><key>A</key><string>1</string></DICT></plist>", "A", "1" },
        { "first dict wins", "<plist><dict><key>A</key><string>1</string></dict>"
                             "<dict><key>A</key><string>2</string></dict></plist>", "A", "1" },
        // Values are scanned like keys: "Version" is found as Language's value first.
        { "value spelling a key", plist ("<key>Language</key><string>Version</string>"
                                         "<key>Version</key><string>3.5.0</string>"), "Version", "Version" },
        { "value element's whole text", plist ("<key>A</key><string>x<b>y</b>z</string>"), "A", "xyz" },
        { "key without value", plist ("<key>A</key><string>1</string><key>Dangling</key>"), "Dangling", "KeyNotFound" },
        { "no dict", "<plist><array><key>A</key><string>1</string></array></plist>", "A", "KeyNotFound" },
        { "not XML", "BufSize=65536\n", "BufSize", "KeyNotFound" },
        { "empty file", "", "BufSize", "KeyNotFound" },
    };

    for (const auto& c : cases)
    {
        writeSettings (c.content);
        EXPECT_EQ (VKProperty::readKey ("info", "GRW", c.key).toString(), juce::String (c.expected)) << c.label;
    }
}

TEST_F (VKPropertyTest, ReadKeyWithoutAFile)
{
    EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Language").toString(), "FileNotFound");

    // A folder where the file should be.
    ASSERT_TRUE (settingsFile().createDirectory().wasOk());
    // A directory at the file's path counts as no file at all, not as a file without the key.
    EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Language").toString(), "FileNotFound");
}

TEST_F (VKPropertyTest, ReadIntTakesTheLeadingNumber)
{
    // Values are read as a leading integer: " 7" skips the blank, "12abc" stops at the first
    // non-digit, and text with no leading digits gives 0.
    const struct { const char* value; int expected; } cases[] = {
        { "65536", 65536 }, { "1", 1 }, { "12abc", 12 }, { " 7", 7 }, { "-3", -3 },
        { "abc", 0 }, { "", 0 }, { "true", 0 },
    };

    for (const auto& c : cases)
    {
        writeSettings (plist (juce::String ("<key>N</key><string>") + c.value + "</string>"));
        EXPECT_EQ (VKProperty::readInt ("info", "GRW", "N"), c.expected) << '"' << c.value << '"';
    }

    EXPECT_EQ (VKProperty::readInt ("info", "GRW", "Missing"), 0);
    // No "inst" file was written, so a missing file also gives 0, which cannot be told apart from
    // a stored 0.
    EXPECT_EQ (VKProperty::readInt ("inst", "GRW", "N"), 0);
}

TEST_F (VKPropertyTest, SetKeyChangesInPlaceOrAppends)
{
    // Each case restarts from standardDict and lists the expected dict children as tag=text, in
    // file order.
    const struct { const char* label; const char* key; const char* value; juce::StringArray expected; } cases[] = {
        { "existing key keeps its position", "Language", "Deutsch",
          { "key=InstDir", "string=/lib/grw", "key=Language", "string=Deutsch", "key=BufSize", "string=65536" } },
        { "new key appended", "Version", "3.5.0",
          { "key=InstDir", "string=/lib/grw", "key=Language", "string=English", "key=BufSize", "string=65536",
            "key=Version", "string=3.5.0" } },
        { "keys compare with case", "language", "x",
          { "key=InstDir", "string=/lib/grw", "key=Language", "string=English", "key=BufSize", "string=65536",
            "key=language", "string=x" } },
        // The first child spelling "English" is Language's value: its follower is overwritten.
        { "value spelling the key", "English", "y",
          { "key=InstDir", "string=/lib/grw", "key=Language", "string=English", "key=y", "string=65536" } },
    };

    for (const auto& c : cases)
    {
        writeSettings (plist (standardDict));
        // An empty string is the success result; anything else is an error message.
        EXPECT_EQ (VKProperty::setKey ("info", "GRW", c.key, c.value), "") << c.label;
        EXPECT_EQ (dictTexts(), c.expected) << c.label;
    }
}

TEST_F (VKPropertyTest, SetKeyLeavesUnusableFilesAlone)
{
    // In each of these, setKey refuses with "not a settings list" and leaves the file text byte
    // for byte as written. This includes a well-formed plist whose only flaw is that the key has
    // no value after it.
    const struct { const char* label; juce::String content; } cases[] = {
        { "key without value", plist ("<key>A</key><string>1</string><key>Dangling</key>") },
        { "no dict", "<plist><array><key>Dangling</key><string>1</string></array></plist>" },
        { "not XML", "Dangling=1\n" },
        { "empty file", "" },
    };

    for (const auto& c : cases)
    {
        writeSettings (c.content);
        EXPECT_EQ (VKProperty::setKey ("info", "GRW", "Dangling", "2"),
                   "cannot write " + settingsFile().getFullPathName() + ": it is not a settings list")
            << c.label;
        EXPECT_EQ (settingsFile().loadFileAsString(), c.content) << c.label;
    }
}

TEST_F (VKPropertyTest, SetKeyNeverCreatesAFile)
{
    const auto configs = settingsFile().getParentDirectory();
    // The same message is expected whether the Configs folder is missing or present but empty.
    const auto missing = "cannot write " + settingsFile().getFullPathName() + ": there is no such file";

    EXPECT_EQ (VKProperty::setKey ("info", "GRW", "Language", "English"), missing);
    // A failed setKey does not create the Configs folder either.
    EXPECT_FALSE (configs.exists());

    ASSERT_TRUE (configs.createDirectory().wasOk());
    EXPECT_EQ (VKProperty::setKey ("info", "GRW", "Language", "English"), missing);
    EXPECT_EQ (configs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Language").toString(), "FileNotFound");
}

TEST_F (VKPropertyTest, RewrittenFileFormat)
{
    writeSettings (plist (standardDict));
    VKProperty::setKey ("info", "GRW", "Language", "Deutsch");

    const auto text = settingsFile().loadFileAsString();
    // The rewrite puts a blank line after the declaration, drops the document type and indents two
    // spaces per level.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist")) << text;
    EXPECT_FALSE (text.contains ("DOCTYPE"));
    EXPECT_TRUE (text.contains ("\r\n  <dict>\r\n    <key>InstDir</key>\r\n")) << text;
    // After every CRLF pair is removed, finding no CR or LF left proves that no line ends in a
    // lone CR or a lone LF.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in \\r\\n";
    EXPECT_TRUE (text.endsWith ("\r\n"));

    EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Language").toString(), "Deutsch");
    EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1)
        << "no temporary file left behind";
}
} // namespace

namespace
{
TEST_F (VKPropertyTest, WritingTheValueAKeyHoldsLeavesTheFileAlone)
{
    // A rewrite would drop the document type declaration; an unchanged value must not rewrite.
    const auto original = "<?xml version=\"1.0\"?><!DOCTYPE plist><plist>" + juce::String ("<dict>") + standardDict + "</dict></plist>";
    writeSettings (original);
    // Setting Language to its current value must not write the file, so the text, including its
    // DOCTYPE, stays identical.
    VKProperty::setKey ("info", "GRW", "Language", "English");
    EXPECT_EQ (settingsFile().loadFileAsString(), original);

    VKProperty::setKey ("info", "GRW", "Language", "Deutsch");
    // A real change rewrites the file, and the rewritten format has no document type.
    EXPECT_FALSE (settingsFile().loadFileAsString().contains ("DOCTYPE"));
    EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Language").toString(), "Deutsch");
}

// A write the disk refuses is told with its reason, the file keeps what it held, and the store,
// whether it reads each time or from the cache, answers what the file holds.
TEST_F (VKPropertyTest, SetKeyTellsWhyTheFileWasNotWritten)
{
    // The same checks run once without a cache and once inside a ScopedFileCache.
    for (const bool cached : { false, true })
    {
        writeSettings (plist (standardDict));
        const auto before = settingsFile().loadFileAsString();
        // The optional lets the cache exist only in the cached round; it lasts for the whole
        // iteration and ends with it.
        std::optional<VKProperty::ScopedFileCache> cache;
        if (cached)
            cache.emplace();
        juce::String result;
        {
            const FileSizeLimit fullDisk (16);
            // The write runs inside this block, so the size limit is gone before the file is read
            // back.
            result = VKProperty::setKey ("info", "GRW", "Language", "Deutsch");
        }
        // The expected reason is the system's own text for EFBIG, built with the same strerror
        // call the message is compared against.
        EXPECT_EQ (result, "cannot write " + settingsFile().getFullPathName() + ": " + juce::String (std::strerror (EFBIG))) << cached;
        EXPECT_EQ (settingsFile().loadFileAsString(), before) << cached;
        // In the cached round this shows that a failed write leaves the cached copy at English
        // rather than Deutsch.
        EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Language").toString(), "English") << cached;
        EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1)
            << "no temporary file left behind";
    }
}

TEST_F (VKPropertyTest, AFileCacheReadsEachFileOnceWhileItLives)
{
    writeSettings (plist (standardDict));
    {
        // Holders nest: the cache is dropped only when the last one ends, as the check after the
        // inner block shows.
        const VKProperty::ScopedFileCache outer;
        EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Language").toString(), "English");

        // Changed behind the store's back: not seen while the cache lives.
        writeSettings (plist ("<key>Language</key><string>Francais</string>"));
        EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Language").toString(), "English");
        {
            const VKProperty::ScopedFileCache inner;
            // BufSize comes from the copy loaded under outer; the Francais text now on disk has no
            // BufSize, so a fresh read would not find it.
            EXPECT_EQ (VKProperty::readKey ("info", "GRW", "BufSize").toString(), "65536");
        }
        EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Language").toString(), "English") << "one holder is left";

        // Writes go through the cached document to the file.
        VKProperty::setKey ("info", "GRW", "Version", "3.5.0");
        // setKey saved the cached document, which still held English, so the Francais text written
        // behind the cache's back is overwritten on disk as well.
        EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Version").toString(), "3.5.0");
        EXPECT_TRUE (settingsFile().loadFileAsString().contains ("<string>3.5.0</string>"));
    }
    // The last holder gone, the file is read again.
    EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Language").toString(), "English") << "the write kept the cached values";
    // With no holder left, these reads go to the file, which the cached write filled with both
    // English and Version.
    EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Version").toString(), "3.5.0");

    writeSettings (plist ("<key>Language</key><string>Francais</string>"));
    // Without a cache, a change made outside the store is seen at once.
    EXPECT_EQ (VKProperty::readKey ("info", "GRW", "Language").toString(), "Francais");
}
} // namespace
