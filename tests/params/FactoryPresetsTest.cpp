/*
 * Writes the factory presets into a temporary tree with one folder per preset kind, then checks
 * how many presets each kind has. Each preset is then parsed and loaded through the preset manager
 * for its kind. A second write must write nothing and leave a user's edited file as it is.
 */
#include "params/FactoryPresets.h"
#include "params/KORParameterList.h"

#include "core/XmlFiles.h"

#include <gtest/gtest.h>

TEST (FactoryPresets, WrittenOnceLoadableAndNeverOverwritten)
{
    const auto out = juce::File::createTempFile ("factory");
    // Each kind's folder is named by the kind's numeric value under the temporary path, so write
    // and the loading loop below find the same files.
    const auto folderOf = [&out] (PresetType kind) { return out.getChildFile (juce::String ((int) kind)).getFullPathName(); };
    juce::String error;
    const int written = GrwFactoryPresets::write (folderOf, true, error);
    ASSERT_EQ (written, (int) GrwFactoryPresets::presets().size()) << error;

    // An amp preset per head and channel, one per effect, about a dozen whole sounds.
    int perKind[11] {};
    // The count is indexed by the kind's value, so every kind must be below 11.
    for (const auto& p : GrwFactoryPresets::presets())
        ++perKind[(int) p.kind];
    EXPECT_EQ (perKind[presetAmp], 10);
    for (int kind : { 1, 2, 3, 4 })
        EXPECT_EQ (perKind[kind], 1);
    EXPECT_GE (perKind[presetGlobal], 10);

    KORParameterList list (nullptr, nullptr, nullptr);
    for (const auto& p : GrwFactoryPresets::presets())
    {
        auto& m = *list.getPresetManager ((int) p.kind);
        // The file is expected under Factory, named after the preset, with the manager's first
        // extension.
        const auto file = juce::File (folderOf (p.kind)).getChildFile (juce::String ("Factory/") + p.name + "." + m.getExtensions()[0]);
        const auto document = GrwXml::parseComplete (file);
        ASSERT_NE (document, nullptr) << p.name;
        EXPECT_EQ (document->getStringAttribute ("Author"), "Vornak Sound");
        EXPECT_EQ (document->getStringAttribute ("Category"), p.category);
        // The manager's tree is rebuilt from the kind's folder and its list refreshed before
        // loadPreset is asked to load the file.
        m.fillTreeNode (m.root, folderOf (p.kind), false);
        m.refreshPresetList();
        EXPECT_TRUE (m.loadPreset (file.getFullPathName())) << p.name;
    }
    // The values a preset names are the values it loads.
    EXPECT_EQ (list.getParameter (list.findParameterIndex ("M-Fade In")), 3.0f);

    // A user's edited copy stays.
    const auto edited = juce::File (folderOf (presetComp)).getChildFile ("Factory").getChildFile ("Tight Rhythm Squeeze.fxcompstate");
    edited.replaceWithText ("<Compressor Author=\"me\"/>");
    // The files are already there, so the second write reports zero.
    EXPECT_EQ (GrwFactoryPresets::write (folderOf, true, error), 0);
    EXPECT_EQ (edited.loadFileAsString(), "<Compressor Author=\"me\"/>");
    out.deleteRecursively();
}
