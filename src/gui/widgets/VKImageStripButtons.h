#pragma once

#include "gui/widgets/VKGestures.h"
#include "gui/widgets/VKImageControl.h"
#include "params/VKAutomationControl.h"

class VKStateIndicator;

// A momentary push button over a two-frame strip (released above, pressed below) with an
// optional caption, always centred.
class VKClickButton : public juce::Button, public VKImageControl
{
public:
    VKClickButton (juce::Button::Listener* listener, const char* imageData, int imageSize, juce::String text);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // Drawn under the strip while the pointer is over the button; without one the button dims.
    juce::Image hoverImage;
};

// A two-state toggle over a strip: two frames (off, on; dimmed while hovered) or three (off,
// hover, on). Bound to a parameter it shows value >= 0.5 as on, follows the parameter through
// update(), resets on ctrl-click and opens the MIDI-controller window on alt- or right-click.
// The owner writes the parameter when it hears the click; the button never does.
class VKStateButton : public juce::ToggleButton, public VKImageControl, public VKAutomationControl
{
public:
    // `text` is the caption; the last flag is accepted for the pages that pass it and not used.
    VKStateButton (juce::Button::Listener* listener, const char* imageData, int imageSize, VKParameterList* list,
                   int index, VKStateIndicator* indicator, juce::String text, bool unused = false);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void buttonStateChanged() override;
    void update() override;

    VKStateIndicator* indicator = nullptr;

protected:
    // The ctrl-click of a bound button: shows the parameter's default.
    virtual void resetToDefault();

    // Set when a modifier gesture took the press: its release must not click as well (the
    // framework may have turned the button down while the toggle notification ran).
    bool gestureTookPress = false;
};

// A lamp that mirrors the state button holding it (two frames: off, on); it names what it shows
// in a tooltip like the switch beside it.
class VKStateIndicator : public juce::Component, public juce::SettableTooltipClient, public VKImageControl
{
public:
    VKStateIndicator (const char* imageData, int imageSize);

    void paint (juce::Graphics&) override;

    bool isOn = false;
};
