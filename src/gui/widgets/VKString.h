#pragma once

#include "gui/widgets/VKImageControl.h"

// One string of the fretboard display: while active it cycles the three pictures of its strip
// every 31 ms; at rest it shows the first and repaints nothing.
class VKString : public juce::Component, public VKImageControl, private juce::Timer
{
public:
    VKString (const char* imageData, int imageSize);
    ~VKString() override;

    void paint (juce::Graphics&) override;
    // Sets the active flag and wakes the timer; a resting string stops its timer once it is back
    // on frame 0, so nine idle strings cost nothing.
    void setActive (bool shouldBeActive);
    // One tick of the 31 ms timer (public for tests that drive it by hand).
    void tick() { timerCallback(); }

    int frame = 0;
    bool isActive = false;

private:
    void timerCallback() override;
};
