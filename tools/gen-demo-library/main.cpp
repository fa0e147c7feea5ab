#include "CommandLine.h"
#include "DemoLibrary.h"
#include "LibraryCheck.h"

#include "base/AtomicFile.h"
#include "base/Installation.h"
#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "engine/VKLibraryDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// grw-gen-library: writes the demo library into a folder under a database name (by default the
// product's default database). Without --out it installs the product's folders and writes into the
// sample folder the settings name ("InstDir"); --if-missing leaves a whole library alone and makes
// only the files of a damaged one again.
namespace
{
constexpr const char* toolName = "grw-gen-library";

// Makes again the files of a library that the check found missing or damaged. The whole library
// is generated into a hidden folder inside the library's own (what a stopped repair left there
// goes first), and only those files move into place. Generation gives the same bytes every time,
// so where the fresh descriptor is the one there, every file that was fine holds what the fresh
// one holds. A library with another descriptor (made by another version of the generator, or with
// other options) is replaced whole: its descriptor goes first and comes back last, as a
// generation replaces it.
int repair (const demolibrary::Options& options, const std::vector<demolibrary::LibraryCheck::Fault>& faults)
{
    const auto scratch = options.folder.getChildFile (".grw-gen-library-repair");
    scratch.deleteRecursively();
    if (const auto why = GrwTool::createFolder (scratch); why.isNotEmpty())
    {
        GrwTool::printCannot (toolName, "create", scratch, why);
        return GrwTool::exitFailure;
    }
    struct Removal
    {
        const juce::File& folder;
        ~Removal() { folder.deleteRecursively(); }
    } removal { scratch };

    auto fresh = options;
    fresh.folder = scratch;
    const auto result = demolibrary::generate (fresh);
    if (! result.ok)
    {
        GrwTool::printError (toolName, result.error);
        return GrwTool::exitFailure;
    }

    const auto descriptorName = VKLibraryDescriptor::fileNameFor (options.dbName);
    const auto descriptor = options.folder.getChildFile (descriptorName);
    const bool sameLibrary = descriptor.hasIdenticalContentTo (scratch.getChildFile (descriptorName));
    juce::StringArray moved;
    if (sameLibrary)
        for (const auto& fault : faults)
            moved.add (fault.fileName);
    else
    {
        for (const auto& file : scratch.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            if (file.getFileName() != descriptorName)
                moved.add (file.getFileName());
        moved.sort (false);
        moved.add (descriptorName);
        descriptor.deleteFile();
    }
    for (const auto& name : moved)
    {
        const auto target = options.folder.getChildFile (name);
        if (std::rename (scratch.getChildFile (name).getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        {
            GrwTool::printCannot (toolName, "write", target, errno == EISDIR ? juce::String ("it is a folder") : juce::String (std::strerror (errno)));
            return GrwTool::exitFailure;
        }
    }

    for (const auto& fault : faults)
        std::printf ("Repaired %s: it was %s\n", options.folder.getChildFile (fault.fileName).getFullPathName().toRawUTF8(),
                     fault.why.toRawUTF8());
    if (! sameLibrary)
        std::printf ("Wrote the rest of the library in %s again too: its descriptor differs from what this generator makes\n",
                     options.folder.getFullPathName().toRawUTF8());
    return GrwTool::exitOk;
}
} // namespace

int main (int argc, char** argv)
{
    demolibrary::Options options;
    options.dbName = LocalAppInfo::getInstance().getDefaultDBName();
    bool onlyIfMissing = false;

    GrwTool::CommandLine commandLine (toolName, "Synthesises the demo nine-string guitar library: its descriptor and packed sample files.");
    commandLine.addFile ("--out", "FOLDER", options.folder, "folder to write into (default: the sample folder of the settings)");
    commandLine.addText ("--name", "DBNAME", options.dbName,
                         "database name (default: " + options.dbName + "); the files are named after it");
    commandLine.addFlag ("--if-missing", onlyIfMissing,
                         "leave a whole library as it is; make only its missing or damaged files again");
    commandLine.addFlag ("--small", options.small,
                         "a smaller library for tests: one velocity layer and one round robin per note, effects at note 0");
    const auto outcome = commandLine.parse (argc, argv);
    if (outcome != GrwTool::CommandLine::Outcome::run)
        return GrwTool::CommandLine::exitCodeFor (outcome);

    if (GrwFiles::sanitiseFileName (options.dbName) != options.dbName)
    {
        return GrwTool::CommandLine::exitCodeFor (
            commandLine.usageError ("--name " + options.dbName + ": the files are named after it, so it cannot be empty, \".\", \"..\" or hold '/'"));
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

    if (const auto why = GrwTool::createFolder (options.folder); why.isNotEmpty())
    {
        GrwTool::printCannot (toolName, "create", options.folder, why);
        return GrwTool::exitFailure;
    }

    // A library is left as it is when it is whole; otherwise the files it lacks or that are
    // damaged are made again.
    if (onlyIfMissing)
    {
        const auto check = demolibrary::checkLibrary (options.folder, options.dbName);
        if (check.whole())
        {
            std::printf ("The sample library is already in %s\n", options.folder.getFullPathName().toRawUTF8());
            return GrwTool::exitOk;
        }
        if (check.descriptorFault.isEmpty())
            return repair (options, check.faults);
        // Without a descriptor that reads, nothing tells which files are fine: all are made again.
        const auto descriptor = options.folder.getChildFile (VKLibraryDescriptor::fileNameFor (options.dbName));
        if (descriptor.exists())
            std::printf ("Repairing the sample library whole: %s is %s\n", descriptor.getFullPathName().toRawUTF8(),
                         check.descriptorFault.toRawUTF8());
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
