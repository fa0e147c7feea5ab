/*
 * Splits two-frame strips into a normal upper frame and an active lower frame for the markers of
 * the effect displays. FXPointImages loads its nine strips once, on the first getDefault call, in
 * the same order as the nine colours of pointColors_. VKTransparentComponent passes each mouse
 * event it receives to its parent in the parent's coordinates, so a marker placed on a display
 * behaves as part of it. FXRoundPoint adds painting of the frame that isActive selects.
 */
#include "gui/widgets/VKPointMarkers.h"

#include <BinaryDataCommon.h>

namespace
{
// The upper and lower halves of a two-frame strip.
void splitFrames (const juce::Image& strip, juce::Image& upper, juce::Image& lower)
{
    // Leaves upper and lower untouched when the strip is invalid or under two pixels tall, so
    // callers keep whatever images they held.
    if (! strip.isValid())
        return;
    const int w = strip.getWidth(), h = strip.getHeight() / 2;
    if (h <= 0)
        return;
    upper = strip.getClippedImage ({ 0, 0, w, h });
    lower = strip.getClippedImage ({ 0, h, w, h });
}
} // namespace

// Colour k belongs to images[k]: both hold nine entries in the same order.
const std::vector<juce::Colour> FXPointImages::pointColors_ {
    juce::Colour (0xff00b0ec), juce::Colour (0xffecb400), juce::Colour (0xff00ecb4),
    juce::Colour (0xffb0ec00), juce::Colour (0xffec0038), juce::Colour (0xff7800ec),
    juce::Colour (0xff003aec), juce::Colour (0xffec00b0), juce::Colour (0xffec3c00),
};

FXPointImages::FXPointImages()
{
    const std::pair<const char*, int> strips[] = {
        { BinaryDataCommon::temp_binary_data_42, BinaryDataCommon::temp_binary_data_42Size },
        { BinaryDataCommon::temp_binary_data_43, BinaryDataCommon::temp_binary_data_43Size },
        { BinaryDataCommon::temp_binary_data_44, BinaryDataCommon::temp_binary_data_44Size },
        { BinaryDataCommon::temp_binary_data_45, BinaryDataCommon::temp_binary_data_45Size },
        { BinaryDataCommon::temp_binary_data_46, BinaryDataCommon::temp_binary_data_46Size },
        { BinaryDataCommon::temp_binary_data_47, BinaryDataCommon::temp_binary_data_47Size },
        { BinaryDataCommon::temp_binary_data_48, BinaryDataCommon::temp_binary_data_48Size },
        { BinaryDataCommon::temp_binary_data_49, BinaryDataCommon::temp_binary_data_49Size },
        { BinaryDataCommon::temp_binary_data_50, BinaryDataCommon::temp_binary_data_50Size },
    };
    for (const auto& [data, size] : strips)
        images.push_back (juce::ImageCache::getFromMemory (data, size));
}

FXPointImages& FXPointImages::getDefault()
{
    // Built on first use; C++ makes this single initialisation safe even when several threads
    // reach it together.
    static FXPointImages instance;
    return instance;
}

//==============================================================================
VKPoint::VKPoint (const char* imageData, int imageSize)
    : VKPoint (imageData != nullptr ? juce::ImageCache::getFromMemory (imageData, imageSize) : juce::Image())
{
}

// A null pointer in the other constructor arrives here as an invalid image, so both frames stay
// empty and radius is 0. Otherwise radius is half the strip width rounded down, e.g. 7 for a width
// of 15.
VKPoint::VKPoint (const juce::Image& strip)
{
    splitFrames (strip, normalImage, activeImage);
    radius = strip.isValid() ? strip.getWidth() / 2 : 0;
}

//==============================================================================
VKTransparentComponent::VKTransparentComponent (int width, int height)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Keeps the current position and only sets the size.
    setBounds (getX(), getY(), width, height);
}

// Each forwarded handler calls the parent's handler directly with the event converted to the
// parent's coordinates; with no parent the event is dropped.
#define VK_FORWARD_TO_PARENT(handler)                                                                                 \
    void VKTransparentComponent::handler (const juce::MouseEvent& e)                                                   \
    {                                                                                                                  \
        if (auto* parent = getParentComponent())                                                                       \
            parent->handler (e.getEventRelativeTo (parent));                                                           \
    }

VK_FORWARD_TO_PARENT (mouseMove)
VK_FORWARD_TO_PARENT (mouseDown)
VK_FORWARD_TO_PARENT (mouseDrag)
VK_FORWARD_TO_PARENT (mouseUp)
VK_FORWARD_TO_PARENT (mouseDoubleClick)

#undef VK_FORWARD_TO_PARENT

//==============================================================================
FXRoundPoint::FXRoundPoint (const juce::Image& strip)
    : VKTransparentComponent (strip.isValid() ? strip.getWidth() : 0, strip.isValid() ? strip.getHeight() / 2 : 0),
      image (strip)
{
    // The size set above is one frame of the strip, matching the halves split here.
    splitFrames (strip, normalImage, activeImage);
}

void FXRoundPoint::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    // Nothing here repaints when isActive changes, so the owner must repaint after setting it.
    const auto& frame = isActive ? activeImage : normalImage;
    if (frame.isValid())
        g.drawImageAt (frame, 0, 0);
}
