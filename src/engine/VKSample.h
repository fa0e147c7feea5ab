#pragma once

#include "engine/VKPackedWavFile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The descriptor record of one sample: its place in the group model and its playback values.
struct VKSampleInfo
{
    // Bounds for the tune and gain that files give a sample. The gain is held to the sample
    // editor's range; the tune to the span of the pitch table, two octaves either way, which
    // takes the editor's range and the base tunings that libraries give their samples (the
    // library's own files save and read those back unchanged). Beyond it a voice would race past
    // its data; a gain outside (or not a number) makes the output unusable.
    static constexpr int32_t minTune = -2400, maxTune = 2400; // cents
    static constexpr float minGain = 0.0f, maxGain = 2.0f;
    static bool isUsableGain (double g) noexcept { return g >= (double) minGain && g <= (double) maxGain; }

    int32_t sampleID = 0;
    std::string groupName;
    int32_t groupID = 0;
    int32_t rootNote = 0;
    int32_t lowestNote = 0;
    int32_t highestNote = 0;
    int32_t lowestVelocity = 0;
    int32_t highestVelocity = 0;
    int32_t velocityLayer = 0;
    int64_t startFrame = 0;
    int64_t endFrame = 0;
    int32_t loopMode = 0;          // 0: no loop
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    int64_t cueStart = 0;
    int32_t blocksBeforeCue = 0;
    int32_t cueBlockCount = 1;
    int32_t tune = 0;              // cents
    float gain = 1.0f;             // linear
    int32_t cueMode = 0;
    int64_t cueOffset = 0;
    int64_t cueFrameCount = 0;
    int32_t cycleIndex = 0;        // round-robin position, from 0
    bool doublingEnabled = false;
    bool tuningEnabled = false;
    int32_t pickAttackPosition = 0; // frames; 0 = none
    std::string dbName;
};

// Interleaved frames a sample keeps in memory: 16-bit values where its packed file is 16-bit
// (worth VKPackedWavFile::norm16_ each), else floats. A view of storage that the sample's
// database (VKFrameArena) or the sample itself owns; frames past the end read as silence.
struct VKMemoryFrames
{
    const float* floats = nullptr;
    const int16_t* shorts = nullptr;
    uint64_t frames = 0;

    bool empty() const noexcept { return frames == 0; }

    // The value at an interleaved index below frames × channels.
    float at (size_t index) const noexcept
    {
        return shorts != nullptr ? (float) shorts[index] * VKPackedWavFile::norm16_ : floats[index];
    }
};

// The memory of the frames the samples of one database keep: large blocks taken straight from
// the system, so that every page is first touched when frames are read into it (it starts out
// as zeros) and goes back to the system when the database is removed. Loading thread only.
class VKFrameArena
{
public:
    VKFrameArena() = default;
    ~VKFrameArena();

    // Zero-filled space, 16-byte aligned, for the arena's lifetime; null when the system has
    // no memory left.
    void* allocate (size_t bytes);

    // Bytes handed out.
    size_t getBytesAllocated() const noexcept { return allocated; }

    VKFrameArena (const VKFrameArena&) = delete;
    VKFrameArena& operator= (const VKFrameArena&) = delete;

private:
    struct Region
    {
        unsigned char* base;
        size_t size, used;
    };
    std::vector<Region> regions;
    size_t allocated = 0;
};

// One sample of a cycle group. memoryHead holds its frames in memory: the whole sample when the
// instrument plays from memory, else its memory head; cueBlocks the further blocks a streamed
// sample keeps up to its cue start.
class VKSample
{
public:
    VKSample() = default;

    // Closes the shared descriptor (its whole database is going) and takes this sample's buffers
    // off the pool's memory counter.
    ~VKSample();

    // Sizes a zero-filled buffer of floats and counts it in the pool's memory counter. Returns
    // false when the memory cannot be had.
    bool allocateCounted (std::vector<float>& buffer, size_t floats);

    // Counts a buffer of that many floats in the pool's memory counter. The counter tells what
    // the samples keep as floats, whatever form the frames are stored in.
    void countFloats (size_t floats);

    // Takes interleaved float frames of that many channels over as the sample's own memory head.
    void holdFrames (std::vector<float> frames, int channels);

    // Registers one more user of the packed file, opening it for the first. Returns whether a
    // user was registered, so the caller knows it owes a closeFileIfNeeded().
    bool openFileIfNeeded();

    // Audio thread: counts one more user of a file that is open already and never opens one.
    // False when the file is closed, so the caller owes nothing.
    bool addUserIfOpen() noexcept;

    // Registers one user less and closes the file when the last one leaves.
    void closeFileIfNeeded();

    // Frames that can be read from memory.
    uint64_t getMemoryFrames() const noexcept { return memoryHead.frames; }

    VKMemoryFrames memoryHead;
    std::vector<VKMemoryFrames> cueBlocks;
    VKSampleInfo sampleInfo;
    bool isLoaded = false;
    bool isStreamed = false;
    int32_t headFrames = 0;
    uint64_t streamPosition = 0;
    // 0 head loaded with the library, 1 loaded without head, 2 head just loaded by the
    // streaming thread, 3 such a head seen by a later note.
    std::atomic<int32_t> headState { 0 };
    VKPackedWavFile wavFile;
    float headGuardFrames[4] {};
    std::vector<std::vector<float>> cueGuardFrames;

    // Bytes this sample added to the pool's memory counter; samples built in memory by tools and
    // tests add nothing and so take nothing off.
    int64_t countedBytes = 0;

    VKSample (const VKSample&) = delete;
    VKSample& operator= (const VKSample&) = delete;

private:
    // Frames the sample holds itself rather than its database's arena.
    std::vector<float> ownFrames;
};
