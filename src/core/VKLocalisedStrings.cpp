/*
 * Chooses English or Chinese for the process, stores the choice under "Language" in the "info"
 * settings, and installs the matching translation table.
 */
#include "core/VKLocalisedStrings.h"

#include "core/LocalAppInfo.h"
#include "core/VKProperty.h"

const juce::String VKLocalisedStrings::langStrings[2] = { "English", "Chinese" };
int VKLocalisedStrings::langType_ = -1;

int VKLocalisedStrings::languageIndex (const juce::String& language)
{
    // Only "Chinese", compared without case, gives 1; every other name gives English, 0.
    return language.equalsIgnoreCase (langStrings[1]) ? 1 : 0;
}

juce::String VKLocalisedStrings::translationFileName (int index)
{
    return index == 1 ? "Translation_CN.txt" : "Translation_EN.txt";
}

void VKLocalisedStrings::setLanguage (int index)
{
    // langType_ starts at -1, so the first valid index is applied; repeating the current index, or
    // an index outside 0..1, does nothing.
    if (index < 0 || index > 1 || langType_ == index)
        return;

    langType_ = index;
    const auto& info = LocalAppInfo::getInstance();
    VKProperty::setKey ("info", juce::String (info.getAppName()), "Language", langStrings[index]);

    const juce::File file (info.getLocalisationPath() + "/" + translationFileName (index));
    // A missing file installs an empty table: texts are shown untranslated. Keys keep their case.
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings (file.existsAsFile() ? file.loadFileAsString() : juce::String(), false));
}

juce::String VKLocalisedStrings::translateOr (const juce::String& key, const juce::String& fallback)
{
    const auto text = juce::translate (key);
    // translate gives the key back when no mapping exists, so an equal text counts as untranslated
    // and the fallback is used.
    return text == key ? fallback : text;
}
