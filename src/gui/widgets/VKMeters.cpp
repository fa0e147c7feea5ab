/*
 * Draws level meters by copying parts of a fully lit bar picture, unscaled and in place. FXMeter
 * turns a dB value into rows with rowsFor and paints one bar at the left edge and one at the
 * right; the opaque variants draw a background first, and the horizontal one turns values into
 * columns with widthFor. VKPeakMeterV1 reads the instrument's two envelope levels itself and turns
 * them into lit rows with litRowsFor. look() is its timer callback and repaints only when those
 * rows change; paint() re-reads the levels and stores the rows it drew.
 */
#include "gui/widgets/VKMeters.h"

#include "engine/VKInstrument.h"

#include <cmath>

namespace
{
// Copies the rectangle `source` of the picture unscaled to the same place offset by (dx, dy).
void copyRows (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source, int dx, int dy)
{
    if (source.isEmpty())
        return;
    // Source and destination are the same size, so the picture is never stretched: each part
    // appears where it sits in the picture, moved only by the bar's offset.
    g.drawImage (image, source.getX() + dx, source.getY() + dy, source.getWidth(), source.getHeight(), source.getX(),
                 source.getY(), source.getWidth(), source.getHeight());
}
} // namespace

// scale is 1/(max - min), which is 1/60 for the -60..0 range; an empty or inverted range gives 0
// instead of a division by zero.
FXMeter::FXMeter (const juce::Image& bar, float minimumDb, float maximumDb, float initialValue)
    : value1 (initialValue), value2 (initialValue), imageWidth (bar.isValid() ? bar.getWidth() : 0),
      imageHeight (bar.isValid() ? bar.getHeight() : 0), image (bar), minimum (minimumDb), maximum (maximumDb),
      scale (maximumDb > minimumDb ? 1.0f / (maximumDb - minimumDb) : 0.0f)
{
}

// With 100 rows over -60..0 dB, v = -30 gives offset -50, so hidden, lit and covered are all 50.
// At or below minimum the offset is -100: nothing is lit and every row is covered. Above maximum
// it clamps to +100, so 100 rows are lit and none are covered.
FXMeter::Rows FXMeter::rowsFor (float v) const
{
    Rows rows;
    // NaN fails every comparison, so it must leave here before it reaches the scaled cast to int.
    if (std::isnan (v))
        return rows;
    const float h = (float) imageHeight;
    int offset;
    if (v <= minimum)
        offset = -imageHeight;
    else
        offset = (int) juce::jlimit (-h, h, h * (v - maximum) * scale);
    rows.hidden = juce::jmax (-offset, 0);
    rows.lit = imageHeight + juce::jmin (offset, 0);
    rows.covered = juce::jlimit (0, imageHeight, -offset);
    return rows;
}

int FXMeter::widthFor (float v) const
{
    // Written as !(v > minimum) so that NaN also gives zero width. With 200 columns over -60..0
    // dB, v = -15 gives 150.
    if (! (v > minimum))
        return 0;
    const float w = (float) imageWidth * (v - minimum) * scale;
    return juce::jlimit (0, imageWidth, (int) juce::jmin (w, (float) imageWidth));
}

void FXMeter::paint (juce::Graphics& g)
{
    const int xs[2] = { 0, getWidth() - imageWidth };
    const float values[2] = { value1, value2 };
    for (int i = 0; i < 2; ++i)
    {
        const auto rows = rowsFor (values[i]);
        // A level meter copies the lit rows below the hidden ones, so the bar rises from the
        // bottom. A gain-reduction meter copies the top covered rows, so it grows downward.
        if (fillFromBottom)
            copyRows (g, image, { 0, rows.hidden, imageWidth, rows.lit }, xs[i], 0);
        else
            copyRows (g, image, { 0, 0, imageWidth, rows.covered }, xs[i], 0);
    }
}

