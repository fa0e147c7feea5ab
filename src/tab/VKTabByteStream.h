#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// Limits on what one tablature file may make us read and build. Real files stay far below
// them; a damaged or hostile file hits one and fails instead of taking the host's memory.
namespace VKTabLimits
{
inline constexpr size_t maxFileBytes = 16u << 20;       // a tablature file as read from disk
inline constexpr size_t maxUnpackedBytes = 64u << 20;   // a GPX container once unpacked
inline constexpr size_t maxDocumentBytes = 16u << 20;   // its score document
inline constexpr size_t maxSongItems = 500000;          // measure headers, measures, beats, notes
inline constexpr int maxBeatsPerVoice = 500;
} // namespace VKTabLimits

// Thrown inside the readers when they give up; the file reader turns it into a failed result.
struct VKTabReadFailure
{
    juce::String reason;
};

// Counts the records a reader creates against VKTabLimits::maxSongItems.
class VKTabItemBudget
{
public:
    void spend (size_t count = 1);
    size_t getUsed() const noexcept { return used; }

private:
    size_t used = 0;
};

// A cursor over a file's bytes in memory. Every read is checked against the bytes left, so a
// truncated file ends the reading with a failure instead of reading past its end, and a length
// from the file is tested before anything is allocated for it. Integers are little-endian.
class VKTabByteStream
{
public:
    VKTabByteStream (const void* data, size_t size) noexcept
        : bytes (static_cast<const uint8_t*> (data)), size (size) {}

    size_t getPosition() const noexcept { return position; }
    size_t getRemaining() const noexcept { return size - position; }
    bool isExhausted() const noexcept { return position >= size; }

    int8_t readByte() { return (int8_t) readUnsignedByte(); }
    uint8_t readUnsignedByte();
    int32_t readInt();
    uint32_t readUnsignedInt();
    void skip (size_t count);
    // The next count bytes; the cursor moves past them.
    const uint8_t* take (size_t count);

    // An int32 byte count n, then n bytes of text (nothing when n is 0 or less).
    juce::String readIntText();
    // A field of count bytes: a length byte, then the text. The text ends at that length, or at
    // the first zero byte before it.
    juce::String readFixedText (size_t count);

    [[noreturn]] void fail (const juce::String& what) const;

private:
    const uint8_t* bytes;
    size_t size;
    size_t position = 0;
};

// Text from a file's bytes: UTF-16 with a byte-order mark, otherwise UTF-8 with or without one,
// and bytes that are not valid UTF-8 as Windows-1252. Ends at the first zero character.
juce::String VKTabTextFromBytes (const void* data, size_t size);
