/*
 * Draws the preset browser's art into images, one recipe per kind of picture, each reading its
 * options from a manifest entry. Most recipes paint every frame through forEachFrame, using the
 * frame index to pick the released, hovered, pressed or open look. presetButton draws its symbol
 * through the local symbol helper, and the other recipes build on the shared plate, paperPlate,
 * brushedTexture and glyph primitives. findPresetRecipe maps a manifest recipe name to one of
 * these functions.
 */
#include "ArtRecipesPresets.h"

#include "ArtPrimitives.h"
#include "ArtRecipes.h"

#include <map>

// The preset browser's pictures: the bars' arrows and save buttons (dark and white), the tree's
// folder icon and open toggle, the kind icons, and the white fields and combo plates.
namespace GrwArt
{
namespace PresetArt
{
// Only the exact tone "light" counts as light; a missing option or any other value falls back to
// the dark form.
bool isLight (const ManifestEntry& e)
{
    return e.option ("tone", "dark") == "light";
}

// A line drawing of one of the bar's symbols, centred in `area`.
void symbol (juce::Graphics& g, const juce::String& which, juce::Rectangle<float> area, juce::Colour colour)
{
    // r is half the shorter side, so every symbol fits a centred square even when `area` is not
    // square.
    const auto c = area.getCentre();
    const float r = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    juce::Path p;
    if (which == "prev" || which == "next")
    {
        // s mirrors the triangle: for "next" (s = 1) the tip sits at c.x + 0.65r and the base at
        // c.x - 0.55r; for "prev" the same points flip about the centre.
        const float s = which == "prev" ? -1.0f : 1.0f;
        p.addTriangle (c.x - s * r * 0.55f, c.y - r * 0.8f, c.x + s * r * 0.65f, c.y, c.x - s * r * 0.55f, c.y + r * 0.8f);
        g.setColour (colour);
        g.fillPath (p);
        return;
    }
    // Names other than the four handled here fall through every branch and draw nothing.
    if (which == "save")
    {
        // A floppy outline with its label and shutter.
        const auto body = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c);
        // The outline runs clockwise from the top-left and cuts the top-right corner by 0.45r to
        // give the floppy its bevel.
        p.startNewSubPath (body.getX(), body.getY());
        p.lineTo (body.getRight() - r * 0.45f, body.getY());
        p.lineTo (body.getRight(), body.getY() + r * 0.45f);
        p.lineTo (body.getRight(), body.getBottom());
        p.lineTo (body.getX(), body.getBottom());
        p.closeSubPath();
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (1.5f));
        // The filled shutter spans 0.45r to 1.35r across the top; the outlined label sits in the
        // lower half, 1.1r to 2.0r down the body.
        g.fillRect (body.getX() + r * 0.45f, body.getY(), r * 0.9f, r * 0.6f);
        g.drawRect (body.getX() + r * 0.4f, body.getY() + r * 1.1f, r * 1.2f, r * 0.9f, 1.0f);
        return;
    }
    if (which == "refresh")
    {
        // The arc runs clockwise from 0.5 rad to about 5.98 rad (JUCE measures these angles
        // clockwise from twelve o'clock), leaving a gap of 0.8 rad around the top for the
        // arrowhead.
        p.addCentredArc (c.x, c.y, r * 0.8f, r * 0.8f, 0.0f, 0.5f, juce::MathConstants<float>::twoPi - 0.3f, true);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (1.6f));
        // The arc's start point at 0.5 rad uses sin for x and -cos for y, matching JUCE's
        // clockwise-from-top angles, so the head lands on the arc's open end.
        const float ax = c.x + r * 0.8f * std::sin (0.5f), ay = c.y - r * 0.8f * std::cos (0.5f);
        juce::Path head;
        head.addTriangle (ax - r * 0.55f, ay - r * 0.2f, ax + r * 0.1f, ay - r * 0.6f, ax + r * 0.15f, ay + r * 0.2f);
        g.fillPath (head);
        return;
    }
    if (which == "search")
    {
        g.setColour (colour);
        // The lens has diameter 1.1r with its top-left at c - 0.75r, so its centre sits 0.2r up
        // and left of c; the handle starts at c + 0.25r, on its lower-right edge.
        g.drawEllipse (c.x - r * 0.75f, c.y - r * 0.75f, r * 1.1f, r * 1.1f, 1.6f);
        g.drawLine (c.x + r * 0.25f, c.y + r * 0.25f, c.x + r * 0.85f, c.y + r * 0.85f, 2.0f);
    }
}

