#include "engine/VKSample.h"

#include "engine/VKSamplePool.h"

#include <new>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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
    const auto bytes = (int64_t) (floats * sizeof (float));
    countedBytes += bytes;
    VKSamplePool::addMemoryBytes (bytes);
    return true;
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

    file->fileDescriptor = ::open (file->path.c_str(), O_RDONLY);
    if (file->fileDescriptor == -1)
    {
        file->isOpen = 0;
        return false;
    }
    file->isOpen = 1;
    file->openCount = 1;
    return true;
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
