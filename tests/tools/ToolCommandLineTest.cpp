#include "ToolProcess.h"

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
    };
    struct Case
    {
        juce::StringArray args;
        int exitCode;
        juce::String out, err; // expected fragments; {} for an empty stream; %s is the tool's name
    };
    const Case cases[] = {
        { { "--help" }, 0, "usage: %s [options]", {} },
        { { "--bogus" }, 2, {}, "%s: unknown option --bogus\nTry '%s --help'" },
        { { "stray" }, 2, {}, "%s: unexpected argument \"stray\"" },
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
