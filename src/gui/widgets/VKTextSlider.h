#pragma once

#include "gui/widgets/VKGestures.h"
#include "params/VKAutomationControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A framework slider that may carry its own text font and colour instead of the skin's.
class VKTextSliderBase : public juce::Slider
{
public:
    ~VKTextSliderBase() override = default;

    void setTextFont (const juce::Font& font)
    {
        textFont = font;
        useOwnFont = true;
    }
    void setTextColour (juce::Colour colour)
    {
        textColour = colour;
        useOwnColour = true;
    }

    // The font and colour the text is drawn and edited in.
    juce::Font getShownFont();
    juce::Colour getShownColour();

    bool useOwnColour = false;
    bool useOwnFont = false;
    juce::Font textFont;
    juce::Colour textColour { 0 };
};

// The hidden label whose editor takes a typed value for its slider.
class VLabel : public juce::Label
{
public:
    explicit VLabel (VKTextSliderBase* owner);

    void editorShown (juce::TextEditor*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    VKTextSliderBase* owner = nullptr;
    juce::String prefix, suffix;
};

// A numeric value drawn as centred text over an optional two-frame background: dragged
// vertically (linear or in log10 steps, 100 pixels for the whole range, always from the value at
// the press), reset by ctrl-click, or typed after a click. It reports drags, resets and typed
// values to its listener as gestures; the owning page writes the parameter.
class VKTextSlider : public VKTextSliderBase, public juce::Label::Listener, public VKAutomationControl
{
public:
    VKTextSlider (juce::Slider::Listener* listener, double interval, const char* imageData, int imageSize,
                  VKParameterList* list, int index, const juce::String& componentName, bool logarithmic);
    ~VKTextSlider() override;

    void setValueRange (double minimum, double maximum, double interval);
    void setActive (bool shouldBeActive);
    void setValueSuffix (const juce::String& suffix);
    // Written before the number, as "±" before a spread either way ("±0.5").
    void setValuePrefix (const juce::String& prefix);
    const juce::String& getValuePrefix() const { return valuePrefix; }

    void labelTextChanged (juce::Label*) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;
    void update() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    // The value as shown and put into the editor: `decimals` decimals, or truncated toward zero.
    static juce::String valueText (double value, int decimals);
    // A number with its unit: "4.0:1" for a ratio, "12.0 dB" for the others.
    static juce::String withUnit (const juce::String& number, const juce::String& unit);
    // The text the field shows for a value, on one line: scaled, with the decimals of its
    // scaled step, its prefix and its unit. The page gives the field the width it needs.
    juce::String shownText (double value) const;
    // Shows (and takes typed) values times `scale`: 100 shows a gain of 0.6 as "60 %".
    void setDisplayScale (double scale);
    // Decimals shown for an interval: the digits after the point of its shortest text.
    static int decimalsFor (double interval);

    bool isEditing() const { return editing; }
    bool isActive() const { return active; }
    VLabel& getEditorLabel() { return *editorLabel; }

    // The change made by the latest drag step or typed entry, before limiting and snapping: a
    // difference, or in logarithmic mode a ratio.
    double lastChange = 0.0;

    // Added to the value text's position, for a frame whose well sits off its centre.
    int textX = 0, textY = 0;

private:
    std::unique_ptr<VLabel> editorLabel;
    bool dragStarted = false;
    double valueAtMouseDown = 0.0;
    double logValueAtMouseDown = 0.0;
    juce::Slider::Listener* listener = nullptr;
    bool logarithmic = false;
    float logMinimum = 0.0f, logMaximum = 0.0f;
    // The step the text's decimals follow, and the factor the shown value is multiplied by.
    double textInterval = 1.0;
    double displayScale = 1.0;
    juce::String valuePrefix;
    bool editing = false;
    bool active = true;
    bool pressConsumed = false;
    juce::Image backgroundImage;
};
