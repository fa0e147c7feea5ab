// grw-install: the set-up step for the current user. Creates the product's folders and initial
// settings and installs the files the product ships for the user, never replacing one that is
// already there (a user's edited copy stays).

#include "CommandLine.h"

#include "plugin/UserContent.h"
#include "base/LocalAppInfo.h"

#include <cstdio>

int main (int argc, char** argv)
{
    constexpr const char* toolName = "grw-install";
    GrwTool::CommandLine commandLine (toolName, "Creates the product's folders and settings for the current user and installs the\n"
                                                "files it ships there, keeping any the user already has.");
    const auto outcome = commandLine.parse (argc, argv);
    if (outcome != GrwTool::CommandLine::Outcome::run)
        return GrwTool::CommandLine::exitCodeFor (outcome);

    juce::String error;
    if (! GrwInstall::installUserContent (error))
    {
        GrwTool::printError (toolName, error);
        return GrwTool::exitFailure;
    }
    std::printf ("Installed the user files under %s\n", LocalAppInfo::getInstance().getVKPath().toRawUTF8());
    return GrwTool::exitOk;
}
