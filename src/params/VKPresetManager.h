#pragma once

#include "params/FileTreeNode.h"
#include "params/PresetInfo.h"
#include "performance/VKMusicTables.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class VKParameterList;

enum PresetType : int
{
    presetGlobal = 0,
    presetComp = 1,
    presetEcho = 2,
    presetEQ = 3,
    presetReverb = 4,
    presetAllFx = 5, // no library of its own
    presetTune = 6,
    presetChord = 7,
    presetPattern = 8,
    presetRiff = 9,
    presetAmp = 10
};

// The preset library of one kind: its folder (from the settings or a default), the sorted tree
// of its sub-folders and preset files, the flat list of those files in tree order and the current
// preset. Changes are announced to the preset browser as text messages:
// "0" current preset, "1:path" file added, "3:path" file re-read, "4:folder" folder content
// changed by a move, "5:folder" folder added.
class VKPresetManager : public juce::ActionBroadcaster
{
public:
    VKPresetManager (VKParameterList* list, const juce::String& defaultAuthor, const juce::String& displayName,
                     const juce::String& patterns, PresetType type);
    ~VKPresetManager() override;

    // Settings key (section "info") of each kind's folder; kind 5 has none.
    static const std::map<int, std::string> presetPathMap_;

    // The folder used when the settings hold none for this kind.
    static juce::String getDefaultFolder (PresetType type, const juce::String& extension);

    void fillTreeNode (FileTreeNode& node, const juce::String& folderPath, bool filesOnly);
    void refreshPresetList();
    void fillPresetList (const FileTreeNode& node);
    bool isWantedFile (const juce::File& file) const;
    static void updatePresetInfo (PresetInfo& info, const juce::File& file);

    void usePreset (int index, bool notify);
    void usePreset (const juce::String& path, bool notify);
    PresetInfo getCurrentPresetInfo() const;
    std::pair<int, juce::String> getNextPreset() const;
    std::pair<int, juce::String> getPrevPreset() const;
    std::vector<PresetInfo> getPresets (const juce::String& folder);
    std::pair<int, FileTreeNode*> findTreeNode (const juce::String& folder);
    void refreshContent();
    void fileCreated (const juce::File& file);
    void moveFiles (const juce::StringArray& paths, const juce::String& destFolder);
    // Copies the existing wanted files among `paths` into `destFolder` (a folder of the library);
    // a file of the same name there is replaced only when `mayReplace` agrees. The sources stay.
    // Rescans that folder and sends "4:" + destFolder. Returns the number of files copied.
    int copyFiles (const juce::StringArray& paths, const juce::String& destFolder,
                   const std::function<bool (const juce::File& existing)>& mayReplace);
    bool loadPreset (const juce::String& path);
    bool loadGlobalPreset (const juce::String& path);

    PresetType getPresetType() const { return presetType; }
    const juce::StringArray& getExtensions() const { return extensions; }
    // Path of the current preset record.
    const juce::String& getCurrentPreset() const { return currentPreset.path; }

    VKParameterList* parameterList = nullptr;
    juce::String displayName;
    int currentIndex = -1;
    PresetInfo currentPreset;
    FileTreeNode root;
    juce::String patternString;
    juce::StringArray extensions;
    std::vector<PresetInfo> presetList;
    PresetType presetType;
    juce::String defaultAuthor;

private:
    void fillTreeNode (FileTreeNode& node, const juce::String& folderPath, bool filesOnly,
                       std::vector<std::string>& ancestry);
    void copyToCurrent (const PresetInfo& info);
    // Whether `folder` is the library folder or lies below it.
    bool isInLibrary (const juce::String& folder) const;
    // `folder` relative to the library folder; call only when isInLibrary is true.
    juce::String relativeToRoot (const juce::String& folder) const;
};
