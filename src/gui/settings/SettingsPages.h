#pragma once

#include "gui/lookandfeel/WhiteComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FXClickButton;
class FXClickTextButton;
class FXComboBox;
class FXStateButton;
class KORParameterList;
class KRLocalPluginController;
class VKAHDSCurve;
class VKADSRCurve;
class VKInstrument;
class VKMultipleSlidersV1;
class VKPluginExtAPI;
class VKRadioButton;
struct VKRadioButtonManager;
class VKSimpleComboBox;
class VKSimpleStateButton;
class VKSliderH;
class VKTextSlider;

// The six pages of the settings window. Each is laid out at fixed pixel positions, draws its own
// captions and framed groups, and moves the window when its background is dragged.
namespace SettingsPageDrawing
{
// What the pages write stands 10 pixels tall (capitals and digits): captions, the texts of the
// drop-downs, labels and the text buttons.
constexpr float textHeight = 19.5f, buttonTextHeight = 19.5f;
// The caption font of the interface language.
juce::Font captionFont();
// Has the white skin draw a button's or drop-down's text at `height`.
void useCaptionText (juce::Component&, float height);
// A label of the pages: the caption font in the text colour.
juce::Label& captionLabel (juce::Label&);
// A caption: the translation of `key`, vertically centred, with an ellipsis when too long.
void caption (juce::Graphics&, const juce::String& key, juce::Rectangle<int> area,
              juce::Justification horizontal = juce::Justification::left);
// A group frame in the pages' light grey.
void frame (juce::Graphics&, juce::Rectangle<float> area);
// The settings store's application name.
juce::String appName();
// Writes one key of the "info" settings.
void store (const juce::String& key, const juce::String& value);
} // namespace SettingsPageDrawing

// Sample library folder, tuning, polyphony, pitch bend, poly bender, pedal noise and the automatic
// modulation wheel with its envelope. Twice a second it shows the sounding voices and the sample
// memory in use, and locks Max Voices while anything sounds.
class SystemPage : public DraggableComponent,
                   public juce::Button::Listener,
                   public juce::Slider::Listener,
                   public juce::ChangeListener,
                   public juce::Timer
{
public:
    SystemPage (juce::Component* parent, VKPluginExtAPI* api, KORParameterList* list, VKInstrument* instrument);
    ~SystemPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // Where the folder chooser starts: the label's text when it is an absolute path, else home.
    juce::File chooserStart() const;

    VKPluginExtAPI* api;
    VKInstrument* instrument;
    KORParameterList* list;
    std::unique_ptr<FXClickTextButton> browseButton;
    std::unique_ptr<juce::Label> folderLabel;
    // Says when a folder chosen could not be saved; empty otherwise.
    std::unique_ptr<juce::Label> folderStatus;
    std::unique_ptr<VKSliderH> masterTuneBar;
    std::unique_ptr<VKTextSlider> masterTuneNumber;
    std::unique_ptr<VKSliderH> maxVoicesBar;
    std::unique_ptr<VKTextSlider> maxVoicesNumber;
    std::unique_ptr<juce::Label> voicesLabel, memoryLabel;
    std::unique_ptr<VKSliderH> bendRangeBar;
    std::unique_ptr<VKTextSlider> bendRangeNumber;
    std::unique_ptr<FXStateButton> polyBenderToggle, pedalNoiseToggle;
    std::unique_ptr<VKAHDSCurve> envelope;
    std::unique_ptr<VKTextSlider> modTimeNumber, modPitchNumber, modGainNumber;
    std::unique_ptr<FXStateButton> autoModToggle;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (SystemPage)
};

// MIDI out, the export mode of generated MIDI files, MIDI guitar mode with the string channel
// table, the velocity-layer thresholds, velocity sensitivity and automatic note-off velocity.
class MidiPage : public DraggableComponent,
                 public juce::Button::Listener,
                 public juce::Slider::Listener,
                 public juce::ComboBox::Listener,
                 public juce::ChangeListener
{
public:
    MidiPage (juce::Component* parent, VKPluginExtAPI* api, KORParameterList* list, VKInstrument* instrument);
    ~MidiPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void buttonClicked (juce::Button*) override;

    static constexpr int stringCount = 9;
    // Where string s's channel box stands (strings 1 to 9 in reading order), and its caption:
    // the string's number and open note ("1 E3").
    static juce::Rectangle<int> channelBoxArea (int string);
    juce::String stringCaption (int string) const;

    std::unique_ptr<VKSimpleStateButton> midiOutToggle;
    juce::OwnedArray<VKRadioButton> exportModeButtons; // channel mode, key-switch mode
    std::unique_ptr<VKSimpleStateButton> midiGuitarToggle;
    std::unique_ptr<FXClickTextButton> invertButton;
    juce::OwnedArray<VKSimpleComboBox> channelSelectors; // selector i: string 9 - i
    std::unique_ptr<FXStateButton> autoOffVelocityToggle;
    std::unique_ptr<VKSliderH> velocitySensitivityBar;
    std::unique_ptr<VKTextSlider> velocitySensitivityNumber;
    std::unique_ptr<VKMultipleSlidersV1> velocityLayers;
    VKPluginExtAPI* api;
    KORParameterList* list;
    VKInstrument* instrument;

private:
    // Stores selector i's channel in the table and the settings.
    void storeChannel (int i);
};

