#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class FXClickButton;
class FXComboBox;
class FXStateButton;
class KORParameterList;
class VKExportClickButton;
class VKPluginController;
class VKPluginExtAPI;
class VKTabPlayer;
class VKTabViewer;
class VKTextSlider;
struct VKCtrlMsg;
struct VKTabTrack;

// The tablature page: the viewer with the strip above a toolbar of feel settings, the track
// chooser, export, load and reload, the position buttons, play, loop, host follow, sync and the
// conversion of the current measure to the riff page. It never plays anything itself: commands
// reach the audio thread as control messages, parameters go through the services.
class VKTabPanelV1 : public juce::Component,
                     public juce::ChangeListener,
                     public juce::Button::Listener,
                     public juce::ComboBox::Listener,
                     public juce::Slider::Listener
{
public:
    VKTabPanelV1 (juce::Image background, VKTabPlayer& player, VKPluginExtAPI* api, KORParameterList* list,
                  VKPluginController* controller, juce::AudioProcessorEditor* editor);
    ~VKTabPanelV1() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    // Refills the track chooser from the loaded song and parameter 316.
    void updateTabTrackBox();
    // What the GUI refresh does after a song was loaded elsewhere (a state restore).
    void songLoaded();
    // The GUI refresh's playback step: the strip follows the player.
    void scrollToCurrentBeat();

    // What the track chooser shows for track `id` (1-based): its name, or "Track " and the id.
    juce::String trackTitle (int id) const;

    // The load and reload procedures (the buttons' commands).
    void loadFile (const juce::String& path);
    void reload();

    // A track the page offers: no percussion, twelve-string or banjo track, with measures and
    // fewer than ten strings.
    static bool isEligible (const VKTabTrack& track);

    // Seams for tests and tools: the file chooser (empty: cancelled), the failure box, the
    // control-message queue. Each has the real behaviour unless replaced.
    std::function<juce::String (const juce::File& startFolder)> chooseFile;
    std::function<void (const juce::String& title, const juce::String& text)> showFailure;
    std::function<void (const VKCtrlMsg&)> post;

    juce::Image background;
    juce::Image icons[4];
    std::unique_ptr<VKTabViewer> viewer;
    std::unique_ptr<VKTextSlider> swingBox, velocityHumanizeBox;
    std::unique_ptr<FXComboBox> trackBox;
    std::unique_ptr<VKExportClickButton> exportButton;
    std::unique_ptr<FXClickButton> loadButton, reloadButton, firstButton, previousMarkerButton, previousButton;
    std::unique_ptr<FXStateButton> playButton;
    std::unique_ptr<FXClickButton> nextButton, nextMarkerButton, lastButton;
    std::unique_ptr<FXStateButton> loopButton, hostButton, syncButton;
    std::unique_ptr<FXClickButton> convertButton;
    std::unique_ptr<VKTextSlider> velocityProportionBox, durationProportionBox;

private:
    void send (int type);
    void afterLoad();
    void convertAndShowRiff();
    void applyEnableRules();
    int parameterIndexOf (juce::Component*) const;

    VKTabPlayer& player;
    VKPluginExtAPI* api;
    KORParameterList* list;
    VKPluginController* controller;
    juce::AudioProcessorEditor* editor;
};
