/*
 * Holds sample frames in memory and manages a sample's use of its packed file. VKFrameArena hands
 * out 16-byte aligned blocks from large mapped regions, which are released only when the arena is
 * destroyed. VKSample adds the bytes of the buffers it allocates to VKSamplePool's total and
 * subtracts them on destruction. Its open, add-user and close methods adjust the user count of the
 * shared file.
 */
#include "engine/VKSample.h"

#include "engine/VKSamplePool.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Regions the arena takes from the system at a time; pages only count once frames land in them.
// Large pages, where the system gives them, make a library's frames a few hundred page faults
// instead of tens of thousands.
constexpr size_t arenaRegionBytes = 32u << 20;
// Regions are sized and aligned to multiples of this so the system can back them with large pages.
constexpr size_t largePageBytes = 2u << 20;
constexpr size_t arenaAlignment = 16;
} // namespace

VKFrameArena::~VKFrameArena()
{
    for (auto& r : regions)
        ::munmap (r.base, r.size);
}

void* VKFrameArena::allocate (size_t bytes)
{
    // Sizes round up to 16: 1 becomes 16 and 17 becomes 32; zero is raised to 16 so each call gets
    // its own address.
    bytes = (bytes + arenaAlignment - 1) & ~(arenaAlignment - 1);
    if (bytes == 0)
        bytes = arenaAlignment;

    // Only the newest region is tried; space left in older regions is not reused.
    if (regions.empty() || regions.back().size - regions.back().used < bytes)
    {
        // A region is at least 32 MiB, rounded up to 2 MiB: a 33 MiB request gets a 34 MiB region.
        const size_t size = (std::max (arenaRegionBytes, bytes) + largePageBytes - 1) & ~(largePageBytes - 1);
        // Mapped with room to spare, then trimmed to a large-page boundary.
        const size_t mapped = size + largePageBytes;
        void* raw = ::mmap (nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        auto* start = static_cast<unsigned char*> (raw);
        auto* aligned = reinterpret_cast<unsigned char*> ((reinterpret_cast<uintptr_t> (start) + largePageBytes - 1)
                                                          & ~(uintptr_t) (largePageBytes - 1));
        // The unaligned head and any tail beyond size are unmapped, leaving exactly size bytes at
        // the aligned address.
        if (aligned > start)
            ::munmap (start, (size_t) (aligned - start));
        if (const size_t after = (size_t) (start + mapped - (aligned + size)); after > 0)
            ::munmap (aligned + size, after);
       #ifdef MADV_HUGEPAGE
        ::madvise (aligned, size, MADV_HUGEPAGE);
       #endif
        regions.push_back ({ aligned, size, 0 });
    }

    auto& r = regions.back();
    // Blocks are never freed one by one, so allocated only grows.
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
        // assign replaces the contents with zeroed floats; if allocation fails, the buffer is left
        // empty and nothing is counted.
        buffer.assign (floats, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        buffer.clear();
        return false;
    }
    // Bytes are counted only after the allocation succeeds.
    countFloats (floats);
    return true;
}

void VKSample::holdFrames (std::vector<float> frames, int channels)
{
    ownFrames = std::move (frames);
    memoryHead = {};
    memoryHead.floats = ownFrames.data();
    // The frame count is floats divided by channels, with a channel count below 1 treated as 1.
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
    // Only a file with no users is opened; otherwise the call just joins as one more user.
    return file->openForFirstUser();
}

bool VKSample::addUserIfOpen() noexcept
{
    const auto file = wavFile.dbFile.get();
    if (! wavFile.isValid || file == nullptr)
        return false;
    int32_t count = file->openCount.load();
    // Joins only an opening that already has users, so it never opens the file; on failure
    // compare_exchange_weak reloads count, and the loop retries until it succeeds or sees zero.
    while (count > 0)
        if (file->openCount.compare_exchange_weak (count, count + 1))
            return true;
    return false;
}

void VKSample::closeFileIfNeeded()
{
    // When the file is not open, there is no use to drop.
    if (wavFile.dbFile == nullptr || wavFile.dbFile->isOpen == 0)
        return;

    wavFile.dbFile->dropUse();
}