// Cycle mode, Cycle Plus, Cycle Reset and the global sample envelope.
class SamplePage : public DraggableComponent, public juce::Button::Listener, public juce::ChangeListener
{
public:
    SamplePage (juce::Component* parent, VKPluginExtAPI* api, KORParameterList* list, VKInstrument* instrument);
    ~SamplePage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    VKPluginExtAPI* api;
    KORParameterList* list;
    VKInstrument* instrument;
    std::unique_ptr<FXStateButton> cyclePlusToggle;
    std::unique_ptr<FXClickTextButton> cycleResetButton;
    std::unique_ptr<VKADSRCurve> envelope;
    std::unique_ptr<VKRadioButtonManager> cycleModeManager;
    juce::OwnedArray<VKRadioButton> cycleModeButtons;
};

// Riff export, auto scroll and note display options, metronome, swing and velocity humanisation.
class RifferPage : public DraggableComponent,
                   public juce::Button::Listener,
                   public juce::Slider::Listener,
                   public juce::ComboBox::Listener,
                   public juce::ChangeListener
{
public:
    RifferPage (juce::Component* parent, VKPluginExtAPI* api, KORParameterList* list, KRLocalPluginController* controller);
    ~RifferPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    VKPluginExtAPI* api;
    KORParameterList* list;
    std::unique_ptr<VKSimpleStateButton> exportHumToggle, stringForceToggle, autoScrollToggle;
    std::unique_ptr<VKSimpleComboBox> noteDisplaySelector;
    std::unique_ptr<FXComboBox> metronomeSoundSelector;
    std::unique_ptr<VKSliderH> metronomeVelocityBar;
    std::unique_ptr<VKTextSlider> metronomeVelocityNumber;
    std::unique_ptr<VKSliderH> swingBar;
    std::unique_ptr<VKTextSlider> swingNumber;
    std::unique_ptr<VKSliderH> velocityHumBar;
    std::unique_ptr<VKTextSlider> velocityHumNumber;
    KRLocalPluginController* controller;
};

// Pop-ups on top, animation, OpenGL, tooltips and the keyboard skin.
class DisplayPage : public DraggableComponent, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    DisplayPage (juce::Component* parent, VKPluginExtAPI* api, KORParameterList* list, KRLocalPluginController* controller);
    ~DisplayPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    std::unique_ptr<VKSimpleStateButton> onTopToggle, disableAnimationToggle, disableGLToggle, disableTooltipsToggle;
    std::unique_ptr<VKSimpleComboBox> keyboardSkinSelector;
    VKPluginExtAPI* api;
    KORParameterList* list;
    KRLocalPluginController* controller;
    juce::Component* window;
};

// Version, credits, whether a newer version exists, and the maker's web pages.
class AboutPage : public DraggableComponent, public juce::Button::Listener
{
public:
    AboutPage (juce::Component* parent, VKPluginExtAPI* api);
    ~AboutPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    // The new-version line: cyan text, dimmed under the pointer, a pointing hand over it.
    class upgradeButton : public juce::TextButton
    {
    public:
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;
        // The answer leads to the maker's page (a new version): drawn and pointed at as a link.
        bool isLink = false;
    };

    // The pages the buttons open: the five links in order, the logo, the new version.
    static const char* const linkAddresses[5];
    static const char* const homeAddress;
    static const char* const accountAddress;

    // The checker's answer, when it arrives while the page lives: "NeedUpdate" and clickable.
    void showUpdateAnswer (bool needsUpdate);

    VKPluginExtAPI* api;
    // The maker's mark, opening the home page.
    struct MakerMark;
    std::unique_ptr<FXClickButton> logoButton;
    juce::OwnedArray<FXClickButton> linkButtons;
    std::unique_ptr<upgradeButton> newVersionButton;
    bool updateAvailable = false;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (AboutPage)
};
