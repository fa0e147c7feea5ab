/*
 * Tests GrwXml's gate in front of XML parsing: parseComplete returns a root only for a whole
 * document that passes the check, and checkText gives the same verdict as an empty result. The
 * cases fix which XML constructs, encodings and references pass, and the Limits struct caps both
 * nesting depth and byte count.
 */
#include "base/XmlFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Passes the text by pointer and length, so embedded zero bytes count, with default Limits unless
// others are given.
bool accepted (const std::string& text, const GrwXml::Limits& limits = {})
{
    return GrwXml::parseComplete (text.data(), text.size(), limits) != nullptr;
}
} // namespace

TEST (XmlFiles, OnlyCompleteDocumentsAreAccepted)
{
    struct Case { const char* text; bool accepted; };
    // Trailing CR/LF blank lines after the root are accepted. Text cut off anywhere, from inside
    // an attribute to the closing tag, is rejected.
    const Case cases[] = {
        { "<KRT_STATE Ver=\"3.5.0\"><A/></KRT_STATE>", true },
        { "<?xml version=\"1.0\"?>\r\n<KRT_STATE Ver=\"3.5.0\">\r\n  <A x=\"1\"/>\r\n</KRT_STATE>\r\n\r\n", true },
        { "<KRT_STATE Ver=\"3.5.0\"/>", true },
        { "<KRT_STATE Ver=", false },
        { "<KRT_STATE Ver=\"3.5.0\"><A/>", false },
        { "<KRT_STATE Ver=\"3.5.0\"><A/></KRT_ST", false },
        { "", false },
        { "not xml at all", false },
        { "<A></B>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (GrwXml::parseComplete (juce::String (c.text)) != nullptr, c.accepted) << c.text;

    // A file that cannot be read gives nullptr, the same as a rejected document.
    EXPECT_EQ (GrwXml::parseComplete (juce::File ("/nonexistent/file.xml")), nullptr);
}

TEST (XmlFiles, TheCheckAcceptsOnlyItsSubsetOfXml)
{
    struct Case { std::string text; bool accepted; const char* what; };
    // Only the plain property-list document type passes; an internal subset or a second DOCTYPE
    // fails. The only entities allowed are the five predefined ones in lower case, plus numeric
    // references from 1 to U+10FFFF outside the surrogate range.
    const Case cases[] = {
        { "\xEF\xBB\xBF<a/>", true, "byte-order mark" },
        { "<!-- c --><?xml version=\"1.0\"?><?pi x?><a/><!-- after -->\n", true, "comments and instructions before" },
        { "<a b='1' c = \"&lt;&gt;&amp;&quot;&apos;&#65;&#x10FFFF;\">t<![CDATA[<x>&]]><!-- c --></a>", true, "everything allowed inside" },
        { "<a>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB8</a>", true, "two-, three- and four-byte characters" },
        { "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist/>", true, "property-list document type" },
        { "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false, "internal subset" },
        { "<!DOCTYPE a><!DOCTYPE a><a/>", false, "two document types" },
        { "<a>&e;</a>", false, "entity not predefined" },
        { "<a>&AMP;</a>", false, "predefined entity in capitals" },
        { "<a>&#0;</a>", false, "reference to zero" },
        { "<a>&#xD800;</a>", false, "reference to a surrogate" },
        { "<a>&#x110000;</a>", false, "reference beyond Unicode" },
        { "<a>&#;</a>", false, "reference without digits" },
        { "<a>&amp</a>", false, "entity without semicolon" },
        { "<a><?x?>y</a>", false, "instruction inside the root" },
        { "<a/><?x?>", false, "instruction after the root" },
        { "<![CDATA[x]]><a/>", false, "character data before the root" },
        { "<a/>x", false, "text after the root" },
        { "<a/><b/>", false, "two roots" },
        { "<a b=1/>", false, "unquoted attribute" },
        { "<a b/>", false, "attribute without value" },
        { "<a b=\"<\"/>", false, "< in an attribute" },
        { "<a b=\"1\"c=\"2\"/>", false, "attributes not separated" },
        { "<a <b/>", false, "< in a tag" },
        { "< a/>", false, "blank before the name" },
        { "<1a/>", false, "name starting with a digit" },
        { "<a><!-- x </a>", false, "unfinished comment" },
        { "<a><![CDATA[x</a>", false, "unfinished character data" },
        { "<a><!ELEMENT x></a>", false, "declaration inside the root" },
        { std::string ("<a>\0</a>", 8), false, "zero byte" },
        { "<a>\xC3</a>", false, "cut-off sequence" },
        { "<a>\xC0\xAF</a>", false, "overlong form" },
        { "<a>\xED\xA0\x80</a>", false, "encoded surrogate" },
        { "<a>\xF4\x90\x80\x80</a>", false, "beyond U+10FFFF" },
        { "<a b=\"\xFF\"/>", false, "not UTF-8 in an attribute" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (accepted (c.text), c.accepted) << c.what;
        // An empty checkText result means acceptance, and it must agree with parseComplete in
        // every case.
        EXPECT_EQ (GrwXml::checkText (c.text.data(), c.text.size()).isEmpty(), c.accepted) << c.what;
    }
}

TEST (XmlFiles, DepthAndSizeAreCapped)
{
    const auto nested = [] (int depth)
    {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += "<a>";
        for (int i = 0; i < depth; ++i)
            s += "</a>";
        return s;
    };
    GrwXml::Limits limits;
    // Exactly maxDepth nested elements pass and one more fails, so the cap counts open elements
    // inclusively.
    EXPECT_TRUE (accepted (nested (limits.maxDepth), limits));
    EXPECT_FALSE (accepted (nested (limits.maxDepth + 1), limits));
    // Nesting deep enough to overflow the framework parser's stack is refused before it.
    EXPECT_FALSE (accepted (nested (200000), limits));

    limits.maxBytes = 9;
    // "<a>12</a>" is exactly 9 bytes and passes, while "<a>123</a>" is 10 and fails, so maxBytes
    // is an inclusive cap.
    EXPECT_TRUE (accepted ("<a>12</a>", limits));
    EXPECT_FALSE (accepted ("<a>123</a>", limits));
}

TEST (XmlFiles, TheDocumentTypeNeverReachesTheParser)
{
    const std::string text = "<!DOCTYPE plist SYSTEM \"file:///etc/passwd\"><plist><dict><key>K</key><string>V</string></dict></plist>";
    // The document type carries an external identifier, yet the text is accepted, and the parsed
    // tree holds just the plist root and its dict contents.
    const auto root = GrwXml::parseComplete (text.data(), text.size());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "plist");
    EXPECT_EQ (root->getChildByName ("dict")->getChildByName ("string")->getAllSubText(), "V");
}