// Two frames: released and pressed. Dark bars sit on metal plates, white ones on paper.
void presetButton (juce::Image& image, const ManifestEntry& e)
{
    const bool light = isLight (e);
    const auto which = e.option ("glyph", "next");
    // Frame 1 is the pressed one: its symbol area drops one pixel and takes the accent colour.
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const bool pressed = k == 1;
        // Trimming 30% of the width from every side leaves a symbol box 40% of the frame wide, for
        // example 9.6 pixels in a 24-pixel frame.
        auto area = f.reduced (f.getWidth() * 0.3f);
        if (pressed)
            area = area.translated (0.0f, 1.0f);
        // White bars draw no plate at all, only the symbol on transparency, so the paper behind
        // the bar shows through.
        if (light)
        {
            symbol (g, which, area, pressed ? Palette::accentDeep : Palette::ink);
            return;
        }
        PlateStyle style;
        style.pressed = pressed;
        style.seed = seedOf (e);
        plate (g, f.reduced (1.0f), style);
        symbol (g, which, area, pressed ? Palette::accent : Palette::text);
    });
}

// The dark well behind a bar's preset name.
void nameWell (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int) {
        // Recessed: darker than the panel, shadowed along its top, lit along its lower edge.
        const auto body = f.reduced (0.5f);
        // A vertical gradient, darker at the top, gives the recessed look together with the white
        // highlight line below.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff080606), 0.0f, body.getY(), juce::Colour (0xff151010), 0.0f,
                                                 body.getBottom(), false));
        g.fillRoundedRectangle (body, 3.0f);
        brushedTexture (g, body.reduced (1.0f), 0.02f, seedOf (e));
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        // The highlight is inset 3 pixels at each end to match the 3-pixel corner radius, so it
        // does not run into the rounded corners.
        g.drawLine (body.getX() + 3.0f, body.getBottom() - 0.5f, body.getRight() - 3.0f, body.getBottom() - 0.5f, 1.0f);
        g.setColour (Palette::panelRaised);
        g.drawRoundedRectangle (body, 3.0f, 1.0f);
    });
}

// White fields and combo plates: normal, hover and editing (or open) frames.
void paperField (juce::Image& image, const ManifestEntry& e)
{
    const bool chevron = e.option ("chevron", "no") == "yes";
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        // Only the first frame keeps the quiet paperMid border; every later frame (hover, editing
        // or open) gets the accent border.
        const auto line = k == 0 ? Palette::paperMid : Palette::accent;
        paperPlate (g, f.reduced (0.5f), juce::Colours::white, line, 3.0f);
        if (chevron)
        {
            // The 8-pixel chevron box is centred 12 pixels in from the right edge, on the field's
            // vertical centre.
            const auto arrow = juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ f.getRight() - 12.0f, f.getCentreY() });
            // The save state restores the transform when the lambda returns, so the quarter turn
            // that points the chevron down never leaks past this frame's drawing.
            juce::Graphics::ScopedSaveState state (g);
            g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, arrow.getCentreX(), arrow.getCentreY()));
            glyph (g, Glyph::chevronRight, arrow, k > 0 ? Palette::accent : Palette::ink, 1.5f);
        }
    });
}

// The tree's open toggle: a chevron pointing right (closed) or down (open); the lower frame is
// the hovered one.
void treeToggle (juce::Image& image, const ManifestEntry& e)
{
    // Only "state=open" rotates the chevron; any other value draws the closed, right-pointing
    // form.
    const bool open = e.option ("state", "closed") == "open";
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const auto arrow = juce::Rectangle<float> (8.0f, 8.0f).withCentre (f.getCentre());
        juce::Graphics::ScopedSaveState state (g);
        if (open)
            g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, arrow.getCentreX(), arrow.getCentreY()));
        glyph (g, Glyph::chevronRight, arrow, k == 1 ? Palette::accent : Palette::ink, 1.6f);
    });
}

