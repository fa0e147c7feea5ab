#include "SampleSongs.h"
#include "ToolProcess.h"
#include "engine/PackedFixture.h"
#include "tab/VKTabFileReader.h"

#include <gtest/gtest.h>

// Every tool of ours answers the same way on its command line: --help prints the usage on stdout
// and exits 0; an unknown option or a stray argument is named on stderr, with nothing on stdout,
// and exits 2 before the tool does any work.
TEST (ToolCommandLine, EveryToolAnswersHelpAndBadOptionsAlike)
{
    struct Tool
    {
        const char* name;
        const char* path;
    };
    const Tool tools[] = {
        { "grw-render", GRW_RENDER_TOOL },
        { "grw-gen-library", GRW_GEN_LIBRARY_TOOL },
        { "grw-gen-art", GRW_ART_TOOL },
        { "grw-gen-amp-states", GRW_AMP_STATES_TOOL },
        { "grw-gen-impulses", GRW_IMPULSES_TOOL },
        { "grw-install", GRW_INSTALL_TOOL },
        { "grw-editor-shot", GRW_EDITOR_SHOT_TOOL },
        { "grw-gen-demo-tab", GRW_GEN_DEMO_TAB_TOOL },
        { "grw-gen-factory-presets", GRW_FACTORY_PRESETS_TOOL },
    };
    struct Case
    {
        juce::StringArray args;
        int exitCode;
        juce::String out, err; // expected fragments; {} for an empty stream; %s is the tool's name
    };
    const Case cases[] = {
        { { "--help" }, 0, "usage: %s [options]", {} },
        { { "--bogus" }, 2, {}, "%s: unknown option --bogus. Try '%s --help'.\n" },
        { { "stray" }, 2, {}, "%s: unexpected argument \"stray\". Try '%s --help'.\n" },
    };

    // A product home of its own: grw-install must not run, but nothing may reach the user's files.
    const juce::TemporaryFile home;
    const auto setUp = "GRW_HOME='" + home.getFile().getFullPathName() + "'; export GRW_HOME; unset DISPLAY";
    for (const auto& tool : tools)
        for (const auto& c : cases)
        {
            const auto what = juce::String (tool.name) + " " + c.args.joinIntoString (" ");
            juce::StringArray command { tool.path };
            command.addArray (c.args);
            const auto result = tooltest::run (setUp, command);
            EXPECT_EQ (result.exitCode, c.exitCode) << what << "\n" << result.err;
            for (const auto& [stream, expected] : { std::pair { result.out, c.out }, std::pair { result.err, c.err } })
            {
                const auto fragment = expected.replace ("%s", tool.name);
                if (fragment.isEmpty())
                    EXPECT_EQ (stream, juce::String()) << what;
                else
                    EXPECT_TRUE (stream.contains (fragment)) << what << ": expected \"" << fragment << "\" in\n" << stream;
            }
        }
    EXPECT_FALSE (home.getFile().exists()) << "a tool did work on a bad command line";
}

