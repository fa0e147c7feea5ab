#pragma once

#include <juce_core/juce_core.h>

// The user-interface language and the translation table shared by every instance.
struct VKLocalisedStrings
{
    static int langType_;
    static const char* const langStrings[2];

    // Makes the language current; the first change of a process stores the choice and installs
    // the language's translation table from the localisation folder.
    static void setLanguage (int index);
};
