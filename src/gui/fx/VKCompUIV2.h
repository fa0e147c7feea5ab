#pragma once

#include "gui/fx/FxPageCommon.h"
#include "gui/gl/OpenGLComponent.h"
#include "gui/widgets/VKPointMarkers.h"

#include <memory>
#include <mutex>
#include <vector>

class FXMeter;
class FXSlider;
class FXStateButton;
class KORParameterList;
class VKCompressorV1;
class VKKnob;
class VKPluginExtAPI;
class VKStateButton;
class VKTextSlider;

// The compressor's scrolling scope: input and output levels as translucent bands and the gain
// reduction as a red line, one point per page tick, drawn on the render thread.
class WaveUIGL : public GLSubComponent
{
public:
    static const juce::String vertexShader_, fragmentShader_;
    static const juce::Rectangle<int> waveArea_;
    static constexpr float floorDb = -61.0f;

    WaveUIGL (juce::OpenGLContext& context, juce::Image background, juce::Rectangle<int> const& area);
    ~WaveUIGL() override;

    void renderOverBackground (float scale) override;
    void openGLContextClosing() override;
    void freeAllContextObjects();
    // Render thread: builds the program; false when it did not compile or link.
    bool buildProgram();
    bool hasProgram() const { return program.isValid(); }

    // Message thread: one point per history (gain reduction, input level, output level in dB).
    // Moves the traces on by one point; false when that leaves the picture as it was (every
    // point of each trace already the new one: a steady level, silence).
    bool scroll (float gainReduction, float input, float output);
    void resetScope();

    bool isCleared() const;
    // A copy of a history: 0 gain reduction, 1 input, 2 output.
    std::vector<float> history (int which) const;

    const int numPoints;
    const float yRange[2];
    const float fragYRange[2];
    const std::vector<float> pointX;
    const std::vector<GLuint> indices;

protected:
    FxPage::Program program;

private:
    mutable std::mutex displayLock;
    std::vector<float> grLine, inLevels, outLevels;
    bool cleared = true;
    // Render-side copies, so the timer never waits for a frame's uploads.
    std::vector<float> drawGr, drawIn, drawOut, drawPairs;
};

// The transfer curve of the compressor with its threshold and ratio points, over the scope.
class CPointPanel : public juce::Component, public juce::ActionBroadcaster
{
public:
    CPointPanel (VKPluginExtAPI* api, KORParameterList* list, VKCompressorV1* compressor);
    ~CPointPanel() override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void onThresChanged();
    void onMaxOutputChanged();
    // Redraws the curve from the compressor's own path (a copy taken under its lock).
    void rebuildCurve();

    juce::Point<float> toPixels (float inputDb, float outputDb) const;
    float outputDbAt (float y) const;

    juce::Colour curveColour { 0xff00b0ee };
    juce::Path curvePath;
    juce::AffineTransform toDecibels, toPixelsTransform;
    VKPoint thresholdPoint, ratioPoint;
    VKTransparentComponent thresholdHandle { 19, 19 }, ratioHandle { 19, 19 };
    juce::Image thresholdLine, maxOutputLine;
    int dragMode = -1;
    int gestureIndex = -1;
    float maxRatio = 8.0f;
    double threshold = 0.0, ratio = 1.0;
    juce::Point<int> thresholdPos, ratioPos;
    int pointRadius = 9, pointSize = 19;
    float lowestLevel = -60.0f;

private:
    juce::String ratioTooltip() const;

    VKPluginExtAPI* api;
    KORParameterList* list;
    VKCompressorV1* compressor;
};

// The compressor page: its controls, curve editor, scope and meters.
class VKCompUIV1 : public WaveUIGL,
                   public juce::ActionListener,
                   public juce::Slider::Listener,
                   public juce::Button::Listener,
                   public juce::ChangeListener,
                   public juce::ActionBroadcaster
{
public:
    static const juce::Rectangle<int> inMeterBound_, gainMeterBound_, outMeterBound_;

    VKCompUIV1 (VKPluginExtAPI* api, KORParameterList* list, juce::Image background, juce::OpenGLContext& context,
                juce::Rectangle<int> const& area);
    ~VKCompUIV1() override;

    void visibilityChanged() override;
    void resized() override;
    void newOpenGLContextCreated() override;

    void actionListenerCallback (const juce::String&) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // One metering tick; true when the unit's rings brought something new.
    bool showHistory();
    void clearHistory();
    void onAutoRelStatusChanged();

    std::unique_ptr<CPointPanel> curvePanel;
    FxPage::Frame frame;
    std::unique_ptr<VKKnob> attackKnob, releaseKnob;
    std::unique_ptr<FXStateButton> autoReleaseButton, autoGainButton, softKneeButton;
    std::unique_ptr<VKStateButton> peakRmsButton;
    std::unique_ptr<VKTextSlider> thresholdField, ratioField, attackField, releaseField;
    std::unique_ptr<FXMeter> inMeter, outMeter, gainMeter;
    std::unique_ptr<FXSlider> makeupSlider;
    std::unique_ptr<VKTextSlider> makeupField;

    float inLeft = -70.0f, inRight = -70.0f, outLeft = -70.0f, outRight = -70.0f, gainReduction = 0.0f;
    int ticks = 0;

private:
    void refreshCurve();

    VKPluginExtAPI* api;
    KORParameterList* list;
    VKCompressorV1* compressor;
};
