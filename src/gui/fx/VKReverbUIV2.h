#pragma once

#include "gui/fx/FxPageCommon.h"
#include "params/VKAutomationControl.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

class FXLabel;
class FXMeter;
class FXRadioButton;
class FXSlider;
class FXStateButton;
class KORParameterList;
class VKKnob;
class VKPluginExtAPI;
class VKReverbV1;
class VKTextSlider;

// The selected impulse response as a waterfall of nine short-time spectra from its first half,
// the earliest at the back; empty leading rows stand for the pre-delay.
class IRSpectrumUI : public juce::Component
{
public:
    static constexpr int fftSize = 2048, numBins = 1025, numSlices = 9, numRows = 12;

    IRSpectrumUI();

    void paint (juce::Graphics&) override;

    // Analyses the response (never past its end: a short one is read as if followed by silence).
    void updateIRData (const juce::AudioBuffer<float>& response, float sampleRate);
    void updatePaths();

    int preDelayRows = 0;
    float responseRate = 44100.0f;
    std::vector<std::vector<double>> slices;
    std::vector<float> minima;
    juce::Path paths[numRows];
    int rowStartX[numRows], curveStartX[numRows], rowEndX[numRows], baselineY[numRows];

private:
    double levelAt (const std::vector<double>& slice, double f) const;

    std::vector<float> fftBuffer;
    juce::dsp::FFT fft { 11 };
    std::vector<float> window;
    const double binSpacing = (double) (44100.0f / 2048.0f);
};

// The reverb page: type, size, pre-delay, shelves, volume and send, the meters and the waterfall.
// The page is itself a bound control of the type parameter.
class VKReverbUIV1 : public juce::Component,
                     public juce::Slider::Listener,
                     public juce::Button::Listener,
                     public juce::ActionBroadcaster,
                     public juce::ChangeListener,
                     public VKAutomationControl
{
public:
    static const juce::Rectangle<int> inMeterBound_, outMeterBound_;

    VKReverbUIV1 (VKPluginExtAPI* api, KORParameterList* list, juce::Image background);
    ~VKReverbUIV1() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void update() override;

    void onRevTypeChanged();
    // The same for a given type (a preset's fifth response is type 4, outside the parameter's range).
    void onRevTypeChanged (int type);
    void onRoomSizeOrFreqRespChanged();
    void updatePreDelayRows();
    void setAlternativeBackground (juce::Image image) { alternativeBackground = image; }
    void showAlternativeBackground (bool show);
    // One metering tick; true when the unit's rings brought something new.
    bool showHistory();
    void clearHistory();

    FxPage::Frame frame;
    std::unique_ptr<VKKnob> sizeKnob, preDelayKnob, trebleKnob, bassKnob;
    std::unique_ptr<FXRadioButton> typeButtons[4];
    std::unique_ptr<FXLabel> nameLabel, preDelayIcon, volumeIcon;
    std::unique_ptr<VKTextSlider> sizeField, preDelayField, bassField, trebleField, sendField, volumeField;
    std::unique_ptr<FXSlider> sendSlider;
    std::unique_ptr<FXStateButton> bassSwitch, trebleSwitch, sendLock;
    std::unique_ptr<FXMeter> inMeter, outMeter;
    std::unique_ptr<IRSpectrumUI> irView;

private:
    // The other widget of a knob/field pair, or null.
    juce::Slider* partnerOf (juce::Slider* s) const;
    void refreshView (int type);

    juce::Image background, alternativeBackground;
    bool alternativeShown = false;
    VKPluginExtAPI* api;
    KORParameterList* list;
    VKReverbV1* reverb;
};
