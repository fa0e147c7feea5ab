#include "plugin/UserContent.h"

#include "base/AtomicFile.h"
#include "base/Installation.h"
#include "base/LocalAppInfo.h"
#include "base/VKLocalisedStrings.h"
#include "params/FactoryPresets.h"

namespace GrwInstall
{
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
            errorText = "Cannot install the translation file: " + failure;
            return false;
        }
    }

    // The shipped presets, each only where the user has no file of that name.
    return GrwFactoryPresets::install (errorText);
}
} // namespace GrwInstall
