#include "base/Installation.h"

#include "base/AtomicFile.h"
#include "base/GrwLog.h"
#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace GrwInstall
{
namespace
{
using KeyValues = std::initializer_list<std::pair<const char*, juce::String>>;

juce::String quotedPath (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

// Makes the folder and the parents it lacks, top down. A folder another process made meanwhile
// is as good as one made here.
bool ensureFolder (const juce::File& folder, juce::String& errorText)
{
    if (folder.isDirectory())
        return true;

    const auto parent = folder.getParentDirectory();
    if (parent != folder && ! ensureFolder (parent, errorText))
        return false;

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) != 0 && errno != EEXIST)
    {
        errorText = "Cannot create the folder " + quotedPath (folder) + ": " + juce::String (std::strerror (errno));
        return false;
    }

    if (folder.isDirectory())
        return true;

    errorText = "Cannot create the folder " + quotedPath (folder) + ": a file is in the way";
    return false;
}

// Writes a property list of string values, unless something already exists at the path. The text
// is written whole under a temporary name of its own first and then linked to the settings file's
// name, which fails when the name is taken: a reader never meets half a file, and a file another
// thread or process put there first is left as it is.
bool ensureSettingsFile (const juce::File& file, KeyValues values, juce::String& errorText)
{
    if (file.existsAsFile())
        return true;

    // (A file another thread or process creates between these two looks is no folder.)
    if (file.isDirectory())
    {
        errorText = "Cannot create the settings file " + quotedPath (file) + ": a folder is in the way";
        return false;
    }

    juce::XmlElement plist ("plist");
    plist.setAttribute ("version", "1.0");
    auto* dict = plist.createNewChildElement ("dict");

    for (const auto& [key, value] : values)
    {
        dict->createNewChildElement ("key")->addTextElement (key);
        dict->createNewChildElement ("string")->addTextElement (value);
    }

    // Same format as the settings store writes: default header and "\r\n" line ends.
    const auto text = plist.toString (juce::XmlElement::TextFormat());
    GrwFiles::AtomicFileWriter writer (file);
    if (auto stream = writer.createStream())
        stream->write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto failure = writer.commitUnlessTaken();
    if (failure.isEmpty() || (writer.targetWasTaken() && file.existsAsFile()))
        return true;

    // The writer's reason names its temporary file or the target; the message names the target.
    errorText = "Cannot create the settings file " + quotedPath (file) + ": "
              + (writer.targetWasTaken() ? juce::String ("a folder is in the way") : failure.fromLastOccurrenceOf (": ", false, false));
    return false;
}
} // namespace

bool ensureUserFolders (juce::String& errorText)
{
    const auto& info = LocalAppInfo::getInstance();
    const juce::String product (info.getAppName());
    const juce::File maker (info.getVKPath());
    const juce::File samples = maker.getChildFile ("Samples");
    const auto infoFile = VKProperty::getSettingsFile ("info", product);
    const auto instFile = VKProperty::getSettingsFile ("inst", product);

    const juce::File folders[] = {
        juce::File (info.getRootPath()),
        juce::File (info.getPresetsPath()),
        juce::File (info.getTunePath()),
        juce::File (info.getLocalisationPath()),
        infoFile.getParentDirectory(),
        juce::File (info.getRiffPath()),
        juce::File (info.getPatternPath()),
        juce::File (info.getChordPath()),
        juce::File (info.getTabPath()),
        samples,
    };

    for (const auto& folder : folders)
        if (! ensureFolder (folder, errorText))
            return false;

    if (! ensureSettingsFile (instFile, { { "InstDir", samples.getFullPathName() } }, errorText))
        return false;

    return ensureSettingsFile (infoFile,
                               { { "BufSize", juce::String (kDefaultStreamBufferSize) },
                                 { "HasCmInst", "0" },
                                 { "PurgeAtStart", "0" },
                                 { "Version", "3.5.0" },
                                 { "Language", "English" },
                                 { "midiOut", "false" },
                                 { "TooltipEnabled", "true" } },
                               errorText);
}

bool setUpOnFirstUse()
{
    // Never destroyed: an instance may still be made while the process ends.
    static auto* lock = new std::mutex();
    static auto* lastReported = new juce::String();

    const std::lock_guard<std::mutex> hold (*lock);
    juce::String errorText;
    if (ensureUserFolders (errorText))
    {
        lastReported->clear();
        return true;
    }

    if (errorText != *lastReported)
        GrwLog::error (errorText);
    *lastReported = errorText;
    return false;
}
} // namespace GrwInstall
