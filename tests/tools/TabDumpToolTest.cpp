/*
 * Tests the tab-dump tool end to end, the way a user runs it. Each case writes a sample song or a
 * junk file to a temporary path. It then runs the tool through /bin/sh with stderr sent to its own
 * file, and checks the exit code and both output streams. A failing run must leave exactly one
 * line on stderr and nothing on stdout. A successful run must print the same JSON that
 * GrwTabDump::toJson gives for the same file read in-process.
 */
#include "SampleSongs.h"
#include "TabDump.h"
#include "tab/VKTabFileReader.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
// exitCode stays -1 when the shell could not be started, so a run that never happened fails every
// exit-code check.
struct Run
{
    int exitCode = -1;
    juce::String out, err;
};

// Runs the dump tool through the shell, so that its two output streams can be told apart.
Run runTabDump (const juce::String& arguments, const juce::String& redirect = {})
{
    // createTempFile only picks an unused name; turning it into a folder gives the stderr file a
    // private place that deleteRecursively removes in one step.
    const auto folder = juce::File::createTempFile ("grw-tabdump");
    folder.createDirectory();
    const auto errFile = folder.getChildFile ("stderr");
    juce::ChildProcess process;
    Run run;
    // The tool path is single-quoted, but arguments are pasted as given, so callers quote their
    // own paths. The extra redirect comes last, e.g. "1</dev/null" reopens stdout for reading
    // only.
    const auto command = juce::String (GRW_TABDUMP_TOOL).quoted ('\'') + " " + arguments + " 2>" + errFile.getFullPathName().quoted ('\'') + " "
                         + redirect;
    if (process.start (juce::StringArray { "/bin/sh", "-c", command }, juce::ChildProcess::wantStdOut))
    {
        // Reading stdout to its end before waiting keeps a tool that writes more than the pipe
        // holds from blocking while the test waits on it.
        run.out = process.readAllProcessOutput();
        process.waitForProcessToFinish (-1);
        run.exitCode = (int) process.getExitCode();
    }
    // Read even when the start failed; a missing stderr file then yields an empty string.
    run.err = errFile.loadFileAsString();
    folder.deleteRecursively();
    return run;
}

// A sample song of the project's in a temporary file.
struct SampleOnDisk
{
    // fromLastOccurrenceOf (".", true, false) keeps the dot: "Sample.gp5" gives ".gp5", so the
    // temporary file keeps the sample's extension.
    explicit SampleOnDisk (const char* name) : file (juce::String (name).fromLastOccurrenceOf (".", true, false))
    {
        const auto bytes = GrwTabWriter::sampleFile (name).bytes;
        file.getFile().replaceWithData (bytes.data(), bytes.size());
    }
    juce::String quoted() const { return file.getFile().getFullPathName().quoted ('\''); }

    juce::TemporaryFile file;
};
} // namespace

TEST (TabDumpTool, CommandLine)
{
    struct Case { const char* what; juce::String arguments; juce::String redirect; int exitCode; const char* errPart; };
    // Text under a .gp5 name, so the tool has to reject it by its content and not by its name.
    const auto garbage = juce::File::createTempFile (".gp5");
    garbage.replaceWithText ("not a tab");
    const SampleOnDisk gp4 ("Sample.gp4"), gp5 ("Sample.gp5");
    const Case cases[] = {
        { "help", "--help", {}, 0, "" },
        { "no file", "", {}, 2, "FILE is missing" },
        { "unknown option", "--bogus", {}, 2, "unknown option --bogus" },
        { "two files", gp4.quoted() + " " + gp5.quoted(), {}, 2, "one FILE only" },
        { "missing file", "/nonexistent/song.gp5", {}, 1, "grw-tabdump: cannot load /nonexistent/song.gp5: no such file\n" },
        { "a folder", "/tmp", {}, 1, "grw-tabdump: cannot load /tmp: it is a folder\n" },
        { "not a tab", garbage.getFullPathName().quoted ('\''), {}, 1, "not a Guitar Pro 3, 4 or 5 file" },
        { "output that cannot be written", gp4.quoted(), "1</dev/null", 1, "cannot write" }, // standard output open for reading only
    };
    for (const auto& c : cases)
    {
        const auto run = runTabDump (c.arguments, c.redirect);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.what;
        EXPECT_TRUE (run.err.contains (c.errPart)) << c.what << ": " << run.err;
        // Only failures are held to one stderr line and an empty stdout; help is checked
        // separately below.
        if (c.exitCode != 0)
        {
            // trimEnd drops the final newline, so a single line leaves no '\n' at all.
            EXPECT_EQ (run.err.trimEnd().indexOfChar ('\n'), -1) << c.what << ": one line on stderr";
            EXPECT_TRUE (run.out.isEmpty()) << c.what;
        }
    }
    garbage.deleteFile();

    // The short form -h must behave like --help, with the usage on stdout and nothing on stderr.
    const auto help = runTabDump ("-h");
    EXPECT_TRUE (help.out.startsWith ("usage: grw-tabdump"));
    EXPECT_TRUE (help.err.isEmpty());
}

TEST (TabDumpTool, PrintsTheDump)
{
    for (const char* name : { "Sample.gp5", "Sample.gpx" })
    {
        const SampleOnDisk sample (name);
        const auto run = runTabDump (sample.quoted());
        ASSERT_EQ (run.exitCode, 0) << name << ": " << run.err;
        EXPECT_TRUE (run.err.isEmpty()) << name;
        const auto read = VKTabFileReader::readFile (sample.file.getFile().getFullPathName());
        ASSERT_TRUE (read) << name;
        EXPECT_EQ (run.out, GrwTabDump::toJson (read)) << name;
        EXPECT_TRUE (run.out.contains ("\"title\": \"Grimward Sample\"")) << name;
    }
}
