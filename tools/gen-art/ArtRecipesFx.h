#pragma once

#include "ArtManifest.h"

#include <juce_graphics/juce_graphics.h>

// The recipes of the effects page: the four pages' art over the shared background, the dashed
// level lines of the compressor curve and the small icons of the effect strips.
namespace GrwArt
{
using FxRecipe = void (*) (juce::Image&, const ManifestEntry&);

// The recipe of that name among the effects page's, or null.
FxRecipe findFxRecipe (const juce::String& name);
} // namespace GrwArt
