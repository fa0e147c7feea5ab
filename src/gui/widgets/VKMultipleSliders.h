#pragma once

#include "engine/VKVelocityLayers.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A row of handles on one track editing a short descending list of thresholds in place (the
// velocity layers): the highest at the left, each handle's number below it, dragged sideways
// and never past its neighbours. The owner of the list reads it when it needs it.
class VKMultipleSlidersV1 : public juce::Component, public juce::SettableTooltipClient
{
public:
    VKMultipleSlidersV1 (VKVelocityLayers* values, const juce::Array<juce::Image>& handleImages);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Left edge of the handle of threshold v on a track of `travel` pixels (width - handle width).
    static int handleX (int value, int travel);
    // The evenly spaced thresholds a ctrl-click restores for a list of n.
    static std::vector<int> defaultsFor (int n);

    VKVelocityLayers* values;
    juce::Array<juce::Image> handleImages;
    int handleWidth = 0;
    int hoverIndex = -1;
    int grabX = 0;
    int grabOffset = 0;

private:
    int travel() const { return getWidth() - handleWidth; }
};
