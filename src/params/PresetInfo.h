#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>

// One preset file of a library: where it is and the metadata read from its root element.
struct PresetInfo
{
    juce::String name;
    juce::String path;
    juce::String author;
    juce::String category;
    juce::String key;
    juce::String quantize;
    juce::String timeSignature;
    juce::String type;
    juce::String chord;
    juce::String dist;
    juce::String lib;
    int32_t measures = 0;
    int32_t tempo = 0;
    int64_t modificationTime = 0;
    float rating = 0.0f;
    bool valid = false;
};

// Sort predicate of a folder's presets: by name, ignoring case.
inline bool compFiles (const PresetInfo& a, const PresetInfo& b)
{
    return a.name.compareIgnoreCase (b.name) < 0;
}
