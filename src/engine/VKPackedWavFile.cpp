/*
 * Reads samples stored as records inside a shared packed file. VKDBFile counts the users of one
 * open descriptor; checkHeader counts itself in, validates the record, then counts itself out, and
 * the dropUse that takes the count to zero closes the file. readFrames pulls interleaved PCM
 * through a per-thread scratch buffer into floats. When a loop is usable, readFrames either wraps
 * to the loop start or blends the frames approaching the loop end with those just before the loop
 * start, over crossfadeFrames frames. readStored16 copies 16-bit frames without conversion, taking
 * them from a read-ahead block when that block covers the range.
 */
#include "engine/VKPackedWavFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// The raw bytes of one read, one buffer per reading thread: the loading threads and the
// streaming thread read at the same time without sharing it.
unsigned char* readScratch()
{
    // The buffer is allocated once per thread on first use, so later reads on that thread do not
    // allocate.
    thread_local std::vector<unsigned char> scratch ((size_t) VKPackedWavFile::scratchBytes);
    return scratch.data();
}

void closeDescriptor (int fd)
{
    // close is retried only while it is interrupted; any other failure ends the loop.
    while (::close (fd) != 0 && errno == EINTR)
    {
    }
}

// Reads at a file position until the count is complete, the file ends or a real error occurs.
size_t readFullyAt (int fd, void* buffer, size_t bytes, uint64_t position)
{
    size_t got = 0;
    while (got < bytes)
    {
        // pread takes an explicit offset, so threads that share the descriptor do not move each
        // other's file position.
        const auto r = ::pread (fd, static_cast<unsigned char*> (buffer) + got, bytes - got, (off_t) (position + got));
        if (r < 0 && errno == EINTR)
            continue;
        // Zero means end of file, and a negative result other than EINTR is an error; either way
        // the short count is returned.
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
            // Two little-endian bytes form a signed value: bytes 0x00 0x80 give -32768, which
            // scales to -1.0.
            const auto v = (int16_t) (uint16_t) (src[2 * i] | (src[2 * i + 1] << 8));
            dest[i] = (float) v * VKPackedWavFile::norm16_;
        }
    }
    else
    {
        for (size_t i = 0; i < samples; ++i)
        {
            // The three little-endian bytes fill the top of a 32-bit word, so the sign lands in
            // bit 31 and dividing by 2^31 gives the same range as 16-bit samples.
            const auto u = ((uint32_t) src[3 * i + 2] << 24) | ((uint32_t) src[3 * i + 1] << 16) | ((uint32_t) src[3 * i] << 8);
            dest[i] = (float) (int32_t) u * VKPackedWavFile::norm24_;
        }
    }
}

uint64_t littleEndian (const unsigned char* b, int n)
{
    uint64_t v = 0;
    // The value is built from the last byte back: bytes 01 02 give 0x0201.
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | b[i];
    return v;
}
} // namespace

//==============================================================================
bool VKDBFile::openForFirstUser()
{
    fileDescriptor = ::open (path.c_str(), O_RDONLY);
    if (fileDescriptor < 0)
    {
        isOpen = 0;
        return false;
    }
    struct stat info {};
    // If fstat fails, -1 is stored, which makes checkHeader measure the size itself.
    openSize = ::fstat (fileDescriptor, &info) == 0 ? (int64_t) info.st_size : -1;
    isOpen = 1;
    // The count is stored rather than incremented, because callers take this path only after
    // seeing a count of zero.
    openCount = 1;
    return true;
}

void VKDBFile::dropUse()
{
    int32_t count = openCount.load();
    // The count is decremented only while it is positive, so an extra call never drives it below
    // zero; count ends as the value seen before the decrement.
    while (count > 0 && ! openCount.compare_exchange_weak (count, count - 1))
    {
    }
    // The descriptor is closed only when this call took the count from 1 to 0, or found it at 0,
    // and no user has joined since.
    if (count <= 1 && openCount.load() == 0 && fileDescriptor >= 0)
    {
        closeDescriptor (fileDescriptor);
        fileDescriptor = -1;
        openSize = -1;
        isOpen = 0;
    }
}

