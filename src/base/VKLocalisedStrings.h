#pragma once

#include <juce_core/juce_core.h>

// The user-interface language and the translation table shared by every instance. The GUI reads
// both members to pick its fonts; only the processor's construction changes them.
struct VKLocalisedStrings
{
    static const juce::String langStrings[2]; // "English", "Chinese"
    static int langType_;                     // -1 until the first instance has set the language

    // 1 for "Chinese" in any case, 0 for anything else.
    static int languageIndex (const juce::String& language);

    // "Translation_EN.txt" or "Translation_CN.txt"; unknown indices get the English file.
    static juce::String translationFileName (int index);

    // Makes the language current. Only the first change of a process does work: it stores the
    // choice in the settings and installs the language's table from the localisation folder.
    static void setLanguage (int index);
    static void setLanguage (const juce::String& language) { setLanguage (languageIndex (language)); }

    // The English translation file as built into the plug-in: the fallback of every installed
    // table and what the set-up step installs.
    static juce::String builtInEnglish();
};
