#pragma once

#include "gui/fx/FxPageCommon.h"
#include "gui/gl/OpenGLComponent.h"

#include <memory>
#include <mutex>
#include <vector>

struct EQHistoryData;
class FXMeter;
class FXSlider;
class KORParameterList;
class VKEQV1;
class VKPluginExtAPI;
class VKTextSlider;

// The equaliser's input and output spectra on a logarithmic frequency axis, drawn on the render
// thread from the points the page's timer copies in.
class EQGLCore
{
public:
    static const juce::String vertexShader_, fragmentShader_;
    static const juce::Rectangle<int> spectrumArea_;
    static constexpr int numPoints = 501;

    EQGLCore (juce::Rectangle<int> const& area, float fftLength);

    bool initGL (juce::OpenGLContext& context);
    void renderGL (juce::OpenGLContext& context, float scale);
    void releaseGL();

    // Message thread: the amplitudes of one spectrum pair (input, output), or the floor.
    void setSpectra (const std::vector<EQHistoryData>& input, const std::vector<EQHistoryData>& output);
    void dropToFloor();
    bool isAtFloor() const;
    std::vector<float> amplitudes (int which) const;

    const float xRange[2], yRange[2], freqRange[2], fragYRange[2];
    const float fftLength;
    const std::vector<float> frequencies;
    const std::vector<GLuint> indices;
    static float floorAmplitude();

private:
    FxPage::Program program;
    mutable std::mutex displayLock;
    std::vector<float> spectra[2];
    bool atFloor = true;
    std::vector<float> drawSpectra[2], drawPairs;
};

// The EQ page: header, make-up gain, output meter and the live spectra.
class VKEQUIV1 : public GLSubComponent,
                 public EQGLCore,
                 public juce::Slider::Listener,
                 public juce::Button::Listener,
                 public juce::ChangeListener,
                 public juce::ActionBroadcaster,
                 private juce::Timer
{
public:
    static const juce::Rectangle<int> outMeterBound_;

    VKEQUIV1 (VKPluginExtAPI* api, KORParameterList* list, juce::Image background, juce::OpenGLContext& context,
              juce::Rectangle<int> const& area);
    ~VKEQUIV1() override;

    void visibilityChanged() override;
    void resized() override;
    void newOpenGLContextCreated() override;
    void openGLContextClosing() override;
    void renderOverBackground (float scale) override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    void onEQStatusChanged();
    bool isMetering() const { return isTimerRunning(); }

    FxPage::Header header;
    std::unique_ptr<VKTextSlider> makeupField;
    std::unique_ptr<FXSlider> makeupSlider;
    std::unique_ptr<FXMeter> outMeter;

private:
    void stopAnalysis();

    VKPluginExtAPI* api;
    KORParameterList* list;
    VKEQV1* eq;
    std::vector<EQHistoryData> inputPoints, outputPoints;
};
