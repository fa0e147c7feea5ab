/*
 * Serialises a list of named, typed values into a plugin chunk and reads it back. The layout is a
 * 4-byte header of 1-bytes followed by, for each entry, a two-byte tag such as "d_", the NUL-ended
 * name padded to 4 bytes, and the big-endian value. GetChunkDataSize and GetChunkData walk the
 * same layout, so the caller sizes the chunk from the first before writing with the second.
 * LoadChunk replaces the list, and the Find methods look entries up by name and type.
 */
#include "host/aax/AAX_CChunkDataParser.h"
#include "host/aax/AAX_CHostServices.h"

#include <cstring>

namespace
{
constexpr const char* chunkTags = "f_l_d_s_r_";

int32_t chunkRoundUp4 (int32_t n)
{
    // Rounds up to a multiple of 4: 7 becomes 8, and 8 stays 8.
    return (n + 3) & ~3;
}

void chunkPutBE (char* to, uint64_t value, int bytes)
{
    // Most significant byte first: 0x0102 in 2 bytes writes 0x01 then 0x02.
    for (int i = 0; i < bytes; ++i)
        to[i] = (char) (unsigned char) (value >> (8 * (bytes - 1 - i)));
}

uint64_t chunkGetBE (const char* from, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | (unsigned char) from[i];
    return value;
}
} // namespace

void AAX_CChunkDataParser::Clear()
{
    // Resetting the search start keeps FindName from resuming at an index of the old list.
    lastFoundIndex = -1;
    chunkVersion = -1;
    entries.clear();
}

void AAX_CChunkDataParser::AddDouble (const char* name, double value)
{
    DataValue entry;
    entry.type = 3;
    entry.name = name;
    // The double's bit pattern is stored, and FindDouble copies it back unchanged.
    std::memcpy (&entry.value, &value, 8);
    entries.push_back (entry);
}

void AAX_CChunkDataParser::AddInt32 (const char* name, int32_t value)
{
    DataValue entry;
    entry.type = 2;
    entry.name = name;
    // Sign-extended into 64 bits; FindInt32 keeps only the low 32 bits again.
    entry.value = (uint64_t) (int64_t) value;
    entries.push_back (entry);
}

void AAX_CChunkDataParser::AddString (const char* name, const AAX_CString& value)
{
    DataValue entry;
    entry.type = 5;
    entry.name = name;
    entry.text = value;
    entries.push_back (entry);
}

int32_t AAX_CChunkDataParser::FindName (const AAX_CString& name)
{
    const int32_t count = (int32_t) entries.size();
    if (count == 0)
        return -1;
    // The search resumes after the last hit and wraps around, so names looked up in stored order
    // are each found on the first test. Example: with 3 entries and a last hit at 0, it tests 1,
    // 2, 0. With duplicate names, each call returns the next copy after the previous hit.
    int32_t start = lastFoundIndex + 1;
    if (lastFoundIndex < 0 || lastFoundIndex >= count - 1)
        start = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = (start + i) % count;
        if (entries[(size_t) index].name == name)
        {
            lastFoundIndex = index;
            return index;
        }
    }
    return -1;
}

bool AAX_CChunkDataParser::FindDouble (const char* name, double* value)
{
    const int32_t index = FindName (AAX_CString (name));
    // The type must match too: a float or int16 entry read from a chunk is not returned by
    // FindDouble or FindInt32.
    if (index < 0 || entries[(size_t) index].type != 3)
        return false;
    std::memcpy (value, &entries[(size_t) index].value, 8);
    return true;
}

bool AAX_CChunkDataParser::FindInt32 (const char* name, int32_t* value)
{
    const int32_t index = FindName (AAX_CString (name));
    if (index < 0 || entries[(size_t) index].type != 2)
        return false;
    *value = (int32_t) (uint32_t) entries[(size_t) index].value;
    return true;
}

bool AAX_CChunkDataParser::FindString (const char* name, AAX_CString* value)
{
    const int32_t index = FindName (AAX_CString (name));
    if (index < 0 || entries[(size_t) index].type != 5)
        return false;
    value->Set (entries[(size_t) index].text.Get());
    return true;
}

int32_t AAX_CChunkDataParser::GetChunkDataSize() const
{
    // 4 header bytes, then per entry the tag, name and NUL padded to 4, plus the value: a double
    // named "gain" takes 8 + 8 = 16.
    int64_t size = 4;
    for (const auto& entry : entries)
    {
        size += chunkRoundUp4 (2 + (int32_t) entry.name.Length() + 1);
        switch (entry.type)
        {
            // An int16 takes a full 4-byte slot although only 2 bytes are written.
            case 1: case 2: case 4: size += 4; break;
            case 3: size += 8; break;
            case 5: size += chunkRoundUp4 ((int32_t) entry.text.Length() + 1); break;
            default: break;
        }
    }
    return (int32_t) size;
}

