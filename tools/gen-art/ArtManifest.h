#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The list of the product's embedded pictures (manifest.txt next to this file): what each image
// is called, how big it is, how its frames are stacked and which drawing recipe makes it.
namespace GrwArt
{
struct ManifestEntry
{
    juce::String nameSpace;
    juce::String symbol;
    int width = 0;
    int height = 0;
    int frames = 1;
    juce::String owner; // the component family that draws the picture
    juce::String recipe;
    juce::StringPairArray options;
    int lineNumber = 0;

    int frameHeight() const { return frames > 0 ? height / frames : 0; }
    // Frames listed in "empty=" are transparent on purpose.
    bool frameMayBeEmpty (int frame) const;
    juce::String option (const juce::String& key, const juce::String& fallback = {}) const;
    float optionFloat (const juce::String& key, float fallback) const;
};

// Reads the manifest text. Returns false with a message naming the line on a malformed entry.
bool parseManifest (const juce::String& text, std::vector<ManifestEntry>& entries, juce::String& error);
bool readManifest (const juce::File& file, std::vector<ManifestEntry>& entries, juce::String& error);
} // namespace GrwArt
