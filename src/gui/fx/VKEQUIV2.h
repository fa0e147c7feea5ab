#pragma once

#include "gui/fx/FxPageCommon.h"
#include "gui/gl/OpenGLComponent.h"
#include "params/VKAutomationControl.h"

#include <cmath>

#include <memory>
#include <mutex>
#include <vector>

struct EQHistoryData;
class FXClickButton;
class FXComboBox;
class FXImageButton;
class FXLabel;
class FXMeter;
class FXSlider;
class FXStateButton;
class KORParameterList;
class VKImageIndexButton;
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
    // The frequency labels ("20" .. "20k") stand in the bottom rows of the area: the spectra end
    // above them (their scale still runs to the area's bottom, -90 dB).
    static constexpr int labelRowHeight = 12;
    static constexpr int numPoints = 501;

    EQGLCore (juce::Rectangle<int> const& area, float fftLength);

    bool initGL (juce::OpenGLContext& context);
    void renderGL (juce::OpenGLContext& context, float scale);
    void releaseGL();
    bool hasProgram() const { return program.isValid(); }

    // Message thread: the amplitudes of one spectrum pair (input, output), or the floor.
    // Takes new spectra and the length of the transform they come from; false when they are the
    // ones shown already.
    bool setSpectra (const std::vector<EQHistoryData>& input, const std::vector<EQHistoryData>& output,
                     float length);
    void dropToFloor();
    bool isAtFloor() const;
    std::vector<float> amplitudes (int which) const;
    // The transform length the shown spectra are scaled by.
    float transformLength() const;

    const float xRange[2], yRange[2], freqRange[2], fragYRange[2];
    const std::vector<float> frequencies;
    const std::vector<GLuint> indices;
    static float floorAmplitude();

private:
    FxPage::Program program;
    mutable std::mutex displayLock;
    std::vector<float> spectra[2];
    // Set while the page is not analysing; nothing is drawn then.
    bool atFloor = false;
    float fftLength;
    std::vector<float> drawSpectra[2], drawPairs;
    float drawLength = 0.0f;
};

// The vertical frequency grid behind the band editor.
class FrequencyLines : public juce::Component
{
public:
    FrequencyLines();
    void paint (juce::Graphics&) override;

    static const float frequencies_[28];
    std::vector<juce::Path> lines;
};

// The equaliser's bands as points over the frequency grid, their responses, the sum and the solo
// highlight. Hover selects, drag moves (command: Q, shift: fine gain), a double click adds a band.
class EQControlPanel : public juce::Component, public juce::ChangeBroadcaster, public juce::ChangeListener
{
public:
    static constexpr int numSamples = 500;

    EQControlPanel (VKPluginExtAPI* api, KORParameterList* list, VKEQV1& eq, VKAutomationControl* sender);
    ~EQControlPanel() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void updatePoint (int band);
    void updateMagnitudeResponse (int band);
    void updateFinalMagnitudeResponseCurve();
    void updateSoloHighlight();
    void select (int band);
    int highestActivated() const;

    // One band's attributes as one consistent copy.
    struct Band
    {
        float frequency = 1000.0f, gain = 0.0f, q = 1.0f;
        int order = 2, type = 2;
        bool enabled = false, activated = false;
    };
    Band readBand (int band) const;

    // The Q a vertical command-drag of dy pixels (down positive) gives from qStart.
    static float qAfterDrag (float qStart, int dy);

    float xForFrequency (float hz) const { return (std::log10 (hz) - freqOffset) / freqScale + 1.0f; }
    // The inverse of xForFrequency (its + 1 taken back), so a dragged point stays where it is put.
    float frequencyForX (float x) const { return std::pow (10.0f, (x - 1.0f) * freqScale + freqOffset); }
    float yForGain (float db) const { return (db - gainOffset) / gainScale; }
    float gainForY (float y) const { return y * gainScale + gainOffset; }

    struct Record
    {
        int band = 0;
        juce::Image normal, selectedFrame;
        bool selected = false;
        std::vector<float> response;
        int x = 0, y = 0;
        juce::Path curve;
    };
    std::vector<Record> records;
    int r = 9, w = 19;
    int selected = -1;
    bool dragging = false;
    float freqScale = 0.0f, freqOffset = 0.0f, gainScale = 0.0f, gainOffset = 0.0f;
    std::vector<float> omegas, xs;
    juce::Path sumCurve, sumFill;
    juce::Rectangle<int> soloRect;
    float qAtStart = 1.0f, gainAtStart = 0.0f;
    juce::Point<int> lastOffset;
    int zeroLine = 102;
    int gestureBand = -1;

private:
    int hitTest (juce::Point<int> p) const;
    void pathFrom (const std::vector<float>& values, juce::Path& path) const;

    VKPluginExtAPI* api;
    KORParameterList* list;
    VKEQV1& eq;
    VKAutomationControl* sender;
};

// The EQ page: header, band strip, band editor, make-up gain, output meter and the live spectra.
class VKEQUIV1 : public GLSubComponent,
                 public EQGLCore,
                 public juce::Slider::Listener,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener,
                 public juce::ChangeListener,
                 public MultiParametersAutomationControl,
                 public juce::ActionBroadcaster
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
    void comboBoxChanged (juce::ComboBox*) override;
    void update() override;
    void mouseDown (const juce::MouseEvent&) override;

    // One metering tick; true when the unit's rings brought something new.
    bool showHistory();
    void clearHistory();
    void updateControls();
    void updateFilterGainSlider (int band);
    void updateFilterQSlider (int band);
    int selectedBand() const;

    FxPage::Frame frame;
    std::unique_ptr<FrequencyLines> grid;
    std::unique_ptr<EQControlPanel> bandEditor;
    std::unique_ptr<VKImageIndexButton> typeSelector;
    std::unique_ptr<FXLabel> bandLabel;
    std::unique_ptr<FXStateButton> bandOnOff, soloButton;
    std::unique_ptr<FXImageButton> typeButton;
    std::unique_ptr<VKTextSlider> frequencyField, gainField, qField;
    std::unique_ptr<FXComboBox> slopeBox;
    std::unique_ptr<FXClickButton> removeButton;
    std::unique_ptr<VKTextSlider> makeupField;
    std::unique_ptr<FXSlider> makeupSlider;
    std::unique_ptr<FXMeter> outMeter;

private:
    void stopAnalysis();
    void rebind (VKAutomationControl& control, int parameterIndex);
    void showTypeImage (int type);

    VKPluginExtAPI* api;
    KORParameterList* list;
    VKEQV1* eq;
    std::vector<EQHistoryData> inputPoints, outputPoints;
};
