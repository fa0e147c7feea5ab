#pragma once

#include "plugin/PluginProcessor.h"
#include "tab/VKTabSong.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Pictures of the tab page with a song loaded and of the header's fretboard with notes held.
namespace GrwShots
{
struct TabShotOptions
{
    juce::String file;      // the tablature file to load
    int track = -1;         // -1: the track the load chose
    juce::String beat;      // "M:B": the beat to highlight and centre (0-based)
    int playMilliseconds = 3000; // the playing view: how long the song plays before the picture
};
TabShotOptions& tabShotOptions();

// Loads the options' file (if any) before the editor opens on the tab page.
void loadTabForMeasure (GrwAudioProcessor&);

// The editor on its tab page with the options' file loaded.
juce::Image tabPage (GrwAudioProcessor&);
// The editor on its tab page after the options' file has played for a while from its start;
// without a file, the page as `tabPage` draws it.
juce::Image tabPagePlaying (GrwAudioProcessor&);
// --check-layout: lays out every bar of the song's tracks (or of track `track`, one the song has)
// as the tab page does, without a window, and prints a line per collision, a line per track
// whose strip is taller than the page's view (by how much and why) and then "checked N marks, K
// collisions". Returns the exit code: 0 without collisions, 1 with some (a taller strip is no
// failure: its top row scrolls).
int checkTabLayout (const VKTabSong& song, int track);

// The editor's header with capo 3, the "NH" articulation and a held note of every marker kind.
juce::Image fretboardMarkers (GrwAudioProcessor&);
} // namespace GrwShots
