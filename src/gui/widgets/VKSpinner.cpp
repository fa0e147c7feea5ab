/*
 * A busy spinner. paint sizes one rounded petal from the component size and draws twelve copies of
 * it, rotated about a pivot above the petal. While the spinner is visible, a 75 ms timer advances
 * a step index and adds a grey petal child at that ring position. The child is destroyed at once,
 * and its destructor hands a fading proxy to the desktop animator.
 */
#include "gui/widgets/VKSpinner.h"

namespace
{
constexpr float twoPi = 6.2831855f;
}

VKSpinner::VKSpinner()
{
    petalPath.setUsingNonZeroWinding (true);
    // 0, 0.0833, ... while the sum stays within a turn: 13 positions, the last 0.15 degrees short
    // of the first.
    for (float position = 0.0f; position <= 1.0f; position += 0.0833f)
        ringPositions.push_back (position);
    // The static ring is cached as an image; only the child petals change.
    setBufferedToImage (true);
}

VKSpinner::~VKSpinner()
{
    stopTimer();
}

juce::AffineTransform VKSpinner::rotationAbout (float angle, float px, float py)
{
    return juce::AffineTransform::rotation (angle, px, py);
}

juce::Point<float> VKSpinner::getPivot() const
{
    // The pivot comes from the last paint's geometry, so before the first paint it is at the
    // origin. Example: a 110 × 38 spinner gives a 10 × 10 petal at (50, 28) and a pivot of (55,
    // ≈18.9).
    return { petalWidth * 0.5f + petalX, petalY - petalHeight / 1.1f };
}

void VKSpinner::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    petalWidth = w / 11.0f;
    petalHeight = h / 3.8f;
    petalX = w * 0.5f - petalWidth * 0.5f;
    petalY = h - petalHeight;

    petalPath.clear();
    const float corner = h / 40.0f;
    petalPath.addRoundedRectangle (petalX, petalY, petalWidth, petalHeight, corner, corner, true, true, true, true);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xd4));
    const auto pivot = getPivot();
    // The final ring position is left out because it almost repeats the first.
    for (size_t i = 0; i + 1 < ringPositions.size(); ++i)
        g.fillPath (petalPath, rotationAbout (ringPositions[i] * twoPi, pivot.x, pivot.y));
}

void VKSpinner::visibilityChanged()
{
    if (isVisible())
        startTimer (75);
    else
        stopTimer();
}

void VKSpinner::timerCallback()
{
    // The index runs from 1 to the last index and wraps back to 1. Index 0 is used only before the
    // first tick; after that, the last position, just short of a full turn, takes its place.
    stepIndex = stepIndex < (int) ringPositions.size() - 1 ? stepIndex + 1 : 1;
    createPetal();
}

void VKSpinner::createPetal()
{
    const auto pivot = getPivot();
    auto petal = std::make_unique<ProgressPetal> (
        rotationAbout (ringPositions[(size_t) stepIndex] * twoPi, pivot.x, pivot.y), petalPath);
    addAndMakeVisible (*petal);
    petal->setBounds (getLocalBounds());
    // Gone at once: its destructor hands a snapshot of it to the animator, which fades that.
}

//==============================================================================
VKSpinner::ProgressPetal::ProgressPetal (juce::AffineTransform petalTransform, const juce::Path& petalPath)
    : transform (petalTransform), path (petalPath)
{
    // Clicks pass through to whatever lies below.
    setInterceptsMouseClicks (false, false);
}

VKSpinner::ProgressPetal::~ProgressPetal()
{
    // Only a petal that is showing gets the 500 ms fade to alpha 0 on a proxy; the petal is then
    // hidden.
    if (isShowing())
        juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), 0.0f, 500, true, 1.0, 1.0);
    setVisible (false);
}

void VKSpinner::ProgressPetal::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::grey.withAlpha ((juce::uint8) 0xcc));
    g.fillPath (path, transform);
}
