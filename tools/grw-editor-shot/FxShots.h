#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Pictures of the effects page with signal running: an audio thread plays the demo library in
// real time while the page's displays follow; with GL on the page's frame is read back from the
// context and the widgets are laid over it.
namespace GrwFxShots
{
// A saved state to show instead of the built-in one (every effect working); none when empty.
inline juce::File stateFile;

// view: "comp", "delay", "eq" or "reverb".
juce::Image fxPage (GrwAudioProcessor& processor, const juce::String& view, bool gl);

// Before the editor opens: the state the pictures show (every effect working, or stateFile) and
// the page of `view` shown, so that a measurement meters what a picture shows.
void prepareEffectsPage (GrwAudioProcessor& processor, const juce::String& view);

// The cross-thread workout for the race checker: the editor on the effects page with GL on, an
// audio thread playing, the pages switched every `switchMs` for `seconds`, the units' switches
// and the GL layer toggled now and then. Prints what it did; false if the editor had no page.
bool switchPages (GrwAudioProcessor& processor, double seconds, int switchMs);
} // namespace GrwFxShots
