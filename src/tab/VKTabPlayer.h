#pragma once

#include <juce_core/juce_core.h>

// The tablature player. Until the readers land it only remembers which file it was asked to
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
    int getNumBars() const { return numBars; }
    // Marker text of a bar, empty when the bar has none (or does not exist).
    juce::String getBarMarker (int bar) const { return bar >= 0 && bar < markers.size() ? markers[bar] : juce::String(); }

    // Bars and their markers of the loaded song; the reader fills them when it loads a file.
    void setBars (int count, const juce::StringArray& barMarkers) { numBars = count; markers = barMarkers; }

    int loadCalls = 0;

private:
    bool songLoaded = false;
    juce::String songPath;
    int currentBar = 0, currentBeat = 0;
    int numBars = 0;
    juce::StringArray markers;
};
