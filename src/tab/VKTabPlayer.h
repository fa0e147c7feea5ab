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

    int loadCalls = 0;

private:
    bool songLoaded = false;
    juce::String songPath;
    int currentBar = 0, currentBeat = 0;
};
