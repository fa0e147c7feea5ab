#pragma once

#include "ArtManifest.h"

#include <juce_graphics/juce_graphics.h>

// The recipes of the riff page: its toolbar and menu glyphs, note-editor icons, the grid's marks
// and cursors, the dice pop-up with its key ring and the bend-curve editor.
namespace GrwArt
{
using RiffRecipe = void (*) (juce::Image&, const ManifestEntry&);

// The recipe of that name among the riff page's, or null.
RiffRecipe findRiffRecipe (const juce::String& name);
} // namespace GrwArt
