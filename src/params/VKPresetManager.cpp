#include "params/VKPresetManager.h"
#include "params/KORParameterList.h"
#include "core/XmlFiles.h"

VKPresetManager::VKPresetManager (KORParameterList& l, int type, juce::StringArray exts)
    : list (l), presetType (type), extensions (std::move (exts))
{
}

bool VKPresetManager::loadPreset (const juce::String& path)
{
    const juce::File file (path);
    if (path.isEmpty() || ! file.existsAsFile())
        return false;

    auto root = GrwXml::parseComplete (file);
    if (root == nullptr)
        return false;

    if (presetType == 0)
        list.loadState (root.get());

    currentPreset = path;
    return true;
}
