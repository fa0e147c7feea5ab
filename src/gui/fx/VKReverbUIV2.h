#pragma once

#include "gui/fx/FxPageCommon.h"

#include <memory>

class FXMeter;
class KORParameterList;
class VKPluginExtAPI;
class VKReverbV1;

// The reverb page: a plain component (no GL drawing) with its header and level meters.
class VKReverbUIV1 : public juce::Component,
                     public juce::Button::Listener,
                     public juce::ChangeListener,
                     public juce::ActionBroadcaster,
                     private juce::Timer
{
public:
    static const juce::Rectangle<int> inMeterBound_, outMeterBound_;

    VKReverbUIV1 (VKPluginExtAPI* api, KORParameterList* list, juce::Image background);
    ~VKReverbUIV1() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    void setAlternativeBackground (juce::Image image) { alternativeBackground = image; }
    void showAlternativeBackground (bool show);
    void updateMetering();
    bool isMetering() const { return isTimerRunning(); }

    FxPage::Header header;
    std::unique_ptr<FXMeter> inMeter, outMeter;

private:
    juce::Image background, alternativeBackground;
    bool alternativeShown = false;
    VKPluginExtAPI* api;
    KORParameterList* list;
    VKReverbV1* reverb;
};
