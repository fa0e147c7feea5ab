#pragma once

#include "plugin/KRControllerView.h"
#include "plugin/PluginProcessor.h"
#include "gui/EditorGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FXPanelWrapped;
class KORFretBoard;
class KORMainPanel;
class PresetComponent;
class VKAmpPanel;
class VKKnob;
class VKLabel;
class VKRiffPanelV3;
class VKSampleEditorWindowV1;
class VKSettingsPanelV1;
class VKSpinner;
class VKStateButton;
class VKTabPanelV1;
class VKTextSlider;
class VKTuner;

// The tooltip window of the editor: one for all its children, switched off and on by the display
// settings without being rebuilt.
// The framework's tooltip window looks at the mouse eight times a second for as long as it exists.
// This one looks only while tips are on and until the mouse has been still for lookAfterStillMs
// (long enough for a tip to appear under a resting pointer); the next mouse event starts it again.
class GrwTooltipWindow : public juce::TooltipWindow
{
public:
    GrwTooltipWindow();
    ~GrwTooltipWindow() override;
    juce::String getTipFor (juce::Component& c) override { return enabled ? juce::TooltipWindow::getTipFor (c) : juce::String(); }
    void setTipsEnabled (bool shouldShow);
    bool areTipsEnabled() const { return enabled; }
    bool isLookingAtTheMouse() const;
    static constexpr int lookAfterStillMs = 1500;

    // Every component's mouse events reach the window (it listens to the whole desktop).
    void mouseMove (const juce::MouseEvent&) override { mouseActivity(); }
    void mouseDrag (const juce::MouseEvent&) override { mouseActivity(); }
    void mouseUp (const juce::MouseEvent&) override { mouseActivity(); }
    void mouseExit (const juce::MouseEvent&) override { mouseActivity(); }

private:
    // The framework's look at the mouse: a timer the tooltip window keeps to itself (a private
    // base, reached by the cast).
    juce::Timer& frameworkLook() { return *(juce::Timer*) static_cast<juce::TooltipWindow*> (this); }
    void mouseActivity();

    struct StillWatch : juce::Timer
    {
        explicit StillWatch (GrwTooltipWindow& w) : window (w) {}
        void timerCallback() override;
        GrwTooltipWindow& window;
    };
    bool enabled = true;
    juce::uint32 lastActivity = 0;
    StillWatch stillWatch { *this };
};

// The plug-in window: 1250 x 610, a fixed header with the guitar (tuning pegs, fretboard, forced
// string marker, pick-attack controls), the top bar with the page buttons and the preset bar, and
// a page area below. Pages are built the first time they are shown and kept until the window
// closes; switching slides them in from below, except the amp page, which covers the window at
// once. Everything that must survive reopening the window lives in the parameter list.
class GrwAudioProcessorEditor : public juce::AudioProcessorEditor,
                                public KRControllerView,
                                public juce::ChangeListener,
                                public juce::Button::Listener,
                                public juce::Slider::Listener,
                                private juce::Timer
{
public:
    explicit GrwAudioProcessorEditor (GrwAudioProcessor& processor);
    ~GrwAudioProcessorEditor() override;

    // Component
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    // What the controller's GUI pass asks of the window.
    void tempoChanged (double bpm) override;
    void keyboardSkinChanged (int skin) override;
    void heldNotesChanged (const std::list<VKCtrlExt>& held) override;
    void fretboardChanged() override;
    void keyboardStateChanged (bool repaintFretboard) override;
    void strummerPositionChanged (int position) override;
    void riffPlaybackMoved() override;
    void riffChanged() override;
    void riffDisplayChanged() override;
    void tabBeatChanged() override;
    void tabSongLoaded() override;
    void closeSampleEditor() override;
    void alwaysOnTopChanged (bool onTop) override;
    void tooltipsChanged (bool enabled) override;
    void loadingStarted() override;
    void guiPassEnded() override;

    // The readout of tuner i (0..8); any other i only refreshes the riff page.
    void updateTunerText (int i);

    void initMainPanel();
    void initRiffPanel();
    void initTabPanel();
    void initAmpPanel();
    void initFXPanel();

    bool isShowingSpinner() const;
    const GrwTooltipWindow& getTooltipWindow() const { return *tooltipWindow; }
    bool isOneShotRunning() const { return isTimerRunning(); }
    bool isGLEnabled() const { return glEnabled; }
    GrwAudioProcessor& getProcessor() { return processor; }

    static const char* const tunerTexts1_[9][3];
    static const char* const tunerTexts2_[9][3];

    // Members the controller's GUI pass, the pages and the tests reach.
    std::unique_ptr<VKStateButton> mainButton, rifferButton, tabButton, ampButton, fxButton, settingsButton, editorButton;
    std::unique_ptr<PresetComponent> presetBar;
    std::unique_ptr<KORMainPanel> mainPanel;
    std::unique_ptr<VKRiffPanelV3> riffPanel;
    std::unique_ptr<VKTabPanelV1> tabPanel;
    std::unique_ptr<VKAmpPanel> ampPanel;
    std::unique_ptr<FXPanelWrapped> fxPanel;
    std::unique_ptr<VKSettingsPanelV1> settingsPanel;
    juce::Component* currentPage = nullptr;
    juce::Component* previousPage = nullptr;
    std::unique_ptr<VKSampleEditorWindowV1> sampleEditorWindow;
    std::unique_ptr<KORFretBoard> fretBoard;
    juce::OwnedArray<VKTuner> tuners;
    std::unique_ptr<VKLabel> tunerStringLabel, tunerPitchLabel;
    std::unique_ptr<juce::ImageComponent> headstockImage;
    std::unique_ptr<juce::ImageComponent> stringMarker;
    std::unique_ptr<VKKnob> pickRatioKnob, pickHumanizeKnob;
    std::unique_ptr<VKTextSlider> pickRatioSlider, pickHumanizeSlider;
    std::unique_ptr<VKSpinner> spinner;

private:
    void timerCallback() override;
    void showPage (juce::Component* page, const char* name);
    void showLoading (bool loading);
    void placeStringMarker();
    void closeSettingsPanel (bool fade);
    void openSettingsPanel();
    void openSampleEditor();
    void deleteSampleEditor();
    juce::Component* pageFor (juce::Button* button, const char*& name);
    void paintLibraryNotice (juce::Graphics& g);

    GrwAudioProcessor& processor;
    KORParameterList& parameterList;
    juce::Image backgroundImage;
    juce::Image guitarImage;
    std::unique_ptr<juce::ImageComponent> captionImage;
    juce::ComponentAnimator& animator;
    std::unique_ptr<GrwTooltipWindow> tooltipWindow;
    bool glEnabled = true;
    // The load-failure notice as last laid out: its text, its lines and the height of its band.
    struct LibraryNotice
    {
        juce::String text;
        juce::TextLayout layout;
        int bandHeight = 150;
    } libraryNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrwAudioProcessorEditor)
};
