/*
 * Writes the welcome tablature file. It parses the command line and picks the target: the --out
 * file, or the welcome name in the tab folder. With --if-missing it stops when that file exists.
 * Otherwise it creates the parent folder and writes the generated GPX bytes atomically.
 */
#include "CommandLine.h"
#include "DemoTab.h"

#include "base/AtomicFile.h"
#include "base/Installation.h"
#include "base/LocalAppInfo.h"
#include "params/KORParameterList.h"

#include <cstdio>

// grw-gen-demo-tab: writes the welcome song the default tab path names into the tab folder (or
// to --out); --if-missing leaves an existing file alone.
int main (int argc, char** argv)
{
    constexpr const char* toolName = "grw-gen-demo-tab";
    juce::File out;
    bool onlyIfMissing = false;

    GrwTool::CommandLine commandLine (toolName, "Writes the welcome tablature song (a GPX file) into the tab folder.");
    commandLine.addFile ("--out", "FILE", out, "file to write (default: the welcome song in the tab folder)");
    commandLine.addFlag ("--if-missing", onlyIfMissing, "do nothing when the file is already there");
    const auto outcome = commandLine.parse (argc, argv);
    if (outcome != GrwTool::CommandLine::Outcome::run)
        return GrwTool::CommandLine::exitCodeFor (outcome);

    // An unset --out equals a default File, which selects the default path.
    if (out == juce::File())
        out = juce::File (LocalAppInfo::getInstance().getTabPath()).getChildFile (KORParameterList::welcomeTabName);

    // Only existence is tested; the file's content is not read.
    if (onlyIfMissing && out.existsAsFile())
    {
        std::printf ("The welcome song is already in %s\n", out.getFullPathName().toRawUTF8());
        return GrwTool::exitOk;
    }

    // The tab folder may not exist yet, so it is made before writing.
    if (const auto why = GrwTool::createFolder (out.getParentDirectory()); why.isNotEmpty())
    {
        GrwTool::printCannot (toolName, "create", out.getParentDirectory(), why);
        return GrwTool::exitFailure;
    }
    const auto bytes = GrwDemoTab::gpxBytes();
    // The bytes are generated anew on each run; an empty error string means the write succeeded.
    if (const auto error = GrwFiles::writeAtomically (out, bytes.data(), bytes.size()); error.isNotEmpty())
    {
        GrwTool::printError (toolName, error);
        return GrwTool::exitFailure;
    }
    std::printf ("Wrote the welcome song to %s\n", out.getFullPathName().toRawUTF8());
    return GrwTool::exitOk;
}
