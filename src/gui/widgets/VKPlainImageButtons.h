#pragma once

#include "gui/widgets/VKImageControl.h"

// Buttons drawn from embedded images and bound to no parameter: the owner listens and acts.

// A push button over a two-frame strip (normal, pressed) with an optional hover plate; dims to
// half opacity when it or a parent is disabled.
class FXClickButton : public juce::Button, public VKImageControl
{
public:
    FXClickButton (juce::Button::Listener* listener, const char* imageData, int imageSize, bool useHoverImage);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::Image hoverImage;
    bool useHoverImage;
};

// A text button over a one-, two- or three-frame background (frame count = image height /
// button height) on the white skin; its text is translated when painted.
class FXClickTextButton : public juce::TextButton
{
public:
    FXClickTextButton (juce::Button::Listener* listener, const char* imageData, int imageSize);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::Image image;
    bool hasCustomTextColour = false;
    juce::Colour customTextColour;
    // Off for buttons that show data (a preset's name, a folder path) rather than a text key.
    bool translatesText = true;
    // The rows the plate's rim takes at its bottom: its line and the foot above it.
    static constexpr float plateRim = 2.0f;
};

// A toggle with an off and an on image, each a two-frame strip; it sizes itself to one frame.
class VKDualStateButton : public juce::ToggleButton
{
public:
    VKDualStateButton (juce::Button::Listener* listener, juce::Image offImage, juce::Image onImage);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::Image offImage;
    juce::Image onImage;
    juce::Image hoverImage;
};

// A toggle over a two-frame strip (off, on; hover plate or dimming) or a three-frame strip
// (normal, hover, down) with a translated caption; half opacity when disabled.
class VKSimpleStateButton : public juce::ToggleButton
{
public:
    VKSimpleStateButton (juce::Button::Listener* listener, const char* imageData, int imageSize, bool unused = false);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::Image hoverImage;
    juce::Image strip;
};

// A selector over a two-frame strip (off, on). A click only reports; the owner sets the state.
class FXRadioButton : public juce::ToggleButton
{
public:
    FXRadioButton (juce::Button::Listener* listener, const char* imageData, int imageSize);

    void paint (juce::Graphics&) override;

    juce::Image image;
};

// One image that catches clicks (dialog backgrounds); a click reaches `clickListener` once.
class FXImageButton : public juce::Button
{
public:
    FXImageButton (juce::Button::Listener* listener, const char* imageData, int imageSize);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void clicked() override;

    juce::Image image;
    juce::Button::Listener* clickListener = nullptr;
};

// A button that fires on the press, with its own hover and pressed flags: the strip's upper half
// normally, the lower half while pressed, and a hover plate for 26- and 27-pixel-wide images.
class VKDStateButton : public juce::Button
{
public:
    VKDStateButton (juce::Button::Listener* listener, const void* imageData, int imageSize);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::Image image;
    juce::Image normalImage;
    juce::Image pressedImage;
    juce::Image hoverImage;
    bool isPressed = false;
    bool isHovering = false;
    juce::Button::Listener* clickListener = nullptr;
};
