#pragma once

#include "ArtManifest.h"

#include <juce_graphics/juce_graphics.h>

// The recipes of the editor window: the guitar of the header and its parts, the page buttons,
// the main page's strips and the amp page's pictures.
namespace GrwArt
{
using Recipe = void (*) (juce::Image&, const ManifestEntry&);

// The recipe of that name among the editor's, or null.
Recipe findEditorRecipe (const juce::String& name);
} // namespace GrwArt
