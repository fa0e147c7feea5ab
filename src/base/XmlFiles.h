#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Every XML document the product reads goes through here.
//
// The framework's parser is not safe on untrusted text: it can loop for ever on a processing
// instruction inside the root element, read past the end of its text on an unfinished character
// reference or malformed UTF-8, overflow the stack on deeply nested elements, and it accepts a
// truncated document (an unfinished tag, a missing end tag) without an error. So every document
// is first checked by code of our own against a strict, small subset of XML, and only then given
// to the framework's parser.
namespace GrwXml
{
struct Limits
{
    size_t maxBytes = 32u << 20;
    int maxDepth = 128;
};

// Why the text is not a document we parse; empty when it is one. Accepted: UTF-8 (with or
// without a byte-order mark) without zero bytes; names of ASCII letters, digits and "_:.-";
// quoted attribute values without "<"; the five predefined entities and complete numeric
// character references; comments anywhere outside tags, character data sections inside the
// root, processing instructions only before it; a document type declaration only as a name
// with an external identifier (as property lists carry it), which the parser never sees; at most
// maxDepth nested elements and maxBytes bytes; one root element, complete, with matching end
// tags, and nothing but white space and comments after it.
juce::String checkText (const void* data, size_t size, const Limits& limits = {});

// Parses a whole document, or gives nothing when it fails the check or does not parse. For a
// file, `problem` (when given) receives why it was refused, as a clause a message can end with.
std::unique_ptr<juce::XmlElement> parseComplete (const void* data, size_t size, const Limits& limits = {});
std::unique_ptr<juce::XmlElement> parseComplete (const juce::String& text, const Limits& limits = {});
std::unique_ptr<juce::XmlElement> parseComplete (const juce::File& file, const Limits& limits = {},
                                                 juce::String* problem = nullptr);
} // namespace GrwXml
