#pragma once

#include "CommandLine.h"

#include "tab/VKTabFileReader.h"
#include "tab/VKTabPlayer.h"

// A tablature file as our tools read it (for tools that link the engine): the file checked and
// read before any slow work, and the --track it was given checked against the song's tracks, so
// that every tool words both alike.
namespace GrwTool
{
// Empty when the song was read into `result`, otherwise the reason for "cannot load FILE: ...".
inline juce::String readTab (const juce::File& file, VKTabReadResult& result)
{
    if (const auto why = whyUnreadable (file); why.isNotEmpty())
        return why;
    result = VKTabFileReader::readFile (file.getFullPathName());
    if (result)
        return {};
    // The reader leads its reasons with what failed, which the tool's line says already.
    return result.error.startsWith ("load tab failed: ") ? result.error.fromFirstOccurrenceOf (": ", false, false) : result.error;
}

// The tracks the tab player plays: guitar tracks of at most nine strings, counted from 0.
inline juce::StringArray playableTracks (const VKTabSong& song)
{
    juce::StringArray playable;
    for (size_t t = 0; t < song.tracks.size(); ++t)
        if (VKTabPlayer::isPlayableTrack (song.tracks[t]))
            playable.add (juce::String ((int) t));
    return playable;
}

// Empty when `track` (counted from 0) is one the tab player plays, otherwise the usage error:
// "--track 99: the song has 3 tracks, 0 to 2" or, naming why the player refuses it, "--track 1:
// track 1 is a percussion track; the song's are 0 and 2".
inline juce::String checkTrack (const VKTabSong& song, int track)
{
    const int count = (int) song.tracks.size();
    const auto given = "--track " + juce::String (track) + ": ";
    if (track < 0 || track >= count)
        return given + (count == 1 ? juce::String ("the song has 1 track, 0")
                                   : "the song has " + juce::String (count) + " tracks, 0 to " + juce::String (count - 1));
    const auto why = VKTabPlayer::whyNotPlayable (song.tracks[(size_t) track]);
    if (why.isEmpty())
        return {};
    const auto playable = playableTracks (song);
    if (playable.isEmpty())
        return given + "the song has no guitar track of at most nine strings";
    const auto list = playable.size() > 1 ? playable.joinIntoString (", ", 0, playable.size() - 1) + " and " + playable[playable.size() - 1]
                                          : playable.joinIntoString ("");
    return given + "track " + juce::String (track) + " is " + why + "; the song's "
           + (playable.size() == 1 ? "is " : "are ") + list;
}
} // namespace GrwTool
