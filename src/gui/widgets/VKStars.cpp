/*
 * Draws a six-frame star strip, one frame per rating from 0 to 5. A press records the current
 * rating and may clear it. A horizontal drag sets a new rating measured from the press value,
 * broadcasting and repainting only when the rating changes.
 */
#include "gui/widgets/VKStars.h"

#include <BinaryDataCommon.h>

#include <cmath>

namespace
{
constexpr int frames = 6;
}

VKStarsV1::VKStarsV1 (juce::ChangeListener* listener)
    : stars (juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_472,
                                              BinaryDataCommon::temp_binary_data_472Size))
{
    if (listener != nullptr)
        addChangeListener (listener);
    // The component keeps its position and is sized to a single frame.
    setBounds (getX(), getY(), stars.getWidth(), stars.getHeight() / frames);
}

void VKStarsV1::paint (juce::Graphics& g)
{
    const int fh = stars.getHeight() / frames;
    const int frame = juce::jlimit (0, frames - 1, rating);
    g.drawImage (stars, 0, 0, stars.getWidth(), fh, 0, frame * fh, stars.getWidth(), fh);
}

int VKStarsV1::ratingAfterDrag (int atPress, int d, int stripWidth)
{
    if (stripWidth <= 0)
        return atPress;
    // Five stars span the strip width. On a 75-wide strip, dragging 40 pixels right from a rating
    // of 1 adds round(2.67) = 3, giving 4. The result is clamped to 0..5.
    return juce::jlimit (0, 5, atPress + (int) std::round ((float) d * 5.0f / (float) stripWidth));
}

void VKStarsV1::mouseDown (const juce::MouseEvent& e)
{
    ratingAtPress = rating;
    // Only a nonzero rating is cleared, so a second clear sends nothing.
    if (rating != 0 && (e.mods.getRawFlags() & 0x24) != 0)
    {
        rating = 0;
        sendChangeMessage();
        repaint();
    }
}

void VKStarsV1::mouseDrag (const juce::MouseEvent& e)
{
    const int d = juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    if (d == 0)
        return;
    const int next = ratingAfterDrag (ratingAtPress, d, stars.getWidth());
    if (next != rating)
    {
        rating = next;
        sendChangeMessage();
        repaint();
    }
}
