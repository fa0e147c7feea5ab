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

// The command that makes the demo library in `folder`, as it works when typed into a shell:
// `generator` (already quoted for the shell), " --out " and the folder quoted for the shell. An
// empty `generator` names the grw-gen-library the build made, by its full path, when this account
// can run it there, else by its bare name.
juce::String demoLibraryCommand (const juce::String& folder, const juce::String& generator = {});

// The command that runs the whole set-up (build, install, demo library) from the project's folder
// the plug-in was built in, by its full path: "bash '/path/to/project/tools/main-job.sh'"; where
// that folder is not there (bundles copied to another machine), "the project's tools/main-job.sh".
juce::String setUpCommand();
} // namespace GrwInstall
