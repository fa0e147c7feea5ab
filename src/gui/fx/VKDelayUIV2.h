#pragma once

#include "gui/fx/FxPageCommon.h"
#include "gui/gl/OpenGLComponent.h"
#include "params/VKAutomationControl.h"

#include <memory>
#include <mutex>
#include <vector>

class FXClickButton;
class FXComboBox;
class FXLabel;
class FXMeter;
class FXRoundPoint;
class FXSlider;
class FXStateButton;
class KORParameterList;
class VKDelayV1;
class VKPluginExtAPI;
class VKTextSlider;

// The snapping geometry of the tap editor's half disc, in marker top-left coordinates.
struct FanSector
{
    explicit FanSector (int markerSize);

    // Snaps `point` to its ring and turns its angle into a pan (-100 left .. 100 right); false
    // (nothing changed) at or below the y limit.
    bool snapTo (juce::Point<int>& point, int& ring, float& pan) const;

    int yLimit;
    float centreX, centreY;
    std::vector<float> radii { 23.5f, 48.5f, 74.0f, 99.0f, 124.5f, 149.5f, 175.0f, 200.0f };
    float spacing = 25.0f;
};

// The half disc of the delay's taps: a marker per activated tap at its time ring and pan angle;
// pointing selects, dragging moves, a double click adds a tap.
class PointsPanel : public juce::Component, public juce::ChangeBroadcaster
{
public:
    PointsPanel (VKPluginExtAPI* api, KORParameterList* list);
    ~PointsPanel() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    void updatePoint (int tap);
    bool isActivated (int tap) const;
    int highestActivated() const;
    void select (int tap);

    struct PointEntry
    {
        int tap = 0;
        std::shared_ptr<FXRoundPoint> marker;
        int ring = 0;
        float pan = 0.0f;
        juce::Point<int> position;
    };
    std::vector<PointEntry> entries;
    int selected = -1;
    bool dragging = false;
    int halfSize = 9;
    std::unique_ptr<FanSector> fan;
    juce::Point<int> lastOffset;
    int gestureIndex = -1;

private:
    int hitTest (juce::Point<int> p) const;

    VKPluginExtAPI* api;
    KORParameterList* list;
    VKDelayV1* delay;
};

// The delay's send levels as two translucent polar bands opening downwards at the page's top.
class DelayPanel : public GLSubComponent
{
public:
    static const juce::String vertexShader_, fragmentShader_;
    static constexpr int numAngles = 101;

    DelayPanel (juce::OpenGLContext& context, juce::Image background, juce::Rectangle<int> const& area);
    ~DelayPanel() override;

    void renderOverBackground (float scale) override;
    void openGLContextClosing() override;
    void freeAllContextObjects();
    bool buildProgram();
    bool hasProgram() const { return program.isValid(); }

    // Message thread: one reading (dB) into a band (0 left, 1 right).
    // Moves a band's rings on by one; false when that leaves them as they were (a steady level).
    bool push (int band, float level);
    void collapse();
    bool isEmpty() const;
    std::vector<float> radii (int band) const;
    static float radiusFor (float level, float baseRadius, float span);

    const float heightOverWidth;
    const float centres[2][2];
    const float baseRadius, levelSpan;
    const std::vector<GLuint> indices;

protected:
    FxPage::Program program;

private:
    mutable std::mutex displayLock;
    std::vector<float> bands[2];
    bool empty = true;
    std::vector<float> drawBands[2], drawPairs;
};

// The delay page: the tap editor and strip, the send faders and meters and the send bands.
class VKDelayUIV1 : public DelayPanel,
                    public juce::Slider::Listener,
                    public juce::Button::Listener,
                    public juce::ComboBox::Listener,
                    public juce::ChangeListener,
                    public MultiParametersAutomationControl,
                    public juce::ActionBroadcaster
{
public:
    static const juce::Rectangle<int> inMeterBound_, sendMeterBound_, sendReverbMeterBound_;

    VKDelayUIV1 (VKPluginExtAPI* api, KORParameterList* list, juce::Image background, juce::OpenGLContext& context,
                 juce::Rectangle<int> const& area);
    ~VKDelayUIV1() override;

    void visibilityChanged() override;
    void resized() override;
    void newOpenGLContextCreated() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void update() override;

    void updateControls();
    // One metering tick; true when the unit's rings brought something new.
    bool showHistory();
    void clearHistory();

    FxPage::Frame frame;
    std::unique_ptr<FXMeter> inMeter, sendMeter, sendReverbMeter;
    std::unique_ptr<FXLabel> tapLabel, volumeLabel, panLabel, feedbackLabel;
    std::unique_ptr<FXStateButton> tapOnOff, lowCutSwitch, highCutSwitch, sendLock;
    std::unique_ptr<VKTextSlider> timeField, volumeField, panField, feedbackField, lowCutField, highCutField;
    std::unique_ptr<FXClickButton> removeButton;
    std::unique_ptr<VKTextSlider> sendField, sendReverbField;
    std::unique_ptr<FXSlider> sendFader, sendReverbFader;
    std::unique_ptr<PointsPanel> pointsPanel;
    std::unique_ptr<FXComboBox> gridBox;

private:
    void rebind (VKAutomationControl& control, int parameterIndex);

    VKPluginExtAPI* api;
    KORParameterList* list;
    VKDelayV1* delay;
};
