/*
 * Paints each plain image button from frames cut out of one embedded strip, chosen by the pressed,
 * hovered or toggled state, with an optional hover plate drawn underneath first. A background's
 * frame count comes from Strip::frameCount for the button's height. Buttons report clicks only to
 * the listener passed in. FXImageButton and VKDStateButton call their stored listener themselves,
 * and VKDStateButton does so on the press rather than on the release.
 */
#include "gui/widgets/VKPlainImageButtons.h"

#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"

#include <BinaryDataCommon.h>

namespace
{
juce::Image hoverPlate()
{
    // The shared hover plate, read through the image cache, for the buttons that draw one.
    return juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_37, BinaryDataCommon::temp_binary_data_37Size);
}

using Strip = VKImageControl;

bool isOnWhiteSkin (juce::Component& c)
{
    // Compares by address with the white look-and-feel's default instance, so any other
    // look-and-feel object, even of the same class, does not count.
    return &c.getLookAndFeel() == static_cast<juce::LookAndFeel*> (&VKLookAndFeelWhite::getDefault());
}
} // namespace

//==============================================================================
FXClickButton::FXClickButton (juce::Button::Listener* listener, const char* imageData, int imageSize, bool useHover)
    : juce::Button ({}), VKImageControl (imageData, imageSize), hoverImage (hoverPlate()), useHoverImage (useHover)
{
    if (listener != nullptr)
        addListener (listener);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FXClickButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // isEnabled also reports false when a parent is disabled, so a disabled panel dims all its
    // buttons.
    g.setOpacity (isEnabled() ? 1.0f : 0.5f);
    if (useHoverImage && highlighted && hoverImage.isValid())
        g.drawImageAt (hoverImage, 0, 0);
    // The strip holds the normal frame above the pressed one. Source and destination are the same
    // size, so nothing is scaled, and a strip wider than the button is cropped.
    const int sy = down && image.isValid() ? image.getHeight() / 2 : 0;
    g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, sy, getWidth(), getHeight());
}

//==============================================================================
FXClickTextButton::FXClickTextButton (juce::Button::Listener* listener, const char* imageData, int imageSize)
    : juce::TextButton (juce::String()), image (Strip::loadImage (imageData, imageSize))
{
    if (listener != nullptr)
        addListener (listener);
    setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FXClickTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int h = getHeight();
    float opacity = 1.0f;
    // With three frames (normal, hover, pressed), each is a third of the image. With two frames
    // (normal, pressed), hover is the normal frame at 75 % opacity. A single frame is drawn only
    // on hover, and any other count draws no background.
    switch (Strip::frameCount (image, h))
    {
        case 3:
            VKImageControl::drawFrameAt (g, image, down ? 2 : highlighted ? 1 : 0, image.getHeight() / 3);
            break;
        case 2:
            if (! down && highlighted)
                opacity = 0.75f;
            g.setOpacity (opacity);
            VKImageControl::drawFrameAt (g, image, down ? 1 : 0, image.getHeight() / 2);
            break;
        case 1:
            if (highlighted)
                g.drawImageAt (image, 0, 0);
            break;
        default:
            break;
    }

    const auto text = getButtonText();
    if (text.isEmpty())
        return;

    const auto font = getLookAndFeel().getTextButtonFont (*this, h);
    g.setFont (font);
    juce::Colour colour;
    // When pressed on the white skin the text is white whatever custom colour is set; the text
    // also takes the frame's 75 % dimming.
    if (isOnWhiteSkin (*this) && down)
        colour = juce::Colours::white;
    else if (hasCustomTextColour)
        colour = customTextColour;
    else
        colour = findColour (juce::TextButton::textColourOnId);
    g.setColour (colour.withMultipliedAlpha (opacity));

    const auto shown = translatesText ? GrwText::translate (text, text) : text;
    // Centred on the plate the image draws, which may be narrower than the button.
    const int plateWidth = image.isValid() ? juce::jmin (image.getWidth(), getWidth()) : getWidth();
    // A button named url shows its text left-aligned, 6 pixels in, across the full width, instead
    // of centred on the plate.
    const bool url = getName().equalsIgnoreCase ("url");
    // Centred as the font's line is, unless its descenders would then reach the plate's rim (its
    // bottom line and the foot above it): the line rises until they stand a pixel clear of it.
    const float clearance = (float) h - plateRim - 1.0f - (((float) h + font.getHeight()) * 0.5f);
    const juce::Rectangle<float> area ((float) (url ? 6 : 0), juce::jmin (0.0f, clearance), (float) (url ? getWidth() : plateWidth),
                                       (float) h);
    g.drawText (shown, area, url ? juce::Justification::left : juce::Justification::centred, false);
}

//==============================================================================
VKDualStateButton::VKDualStateButton (juce::Button::Listener* listener, juce::Image off, juce::Image on)
    : offImage (off), onImage (on)
{
    if (listener != nullptr)
        addListener (listener);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Keeps the current position and takes the size of one frame of the off image; an invalid off
    // image leaves the button 0 by 0.
    setBounds (getX(), getY(), offImage.getWidth(), offImage.getHeight() / 2);
}

void VKDualStateButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The toggle state picks which strip is drawn; each strip is split at half its height.
    const auto& current = getToggleState() ? onImage : offImage;
    const int fh = current.getHeight() / 2;
    if (hoverImage.isValid())
    {
        if (highlighted)
            g.drawImageAt (hoverImage, 0, 0);
        VKImageControl::drawFrameAt (g, current, down ? 1 : 0, fh);
    }
    else
    {
        // Without a plate the lower frame is the hover look (pressed counts as hovered).
        VKImageControl::drawFrameAt (g, current, highlighted ? 1 : 0, fh);
    }
}

