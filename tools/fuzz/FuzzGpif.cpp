// Reading a score document and linking its parts into a song.
#include "tab/VKGPXReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    try
    {
        VKTabSong song;
        VKGPXReader (false).parseSong (juce::MemoryBlock (data, size), song);
    }
    catch (const VKTabReadFailure&)
    {
    }
    return 0;
}
