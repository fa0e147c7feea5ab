#include "core/VKLocalisedStrings.h"

#include "core/LocalAppInfo.h"
#include "core/VKProperty.h"

int VKLocalisedStrings::langType_ = -1;
const char* const VKLocalisedStrings::langStrings[2] = { "English", "Chinese" };

void VKLocalisedStrings::setLanguage (int index)
{
    if (index < 0 || index > 1 || langType_ == index)
        return;

    langType_ = index;
    const auto& info = LocalAppInfo::getInstance();
    VKProperty::setKey ("info", juce::String (info.getAppName()), "Language", langStrings[index]);

    const juce::File file (info.getLocalisationPath() + "/" + "Translation_EN.txt");
    // A missing file installs an empty table: texts are shown untranslated.
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings (file.existsAsFile() ? file.loadFileAsString() : juce::String(), false));
}