//==============================================================================
VKSimpleStateButton::VKSimpleStateButton (juce::Button::Listener* listener, const char* imageData, int imageSize, bool)
    : hoverImage (hoverPlate()), strip (Strip::loadImage (imageData, imageSize))
{
    // The trailing bool parameter is not read; only the listener, strip, hover plate and cursor
    // are set up.
    if (listener != nullptr)
        addListener (listener);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VKSimpleStateButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    float opacity = isEnabled() ? 1.0f : 0.5f;
    g.setOpacity (opacity);

    // A three-frame strip follows press and hover. A two-frame strip follows the toggle state and
    // shows hover by the plate or, without one, by 75 % opacity. Any other count draws no
    // background.
    switch (Strip::frameCount (strip, getHeight()))
    {
        case 3:
            VKImageControl::drawFrameAt (g, strip, down ? 2 : highlighted ? 1 : 0, strip.getHeight() / 3);
            break;
        case 2:
            if (highlighted)
            {
                if (hoverImage.isValid())
                    g.drawImageAt (hoverImage, 0, 0);
                else if (strip.isValid())
                    opacity *= 0.75f;
            }
            g.setOpacity (opacity);
            VKImageControl::drawFrameAt (g, strip, getToggleState() ? 1 : 0, strip.getHeight() / 2);
            break;
        default:
            break;
    }

    const auto text = getButtonText();
    if (text.isEmpty())
        return;

    // On the white skin the caption takes the widget font and turns white while pressed; elsewhere
    // it takes the toggle text colour.
    if (isOnWhiteSkin (*this))
    {
        g.setFont (VKLookAndFeelV1::widgetFontInfo_.getFont());
        if (down)
            g.setColour (juce::Colours::white);
    }
    else
    {
        g.setColour (findColour (juce::ToggleButton::textColourId));
    }
    // Opacity is set after the colour so the disabled or hover dimming reaches the caption, which
    // gets an ellipsis if it does not fit.
    g.setOpacity (opacity);
    g.drawText (GrwText::translate (text, text), getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
FXRadioButton::FXRadioButton (juce::Button::Listener* listener, const char* imageData, int imageSize)
    : image (Strip::loadImage (imageData, imageSize))
{
    if (listener != nullptr)
        addListener (listener);
    // Clicks no longer flip the toggle, so the picture changes only when the owner calls
    // setToggleState.
    setClickingTogglesState (false);
    setToggleState (false, juce::dontSendNotification);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FXRadioButton::paint (juce::Graphics& g)
{
    // Overrides paint itself rather than paintButton. The upper frame is drawn when off and the
    // lower when on, cropped to the button width; an invalid or one-pixel strip draws nothing.
    const int fh = image.getHeight() / 2;
    if (! image.isValid() || fh <= 0)
        return;
    g.drawImageAt (image.getClippedImage ({ 0, getToggleState() ? fh : 0, juce::jmin (getWidth(), image.getWidth()), fh }), 0, 0);
}

//==============================================================================
FXImageButton::FXImageButton (juce::Button::Listener* listener, const char* imageData, int imageSize)
    : juce::Button ({}), image (Strip::loadImage (imageData, imageSize)), clickListener (listener)
{
}

void FXImageButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (image.isValid())
        g.drawImageAt (image, 0, 0);
}

void FXImageButton::clicked()
{
    // The listener was never registered with addListener, so this direct call is the only notice a
    // click sends.
    if (clickListener != nullptr)
        clickListener->buttonClicked (this);
}

//==============================================================================
VKDStateButton::VKDStateButton (juce::Button::Listener* listener, const void* imageData, int imageSize)
    : juce::Button ({}), image (Strip::loadImage (imageData, imageSize)), clickListener (listener)
{
    if (listener != nullptr)
        addListener (listener);
    const int w = image.getWidth(), half = image.getHeight() / 2;
    // The strip is cut once here into its halves; an invalid or one-pixel-tall strip leaves both
    // empty, and the button then draws no frame.
    if (image.isValid() && half > 0)
    {
        normalImage = image.getClippedImage ({ 0, 0, w, half });
        pressedImage = image.getClippedImage ({ 0, half, w, half });
    }
    // The hover plate depends only on the strip's width: 26 and 27 pixels each get their own, and
    // other widths get none.
    if (w == 26)
        hoverImage = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_463, BinaryDataCommon::temp_binary_data_463Size);
    else if (w == 27)
        hoverImage = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_464, BinaryDataCommon::temp_binary_data_464Size);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VKDStateButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Draws from the flags its own mouse handlers keep, not from the highlighted and down
    // arguments.
    if (isHovering && hoverImage.isValid())
        g.drawImageAt (hoverImage, 0, 0);
    const auto& frame = isPressed ? pressedImage : normalImage;
    if (frame.isValid())
        g.drawImageAt (frame, 0, 0);
}

void VKDStateButton::mouseEnter (const juce::MouseEvent&)
{
    isHovering = true;
    repaint();
}

void VKDStateButton::mouseExit (const juce::MouseEvent&)
{
    isHovering = false;
    repaint();
}

void VKDStateButton::mouseDown (const juce::MouseEvent&)
{
    // These handlers replace Button's own, so the base class's press tracking does not run for the
    // mouse, and the listener hears the press at once, before any release.
    isPressed = true;
    if (clickListener != nullptr)
        clickListener->buttonClicked (this);
    repaint();
}

void VKDStateButton::mouseUp (const juce::MouseEvent&)
{
    isPressed = false;
    repaint();
}
