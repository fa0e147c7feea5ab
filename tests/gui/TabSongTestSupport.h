#pragma once

// Pieces of tablature songs built in code for the tab page's drawing tests.

#include "tab/VKTabSong.h"

#include <utility>
#include <vector>

namespace TabSongTest
{
inline VKTabNote makeNote (int string, int fret, int velocity = 127)
{
    VKTabNote n;
    n.string = string;
    n.value = fret;
    n.velocity = velocity;
    return n;
}

inline VKTabBeat makeBeat (int x, int value, std::vector<VKTabNote> notes = {})
{
    VKTabBeat b;
    b.layoutX = x;
    b.voices[0].duration.value = value;
    b.voices[0].notes = std::move (notes);
    b.voices[0].filled = true;
    return b;
}

inline VKTabMeasure makeMeasure (int x, int number, std::vector<VKTabBeat> beats = {})
{
    VKTabMeasure m;
    m.layoutX = x;
    m.header.number = number;
    m.header.timeSignature.numerator = 4;
    m.header.timeSignature.denominator.value = 4;
    m.beats = std::move (beats);
    return m;
}

// A nine-string track of these measures, `width` pixels wide.
inline VKTabTrack makeTrack (std::vector<VKTabMeasure> measures, int width)
{
    VKTabTrack t;
    t.measures = std::move (measures);
    t.layoutWidth = width;
    for (int s = 1; s <= 9; ++s)
        t.strings.push_back ({ s, 40 });
    return t;
}
} // namespace TabSongTest
