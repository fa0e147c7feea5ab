#include "gui/widgets/VKString.h"

VKString::VKString (const char* imageData, int imageSize) : VKImageControl (imageData, imageSize)
{
    startTimer (31);
}

VKString::~VKString()
{
    stopTimer();
}

void VKString::timerCallback()
{
    const int next = isActive ? (frame + 1) % 3 : 0;
    if (next != frame)
    {
        frame = next;
        repaint();
    }
}

void VKString::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.drawImage (image, 0, 0, w, h, 0, frame * h, w, h);
}
