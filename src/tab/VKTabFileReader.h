#pragma once

#include "tab/VKTabSong.h"

#include <memory>

// Reads a tablature file into a new song: a GPX container when the path's extension is exactly
// "gpx", otherwise a Guitar Pro 3, 4 or 5 file chosen by its version header. The file is read
// once, whole, under a size cap; the readers work on its bytes in memory.
struct VKTabReadResult
{
    std::unique_ptr<VKTabSong> song;    // null when the file does not read
    juce::String error;                 // why it does not, in one line
    juce::String format;                // "gp3", "gp4", "gp5" or "gpx"
    juce::String version;               // the version text the reader was given

    explicit operator bool() const { return song != nullptr; }
};

namespace VKTabFileReader
{
VKTabReadResult readFile (const juce::String& path, bool fourStringFlag = false);
// The same for a file's bytes already in memory; path gives the name the reader is chosen by.
VKTabReadResult readData (const void* data, size_t size, const juce::String& path, bool fourStringFlag = false);

// The Guitar Pro version text the header routing picks for a file's first 31 bytes, and which
// reader it picks ("gp3", "gp4", "gp5"); empty when no reader takes the file.
struct Routing
{
    juce::String format;
    juce::String version;
};
Routing routeHeader (const void* data, size_t size);
} // namespace VKTabFileReader
