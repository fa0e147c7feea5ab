#include "CommandLine.h"
#include "DemoLibrary.h"

#include "base/AtomicFile.h"
#include "base/Installation.h"
#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"

#include <cstdio>

// grw-gen-library: writes the demo library into a folder under a database name (by default the
// product's default database). Without --out it installs the product's folders and writes into the
// sample folder the settings name ("InstDir"); --if-missing leaves an existing library alone.
int main (int argc, char** argv)
{
    constexpr const char* toolName = "grw-gen-library";
    demolibrary::Options options;
    options.dbName = LocalAppInfo::getInstance().getDefaultDBName();
    bool onlyIfMissing = false;

    GrwTool::CommandLine commandLine (toolName, "Synthesises the demo nine-string guitar library: its descriptor and packed sample files.");
    commandLine.addFile ("--out", "FOLDER", options.folder, "folder to write into (default: the sample folder of the settings)");
    commandLine.addText ("--name", "DBNAME", options.dbName,
                         "database name (default: " + options.dbName + "); the files are named after it");
    commandLine.addFlag ("--if-missing", onlyIfMissing, "do nothing when the folder already holds the library");
    commandLine.addFlag ("--small", options.small,
                         "a smaller library for tests: one velocity layer and one round robin per note, effects at note 0");
    const auto outcome = commandLine.parse (argc, argv);
    if (outcome != GrwTool::CommandLine::Outcome::run)
        return GrwTool::CommandLine::exitCodeFor (outcome);

    if (GrwFiles::sanitiseFileName (options.dbName) != options.dbName)
    {
        GrwTool::printError (toolName, "--name " + options.dbName + ": the files are named after it, so it cannot be empty, \".\", \"..\" or hold '/'");
        return GrwTool::exitUsage;
    }

    if (options.folder == juce::File())
    {
        juce::String error;
        if (! GrwInstall::ensureUserFolders (error))
        {
            GrwTool::printError (toolName, error);
            return GrwTool::exitFailure;
        }
        const auto instDir = VKProperty::readKey ("inst", juce::String (LocalAppInfo::getInstance().getAppName()), "InstDir").toString();
        if (! juce::File::isAbsolutePath (instDir))
        {
            GrwTool::printError (toolName, "the sample folder setting \"InstDir\" is not readable");
            return GrwTool::exitFailure;
        }
        options.folder = juce::File (instDir);
    }

    // A library from before the pick-attack table is made again, so its accents are heard.
    if (onlyIfMissing && options.folder.getChildFile (options.dbName + "_DBConfig.cf").existsAsFile()
        && options.folder.getChildFile (demolibrary::attackTableFileName (options.dbName)).existsAsFile())
    {
        std::printf ("The sample library is already in %s\n", options.folder.getFullPathName().toRawUTF8());
        return GrwTool::exitOk;
    }

    const auto result = demolibrary::generate (options);
    if (! result.ok)
    {
        GrwTool::printError (toolName, result.error);
        return GrwTool::exitFailure;
    }
    std::printf ("Wrote %d samples, %lld MiB, to %s\n", result.numRecords, (long long) (result.bytesWritten / (1024 * 1024)),
                 options.folder.getFullPathName().toRawUTF8());
    return GrwTool::exitOk;
}