VKDBFile::~VKDBFile()
{
    // The count is zeroed, and the descriptor is closed if still open, whatever users remain.
    openCount = 0;
    if (isOpen != 0 && fileDescriptor >= 0)
    {
        closeDescriptor (fileDescriptor);
        fileDescriptor = -1;
        isOpen = 0;
    }
}

//==============================================================================
bool VKPackedWavFile::checkHeader (const std::shared_ptr<VKDBFile>& file, uint64_t offset, uint64_t cueOffset,
                                   const VKReadAhead* ahead)
{
    // These fields are cleared first, so every early return leaves the sample invalid with no
    // frames.
    isValid = false;
    numFrames = 0;
    dbFile = file;
    if (file == nullptr)
        return false;

    // Joins an existing opening or opens the file; the use is dropped at the end, so the check
    // keeps the file open only for its own read.
    if (file->openCount != 0)
        ++file->openCount;
    else
        file->openForFirstUser();
    if (file->isOpen == 0)
        return false;

    headerOffset = offset;
    startOffset = cueOffset;

    const int fd = file->fileDescriptor;
    // Every sample of a library checks its header against the same file: its size is measured
    // once per opening, not once per sample.
    int64_t size = file->openSize.load();
    if (size < 0)
    {
        struct stat info {};
        size = ::fstat (fd, &info) == 0 ? (int64_t) info.st_size : -1;
    }

    bool ok = false;
    // The conditions are ordered so nothing underflows: offset must lie within size before the
    // subtraction, and at least headerSize bytes must follow it.
    if (size >= 0 && offset <= (uint64_t) size && (uint64_t) size - offset >= (uint64_t) headerSize)
    {
        unsigned char header[headerSize] {};
        bool got = true;
        if (const auto* known = ahead != nullptr ? ahead->find (file.get(), offset, headerSize) : nullptr)
            std::memcpy (header, known, headerSize);
        else
            got = readFullyAt (fd, header, headerSize, offset) == (size_t) headerSize;
        // The comparison covers 18 bytes of magic and leaves out its terminating null.
        if (got && std::memcmp (header, magic, 18) == 0)
        {
            const int channels = header[18], bytes = header[19];
            const uint64_t frames = littleEndian (header + 20, 8);
            const uint64_t available = ((uint64_t) size - offset - headerSize);
            // Stereo 24-bit data has 6-byte frames, so 600 bytes after the header allow at most
            // 100 frames and a count of 101 fails.
            if ((channels == 1 || channels == 2) && (bytes == 2 || bytes == 3) && frames != 0 && frames >= cueOffset
                && std::memcmp (header + 28, "boom", 4) == 0
                // The frames the record claims must lie inside the file.
                && frames <= available / (uint64_t) (channels * bytes))
            {
                numChannels = channels;
                is16Bit = bytes == 2 ? 1 : 0;
                bytesPerFrame = channels * bytes;
                // The cue offset skips leading frames: 1000 frames with a cue of 100 leave 900,
                // and with 6-byte frames the data starts 32 + 600 = 632 bytes into the record.
                numFrames = frames - cueOffset;
                dataOffset = (uint64_t) headerSize + startOffset * (uint64_t) bytesPerFrame;
                // The largest whole number of frames the scratch buffer holds in this format; it
                // bounds each read in readRun.
                maxFramesPerRead = scratchBytes / bytesPerFrame;
                ok = true;
            }
        }
    }

    // Balances the use taken above, whether or not the header passed.
    file->dropUse();
    isValid = ok;
    return ok;
}

uint64_t VKPackedWavFile::bytePosition (uint64_t frame) const noexcept
{
    // Positions count from the record start at headerOffset; dataOffset already includes the
    // header and the cue offset.
    return headerOffset + dataOffset + frame * (uint64_t) bytesPerFrame;
}

