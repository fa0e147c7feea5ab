#pragma once

#include "params/VKPresetManager.h"

#include <juce_core/juce_core.h>

#include <vector>

// The presets the product ships: an amp preset per head and channel, one preset per effect, and
// a set of whole-instrument sounds. Each is a list of named parameter values over the defaults,
// turned into a document the way the save dialogs make one.
namespace GrwFactoryPresets
{
struct Setting
{
    const char* parameter; // short name (or index, for the equaliser's numbered bands)
    float value;
};

struct Preset
{
    PresetType kind;
    const char* name;
    const char* category;
    const char* type; // whole-instrument presets only
    const char* dist;
    std::vector<Setting> settings;
};

const std::vector<Preset>& presets();

// The sub-folder of each library the shipped presets go to.
constexpr const char* folderName = "Factory";

// Writes every preset into "<library folder of its kind>/Factory", where `libraryFolder` gives a
// kind's library folder. A file already there is kept when `keepExisting` is set (the user may
// have changed it). Returns the number of files written, or -1 with errorText on a failure.
int write (const std::function<juce::String (PresetType)>& libraryFolder, bool keepExisting, juce::String& errorText);

// The set-up step's part: into the user's libraries (the folders the settings name), keeping
// every file that is already there.
bool install (juce::String& errorText);
} // namespace GrwFactoryPresets
