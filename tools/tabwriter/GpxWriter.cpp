/*
 * Turns one score document into GPX bytes: its UTF-8 text becomes the single file of a BCFS
 * container, which may then be packed into a BCFZ stream. BcfsBuilder lays entries and data at
 * sector offsets in a buffer that grows on demand, so makeBcfs can write a file's data sectors
 * before its entry. build then puts the magic in front. compressBcfz scans the container for
 * repeats and feeds BitWriter literal and back-reference tokens, which fill each byte from its top
 * bit down.
 */
#include "GpxWriter.h"

#include <unordered_map>

namespace GrwTabWriter
{
namespace
{
// Least significant byte first: 0x01020304 is stored as 04 03 02 01.
void putInt32 (uint8_t* at, int32_t value)
{
    const auto u = (uint32_t) value;
    for (int i = 0; i < 4; ++i)
        at[i] = (uint8_t) (u >> (8 * i));
}
} // namespace

void BcfsBuilder::place (size_t offset, const void* bytes, size_t size)
{
    // Growing fills any gap with zeros, so skipped sectors read as zeros; usedEnd, not the buffer
    // size, marks how far written bytes reach.
    if (data.size() < offset + size)
        data.resize (offset + size, 0);
    std::memcpy (data.data() + offset, bytes, size);
    usedEnd = std::max (usedEnd, offset + size);
}

void BcfsBuilder::entry (int sector, int type, const juce::String& name, int32_t size, const std::vector<int32_t>& dataSectors)
{
    // There is one slot per data sector plus one that stays zero and ends the list; three data
    // sectors give 0x94 + 16 bytes.
    std::vector<uint8_t> record (0x94 + 4 * (dataSectors.size() + 1), 0);
    putInt32 (record.data(), type);
    const auto* utf8 = name.toRawUTF8();
    std::memcpy (record.data() + 4, utf8, std::min<size_t> (std::strlen (utf8), 127));
    putInt32 (record.data() + 0x8C, size);
    for (size_t i = 0; i < dataSectors.size(); ++i)
        putInt32 (record.data() + 0x94 + 4 * i, dataSectors[i]);
    place ((size_t) sector * sectorSize, record.data(), record.size());
}

void BcfsBuilder::sectorData (int sector, const void* bytes, size_t size)
{
    place ((size_t) sector * sectorSize, bytes, size);
}

std::vector<uint8_t> BcfsBuilder::build (bool wholeLastSector) const
{
    auto plain = data;
    // Rounds up to a sector boundary, so a usedEnd of 9000 gives 12288. The magic goes in
    // afterwards, so sector offsets count from the byte after "BCFS".
    const size_t end = wholeLastSector ? (usedEnd + sectorSize - 1) / sectorSize * sectorSize : usedEnd;
    plain.resize (end, 0);
    plain.insert (plain.begin(), { 'B', 'C', 'F', 'S' });
    return plain;
}

std::vector<uint8_t> makeBcfs (const std::vector<std::pair<juce::String, juce::MemoryBlock>>& files)
{
    constexpr size_t sectorSize = BcfsBuilder::sectorSize;
    BcfsBuilder builder;
    int sector = 1;
    for (const auto& [name, content] : files)
    {
        // The content is rounded up to whole sectors: 10000 bytes need 3, and an empty file needs
        // 0 and gets an entry whose list holds only the ending zero.
        const int count = (int) ((content.getSize() + sectorSize - 1) / sectorSize);
        // A long sector list runs on into the sectors after the entry's own.
        const int entrySectors = (int) ((0x94 + 4 * ((size_t) count + 1) + sectorSize - 1) / sectorSize);
        // With 3 data sectors the record fits one sector, so an entry at sector 1 puts its data in
        // sectors 2, 3 and 4, and the next entry starts at 5.
        const int first = sector + entrySectors;
        std::vector<int32_t> sectors;
        for (int i = 0; i < count; ++i)
        {
            sectors.push_back (first + i);
            const size_t from = (size_t) i * sectorSize;
            // The last sector gets only what is left (10000 - 8192 = 1808 bytes); build pads it
            // with zeros.
            builder.sectorData (first + i, static_cast<const uint8_t*> (content.getData()) + from,
                                std::min (sectorSize, content.getSize() - from));
        }
        builder.entry (sector, 2, name, (int32_t) content.getSize(), sectors);
        sector = first + count;
    }
    return builder.build();
}

void BitWriter::bit (int b)
{
    // used starts at 8, so the first bit opens a byte; the bits 1, 0, 1 give 0xA0.
    if (used == 8)
    {
        out.push_back (0);
        used = 0;
    }
    if (b != 0)
        out.back() |= (uint8_t) (0x80 >> used);
    ++used;
}

void BitWriter::bitsHighFirst (uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        bit ((int) ((value >> i) & 1));
}

void BitWriter::bitsLowFirst (uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bit ((int) ((value >> i) & 1));
}

void BitWriter::literals (const uint8_t* bytes, int count)
{
    bit (0);
    bitsLowFirst ((uint32_t) count, 2);
    for (int i = 0; i < count; ++i)
        bitsHighFirst (bytes[i], 8);
}

void BitWriter::backReference (int width, uint32_t offset, uint32_t length)
{
    bit (1);
    bitsHighFirst ((uint32_t) width, 4);
    bitsLowFirst (offset, width);
    bitsLowFirst (length, width);
}

std::vector<uint8_t> BitWriter::bytes() const
{
    return out;
}

std::vector<uint8_t> compressBcfz (const std::vector<uint8_t>& plain)
{
    BitWriter writer;
    // An offset of at most 32767 needs at most 15 bits, so the computed width fits its 4-bit
    // field, and a length never exceeds its distance.
    constexpr size_t maxDistance = (1u << 15) - 1;
    constexpr size_t minMatch = 6;      // shorter repeats cost more than their literals
    std::unordered_map<uint32_t, size_t> lastSeen;
    const auto key = [&] (size_t at) { return (uint32_t) plain[at] | (uint32_t) plain[at + 1] << 8 | (uint32_t) plain[at + 2] << 16; };

    size_t pos = 0;
    std::vector<uint8_t> pending;
    const auto flush = [&]
    {
        // Splits the pending bytes into tokens of up to three: seven bytes go out as 3, 3 and 1.
        for (size_t i = 0; i < pending.size(); i += 3)
            writer.literals (pending.data() + i, (int) std::min<size_t> (3, pending.size() - i));
        pending.clear();
    };

    while (pos < plain.size())
    {
        // The longest repeat among the last place these three bytes were seen and the places
        // a power of two back (which is how runs are copied: a token copies no byte it writes,
        // so a run doubles from token to token).
        size_t length = 0, distance = 0;
        const auto tryDistance = [&] (size_t d)
        {
            if (d == 0 || d > pos || d > maxDistance)
                return;
            size_t n = 0;
            // n < d keeps a copy from reading bytes it writes itself, so a match is never longer
            // than its distance.
            while (pos + n < plain.size() && n < d && plain[pos - d + n] == plain[pos + n])
                ++n;
            if (n > length)
            {
                length = n;
                distance = d;
            }
        };
        if (pos + 3 <= plain.size())
        {
            const auto it = lastSeen.find (key (pos));
            if (it != lastSeen.end())
                tryDistance (pos - it->second);
            lastSeen[key (pos)] = pos;
        }
        // Tries 1, 2, 4 ... 16384; one more doubling passes maxDistance.
        for (size_t d = 1; d <= maxDistance; d *= 2)
            tryDistance (d);

        if (length >= minMatch)
        {
            // Pending literals go out first so the tokens stay in byte order.
            flush();
            int width = 1;
            // This is the smallest width whose power of two exceeds both numbers: a distance of 8
            // and a length of 6 give a width of 4.
            while ((1u << width) <= std::max (distance, length))
                ++width;
            writer.backReference (width, (uint32_t) distance, (uint32_t) length);
            // Registering the positions inside the match lets later repeats find them.
            for (size_t i = 1; i < length && pos + i + 3 <= plain.size(); ++i)
                lastSeen[key (pos + i)] = pos + i;
            pos += length;
        }
        else
        {
            pending.push_back (plain[pos++]);
        }
    }
    flush();

    std::vector<uint8_t> file { 'B', 'C', 'F', 'Z' };
    const auto size = (uint32_t) plain.size();
    for (int i = 0; i < 4; ++i)
        file.push_back ((uint8_t) (size >> (8 * i)));
    const auto stream = writer.bytes();
    file.insert (file.end(), stream.begin(), stream.end());
    return file;
}

std::vector<uint8_t> makeGpx (const juce::String& scoreDocument, bool compressed)
{
    const auto* utf8 = scoreDocument.toRawUTF8();
    const auto plain = makeBcfs ({ { "score.gpif", juce::MemoryBlock (utf8, std::strlen (utf8)) } });
    // The compressed form wraps the whole container, including its "BCFS" magic.
    return compressed ? compressBcfz (plain) : plain;
}
} // namespace GrwTabWriter
