#include "base/AtomicFile.h"

#include "support/FileSizeLimit.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct TempFolder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("grw-atomic-" + juce::String (::getpid()));
    TempFolder() { dir.deleteRecursively(); dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
    // Hidden entries (the temporary files) count too.
    int numEntries() const { return dir.findChildFiles (juce::File::findFilesAndDirectories, false).size(); }
};
} // namespace

TEST (AtomicFile, WritesWholeFilesOrLeavesTheTargetAlone)
{
    TempFolder tmp;
    const auto target = tmp.dir.getChildFile ("state.xml");

    EXPECT_EQ (GrwFiles::writeAtomically (target, juce::String ("first")), "");
    EXPECT_EQ (target.loadFileAsString(), "first");
    ::chmod (target.getFullPathName().toRawUTF8(), 0600);

    EXPECT_EQ (GrwFiles::writeAtomically (target, juce::String ("second")), "");
    EXPECT_EQ (target.loadFileAsString(), "second");
    struct stat st {};
    ::stat (target.getFullPathName().toRawUTF8(), &st);
    EXPECT_EQ (st.st_mode & 0777, 0600u) << "a replaced file keeps its permissions";

    {
        // A writer that never commits leaves no trace.
        GrwFiles::AtomicFileWriter writer (target);
        writer.createStream()->writeText ("lost", false, false, nullptr);
    }
    EXPECT_EQ (target.loadFileAsString(), "second");

    {
        // A write error (the disk is full, or the file too large) is reported and nothing of the
        // partial file stays behind.
        juce::MemoryBlock big (100000, true);
        juce::String result;
        {
            const FileSizeLimit limit (4096);
            result = GrwFiles::writeAtomically (target, big.getData(), big.getSize());
        }
        EXPECT_TRUE (result.startsWith ("cannot write " + target.getFullPathName())) << result;
    }
    EXPECT_EQ (target.loadFileAsString(), "second");
    EXPECT_EQ (tmp.numEntries(), 1);

    const auto missing = tmp.dir.getChildFile ("no/such/folder.xml");
    EXPECT_TRUE (GrwFiles::writeAtomically (missing, juce::String ("x")).startsWith ("cannot write"));
    EXPECT_TRUE (GrwFiles::writeAtomically (juce::File ("/dev/null"), juce::String ("x")).contains ("not a regular file"));
    EXPECT_EQ (GrwFiles::writeAtomically (tmp.dir, juce::String ("x")), "cannot write " + tmp.dir.getFullPathName() + ": it is a folder");
    EXPECT_EQ (tmp.numEntries(), 1);
}

namespace
{
// A file system without hard links (FAT, exFAT, some network and FUSE mounts) answers link() with
// the error below; one without an exclusive rename answers that one too with its own. 0: the
// system's own call.
int linkError = 0, renameError = 0;
int failingLink (const char*, const char*) { errno = linkError; return -1; }
int failingRename (const char*, const char*) { errno = renameError; return -1; }

struct PlayedFileSystem
{
    PlayedFileSystem (int noLink, int noRename)
    {
        linkError = noLink;
        renameError = noRename;
        GrwFiles::AtomicFileWriter::publishCalls = { noLink != 0 ? failingLink : nullptr, noRename != 0 ? failingRename : nullptr };
    }
    ~PlayedFileSystem() { GrwFiles::AtomicFileWriter::publishCalls = {}; }
};
} // namespace

// Writers racing to create one file: the first one's whole file wins, every other writer learns
// the name was taken, and no temporary file is left. So it goes on file systems without hard links
// too, where the file is renamed to its name, or copied into it where that fails as well.
TEST (AtomicFile, ACommitUnlessTakenNeverReplacesWhatIsThere)
{
    const struct { const char* label; int linkError, renameError; } cases[] = {
        { "hard links", 0, 0 },
        { "no hard links (EPERM)", EPERM, 0 },
        { "no hard links (EOPNOTSUPP)", EOPNOTSUPP, 0 },
        { "no hard links (ENOSYS)", ENOSYS, 0 },
        { "no hard links, no exclusive rename (EINVAL)", EPERM, EINVAL },
        { "no hard links, no exclusive rename (ENOSYS)", EPERM, ENOSYS },
    };
    for (const auto& c : cases)
    {
        TempFolder tmp;
        const PlayedFileSystem fileSystem (c.linkError, c.renameError);
        const auto target = tmp.dir.getChildFile ("first.plist");
        const auto write = [&] (const char* text) {
            GrwFiles::AtomicFileWriter writer (target);
            writer.createStream()->writeText (text, false, false, nullptr);
            const auto result = writer.commitUnlessTaken();
            return std::make_pair (result, writer.targetWasTaken());
        };

        EXPECT_EQ (write ("first"), std::make_pair (juce::String(), false)) << c.label;
        EXPECT_EQ (target.loadFileAsString(), "first") << c.label;
        struct stat st {};
        ::stat (target.getFullPathName().toRawUTF8(), &st);
        EXPECT_EQ (st.st_mode & 0777, 0644u) << c.label;

        const auto second = write ("second");
        EXPECT_TRUE (second.first.startsWith ("cannot write " + target.getFullPathName())) << c.label << ": " << second.first;
        EXPECT_TRUE (second.second) << c.label;
        EXPECT_EQ (target.loadFileAsString(), "first") << c.label;
        EXPECT_EQ (tmp.numEntries(), 1) << c.label << ": no temporary file is left";
    }

    // A missing folder is not a name taken, and any other failure is told as it is; neither
    // leaves anything.
    TempFolder tmp;
    GrwFiles::AtomicFileWriter lost (tmp.dir.getChildFile ("no/such/file"));
    EXPECT_TRUE (lost.commitUnlessTaken().startsWith ("cannot write"));
    EXPECT_FALSE (lost.targetWasTaken());

    const PlayedFileSystem fileSystem (EPERM, EACCES);
    const auto refusedTarget = tmp.dir.getChildFile ("refused.plist");
    GrwFiles::AtomicFileWriter refused (refusedTarget);
    EXPECT_EQ (refused.commitUnlessTaken(), "cannot write " + refusedTarget.getFullPathName() + ": " + juce::String (std::strerror (EACCES)));
    EXPECT_FALSE (refused.targetWasTaken());
    EXPECT_EQ (tmp.numEntries(), 0);
}

TEST (AtomicFile, StreamsCanBeOwnedByAFormatWriter)
{
    TempFolder tmp;
    const auto target = tmp.dir.getChildFile ("take.bin");
    GrwFiles::AtomicFileWriter writer (target);
    {
        auto stream = writer.createStream();
        stream->writeInt (1);
        stream->writeInt (2);
        ASSERT_TRUE (stream->setPosition (0));
        stream->writeInt (7); // a header rewritten at the end, as audio formats do
    }
    EXPECT_EQ (writer.commit(), "");
    juce::MemoryBlock data;
    target.loadFileAsData (data);
    ASSERT_EQ (data.getSize(), 8u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (data.getData()), 7u);
}

TEST (AtomicFile, FileNamesFromDocumentsStayInsideTheirFolder)
{
    const struct { const char* in; const char* out; } cases[] = {
        { "Riff 1", "Riff 1" }, { "../x", ".._x" }, { "a/b\\c", "a_b_c" }, { "", "_" },
        { ".", "_" }, { "..", "_" }, { "...", "..." }, { "/", "_" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (GrwFiles::sanitiseFileName (juce::CharPointer_UTF8 (c.in)), juce::String (c.out)) << c.in;
}
