#include "tab/VKTabPlayer.h"

bool VKTabPlayer::load (const juce::String& path)
{
    const juce::File file (path);
    if (path.isEmpty() || ! file.existsAsFile())
        return false;

    juce::MemoryBlock head;
    if (! file.loadFileAsData (head) || head.getSize() < 4)
        return false;

    const auto* bytes = static_cast<const char*> (head.getData());
    const bool guitarPro = head.getSize() > 20 && juce::String (bytes + 1, 19).startsWith ("FICHIER GUITAR PRO");
    const bool container = juce::String (bytes, 4) == "BCFZ" || juce::String (bytes, 4) == "BCFS";
    if (! guitarPro && ! container)
        return false;

    songLoaded = true;
    songPath = path;
    currentBar = currentBeat = 0;
    return true;
}

bool VKTabPlayer::jumpToBeat (int bar, int beat)
{
    if (! songLoaded || bar < 0 || beat < 0 || (getNumBars() > 0 && bar >= getNumBars()))
        return false;
    currentBar = bar;
    currentBeat = beat;
    return true;
}

bool VKTabPlayer::selectTrack (int index)
{
    if (! songLoaded || index < 0 || index >= (int) song.tracks.size() || ! isPlayableTrack (song.tracks[(size_t) index]))
        return false;
    currentTrackIndex = index;
    if (currentBar >= (int) song.tracks[(size_t) index].measures.size())
        currentBar = 0;
    currentBeat = 0;
    repositioned = true;
    return true;
}
