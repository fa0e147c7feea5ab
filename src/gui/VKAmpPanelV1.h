#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AmpHistory;
class FXMeterHOpaque;
class FXStateButton;
class KORParameterList;
class PresetComponent;
class VKAmpModule;
class VKPluginExtAPI;
class VKSliderAndKnobLabel;
class VKStateButton;

// The head view of the amp page: the selected amp model on the page's ground.
class VKAmpHeadPanel : public juce::Component
{
public:
    explicit VKAmpHeadPanel (KORParameterList& list);
    void paint (juce::Graphics&) override;

private:
    KORParameterList& list;
};

// The cabinet view: the cabinet and the two microphones, and the five channel meters of the
// mixer (microphone 1, microphone 2, room, DI, master).
class VKAmpCabPanel : public juce::Component
{
public:
    VKAmpCabPanel (KORParameterList& list, juce::Image background);
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

    // The channels measure only while this view is on screen and the amp is on.
    void updateChannelMetering();
    bool shouldMeterChannels() const;

    bool channelsMetering = false;

    static constexpr int numChannelMeters = 5;
    float channelLevels[numChannelMeters][2];

private:
    KORParameterList& list;
    juce::Image background;
};

// The amp page: covers the whole window under the top bar. Two views share the area (head and
// cabinet); the control bar along the bottom holds the view buttons' neighbours: the amp switch,
// the input and output meters, the shared value readout and the amp preset bar. While the page
// shows and the amp is on, the chain measures its levels and a 50 ms timer shows them.
class VKAmpPanel : public juce::Component, public juce::Button::Listener, public juce::ChangeListener, private juce::Timer
{
public:
    VKAmpPanel (juce::Image background, VKPluginExtAPI* services, KORParameterList* list);
    ~VKAmpPanel() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void updateTimer (bool on);
    bool isMetering() const { return isTimerRunning(); }
    // One tick of the meter timer (public for tests).
    void tick() { timerCallback(); }

    std::unique_ptr<VKAmpHeadPanel> headPanel;
    std::unique_ptr<VKAmpCabPanel> cabPanel;
    std::unique_ptr<VKStateButton> headViewButton, cabViewButton;
    std::unique_ptr<juce::ImageComponent> controlBar;
    std::unique_ptr<FXMeterHOpaque> inputMeter, outputMeter;
    std::unique_ptr<FXStateButton> ampSwitch;
    std::unique_ptr<VKSliderAndKnobLabel> valueLabel;
    std::unique_ptr<PresetComponent> ampPresetBar;
    float levelCache[4];

private:
    void timerCallback() override;
    void followAmpSwitch();

    juce::Image pageBackground;
    VKAmpModule* ampModule = nullptr;
    VKPluginExtAPI* extApi;
    KORParameterList* parameterList;
};
