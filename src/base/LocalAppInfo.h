#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// What every part of the plug-in asks about the product it belongs to: names, sample databases
// and folders. The declaration order of the virtual operations is part of the interface.
class VKAppInfo
{
public:
    virtual std::string getAppName() const = 0;
    virtual int getInstNumChnls() const = 0;
    virtual std::string getDefaultDBName() const = 0;
    virtual int getNumSupportedDB() const = 0;
    virtual std::string getCommonDBName() const = 0;
    virtual std::string getSupportedDBName (int index) const = 0;
    virtual ~VKAppInfo() = default;
    virtual juce::String getPresetsPath() const = 0;
    virtual juce::String getTunePath() const = 0;
    virtual juce::String getLocalisationPath() const = 0;
    virtual juce::String getRootPath() const = 0;
    virtual juce::String getRiffPath() const = 0;
    virtual juce::String getPatternPath() const = 0;
    virtual juce::String getChordPath() const = 0;
    virtual juce::String getTabPath() const = 0;
    virtual juce::String getVKPath() const = 0;
    virtual std::vector<int> getExtIndices() const = 0;
};

// The process-wide product information of this instrument. All paths are absolute, use "/" and
// have no trailing separator; no getter creates a folder.
//
// On Linux the maker folder is $GRW_HOME when that is set and non-empty, else
// "$XDG_DATA_HOME/Vornak Sound" (XDG_DATA_HOME defaulting to ~/.local/share).
class LocalAppInfo final : public VKAppInfo
{
public:
    static LocalAppInfo& getInstance();

    std::string getAppName() const override;
    int getInstNumChnls() const override;
    std::string getDefaultDBName() const override;
    int getNumSupportedDB() const override;
    std::string getCommonDBName() const override;
    std::string getSupportedDBName (int index) const override;
    juce::String getPresetsPath() const override;
    juce::String getTunePath() const override;
    juce::String getLocalisationPath() const override;
    juce::String getRootPath() const override;
    juce::String getRiffPath() const override;
    juce::String getPatternPath() const override;
    juce::String getChordPath() const override;
    juce::String getTabPath() const override;
    juce::String getVKPath() const override;
    std::vector<int> getExtIndices() const override;

    // Machine-local cache for generated tables: $GRW_HOME/Table when GRW_HOME is set, else
    // "$XDG_CACHE_HOME/Vornak Sound/Table" (XDG_CACHE_HOME defaulting to ~/.cache).
    juce::String getTableCachePath() const;

    static constexpr const char* makerFolderName = "Vornak Sound";

private:
    LocalAppInfo() = default;
    JUCE_DECLARE_NON_COPYABLE (LocalAppInfo)
};
