#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The nine two-frame marker pictures of the effect displays (upper frame normal, lower grabbed)
// and their colours: picture k and colour k belong to one marker.
class FXPointImages
{
public:
    static FXPointImages& getDefault();

    std::vector<juce::Image> images;
    static const std::vector<juce::Colour> pointColors_;

private:
    FXPointImages();
};

// A marker its display draws and hit-tests itself: the two frames and whether it is grabbed.
struct VKPoint
{
    VKPoint (const char* imageData, int imageSize);
    explicit VKPoint (const juce::Image& strip);

    juce::Image normalImage;
    juce::Image activeImage;
    int radius = 0;
    bool isActive = false;
};

// An invisible child with the pointing hand and a tooltip that hands every move, press, drag,
// release and double-click to its parent in the parent's coordinates.
class VKTransparentComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    VKTransparentComponent (int width, int height);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
};

// A transparent marker that also draws its frame (the delay display's taps).
class FXRoundPoint : public VKTransparentComponent
{
public:
    explicit FXRoundPoint (const juce::Image& strip);

    void paint (juce::Graphics&) override;
    void resized() override { repaint(); }

    juce::Image image;
    juce::Image normalImage;
    juce::Image activeImage;
    bool isActive = false;
};
