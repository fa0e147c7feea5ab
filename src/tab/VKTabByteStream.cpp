#include "tab/VKTabByteStream.h"

#include <algorithm>
#include <cstring>

void VKTabItemBudget::spend (size_t count)
{
    if (count > VKTabLimits::maxSongItems - used)
        throw VKTabReadFailure { "the song is too large" };
    used += count;
}

uint8_t VKTabByteStream::readUnsignedByte()
{
    return *take (1);
}

uint32_t VKTabByteStream::readUnsignedInt()
{
    const auto* p = take (4);
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

int32_t VKTabByteStream::readInt()
{
    const uint32_t u = readUnsignedInt();
    int32_t v;
    std::memcpy (&v, &u, sizeof v);
    return v;
}

void VKTabByteStream::skip (size_t count)
{
    take (count);
}

const uint8_t* VKTabByteStream::take (size_t count)
{
    if (count > getRemaining())
        fail ("the file ends early");
    const auto* p = bytes + position;
    position += count;
    return p;
}

juce::String VKTabByteStream::readIntText()
{
    const int32_t n = readInt();
    if (n <= 0)
        return {};
    if ((size_t) n > getRemaining())
        fail ("a text of " + juce::String (n) + " bytes runs past the end of the file");
    return VKTabTextFromBytes (take ((size_t) n), (size_t) n);
}

juce::String VKTabByteStream::readFixedText (size_t count)
{
    const auto* field = take (count);
    if (count == 0)
        return {};
    // The field's first byte gives the length of the text: what follows it in the field is
    // left over from earlier texts and is not part of this one.
    const size_t used = 1 + std::min<size_t> (field[0], count - 1);
    return VKTabTextFromBytes (field, used);
}

void VKTabByteStream::fail (const juce::String& what) const
{
    throw VKTabReadFailure { what + " (at byte " + juce::String ((juce::int64) position) + ")" };
}

juce::String VKTabTextFromBytes (const void* data, size_t size)
{
    if (size == 0)
        return {};
    // The framework's routine validates UTF-8 before decoding it (falling back to Windows-1252)
    // and stops at a zero byte, so no byte beyond the field is ever looked at. It reads UTF-16
    // in two-byte loads, so the bytes go to a buffer of their own, aligned for them.
    juce::HeapBlock<char> aligned (size);
    std::memcpy (aligned.get(), data, size);
    return juce::String::createStringFromData (aligned.get(), (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
}
