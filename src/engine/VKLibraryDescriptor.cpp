#include "engine/VKLibraryDescriptor.h"

#include <array>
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

// Reads a whole file in one go; false when it cannot be read.
bool readWholeFile (const juce::File& file, juce::MemoryBlock& out)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat (fd, &info) == 0 && info.st_size >= 0;
    if (ok)
    {
        out.setSize ((size_t) info.st_size, false);
        size_t got = 0;
        while (got < out.getSize())
        {
            const auto r = ::read (fd, static_cast<char*> (out.getData()) + got, out.getSize() - got);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            got += (size_t) r;
        }
        out.setSize (got, false);
    }
    while (::close (fd) != 0 && errno == EINTR)
    {
    }
    return ok;
}

bool startsWithUtf16Mark (const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() < 2)
        return false;
    const auto b0 = (unsigned char) bytes[0], b1 = (unsigned char) bytes[1];
    return (b0 == 0xff && b1 == 0xfe) || (b0 == 0xfe && b1 == 0xff);
}
} // namespace

juce::MemoryBlock VKLibraryDescriptor::decode (const char* text, size_t numBytes)
{
    if (text == nullptr)
        return {};
    const auto* begin = text;
    const auto* end = text + numBytes;
    const auto* dot = static_cast<const char*> (std::memchr (begin, '.', numBytes));
    if (dot == nullptr)
        return {};

    const auto declared = juce::String::fromUTF8 (begin, (int) (dot - begin)).trim().getLargeIntValue();

    const auto& table = sixBitTable();
    size_t digits = 0;
    for (auto* p = dot + 1; p < end; ++p)
        digits += table[(unsigned char) *p] != skipped ? 1 : 0;

    const auto carried = (digits * 6 + 7) / 8;
    const auto size = declared <= 0 ? (size_t) 0 : std::min ((size_t) declared, carried);

    juce::MemoryBlock block (size, true);
    auto* bytes = static_cast<uint8_t*> (block.getData());
    // The 6-bit values fill the block from its lowest bit upwards.
    uint32_t pending = 0;
    int pendingBits = 0;
    size_t written = 0;
    for (auto* p = dot + 1; p < end && written < size; ++p)
    {
        const int value = table[(unsigned char) *p];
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
    if (pendingBits > 0 && written < size)
        bytes[written] = (uint8_t) pending;
    return block;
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

std::unique_ptr<juce::XmlElement> VKLibraryDescriptor::parse (const juce::MemoryBlock& xmlUtf8)
{
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (xmlUtf8.getData()), (int) xmlUtf8.getSize()));
}

std::unique_ptr<juce::XmlElement> VKLibraryDescriptor::documentFromText (const juce::String& text)
{
    return parse (decode (text));
}

std::unique_ptr<juce::XmlElement> VKLibraryDescriptor::readDocument (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! readWholeFile (file, bytes))
        return nullptr;
    // A descriptor saved as UTF-16 is read as text like any other.
    if (startsWithUtf16Mark (bytes))
        return documentFromText (file.loadFileAsString());
    return parse (decode (static_cast<const char*> (bytes.getData()), bytes.getSize()));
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
