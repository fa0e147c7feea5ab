#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/widgets/RestingTimer.h"
#include "params/VKAutomationControl.h"

#include <memory>

class AmpHistory;
class FXComboBox;
class FXMeterOpaque;
class VKComboBoxV1;
class FXMeterHOpaque;
class FXStateButton;
class KORParameterList;
class PresetComponent;
class VKAmpModule;
class VKClickButton;
class VKIndexButton;
class VKKnob;
class VKPluginExtAPI;
class VKRadioButton;
struct VKRadioButtonManager;
class VKSliderAndKnob;
class VKSliderAndKnobLabel;
class VKStateButton;
class VKStateIndicator;
class VKAmpCabPanel;

// One amp head's face (1130 x 495): its picture with the knobs, switches, lamps and channel
// controls of the model, each bound to its parameter. Toggles write 1 for on and -1 for off;
// a knob drag is one host gesture and couples the page's value readout to the knob.
class AmpHead : public juce::Component, public juce::Button::Listener, public juce::Slider::Listener, public juce::ChangeListener
{
public:
    AmpHead (juce::String name, const char* data, int size, VKPluginExtAPI* services, KORParameterList* list,
             VKSliderAndKnobLabel* valueLabel);
    ~AmpHead() override;

    // The face of model 0..5.
    static std::unique_ptr<AmpHead> create (int model, VKPluginExtAPI* services, KORParameterList* list, VKSliderAndKnobLabel* valueLabel);
    static const char* const modelNames[6];

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    juce::OwnedArray<VKKnob> knobs;
    juce::OwnedArray<juce::Button> switches;
    juce::OwnedArray<VKStateIndicator> lamps;
    juce::OwnedArray<VKIndexButton> selectors;
    std::unique_ptr<VKStateIndicator> ampLamp;
    std::unique_ptr<VKStateButton> ampSwitch;
    std::unique_ptr<VKRadioButtonManager> channelGroup;

    // Building blocks of the models' constructors.
    VKKnob* addKnob (int param, const char* data, int size, juce::Rectangle<int> bounds, double interval = 0.1);
    VKStateButton* addSwitch (int param, const char* data, int size, juce::Rectangle<int> bounds);
    void addAmpSwitch (const char* data, int size, juce::Rectangle<int> bounds, const char* lampData, int lampSize, juce::Rectangle<int> lampBounds);
    void addChannels (int firstParam);

private:
    void place (juce::Component& c, juce::Rectangle<int> bounds);
    // The tooltip of the control of parameter `param`, named as the face labels it.
    juce::String tooltipFor (int param) const;

    juce::Image background;
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> layout;
    VKPluginExtAPI* services;
    KORParameterList* parameterList;
    VKSliderAndKnobLabel* valueLabel;
    int channelParam = -1;
};

// The head view of the amp page: the six faces, one shown as parameter 189 says, changed with
// the arrows (sliding) or the model buttons; a change by the user also puts the cabinet combo on
// the model's default cabinet.
class VKAmpHeadPanel : public juce::Component, public juce::Button::Listener, public juce::ChangeListener
{
public:
    VKAmpHeadPanel (VKPluginExtAPI* services, KORParameterList* list, VKSliderAndKnobLabel* valueLabel, VKAmpCabPanel* cabPanel);
    ~VKAmpHeadPanel() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::OwnedArray<AmpHead> faces;
    std::unique_ptr<VKClickButton> previousArrow, nextArrow;
    juce::OwnedArray<VKRadioButton> modelButtons;
    std::unique_ptr<VKRadioButtonManager> modelGroup;
    int currentModel = 0;

private:
    juce::Rectangle<int> restBounds (int model) const;

    VKPluginExtAPI* services;
    KORParameterList* parameterList;
    VKAmpCabPanel* cabPanel;
    bool placedFaces = false;
};

