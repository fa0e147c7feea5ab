#pragma once

#include "ArtManifest.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace GrwArt
{
using FrameDrawer = std::function<void (juce::Graphics&, juce::Rectangle<float> frame, int index)>;

// Calls `draw` once per frame with the origin moved to the frame's top-left corner and the
// drawing clipped to it.
void forEachFrame (juce::Image& image, const ManifestEntry& e, const FrameDrawer& draw);

// A seed for an image's texture, stable per symbol.
uint32_t seedOf (const ManifestEntry& e);

// The colour of option `key` written as ARGB hex ("ff1a1a1a"), or `fallback` without one.
juce::Colour colourOption (const ManifestEntry& e, const juce::String& key, juce::Colour fallback);

// Draws the whole image of one manifest entry (all its frames) into a transparent image of the
// entry's size. Returns false for an unknown recipe.
bool drawEntry (juce::Image& image, const ManifestEntry& entry, juce::String& error);

// The PNG bytes of one entry.
bool renderEntry (const ManifestEntry& entry, juce::MemoryBlock& png, juce::String& error);
} // namespace GrwArt
