#include "base/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace GrwFiles
{
class FdOutputStream final : public juce::OutputStream
{
public:
    explicit FdOutputStream (AtomicFileWriter& w) : owner (w) {}

    void flush() override {}
    bool setPosition (juce::int64 newPosition) override
    {
        if (owner.fd < 0 || ::lseek (owner.fd, (off_t) newPosition, SEEK_SET) < 0)
        {
            owner.recordError ("cannot seek in", errno);
            return false;
        }
        position = newPosition;
        return true;
    }
    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t numBytes) override
    {
        if (owner.fd < 0 || owner.failed())
            return false;
        auto* bytes = static_cast<const char*> (data);
        while (numBytes > 0)
        {
            const auto done = ::write (owner.fd, bytes, numBytes);
            if (done < 0)
            {
                if (errno == EINTR)
                    continue;
                owner.recordError ("cannot write", errno);
                return false;
            }
            bytes += done;
            numBytes -= (size_t) done;
            position += done;
        }
        return true;
    }

private:
    AtomicFileWriter& owner;
    juce::int64 position = 0;
};

namespace
{
bool isOneOf (int errorNumber, std::initializer_list<int> errorNumbers)
{
    return std::find (errorNumbers.begin(), errorNumbers.end(), errorNumber) != errorNumbers.end();
}

int renameWithoutReplacing (const char* from, const char* to)
{
    return ::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// Creates `to`, which must not exist yet, with the bytes and permissions of `from`. The file may be
// met while it grows; one that could not be finished is removed. 0, or -1 with errno set.
int copyToNewFile (const char* from, const char* to)
{
    int why = 0;
    const int in = ::open (from, O_RDONLY | O_CLOEXEC);
    struct stat source {};
    if (in < 0 || ::fstat (in, &source) != 0)
        why = errno;
    const int out = why == 0 ? ::open (to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    if (why == 0 && out < 0)
        why = errno;
    if (why == 0 && ::fchmod (out, source.st_mode & 07777) != 0)
        why = errno;

    char buffer[65536];
    while (why == 0)
    {
        const auto got = ::read (in, buffer, sizeof (buffer));
        if (got == 0)
            break;
        if (got < 0)
        {
            why = errno == EINTR ? 0 : errno;
            continue;
        }
        for (ssize_t done = 0; why == 0 && done < got;)
        {
            const auto put = ::write (out, buffer + done, (size_t) (got - done));
            if (put >= 0)
                done += put;
            else if (errno != EINTR)
                why = errno;
        }
    }
    if (why == 0 && ::fsync (out) != 0)
        why = errno;
    if (out >= 0 && ::close (out) != 0 && why == 0)
        why = errno;
    if (in >= 0)
        ::close (in);
    if (why == 0)
        return 0;
    if (out >= 0)
        ::unlink (to);
    errno = why;
    return -1;
}

// Gives the finished file at `from` the name `to` unless something has that name already (errno
// EEXIST then), so that what is there stays as it is. A hard link does it at once; file systems
// without hard links (FAT, exFAT, some network and FUSE mounts) get a rename that refuses to
// replace, and where that is missing too, a copy into a file created exclusively under the name.
// 0 when done, and `from` is gone; otherwise -1 with errno set, and `from` is still there.
int publishWithoutReplacing (const char* from, const char* to, const AtomicFileWriter::PublishCalls& calls)
{
    const auto link = calls.link != nullptr ? calls.link : ::link;
    const auto rename = calls.renameNoReplace != nullptr ? calls.renameNoReplace : renameWithoutReplacing;
    if (link (from, to) != 0)
    {
        if (! isOneOf (errno, { EPERM, ENOTSUP, EOPNOTSUPP, ENOSYS }))
            return -1;
        if (rename (from, to) == 0)
            return 0;
        if (! isOneOf (errno, { EINVAL, ENOTSUP, EOPNOTSUPP, ENOSYS }) || copyToNewFile (from, to) != 0)
            return -1;
    }
    ::unlink (from);
    return 0;
}
} // namespace

AtomicFileWriter::AtomicFileWriter (const juce::File& t) : target (t)
{
    struct stat existing {};
    const bool exists = ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0;
    if (exists && ! S_ISREG (existing.st_mode))
    {
        error = "cannot write " + target.getFullPathName() + (S_ISDIR (existing.st_mode) ? ": it is a folder" : ": not a regular file");
        return;
    }

    auto pattern = target.getParentDirectory().getChildFile ("." + target.getFileName() + ".XXXXXX")
                       .getFullPathName().toStdString();
    fd = ::mkstemp (pattern.data());
    if (fd < 0)
    {
        recordError ("cannot write", errno);
        return;
    }
    tempPath = juce::String (pattern);
    // A new file gets the usual permissions; a replaced one keeps its own.
    ::fchmod (fd, exists ? (existing.st_mode & 07777) : 0644);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (! committed)
        discard();
}

std::unique_ptr<juce::OutputStream> AtomicFileWriter::createStream()
{
    if (fd < 0)
        return nullptr;
    return std::make_unique<FdOutputStream> (*this);
}

void AtomicFileWriter::recordError (const juce::String& what, int errorNumber)
{
    if (error.isEmpty())
        error = what + " " + target.getFullPathName() + ": " + juce::String (std::strerror (errorNumber));
}

void AtomicFileWriter::discard()
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
    if (tempPath.isNotEmpty())
        ::unlink (tempPath.toRawUTF8());
    tempPath.clear();
}

juce::String AtomicFileWriter::commit()
{
    return finish (true);
}

juce::String AtomicFileWriter::commitUnlessTaken()
{
    return finish (false);
}

juce::String AtomicFileWriter::finish (bool replaceExisting)
{
    if (committed)
        return error;
    if (fd >= 0 && ! failed() && ::fsync (fd) != 0)
        recordError ("cannot write", errno);
    if (fd >= 0 && ! failed())
    {
        const int result = ::close (fd);
        fd = -1;
        if (result != 0)
            recordError ("cannot write", errno);
    }
    if (! failed())
    {
        const auto* from = tempPath.toRawUTF8();
        const auto* to = target.getFullPathName().toRawUTF8();
        if (replaceExisting ? ::rename (from, to) != 0 : publishWithoutReplacing (from, to, publishCalls) != 0)
        {
            taken = ! replaceExisting && errno == EEXIST;
            recordError ("cannot write", errno);
        }
    }

    if (failed())
    {
        discard();
        return error;
    }
    committed = true;
    tempPath.clear();
    return {};
}

juce::String writeAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    AtomicFileWriter writer (target);
    if (auto stream = writer.createStream())
        stream->write (data, numBytes);
    return writer.commit();
}

juce::String writeAtomically (const juce::File& target, const juce::String& textAsUtf8)
{
    return writeAtomically (target, textAsUtf8.toRawUTF8(), textAsUtf8.getNumBytesAsUTF8());
}

juce::String sanitiseFileName (const juce::String& name)
{
    juce::String result;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        result += (c == '/' || c == '\\') ? juce::juce_wchar ('_') : c;
    }
    // A NUL ends a juce::String, so whatever followed one is already gone here.
    if (result.isEmpty() || result == "." || result == "..")
        return "_";
    return result;
}
} // namespace GrwFiles
