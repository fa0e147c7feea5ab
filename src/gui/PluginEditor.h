#pragma once

#include "core/KRControllerView.h"
#include "core/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in window. It shows a spinner and ignores input while a sample database loads, and
// a notice when the last load failed.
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

private:
    class Spinner;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showLoading (bool loading);

    GrwAudioProcessor& processor;
    std::unique_ptr<Spinner> spinner;
    juce::TooltipWindow tooltipWindow { this, 123 };
};
