#pragma once

#include "gui/lookandfeel/WhiteComponent.h"
#include "gui/presets/PresetContent.h"
#include "gui/presets/PresetSaveDialog.h"

#include <memory>

struct VKRiff;

// The riff library's table: the preset browser with the riff columns (key, quantize, signature,
// tempo, type) and Signature and Type filters beside the category filter. Opening a row only
// records the chosen file; the riff page reads it and takes it over when it parses.
class RiffPresetContent : public PresetContent
{
public:
    RiffPresetContent (juce::Component* owner, KORParameterList* list, VKPresetManager& manager);
    ~RiffPresetContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void loadPreset (const PresetInfo& info) override;
    int getRatingColumnID() const override { return 4; }
    bool passesFilters (const PresetInfo& p) const override;

    std::unique_ptr<VKSimpleComboBox> signatureBox;
    std::unique_ptr<VKSimpleComboBox> typeBox;

    // The file of the last opened row and its name.
    PresetInfo chosen;
};

// The desktop window around the riff table. It broadcasts when the user opens a row.
class VKRiffLoadWindowV1 : public VKWindowWhite, public juce::ChangeBroadcaster
{
public:
    VKRiffLoadWindowV1 (juce::ChangeListener* listener, KORParameterList* list);
    ~VKRiffLoadWindowV1() override;

    // Rescans the library, refills the table and reselects the current riff's folder.
    void refresh();

    std::unique_ptr<RiffPresetContent> riffContent;
};

// The save-as window of the edited riff: the preset save dialog with the riff's tempo,
// signature, quantize, key, type and chord. The riff takes the new name, folder and fields only
// once its file is written; only then does the window end its modal state with 1.
class VKRiffSaveWindowV1 : public PresetSaveDialog
{
public:
    VKRiffSaveWindowV1 (KORParameterList* list, VKRiff* riff, int timeSignature, int quantize, int tempo);
    ~VKRiffSaveWindowV1() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool savePreset (const juce::String& path) override;

    // A tempo text as a number: leading blanks, a sign, the leading digits; 0 without digits.
    static int tempoFromText (const juce::String& text);
    // The tempo a text stores: a riff reader takes only tempos of 1 to 300 (the riff BPM
    // control's range), so a text outside it, or none, is brought into it.
    static int storedTempo (const juce::String& text);

    std::unique_ptr<VKSimpleComboBox> quantizeBox;
    std::unique_ptr<VKSimpleComboBox> signatureBox;
    std::unique_ptr<VKSimpleComboBox> keyBox;
    std::unique_ptr<VKSimpleComboBox> typeBox;
    std::unique_ptr<FXLabelWhite> bpmLabel;
    std::unique_ptr<FXLabelWhite> chordLabel;
    VKRiff* editedRiff = nullptr;
};
