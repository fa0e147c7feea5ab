// grw-tabdump: reads a tablature file as the plug-in does and prints the song as JSON.

#include "TabDump.h"
#include "TabFile.h"

#include <cstdio>

namespace
{
constexpr const char* toolName = "grw-tabdump";

void printUsage()
{
    std::puts ("usage: grw-tabdump FILE\n"
               "  Reads a Guitar Pro 3, 4 or 5 file or a GPX file and prints the song as JSON\n"
               "  (tracks, master bars, and every beat with its notes, one per line).\n"
               "  --help   this text");
}

// Prints the usage error line to stderr and gives the usage exit code.
int usageError (const juce::String& message)
{
    std::fprintf (stderr, "%s\n", GrwTool::usageErrorLine (toolName, message).toRawUTF8());
    return GrwTool::exitUsage;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String path;
    // --help or -h returns at once unless an earlier argument already failed; a lone "-" is taken
    // as a path, not an option.
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);
        if (arg == "--help" || arg == "-h")
        {
            printUsage();
            return 0;
        }
        if (arg.startsWith ("-") && arg != "-")
            return usageError ("unknown option " + arg);
        if (path.isNotEmpty())
            return usageError ("one FILE only, got a second: " + arg);
        path = arg;
    }
    if (path.isEmpty())
        return usageError ("FILE is missing");

    // A relative FILE is resolved against the current working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    VKTabReadResult result;
    // readTab gives an empty string on success and a reason otherwise, which is printed before
    // failing.
    if (const auto why = GrwTool::readTab (file, result); why.isNotEmpty())
    {
        GrwTool::printCannot (toolName, "load", file, why);
        return GrwTool::exitFailure;
    }

    const auto json = GrwTabDump::toJson (result);
    const auto* text = json.toRawUTF8();
    // Checks fputs, fflush and the stream error flag, so a failed write exits nonzero instead of
    // reporting success.
    if (std::fputs (text, stdout) < 0 || std::fflush (stdout) != 0 || std::ferror (stdout))
    {
        GrwTool::printError (toolName, "cannot write the dump to the standard output");
        return 1;
    }
    return 0;
}
