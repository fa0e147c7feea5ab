#pragma once

#include "params/VKAutomationControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class VKParameterList;
class VKPluginExtAPI;
class VKTextSlider;

// An envelope drawn as a curve with five coloured handles, bound to five consecutive parameters.
// Dragging a handle moves it inside its window (time handles sideways, the sustain handle up and
// down) and writes its parameter; the handle under the pointer shows its name and an editable
// number below the graph; ctrl-click resets one handle, or all of them away from every handle.
// Graph coordinates: x to the right of component x = 6, y up from component y = 106, 90 high.
class VKEnvelopeCurve : public juce::Component, public juce::Slider::Listener, public MultiParametersAutomationControl
{
public:
    enum class Shape
    {
        adsr, // start, attack, decay, sustain (dB), release
        ahds  // start, attack, hold, decay, sustain (%)
    };

    struct Handle
    {
        float x = 0.0f, y = 0.0f;
        float value = 0.0f;
        float minimum = 0.0f, maximum = 0.0f;
    };

    static constexpr int numHandles = 5;
    static constexpr float graphHeight = 90.0f;

    VKEnvelopeCurve (Shape shape, VKPluginExtAPI* api, VKParameterList* list, int first, int last, bool startEditable);
    ~VKEnvelopeCurve() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void update() override;

    void updatePositionFromValue();

    // The curve as painted: one point per pixel column from the start handle on.
    juce::Array<juce::Point<float>> curvePoints();

    int sustainIndex() const { return shape == Shape::adsr ? 3 : 4; }
    int firstHandle() const { return startEditable ? 0 : 1; }

    const Shape shape;
    std::array<std::pair<int, int>, numHandles> windows {};
    std::array<Handle, numHandles> handles {};
    std::array<juce::Image, numHandles> handleImages;
    bool startEditable;
    int hovered = -1;
    int grabOffsetX = 0, grabOffsetY = 0;
    int hitRadius = 8;
    int handleSize = 15;
    juce::Point<float> grabPosition;
    juce::Label nameLabel;
    juce::OwnedArray<VKTextSlider> sliders;
    int first, last;
    VKPluginExtAPI* api;
    VKParameterList* list;
    juce::StringArray names;

private:
    // The sustain level shown, 0..1, of the sustain handle's value.
    float sustainLevel() const;
    void setHandleValue (int h, double value);
    void endGesture();

    // The parameter whose drag gesture is open, or -1.
    int gestureIndex = -1;

    JUCE_DECLARE_NON_COPYABLE (VKEnvelopeCurve)
};

// The global sample envelope: start offset, attack, decay, sustain level in dB, release.
class VKADSRCurve : public VKEnvelopeCurve
{
public:
    VKADSRCurve (VKPluginExtAPI* api, VKParameterList* list, int first, int last, bool startEditable)
        : VKEnvelopeCurve (Shape::adsr, api, list, first, last, startEditable)
    {
    }
};

// The automatic mod-wheel envelope: start offset, attack, hold, decay, sustain level in percent.
class VKAHDSCurve : public VKEnvelopeCurve
{
public:
    VKAHDSCurve (VKPluginExtAPI* api, VKParameterList* list, int first, int last, bool startEditable)
        : VKEnvelopeCurve (Shape::ahds, api, list, first, last, startEditable)
    {
    }
};
