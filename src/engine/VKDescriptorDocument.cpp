#include "engine/VKDescriptorDocument.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// The framework's whitespace for the characters a plain document may use between its parts.
bool isSpace (char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Letters, digits, '_', '-', ':' and '.', as the framework reads names; other characters of a
// name send the document to the framework.
bool isNameChar (char c) noexcept
{
    static constexpr uint32_t legal[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe };
    const auto u = (unsigned char) c;
    return u < 128 && (legal[u >> 5] & (1u << (u & 31))) != 0;
}

char lower (char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? (char) (c + ('a' - 'A')) : c;
}

bool equalIgnoringCase (std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower (a[i]) != lower (b[i]))
            return false;
    return true;
}

// The text at p starts with `word`, ignoring case; p holds at least as many characters.
bool startsWithIgnoringCase (const char* p, const char* word) noexcept
{
    for (; *word != 0; ++p, ++word)
        if (lower (*p) != *word)
            return false;
    return true;
}
} // namespace

void VKDescriptorDocument::clear()
{
    source.reset();
    sourceSize = 0;
    extra.clear();
    elements.clear();
    attributes.clear();
    byFramework = false;
}

bool VKDescriptorDocument::parse (juce::MemoryBlock&& xmlUtf8)
{
    clear();
    // An empty text holds no document, for the framework's parser too.
    if (xmlUtf8.getSize() == 0)
        return false;
    source = std::move (xmlUtf8);
    const auto* bytes = static_cast<const char*> (source.getData());
    const auto* end = static_cast<const char*> (std::memchr (bytes, 0, source.getSize()));
    sourceSize = end != nullptr ? (size_t) (end - bytes) : source.getSize();
    // Offsets are 31-bit; a larger document is left to the framework.
    if (sourceSize < inExtra && readPlain())
        return true;

    if (sourceSize > (size_t) std::numeric_limits<int>::max())
    {
        clear();
        return false;
    }
    const auto text = juce::String::fromUTF8 (bytes, (int) sourceSize);
    clear();
    if (auto root = juce::parseXML (text))
    {
        adopt (*root);
        return true;
    }
    return false;
}

bool VKDescriptorDocument::readPlain()
{
    const char* const base = static_cast<const char*> (source.getData());
    const size_t n = sourceSize;
    const std::string_view all (base, n);
    const auto at = [&] (size_t k) { return k < n ? base[k] : '\0'; };
    size_t i = 0;

    // Every element and every attribute takes at least four characters: no vector ever grows,
    // and the room reserved beyond what the document uses is never touched.
    elements.reserve (n / 4 + 1);
    attributes.reserve (n / 4 + 1);

    // Whitespace, comments and processing instructions (the XML declaration among them).
    const auto skip = [&]
    {
        for (;;)
        {
            while (isSpace (at (i)))
                ++i;
            if (at (i) != '<' || (at (i + 1) != '?' && (at (i + 1) != '!' || at (i + 2) != '-' || at (i + 3) != '-')))
                return true;
            const bool comment = at (i + 1) == '!';
            const auto close = all.find (comment ? "-->" : "?>", i + (comment ? 4 : 2));
            if (close == std::string_view::npos)
                return false;
            i = close + (comment ? 3 : 2);
        }
    };

    // A value from after its opening quote to its closing quote; false when it does not end or
    // holds an entity other than the five named ones.
    const auto readValue = [&] (char quote, Span& value)
    {
        const size_t start = i;
        char c = 0;
        while ((c = at (i)) != quote && c != '&' && c != 0)
            ++i;
        if (c == quote)
        {
            value = { (uint32_t) start, (uint32_t) (i++ - start) };
            return true;
        }

        const size_t decodedStart = extra.size();
        extra.append (base + start, i - start);
        for (;;)
        {
            c = at (i);
            if (c == quote)
                break;
            if (c == 0)
                return false;
            if (c != '&')
            {
                extra.push_back (c);
                ++i;
                continue;
            }
            static constexpr struct { const char* name; size_t length; char value; } entities[] = {
                { "amp;", 4, '&' }, { "quot;", 5, '"' }, { "apos;", 5, '\'' }, { "lt;", 3, '<' }, { "gt;", 3, '>' },
            };
            const auto* entity = std::find_if (std::begin (entities), std::end (entities), [&] (const auto& e)
                                               { return i + 1 + e.length <= n && startsWithIgnoringCase (base + i + 1, e.name); });
            if (entity == std::end (entities))
                return false;
            extra.push_back (entity->value);
            i += 1 + entity->length;
        }
        ++i;
        value = { (uint32_t) decodedStart | inExtra, (uint32_t) (extra.size() - decodedStart) };
        return true;
    };

    std::vector<int> open;      // elements whose children are being read
    std::vector<int> lastChild; // the last child read of each of them

    // An element's start tag at '<'; `opened` says whether its children follow.
    const auto readStartTag = [&] (bool& opened)
    {
        const size_t nameStart = ++i;
        while (isNameChar (at (i)))
            ++i;
        if (i == nameStart)
            return false;

        const int index = (int) elements.size();
        Element element;
        element.tag = { (uint32_t) nameStart, (uint32_t) (i - nameStart) };
        element.firstAttribute = (uint32_t) attributes.size();

        for (;;)
        {
            while (isSpace (at (i)))
                ++i;
            const char c = at (i);
            if (c == '/' && at (i + 1) == '>')
            {
                i += 2;
                opened = false;
                break;
            }
            if (c == '>')
            {
                ++i;
                opened = true;
                break;
            }
            if (! isNameChar (c))
                return false;

            Attribute attribute;
            const size_t attributeStart = i;
            while (isNameChar (at (i)))
                ++i;
            attribute.name = { (uint32_t) attributeStart, (uint32_t) (i - attributeStart) };
            while (isSpace (at (i)))
                ++i;
            if (at (i) != '=')
                return false;
            ++i;
            while (isSpace (at (i)))
                ++i;
            const char quote = at (i);
            if (quote != '"' && quote != '\'')
                return false;
            ++i;
            if (! readValue (quote, attribute.value))
                return false;
            attributes.push_back (attribute);
            ++element.numAttributes;
        }

        if (! open.empty())
        {
            auto& last = lastChild.back();
            (last == none ? elements[(size_t) open.back()].firstChild : elements[(size_t) last].nextSibling) = index;
            last = index;
        }
        elements.push_back (element);
        return true;
    };

    // A document type declaration fails here too: '!' starts no name.
    if (! skip() || at (i) != '<')
        return false;
    bool opened = false;
    if (! readStartTag (opened))
        return false;
    if (opened)
    {
        open.push_back (0);
        lastChild.push_back (none);
    }

    while (! open.empty())
    {
        if (! skip() || at (i) != '<')
            return false; // the end of the text inside an element, or text between elements
        if (at (i + 1) == '/')
        {
            // The framework takes any end tag as the end of the open element.
            const auto close = all.find ('>', i);
            if (close == std::string_view::npos)
                return false;
            i = close + 1;
            open.pop_back();
            lastChild.pop_back();
            continue;
        }
        if (at (i + 1) == '!')
            return false; // character data and the like
        if (! readStartTag (opened))
            return false;
        if (opened)
        {
            open.push_back ((int) elements.size() - 1);
            lastChild.push_back (none);
        }
    }
    return true;
}

