/*
 * Decodes embedded strip pictures through the image cache and cuts single frames out of vertically
 * stacked strips; frame counts come from integer division of the strip height.
 */
#include "gui/widgets/VKImageControl.h"

VKImageControl::VKImageControl (const char* imageData, int imageSize)
{
    image = loadImage (imageData, imageSize);
}

VKImageControl::~VKImageControl() = default;

void VKImageControl::drawFrameAt (juce::Graphics& g, const juce::Image& strip, int frame, int frameHeight)
{
    if (! strip.isValid() || frameHeight <= 0 || g.getClipBounds().isEmpty())
        return;
    const juce::Rectangle<int> source (0, frame * frameHeight, strip.getWidth(), frameHeight);
    // Frame 3 of a 60-pixel strip with 20-pixel frames lies past the end, so it draws nothing
    // rather than a partial frame.
    if (! strip.getBounds().contains (source))
        return;
    g.drawImageAt (strip.getClippedImage (source), 0, 0);
}

juce::Image VKImageControl::loadImage (const void* data, int size)
{
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

int VKImageControl::frameCount (const juce::Image& strip, int frameHeight)
{
    return strip.isValid() && frameHeight > 0 ? strip.getHeight() / frameHeight : 0;
}
