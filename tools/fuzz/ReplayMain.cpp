// Runs a fuzz target once on every file it is given (files or folders), without the fuzzing
// engine: the main build replays the findings kept under tools/fuzz/findings this way.
#include <juce_core/juce_core.h>

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

int main (int argc, char** argv)
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::File given (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i])));
        juce::Array<juce::File> files;
        if (given.isDirectory())
            files = given.findChildFiles (juce::File::findFiles, true);
        else
            files.add (given);
        files.sort();

        for (const auto& file : files)
        {
            if (file.getFileName().startsWithChar ('.'))
                continue;
            juce::MemoryBlock bytes;
            if (! file.loadFileAsData (bytes))
            {
                std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }
            LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++replayed;
        }
    }
    std::printf ("replayed %d inputs\n", replayed);
    return 0;
}
