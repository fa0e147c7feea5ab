#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// One packed PCM file, shared by every sample stored in it.
struct VKDBFile
{
    ~VKDBFile();

    // One user less; the last one closes the descriptor.
    void dropUse();

    // Opens the file for its first user; false when it cannot be opened.
    bool openForFirstUser();

    std::string dbName;
    std::string fileName;
    std::string path;
    int32_t fileDescriptor = -1;
    // Users of the open descriptor. Voices count themselves in on the audio thread and out on
    // the streaming thread, so the count is atomic.
    std::atomic<int32_t> openCount { 0 };
    std::atomic<int32_t> isOpen { 0 };
    // Size in bytes of the open file, measured once when it was opened; -1 when not known.
    std::atomic<int64_t> openSize { -1 };
};

// Bytes of a packed file read ahead in one go, from byte `position` on: the header check and the
// 16-bit reader take what they need from here instead of reading the file once more.
struct VKReadAhead
{
    const VKDBFile* file = nullptr;
    uint64_t position = 0;
    const unsigned char* bytes = nullptr;
    size_t count = 0;

    // The bytes [from, from + n) of the file, or null when they were not read ahead.
    const unsigned char* find (const VKDBFile* f, uint64_t from, size_t n) const noexcept
    {
        return f != nullptr && f == file && from >= position && from - position <= count && n <= count - (from - position)
                   ? bytes + (from - position)
                   : nullptr;
    }
};

// One sample's view of its packed file: the header check and the frame reader.
//
// Record layout at the sample's byte offset (little-endian): 18 bytes magic, 1 byte channels
// (1 or 2), 1 byte bytes per sample (2 or 3), 8 bytes frame count, 4 bytes "boom", then the
// interleaved PCM frames.
struct VKPackedWavFile
{
    static constexpr char magic[19] = "VornakGrimPack-v1\x1A";
    static constexpr int headerSize = 32;
    static constexpr int scratchBytes = 262272;
    static constexpr int crossfadeFrames = 441;
    static constexpr float norm16_ = 1.0f / 32768.0f;
    static constexpr float norm24_ = 1.0f / 2147483648.0f;

    // Opens the file, checks the record at headerOffset against the file's size and fills the
    // format fields. On failure the sample stays invalid with no frames.
    bool checkHeader (const std::shared_ptr<VKDBFile>& file, uint64_t offset, uint64_t cueOffset,
                      const VKReadAhead* ahead = nullptr);

    // Up to count interleaved frames from sample position start into dest; returns where the
    // next read goes on (start when nothing was read). Loops wrap with a 441-frame crossfade.
    // Not on the audio thread: it reads the file. Each reading thread has scratch space of its
    // own, so the loading threads and the streaming thread never wait for each other.
    uint64_t readFrames (float* dest, uint64_t start, uint64_t count, int32_t loopMode, int32_t loopStart,
                         int32_t loopEnd, bool allowLoop);

    // True when readFrames with these arguments would hand back the file's frames unchanged:
    // no wrap and no crossfade.
    bool readsStraight (uint64_t start, uint64_t count, int32_t loopMode, int32_t loopStart, int32_t loopEnd,
                        bool allowLoop) const noexcept;

    // A 16-bit record's frames as stored, for a straight read (readsStraight): up to count frames
    // from start into dest; returns the frames delivered.
    uint64_t readStored16 (int16_t* dest, uint64_t start, uint64_t count, const VKReadAhead* ahead = nullptr);

    uint64_t headerOffset = 0;
    int32_t numChannels = 1;
    uint64_t numFrames = 0;
    bool isValid = false;
    float sampleRate = 44100.0f; // every sample plays as 44.1 kHz material
    std::shared_ptr<VKDBFile> dbFile;
    uint64_t startOffset = 0;
    uint64_t dataOffset = 0;
    int32_t bytesPerFrame = 0;
    int32_t is16Bit = 0;
    int32_t maxFramesPerRead = 0;

private:
    uint64_t bytePosition (uint64_t frame) const noexcept;
    uint64_t readRun (int fd, uint64_t frame, float* dest, uint64_t frames);
    void fetchLoopStart (int fd, int32_t loopStart, float* into);
    void crossfade (float* dest, uint64_t start, uint64_t from, uint64_t to, int32_t loopEnd, const float* loopFrames) const;
};
