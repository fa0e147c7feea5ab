/*
 * Checks a hand-written descriptor reader against the framework's XML parser. Each case parses the
 * same text twice: once with VKDescriptorDocument::parse, and once with juce::parseXML, whose tree
 * a second document takes in through adopt. Both documents are then flattened into strings and
 * compared. dump gives the structure (tag, attribute count, nested children), and dumpWith adds
 * the values of the named attributes in depth-first order. So any difference in nesting, counts or
 * decoded values shows up as two unequal strings. readByFramework tells whether the reader handed
 * the text to the framework rather than reading it itself.
 */
#include "engine/VKDescriptorDocument.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace
{
// The tree as text: tag/number of attributes(children...).
std::string dump (const VKDescriptorDocument& d, int e)
{
    // Built recursively, with children in parentheses; for example "<R><G A=\"1\"/></R>" gives
    // "R/0(G/1())".
    std::string s (d.tag (e));
    s += "/" + std::to_string (d.numAttributes (e)) + "(";
    for (int c = d.firstChild (e); c != VKDescriptorDocument::none; c = d.nextSibling (c))
        s += dump (d, c);
    return s + ")";
}

// The same with the values of the named attributes, the way the library load asks for them.
std::string dumpWith (const VKDescriptorDocument& d, std::initializer_list<const char*> names)
{
    // A document without a root flattens to "none", so a failed parse on both sides compares
    // equal.
    if (d.root() == VKDescriptorDocument::none)
        return "none";
    std::string s = dump (d, d.root());
    // A std::function is used so that the lambda can call itself. Values are added in pre-order
    // after the whole structure, and a missing attribute adds nothing after its "=".
    const std::function<void (int)> walk = [&] (int e)
    {
        for (auto* n : names)
            s += std::string ("|") + n + "=" + std::string (d.attribute (e, n));
        for (int c = d.firstChild (e); c != VKDescriptorDocument::none; c = d.nextSibling (c))
            walk (c);
    };
    walk (d.root());
    return s;
}

juce::MemoryBlock bytes (const std::string& text)
{
    // The size comes from the std::string, so a zero byte inside the text is kept rather than
    // ending the copy.
    return juce::MemoryBlock (text.data(), text.size());
}
} // namespace

// Every document reads as the framework's parser reads it; the plain ones without it.
TEST (VKDescriptorDocument, ReadsDocumentsAsTheFrameworkDoes)
{
    struct Case
    {
        const char* what;
        std::string xml;
        // When false, the reader is expected to hand the text to the framework, which
        // readByFramework then reports.
        bool plain;
    };
    const Case cases[] = {
        { "declaration, comments, both quotes, spaces around '='",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- made by hand -->\n<DBConfigs DBName = 'Lib' >"
          "<G A=\"1\" B='two words'/><!-- between --><G A=\"2\"></G></DBConfigs>",
          true },
        { "named entities in any case", "<R A=\"a&amp;b&LT;c&quot;&apos;&gt;\" B='x &AMP; y'/>", true },
        { "any end tag ends the open element", "<R><G A=\"1\"></Other><G A=\"2\"/></R>", true },
        { "a zero byte ends the text", std::string ("<R A=\"1\"/>\0<X/>", 14), true },
        { "what follows the root is ignored", "<R A=\"1\"/><X A=\"2\"/> trailing", true },
        { "the first of two equal names", "<R A=\"1\" A=\"2\" B=\"3\"/>", true },
        { "a numeric entity", "<R A=\"&#65;&#x42;\"/>", false },
        { "an unknown entity", "<R A=\"a &nope; b\"/>", false },
        { "text between elements", "<R><G A=\"1\"/>some text<G A=\"2\"/></R>", false },
        { "character data", "<R><![CDATA[ x ]]><G A=\"1\"/></R>", false },
        { "a document type", "<!DOCTYPE R><R A=\"1\"/>", false },
        { "an attribute without a quoted value", "<R A=1 B=\"2\"/>", false },
        { "unterminated element", "<R><G A=\"1\"/>", false },
        { "unterminated value", "<R A=\"1/>", false },
        { "not XML", "<<<not xml", false },
        { "empty", "", false },
    };
    // DBName appears only in the first case; everywhere else all three names must read empty on
    // both sides alike.
    const std::initializer_list<const char*> names { "A", "B", "DBName" };
    for (const auto& c : cases)
    {
        VKDescriptorDocument framework;
        // Going through c_str means the framework only sees the text up to its first zero byte.
        const auto juceRoot = juce::parseXML (juce::String::fromUTF8 (c.xml.c_str()));
        if (juceRoot != nullptr)
            framework.adopt (*juceRoot);

        VKDescriptorDocument document;
        // The reader must succeed exactly when the framework finds a root element.
        EXPECT_EQ (document.parse (bytes (c.xml)), juceRoot != nullptr) << c.what;
        EXPECT_EQ (dumpWith (document, names), dumpWith (framework, names)) << c.what;
        if (juceRoot != nullptr)
        {
            // This is only checked for documents the framework accepted; for the rest, plain is
            // not looked at.
            EXPECT_EQ (document.readByFramework(), ! c.plain) << c.what;
        }
    }
}

