#include "base/VKLocalisedStrings.h"

#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"

#include <BinaryDataText.h>

const juce::String VKLocalisedStrings::langStrings[2] = { "English", "Chinese" };
int VKLocalisedStrings::langType_ = -1;

int VKLocalisedStrings::languageIndex (const juce::String& language)
{
    return language.equalsIgnoreCase (langStrings[1]) ? 1 : 0;
}

juce::String VKLocalisedStrings::translationFileName (int index)
{
    return index == 1 ? "Translation_CN.txt" : "Translation_EN.txt";
}

void VKLocalisedStrings::setLanguage (int index)
{
    if (index < 0 || index > 1 || langType_ == index)
        return;

    langType_ = index;
    const auto& info = LocalAppInfo::getInstance();
    VKProperty::setKey ("info", juce::String (info.getAppName()), "Language", langStrings[index]);

    const juce::File file (info.getLocalisationPath() + "/" + translationFileName (index));
    // The installed file comes first; keys it lacks (an older copy, or no file at all) fall back
    // to the English texts built into the plug-in, so no key ever shows raw. Keys keep their case.
    auto* table = new juce::LocalisedStrings (file.existsAsFile() ? file.loadFileAsString() : juce::String(), false);
    table->setFallback (new juce::LocalisedStrings (builtInEnglish(), false));
    juce::LocalisedStrings::setCurrentMappings (table);
}

juce::String VKLocalisedStrings::builtInEnglish()
{
    return juce::String::fromUTF8 (BinaryDataText::Translation_EN_txt, BinaryDataText::Translation_EN_txtSize);
}
