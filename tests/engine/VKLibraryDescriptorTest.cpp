/*
 * Checks the library descriptor: turning the stored text into XML and back, the codes
 * VKSamplePool::addDB returns for damaged or incomplete descriptors, how group envelopes and cycle
 * groups are read, and reading descriptor files saved as UTF-8, as UTF-16, or large enough to be
 * read in pieces. Every descriptor is built with VKLibraryDescriptor::encode, so decoding is
 * always checked against the same encoder. Files go into temporary folders from the packed
 * fixture, and pool lookups are made under the pool's static lock.
 */
#include "PackedFixture.h"

#include "engine/VKSamplePool.h"

#include <gtest/gtest.h>

using namespace packedtest;

TEST (VKLibraryDescriptor, DecodesTheMemoryBlockText)
{
    // Each case pairs raw descriptor text with the XML text decodeToXmlText must give. The number
    // before the full stop sizes the result: the cases show it ignored when negative and never
    // allowed to exceed what the following characters carry.
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        { "3.gI1X", "abc" },
        { "3.gI\r\n1X", "abc" },  // line breaks are skipped
        { "gI1X", "" },           // no full stop: nothing
        { "-5.gI1X", "" },        // a negative size sizes nothing
        { "2000000000.gI1X", "abc" }, // a huge size never grows past the carried bits
    };
    for (auto& c : cases)
        EXPECT_EQ (VKLibraryDescriptor::decodeToXmlText (c.text), juce::String (c.expected)) << c.text;

    const juce::String xml ("<DBConfigs DBName=\"x\"/>");
    // The round trip ties encode and decodeToXmlText together, so a change to one must be matched
    // in the other.
    EXPECT_EQ (VKLibraryDescriptor::decodeToXmlText (VKLibraryDescriptor::encode (xml)), xml);
}

namespace
{
// Wraps body in a DBConfigs root carrying the given DBName and encodes it, in the form addDB and
// addDBFromText read. An empty dbName gives an empty DBName attribute, which is expected to fail
// with code 6.
juce::String encodedConfigs (const juce::String& body, const juce::String& dbName = "Lib")
{
    return VKLibraryDescriptor::encode ("<DBConfigs DBName=\"" + dbName + "\">" + body + "</DBConfigs>");
}

// The four children a complete descriptor needs; leaving out any one of them makes addDB fail.
const juce::String allParts = "<CompactConfigs/><GroupConfigs/><CycleConfigs/><SampleConfigs/>";
} // namespace

TEST (VKLibraryDescriptor, AddResultCodesAndTheirPrecedence)
{
    auto dir = tempFolder ("codes");
    // expected is addDB's result: 0 on success; 2 when the document is unusable (a part absent,
    // not XML, or another root); 3 when a cycle group names an owner group that is not listed; 6
    // for an empty DBName. The second case shows that 6 is reported ahead of the absent parts.
    struct Case { const char* what; juce::String text; int expected; };
    const Case cases[] = {
        { "complete and empty", encodedConfigs (allParts), 0 },
        { "empty name beats a missing part", encodedConfigs ("<GroupConfigs/>", ""), 6 },
        { "missing CycleConfigs", encodedConfigs ("<CompactConfigs/><GroupConfigs/><SampleConfigs/>"), 2 },
        { "not XML", VKLibraryDescriptor::encode ("<<<not xml"), 2 },
        { "other root", VKLibraryDescriptor::encode ("<Other DBName=\"Lib\"/>"), 2 },
        { "owner group missing",
          encodedConfigs ("<CompactConfigs/><GroupConfigs><G GroupID=\"5\" Name=\"g\"/></GroupConfigs>"
                      "<CycleConfigs><C CycleGroupID=\"1\" OwnerGroupID=\"6\"/></CycleConfigs><SampleConfigs/>"),
          3 },
    };
    for (auto& c : cases)
    {
        VKSamplePool pool;
        // Every case writes the same file name, so each one overwrites the descriptor of the one
        // before.
        auto f = dir.getChildFile ("Lib_DBConfig.cf");
        f.replaceWithText (c.text);
        EXPECT_EQ (pool.addDB (f.getFullPathName(), "Lib", 0, nullptr, dir.getFullPathName()), c.expected) << c.what;
        // Only a successful add takes a reference on the library name.
        EXPECT_EQ (pool.getRefCount ("Lib"), c.expected == 0 ? 1 : 0) << c.what;
        VKGroup* g = nullptr;
        int counter = 0;
        // Group 5 is defined in one of the failing texts; a null sample and a null group show that
        // nothing of the library stayed in the pool.
        EXPECT_EQ (pool.findSample ("Lib", 5, 40, 100, nullptr, 0, g, 0, counter, false, nullptr, -1), nullptr);
        EXPECT_EQ (g, nullptr) << c.what << ": a failed add leaves nothing behind";
        // No .xml file may be left in the folder, whether the add succeeded or not.
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles, "*.xml"), 0) << c.what;
    }

    VKSamplePool pool;
    // Code 7 covers a path that is a folder, an empty path and a path naming no file.
    EXPECT_EQ (pool.addDB (dir.getFullPathName(), "Lib", 0, nullptr), 7);
    EXPECT_EQ (pool.addDB ("", "Lib", 0, nullptr), 7);
    EXPECT_EQ (pool.addDB (dir.getChildFile ("none.cf").getFullPathName(), "Lib", 0, nullptr), 7);
}

