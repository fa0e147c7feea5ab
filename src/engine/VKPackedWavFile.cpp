#include "engine/VKPackedWavFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

constexpr char VKPackedWavFile::magic[19];
const float VKPackedWavFile::norm16_ = 1.0f / 32768.0f;
const float VKPackedWavFile::norm24_ = 1.0f / 2147483648.0f;

namespace
{
// Process-wide scratch: the raw bytes of one read and the frames before the loop start. The
// loading path and the streaming thread both read, so the mutex keeps them apart.
std::mutex scratchMutex;
alignas (16) unsigned char tempIntBuffer[VKPackedWavFile::scratchBytes];
alignas (16) float tempFloatBuffer[VKPackedWavFile::scratchBytes / sizeof (float)];

void closeDescriptor (int fd)
{
    while (::close (fd) != 0 && errno == EINTR)
    {
    }
}

// Reads until the count is complete, the file ends or a real error occurs.
size_t readFully (int fd, void* buffer, size_t bytes)
{
    size_t got = 0;
    while (got < bytes)
    {
        const auto r = ::read (fd, static_cast<unsigned char*> (buffer) + got, bytes - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += (size_t) r;
    }
    return got;
}

void convert (const unsigned char* src, float* dest, size_t samples, bool is16Bit)
{
    if (is16Bit)
    {
        for (size_t i = 0; i < samples; ++i)
        {
            const auto v = (int16_t) (uint16_t) (src[2 * i] | (src[2 * i + 1] << 8));
            dest[i] = (float) v * VKPackedWavFile::norm16_;
        }
    }
    else
    {
        for (size_t i = 0; i < samples; ++i)
        {
            const auto u = ((uint32_t) src[3 * i + 2] << 24) | ((uint32_t) src[3 * i + 1] << 16) | ((uint32_t) src[3 * i] << 8);
            dest[i] = (float) (int32_t) u * VKPackedWavFile::norm24_;
        }
    }
}

uint64_t littleEndian (const unsigned char* b, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | b[i];
    return v;
}
} // namespace

void VKDBFile::dropUse()
{
    int32_t count = openCount.load();
    while (count > 0 && ! openCount.compare_exchange_weak (count, count - 1))
    {
    }
    if (count <= 1 && openCount.load() == 0 && fileDescriptor >= 0)
    {
        closeDescriptor (fileDescriptor);
        fileDescriptor = -1;
        isOpen = 0;
    }
}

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

bool VKPackedWavFile::checkHeader (const std::shared_ptr<VKDBFile>& file, uint64_t offset, uint64_t cueOffset)
{
    isValid = false;
    numFrames = 0;
    dbFile = file;
    if (file == nullptr)
        return false;

    if (file->openCount != 0)
        ++file->openCount;
    else
    {
        file->fileDescriptor = ::open (file->path.c_str(), O_RDONLY);
        file->isOpen = file->fileDescriptor >= 0 ? 1 : 0;
        if (file->isOpen != 0)
            file->openCount = 1;
    }
    if (file->isOpen == 0)
        return false;

    headerOffset = offset;
    startOffset = cueOffset;

    const int fd = file->fileDescriptor;
    bool ok = false;
    struct stat info {};
    if (::fstat (fd, &info) == 0 && info.st_size >= 0 && offset <= (uint64_t) info.st_size
        && (uint64_t) info.st_size - offset >= (uint64_t) headerSize
        && ::lseek (fd, (off_t) offset, SEEK_SET) == (off_t) offset)
    {
        unsigned char header[headerSize] {};
        if (readFully (fd, header, headerSize) == (size_t) headerSize && std::memcmp (header, magic, 18) == 0)
        {
            const int channels = header[18], bytes = header[19];
            const uint64_t frames = littleEndian (header + 20, 8);
            const uint64_t available = ((uint64_t) info.st_size - offset - headerSize);
            if ((channels == 1 || channels == 2) && (bytes == 2 || bytes == 3) && frames != 0 && frames >= cueOffset
                && std::memcmp (header + 28, "boom", 4) == 0
                // The frames the record claims must lie inside the file.
                && frames <= available / (uint64_t) (channels * bytes))
            {
                numChannels = channels;
                is16Bit = bytes == 2 ? 1 : 0;
                bytesPerFrame = channels * bytes;
                numFrames = frames - cueOffset;
                dataOffset = (uint64_t) headerSize + startOffset * (uint64_t) bytesPerFrame;
                maxFramesPerRead = scratchBytes / bytesPerFrame;
                ok = true;
            }
        }
    }

    file->dropUse();
    isValid = ok;
    return ok;
}

uint64_t VKPackedWavFile::readRun (int fd, float* dest, uint64_t frames)
{
    uint64_t delivered = 0;
    while (delivered < frames)
    {
        const auto chunk = std::min<uint64_t> (frames - delivered, (uint64_t) maxFramesPerRead);
        std::memset (tempIntBuffer, 0, sizeof (tempIntBuffer));
        const size_t got = readFully (fd, tempIntBuffer, (size_t) chunk * (size_t) bytesPerFrame);
        const uint64_t framesRead = got / (size_t) bytesPerFrame;
        convert (tempIntBuffer, dest + delivered * (uint64_t) numChannels, (size_t) (framesRead * (uint64_t) numChannels),
                 is16Bit != 0);
        delivered += framesRead;
        // A file that ends early would otherwise keep this loop going for ever.
        if (framesRead < chunk)
            break;
    }
    return delivered;
}

void VKPackedWavFile::fetchLoopStart (int fd, int32_t loopStart)
{
    const auto frame = (uint64_t) (loopStart - crossfadeFrames);
    ::lseek (fd, (off_t) (headerOffset + dataOffset + frame * (uint64_t) bytesPerFrame), SEEK_SET);
    std::memset (tempIntBuffer, 0, sizeof (tempIntBuffer));
    readFully (fd, tempIntBuffer, (size_t) crossfadeFrames * (size_t) bytesPerFrame);
    convert (tempIntBuffer, tempFloatBuffer, (size_t) crossfadeFrames * (size_t) numChannels, is16Bit != 0);
}

void VKPackedWavFile::crossfade (float* dest, uint64_t start, uint64_t from, uint64_t to, int32_t loopEnd) const
{
    for (uint64_t k = from; k < to; ++k)
    {
        const auto j = (int64_t) k - (loopEnd - crossfadeFrames);
        const float fadeIn = (float) ((int64_t) k - loopEnd + crossfadeFrames) / (float) crossfadeFrames;
        const float fadeOut = (float) (loopEnd - (int64_t) k) / (float) crossfadeFrames;
        for (int c = 0; c < numChannels; ++c)
        {
            float& d = dest[(k - start) * (uint64_t) numChannels + (uint64_t) c];
            d = d * fadeOut + fadeIn * tempFloatBuffer[j * numChannels + c];
        }
    }
}

uint64_t VKPackedWavFile::readFrames (float* dest, uint64_t start, uint64_t count, int32_t loopMode, int32_t loopStart,
                                      int32_t loopEnd, bool allowLoop)
{
    if (! isValid || dbFile == nullptr || dest == nullptr || start >= numFrames)
        return start;
    const int fd = dbFile->fileDescriptor;
    if (fd < 0)
        return start;

    const std::lock_guard<std::mutex> guard (scratchMutex);

    // Loop points from the library are only honoured when the crossfade source and the loop lie
    // inside the sample; anything else plays straight through.
    const bool loopUsable = loopMode != 0 && loopStart >= crossfadeFrames && loopStart < loopEnd
                            && (uint64_t) loopEnd <= numFrames;
    const bool wraps = loopUsable && start + count > (uint64_t) loopEnd && (loopMode != 1 || allowLoop);

    ::lseek (fd, (off_t) (headerOffset + dataOffset + start * (uint64_t) bytesPerFrame), SEEK_SET);

    if (! wraps)
    {
        const uint64_t n = std::min (count, numFrames - start);
        const uint64_t p = start + readRun (fd, dest, n);
        if (loopUsable && loopMode == 1 && allowLoop && p > (uint64_t) (loopEnd - crossfadeFrames))
        {
            fetchLoopStart (fd, loopStart);
            crossfade (dest, start, std::max (start, (uint64_t) (loopEnd - crossfadeFrames)), p, loopEnd);
            return p == (uint64_t) loopEnd ? (uint64_t) loopStart : p;
        }
        return p;
    }

    // A read starting at or past the loop end goes straight to the loop start.
    const uint64_t L = start < (uint64_t) loopEnd ? (uint64_t) loopEnd - start : 0;
    if (L > 0)
        readRun (fd, dest, L);
    if (L > 0)
    {
        fetchLoopStart (fd, loopStart);
        crossfade (dest, start, std::max (start, (uint64_t) (loopEnd - crossfadeFrames)), (uint64_t) loopEnd, loopEnd);
    }
    const uint64_t R = count - L;
    ::lseek (fd, (off_t) (headerOffset + dataOffset + (uint64_t) loopStart * (uint64_t) bytesPerFrame), SEEK_SET);
    readRun (fd, dest + L * (uint64_t) numChannels, std::min (R, numFrames - (uint64_t) loopStart));
    return (uint64_t) loopStart + R;
}