// The cabinet view: the cabinet and the two microphones in front of it, and the mixer of the amp
// chain's five channels (microphone 1, microphone 2, room, DI, master) with pan, gain, meter,
// mute and solo per column, and polarity and gain links on the first four.
class VKAmpCabPanel : public juce::Component,
                      public juce::Button::Listener,
                      public juce::Slider::Listener,
                      public juce::ComboBox::Listener,
                      public juce::ChangeListener,
                      public VKAutomationControl
{
public:
    VKAmpCabPanel (VKPluginExtAPI* services, KORParameterList* list, VKSliderAndKnobLabel* valueLabel, juce::Image background);
    ~VKAmpCabPanel() override;

    void visibilityChanged() override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void update() override;

    void onComboBoxChanged (int i);
    void onMicTypeChanged (int m);
    void updateLinkedSliders (VKKnob* knob);

    // The channels measure only while this view is on screen and the amp is on.
    void updateChannelMetering();
    bool shouldMeterChannels() const;
    bool channelsMetering = false;

    static const int micMap_[8];
    static const int defaultCabMap_[6];
    // The names shown for microphone type 0..7 and cabinet 0..6, and a name split after its
    // first word for the two-line name labels.
    static const char* const micNames_[8];
    static const char* const cabinetNames_[7];
    static juce::String twoLines (const juce::String& name);
    static constexpr int nameLabelWidth = 56;
    static void showName (juce::Label& label, const juce::String& name);
    static constexpr int numChannelMeters = 5;

    juce::OwnedArray<juce::ImageComponent> cabinetPictures, micPictures;
    std::unique_ptr<VKClickButton> prevCabButton, nextCabButton;
    std::unique_ptr<juce::ImageComponent> mixerBackground, roomIcon, diIcon;
    juce::OwnedArray<VKComboBoxV1> combos;
    juce::OwnedArray<juce::Label> nameLabels;
    juce::OwnedArray<VKKnob> panKnobs;
    juce::OwnedArray<FXMeterOpaque> channelMeters;
    juce::OwnedArray<VKKnob> gainKnobs;
    juce::OwnedArray<VKStateButton> muteButtons, soloButtons, invertButtons, linkButtons;
    int currentCabinet = 0;

    VKComboBoxV1* cabinetBox() const { return combos[2]; }

private:
    void stepCabinet (bool next);

    VKPluginExtAPI* services;
    KORParameterList& list;
    VKSliderAndKnobLabel* valueLabel;
    bool diDelayDragging = false;
};

// The amp page: covers the whole window under the top bar. Two views share the area (head and
// cabinet); the control bar along the bottom holds the view buttons' neighbours: the amp switch,
// the input and output meters, the shared value readout and the amp preset bar. While the page
// shows and the amp is on, the chain measures its levels and a 50 ms timer shows them; while no
// level moves the timer rests (RestingTimer).
class VKAmpPanel : public juce::Component, public juce::Button::Listener, public juce::ChangeListener,
                   public juce::Label::Listener
{
public:
    VKAmpPanel (juce::Image background, VKPluginExtAPI* services, KORParameterList* list);
    ~VKAmpPanel() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // A value typed into the readout: the knob it belongs to takes it (limited to its range and
    // interval) in one gesture with one write.
    void labelTextChanged (juce::Label*) override;
    void applyTypedValue (const juce::String& text);

    void updateTimer (bool on);
    bool isMetering() const { return meterTimer.isOn(); }

    std::unique_ptr<VKAmpHeadPanel> headPanel;
    std::unique_ptr<VKAmpCabPanel> cabPanel;
    std::unique_ptr<VKStateButton> headViewButton, cabViewButton;
    std::unique_ptr<juce::ImageComponent> controlBar;
    std::unique_ptr<FXMeterHOpaque> inputMeter, outputMeter;
    std::unique_ptr<FXStateButton> ampSwitch;
    std::unique_ptr<VKSliderAndKnobLabel> valueLabel;
    std::unique_ptr<PresetComponent> ampPresetBar;
    float levelCache[4];

    // The knob of either view that `c` is, or null: the readout shows these.
    VKSliderAndKnob* readoutKnob (juce::Component* c) const;

private:
    bool showLevels();
    void followAmpSwitch();

    struct ReadoutHover : juce::MouseListener
    {
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        VKAmpPanel* page = nullptr;
    };
    ReadoutHover readoutHover;

    juce::Image pageBackground;
    VKAmpModule* ampModule = nullptr;
    VKPluginExtAPI* extApi;
    KORParameterList* parameterList;
    RestingTimer meterTimer { [this] { return showLevels(); }, 50 };
};