uint64_t VKPackedWavFile::readRun (int fd, uint64_t frame, float* dest, uint64_t frames)
{
    auto* bytes = readScratch();
    uint64_t delivered = 0;
    while (delivered < frames)
    {
        const auto chunk = std::min<uint64_t> (frames - delivered, (uint64_t) maxFramesPerRead);
        const size_t got = readFullyAt (fd, bytes, (size_t) chunk * (size_t) bytesPerFrame, bytePosition (frame + delivered));
        const uint64_t framesRead = got / (size_t) bytesPerFrame;
        // Only the whole frames received are converted; a partial trailing frame is discarded.
        convert (bytes, dest + delivered * (uint64_t) numChannels, (size_t) (framesRead * (uint64_t) numChannels), is16Bit != 0);
        delivered += framesRead;
        // A file that ends early would otherwise keep this loop going for ever.
        if (framesRead < chunk)
            break;
    }
    return delivered;
}

void VKPackedWavFile::fetchLoopStart (int fd, int32_t loopStart, float* into)
{
    auto* bytes = readScratch();
    const auto wanted = (size_t) crossfadeFrames * (size_t) bytesPerFrame;
    // Reads the crossfadeFrames frames just before the loop start, the material that is blended
    // into the end of the loop.
    const auto got = readFullyAt (fd, bytes, wanted, bytePosition ((uint64_t) (loopStart - crossfadeFrames)));
    // Bytes the read did not deliver count as zeros.
    std::memset (bytes + got, 0, wanted - got);
    convert (bytes, into, (size_t) crossfadeFrames * (size_t) numChannels, is16Bit != 0);
}

void VKPackedWavFile::crossfade (float* dest, uint64_t start, uint64_t from, uint64_t to, int32_t loopEnd,
                                 const float* loopFrames) const
{
    for (uint64_t k = from; k < to; ++k)
    {
        // j indexes the fetched loop-start frames: at k = loopEnd - 441, j is 0.
        const auto j = (int64_t) k - (loopEnd - crossfadeFrames);
        // The fades are linear and sum to 1: at k = loopEnd - 441, fadeIn is 0 and fadeOut is 1,
        // and about 220 frames later both are near 0.5.
        const float fadeIn = (float) ((int64_t) k - loopEnd + crossfadeFrames) / (float) crossfadeFrames;
        const float fadeOut = (float) (loopEnd - (int64_t) k) / (float) crossfadeFrames;
        for (int c = 0; c < numChannels; ++c)
        {
            float& d = dest[(k - start) * (uint64_t) numChannels + (uint64_t) c];
            // dest is indexed relative to start, the first frame held in the caller's buffer.
            d = d * fadeOut + fadeIn * loopFrames[j * numChannels + c];
        }
    }
}

namespace
{
// Loop points from the library are only honoured when the crossfade source and the loop lie
// inside the sample; anything else plays straight through.
bool loopUsable (int32_t loopMode, int32_t loopStart, int32_t loopEnd, uint64_t numFrames) noexcept
{
    // Requiring loopStart to be at least crossfadeFrames guarantees that the 441 frames before it
    // exist for the crossfade.
    return loopMode != 0 && loopStart >= VKPackedWavFile::crossfadeFrames && loopStart < loopEnd
           && (uint64_t) loopEnd <= numFrames;
}
} // namespace

bool VKPackedWavFile::readsStraight (uint64_t start, uint64_t count, int32_t loopMode, int32_t loopStart,
                                     int32_t loopEnd, bool allowLoop) const noexcept
{
    // Repeats the wrap and fade decisions of readFrames, so a caller can choose readStored16
    // instead.
    if (! loopUsable (loopMode, loopStart, loopEnd, numFrames) || start >= numFrames)
        return true;
    // Mode 1 wraps or fades only when allowLoop is set; any other nonzero mode wraps regardless.
    const bool wraps = start + count > (uint64_t) loopEnd && (loopMode != 1 || allowLoop);
    const uint64_t end = start + std::min (count, numFrames - start);
    const bool fades = loopMode == 1 && allowLoop && end > (uint64_t) (loopEnd - crossfadeFrames);
    return ! wraps && ! fades;
}

