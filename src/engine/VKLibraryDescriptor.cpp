#include "engine/VKLibraryDescriptor.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr int8_t skipped = -1;

// Value of every byte: characters between codes 43 and 122 count, those of that range outside
// the alphabet as 0; everything else is skipped.
const std::array<int8_t, 256>& sixBitTable()
{
    static const auto table = []
    {
        std::array<int8_t, 256> t {};
        t.fill (skipped);
        for (int c = 43; c <= 122; ++c)
            t[(size_t) c] = 0;
        for (int i = 0; i < 64; ++i)
            t[(size_t) (unsigned char) alphabet[i]] = (int8_t) i;
        return t;
    }();
    return table;
}

// Decodes the characters after the full stop, as they come: the 6-bit values fill the block
// from its lowest bit upwards, and bits beyond the declared size are dropped.
class BitWriter
{
public:
    explicit BitWriter (int64_t declaredSize) : limit (declaredSize > 0 ? (size_t) declaredSize : 0) {}

    // Room for what at most `characters` more characters can carry.
    void reserveFor (size_t characters)
    {
        const auto needed = std::min (limit, written + (characters * 6 + 7) / 8 + 1);
        if (needed > block.getSize())
            block.setSize (std::max (needed, block.getSize() * 2 > limit ? limit : block.getSize() * 2), false);
    }

    void add (const char* text, size_t numBytes)
    {
        const auto& table = sixBitTable();
        reserveFor (numBytes);
        auto* bytes = static_cast<uint8_t*> (block.getData());
        size_t k = 0;
        while (k < numBytes && written < limit)
        {
            // Four characters of the alphabet at a byte boundary make three whole bytes.
            if (pendingBits == 0 && numBytes - k >= 4 && limit - written >= 3)
            {
                const int v0 = table[(unsigned char) text[k]], v1 = table[(unsigned char) text[k + 1]];
                const int v2 = table[(unsigned char) text[k + 2]], v3 = table[(unsigned char) text[k + 3]];
                if ((v0 | v1 | v2 | v3) >= 0)
                {
                    const auto word = (uint32_t) v0 | ((uint32_t) v1 << 6) | ((uint32_t) v2 << 12) | ((uint32_t) v3 << 18);
                    bytes[written] = (uint8_t) word;
                    bytes[written + 1] = (uint8_t) (word >> 8);
                    bytes[written + 2] = (uint8_t) (word >> 16);
                    written += 3;
                    k += 4;
                    continue;
                }
            }

            const int value = table[(unsigned char) text[k++]];
            if (value == skipped)
                continue;
            pending |= (uint32_t) value << pendingBits;
            pendingBits += 6;
            if (pendingBits >= 8)
            {
                bytes[written++] = (uint8_t) pending;
                pending >>= 8;
                pendingBits -= 8;
            }
        }
    }

    // The block: the declared size, or less when the text carries fewer bits.
    juce::MemoryBlock finish()
    {
        if (pendingBits > 0 && written < limit)
        {
            reserveFor (1);
            static_cast<uint8_t*> (block.getData())[written++] = (uint8_t) pending;
        }
        block.setSize (written, false);
        return std::move (block);
    }

private:
    juce::MemoryBlock block;
    size_t limit, written = 0;
    uint32_t pending = 0;
    int pendingBits = 0;
};

// Reads a descriptor file in pieces, each decoded as it arrives; false when it cannot be read.
// With `utf16` set nothing is decoded: the file starts with a UTF-16 mark.
bool decodeFile (const juce::File& file, juce::MemoryBlock& out, bool& utf16)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
    if (fd < 0)
        return false;

    struct stat info {};
    const size_t fileSize = ::fstat (fd, &info) == 0 && info.st_size > 0 ? (size_t) info.st_size : 0;
    std::vector<char> piece ((size_t) 1 << 16);
    std::string head; // the text up to the full stop
    std::unique_ptr<BitWriter> writer;
    bool ok = true;
    utf16 = false;
    for (bool first = true;; first = false)
    {
        const auto r = ::read (fd, piece.data(), piece.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
        {
            ok = false;
            break;
        }
        if (r == 0)
            break;
        const auto* text = piece.data();
        auto count = (size_t) r;
        if (first && count >= 2 && (((unsigned char) text[0] == 0xff && (unsigned char) text[1] == 0xfe)
                                    || ((unsigned char) text[0] == 0xfe && (unsigned char) text[1] == 0xff)))
        {
            utf16 = true;
            break;
        }
        if (writer == nullptr)
        {
            const auto* dot = static_cast<const char*> (std::memchr (text, '.', count));
            head.append (text, dot != nullptr ? (size_t) (dot - text) : count);
            if (dot == nullptr)
                continue;
            writer = std::make_unique<BitWriter> (juce::String::fromUTF8 (head.data(), (int) head.size()).trim().getLargeIntValue());
            writer->reserveFor (fileSize); // one allocation for the whole block
            count -= (size_t) (dot + 1 - text);
            text = dot + 1;
        }
        writer->add (text, count);
    }
    while (::close (fd) != 0 && errno == EINTR)
    {
    }
    // Without a full stop the text holds nothing.
    out = writer != nullptr ? writer->finish() : juce::MemoryBlock();
    return ok;
}
} // namespace

juce::MemoryBlock VKLibraryDescriptor::decode (const char* text, size_t numBytes)
{
    if (text == nullptr)
        return {};
    const auto* dot = static_cast<const char*> (std::memchr (text, '.', numBytes));
    if (dot == nullptr)
        return {};

    BitWriter writer (juce::String::fromUTF8 (text, (int) (dot - text)).trim().getLargeIntValue());
    writer.add (dot + 1, numBytes - (size_t) (dot + 1 - text));
    return writer.finish();
}

juce::MemoryBlock VKLibraryDescriptor::decode (const juce::String& text)
{
    return decode (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String VKLibraryDescriptor::decodeToXmlText (const juce::String& text)
{
    const auto block = decode (text);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

bool VKLibraryDescriptor::documentFromText (const juce::String& text, VKDescriptorDocument& document)
{
    return document.parse (decode (text));
}

bool VKLibraryDescriptor::readDocument (const juce::File& file, VKDescriptorDocument& document)
{
    juce::MemoryBlock xml;
    bool utf16 = false;
    if (! decodeFile (file, xml, utf16))
        return false;
    // A descriptor saved as UTF-16 is read as text like any other.
    if (utf16)
        return documentFromText (file.loadFileAsString(), document);
    return document.parse (std::move (xml));
}

juce::String VKLibraryDescriptor::encode (const juce::String& xmlText)
{
    const juce::MemoryBlock block (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    return block.toBase64Encoding();
}

juce::String VKLibraryDescriptor::fileNameFor (const juce::String& dbName)
{
    return dbName + "_DBConfig.cf";
}
