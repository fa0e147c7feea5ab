/*
 * Appends Guitar Pro field encodings to one growing byte vector. Each method returns the same
 * object, so a writer can chain calls in the order the file holds its fields. Integers are written
 * little-endian. Texts are written either as an int32 count before a length-prefixed string, or as
 * a fixed-width field padded with zeros.
 */
#include "GpBytes.h"

#include <cstring>

namespace GrwTabWriter
{
GpBytes& GpBytes::byte (int value)
{
    // The cast keeps only the low eight bits, so -1 is written as 0xFF and 256 as 0x00.
    buffer.push_back ((uint8_t) value);
    return *this;
}

GpBytes& GpBytes::bytes (std::initializer_list<int> values)
{
    for (int v : values)
        byte (v);
    return *this;
}

GpBytes& GpBytes::raw (const std::vector<uint8_t>& values)
{
    buffer.insert (buffer.end(), values.begin(), values.end());
    return *this;
}

GpBytes& GpBytes::int32 (int32_t value)
{
    const auto u = (uint32_t) value;
    // The value is cast to unsigned first so the shifts never sign-extend: 0x01020304 gives 04 03
    // 02 01, and -1 gives FF FF FF FF.
    return bytes ({ (int) (u & 0xFF), (int) ((u >> 8) & 0xFF), (int) ((u >> 16) & 0xFF), (int) (u >> 24) });
}

GpBytes& GpBytes::zeros (size_t count)
{
    buffer.insert (buffer.end(), count, 0);
    return *this;
}

GpBytes& GpBytes::intText (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);
    // The count includes the length byte: "abc" is written as the int32 4, the byte 3, then a, b
    // and c.
    int32 ((int32_t) length + 1);
    byte ((int) length);
    buffer.insert (buffer.end(), utf8, utf8 + length);
    return *this;
}

GpBytes& GpBytes::fixedText (const juce::String& text, size_t width)
{
    return fixedTextOver (text, {}, width);
}

GpBytes& GpBytes::fixedTextOver (const juce::String& text, const juce::String& earlier, size_t width)
{
    std::vector<uint8_t> field (width, 0);
    const auto* old = earlier.toRawUTF8();
    // The earlier text goes in first and the new text overwrites its start: earlier "Guitar" and
    // text "Bass" give 04 B a s s a r, then zeros.
    std::memcpy (field.data() + 1, old, juce::jmin (std::strlen (old), width - 1));
    const auto* utf8 = text.toRawUTF8();
    const auto length = juce::jmin (std::strlen (utf8), width - 1);
    field[0] = (uint8_t) length;
    std::memcpy (field.data() + 1, utf8, length);
    return raw (field);
}

GpBytes& GpBytes::color (int red, int green, int blue)
{
    // A fourth zero byte follows red, green and blue.
    return bytes ({ red, green, blue, 0 });
}

GpBytes& GpBytes::versionHeader (const juce::String& version)
{
    return fixedText (version, 31);
}
} // namespace GrwTabWriter
