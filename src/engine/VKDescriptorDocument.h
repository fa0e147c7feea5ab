#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The element tree of a descriptor's XML, read-only and flat. A descriptor holds tens of
// thousands of elements and hundreds of thousands of attributes; the framework's tree costs two
// allocations per attribute and most of a library load. Here the document is read in place in
// one buffer: tags and values are spans of the text, entities decoded where they stand, and each
// value ends with a zero byte so that it can be read as a number directly.
//
// The plain form every generated descriptor has (elements, attributes, whitespace, comments,
// the XML declaration, the five named entities) is read here. Anything else (a document type,
// character data, text between elements, numeric entities, a syntax error) goes to the
// framework's parser, whose tree is then copied into the same form, so that such a document
// reads exactly as it always has.
class VKDescriptorDocument
{
public:
    static constexpr int none = -1;

    // Takes the decoded descriptor bytes (UTF-8, ending at the first zero byte). False when no
    // document results; the document is then empty.
    bool parse (juce::MemoryBlock&& xmlUtf8);

    // A copy of a tree the framework's parser made.
    void adopt (const juce::XmlElement& root);

    int root() const noexcept { return elements.empty() ? none : 0; }
    // Whether the framework's parser read the document (it was not in the plain form).
    bool readByFramework() const noexcept { return byFramework; }

    std::string_view tag (int element) const noexcept { return view (elements[(size_t) element].tag); }
    // Tags compare without regard to case, as the framework compares them.
    bool hasTagName (int element, std::string_view name) const noexcept;
    int firstChild (int element) const noexcept { return elements[(size_t) element].firstChild; }
    int nextSibling (int element) const noexcept { return elements[(size_t) element].nextSibling; }
    int numChildren (int element) const noexcept;
    // The first child with this tag.
    int childByTag (int element, std::string_view name) const noexcept;

    int numAttributes (int element) const noexcept { return (int) elements[(size_t) element].numAttributes; }
    // The value of the first attribute of that exact name, zero-terminated; "" when missing.
    const char* attribute (int element, std::string_view name) const noexcept;

private:
    struct Span
    {
        uint32_t offset = 0, length = 0;
    };
    struct Element
    {
        Span tag;
        uint32_t firstAttribute = 0, numAttributes = 0;
        int firstChild = none, nextSibling = none;
    };
    struct Attribute
    {
        Span name, value;
    };

    bool readPlain();
    void clear();
    std::string_view view (Span s) const noexcept { return { text.data() + s.offset, s.length }; }
    Span append (std::string_view s);
    void copyElement (const juce::XmlElement& e, int parent, int& lastChild);

    std::string text;
    std::vector<Element> elements;
    std::vector<Attribute> attributes;
    bool byFramework = false;
};
