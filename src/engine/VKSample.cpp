#include "engine/VKSample.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
void closeDescriptor (int fd)
{
    while (::close (fd) != 0 && errno == EINTR)
    {
    }
}
} // namespace

VKDBFile::~VKDBFile()
{
    openCount = 0;
    if (isOpen != 0 && fileDescriptor >= 0)
    {
        closeDescriptor (fileDescriptor);
        fileDescriptor = -1;
        isOpen = 0;
    }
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

void VKSample::closeFileIfNeeded()
{
    if (wavFile.dbFile == nullptr || wavFile.dbFile->isOpen == 0)
        return;

    const auto file = wavFile.dbFile;
    if (file->openCount > 0)
        --file->openCount;
    if (file->openCount == 0 && file->fileDescriptor >= 0)
    {
        closeDescriptor (file->fileDescriptor);
        file->fileDescriptor = -1;
        file->isOpen = 0;
    }
}
