#pragma once

#include "gui/widgets/VKGestures.h"
#include "gui/widgets/VKImageControl.h"
#include "params/VKAutomationControl.h"

#include <vector>

class VKLabel;
class VKSliderAndKnobLabel;

// The parameter-bound knobs and sliders: a framework slider without text box, turned by vertical
// drags (100 pixels for the whole range), bound to one parameter and optionally coupled to a
// value label that shows its value as text. The owning page listens and writes the parameter.
class VKSliderAndKnob : public juce::Slider, public VKImageControl, public VKAutomationControl
{
public:
    VKSliderAndKnob (juce::Slider::Listener* listener, double interval, const char* imageData, int imageSize,
                     VKParameterList* list, int index);
    ~VKSliderAndKnob() override;

    void mouseDown (const juce::MouseEvent&) override;
    void valueChanged() override;
    void update() override;

    // The value as a label shows it: 3, 2 or 1 decimals for an interval below 0.01, 0.1 or 1,
    // otherwise six significant digits without trailing zeros ("12", "7.5").
    static juce::String formatValue (double value, double interval);

    // The label showing this slider, or null; the label sets and clears it.
    VKSliderAndKnobLabel* valueLabel = nullptr;

protected:
    // The MIDI-controller window or the reset to the default, as the modifiers of `e` ask; true
    // when one of them applied.
    bool handleBindingGesture (const juce::MouseEvent& e);
};

// A rotary knob drawn as one frame of its strip; linked knobs move by the same amount.
class VKKnob : public VKSliderAndKnob
{
public:
    // The two texts are accepted for the pages that pass them and not used.
    VKKnob (juce::Slider::Listener* listener, double interval, const char* imageData, int imageSize,
            VKParameterList* list, int index, juce::String unused1 = {}, juce::String unused2 = {});

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void valueChanged() override;

    // Frame of an N-frame strip for value v of min..max, truncated toward zero; -1 (draw nothing)
    // for an empty range or a value that is not a number.
    static int frameFor (double value, double minimum, double maximum, int frames);

    // Knobs moved together with this one; the owning page fills and empties the list.
    std::vector<VKKnob*> linkedKnobs;
    // The value the previous change started from: the shown value at construction and at each
    // press, so a first linked move never jumps by the distance from the default.
    double lastValue = 0.0;

private:
    // Set while a linked knob is being moved by another: it follows and passes nothing on, so
    // knobs that list each other never recurse.
    bool followingLink = false;
    int correctionDepth = 0;
};

// The vertical fader base of FXSlider; its image is one thumb picture.
class VKSlider : public VKSliderAndKnob
{
public:
    VKSlider (juce::Slider::Listener* listener, double interval, const char* imageData, int imageSize,
              VKParameterList* list, int index);
};

// The string-tuner knob: its labels show while it is pressed.
class VKTuner : public VKKnob
{
public:
    // Always whole steps: the interval argument is not used.
    VKTuner (juce::Slider::Listener* listener, double interval, const char* imageData, int imageSize,
             VKParameterList* list, int index);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::vector<VKLabel*> tunerLabels;
};

// A vertical fader whose thumb is dragged by hand: a press beside the thumb does nothing, a
// press on it grabs it and the value follows the pointer (the travel covers the whole range).
class FXSlider : public VKSlider
{
public:
    FXSlider (juce::Slider::Listener* listener, double interval, const char* imageData, int imageSize,
              VKParameterList* list, int index);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Top of the thumb for value v of min..max over `travel` pixels; -1 (no thumb) for an empty
    // range or a value that is not a number.
    static int thumbTopFor (double value, double minimum, double maximum, int travel);
    int getThumbTop() const;

    int travel = 0;
    bool thumbGrabbed = false;
    double valueAtMouseDown = 0.0;
    juce::Slider::Listener* listener = nullptr;
};

// A horizontal bar slider drawn from a strip of `frames` frames, dragged sideways.
class VKSliderH : public VKKnob
{
public:
    VKSliderH (juce::Slider::Listener* listener, float interval, const char* imageData, int imageSize, int frames,
               VKParameterList* list, int index);
    // The settings pages' bar: the 96-frame 289 x 480 strip, whole steps.
    VKSliderH (juce::Slider::Listener* listener, VKParameterList* list, int index);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Frame for value v of min..max, rounded half away from zero; -1 for an empty range or NaN.
    static int frameFor (double value, double minimum, double maximum, int frames);

    int frames = 96;
    juce::Image barImage;
};
