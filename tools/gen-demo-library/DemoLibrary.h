#pragma once

#include <juce_core/juce_core.h>

// Synthesises the demo nine-string library and writes its descriptor and packed files.
namespace demolibrary
{
struct Options
{
    juce::File folder;
    juce::String dbName;
    // For tests: every string articulation at every fret, but one velocity layer and one round
    // robin each, and the effects at note 0 only; half the samples to load.
    bool small = false;
};

struct Result
{
    bool ok = false;
    juce::String error;
    int64_t bytesWritten = 0;
    int numRecords = 0;
};

Result generate (const Options& options);

// The pick-attack table written beside the descriptor, read by the instrument's configurator.
juce::String attackTableFileName (const juce::String& dbName);
} // namespace demolibrary
