/*
 * Checks that GrwXml::parseComplete returns a document only for well-formed XML whose root element
 * is closed, with or without a declaration, CRLF line ends or trailing blank lines, and returns
 * null for any other text.
 */
#include "core/XmlFiles.h"

#include <gtest/gtest.h>

TEST (XmlFiles, OnlyCompleteDocumentsAreAccepted)
{
    struct Case { const char* text; bool accepted; };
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

    // The file overload gives null for a path that does not exist.
    EXPECT_EQ (GrwXml::parseComplete (juce::File ("/nonexistent/file.xml")), nullptr);
}