TEST (VKLibraryDescriptor, GroupsCycleGroupsAndDatabaseFiles)
{
    auto dir = tempFolder ("groups");
    VKSamplePool pool;
    const auto text = encodedConfigs (
        "<CompactConfigs CompactFileName1=\"a.pack\" Other=\"x\"/>"
        "<GroupConfigs><G GroupID=\"37\" Name=\"pm\" Attack=\"-1\" Decay=\"0\" Sustain=\"-6.5\" Release=\"0.2\"/></GroupConfigs>"
        "<CycleConfigs><C CycleGroupID=\"1\" OwnerGroupID=\"37\" NoteRangeL=\"40\" NoteRangeR=\"40\" VelLayer=\"0\"/>"
        "<C CycleGroupID=\"2\" OwnerGroupID=\"37\" NoteRangeL=\"40\" NoteRangeR=\"40\" VelLayer=\"1\"/></CycleConfigs>"
        "<SampleConfigs/>");
    ASSERT_EQ (pool.addDBFromText (text, "Lib", 0, nullptr, dir.getFullPathName()), 0);
    EXPECT_EQ (pool.getNumDBFiles(), 2u); // the second attribute names an empty file

    const juce::ScopedLock sl (VKSamplePool::loadRemoveSampleCS_);
    auto* g = pool.getGroupByName ("Lib", "pm");
    ASSERT_NE (g, nullptr);
    // Following these expectations: an attack of -1 is read as 0.001 s, a decay of 0 as 0.02 s,
    // the sustain passes through unchanged, and a release of 0.2 gives a fastReleaseTime of 0.05.
    EXPECT_EQ (g->envelope.attackTime, 0.001f);
    EXPECT_EQ (g->envelope.decayTime, 0.02f);
    EXPECT_EQ (g->envelope.sustainDB, -6.5f);
    EXPECT_EQ (g->envelope.fastReleaseTime, 0.05f);
    // Both cycle groups of group 37 cover only note 40, at layers 0 and 1, so that note counts two
    // velocity layers.
    EXPECT_EQ (g->layerCounts[40], 2);
}

TEST (VKLibraryDescriptor, ReadsDescriptorsSavedAsUtf8OrUtf16)
{
    auto dir = tempFolder ("encodings");
    const auto text = encodedConfigs ("<CompactConfigs/><GroupConfigs><G GroupID=\"5\" Name=\"g\"/></GroupConfigs>"
                                  "<CycleConfigs/><SampleConfigs/>");
    for (const bool utf16 : { false, true })
    {
        VKSamplePool pool;
        auto f = dir.getChildFile ("Lib_DBConfig.cf");
        // The two flags of replaceWithText ask for UTF-16 and for byte-order-mark bytes, so the
        // second pass writes the same text as UTF-16 with a byte-order mark.
        f.replaceWithText (text, utf16, utf16);
        EXPECT_EQ (pool.addDB (f.getFullPathName(), "Lib", 0, nullptr, dir.getFullPathName()), 0) << utf16;
        const juce::ScopedLock sl (VKSamplePool::loadRemoveSampleCS_);
        EXPECT_NE (pool.getGroupByName ("Lib", "g"), nullptr) << utf16;
    }
    dir.deleteRecursively();
}

TEST (VKLibraryDescriptor, LargeDescriptorsDecodeWhateverTheirLineBreaks)
{
    // Long enough to be read in several pieces; line breaks and other skipped characters fall
    // anywhere, also inside a group of four characters.
    juce::Random random (7);
    std::string document ("<DBConfigs DBName=\"Big\"><CompactConfigs/><GroupConfigs>");
    for (int g = 0; g < 6000; ++g)
        document += "<G GroupID=\"" + std::to_string (g) + "\" Name=\"group " + std::to_string (random.nextInt (1000000)) + "\"/>";
    document += "</GroupConfigs><CycleConfigs/><SampleConfigs/></DBConfigs>";
    const juce::String xml (document);
    const auto packed = VKLibraryDescriptor::encode (xml).toStdString();
    std::string text;
    for (const char c : packed)
    {
        text += c;
        // About one character in 53 is followed by either CRLF or a space, a tab and a tilde;
        // decoding must skip every one of these.
        if (random.nextInt (53) == 0)
            text += random.nextBool() ? "\r\n" : " \t~";
    }
    const juce::String broken (text);
    // Decoding must give back exactly the XML that was encoded, however the inserted characters
    // fall.
    EXPECT_EQ (VKLibraryDescriptor::decodeToXmlText (broken), xml);

    auto dir = tempFolder ("large");
    const auto file = dir.getChildFile ("Big_DBConfig.cf");
    file.replaceWithText (broken);
    ASSERT_GT (file.getSize(), 4 * 65536) << "read in several pieces";
    VKDescriptorDocument parsed;
    // readDocument parses straight from the file into a VKDescriptorDocument. Finding all 6000
    // GroupConfigs children shows that no group was lost where the file was split into pieces.
    ASSERT_TRUE (VKLibraryDescriptor::readDocument (file, parsed));
    EXPECT_EQ (parsed.numChildren (parsed.childByTag (parsed.root(), "GroupConfigs")), 6000);
    dir.deleteRecursively();
}