void VKDescriptorDocument::adopt (const juce::XmlElement& root)
{
    clear();
    byFramework = true;
    int last = none;
    copyElement (root, none, last);
}

VKDescriptorDocument::Span VKDescriptorDocument::append (std::string_view s)
{
    const Span span { (uint32_t) extra.size() | inExtra, (uint32_t) s.size() };
    extra.append (s);
    return span;
}

void VKDescriptorDocument::copyElement (const juce::XmlElement& e, int parent, int& lastChild)
{
    const int index = (int) elements.size();
    Element element;
    element.tag = append (e.getTagName().toRawUTF8());
    element.firstAttribute = (uint32_t) attributes.size();
    element.numAttributes = (uint32_t) e.getNumAttributes();
    for (int k = 0; k < e.getNumAttributes(); ++k)
        attributes.push_back ({ append (e.getAttributeName (k).toRawUTF8()), append (e.getAttributeValue (k).toRawUTF8()) });
    elements.push_back (element);
    if (parent != none)
        (lastChild == none ? elements[(size_t) parent].firstChild : elements[(size_t) lastChild].nextSibling) = index;
    lastChild = index;

    int last = none;
    for (auto* child : e.getChildIterator())
        copyElement (*child, index, last);
}

bool VKDescriptorDocument::hasTagName (int element, std::string_view name) const noexcept
{
    return equalIgnoringCase (tag (element), name);
}

int VKDescriptorDocument::numChildren (int element) const noexcept
{
    int count = 0;
    for (int c = firstChild (element); c != none; c = nextSibling (c))
        ++count;
    return count;
}

int VKDescriptorDocument::childByTag (int element, std::string_view name) const noexcept
{
    for (int c = firstChild (element); c != none; c = nextSibling (c))
        if (hasTagName (c, name))
            return c;
    return none;
}

std::string_view VKDescriptorDocument::attribute (int element, std::string_view name) const noexcept
{
    const auto& e = elements[(size_t) element];
    const auto* a = attributes.data() + e.firstAttribute;
    for (const auto* end = a + e.numAttributes; a != end; ++a)
        if (a->name.length == name.size() && view (a->name) == name)
            return view (a->value);
    return std::string_view ("");
}
