#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

// Points GRW_HOME at a fresh folder (below the current product home, or the temporary folder)
// for the life of the object and puts the variable back afterwards. `Folder::missing` leaves the
// folder unmade, for tests of what the installation makes.
class ScratchHome
{
public:
    enum class Folder { created, missing };

    explicit ScratchHome (const juce::String& prefix, Folder state = Folder::created)
    {
        if (const char* old = std::getenv ("GRW_HOME"))
            saved = old;

        const auto base = saved ? juce::File (juce::String::fromUTF8 (saved->c_str()))
                                : juce::File::getSpecialLocation (juce::File::tempDirectory);
        folder = base.getNonexistentChildFile (prefix + juce::String ((int) ::getpid()), {}, false);
        if (state == Folder::created)
            folder.createDirectory();
        ::setenv ("GRW_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchHome()
    {
        folder.deleteRecursively();

        if (saved)
            ::setenv ("GRW_HOME", saved->c_str(), 1);
        else
            ::unsetenv ("GRW_HOME");
    }

    juce::File folder;

private:
    std::optional<std::string> saved;

    JUCE_DECLARE_NON_COPYABLE (ScratchHome)
};