// Every tool says what it cannot do with which file in one form, "tool: cannot VERB FILE: reason",
// on one line: a folder where a file is wanted "is a folder", a file where a folder is wanted "is
// not a folder", a file that is not there "no such file". A usage error ends with the pointer to
// --help, and a --track the song lacks names the tracks it has.
TEST (ToolCommandLine, EveryToolNamesFilesAndUsageErrorsInOneForm)
{
    const auto root = packedtest::tempFolder ("tool-messages");
    const auto folder = root.getChildFile ("folder").getFullPathName();
    const auto file = root.getChildFile ("file").getFullPathName();
    const auto missing = root.getChildFile ("missing.gp5").getFullPathName();
    const auto song = root.getChildFile ("song.gp5").getFullPathName();
    const auto out = root.getChildFile ("out.png").getFullPathName();
    ASSERT_TRUE (juce::File (folder).createDirectory());
    ASSERT_TRUE (juce::File (file).replaceWithText ("not what any tool reads"));
    const auto bytes = GrwTabWriter::sampleFile ("Sample.gp5").bytes;
    ASSERT_TRUE (juce::File (song).replaceWithData (bytes.data(), bytes.size()));
    const auto tracks = (int) VKTabFileReader::readFile (song).song->tracks.size();
    ASSERT_GE (tracks, 2);
    const auto tracksThere = "the song has " + juce::String (tracks) + " tracks, 0 to " + juce::String (tracks - 1);

    struct Case
    {
        const char* tool;
        juce::StringArray args;
        int exitCode;
        juce::String err; // the whole of stderr after "tool: "
    };
    const auto help = [] (const char* tool) { return juce::String (". Try '") + tool + " --help'.\n"; };
    const Case cases[] = {
        { GRW_RENDER_TOOL, { "--tab", folder, "--out", out }, 1, "cannot load " + folder + ": it is a folder\n" },
        { GRW_RENDER_TOOL, { "--tab", missing, "--out", out }, 1, "cannot load " + missing + ": no such file\n" },
        { GRW_RENDER_TOOL, { "--tab", file, "--out", out }, 1, "cannot load " + file + ": not a Guitar Pro 3, 4 or 5 file\n" },
        { GRW_RENDER_TOOL, { "--out", folder }, 1, "cannot write " + folder + ": it is a folder\n" },
        { GRW_RENDER_TOOL, { "--tab", song, "--track", "99", "--out", out }, 2, "--track 99: " + tracksThere + help ("grw-render") },
        { GRW_RENDER_TOOL, { "--rate", "5" }, 2, "--rate 5: expected a whole number from 8000 to 384000" + help ("grw-render") },
        { GRW_GEN_LIBRARY_TOOL, { "--out", file }, 1, "cannot create " + file + ": it is not a folder\n" },
        { GRW_GEN_LIBRARY_TOOL, { "--name", "..", "--out", folder }, 2,
          "--name ..: the files are named after it, so it cannot be empty, \".\", \"..\" or hold '/'" + help ("grw-gen-library") },
        { GRW_EDITOR_SHOT_TOOL, { "--page", "tab", "--tab", folder, "--out", out }, 1, "cannot load " + folder + ": it is a folder\n" },
        { GRW_EDITOR_SHOT_TOOL, { "--page", "tab", "--tab", missing, "--out", out }, 1, "cannot load " + missing + ": no such file\n" },
        { GRW_EDITOR_SHOT_TOOL, { "--page", "tab", "--tab", song, "--track", "99", "--out", out }, 2,
          "--track 99: " + tracksThere + help ("grw-editor-shot") },
        { GRW_EDITOR_SHOT_TOOL, { "--page", "main", "--out", folder }, 1, "cannot write " + folder + ": it is a folder\n" },
        { GRW_EDITOR_SHOT_TOOL, { "--page", "fx", "--view", "comp", "--state", missing, "--out", out }, 1,
          "cannot load " + missing + ": no such file\n" },
        { GRW_TABDUMP_TOOL, { folder }, 1, "cannot load " + folder + ": it is a folder\n" },
        { GRW_TABDUMP_TOOL, { missing }, 1, "cannot load " + missing + ": no such file\n" },
        { GRW_TABDUMP_TOOL, { "--bogus" }, 2, "unknown option --bogus" + help ("grw-tabdump") },
        { GRW_TABDUMP_TOOL, {}, 2, "FILE is missing" + help ("grw-tabdump") },
        { GRW_GEN_DEMO_TAB_TOOL, { "--out", folder }, 1, "cannot write " + folder + ": it is a folder\n" },
        { GRW_ART_TOOL, { "--manifest", folder, "--namespace", "X", "--out", folder }, 1, "cannot read " + folder + ": it is a folder\n" },
        { GRW_ART_TOOL, { "--manifest", missing, "--namespace", "X", "--out", folder }, 1, "cannot read " + missing + ": no such file\n" },
        { GRW_ART_TOOL, { "--manifest", GRW_ART_MANIFEST, "--namespace", "X", "--out", file }, 1,
          "cannot create " + file + ": it is not a folder\n" },
        { GRW_AMP_STATES_TOOL, { "--out", file }, 1, "cannot create " + file + ": it is not a folder\n" },
        { GRW_IMPULSES_TOOL, { "--out", file }, 1, "cannot write " + file + ": it is not a folder\n" },
        { GRW_IMPULSES_TOOL, { "--out", missing }, 1, "cannot write " + missing + ": no such folder\n" },
        { GRW_IMPULSES_TOOL, {}, 2, "--out FOLDER is required" + help ("grw-gen-impulses") },
        { GRW_FACTORY_PRESETS_TOOL, { "--out", file }, 1, "cannot create " + file + ": it is not a folder\n" },
    };

    const auto setUp = "GRW_HOME='" + root.getChildFile ("home").getFullPathName() + "'; export GRW_HOME; unset DISPLAY";
    for (const auto& c : cases)
    {
        juce::StringArray command { c.tool };
        command.addArray (c.args);
        const auto name = juce::File (c.tool).getFileName();
        const auto what = name + " " + c.args.joinIntoString (" ");
        const auto result = tooltest::run (setUp, command);
        EXPECT_EQ (result.exitCode, c.exitCode) << what << "\n" << result.err;
        EXPECT_EQ (result.err, name + ": " + c.err) << what;
        EXPECT_EQ (result.out, juce::String()) << what;
    }
    EXPECT_FALSE (juce::File (out).exists()) << "a tool wrote its output after an error";
}
