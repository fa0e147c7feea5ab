#pragma once

#include "gui/lookandfeel/WhiteComponent.h"
#include "params/VKPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_map>

class KORParameterList;
class VKInstrument;
class VKSimpleComboBox;
class FXClickButton;
class FXClickTextButton;
class FXImageButton;
class FXLabelWhite;

// The white pop-up in which the user names a preset, gives author and category and saves it into
// the library of its kind. It checks the name, builds the path, asks before replacing a file and
// hands the path to the kind's savePreset; a successful save hides it and tells its listener.
class PresetSaveDialog : public WhiteComponent, public juce::Button::Listener, public juce::ChangeBroadcaster
{
public:
    PresetSaveDialog (juce::ChangeListener* listener, KORParameterList* list, PresetType kind);
    ~PresetSaveDialog() override;

    void buttonClicked (juce::Button*) override;
    // Writes the preset to `path` and registers it with the library; true when written.
    virtual bool savePreset (const juce::String& path) = 0;

    // Why a name cannot be used ("" when it can).
    static juce::String nameProblem (const juce::String& name);
    // The dialog's title for a library (by its folder name): "Save Preset", "Save Delay Preset".
    static juce::String titleFor (const juce::String& library);
    // Writes a preset document the way every preset file is written; true when written.
    static bool writeDocument (const juce::XmlElement& document, const juce::String& path);

    // The common texts and the title of the dialogs of this family.
    void paintCommon (juce::Graphics&);
    void layoutCommon();

    juce::String title;
    std::unique_ptr<FXClickTextButton> browseButton;
    std::unique_ptr<FXClickTextButton> saveButton;
    std::unique_ptr<VKSimpleComboBox> categoryBox;
    std::unique_ptr<FXLabelWhite> authorLabel;
    std::unique_ptr<FXLabelWhite> nameLabel;
    std::unique_ptr<FXClickButton> closeButton;
    VKPresetManager* manager = nullptr;
    KORParameterList* paramList;
    PresetType presetType;
    juce::String fileFilter;
    juce::String folderPath;
    std::unique_ptr<FXImageButton> titleIcon;
    juce::String presetPath;

private:
    void save();
    void browse();
};

// Effect (kinds 1-4) and amp (10) presets.
class FXPresetSaveDialog : public PresetSaveDialog
{
public:
    FXPresetSaveDialog (juce::ChangeListener* listener, KORParameterList* list, PresetType kind);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool savePreset (const juce::String& path) override;

    // The document of the kind from the list's current values, with its metadata.
    static std::unique_ptr<juce::XmlElement> buildDocument (KORParameterList& list, PresetType kind,
                                                            const juce::String& author, const juce::String& category);
};

// Whole-instrument presets, with distortion style, playing type and the sample library's name.
class GlobalPresetSaveDialog : public PresetSaveDialog
{
public:
    GlobalPresetSaveDialog (juce::ChangeListener* listener, KORParameterList* list, VKInstrument* instrument);
    ~GlobalPresetSaveDialog() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool savePreset (const juce::String& path) override;

    // The display name of the sample library of a database ("GRWBg" gives "Bridge"); empty for
    // an unknown code.
    static juce::String libraryName (const juce::String& databaseName);

    static const juce::StringArray distStrings_;
    static const juce::StringArray typeStrings_;
    static const std::unordered_map<juce::String, juce::String> dbTypeMap_;

    VKInstrument* instrument;
    std::unique_ptr<VKSimpleComboBox> distBox;
    std::unique_ptr<VKSimpleComboBox> typeBox;
};
