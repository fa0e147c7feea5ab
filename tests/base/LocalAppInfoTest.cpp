/*
 * Checks LocalAppInfo's fixed product values and how it derives folder paths from the environment.
 * ScopedEnv sets or removes a variable for one scope and restores the earlier value afterwards, so
 * cases can run one after another. Because one shared instance serves every case, the tests depend
 * on the getters reading the environment on each call. The maker folder comes from GRW_HOME when
 * it is set and non-empty, otherwise from XDG_DATA_HOME or HOME; the table cache comes from
 * XDG_CACHE_HOME or HOME. The getters only compute paths and create nothing.
 */
#include "base/LocalAppInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace
{
// Sets (or, with nullptr, unsets) an environment variable for the lifetime of the object.
class ScopedEnv
{
public:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    ScopedEnv (const char* variableName, const char* value) : name (variableName)
    {
        // saved stays empty when the variable was unset, and the destructor uses that to unset it
        // again rather than set it to an empty value.
        if (const char* old = std::getenv (name))
            saved = old;

        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnv()
    {
        if (saved)
            ::setenv (name, saved->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

// getInstance returns a reference to one shared object, so every test reads the same instance.
const auto& appInfo() { return LocalAppInfo::getInstance(); }

TEST (LocalAppInfo, ProductConstants)
{
    EXPECT_EQ (appInfo().getAppName(), "GRW");
    EXPECT_EQ (appInfo().getInstNumChnls(), 1);
    EXPECT_EQ (appInfo().getNumSupportedDB(), 1);
    EXPECT_EQ (appInfo().getDefaultDBName(), "GRWBg");
    EXPECT_EQ (appInfo().getCommonDBName(), "GRWCm");
    EXPECT_TRUE (appInfo().getExtIndices().empty());
}

TEST (LocalAppInfo, SupportedDatabaseNames)
{
    // Only index 0 is supported, in line with getNumSupportedDB returning 1; every other index,
    // negative ones included, yields "Error".
    const struct { int index; const char* name; } cases[] = {
        { 0, "GRWBg" }, { 1, "Error" }, { -1, "Error" }, { 2, "Error" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (appInfo().getSupportedDBName (c.index), c.name) << "index " << c.index;
}

TEST (LocalAppInfo, EveryCallerGetsTheSameObject)
{
    const LocalAppInfo* fromOtherThread = nullptr;
    // The address taken on another thread must equal the one taken on this thread.
    std::thread other ([&] { fromOtherThread = &LocalAppInfo::getInstance(); });
    other.join();

    EXPECT_EQ (&LocalAppInfo::getInstance(), fromOtherThread);
    EXPECT_EQ (&LocalAppInfo::getInstance(), &LocalAppInfo::getInstance());
}

TEST (LocalAppInfo, FolderLayoutBelowTheMakerFolder)
{
    ScopedEnv home ("GRW_HOME", "/srv/grw-home");

    using Getter = juce::String (LocalAppInfo::*)() const;
    // Member-function pointers let one loop check each getter against its expected path.
    const struct { const char* name; Getter getter; const char* path; } cases[] = {
        { "getVKPath",           &LocalAppInfo::getVKPath,           "/srv/grw-home" },
        { "getRootPath",         &LocalAppInfo::getRootPath,         "/srv/grw-home/GRW" },
        { "getPresetsPath",      &LocalAppInfo::getPresetsPath,      "/srv/grw-home/GRW/Presets" },
        { "getTunePath",         &LocalAppInfo::getTunePath,         "/srv/grw-home/GRW/Tune" },
        { "getLocalisationPath", &LocalAppInfo::getLocalisationPath, "/srv/grw-home/GRW/Localisation" },
        { "getRiffPath",         &LocalAppInfo::getRiffPath,         "/srv/grw-home/Riffs/Guitar" },
        { "getPatternPath",      &LocalAppInfo::getPatternPath,      "/srv/grw-home/Strum Patterns" },
        { "getChordPath",        &LocalAppInfo::getChordPath,        "/srv/grw-home/Metal Chord Banks" },
        { "getTabPath",          &LocalAppInfo::getTabPath,          "/srv/grw-home/Tabs/Guitar" },
    };

    for (const auto& c : cases)
        EXPECT_EQ ((appInfo().*c.getter)(), juce::String (c.path)) << c.name;
}

TEST (LocalAppInfo, MakerAndCacheFoldersFollowTheEnvironment)
{
    // nullptr unsets the variable.
    const struct
    {
        const char* label;
        const char* grwHome;
        const char* xdgData;
        const char* xdgCache;
        const char* home;
        // This is the expected getVKPath; getRootPath is this path plus "/GRW".
        const char* maker;
        // This is the expected getTableCachePath, which ends in a Table folder below the cache
        // folder.
        const char* cache;
    } cases[] = {
        { "GRW_HOME wins over XDG", "/opt/grw", "/xdg/data", "/xdg/cache", "/home/u",
          "/opt/grw", "/opt/grw/Table" },
        { "trailing separator dropped", "/opt/grw/", nullptr, nullptr, "/home/u",
          "/opt/grw", "/opt/grw/Table" },
        { "empty GRW_HOME counts as unset", "", "/xdg/data", "/xdg/cache", "/home/u",
          "/xdg/data/Vornak Sound", "/xdg/cache/Vornak Sound/Table" },
        { "XDG folders", nullptr, "/xdg/data", "/xdg/cache", "/home/u",
          "/xdg/data/Vornak Sound", "/xdg/cache/Vornak Sound/Table" },
        { "XDG defaults", nullptr, nullptr, nullptr, "/home/u",
          "/home/u/.local/share/Vornak Sound", "/home/u/.cache/Vornak Sound/Table" },
        { "empty XDG values", nullptr, "", "", "/home/u",
          "/home/u/.local/share/Vornak Sound", "/home/u/.cache/Vornak Sound/Table" },
        { "relative XDG values are invalid", nullptr, "data", "cache", "/home/u",
          "/home/u/.local/share/Vornak Sound", "/home/u/.cache/Vornak Sound/Table" },
    };

    for (const auto& c : cases)
    {
        // All four variables are set or unset in every case, so nothing leaks in from the previous
        // case or from the runner's environment. For example, in the relative-XDG case "data" is
        // rejected, and the maker path falls back to /home/u/.local/share.
        ScopedEnv grwHome ("GRW_HOME", c.grwHome);
        ScopedEnv xdgData ("XDG_DATA_HOME", c.xdgData);
        ScopedEnv xdgCache ("XDG_CACHE_HOME", c.xdgCache);
        ScopedEnv home ("HOME", c.home);

        EXPECT_EQ (appInfo().getVKPath(), juce::String (c.maker)) << c.label;
        EXPECT_EQ (appInfo().getRootPath(), juce::String (c.maker) + "/GRW") << c.label;
        EXPECT_EQ (appInfo().getTableCachePath(), juce::String (c.cache)) << c.label;
    }
}

TEST (LocalAppInfo, RelativeGrwHomeIsMadeAbsolute)
{
    ScopedEnv home ("GRW_HOME", "relative/grw");

    // A relative GRW_HOME is resolved against the current working directory.
    EXPECT_EQ (appInfo().getVKPath(),
               juce::File::getCurrentWorkingDirectory().getChildFile ("relative/grw").getFullPathName());
}

TEST (LocalAppInfo, GettersCreateNoFolder)
{
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("grw-no-folders-" + juce::String ((int) ::getpid()), {}, false);
    ScopedEnv home ("GRW_HOME", missing.getFullPathName().toRawUTF8());

    const auto& info = appInfo();
    for (const auto& path : { info.getVKPath(), info.getRootPath(), info.getPresetsPath(), info.getTunePath(),
                              info.getLocalisationPath(), info.getRiffPath(), info.getPatternPath(),
                              info.getChordPath(), info.getTabPath(), info.getTableCachePath() })
        EXPECT_FALSE (juce::File (path).exists()) << path;

    // Even the top folder named by GRW_HOME is not created.
    EXPECT_FALSE (missing.exists());
}
} // namespace
