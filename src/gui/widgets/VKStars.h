#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rating of 0..5 stars: dragged sideways from its value at the press (15 pixels a star),
// cleared by an alt- or right-click; each change is broadcast.
class VKStarsV1 : public juce::Component, public juce::ChangeBroadcaster
{
public:
    explicit VKStarsV1 (juce::ChangeListener* listener);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    // The rating a drag of d pixels gives from `atPress` on a strip `stripWidth` wide.
    static int ratingAfterDrag (int atPress, int d, int stripWidth);

    juce::Image stars;
    int rating = 0;
    int rowTag = 0;
    int ratingAtPress = 0;
};
