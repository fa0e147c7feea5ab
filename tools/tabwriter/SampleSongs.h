#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace GrwTabWriter
{
struct SampleFile
{
    juce::String name;              // a file name whose extension says the format
    std::vector<uint8_t> bytes;
};

// Songs of the project's own in every format the import reads: Guitar Pro 3, 4, 5.00 and 5.10,
// and GPX compressed and plain. Two tracks (a six- and a seven-string), a repeat with two endings,
// a marker, a tempo change, triplets and dotted notes, a chord name, texts and the usual note
// effects. Tests read them where a real song is needed, and the fuzzers start from them.
std::vector<SampleFile> sampleFiles();

// The same Guitar Pro 5.10 song as sampleFiles() holds ("Sample.gp5"), and a shorter Guitar Pro 3
// song of two measures ("Short.gp3"), by name.
SampleFile sampleFile (const juce::String& name);
} // namespace GrwTabWriter
