#include "plugin/UserContent.h"

#include "base/AtomicFile.h"
#include "base/Installation.h"
#include "base/LocalAppInfo.h"
#include "base/VKLocalisedStrings.h"
#include "params/FactoryPresets.h"

#include <unistd.h>

// Where the build put the demo-library generator, and the set-up script of the project it was
// built from (set for this file by the build).
#ifndef GRW_GEN_LIBRARY_PATH
 #define GRW_GEN_LIBRARY_PATH ""
#endif
#ifndef GRW_MAIN_JOB_PATH
 #define GRW_MAIN_JOB_PATH ""
#endif

namespace GrwInstall
{
namespace
{
// Single quotes keep every character as it is; a quote inside is closed, escaped and reopened.
juce::String shellQuoted (const juce::String& text)
{
    return "'" + text.replace ("'", "'\\''") + "'";
}

juce::String builtGenerator()
{
    const juce::File generator (juce::String (GRW_GEN_LIBRARY_PATH));
    if (generator == juce::File() || ! generator.existsAsFile()
        || ::access (generator.getFullPathName().toRawUTF8(), X_OK) != 0)
        return "grw-gen-library";
    return shellQuoted (generator.getFullPathName());
}
} // namespace

bool installUserContent (juce::String& errorText)
{
    if (! ensureUserFolders (errorText))
        return false;

    const juce::File translation (LocalAppInfo::getInstance().getLocalisationPath() + "/"
                                  + VKLocalisedStrings::translationFileName (0));
    if (! translation.exists())
    {
        const auto failure = GrwFiles::writeAtomically (translation, VKLocalisedStrings::builtInEnglish());
        if (failure.isNotEmpty())
        {
            errorText = failure; // "cannot write PATH: reason"
            return false;
        }
    }

    // The shipped presets, each only where the user has no file of that name.
    return GrwFactoryPresets::install (errorText);
}

juce::String demoLibraryCommand (const juce::String& folder, const juce::String& generator)
{
    return (generator.isNotEmpty() ? generator : builtGenerator()) + " --out " + shellQuoted (folder);
}

juce::String setUpCommand()
{
    const juce::File script (juce::String (GRW_MAIN_JOB_PATH));
    if (script == juce::File() || ! script.existsAsFile())
        return "the project's tools/main-job.sh";
    return "bash " + shellQuoted (script.getFullPathName());
}
} // namespace GrwInstall
