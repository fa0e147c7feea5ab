#pragma once

#include <juce_core/juce_core.h>

// Synthesises the demo nine-string library and writes its descriptor and packed files.
namespace demolibrary
{
struct Options
{
    juce::File folder;
    juce::String dbName;
};

struct Result
{
    bool ok = false;
    juce::String error;
    int64_t bytesWritten = 0;
    int numRecords = 0;
};

Result generate (const Options& options);
} // namespace demolibrary
