#pragma once

#include "core/KRControllerView.h"
#include "core/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VKSpinner;

// The plug-in window: 1250 x 610 on the main skin, the header band above the page area. While a
// sample database loads it shows a spinner and ignores input; when the last load failed it shows
// a notice. Tooltips appear as bubbles of the white skin.
class GrwAudioProcessorEditor : public juce::AudioProcessorEditor,
                                public KRControllerView,
                                private juce::ChangeListener
{
public:
    explicit GrwAudioProcessorEditor (GrwAudioProcessor& processor);
    ~GrwAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    bool isShowingSpinner() const;
    void loadingStarted() override { showLoading (true); }

    const juce::TooltipWindow& getTooltipWindow() const { return tooltipWindow; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showLoading (bool loading);

    GrwAudioProcessor& processor;
    juce::Image backgroundImage;
    std::unique_ptr<VKSpinner> spinner;
    juce::TooltipWindow tooltipWindow { nullptr, 1000 };
};
