#pragma once

#include <juce_core/juce_core.h>

namespace GrwInstall
{
// The set-up step: the folders and settings of ensureUserFolders (base/Installation.h), then the
// content the product ships for the user (the translation file "Translation_EN.txt" in the
// localisation folder, the factory presets in a "Factory" folder of each preset library). A file
// that is already there is the user's and is never replaced. Returns false with a readable
// errorText.
bool installUserContent (juce::String& errorText);
} // namespace GrwInstall
