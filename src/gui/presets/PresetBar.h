#pragma once

#include "gui/lookandfeel/WhiteComponent.h"
#include "params/VKPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KORParameterList;
class VKInstrument;
class VKSample;
class FXClickButton;
class FXClickTextButton;
class PresetContent;
class PresetSaveDialog;

// The four-control preset strip: previous, the current name (a button), next and save. Dark for
// the pages' bars (240 x 26), white for the tune-file bar (290 x 26).
class PresetComponentBase : public juce::Component, public juce::Button::Listener
{
public:
    PresetComponentBase (KORParameterList* list, PresetType kind, VKInstrument* instrument, bool whiteSkin);
    ~PresetComponentBase() override;

    void resized() override;

    // Shows `name` on the name button (repainted only when it changed).
    void showName (const juce::String& name);
    // The name a bar shows for its manager's current preset: "Default" before any preset file.
    static juce::String shownName (const VKPresetManager& manager);

    std::unique_ptr<FXClickButton> prevButton;
    std::unique_ptr<FXClickButton> nextButton;
    std::unique_ptr<FXClickButton> saveButton;
    std::unique_ptr<FXClickTextButton> nameButton;
    bool whiteSkin;
    PresetType presetType;
    KORParameterList* parameterList;
    VKPresetManager* manager = nullptr;
};

// The pop-up window holding the browser of one preset kind.
class VKPresetLoadingWindow : public VKWindowWhite, public juce::ChangeBroadcaster
{
public:
    VKPresetLoadingWindow (juce::ChangeListener* listener, KORParameterList* list, PresetType kind);
    ~VKPresetLoadingWindow() override;

    std::unique_ptr<PresetContent> content;
};

// The preset bar of the header (kind 0), the amp page (10) and the effect pages (1-4): steps
// through the kind's presets, opens its browser window and its save dialog.
class PresetComponent : public PresetComponentBase, public juce::ChangeListener
{
public:
    PresetComponent (KORParameterList* list, int kind, VKInstrument* instrument);
    ~PresetComponent() override;

    void buttonClicked (juce::Button*) override;
    void buttonClickedWithManager (juce::Button*);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Centres a pop-up on the main display's user area.
    static void centreOnMainDisplay (juce::Component&);

    std::unique_ptr<PresetSaveDialog> saveDialog;
    std::unique_ptr<VKPresetLoadingWindow> loadingWindow;
    VKInstrument* instrument;
};

// The tune-file manager of the instrument's sample database, or null when the database is not
// one the product supports.
VKPresetManager* getTuneFileManager (KORParameterList* list, VKInstrument* instrument);

// The sample editor's tune-file bar: shows the tune file in use ("*" while edits are unsaved),
// steps through the database's tune files, loads one from a chooser and saves a new one.
class SamplesComponent : public PresetComponentBase, public juce::ChangeBroadcaster
{
public:
    SamplesComponent (KORParameterList* list, VKInstrument* instrument, juce::ChangeListener* listener);
    ~SamplesComponent() override;

    void buttonClicked (juce::Button*) override;
    // Applies a tune file and refreshes the sample list; false for a missing file or no samples.
    bool loadPreset (const juce::String& path);
    void updateDisplayedPresetName();

    // The name shown for a tune-file path and saved flag.
    static juce::String displayName (const juce::String& tunePath, bool saved);

    VKInstrument* instrument;
    std::vector<VKSample*> samples;

private:
    juce::String databaseName() const;
    juce::StringArray databaseNames() const;
    // Asks before unsaved edits are dropped; true to go on.
    bool mayDropEdits() const;
    juce::File chooserStart() const;
    void step (bool forwards);
};
