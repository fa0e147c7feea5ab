#pragma once

#include "ArtManifest.h"

#include <juce_graphics/juce_graphics.h>

namespace GrwArt
{
// Draws the whole image of one manifest entry (all its frames) into a transparent image of the
// entry's size. Returns false for an unknown recipe.
bool drawEntry (juce::Image& image, const ManifestEntry& entry, juce::String& error);

// The PNG bytes of one entry.
bool renderEntry (const ManifestEntry& entry, juce::MemoryBlock& png, juce::String& error);
} // namespace GrwArt
