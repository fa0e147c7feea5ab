// grw-fuzz-seeds FOLDER: writes the project's own sample songs into FOLDER, the fuzzers' first
// inputs where the Guitar Pro collection is not beside the project.
#include "SampleSongs.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs ("usage: grw-fuzz-seeds FOLDER\n", stderr);
        return 2;
    }
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "grw-fuzz-seeds: cannot make %s\n", argv[1]);
        return 1;
    }
    for (const auto& file : GrwTabWriter::sampleFiles())
        if (! folder.getChildFile (file.name).replaceWithData (file.bytes.data(), file.bytes.size()))
        {
            std::fprintf (stderr, "grw-fuzz-seeds: cannot write %s\n", file.name.toRawUTF8());
            return 1;
        }
    return 0;
}