int32_t AAX_CChunkDataParser::GetChunkData (AAX_SPlugInChunk* chunk) const
{
    const int32_t size = GetChunkDataSize();
    char* data = chunk->fData;
    // The area past the values is zeroed first, which supplies the padding; chunk->fData must hold
    // at least size bytes.
    std::memset (data, 0, (size_t) size);
    std::memset (data, 1, 4);

    int32_t position = 4;
    for (const auto& entry : entries)
    {
        char valueBytes[8] {};
        const char* value = valueBytes;
        int32_t valueLength = 4;
        switch (entry.type)
        {
            case 4: chunkPutBE (valueBytes, entry.value & 0xFFFF, 2); valueLength = 2; break;
            case 3: chunkPutBE (valueBytes, entry.value, 8); valueLength = 8; break;
            case 5: value = entry.text.Get(); valueLength = (int32_t) entry.text.Length() + 1; break;
            default: chunkPutBE (valueBytes, entry.value & 0xFFFFFFFFu, 4); break;
        }
        const int32_t nameLength = (int32_t) entry.name.Length();
        // The exact end of what this entry writes: a looser bound lets an entry the size does not
        // count (a type-0 one read from a chunk) write past the area.
        const int64_t end = (int64_t) chunkRoundUp4 (position + 2 + nameLength + 1) + valueLength;
        if (end > size)
        {
            AAX_CHostServices::Trace (AAX_eTracePriorityHost_Critical, "AAX_CChunkDataParser::GetChunkData ERROR: %s",
                                      "aborting: chunk data will overflow buffer");
            return kChunkWriteOverflow;
        }
        if (entry.type >= 1 && entry.type <= 5)
        {
            // Type n takes the letter at 2 × (n - 1) in chunkTags: 1 'f', 2 'l', 3 'd', 4 's', 5
            // 'r'.
            data[position] = chunkTags[(entry.type - 1) * 2];
            data[position + 1] = '_';
        }
        position += 2;
        std::memcpy (data + position, entry.name.Get(), (size_t) nameLength + 1);
        position = chunkRoundUp4 (position + nameLength + 1);
        std::memcpy (data + position, value, (size_t) valueLength);
        if (entry.type == 3)
            position += 8;
        else if (entry.type == 5)
            position = chunkRoundUp4 (position + valueLength);
        else
            position += 4;
    }
    // fSize is set only on success; an overflow returns before it.
    chunk->fSize = size;
    return 0;
}

void AAX_CChunkDataParser::LoadChunk (const AAX_SPlugInChunk* chunk)
{
    Clear();
    // The version is kept even when the data below turns out empty or unreadable.
    chunkVersion = chunk->fVersion;
    const int32_t size = chunk->fSize;
    const char* data = chunk->fData;
    // The list must begin with the four 1-bytes GetChunkData writes.
    if (size <= 4 || std::memcmp (data, "\x01\x01\x01\x01", 4) != 0)
        return;

    // Every read is bounded by the size field: a name, text or value running past it ends the list.
    int32_t position = 4;
    while (position < size)
    {
        // The tag and name are looked for within at most 255 bytes; with no NUL there the list
        // ends.
        const int32_t limit = size - position < 255 ? size - position : 255;
        const void* nul = std::memchr (data + position, 0, (size_t) limit);
        if (nul == nullptr)
            break;
        const int32_t tagAndNameLength = (int32_t) ((const char*) nul - (data + position));
        DataValue entry;
        if (tagAndNameLength >= 2)
            entry.name = std::string (data + position + 2, (size_t) (tagAndNameLength - 2)).c_str();
        // The tag is the first byte, and the name starts after the tag's two bytes.
        const char tag = tagAndNameLength > 0 ? data[position] : '\0';
        const int32_t valueAt = chunkRoundUp4 (position + tagAndNameLength + 1);

        int32_t valueSize = 0;
        switch (tag)
        {
            case 'f': case 'l': case 's': valueSize = 4; break;
            case 'd': valueSize = 8; break;
            default: break;
        }
        if (tag == 'r')
        {
            if (valueAt >= size)
                break;
            const void* end = std::memchr (data + valueAt, 0, (size_t) (size - valueAt));
            if (end == nullptr)
                break;
            const int32_t textLength = (int32_t) ((const char*) end - (data + valueAt));
            entry.type = 5;
            entry.text = std::string (data + valueAt, (size_t) textLength).c_str();
            entries.push_back (entry);
            // Text is read up to its NUL, and the next entry starts at the following 4-byte
            // boundary.
            position = chunkRoundUp4 (valueAt + textLength + 1);
            continue;
        }
        if (valueSize == 0)
        {
            entries.push_back (entry); // type 0: the position stays at the value's offset
            position = valueAt;
            continue;
        }
        if ((int64_t) valueAt + valueSize > size)
            break;
        switch (tag)
        {
            case 'f': entry.type = 1; entry.value = chunkGetBE (data + valueAt, 4); break;
            case 'l': entry.type = 2; entry.value = chunkGetBE (data + valueAt, 4); break;
            case 's': entry.type = 4; entry.value = chunkGetBE (data + valueAt, 2); break;
            default: entry.type = 3; entry.value = chunkGetBE (data + valueAt, 8); break;
        }
        entries.push_back (entry);
        // An 's' value reads 2 bytes but moves over its whole 4-byte slot, as the writer lays it
        // out.
        position = valueAt + valueSize;
    }
}
