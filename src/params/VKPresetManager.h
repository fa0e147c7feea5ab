#pragma once

#include <juce_core/juce_core.h>

class KORParameterList;

// One preset library per preset kind. Until the library browser lands it knows its kind, its
// file extensions and how to load a file of its kind through the parameter list.
class VKPresetManager
{
public:
    VKPresetManager (KORParameterList& list, int presetType, juce::StringArray extensions);

    bool loadPreset (const juce::String& path);

    int getPresetType() const { return presetType; }
    const juce::StringArray& getExtensions() const { return extensions; }
    const juce::String& getCurrentPreset() const { return currentPreset; }

private:
    KORParameterList& list;
    int presetType;
    juce::StringArray extensions;
    juce::String currentPreset;
};