uint64_t VKPackedWavFile::readStored16 (int16_t* dest, uint64_t start, uint64_t count, const VKReadAhead* ahead)
{
    // Only 16-bit records qualify, since their stored frames need no conversion.
    if (! isValid || is16Bit == 0 || dbFile == nullptr || dbFile->fileDescriptor < 0 || start >= numFrames)
        return 0;
    const uint64_t n = std::min (count, numFrames - start);
    const auto bytes = (size_t) n * (size_t) bytesPerFrame;
    size_t got = bytes;
    if (const auto* known = ahead != nullptr ? ahead->find (dbFile.get(), bytePosition (start), bytes) : nullptr)
        std::memcpy (dest, known, bytes);
    else
        got = readFullyAt (dbFile->fileDescriptor, dest, bytes, bytePosition (start));
    const uint64_t frames = got / (size_t) bytesPerFrame;
   #if JUCE_BIG_ENDIAN || (defined (__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
    // Stored samples are little-endian, so big-endian hosts swap each 16-bit value in place.
    for (uint64_t i = 0; i < frames * (uint64_t) numChannels; ++i)
        dest[i] = (int16_t) __builtin_bswap16 ((uint16_t) dest[i]);
   #endif
    return frames;
}

uint64_t VKPackedWavFile::readFrames (float* dest, uint64_t start, uint64_t count, int32_t loopMode, int32_t loopStart,
                                      int32_t loopEnd, bool allowLoop)
{
    // Returning start tells the caller that nothing was read.
    if (! isValid || dbFile == nullptr || dest == nullptr || start >= numFrames)
        return start;
    const int fd = dbFile->fileDescriptor;
    if (fd < 0)
        return start;

    const bool usable = loopUsable (loopMode, loopStart, loopEnd, numFrames);
    const bool wraps = usable && start + count > (uint64_t) loopEnd && (loopMode != 1 || allowLoop);
    // Stack room for the loop-start frames; crossfadeFrames times 2 covers stereo.
    float loopFrames[crossfadeFrames * 2];

    if (! wraps)
    {
        const uint64_t n = std::min (count, numFrames - start);
        const uint64_t p = start + readRun (fd, start, dest, n);
        // A read that ends inside the last 441 frames before loopEnd has those frames blended with
        // the loop-start material.
        if (usable && loopMode == 1 && allowLoop && p > (uint64_t) (loopEnd - crossfadeFrames))
        {
            fetchLoopStart (fd, loopStart, loopFrames);
            crossfade (dest, start, std::max (start, (uint64_t) (loopEnd - crossfadeFrames)), p, loopEnd, loopFrames);
            // Reaching loopEnd exactly sends the next read to loopStart, the point the blend leads
            // into.
            return p == (uint64_t) loopEnd ? (uint64_t) loopStart : p;
        }
        return p;
    }

    // A read starting at or past the loop end goes straight to the loop start.
    const uint64_t L = start < (uint64_t) loopEnd ? (uint64_t) loopEnd - start : 0;
    if (L > 0)
    {
        readRun (fd, start, dest, L);
        fetchLoopStart (fd, loopStart, loopFrames);
        crossfade (dest, start, std::max (start, (uint64_t) (loopEnd - crossfadeFrames)), (uint64_t) loopEnd, loopEnd,
                   loopFrames);
    }
    const uint64_t R = count - L;
    // The tail read is capped at the sample's end, but the returned position still advances by all
    // R frames.
    readRun (fd, (uint64_t) loopStart, dest + L * (uint64_t) numChannels, std::min (R, numFrames - (uint64_t) loopStart));
    return (uint64_t) loopStart + R;
}
