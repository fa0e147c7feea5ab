#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

// Writers of tablature files, for tests, fuzz seeds and the demo tab: the fields of Guitar Pro
// 3, 4 and 5 files, score documents, and the GPX container around them.
namespace GrwTabWriter
{
// A byte buffer written with the field encodings of Guitar Pro files (little-endian integers,
// texts with their length byte).
class GpBytes
{
public:
    GpBytes& byte (int value);
    GpBytes& bytes (std::initializer_list<int> values);
    GpBytes& raw (const std::vector<uint8_t>& values);
    GpBytes& int32 (int32_t value);
    GpBytes& zeros (size_t count);
    // An int32 byte count, then the text's length byte and its UTF-8 bytes.
    GpBytes& intText (const juce::String& text);
    // The length byte and the text, padded with zeros to width bytes in all.
    GpBytes& fixedText (const juce::String& text, size_t width);
    // The same over what an earlier, longer text left in the field: the length byte counts the
    // text, the bytes after it are the earlier text's.
    GpBytes& fixedTextOver (const juce::String& text, const juce::String& earlier, size_t width);
    GpBytes& color (int red, int green, int blue);
    // The 31-byte version header: a length byte and 30 characters.
    GpBytes& versionHeader (const juce::String& version);

    const std::vector<uint8_t>& data() const { return buffer; }
    size_t size() const { return buffer.size(); }
    juce::MemoryBlock toMemoryBlock() const { return { buffer.data(), buffer.size() }; }

private:
    std::vector<uint8_t> buffer;
};
} // namespace GrwTabWriter
