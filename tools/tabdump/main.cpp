// grw-tabdump: reads a tablature file as the plug-in does and prints the song as JSON.

#include "TabDump.h"

#include <cstdio>

namespace
{
void printUsage()
{
    std::puts ("usage: grw-tabdump FILE\n"
               "  Reads a Guitar Pro 3, 4 or 5 file or a GPX file and prints the song as JSON\n"
               "  (tracks, master bars, and every beat with its notes, one per line).\n"
               "  --help   this text");
}
} // namespace

int main (int argc, char** argv)
{
    juce::String path;
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);
        if (arg == "--help" || arg == "-h")
        {
            printUsage();
            return 0;
        }
        if (arg.startsWith ("-") && arg != "-")
        {
            std::fprintf (stderr, "grw-tabdump: unknown option %s (the only option is --help)\n", argv[i]);
            return 2;
        }
        if (path.isNotEmpty())
        {
            std::fprintf (stderr, "grw-tabdump: one FILE only, got a second: %s\n", argv[i]);
            return 2;
        }
        path = arg;
    }
    if (path.isEmpty())
    {
        std::fputs ("grw-tabdump: FILE is missing (see --help)\n", stderr);
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto result = VKTabFileReader::readFile (file.getFullPathName());
    if (! result)
    {
        std::fprintf (stderr, "grw-tabdump: %s: %s\n", path.toRawUTF8(), result.error.toRawUTF8());
        return 1;
    }

    const auto json = GrwTabDump::toJson (result);
    const auto* text = json.toRawUTF8();
    if (std::fputs (text, stdout) < 0 || std::fflush (stdout) != 0 || std::ferror (stdout))
    {
        std::fputs ("grw-tabdump: cannot write the dump to the standard output\n", stderr);
        return 1;
    }
    return 0;
}