// Draws a folder: a tab behind a gradient body. The body is inset 4 pixels horizontally and 7
// vertically, then moved down one pixel. The tab, 45% of the body's width, starts 3 pixels above
// the body and is 5 tall. It is painted first so the body covers its lower 2 pixels.
void folderIcon (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int) {
        const auto body = f.reduced (4.0f, 7.0f).translated (0.0f, 1.0f);
        juce::Path tab;
        tab.addRoundedRectangle (body.getX(), body.getY() - 3.0f, body.getWidth() * 0.45f, 5.0f, 1.5f);
        g.setColour (juce::Colour (0xffe9b949));
        g.fillPath (tab);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff6cf6a), 0.0f, body.getY(), juce::Colour (0xffe0a932), 0.0f,
                                                 body.getBottom(), false));
        g.fillRoundedRectangle (body, 1.5f);
        g.setColour (juce::Colour (0xffb9862a));
        g.drawRoundedRectangle (body, 1.5f, 1.0f);
    });
}

// The kind's emblem left of a window's or dialog's title.
void kindIcon (juce::Image& image, const ManifestEntry& e)
{
    // Any kind other than "global" or "amp", including the default "fx", gets the three-slider
    // emblem.
    const auto kind = e.option ("kind", "fx");
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int) {
        const auto disc = f.reduced (1.5f);
        g.setGradientFill (juce::ColourGradient (Palette::accent.brighter (0.15f), disc.getX(), disc.getY(), Palette::accentDeep,
                                                 disc.getRight(), disc.getBottom(), false));
        g.fillRoundedRectangle (disc, 5.0f);
        g.setColour (juce::Colours::white);
        const auto inner = disc.reduced (6.0f);
        if (kind == "global")
        {
            // Three stacked layers: a whole instrument state.
            for (int i = 0; i < 3; ++i)
                g.fillRoundedRectangle (inner.getX(), inner.getY() + (float) i * 5.0f, inner.getWidth(), 3.0f, 1.0f);
        }
        else if (kind == "amp")
        {
            g.drawRoundedRectangle (inner, 1.5f, 1.4f);
            for (int i = 0; i < 3; ++i)
                g.fillEllipse (inner.getX() + 2.0f + (float) i * 4.5f, inner.getY() + 2.5f, 2.5f, 2.5f);
            // The amp's line sits 2.5 pixels below the inner box's centre, under the row of three
            // dots placed 4.5 pixels apart.
            g.drawLine (inner.getX() + 2.0f, inner.getCentreY() + 2.5f, inner.getRight() - 2.0f, inner.getCentreY() + 2.5f, 1.0f);
        }
        else
        {
            // Three sliders: an effect's settings.
            for (int i = 0; i < 3; ++i)
            {
                const float x = inner.getX() + 2.0f + (float) i * 5.0f;
                g.drawLine (x, inner.getY(), x, inner.getBottom(), 1.0f);
                // The knob offsets (i*5+3)%10 give 3, 8 and 3 pixels, so the middle slider's knob
                // sits lower than its neighbours.
                g.fillRect (x - 1.5f, inner.getY() + (float) ((i * 5 + 3) % 10), 3.0f, 3.0f);
            }
        }
    });
}
} // namespace PresetArt

// The table is built once, on the first call. A name not in it returns nullptr, so the caller must
// check the result before using it.
Recipe findPresetRecipe (const juce::String& name)
{
    static const std::map<juce::String, Recipe> table {
        { "preset-button", PresetArt::presetButton }, { "name-well", PresetArt::nameWell },
        { "paper-field", PresetArt::paperField },     { "tree-toggle", PresetArt::treeToggle },
        { "folder-icon", PresetArt::folderIcon },     { "kind-icon", PresetArt::kindIcon },
    };
    const auto found = table.find (name);
    return found == table.end() ? nullptr : found->second;
}
} // namespace GrwArt
