#pragma once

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

// One packed PCM file, shared by every sample stored in it.
struct VKDBFile
{
    ~VKDBFile();

    std::string dbName;
    std::string fileName;
    std::string path;
    int32_t fileDescriptor = -1;
    int32_t openCount = 0;
    int32_t isOpen = 0;
};

// One sample's view of its packed file.
struct VKPackedWavFile
{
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
};

// One sample of a cycle group. memoryBlock holds interleaved frames: the whole sample when the
// instrument plays from memory, else its memory head.
class VKSample
{
public:
    VKSample() = default;
    ~VKSample() = default;

    // Registers one more user of the packed file, opening it for the first. Returns whether a
    // user was registered, so the caller knows it owes a closeFileIfNeeded().
    bool openFileIfNeeded();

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
    int32_t headState = 0;
    VKPackedWavFile wavFile;
    float headGuardFrames[4] {};
    std::vector<std::vector<float>> cueGuardFrames;

    VKSample (const VKSample&) = delete;
    VKSample& operator= (const VKSample&) = delete;
};
