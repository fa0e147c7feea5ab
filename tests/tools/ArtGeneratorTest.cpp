/*
 * Runs the build's art generator and tab font generator as child processes, with paths given by
 * GRW_ macros from the build. Each tool runs twice into fresh temporary folders, and the outputs
 * must match byte for byte, both with each other and, for art, with the files the build embedded.
 * Bad manifests, unknown namespaces and bad arguments must end with set exit codes.
 */
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
juce::String run (const juce::StringArray& command, int& exitCode)
{
    juce::ChildProcess process;
    // If the process cannot start, the exit code is set to -1 and the output holds a message, so a
    // failing ASSERT_EQ on the code prints the reason.
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        exitCode = -1;
        return "cannot start " + command[0];
    }
    const auto output = process.readAllProcessOutput();
    // The output is read before waiting, and the wait has no timeout (-1).
    process.waitForProcessToFinish (-1);
    exitCode = (int) process.getExitCode();
    return output;
}

struct ArtTempFolder
{
    ArtTempFolder() { folder.createDirectory(); }
    ~ArtTempFolder() { folder.deleteRecursively(); }
    // Each instance takes a name not yet used under the temp directory, creates it on construction
    // and deletes it with its contents on destruction, so several folders can exist side by side.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("grw-art-test", {}, false);
};

juce::StringArray namespacesOfManifest()
{
    juce::StringArray names;
    juce::StringArray lines;
    lines.addLines (juce::File (GRW_ART_MANIFEST).loadFileAsString());
    // The namespace is the first word of each trimmed line that is neither blank nor starting with
    // '#', and each name is kept only once, in the order first seen.
    for (const auto& line : lines)
        if (line.trim().isNotEmpty() && ! line.trim().startsWithChar ('#'))
            names.addIfNotAlreadyThere (line.trim().upToFirstOccurrenceOf (" ", false, false));
    return names;
}
} // namespace

TEST (ArtGenerator, TwoRunsGiveTheEmbeddedBytes)
{
    const auto namespaces = namespacesOfManifest();
    ASSERT_FALSE (namespaces.isEmpty());
    ArtTempFolder first, second;
    for (const auto& ns : namespaces)
    {
        for (const auto* out : { &first.folder, &second.folder })
        {
            int code = 0;
            const auto output = run ({ GRW_ART_TOOL, "--manifest", GRW_ART_MANIFEST, "--namespace", ns, "--out",
                                       out->getChildFile (ns).getFullPathName() },
                                     code);
            ASSERT_EQ (code, 0) << output;
        }

        // Identical between runs and identical to what the build embedded.
        const auto built = juce::File (GRW_ART_BUILT_DIR).getChildFile (ns);
        // The comparison walks the first run's files, and each one must match its namesake in the
        // second run and in the build's folder.
        for (const auto& file : first.folder.getChildFile (ns).findChildFiles (juce::File::findFiles, false))
        {
            EXPECT_TRUE (file.hasIdenticalContentTo (second.folder.getChildFile (ns).getChildFile (file.getFileName())))
                << file.getFileName();
            EXPECT_TRUE (file.hasIdenticalContentTo (built.getChildFile (file.getFileName()))) << file.getFileName();
        }
    }
}

TEST (ArtGenerator, RefusesWhatItCannotDraw)
{
    ArtTempFolder temp;
    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
    };
    const auto manifest = temp.folder.getChildFile ("manifest.txt");
    ASSERT_TRUE (manifest.replaceWithText ("BinaryDataCommon temp_binary_data_9 10 10 1 editor no-such-recipe\n"));
    // Exit code 1 is expected for a manifest entry naming a recipe the tool refuses and for a
    // namespace the manifest lacks. Exit code 2 is expected for an unknown option and for a call
    // with neither namespace nor output.
    const Case cases[] = {
        { { "--manifest", manifest.getFullPathName(), "--namespace", "BinaryDataCommon", "--out", temp.folder.getFullPathName() }, 1 },
        { { "--manifest", GRW_ART_MANIFEST, "--namespace", "BinaryDataNowhere", "--out", temp.folder.getFullPathName() }, 1 },
        { { "--manifest", GRW_ART_MANIFEST, "--colour", "red" }, 2 },
        { { "--manifest", GRW_ART_MANIFEST }, 2 },
    };
    for (const auto& c : cases)
    {
        juce::StringArray command { GRW_ART_TOOL };
        command.addArray (c.arguments);
        int code = 0;
        run (command, code);
        EXPECT_EQ (code, c.exitCode) << command.joinIntoString (" ");
    }
}

TEST (TabFontGenerator, TwoRunsGiveIdenticalBytes)
{
    ArtTempFolder temp;
    const auto a = temp.folder.getChildFile ("a.ttf"), b = temp.folder.getChildFile ("b.ttf");
    for (const auto& file : { a, b })
    {
        int code = 0;
        const auto output = run ({ GRW_PYTHON, GRW_TABFONT_TOOL, file.getFullPathName() }, code);
        ASSERT_EQ (code, 0) << output;
    }
    // Requiring more than 1000 bytes keeps two empty or cut-short fonts from passing just by being
    // identical.
    EXPECT_GT (a.getSize(), 1000);
    EXPECT_TRUE (a.hasIdenticalContentTo (b));
}
