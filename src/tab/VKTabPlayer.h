#pragma once

#include "tab/VKTabSong.h"

// The tablature player. Until it plays, it only remembers which file it was asked to
// load, and holds a song only when that file exists and starts like a tablature file.
class VKTabPlayer
{
public:
    bool load (const juce::String& path);
    bool jumpToBeat (int bar, int beat);

    bool hasSong() const { return songLoaded; }
    const juce::String& getSongPath() const { return songPath; }
    int getCurrentBar() const { return currentBar; }
    int getCurrentBeat() const { return currentBeat; }
    int getNumBars() const { return (int) song.measureHeaders.size(); }
    // Marker text of a bar, empty when the bar has none (or does not exist).
    juce::String getBarMarker (int bar) const
    {
        return bar >= 0 && bar < getNumBars() ? VKTabShownText (song.measureHeaders[(size_t) bar].markerName) : juce::String();
    }

    // The song whose bars and markers navigation walks.
    void setSong (const VKTabSong& newSong) { song = newSong; }

    int loadCalls = 0;

private:
    bool songLoaded = false;
    juce::String songPath;
    int currentBar = 0, currentBeat = 0;
    VKTabSong song;
};
