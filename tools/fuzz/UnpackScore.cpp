// grw-fuzz-unpack GPX OUT: writes the score document of a GPX file to OUT.
#include "tab/VKGPXReader.h"

#include <cstdio>

int main (int argc, char** argv)
{
    // A wrong argument count exits 2, the usage code the tools share.
    if (argc != 3)
    {
        std::fputs ("usage: grw-fuzz-unpack GPX OUT\n", stderr);
        return 2;
    }
    juce::MemoryBlock bytes;
    if (! juce::File (argv[1]).loadFileAsData (bytes))
    {
        std::fprintf (stderr, "grw-fuzz-unpack: cannot read %s\n", argv[1]);
        return 1;
    }
    try
    {
        VKTabByteStream stream (bytes.getData(), bytes.getSize());
        const auto document = VKGPXReader (false).readContainer (stream);
        // An empty document counts as a failure, so OUT is never written empty; a failed write
        // gets the same message.
        if (document.isEmpty() || ! juce::File (argv[2]).replaceWithData (document.getData(), document.getSize()))
        {
            std::fprintf (stderr, "grw-fuzz-unpack: no score document written from %s\n", argv[1]);
            return 1;
        }
    }
    catch (const VKTabReadFailure& failure)
    {
        // Reader failures exit 1 with the reader's reason after the input path.
        std::fprintf (stderr, "grw-fuzz-unpack: %s: %s\n", argv[1], failure.reason.toRawUTF8());
        return 1;
    }
    return 0;
}