TEST (VKDescriptorDocument, LooksUpChildrenByTagAndMissingAttributesReadEmpty)
{
    VKDescriptorDocument d;
    // The tags here differ in case from the names used for the lookups below.
    ASSERT_TRUE (d.parse (bytes ("<dbconfigs><groupCONFIGS/><GroupConfigs X=\"2\"/><Cycle/></dbconfigs>")));
    ASSERT_FALSE (d.readByFramework());
    EXPECT_TRUE (d.hasTagName (d.root(), "DBConfigs"));
    const int groups = d.childByTag (d.root(), "GroupConfigs");
    ASSERT_NE (groups, VKDescriptorDocument::none);
    // childByTag matches without regard to case and returns the first match, not the one whose
    // case is exact.
    EXPECT_EQ (d.tag (groups), "groupCONFIGS") << "the first child whatever the case of its tag";
    EXPECT_EQ (d.childByTag (d.root(), "SampleConfigs"), VKDescriptorDocument::none);
    EXPECT_EQ (d.attribute (groups, "X"), "");
    EXPECT_EQ (d.numChildren (d.root()), 3);
    EXPECT_EQ (d.numChildren (groups), 0);
}

// Damaged documents: whatever a cut, a stray character or a lost quote makes of a descriptor, it
// reads as the framework's parser reads it, or not at all when that parser finds no document.
TEST (VKDescriptorDocument, DamagedDocumentsReadAsTheFrameworkReadsThem)
{
    const std::string original =
        "<?xml version=\"1.0\"?>\n<DBConfigs DBName=\"Lib\">\n  <CompactConfigs CompactFileName1=\"a.pack\"/>\n"
        "  <GroupConfigs><G GroupID=\"5\" Name=\"s&amp;1\" Attack=\"0.01\"/></GroupConfigs>\n"
        "  <CycleConfigs><C CycleGroupID=\"1\" OwnerGroupID=\"5\"/></CycleConfigs><!-- samples -->\n"
        "  <SampleConfigs><S SampleID=\"1\" GroupName='s&amp;1' Offset=\"0\"/></SampleConfigs>\n</DBConfigs>\n";
    // Characters used for the random insertions. sizeof counts the terminating zero, and the draw
    // below subtracts one so that zero is never chosen.
    const char pieces[] = "<>/=\"'&;! ?-x1";
    // A fixed seed gives the same 3000 damaged texts on every run, so a failure can be reproduced.
    juce::Random random (11);
    const std::initializer_list<const char*> names { "DBName", "GroupID", "Name", "GroupName", "Offset" };
    for (int round = 0; round < 3000; ++round)
    {
        std::string xml = original;
        // One to three edits are made in turn, each at a position drawn from the text as the
        // earlier edits left it.
        for (int edits = 1 + random.nextInt (3); --edits >= 0;)
        {
            const auto at = (size_t) random.nextInt ((int) xml.size());
            switch (random.nextInt (3))
            {
                case 0: xml.erase (at, 1); break;
                case 1: xml.insert (at, 1, pieces[random.nextInt ((int) sizeof (pieces) - 1)]); break;
                // This cuts the text off at the drawn position.
                default: xml.resize (at); break;
            }
        }

        VKDescriptorDocument framework;
        const auto juceRoot = juce::parseXML (juce::String::fromUTF8 (xml.c_str()));
        if (juceRoot != nullptr)
            framework.adopt (*juceRoot);
        VKDescriptorDocument document;
        // ASSERT stops at the first mismatch and prints the damaged text that caused it.
        ASSERT_EQ (document.parse (bytes (xml)), juceRoot != nullptr) << xml;
        ASSERT_EQ (dumpWith (document, names), dumpWith (framework, names)) << xml;
    }
}
