#pragma once

#include "gui/riff/VKBendMap.h"
#include "gui/riff/VKRiffMapV2.h"
#include "gui/riff/VKRiffViewerV2.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class FXClickButton;
class FXComboBox;
class FXStateButton;
class KORParameterList;
class VKExportClickButton;
class VKLabel;
class VKPluginController;
class VKPluginExtAPI;
class VKPopUpClickButtonV1;
class VKRadioButton;
class VKRiffDicePanelV3;
class VKRiffLoadWindowV1;
class VKRiffSaveWindowV1;
class VKRiffer;
class VKTextSlider;
struct VKRadioButtonManager;

// The riff page: the note grid in its viewer, the note-attribute editors of the selected note
// above it, the riff-length controls below, and the toolbar along the bottom (export drag, file and
// edit menus, the six tools, audition and metronome, insert velocity, dice, legato and restrict,
// play and sync, tempo, time signature and quantize).
class VKRiffPanelV3 : public juce::Component,
                      public juce::ChangeListener,
                      public juce::Button::Listener,
                      public juce::Slider::Listener,
                      public juce::ComboBox::Listener
{
public:
    enum FileOperation
    {
        NewFile = 1,
        LoadFile,
        SaveFile,
        SaveFileAs,
        ImportMidi,
        ExportMidi
    };

    static const juce::StringArray fileMenuItem_;

    VKRiffPanelV3 (VKRiffer& riffer, VKPluginExtAPI* extAPI, KORParameterList* parameterList, VKPluginController* controller,
                   juce::AudioProcessorEditor* editor);
    ~VKRiffPanelV3() override;

    // The riff's name as the page's title shows it.
    static juce::String titleOf (const juce::String& riffName);
    // A tempo as the toolbar shows it: "120 BPM".
    static juce::String tempoText (int bpm);
    // Where the word after the measure count ("Measures") stands: under the count, clear of the
    // jump buttons that take the row to its right.
    juce::Rectangle<int> measuresCaptionArea() const;
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void updateControlsStatus (bool playing);
    void onRiffStrumClicked (VKRiffNote*) {}
    void checkMapStatus();
    void riffChanged();
    void syncChanged();
    void onNumMeasuresChanged();
    void fileOperation (int op);
    // The save-as window's modal callback; no page when the page is gone (result 0 then).
    static void riffSaved (int result, VKRiffPanelV3* page);

    // Calls the window makes.
    void showTempo (int bpm);
    void refreshPlayingPosition();
    void setPopupsOnTop (bool onTop);

    // The selection classes the note editors follow.
    enum class SelectionClass
    {
        nothing,
        stringNote,
        coveredStringNote,
        fxNote,
        strumNote
    };
    SelectionClass classifySelection() const;

    // Modal questions, messages and file choices; the framework's boxes and choosers unless a
    // test replaces them. `ask` answers true for its confirming button (`confirm`: "Yes", "Discard").
    std::function<bool (const juce::String& message, const juce::String& confirm)> ask;
    std::function<void (const juce::String& message)> tell;
    std::function<juce::File (const juce::String& title, const juce::File& initial, bool save)> chooseFile;

    juce::Image backgroundImage, separatorImage;
    std::unique_ptr<VKLabel> riffNameLabel;
    std::unique_ptr<juce::ImageComponent> pitchIcon, velocityIcon, offVelocityIcon, strumTimeIcon, vibratoIcon, bendIcon,
        durationIcon, expressionIcon, insertVelocityIcon, bpmIcon;
    std::unique_ptr<FXComboBox> notePitchBox, strumDirectionBox, noteArticulationBox, fxNoteBox, noteLegatoBox,
        noteBendTypeBox, chordRootBox, chordTypeBox, chordPosBox, timeSignatureBox, quantizeBox;
    std::unique_ptr<VKTextSlider> expressionPositionSlider, noteVelocitySlider, noteOffVelocitySlider, strumTimeSlider,
        noteVibratoRangeSlider, noteDurationSlider, measuresSlider, insertVelocitySlider, riffBpmSlider;
    std::unique_ptr<FXClickButton> openBendEditorButton, fixVelocityButton, diceButton, legatoButton, restrictButton;
    std::unique_ptr<VKRadioButtonManager> measureButtonGroup;
    std::array<std::unique_ptr<VKRadioButton>, 17> measureButtons;
    std::unique_ptr<VKExportClickButton> exportButton;
    std::unique_ptr<juce::PopupMenu> fileMenu;
    std::unique_ptr<VKPopUpClickButtonV1> fileButton, editButton;
    std::array<std::unique_ptr<FXStateButton>, 6> toolButtons;
    std::unique_ptr<FXStateButton> feedbackButton, metronomeButton, playButton, syncButton;
    std::unique_ptr<VKLabel> hostBpmLabel;
    // What the strum note's three chord boxes hold: root, chord type and voicing.
    std::array<std::unique_ptr<juce::Label>, 3> chordCaptions;
    std::unique_ptr<VKRiffViewerV2> viewer;
    VKRiffMapV2* map = nullptr;

    std::unique_ptr<VKBendMap> bendEditor;
    std::unique_ptr<VKRiffDicePanelV3> dicePanel;
    std::unique_ptr<VKRiffLoadWindowV1> riffLoadWindow;
    std::unique_ptr<VKRiffSaveWindowV1> riffSaveWindow;
    int visibleMeasureButtons = 0;

    VKRiffer& riffer;
    VKPluginExtAPI* extAPI;
    KORParameterList* parameterList;
    VKPluginController* controller;

private:
    void pushPlayMessage (int kind);
    VKBendMap::NoteSource noteSourceFor (const VKRiffNote& n);
    bool askUnsaved();
    void applyQuantize (int q);
    void saveRiffInPlace();
    void showLoadWindow();
    void showSaveWindow();
    // Reads the riff file the load window's user opened; a file that does not parse changes nothing.
    void loadChosenRiff();
    void importMidi();
    void exportMidi();

    juce::String fileMenuTexts[7];
    bool popupsOnTop = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VKRiffPanelV3)
};
