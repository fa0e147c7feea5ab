/*
 * While the string is active, a 31 ms timer steps through a three-frame strip. At rest it goes
 * back to frame 0 and then stops; setActive restarts it.
 */
#include "gui/widgets/VKString.h"

VKString::VKString (const char* imageData, int imageSize) : VKImageControl (imageData, imageSize)
{
    startTimer (31);
}

VKString::~VKString()
{
    stopTimer();
}

void VKString::setActive (bool shouldBeActive)
{
    isActive = shouldBeActive;
    if (isActive && ! isTimerRunning())
        startTimer (31);
}

void VKString::timerCallback()
{
    // At rest the next frame is 0, so one tick resets the picture and the check below then stops
    // the timer.
    const int next = isActive ? (frame + 1) % 3 : 0;
    if (next != frame)
    {
        frame = next;
        repaint();
    }
    if (! isActive && frame == 0)
        stopTimer();
}

void VKString::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.drawImage (image, 0, 0, w, h, 0, frame * h, w, h);
}
