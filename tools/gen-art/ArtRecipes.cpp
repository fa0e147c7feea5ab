#include "ArtRecipes.h"

#include "ArtPrimitives.h"

#include <functional>
#include <map>

namespace GrwArt
{
namespace
{
using FrameDrawer = std::function<void (juce::Graphics&, juce::Rectangle<float> frame, int index)>;

// Calls `draw` once per frame with the origin moved to the frame's top-left corner and the
// drawing clipped to it.
void forEachFrame (juce::Image& image, const ManifestEntry& e, const FrameDrawer& draw)
{
    juce::Graphics g (image);
    const int fh = e.frameHeight();
    for (int k = 0; k < e.frames; ++k)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, k * fh, e.width, fh);
        g.setOrigin (0, k * fh);
        draw (g, juce::Rectangle<float> ((float) e.width, (float) fh), k);
    }
}

uint32_t seedOf (const ManifestEntry& e)
{
    // Stable per image: derived from the symbol, not from the order of the manifest.
    return (uint32_t) e.symbol.hashCode() | 1u;
}

void hoverPlate (juce::Image& image, const ManifestEntry& e)
{
    const bool light = e.option ("tone", "dark") == "light";
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int) {
        const auto body = f.reduced (1.0f);
        if (light)
        {
            paperPlate (g, body, juce::Colour (0xffe2e2e2).withAlpha (0.9f), Palette::accent.withAlpha (0.45f), 3.0f);
            return;
        }
        // A faint lift under a transparent control: lighter metal with a lit upper edge.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), 0.0f, body.getY(),
                                                 juce::Colours::white.withAlpha (0.06f), 0.0f, body.getBottom(), false));
        g.fillRoundedRectangle (body, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawLine (body.getX() + 3.0f, body.getY() + 0.5f, body.getRight() - 3.0f, body.getY() + 0.5f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawRoundedRectangle (body.reduced (0.5f), 3.0f, 1.0f);
    });
}

void windowBackground (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int) {
        const float w = f.getWidth(), h = f.getHeight();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff241e1e), 0.0f, 0.0f, juce::Colour (0xff161111), 0.0f, h, false));
        g.fillRect (f);
        brushedTexture (g, f, 0.03f, seedOf (e));

        // Header band along the top: raised metal with a machined lower edge.
        const float band = 49.0f;
        PlateStyle bandStyle;
        bandStyle.fill = juce::Colour (0xff2e2828);
        bandStyle.corner = 0.0f;
        bandStyle.shadow = 0.0f;
        bandStyle.outline = false;
        bandStyle.seed = seedOf (e) + 2;
        plate (g, juce::Rectangle<float> (0.0f, 0.0f, w, band), bandStyle);
        g.setColour (juce::Colours::black.withAlpha (0.65f));
        g.fillRect (0.0f, band, w, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.fillRect (0.0f, band + 1.0f, w, 2.0f);

        // The page area below the header sits one step deeper, behind a groove.
        const float pageTop = 320.0f;
        g.setColour (juce::Colours::black.withAlpha (0.22f));
        g.fillRect (0.0f, pageTop, w, h - pageTop);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (0.0f, pageTop - 1.0f, w, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (0.0f, pageTop, w, 1.0f);

        // A thin cyan line under the header band: the one accent of an idle window.
        g.setColour (Palette::accentDeep.withAlpha (0.8f));
        g.fillRect (0.0f, band - 1.0f, w, 1.0f);

        // Vignette towards the edges and a dark outline around the window.
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, w * 0.5f, h * 0.45f,
                                                 juce::Colours::black.withAlpha (0.3f), 0.0f, 0.0f, true));
        g.fillRect (f);
        g.setColour (juce::Colours::black);
        g.drawRect (f, 1.0f);
    });
}

void tickStrip (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        if (k == 0)
            return; // unticked: nothing shows
        g.setColour (Palette::accent);
        g.fillRect (f);
        glyph (g, Glyph::tick, f.reduced (f.getWidth() * 0.26f), juce::Colours::white, 2.2f);
    });
}

void alertIcon (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int) {
        const auto disc = f.reduced (1.5f);
        g.setGradientFill (juce::ColourGradient (Palette::accent.brighter (0.15f), disc.getX(), disc.getY(),
                                                 Palette::accentDeep, disc.getRight(), disc.getBottom(), false));
        g.fillEllipse (disc);
        g.setColour (Palette::accentDeep.darker (0.3f));
        g.drawEllipse (disc, 1.0f);
        // An exclamation mark built from shapes, so the icon needs no font.
        const auto c = disc.getCentre();
        const float s = disc.getWidth();
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (c.x - s * 0.07f, disc.getY() + s * 0.2f, s * 0.14f, s * 0.4f, s * 0.05f);
        g.fillEllipse (c.x - s * 0.08f, disc.getY() + s * 0.67f, s * 0.16f, s * 0.16f);
    });
}

void windowButton (juce::Image& image, const ManifestEntry& e)
{
    const auto which = e.option ("glyph", "close");
    const auto kind = which == "maximise" ? Glyph::maximise : which == "restore" ? Glyph::restore : Glyph::cross;
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const bool pressed = k == 1;
        const float size = kind == Glyph::cross ? 9.0f : 10.0f;
        auto area = juce::Rectangle<float> (size, size).withCentre (f.getCentre());
        if (pressed)
            area = area.translated (0.0f, 1.0f); // pressed: the glyph sinks a pixel
        glyph (g, kind, area, pressed ? Palette::accentDeep : Palette::ink, 1.6f);
    });
}

void chevron (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int) {
        glyph (g, Glyph::chevronRight, f.withSizeKeepingCentre (10.0f, 10.0f), juce::Colours::black, 2.0f);
    });
}

void textButtonStrip (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        // Frames: normal, hover, pressed (the caption turns white on the pressed cyan).
        switch (k)
        {
            case 0: paperPlate (g, f, juce::Colour (0xffe6e6e6), juce::Colour (0xffc4c4c4), 3.0f); break;
            case 1: paperPlate (g, f, juce::Colour (0xffeef7fb), Palette::accent, 3.0f); break;
            default: paperPlate (g, f, Palette::accent, Palette::accentDeep, 3.0f); break;
        }
    });
}

using Recipe = void (*) (juce::Image&, const ManifestEntry&);

const std::map<juce::String, Recipe>& recipes()
{
    static const std::map<juce::String, Recipe> table {
        { "hover-plate", hoverPlate },
        { "window-background", windowBackground },
        { "tick-strip", tickStrip },
        { "alert-icon", alertIcon },
        { "window-button", windowButton },
        { "chevron", chevron },
        { "text-button-strip", textButtonStrip },
    };
    return table;
}
} // namespace

bool drawEntry (juce::Image& image, const ManifestEntry& entry, juce::String& error)
{
    const auto found = recipes().find (entry.recipe);
    if (found == recipes().end())
    {
        error = "manifest line " + juce::String (entry.lineNumber) + ": unknown recipe \"" + entry.recipe + "\"";
        return false;
    }
    found->second (image, entry);
    return true;
}

bool renderEntry (const ManifestEntry& entry, juce::MemoryBlock& png, juce::String& error)
{
    juce::Image image (juce::Image::ARGB, entry.width, entry.height, true, juce::SoftwareImageType());
    if (! drawEntry (image, entry, error))
        return false;

    png.reset();
    juce::MemoryOutputStream out (png, false);
    if (! juce::PNGImageFormat().writeImageToStream (image, out))
    {
        error = "cannot encode " + entry.symbol;
        return false;
    }
    return true;
}
} // namespace GrwArt
