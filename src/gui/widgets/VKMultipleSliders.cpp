/*
 * Each threshold becomes a handle position through handleX, and a drag turns the pointer back into
 * a threshold. mouseMove picks the handle under the pointer and records where it was grabbed,
 * which mouseDrag then relies on. A value is written back only if the list stays strictly
 * descending.
 */
#include "gui/widgets/VKMultipleSliders.h"

#include "gui/lookandfeel/VKLookAndFeelV1.h"

VKMultipleSlidersV1::VKMultipleSlidersV1 (VKVelocityLayers* list, const juce::Array<juce::Image>& images)
    : values (list), handleImages (images),
      handleWidth (images.isEmpty() || ! images.getFirst().isValid() ? 0 : images.getFirst().getWidth())
{
}

int VKMultipleSlidersV1::handleX (int value, int travelPixels)
{
    // Value 127 lands at the left edge and 0 at the right: on a travel of 100, 127 gives 0, 63
    // gives 50 and 0 gives 100.
    return (int) ((double) travelPixels + ((double) value / -127.0) * (double) travelPixels);
}

std::vector<int> VKMultipleSlidersV1::defaultsFor (int n)
{
    // Other sizes use a step of 128 / (n + 1): n = 3 gives a step of 32 and thresholds 95, 63, 31,
    // and n = 0 gives an empty list.
    if (n == 4)
        return { 95, 63, 42, 21 };
    std::vector<int> defaults;
    const int step = 128 / (n + 1);
    for (int i = 0; i < n; ++i)
        defaults.push_back (127 - (i + 1) * step);
    return defaults;
}

void VKMultipleSlidersV1::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    const int n = values != nullptr ? values->size() : 0;
    for (int i = 0; i < n; ++i)
    {
        const int x = handleX ((*values)[i], travel());
        // The first handle in list order whose span covers the pointer wins; grabOffset keeps the
        // pointer's place inside that handle for the drag.
        if (e.x >= x && e.x <= x + handleWidth)
        {
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
            hoverIndex = i;
            grabX = e.x;
            grabOffset = e.x - x;
            repaint();
            return;
        }
    }
    if (hoverIndex != -1)
        repaint();
    hoverIndex = -1;
}

void VKMultipleSlidersV1::mouseDown (const juce::MouseEvent& e)
{
    // Only a press with this modifier bit set does anything; defaults has one entry per threshold,
    // so the whole list is replaced.
    if ((e.mods.getRawFlags() & 0x02) == 0 || values == nullptr)
        return;
    const auto defaults = defaultsFor (values->size());
    for (int i = 0; i < (int) defaults.size(); ++i)
        values->set (i, defaults[(size_t) i]);
    repaint();
}

void VKMultipleSlidersV1::mouseDrag (const juce::MouseEvent& e)
{
    const int i = hoverIndex;
    const int n = values != nullptr ? values->size() : 0;
    // A track no wider than a handle maps no position to a value.
    if (i < 0 || i >= n || e.x < 0 || e.x > getWidth() || e.x == grabX || travel() <= 0)
        return;

    // grabX is only set on hover, so a drag back to that exact pixel is ignored. With travel 100,
    // grabOffset 5 and e.x 55, q = 50 * 127 / 100 = 63 and v = 64.
    const int q = ((e.x - grabOffset) * 127) / travel();
    const int v = 127 - q;
    const auto& list = *values;
    bool refused;
    // Each handle stays strictly between its neighbours; the first also keeps q within 2..126
    // (value 1..125), and the last keeps q at most 126 (value at least 1).
    if (i == 0)
        refused = (n > 1 && v <= list[1]) || q < 2 || q > 126;
    else if (i == n - 1)
        refused = q > 126 || v >= list[i - 1];
    else
        refused = v <= list[i + 1] || v >= list[i - 1];
    if (refused)
        return;
    values->set (i, v);
    repaint();
}

void VKMultipleSlidersV1::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::grey.withAlpha ((juce::uint8) 0xbf));
    g.drawRect (juce::Rectangle<int> (0, 7, getWidth() - 3, 1), 1);
    g.setOpacity (1.0f);

    const int n = values != nullptr ? values->size() : 0;
    g.setFont (VKLookAndFeelV1::widgetFontInfo_.getFont());
    for (int i = 0; i < n; ++i)
    {
        const int value = (*values)[i];
        const int x = handleX (value, travel());
        if (i < handleImages.size() && handleImages[i].isValid())
        {
            const auto& handle = handleImages.getReference (i);
            const int h = handle.getHeight() / 2;
            g.setOpacity (1.0f);
            // The handle image holds two frames stacked, and the lower one marks the hovered
            // handle.
            g.drawImage (handle, x, 0, handle.getWidth(), h, 0, i == hoverIndex ? h : 0, handle.getWidth(), h);
        }
        g.setColour (juce::Colours::black);
        g.drawText (juce::String (value), x - 2, 15, 19, 9, juce::Justification::centred, false);
    }
}
