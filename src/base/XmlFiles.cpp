/*
 * Checks that bytes form a small, plain XML document before the framework's parser sees them, then
 * parses them. A Checker walks the text once, without recursion: the size limit, UTF-8 validity, a
 * prolog of white space, comments, processing instructions and at most one simple document type,
 * then one root element whose tags balance by name and whose references are predefined or numeric,
 * then only comments. parseComplete runs the Checker, blanks the document type, drops a byte order
 * mark and hands the rest to juce::XmlDocument, answering null on any failure. checkText gives the
 * reason as text, and the file form reports it through `problem`.
 */
#include "base/XmlFiles.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace GrwXml
{
namespace
{
// Length of the UTF-8 sequence at p (at most `left` bytes), 0 when it is not well-formed:
// no overlong forms, no surrogates, nothing beyond U+10FFFF, no zero byte.
size_t utf8SequenceLength (const uint8_t* p, size_t left)
{
    // Callers pass left of at least 1, so reading the first byte is always in range.
    const uint8_t b = p[0];
    if (b == 0)
        return 0;
    if (b < 0x80)
        return 1;

    size_t length;
    // The second byte's range is narrowed per lead byte. E0 needs A0..BF, which rules out overlong
    // forms. ED allows only 80..9F, so ED A0 80 (U+D800) is refused as a surrogate. F0 needs 90 or
    // more, and F4 stops at 8F, which caps the value at U+10FFFF.
    uint8_t low = 0x80, high = 0xBF;    // range of the second byte
    if (b >= 0xC2 && b <= 0xDF)      length = 2;
    else if (b == 0xE0)              { length = 3; low = 0xA0; }
    else if (b == 0xED)              { length = 3; high = 0x9F; }
    else if (b >= 0xE1 && b <= 0xEF) length = 3;
    else if (b == 0xF0)              { length = 4; low = 0x90; }
    else if (b == 0xF4)              { length = 4; high = 0x8F; }
    else if (b >= 0xF1 && b <= 0xF3) length = 4;
    else                             return 0;

    // Checking the length against `left` first keeps the loop below from reading past the end of
    // the buffer.
    if (length > left || p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return length;
}

class Checker
{
public:
    Checker (const uint8_t* data, size_t size, const Limits& limits) : text (data), end (size), limits (limits) {}

    juce::String run()
    {
        // The size is tested before any byte is scanned, so an oversized buffer costs nothing.
        if (end > limits.maxBytes)
            return "the document is larger than " + juce::String ((juce::int64) limits.maxBytes) + " bytes";

        // The whole buffer is validated as UTF-8 first. Every later step can then compare single
        // bytes without meeting a broken sequence or a zero byte.
        for (size_t i = 0; i < end;)
        {
            const size_t n = utf8SequenceLength (text + i, end - i);
            if (n == 0)
                return failAt (i, "not UTF-8 text, or a zero byte");
            i += n;
        }

        // The byte order mark has already passed the UTF-8 check as one sequence; here it is only
        // stepped over.
        if (startsWith ("\xEF\xBB\xBF"))
            pos = 3;

        // Before the root: white space, comments and processing instructions.
        for (;;)
        {
            skipSpace();
            if (pos >= end)
                return failure.isNotEmpty() ? failure : failAt (pos, "no root element");
            if (startsWith ("<?"))
            {
                if (! processingInstruction())
                    return failure;
            }
            else if (startsWith ("<!--"))
            {
                if (! comment())
                    return failure;
            }
            else if (startsWith ("<!DOCTYPE") && ! sawDocumentType)
            {
                if (! documentType())
                    return failure;
            }
            else if (startsWith ("<!"))
                return failAt (pos, "markup before the root element that is not a comment or a plain document type");
            else if (text[pos] == '<')
                break;
            else
                return failAt (pos, "text before the root element");
        }

        if (! element())
            return failure;

        // After it: white space and comments only.
        for (;;)
        {
            skipSpace();
            if (pos >= end)
                return {};
            if (! startsWith ("<!--"))
                return failAt (pos, "something other than a comment after the root element");
            if (! comment())
                return failure;
        }
    }

private:
    bool startsWith (const char* s) const
    {
        size_t i = 0;
        // Every byte compared is bounds-checked, so a prefix that runs off the end simply does not
        // match.
        for (; s[i] != 0; ++i)
            if (pos + i >= end || text[pos + i] != (uint8_t) s[i])
                return false;
        return true;
    }

    juce::String failAt (size_t where, const char* what)
    {
        // The message is kept in `failure` so that callers deeper in the walk can report false and
        // run() can return the stored text.
        failure = juce::String (what) + " at byte " + juce::String ((juce::int64) where);
        return failure;
    }

    bool fail (const char* what)
    {
        failAt (pos, what);
        return false;
    }

    static bool isSpace (uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // Names are ASCII only, so a non-ASCII tag or attribute name is refused.
    static bool isNameStart (uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':'; }
    static bool isNameChar (uint8_t c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

    void skipSpace()
    {
        while (pos < end && isSpace (text[pos]))
            ++pos;
    }

    // Moves past the next occurrence of the terminator; false when there is none.
    bool skipPast (const char* terminator)
    {
        // On failure pos is left at end, so nothing after an unterminated construct is examined.
        for (; pos < end; ++pos)
            if (startsWith (terminator))
            {
                pos += std::strlen (terminator);
                return true;
            }
        return false;
    }

    bool name (size_t& start, size_t& length)
    {
        start = pos;
        if (pos >= end || ! isNameStart (text[pos]))
            return fail ("a missing or malformed name");
        while (pos < end && isNameChar (text[pos]))
            ++pos;
        length = pos - start;
        return true;
    }

    bool processingInstruction()
    {
        // Only the target name is checked; the content up to "?>" is skipped unread. This is how
        // an XML declaration passes.
        pos += 2;
        size_t start, length;
        if (! name (start, length))
            return false;
        if (! skipPast ("?>"))
            return fail ("an unfinished processing instruction");
        return true;
    }

    // Only "<!DOCTYPE name>" with an optional SYSTEM or PUBLIC identifier: no internal subset,
    // so no entity can be declared. The parser never sees it (see parseComplete).
    bool documentType()
    {
        documentTypeStart = pos;
        // 9 is the length of "<!DOCTYPE". The `before` test below demands white space between it
        // and the name.
        pos += 9;
        const size_t before = pos;
        skipSpace();
        size_t start, length;
        if (pos == before || ! name (start, length))
            return fail ("a malformed document type declaration");

        // Quoted identifiers are counted, at most two (a public and a system one). Any "[" outside
        // quotes reaches the last branch and is refused, so no internal subset can get through.
        for (int literals = 0;; )
        {
            skipSpace();
            if (pos >= end)
                return fail ("an unfinished document type declaration");
            const uint8_t c = text[pos];
            if (c == '>')
                break;
            if (c == '"' || c == '\'')
            {
                if (++literals > 2)
                    return fail ("a malformed document type declaration");
                // Inside a literal, "<", ">" and "[" are refused as well, so markup cannot hide in
                // a quoted identifier.
                for (++pos; pos < end && text[pos] != c; ++pos)
                    if (text[pos] == '<' || text[pos] == '>' || text[pos] == '[')
                        return fail ("a document type declaration with an internal subset or markup");
                if (pos >= end)
                    return fail ("an unfinished document type declaration");
                ++pos;
            }
            else if (startsWith ("SYSTEM") || startsWith ("PUBLIC"))
            {
                // 6 is the length of both keywords.
                pos += 6;
            }
            else
            {
                return fail ("a document type declaration with an internal subset or markup");
            }
        }
        ++pos;
        // The span from documentTypeStart to just past ">" is what parseComplete overwrites with
        // blanks.
        documentTypeEnd = pos;
        sawDocumentType = true;
        return true;
    }

    bool comment()
    {
        pos += 4;
        if (! skipPast ("-->"))
            return fail ("an unfinished comment");
        return true;
    }

    bool reference()
    {
        ++pos;  // '&'
        // Only the five predefined names are accepted after "&". Any other name fails, so no
        // custom entity is ever expanded.
        for (const char* entity : { "lt;", "gt;", "amp;", "quot;", "apos;" })
            if (startsWith (entity))
            {
                pos += std::strlen (entity);
                return true;
            }

        if (! startsWith ("#"))
            return fail ("an entity other than the five predefined ones");
        ++pos;
        // Only a lowercase "x" marks hexadecimal; "&#X41;" fails as a malformed reference.
        const bool hex = pos < end && text[pos] == 'x';
        if (hex)
            ++pos;

        uint64_t value = 0;
        int digits = 0;
        for (; pos < end && text[pos] != ';'; ++pos, ++digits)
        {
            const uint8_t c = text[pos];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            // At most 8 hex or 12 decimal digits are taken, which keeps `value` far from
            // overflowing 64 bits. A ninth hex digit fails before it is added.
            if (digit < 0 || digits >= (hex ? 8 : 12))
                return fail ("a malformed character reference");
            value = value * (hex ? 16 : 10) + (uint64_t) digit;
        }
        // "&#;" (no digits) and a reference cut off by the end of the text are both refused.
        if (pos >= end || digits == 0)
            return fail ("an unfinished character reference");
        // This mirrors the UTF-8 rules: &#x110000; is above 0x10FFFF, &#xD800; is a surrogate, and
        // &#0; is the zero byte, so all three are refused.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return fail ("a character reference to no character");
        ++pos;  // ';'
        return true;
    }

    bool attributeValue()
    {
        if (pos >= end || (text[pos] != '"' && text[pos] != '\''))
            return fail ("an attribute value without quotes");
        const uint8_t quote = text[pos++];
        while (pos < end && text[pos] != quote)
        {
            // A "<" inside an attribute value is refused, while ">" is allowed.
            if (text[pos] == '<')
                return fail ("a \"<\" in an attribute value");
            if (text[pos] == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++pos;
            }
        }
        if (pos >= end)
            return fail ("an unfinished attribute value");
        ++pos;
        return true;
    }

    // A start tag after its "<"; sets selfClosing for "/>".
    bool startTag (bool& selfClosing)
    {
        size_t start, length;
        if (! name (start, length))
            return false;
        // The name is pushed before the attributes are read, and popped again for "/>", so only
        // open elements stay on the stack.
        openNames.push_back ({ start, length });

        for (;;)
        {
            const size_t before = pos;
            skipSpace();
            if (pos >= end)
                return fail ("an unfinished start tag");
            if (text[pos] == '>')
            {
                ++pos;
                selfClosing = false;
                return true;
            }
            if (startsWith ("/>"))
            {
                pos += 2;
                selfClosing = true;
                openNames.pop_back();
                return true;
            }
            // `before` is taken ahead of skipSpace. If no space was consumed and neither ">" nor
            // "/>" follows, two items touch, as in `<a b="1"c="2">`, which fails at c.
            if (pos == before)
                return fail ("an attribute not separated by white space");
            size_t attributeStart, attributeLength;
            if (! name (attributeStart, attributeLength))
                return false;
            skipSpace();
            if (pos >= end || text[pos] != '=')
                return fail ("an attribute without a value");
            ++pos;
            skipSpace();
            if (! attributeValue())
                return false;
        }
    }

    bool endTag()
    {
        pos += 2;   // "</"
        size_t start, length;
        if (! name (start, length))
            return false;
        skipSpace();
        if (pos >= end || text[pos] != '>')
            return fail ("an unfinished end tag");
        // endTag is reached only from element()'s loop while openNames is non-empty, so back()
        // always has an entry.
        const auto open = openNames.back();
        // Names are compared as raw bytes by offset and length. "</ab>" closing "<a>" fails on
        // length alone.
        if (open.length != length || std::memcmp (text + open.start, text + start, length) != 0)
            return fail ("an end tag that does not match its start tag");
        openNames.pop_back();
        ++pos;
        return true;
    }

    // The root element with everything inside it, without recursion.
    bool element()
    {
        ++pos;  // '<'
        bool selfClosing = false;
        if (! startTag (selfClosing))
            return false;

        // The loop ends when the root's end tag pops the last name. A self-closing root leaves the
        // stack empty and skips the loop entirely.
        while (! openNames.empty())
        {
            // Depth is tested at the top of each pass, after a start tag has pushed. With maxDepth
            // 2, "<a><b><c>" holds 3 names and fails at the next pass.
            if ((int) openNames.size() > limits.maxDepth)
                return fail ("elements nested too deeply");
            if (pos >= end)
                return fail ("the document ends inside an element");

            const uint8_t c = text[pos];
            if (c == '&')
            {
                if (! reference())
                    return false;
            }
            else if (c != '<')
            {
                // Character data is skipped byte by byte; only "&" and "<" need a closer look.
                ++pos;
            }
            else if (startsWith ("</"))
            {
                if (! endTag())
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! comment())
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                pos += 9;
                if (! skipPast ("]]>"))
                    return fail ("an unfinished character data section");
            }
            else if (startsWith ("<?"))
                return fail ("a processing instruction inside the root element");
            else if (startsWith ("<!"))
                return fail ("markup that is not an element, comment or character data section");
            else
            {
                // The "<" is stepped over here because startTag expects to start at the name.
                ++pos;
                if (! startTag (selfClosing))
                    return false;
            }
        }
        return true;
    }

    struct OpenName
    {
        size_t start, length;
    };

public:
    // These are public so parseComplete can blank the same span the Checker accepted.
    bool sawDocumentType = false;
    size_t documentTypeStart = 0, documentTypeEnd = 0;

private:

    const uint8_t* text;
    size_t end;
    Limits limits;
    size_t pos = 0;
    std::vector<OpenName> openNames;
    juce::String failure;
};
} // namespace

juce::String checkText (const void* data, size_t size, const Limits& limits)
{
    // A null pointer with size 0 is let through. The Checker then reads nothing and reports "no
    // root element at byte 0".
    if (data == nullptr && size > 0)
        return "no text";
    return Checker (static_cast<const uint8_t*> (data), size, limits).run();
}

std::unique_ptr<juce::XmlElement> parseComplete (const void* data, size_t size, const Limits& limits)
{
    if (data == nullptr && size > 0)
        return nullptr;
    Checker checker (static_cast<const uint8_t*> (data), size, limits);
    if (checker.run().isNotEmpty())
        return nullptr;

    // The text is copied so the document type can be overwritten without touching the caller's
    // bytes.
    std::string text (static_cast<const char*> (data), size);
    // The framework's parser would look into a document type for entities: it gets blanks.
    if (checker.sawDocumentType)
        text.replace (checker.documentTypeStart, checker.documentTypeEnd - checker.documentTypeStart,
                      checker.documentTypeEnd - checker.documentTypeStart, ' ');
    // The byte order mark is dropped before decoding, so the parser starts at the first real
    // character.
    const size_t skip = text.compare (0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // The cast to int is bounded because the Checker already held size to limits.maxBytes.
    juce::XmlDocument document (juce::String::fromUTF8 (text.data() + skip, (int) (text.size() - skip)));
    auto root = document.getDocumentElement();
    // A root returned alongside a parse error is still refused, so only a document the parser
    // fully accepts comes back.
    if (root == nullptr || document.getLastParseError().isNotEmpty())
        return nullptr;
    return root;
}

std::unique_ptr<juce::XmlElement> parseComplete (const juce::String& text, const Limits& limits)
{
    // toRawUTF8 is zero-terminated, and a juce::String holds no zero character, so strlen measures
    // the whole text.
    const auto* utf8 = text.toRawUTF8();
    return parseComplete (utf8, std::strlen (utf8), limits);
}

std::unique_ptr<juce::XmlElement> parseComplete (const juce::File& file, const Limits& limits, juce::String* problem)
{
    // The lambda returns nullptr_t, which converts to the function's unique_ptr result at each
    // return.
    const auto refuse = [problem] (const juce::String& why)
    {
        if (problem != nullptr)
            *problem = why;
        return nullptr;
    };
    if (! file.existsAsFile())
        return refuse ("there is no such file");
    // The file size is compared before loading, so an oversized file is never read into memory.
    if (file.getSize() > (juce::int64) limits.maxBytes)
        return refuse ("it is too large: " + juce::String (file.getSize()) + " bytes, where a document may have at most "
                       + juce::String ((juce::int64) limits.maxBytes));
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return refuse ("it cannot be read");
    auto root = parseComplete (bytes.getData(), bytes.getSize(), limits);
    if (root == nullptr && problem != nullptr)
    {
        // The parse result carries no reason, so the checker runs again to name one. If it passes,
        // the framework's parser was the one that refused, and a generic message is used.
        const auto why = checkText (bytes.getData(), bytes.getSize(), limits);
        *problem = why.isNotEmpty() ? why : juce::String ("it is not a complete XML document");
    }
    return root;
}
} // namespace GrwXml