//==============================================================================
FXMeterOpaque::FXMeterOpaque (juce::Image backgroundImage, juce::Image bar, float initialValue)
    : FXMeter (bar, -60.0f, 0.0f, initialValue), background (backgroundImage)
{
    // Opaque tells the framework that nothing behind needs painting, so paint has to fill the
    // bounds with the background itself.
    setOpaque (true);
}

void FXMeterOpaque::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
    FXMeter::paint (g);
}

//==============================================================================
FXMeterHOpaque::FXMeterHOpaque (juce::Image backgroundImage, juce::Image bar, float initialValue)
    : FXMeterH (bar, -60.0f, 0.0f, initialValue), background (backgroundImage)
{
    setOpaque (true);
}

void FXMeterHOpaque::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
    const int ys[2] = { 0, getHeight() - imageHeight };
    const float values[2] = { value1, value2 };
    for (int i = 0; i < 2; ++i)
        copyRows (g, image, { 0, 0, widthFor (values[i]), imageHeight }, 0, ys[i]);
}

//==============================================================================
VKPeakMeterV1::VKPeakMeterV1 (const VKInstrument* source, const juce::Image& image)
    : instrument (source), meterImage (image), imageWidth (image.isValid() ? image.getWidth() : 0),
      imageHeight (image.isValid() ? image.getHeight() : 0)
{
    timer.start();
}

VKPeakMeterV1::~VKPeakMeterV1()
{
    timer.stop();
}

int VKPeakMeterV1::litRowsFor (float level, int height)
{
    const float a = std::abs (level);
    // About -65 dB and below (and anything that is not a number): an empty bar.
    if (! (a > 0.00056234130f))
        return 0;
    // With 100 rows: a level of 0.5 is about -6.02 dB, giving offset (int) -10.03 = -10 and 90 lit
    // rows. A level of 1.0 or more clamps to offset 0 and lights all 100. -60 dB or lower gives
    // offset -100 and lights none.
    const float db = juce::jmax (-100.0f, 20.0f * std::log10 (a));
    const int offset = (int) juce::jlimit (-(float) height, 0.0f, (float) height * (db - 0.0f) * (1.0f / 60.0f));
    return juce::jmax (0, height + offset);
}

void VKPeakMeterV1::levels (float& left, float& right) const
{
    left = right = 0.0f;
    if (instrument == nullptr)
        return;
    // The loads are relaxed because only the latest value is wanted, with no ordering against
    // other data.
    left = instrument->levelLeft.envelope.load (std::memory_order_relaxed);
    right = instrument->levelRight.envelope.load (std::memory_order_relaxed);
}

bool VKPeakMeterV1::isInShownWindow() const
{
    // The walk starts at the meter itself, so a hidden meter also counts as not shown; the peer
    // check then requires a window on the desktop.
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return getPeer() != nullptr;
}

bool VKPeakMeterV1::look()
{
    // Off screen there is nothing to repaint; in silence both bars stay empty.
    if (! isInShownWindow())
        return false;
    float left, right;
    levels (left, right);
    const int l = litRowsFor (left, imageHeight), r = litRowsFor (right, imageHeight);
    // The shown rows start at -1, so the first look always repaints; after that a repaint happens
    // only when a bar moves by a whole row.
    if (l != shownLeft || r != shownRight)
    {
        shownLeft = l;
        shownRight = r;
        repaint();
    }
    // A lit bar on either side keeps the 20 ms looks going; with both bars empty the timer rests,
    // as the class comment describes.
    return l != 0 || r != 0;
}

void VKPeakMeterV1::paint (juce::Graphics& g)
{
    float left, right;
    levels (left, right);
    const int lit[2] = { litRowsFor (left, imageHeight), litRowsFor (right, imageHeight) };
    // Storing the rows that are drawn keeps look() comparing against the screen, whatever
    // triggered this paint.
    shownLeft = lit[0];
    shownRight = lit[1];
    const int xs[2] = { 0, getWidth() - imageWidth };
    for (int i = 0; i < 2; ++i)
        copyRows (g, meterImage, { 0, imageHeight - lit[i], imageWidth, lit[i] }, xs[i], 0);
}
