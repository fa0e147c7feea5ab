#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What a control drawn from an image strip keeps: the strip (frames of the control's size stacked
// vertically, decoded once per resource by the image cache) and the look of the text it draws
// over it. Owners set the public members right after construction.
class VKImageControl
{
public:
    // `imageData` points at PNG bytes compiled into the plug-in; null leaves the image empty.
    VKImageControl (const char* imageData, int imageSize);
    virtual ~VKImageControl();

    // Frame `frame` of a strip whose frames are `frameHeight` high, drawn unscaled at (0, 0).
    // Nothing for an empty strip, a frame height of 0 or an empty clip.
    static void drawFrameAt (juce::Graphics&, const juce::Image& strip, int frame, int frameHeight);

    // The embedded picture at `data` through the image cache; empty for a null pointer.
    static juce::Image loadImage (const void* data, int size);

    // Frames of height `frameHeight` in a strip: 0 for an empty strip or a height of 0.
    static int frameCount (const juce::Image& strip, int frameHeight);

    juce::Image image;
    juce::Font font { "Helvetica", 8.5f, juce::Font::plain };
    juce::Colour textColour { 0xffffffff };
    int textX = 0;
    int textY = 0;
    juce::Justification justification { juce::Justification::centred };

private:
    JUCE_DECLARE_NON_COPYABLE (VKImageControl)
};
