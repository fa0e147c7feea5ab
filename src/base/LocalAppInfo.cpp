#include "base/LocalAppInfo.h"

#include <cstdlib>

namespace
{
constexpr const char* appFolderName = "GRW";

juce::String environmentValue (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

// An XDG base folder, or the given default under the home folder when the variable is unset,
// empty or relative (relative values are invalid by the XDG rules).
juce::File xdgBaseFolder (const char* variable, const char* defaultBelowHome)
{
    const auto value = environmentValue (variable);

    if (value.startsWithChar ('/'))
        return juce::File (value);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (defaultBelowHome);
}

juce::File grwHomeFolder()
{
    const auto value = environmentValue ("GRW_HOME");

    if (value.isEmpty())
        return {};

    // getChildFile keeps absolute values and anchors relative ones at the working folder.
    return juce::File::getCurrentWorkingDirectory().getChildFile (value);
}

// Read from the environment on every call, not cached at construction, because tests point
// GRW_HOME at a temporary folder after the object may already exist.
juce::File makerFolder()
{
    const auto home = grwHomeFolder();

    if (home != juce::File())
        return home;

    return xdgBaseFolder ("XDG_DATA_HOME", ".local/share").getChildFile (LocalAppInfo::makerFolderName);
}

juce::String makerPath (const char* relative)
{
    return makerFolder().getChildFile (relative).getFullPathName();
}

juce::String rootPath (const char* relative)
{
    return makerFolder().getChildFile (appFolderName).getChildFile (relative).getFullPathName();
}
} // namespace

LocalAppInfo& LocalAppInfo::getInstance()
{
    static LocalAppInfo instance;
    return instance;
}

std::string LocalAppInfo::getAppName() const { return appFolderName; }
int LocalAppInfo::getInstNumChnls() const { return 1; }
std::string LocalAppInfo::getDefaultDBName() const { return getSupportedDBName (0); }
int LocalAppInfo::getNumSupportedDB() const { return 1; }
std::string LocalAppInfo::getCommonDBName() const { return getAppName() + "Cm"; }

std::string LocalAppInfo::getSupportedDBName (int index) const
{
    return index == 0 ? "GRWBg" : "Error";
}

juce::String LocalAppInfo::getVKPath() const { return makerFolder().getFullPathName(); }
juce::String LocalAppInfo::getRootPath() const { return rootPath (""); }
juce::String LocalAppInfo::getPresetsPath() const { return rootPath ("Presets"); }
juce::String LocalAppInfo::getTunePath() const { return rootPath ("Tune"); }
juce::String LocalAppInfo::getLocalisationPath() const { return rootPath ("Localisation"); }
juce::String LocalAppInfo::getRiffPath() const { return makerPath ("Riffs/Guitar"); }
juce::String LocalAppInfo::getPatternPath() const { return makerPath ("Strum Patterns"); }
juce::String LocalAppInfo::getChordPath() const { return makerPath ("Metal Chord Banks"); }
juce::String LocalAppInfo::getTabPath() const { return makerPath ("Tabs/Guitar"); }

std::vector<int> LocalAppInfo::getExtIndices() const { return {}; }

juce::String LocalAppInfo::getTableCachePath() const
{
    const auto home = grwHomeFolder();

    if (home != juce::File())
        return home.getChildFile ("Table").getFullPathName();

    return xdgBaseFolder ("XDG_CACHE_HOME", ".cache").getChildFile (makerFolderName)
                                                      .getChildFile ("Table")
                                                      .getFullPathName();
}
