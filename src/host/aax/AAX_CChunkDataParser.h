/*
 * Holds named, typed values in the order added. Add methods append without checking names, so
 * duplicates can exist. Find methods locate an entry through FindName's round-robin search and
 * then check its type. GetChunkDataSize gives the bytes GetChunkData writes, and LoadChunk
 * replaces the whole list from a chunk.
 */
#pragma once

#include "host/aax/AAX_CString.h"

#include <vector>

// Reads and writes the default chunk's typed, named value list (big-endian, 4-byte aligned).
class AAX_CChunkDataParser
{
public:
    struct DataValue
    {
        int32_t type = 0; // 0 none, 1 float, 2 int32, 3 double, 4 int16, 5 text
        AAX_CString name;
        // Raw bits: a double's pattern, or an integer sign-extended.
        uint64_t value = 0;
        AAX_CString text;
    };

    // Returned by GetChunkData when an entry would pass the computed size.
    enum { kChunkWriteOverflow = -333 };

    AAX_CChunkDataParser() = default;
    virtual ~AAX_CChunkDataParser() = default;

    void Clear();
    void AddDouble (const char* name, double value);
    void AddInt32 (const char* name, int32_t value);
    void AddString (const char* name, const AAX_CString& value);
    bool FindDouble (const char* name, double* value);
    bool FindInt32 (const char* name, int32_t* value);
    bool FindString (const char* name, AAX_CString* value);
    int32_t FindName (const AAX_CString& name);
    int32_t GetChunkDataSize() const;
    int32_t GetChunkData (AAX_SPlugInChunk* chunk) const;
    void LoadChunk (const AAX_SPlugInChunk* chunk);

    int32_t GetChunkVersion() const { return chunkVersion; }
    const std::vector<DataValue>& Entries() const { return entries; }

private:
    // Where FindName resumes; -1 starts at the first entry.
    int32_t lastFoundIndex = -1;
    // -1 until LoadChunk copies a chunk's version.
    int32_t chunkVersion = -1;
    std::vector<DataValue> entries;
};
