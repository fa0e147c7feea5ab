// grw-install: the set-up step for the current user. Creates the product's folders and initial
// settings and installs the files the product ships for the user, never replacing one that is
// already there (a user's edited copy stays).

#include "core/Installation.h"
#include "core/LocalAppInfo.h"

#include <cstdio>

int main()
{
    juce::String error;
    if (! GrwInstall::installUserContent (error))
    {
        std::fprintf (stderr, "grw-install: %s\n", error.toRawUTF8());
        return 1;
    }
    std::printf ("Installed the user files under %s\n", LocalAppInfo::getInstance().getVKPath().toRawUTF8());
    return 0;
}
