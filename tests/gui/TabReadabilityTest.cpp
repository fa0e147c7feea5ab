#include "GuiTestSupport.h"
#include "TabSongTestSupport.h"

#include "gui/lookandfeel/GrwLookRegistry.h"
#include "gui/tab/VKTabPainter.h"
#include "gui/tab/VKTabStaffDrawing.h"

#include <gtest/gtest.h>

// The tablature strip drawn at 1x into a picture on the tab page's paper, and its text measured
// from the pixels: what a player reads at a glance must stand at least 10 pixels tall and dark.
namespace TabReadabilityTests
{
using namespace TabSongTest;

constexpr juce::uint32 paperArgb = 0xfff2f2f0;
// The softest shade: it must read as well as a loud note.
constexpr int softest = 15;

juce::Image drawTrack (const VKTabTrack& track)
{
    juce::Image image (juce::Image::ARGB, track.layoutWidth, 180, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (paperArgb));
    VKGraphicsPainter painter (g);
    VKTabStaffDrawing drawing (painter, track);
    drawing.feelEighths = drawing.feelSixteenths = juce::Image (juce::Image::ARGB, 51, 17, true);
    drawing.drawStrip();
    return image;
}

// Ink: a pixel at least half way from the paper to black in its darkest channel.
bool isInk (juce::Colour c)
{
    return juce::jmin (c.getRed(), c.getGreen(), c.getBlue()) < 0x78;
}

struct Ink
{
    int top = 1 << 20, bottom = -1;
    int height() const { return bottom < top ? 0 : bottom - top + 1; }
};

// The rows the ink spans inside `area`.
Ink inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    Ink ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isInk (image.getPixelAt (x, y)))
            {
                ink.top = juce::jmin (ink.top, y);
                ink.bottom = juce::jmax (ink.bottom, y);
            }
    return ink;
}

TEST (TabReadability, FretDigitsAndMeasureNumbersStandTenPixelsTallAndDark)
{
    // Every digit on its own, on a middle string between two string lines, and the two-digit
    // frets; measure numbers from 1 to 10 well apart.
    std::vector<VKTabMeasure> measures;
    int x = 20;
    for (int number = 1; number <= 10; ++number)
    {
        const int fret = number <= 10 ? number - 1 : 0;
        // Whole notes: no stem runs through the numbers.
        measures.push_back (makeMeasure (x, number, { makeBeat (x + 40, 1, { makeNote (5, fret, softest) }),
                                                      makeBeat (x + 80, 1, { makeNote (5, 10 + number, softest) }) }));
        x += 120;
    }
    VKTabTrack track;
    track.measures = std::move (measures);
    track.layoutWidth = x + 20;
    for (int s = 1; s <= 9; ++s)
        track.strings.push_back ({ s, 40 });
    const auto image = drawTrack (track);
    GuiTest::save (image, "tab-readability");

    const int line = 33 + 10 * 5;
    for (const auto& m : track.measures)
    {
        for (const auto& b : m.beats)
        {
            const auto& n = b.voices[0].notes[0];
            SCOPED_TRACE ("fret " + juce::String (n.value));
            // Between the string lines above and below, left and right of the digits' box.
            const auto ink = inkIn (image, { b.layoutX - 12, line - 9, 24, 19 });
            EXPECT_GE (ink.height(), 10);
            EXPECT_LE (ink.height(), 11);
            // Centred on the string line.
            EXPECT_NEAR ((ink.top + ink.bottom) * 0.5, (double) line, 1.0);
        }
        SCOPED_TRACE ("measure " + juce::String (m.header.number));
        // Above the first string line, over the bar line.
        const auto number = inkIn (image, { m.layoutX - 12, 20, 24, 22 });
        EXPECT_GE (number.height(), 10);
        EXPECT_LT (number.bottom, 43);
    }
}
} // namespace TabReadabilityTests
