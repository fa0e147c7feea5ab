#include "base/AtomicFile.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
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

// Lowers the largest file this process may write, so a write fails as on a full disk.
struct FileSizeLimit
{
    rlimit old {};
    explicit FileSizeLimit (rlim_t bytes)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &old);
        rlimit lower = old;
        lower.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { setrlimit (RLIMIT_FSIZE, &old); }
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
        const FileSizeLimit limit (4096);
        juce::MemoryBlock big (100000, true);
        const auto result = GrwFiles::writeAtomically (target, big.getData(), big.getSize());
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

// Writers racing to create one file: the first one's whole file wins, every other writer learns
// the name was taken, and no temporary file is left.
TEST (AtomicFile, ACommitUnlessTakenNeverReplacesWhatIsThere)
{
    TempFolder tmp;
    const auto target = tmp.dir.getChildFile ("first.plist");
    const auto write = [&] (const char* text) {
        GrwFiles::AtomicFileWriter writer (target);
        writer.createStream()->writeText (text, false, false, nullptr);
        const auto result = writer.commitUnlessTaken();
        return std::make_pair (result, writer.targetWasTaken());
    };

    EXPECT_EQ (write ("first"), std::make_pair (juce::String(), false));
    const auto second = write ("second");
    EXPECT_TRUE (second.first.startsWith ("cannot write " + target.getFullPathName())) << second.first;
    EXPECT_TRUE (second.second);
    EXPECT_EQ (target.loadFileAsString(), "first");
    EXPECT_EQ (tmp.numEntries(), 1);

    // A missing folder is not a name taken.
    GrwFiles::AtomicFileWriter lost (tmp.dir.getChildFile ("no/such/file"));
    EXPECT_TRUE (lost.commitUnlessTaken().startsWith ("cannot write"));
    EXPECT_FALSE (lost.targetWasTaken());
    EXPECT_EQ (tmp.numEntries(), 1);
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
