#include "engine/VKDescriptorDocument.h"

#include <cstring>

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

// The text at p starts with `word`, ignoring case; p ends with a zero byte.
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
    text.clear();
    elements.clear();
    attributes.clear();
    byFramework = false;
}

bool VKDescriptorDocument::parse (juce::MemoryBlock&& xmlUtf8)
{
    clear();
    const auto* bytes = static_cast<const char*> (xmlUtf8.getData());
    const auto* end = static_cast<const char*> (std::memchr (bytes, 0, xmlUtf8.getSize()));
    const auto size = end != nullptr ? (size_t) (end - bytes) : xmlUtf8.getSize();
    // Offsets are 32-bit; a larger document is left to the framework.
    if (size < UINT32_MAX / 2)
    {
        text.assign (bytes, size);
        if (readPlain())
            return true;
    }

    // The plain reader decodes in place; the framework reads the text as it came.
    clear();
    if (auto root = juce::parseXML (juce::String::fromUTF8 (bytes, (int) size)))
    {
        adopt (*root);
        return true;
    }
    return false;
}

bool VKDescriptorDocument::readPlain()
{
    char* const base = text.data(); // zero-terminated
    const size_t n = text.size();
    size_t i = 0;

    // Whitespace, comments and processing instructions (the XML declaration among them).
    const auto skip = [&]
    {
        for (;;)
        {
            while (isSpace (base[i]))
                ++i;
            if (base[i] != '<' || (base[i + 1] != '?' && (base[i + 1] != '!' || base[i + 2] != '-' || base[i + 3] != '-')))
                return true;
            const bool comment = base[i + 1] == '!';
            const auto close = text.find (comment ? "-->" : "?>", i + (comment ? 4 : 2));
            if (close == std::string::npos)
                return false;
            i = close + (comment ? 3 : 2);
        }
    };

    std::vector<int> open;      // elements whose children are being read
    std::vector<int> lastChild; // the last child read of each of them

    // An element's start tag at base[i] == '<'; `opened` says whether its children follow.
    const auto readStartTag = [&] (bool& opened)
    {
        const size_t nameStart = ++i;
        while (isNameChar (base[i]))
            ++i;
        if (i == nameStart)
            return false;

        const int index = (int) elements.size();
        Element element;
        element.tag = { (uint32_t) nameStart, (uint32_t) (i - nameStart) };
        element.firstAttribute = (uint32_t) attributes.size();
        if (! open.empty())
        {
            auto& last = lastChild.back();
            (last == none ? elements[(size_t) open.back()].firstChild : elements[(size_t) last].nextSibling) = index;
            last = index;
        }

        for (;;)
        {
            while (isSpace (base[i]))
                ++i;
            const char c = base[i];
            if (c == '/' && base[i + 1] == '>')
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
            while (isNameChar (base[i]))
                ++i;
            attribute.name = { (uint32_t) attributeStart, (uint32_t) (i - attributeStart) };
            while (isSpace (base[i]))
                ++i;
            if (base[i] != '=')
                return false;
            ++i;
            while (isSpace (base[i]))
                ++i;
            const char quote = base[i];
            if (quote != '"' && quote != '\'')
                return false;

            // The value is decoded in place: it never grows, so the write position trails the
            // read position, and the closing quote makes room for the terminating zero.
            const size_t valueStart = ++i;
            size_t w = i;
            for (;;)
            {
                const char v = base[i];
                if (v == quote)
                    break;
                if (v == 0)
                    return false;
                if (v != '&')
                {
                    base[w++] = base[i++];
                    continue;
                }
                static constexpr struct { const char* name; size_t length; char value; } entities[] = {
                    { "amp;", 4, '&' }, { "quot;", 5, '"' }, { "apos;", 5, '\'' }, { "lt;", 3, '<' }, { "gt;", 3, '>' },
                };
                bool known = false;
                for (const auto& entity : entities)
                    if (startsWithIgnoringCase (base + i + 1, entity.name))
                    {
                        base[w++] = entity.value;
                        i += 1 + entity.length;
                        known = true;
                        break;
                    }
                if (! known)
                    return false;
            }
            base[w] = 0;
            ++i;
            attribute.value = { (uint32_t) valueStart, (uint32_t) (w - valueStart) };
            attributes.push_back (attribute);
            ++element.numAttributes;
        }

        elements.push_back (element);
        return true;
    };

    // A document type declaration fails here too: '!' starts no name.
    if (! skip() || base[i] != '<')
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
        if (! skip() || i >= n || base[i] != '<')
            return false; // the end of the text inside an element, or text between elements
        if (base[i + 1] == '/')
        {
            // The framework takes any end tag as the end of the open element.
            const auto close = text.find ('>', i);
            if (close == std::string::npos)
                return false;
            i = close + 1;
            open.pop_back();
            lastChild.pop_back();
            continue;
        }
        if (base[i + 1] == '!')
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
    const Span span { (uint32_t) text.size(), (uint32_t) s.size() };
    text.append (s);
    text.push_back (0);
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

const char* VKDescriptorDocument::attribute (int element, std::string_view name) const noexcept
{
    const auto& e = elements[(size_t) element];
    const auto* a = attributes.data() + e.firstAttribute;
    for (const auto* end = a + e.numAttributes; a != end; ++a)
        if (a->name.length == name.size() && std::memcmp (text.data() + a->name.offset, name.data(), name.size()) == 0)
            return text.data() + a->value.offset;
    return "";
}
