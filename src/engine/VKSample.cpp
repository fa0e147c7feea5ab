#include "engine/VKSample.h"

#include "engine/VKSamplePool.h"

#include <algorithm>
#include <new>

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Regions the arena takes from the system at a time; pages only count once frames land in them.
constexpr size_t arenaRegionBytes = 32u << 20;
constexpr size_t arenaAlignment = 16;
} // namespace

VKFrameArena::~VKFrameArena()
{
    for (auto& r : regions)
        ::munmap (r.base, r.size);
}

void* VKFrameArena::allocate (size_t bytes)
{
    bytes = (bytes + arenaAlignment - 1) & ~(arenaAlignment - 1);
    if (bytes == 0)
        bytes = arenaAlignment;

    if (regions.empty() || regions.back().size - regions.back().used < bytes)
    {
        const size_t size = std::max (arenaRegionBytes, bytes);
        void* base = ::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            return nullptr;
        regions.push_back ({ static_cast<unsigned char*> (base), size, 0 });
    }

    auto& r = regions.back();
    void* p = r.base + r.used;
    r.used += bytes;
    allocated += bytes;
    return p;
}

//==============================================================================
VKSample::~VKSample()
{
    if (wavFile.dbFile != nullptr && wavFile.dbFile->isOpen != 0 && wavFile.dbFile->fileDescriptor >= 0)
    {
        ::close (wavFile.dbFile->fileDescriptor);
        wavFile.dbFile->fileDescriptor = -1;
    }
    if (countedBytes != 0)
        VKSamplePool::addMemoryBytes (-countedBytes);
}

void VKSample::countFloats (size_t floats)
{
    const auto bytes = (int64_t) (floats * sizeof (float));
    countedBytes += bytes;
    VKSamplePool::addMemoryBytes (bytes);
}

bool VKSample::allocateCounted (std::vector<float>& buffer, size_t floats)
{
    try
    {
        buffer.assign (floats, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        buffer.clear();
        return false;
    }
    countFloats (floats);
    return true;
}

void VKSample::holdFrames (std::vector<float> frames, int channels)
{
    ownFrames = std::move (frames);
    memoryHead = {};
    memoryHead.floats = ownFrames.data();
    memoryHead.frames = ownFrames.size() / (size_t) std::max (1, channels);
}

bool VKSample::openFileIfNeeded()
{
    if (! wavFile.isValid || wavFile.dbFile == nullptr)
        return false;

    const auto file = wavFile.dbFile;
    if (file->openCount != 0)
    {
        ++file->openCount;
        return true;
    }
    return file->openForFirstUser();
}

bool VKSample::addUserIfOpen() noexcept
{
    const auto file = wavFile.dbFile.get();
    if (! wavFile.isValid || file == nullptr)
        return false;
    int32_t count = file->openCount.load();
    while (count > 0)
        if (file->openCount.compare_exchange_weak (count, count + 1))
            return true;
    return false;
}

void VKSample::closeFileIfNeeded()
{
    if (wavFile.dbFile == nullptr || wavFile.dbFile->isOpen == 0)
        return;

    wavFile.dbFile->dropUse();
}
