#include "DemoLibrary.h"

#include "core/Installation.h"
#include "core/LocalAppInfo.h"
#include "core/VKProperty.h"

#include <iostream>

// grw-gen-library [--out FOLDER] [--name DBNAME] [--if-missing]
// Writes the demo library into FOLDER under DBNAME (default: the product's default database).
// Without --out it installs the product's folders and writes into the sample folder the
// settings name ("InstDir"); --if-missing leaves an existing library alone.
int main (int argc, char** argv)
{
    demolibrary::Options options;
    options.dbName = LocalAppInfo::getInstance().getDefaultDBName();
    bool haveFolder = false, onlyIfMissing = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--out" && i + 1 < argc)
        {
            options.folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
            haveFolder = true;
        }
        else if (arg == "--name" && i + 1 < argc)
            options.dbName = argv[++i];
        else if (arg == "--if-missing")
            onlyIfMissing = true;
        else
        {
            std::cerr << "usage: grw-gen-library [--out FOLDER] [--name DBNAME] [--if-missing]\n";
            return 2;
        }
    }

    if (! haveFolder)
    {
        juce::String error;
        if (! GrwInstall::ensureUserFolders (error))
        {
            std::cerr << "grw-gen-library: " << error << "\n";
            return 1;
        }
        const auto instDir = VKProperty::readKey ("inst", juce::String (LocalAppInfo::getInstance().getAppName()), "InstDir").toString();
        if (! juce::File::isAbsolutePath (instDir))
        {
            std::cerr << "grw-gen-library: the sample folder setting \"InstDir\" is not readable\n";
            return 1;
        }
        options.folder = juce::File (instDir);
    }

    if (onlyIfMissing && options.folder.getChildFile (options.dbName + "_DBConfig.cf").existsAsFile())
    {
        std::cout << "The sample library is already in " << options.folder.getFullPathName() << "\n";
        return 0;
    }

    const auto result = demolibrary::generate (options);
    if (! result.ok)
    {
        std::cerr << "grw-gen-library: " << result.error << "\n";
        return 1;
    }
    std::cout << "Wrote " << result.numRecords << " samples, " << result.bytesWritten / (1024 * 1024) << " MiB, to "
              << options.folder.getFullPathName() << "\n";
    return 0;
}
