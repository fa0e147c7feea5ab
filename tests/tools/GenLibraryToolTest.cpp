#include "ToolProcess.h"

#include "engine/PackedFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <unistd.h>

// `grw-gen-library --if-missing`, as the main job runs it over a library already there: a whole
// library is left as it is, and of a damaged one exactly the files that are missing or damaged are
// made again, each named with what was wrong with it. The build's small library is the fresh
// generation the repaired files must equal byte for byte (generation is deterministic).
namespace
{
const juce::File builtLibrary (GRW_TEST_LIBRARY_DIR);

juce::Array<juce::File> libraryFiles (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    files.sort();
    return files;
}

// A copy of the build's small library in a folder of its own.
juce::File copyOfTheLibrary (const juce::String& name)
{
    const auto folder = packedtest::tempFolder (name);
    for (const auto& file : libraryFiles (builtLibrary))
        EXPECT_TRUE (file.copyFileTo (folder.getChildFile (file.getFileName()))) << file.getFullPathName();
    return folder;
}

tooltest::ToolRun repairRun (const juce::File& folder)
{
    return tooltest::run ({}, { GRW_GEN_LIBRARY_TOOL, "--if-missing", "--small", "--out", folder.getFullPathName() });
}

std::map<juce::String, juce::Time> modificationTimes (const juce::File& folder)
{
    std::map<juce::String, juce::Time> times;
    for (const auto& file : libraryFiles (folder))
        times[file.getFileName()] = file.getLastModificationTime();
    return times;
}
} // namespace

TEST (GenLibraryTool, IfMissingLeavesAWholeLibraryAlone)
{
    const auto folder = copyOfTheLibrary ("gen-library-whole");
    // Times a second in the past, so that a file written again would show.
    for (const auto& file : libraryFiles (folder))
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (10)));
    const auto before = modificationTimes (folder);

    const auto run = repairRun (folder);
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (run.out, "The sample library is already in " + folder.getFullPathName() + "\n");
    EXPECT_EQ (run.err, juce::String());
    EXPECT_EQ (modificationTimes (folder), before);
}

TEST (GenLibraryTool, IfMissingMakesAgainOnlyWhatIsMissingOrDamaged)
{
    const auto folder = copyOfTheLibrary ("gen-library-damaged");
    juce::Array<juce::File> packs;
    for (const auto& file : libraryFiles (folder))
        if (file.hasFileExtension ("pack"))
            packs.add (file);
    ASSERT_GE (packs.size(), 4);
    for (const auto& file : libraryFiles (folder))
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (10)));

    // One packed file cut in half, one deleted, one whose first record lost its header (the size
    // stays), and the pick-attack table with a line that does not read; the other packed files
    // stay as they are.
    const auto& cut = packs[0];
    const auto& deleted = packs[1];
    const auto& overwritten = packs[2];
    const auto table = folder.getChildFile ("attack-GRWBg.dat");
    const auto cutSize = cut.getSize() / 2;
    ASSERT_EQ (::truncate (cut.getFullPathName().toRawUTF8(), cutSize), 0);
    ASSERT_TRUE (deleted.deleteFile());
    {
        juce::FileOutputStream stream (overwritten);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (stream.setPosition (0));
        stream.write ("NotAGrimPackHeader", 18);
    }
    ASSERT_TRUE (table.replaceWithText ("Sustain S1-25-1-1"));
    const auto untouched = modificationTimes (folder);

    const auto run = repairRun (folder);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (run.err, juce::String());
    juce::StringArray lines;
    lines.addLines (run.out.trimEnd());
    EXPECT_EQ (lines.size(), 4) << run.out;
    const auto line = [&] (const juce::File& file, const juce::String& why) { return "Repaired " + file.getFullPathName() + ": it was " + why; };
    const auto cutLine = line (cut, "cut short at byte " + juce::String (cutSize) + " (the record of sample ");
    EXPECT_TRUE (lines.contains (line (deleted, "missing"))) << run.out;
    EXPECT_TRUE (lines.contains (line (table, "damaged (a line does not read)"))) << run.out;
    EXPECT_TRUE (std::any_of (lines.begin(), lines.end(), [&] (const juce::String& l) { return l.startsWith (cutLine); })) << run.out;
    EXPECT_TRUE (std::any_of (lines.begin(), lines.end(),
                              [&] (const juce::String& l) { return l.startsWith (line (overwritten, "damaged (the record of sample ")); }))
        << run.out;

    // Every file as a fresh generation makes it, and none left over; the files that were fine
    // were not written again.
    const auto files = libraryFiles (folder);
    ASSERT_EQ (files.size(), libraryFiles (builtLibrary).size());
    for (const auto& file : files)
    {
        const auto fresh = builtLibrary.getChildFile (file.getFileName());
        EXPECT_EQ (file.getSize(), fresh.getSize()) << file.getFileName();
        EXPECT_TRUE (file.hasIdenticalContentTo (fresh)) << file.getFileName();
        const bool repaired = file == cut || file == deleted || file == overwritten || file == table;
        if (! repaired)
        {
            EXPECT_EQ (file.getLastModificationTime(), untouched.at (file.getFileName())) << file.getFileName();
        }
    }
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), files.size());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0) << "a temporary file or folder left";

    // Run again, it finds the library whole.
    const auto again = repairRun (folder);
    EXPECT_EQ (again.exitCode, 0) << again.err;
    EXPECT_EQ (again.out, "The sample library is already in " + folder.getFullPathName() + "\n");
}
