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

// One sample of a cycle group. memoryBlock holds interleaved frames: the whole sample when the
// instrument plays from memory, else its memory head.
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

    // Registers one more user of the packed file, opening it for the first. Returns whether a
    // user was registered, so the caller knows it owes a closeFileIfNeeded().
    bool openFileIfNeeded();

    // Audio thread: counts one more user of a file that is open already and never opens one.
    // False when the file is closed, so the caller owes nothing.
    bool addUserIfOpen() noexcept;

    // Registers one user less and closes the file when the last one leaves.
    void closeFileIfNeeded();

    // Frames that can be read from memory.
    uint64_t getMemoryFrames() const noexcept
    {
        const auto channels = (uint64_t) (wavFile.numChannels > 0 ? wavFile.numChannels : 1);
        return memoryBlock.size() / channels;
    }

    std::vector<float> memoryBlock;
    std::vector<std::vector<float>> cueBlocks;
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
};
