#pragma once

#include "engine/VKClock.h"
#include "tab/VKTabSong.h"

// The tablature player. Until it plays, it only remembers which file it was asked to
// load, and holds a song only when that file exists and starts like a tablature file. As a clock
// it can be put on the instrument's clock list; its hits play nothing yet.
class VKTabPlayer : public VKClock
{
public:
    bool load (const juce::String& path);
    bool jumpToBeat (int bar, int beat);

    bool onHit() override { nextHit += 1.0; return false; }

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

    // The song whose bars, tracks and beats navigation and host following walk.
    void setSong (const VKTabSong& newSong)
    {
        song = newSong;
        songLoaded = true;
        currentTrackIndex = 0;
    }
    const VKTabSong& getSong() const { return song; }
    // The song's tempo, 120 while there is none.
    double getSongTempo() const { return songLoaded && song.tempo > 0 ? (double) song.tempo : 120.0; }

    // Whether a track can be played on this instrument: a guitar track of at most nine strings
    // with at least one measure.
    static bool isPlayableTrack (const VKTabTrack& track)
    {
        return ! track.percussion && ! track.twelveString && ! track.grandStaff && ! track.measures.empty()
               && track.strings.size() < 10;
    }
    // Selects a playable track of the song: the position moves to the first beat of the current
    // bar (bar 0 when the track is shorter). False, and nothing changed, for any other index.
    bool selectTrack (int index);
    const VKTabTrack* getCurrentTrack() const
    {
        return currentTrackIndex >= 0 && currentTrackIndex < (int) song.tracks.size()
                   ? &song.tracks[(size_t) currentTrackIndex] : nullptr;
    }

    int32_t currentTrackIndex = 0;
    bool repositioned = false;

private:
    bool songLoaded = false;
    juce::String songPath;
    int currentBar = 0, currentBeat = 0;
    VKTabSong song;
};
