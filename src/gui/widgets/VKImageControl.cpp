#include "gui/widgets/VKImageControl.h"

VKImageControl::VKImageControl (const char* imageData, int imageSize)
{
    if (imageData != nullptr)
        image = juce::ImageCache::getFromMemory (imageData, imageSize);
}

VKImageControl::~VKImageControl() = default;

void VKImageControl::drawFrameAt (juce::Graphics& g, const juce::Image& strip, int frame, int frameHeight)
{
    if (! strip.isValid() || frameHeight <= 0 || g.getClipBounds().isEmpty())
        return;
    const juce::Rectangle<int> source (0, frame * frameHeight, strip.getWidth(), frameHeight);
    if (! strip.getBounds().contains (source))
        return;
    g.drawImageAt (strip.getClippedImage (source), 0, 0);
}
