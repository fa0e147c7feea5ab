#pragma once

#include "ArtRecipesEditor.h"

namespace GrwArt
{
// The recipe of that name among the preset browser's, or null.
Recipe findPresetRecipe (const juce::String& name);
} // namespace GrwArt
