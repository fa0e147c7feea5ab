#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace GrwTabWriter
{
// The plain container: 4096-byte sectors after the magic "BCFS", sector 0 unused, each entry
// at the start of a sector (type, name, size, its data sectors ending with a 0).
class BcfsBuilder
{
public:
    static constexpr size_t sectorSize = 4096;

    // An entry at a sector naming its data sectors; the list is written with its ending 0.
    void entry (int sector, int type, const juce::String& name, int32_t size, const std::vector<int32_t>& dataSectors);
    // Bytes at the start of a sector.
    void sectorData (int sector, const void* data, size_t size);
    // The whole container, its magic first. The data ends after the last sector written to, or
    // after that sector's given bytes when whole is false.
    std::vector<uint8_t> build (bool wholeLastSector = true) const;

private:
    void place (size_t offset, const void* data, size_t size);
    std::vector<uint8_t> data = std::vector<uint8_t> (sectorSize, 0);
    size_t usedEnd = sectorSize;
};

// A container holding the files in order: each entry in a sector, its data in the sectors after it.
std::vector<uint8_t> makeBcfs (const std::vector<std::pair<juce::String, juce::MemoryBlock>>& files);

// The compressed stream, bit by bit, first bits in the most significant places of each byte.
class BitWriter
{
public:
    void bit (int b);
    void bitsHighFirst (uint32_t value, int count);
    void bitsLowFirst (uint32_t value, int count);
    // A token of up to three literal bytes.
    void literals (const uint8_t* bytes, int count);
    // A back-reference token: width w, then offset and length in w bits each.
    void backReference (int width, uint32_t offset, uint32_t length);
    std::vector<uint8_t> bytes() const;     // the last byte padded with zero bits

private:
    std::vector<uint8_t> out;
    int used = 8;
};

// "BCFZ", the unpacked length, then the stream that unpacks to the plain data (its own magic
// included): literals and back-references to earlier repeats.
std::vector<uint8_t> compressBcfz (const std::vector<uint8_t>& plain);
// The whole GPX file of one score document.
std::vector<uint8_t> makeGpx (const juce::String& scoreDocument, bool compressed = true);
} // namespace GrwTabWriter
