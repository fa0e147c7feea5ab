#pragma once

#include "ArtRecipesEditor.h"

// The recipes of the settings window, the sample editor and the MIDI-controller window.
namespace GrwArt
{
// The recipe of that name among the settings window's, or null.
Recipe findSettingsRecipe (const juce::String& name);
} // namespace GrwArt
