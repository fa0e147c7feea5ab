/*
 * Helpers for the tab reader tests. They read bytes through VKTabFileReader::readData under a
 * default .gp5 path, write songs with the project's writer and read them back, and wrap a GPIF
 * document in a GPX file before reading it. They also reach into a result's beats and first notes.
 */
#pragma once

#include "GpWriter.h"
#include "GpifWriter.h"
#include "GpxWriter.h"
#include "support/GuitarProCollection.h"
#include "tab/VKTabFileReader.h"

#include <gtest/gtest.h>

namespace TabTest
{
using namespace GrwTabWriter;

inline juce::File fixtureFolder()
{
    return GuitarProCollection::folder();
}

inline VKTabReadResult read (const std::vector<uint8_t>& bytes, const juce::String& name = "/tabs/song.gp5")
{
    return VKTabFileReader::readData (bytes.data(), bytes.size(), name);
}

inline VKTabReadResult read (const GpBytes& bytes, const juce::String& name = "/tabs/song.gp5")
{
    return read (bytes.data(), name);
}

inline VKTabReadResult readSong (const GpSong& song)
{
    return read (writeSong (song));
}

inline VKTabReadResult readGpif (const juce::String& document, bool fourString = false)
{
    // The document is wrapped into GPX bytes and read under a .gpx path, and the four-string flag
    // is passed on to the reader.
    const auto gpx = makeGpx (document, false);
    return VKTabFileReader::readData (gpx.data(), gpx.size(), "/tabs/song.gpx", fourString);
}

// The beats of voice 0 of a measure of the first track.
inline const std::vector<VKTabBeat>& beatsOf (const VKTabReadResult& r, size_t bar, size_t track = 0)
{
    return r.song->tracks.at (track).measures.at (bar).beats;
}

inline const VKTabNote& firstNote (const VKTabReadResult& r, size_t bar = 0, size_t beat = 0, size_t track = 0)
{
    // The at() calls throw std::out_of_range for a missing track, measure, beat or note, so a test
    // fails there instead of reading past the end.
    return beatsOf (r, bar, track).at (beat).voices[0].notes.at (0);
}

// A beat of one quarter note on a string at a fret.
inline GpBeat quarter (int string, int fret, int duration = 0)
{
    GpBeat b;
    b.duration = duration;
    GpNote n;
    n.string = string;
    n.fret = fret;
    b.notes.push_back (n);
    return b;
}
} // namespace TabTest
