#pragma once

#include "gui/widgets/RestingTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VKInstrument;

// A vertical two-bar level meter over -60..0 dB cut from the fully lit bar picture: the left bar
// at the left edge, the right bar at the right edge. The owning page writes the values (dB) from
// its own timer and repaints.
class FXMeter : public juce::Component, public juce::SettableTooltipClient
{
public:
    FXMeter (const juce::Image& image, float minimum, float maximum, float initialValue);

    void paint (juce::Graphics&) override;

    // The rows of the bar that show for value v: a level meter lights the lower `lit` rows below
    // `hidden` ones; a gain-reduction meter covers `covered` rows from the top. A value that is
    // not a number shows nothing.
    struct Rows
    {
        int hidden = 0, lit = 0, covered = 0;
    };
    Rows rowsFor (float value) const;
    // Pixels of the horizontal bar for value v.
    int widthFor (float value) const;

    float value1, value2;
    int imageWidth = 0, imageHeight = 0;
    juce::Image image;
    bool fillFromBottom = true;
    float minimum = -60.0f, maximum = 0.0f;
    float scale;
};

class FXMeterOpaque : public FXMeter
{
public:
    FXMeterOpaque (juce::Image background, juce::Image bar, float initialValue);

    void paint (juce::Graphics&) override;

    juce::Image background;
};

// The horizontal meters.
class FXMeterH : public FXMeter
{
public:
    using FXMeter::FXMeter;
};

// A horizontal two-bar meter over a background: the left channel along the top, the right along
// the bottom, both growing from the left.
class FXMeterHOpaque : public FXMeterH
{
public:
    FXMeterHOpaque (juce::Image background, juce::Image bar, float initialValue);

    void paint (juce::Graphics&) override;

    juce::Image background;
};

// The instrument's stereo output level as two bars cut from one picture, -60..0 dB, looked at
// every 20 ms while a bar is lit; it repaints only when the lit rows change and it is on screen.
// Silent or off screen it rests, looked at by the controller's GUI pass.
class VKPeakMeterV1 : public juce::Component
{
public:
    VKPeakMeterV1 (const VKInstrument* instrument, const juce::Image& image);
    ~VKPeakMeterV1() override;

    const RestingTimer& getTimer() const { return timer; }

    void paint (juce::Graphics&) override;

    // The rows lit from the bottom for a linear level on a bar of `imageHeight` rows.
    static int litRowsFor (float level, int imageHeight);

    const VKInstrument* instrument;
    juce::Image meterImage;
    int imageWidth = 0, imageHeight = 0;
    const float topDb = 0.0f;
    const float dbScale = 1.0f / 60.0f;

private:
    // Shows the levels; true while a bar is lit on screen.
    bool look();
    void levels (float& left, float& right) const;
    // Visible up to a window on the desktop. Unlike isShowing() it does not ask the window system
    // whether that window is minimised, a round trip to the X server at every tick.
    bool isInShownWindow() const;

    int shownLeft = -1, shownRight = -1;
    RestingTimer timer { [this] { return look(); }, 20 };
};
