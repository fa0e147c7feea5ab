#pragma once

#include "ArtRecipesEditor.h"

// The recipes of the tablature page and the fretboard's markers.
namespace GrwArt
{
// The recipe of that name among the tab page's, or null.
Recipe findTabRecipe (const juce::String& name);
} // namespace GrwArt
