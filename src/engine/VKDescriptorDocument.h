#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The element tree of a descriptor's XML, read-only and flat. A descriptor holds tens of
// thousands of elements and hundreds of thousands of attributes; the framework's tree costs two
// allocations per attribute and most of a library load. Here the document is read where it lies:
// tags and values are spans of the text, and only values with entities are decoded, beside it.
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
    // The value of the first attribute of that exact name; "" when missing.
    std::string_view attribute (int element, std::string_view name) const noexcept;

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
    // Spans with this bit set lie in `extra`.
    static constexpr uint32_t inExtra = 0x80000000u;
    std::string_view view (Span s) const noexcept
    {
        return (s.offset & inExtra) != 0 ? std::string_view (extra.data() + (s.offset & ~inExtra), s.length)
                                         : std::string_view (static_cast<const char*> (source.getData()) + s.offset, s.length);
    }
    Span append (std::string_view s);
    void copyElement (const juce::XmlElement& e, int parent, int& lastChild);

    juce::MemoryBlock source; // the document's text as it came, never changed
    size_t sourceSize = 0;    // up to its first zero byte
    std::string extra;        // decoded values, and every text of an adopted tree
    std::vector<Element> elements;
    std::vector<Attribute> attributes;
    bool byFramework = false;
};
