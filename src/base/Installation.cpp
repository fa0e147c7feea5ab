#include "base/Installation.h"

#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"

#include <initializer_list>
#include <utility>

namespace GrwInstall
{
namespace
{
using KeyValues = std::initializer_list<std::pair<const char*, juce::String>>;

bool ensureFolder (const juce::File& folder, juce::String& errorText)
{
    if (folder.isDirectory())
        return true;

    const auto result = folder.createDirectory();

    if (result.wasOk() && folder.isDirectory())
        return true;

    errorText = "Cannot create the folder \"" + folder.getFullPathName() + "\""
              + (result.failed() ? ": " + result.getErrorMessage() : juce::String());
    return false;
}

// Writes a property list of string values, unless something already exists at the path.
bool ensureSettingsFile (const juce::File& file, KeyValues values, juce::String& errorText)
{
    if (file.existsAsFile())
        return true;

    if (file.exists())
    {
        errorText = "Cannot create the settings file \"" + file.getFullPathName() + "\": a folder is in the way";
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
    if (! plist.writeTo (file, juce::XmlElement::TextFormat()))
    {
        errorText = "Cannot write the settings file \"" + file.getFullPathName() + "\"";
        return false;
    }

    return true;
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
} // namespace GrwInstall
