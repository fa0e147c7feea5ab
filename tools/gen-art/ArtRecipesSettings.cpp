// The pictures of the settings window, the sample editor and the MIDI-controller window: flat
// paper-world controls (check boxes, radio dots, drop-downs, number fields), line symbols for the
// page buttons and tool buttons, and the coloured handles of the envelope graphs.

#include "ArtRecipesSettings.h"

#include "ArtPrimitives.h"
#include "ArtRecipes.h"

#include <map>

namespace GrwArt
{
namespace SettingsArt
{
const juce::Colour lineGrey { 0xffb4b4b4 };
const juce::Colour symbolGrey { 0xff6e6e6e };

// A paper check box (frame 0 empty, frame 1 ticked) or radio dot (style=radio).
void whiteCheck (juce::Image& image, const ManifestEntry& e)
{
    // Any "style" value other than "radio", including a missing one, draws the square check box.
    const bool radio = e.option ("style", "check") == "radio";
    // The lambda runs once per frame with that frame's rectangle f and index k; k == 1 is the
    // selected look for both the box and the dot.
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        // The 1.5-pixel inset keeps the 1-pixel outline inside the frame rather than clipped at
        // its edge.
        const auto box = f.reduced (1.5f);
        if (radio)
        {
            g.setColour (juce::Colours::white);
            g.fillEllipse (box);
            g.setColour (k == 1 ? Palette::accent : lineGrey);
            g.drawEllipse (box, 1.0f);
            // The inner dot is 3 pixels smaller on each side; a 16-pixel box gives a 10-pixel
            // accent dot inside the accent ring.
            if (k == 1)
                g.fillEllipse (box.reduced (3.0f));
            // Returning here keeps the radio dot from also getting the square plate and tick
            // below.
            return;
        }
        // The ticked frame swaps the white fill for accent with an accent-deep rim, so the white
        // tick drawn next shows against it.
        paperPlate (g, box, k == 1 ? Palette::accent : juce::Colours::white, k == 1 ? Palette::accentDeep : lineGrey, 2.0f);
        if (k == 1)
            glyph (g, Glyph::tick, box.reduced (2.5f), juce::Colours::white, 1.8f);
    });
}

// A paper drop-down: normal, hover and open (three frames), a small chevron at the right.
void whiteDropDown (juce::Image& image, const ManifestEntry& e)
{
    // The white skin's drop-down: a paper field with a cyan chevron in its own pale cyan cap at
    // the right (where the list opens), a cyan rim under the pointer and while the list is open.
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const auto body = f.reduced (0.5f);
        // Frame 2 (open) gets the pale cyan fill; frame 0 keeps a grey rim while frames 1 and 2
        // take the accent rim.
        paperPlate (g, body, k == 2 ? juce::Colour (0xffeef7fb) : juce::Colours::white, k == 0 ? lineGrey : Palette::accent, 3.0f);
        // The cap is the rightmost 20 pixels of the body: for a body running from 0.5 to 119.5 it
        // starts at 99.5.
        const auto cap = body.withLeft (body.getRight() - 20.0f).reduced (0.0f, 0.5f);
        {
            // Clipping to the cap lets a full-size rounded fill paint only the cap, so its right
            // corners follow the plate's rounding.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (cap.toNearestInt());
            g.setColour (k == 0 ? juce::Colour (0xffeef8fc) : juce::Colour (0xffd9f1fb));
            g.fillRoundedRectangle (body.reduced (0.5f), 2.5f);
        }
        // A 1-pixel divider at the cap's left edge, inset 3 pixels from top and bottom, grey at
        // rest and accent otherwise.
        g.setColour (k == 0 ? lineGrey.withAlpha (0.6f) : Palette::accent.withAlpha (0.6f));
        g.fillRect (juce::Rectangle<float> (cap.getX(), body.getY() + 3.0f, 1.0f, body.getHeight() - 6.0f));
        // A 7×7 square centred in the cap, half a pixel right of its centre, vertically centred on
        // the frame.
        const auto arrow = juce::Rectangle<float> (7.0f, 7.0f).withCentre ({ cap.getCentreX() + 0.5f, f.getCentreY() });
        // The saved state undoes the rotation when the lambda returns, so the transform does not
        // carry into later drawing.
        juce::Graphics::ScopedSaveState state (g);
        // A quarter-turn about the arrow's centre turns the right-pointing chevron to point down.
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, arrow.getCentreX(), arrow.getCentreY()));
        glyph (g, Glyph::chevronRight, arrow, k == 0 ? Palette::accent : Palette::accentDeep, 1.6f);
    });
}

// The well behind an editable number: a thin-lined paper field.
void whiteNumberField (juce::Image& image, const ManifestEntry& e)
{
    // Every frame gets the same field, so the frame index is ignored.
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int) {
        paperPlate (g, f.reduced (0.5f), juce::Colour (0xfffafafa), juce::Colour (0xffcfcfcf), 3.0f);
    });
}

// The line symbols of the page, tool and link buttons, drawn into `a` in colour c.
void symbol (juce::Graphics& g, const juce::String& which, juce::Rectangle<float> a, juce::Colour c)
{
    // Most symbols draw in c; "knob" overrides it with its own colours, and a name with no branch
    // draws nothing.
    g.setColour (c);
    // Vertical offsets are mostly scaled by the width w too, so these shapes assume a square area;
    // only "wave" and "bars" use the height.
    const float w = a.getWidth(), x = a.getX(), y = a.getY();
    // This shared rounded stroke serves the path-drawn symbols: wave, delkey, home, mail and cart.
    const juce::PathStrokeType stroke (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path p;
    if (which == "gear")
    {
        const auto ctr = a.getCentre();
        // Eight spokes at 45-degree steps run from radius 0.3w, the ring's edge, out to 0.46w.
        for (int i = 0; i < 8; ++i)
        {
            const float ang = (float) i * juce::MathConstants<float>::twoPi / 8.0f;
            p.startNewSubPath (ctr.x + std::cos (ang) * w * 0.3f, ctr.y + std::sin (ang) * w * 0.3f);
            p.lineTo (ctr.x + std::cos (ang) * w * 0.46f, ctr.y + std::sin (ang) * w * 0.46f);
        }
        // A ring of diameter 0.6w, stroked 2 pixels together with the spokes, around a filled hub
        // of 0.2w.
        p.addEllipse (a.withSizeKeepingCentre (w * 0.6f, w * 0.6f));
        g.strokePath (p, juce::PathStrokeType (2.0f));
        g.fillEllipse (a.withSizeKeepingCentre (w * 0.2f, w * 0.2f));
        return;
    }
    if (which == "midi")
    {
        g.drawEllipse (a.reduced (w * 0.06f), 1.6f);
        for (int i = 0; i < 5; ++i)
        {
            // The angle steps from pi to 2·pi in quarter-pi steps; with y subtracting a negative
            // sine, the five pins arc across the lower half.
            const float ang = juce::MathConstants<float>::pi * (1.0f + (float) i / 4.0f);
            g.fillEllipse (juce::Rectangle<float> (w * 0.13f, w * 0.13f)
                               .withCentre ({ a.getCentreX() + std::cos (ang) * w * 0.27f, a.getCentreY() - std::sin (ang) * w * 0.27f }));
        }
        // A small bar near the bottom edge, below the pin arc.
        g.fillRect (juce::Rectangle<float> (w * 0.16f, w * 0.1f).withCentre ({ a.getCentreX(), a.getBottom() - w * 0.14f }));
        return;
    }
    if (which == "wave")
    {
        p.startNewSubPath (x, a.getCentreY());
        // 25 points trace two sine periods across the width; the amplitude starts at 0.38 of the
        // height and shrinks to half that at the right end (t = 1 gives 1 − 0.5).
        for (int i = 0; i <= 24; ++i)
        {
            const float t = (float) i / 24.0f;
            p.lineTo (x + t * w, a.getCentreY() - std::sin (t * juce::MathConstants<float>::twoPi * 2.0f) * a.getHeight() * 0.38f * (1.0f - t * 0.5f));
        }
        g.strokePath (p, stroke);
        return;
    }
    if (which == "notes")
    {
        for (int i = 0; i < 2; ++i)
        {
            // Stems stand at 0.3w and 0.7w; each head sits just left of its stem near the bottom.
            const float sx = x + w * (0.3f + 0.4f * (float) i);
            g.fillEllipse (sx - w * 0.2f, y + w * 0.66f, w * 0.24f, w * 0.18f);
            g.fillRect (sx, y + w * 0.12f, 1.6f, w * 0.64f);
        }
        // The beam is 0.4w + 1.6 wide, so it runs from the first stem to the right side of the
        // second, 1.6-pixel stem.
        g.fillRect (x + w * 0.3f, y + w * 0.12f, w * 0.4f + 1.6f, 2.4f);
        return;
    }
    if (which == "display")
    {
        // The screen leaves the bottom 0.28w free for the neck and the base bar drawn below it.
        g.drawRoundedRectangle (a.withTrimmedBottom (w * 0.28f).reduced (1.0f), 2.0f, 1.6f);
        g.fillRect (juce::Rectangle<float> (w * 0.3f, 1.6f).withCentre ({ a.getCentreX(), a.getBottom() - 1.5f }));
        g.fillRect (juce::Rectangle<float> (1.6f, w * 0.2f).withCentre ({ a.getCentreX(), a.getBottom() - w * 0.15f }));
        return;
    }
    if (which == "info")
    {
        g.drawEllipse (a.reduced (1.0f), 1.6f);
        // The dot of the "i" sits at 0.28w from the top, with the stem centred at 0.62w.
        g.fillEllipse (juce::Rectangle<float> (2.6f, 2.6f).withCentre ({ a.getCentreX(), y + w * 0.28f }));
        g.fillRect (juce::Rectangle<float> (2.2f, w * 0.38f).withCentre ({ a.getCentreX(), y + w * 0.62f }));
        return;
    }
    if (which == "bars")
    {
        const float heights[] = { 0.45f, 0.8f, 0.6f, 0.95f };
        for (int i = 0; i < 4; ++i)
            g.fillRect (x + w * (0.06f + 0.24f * (float) i), a.getBottom() - a.getHeight() * heights[i], w * 0.16f, a.getHeight() * heights[i]);
        return;
    }
    if (which == "knob")
    {
        // The knob ignores c: an accent disc with a white pointer at 45 degrees toward the upper
        // right.
        g.setColour (Palette::accent);
        g.fillEllipse (a.reduced (1.0f));
        g.setColour (juce::Colours::white);
        g.drawLine (a.getCentreX(), a.getCentreY(), a.getCentreX() + w * 0.26f, a.getCentreY() - w * 0.26f, 2.2f);
        return;
    }
    if (which == "plus")
    {
        // Arms 0.8w long and 2.2 pixels thick, crossing at the centre.
        g.fillRect (juce::Rectangle<float> (w * 0.8f, 2.2f).withCentre (a.getCentre()));
        g.fillRect (juce::Rectangle<float> (2.2f, w * 0.8f).withCentre (a.getCentre()));
        return;
    }
    if (which == "tick")
    {
        glyph (g, Glyph::tick, a, c, 2.2f);
        return;
    }
    if (which == "delkey")
    {
        // A left-pointing key cap with a cross.
        p.startNewSubPath (x, a.getCentreY());
        p.lineTo (x + w * 0.3f, y + w * 0.15f);
        p.lineTo (a.getRight(), y + w * 0.15f);
        p.lineTo (a.getRight(), a.getBottom() - w * 0.15f);
        p.lineTo (x + w * 0.3f, a.getBottom() - w * 0.15f);
        p.closeSubPath();
        g.strokePath (p, stroke);
        glyph (g, Glyph::cross, juce::Rectangle<float> (w * 0.3f, w * 0.3f).withCentre ({ x + w * 0.62f, a.getCentreY() }), c, 1.6f);
        return;
    }
    if (which == "grid" || which == "gridempty")
    {
        // Two panes of 0.44w plus a 0.12w gap add up to exactly w in each direction.
        const float s = w * 0.44f;
        for (int i = 0; i < 4; ++i)
        {
            // i % 2 picks the column and i / 2 the row of the 2×2 grid.
            const juce::Rectangle<float> pane (x + (float) (i % 2) * (s + w * 0.12f), y + (float) (i / 2) * (s + w * 0.12f), s, s);
            if (which == "grid")
                g.fillRect (pane);
            else
                g.drawRect (pane, 1.4f);
        }
        return;
    }
    // Link buttons: a letter-free mark per destination.
    if (which == "home")
    {
        // The roof runs from left middle up to top centre and down to right middle; the walls are
        // inset 0.18w and start 1 pixel above the eaves.
        p.startNewSubPath (x, a.getCentreY());
        p.lineTo (a.getCentreX(), y);
        p.lineTo (a.getRight(), a.getCentreY());
        p.startNewSubPath (x + w * 0.18f, a.getCentreY() - 1.0f);
        p.lineTo (x + w * 0.18f, a.getBottom());
        p.lineTo (a.getRight() - w * 0.18f, a.getBottom());
        p.lineTo (a.getRight() - w * 0.18f, a.getCentreY() - 1.0f);
        g.strokePath (p, stroke);
        return;
    }
    if (which == "play")
    {
        // A rounded screen inset 0.12w top and bottom, with a filled play triangle about its
        // centre.
        g.drawRoundedRectangle (a.reduced (0.5f, w * 0.12f), 3.0f, 1.6f);
        p.addTriangle (a.getCentreX() - w * 0.14f, a.getCentreY() - w * 0.18f, a.getCentreX() - w * 0.14f, a.getCentreY() + w * 0.18f,
                       a.getCentreX() + w * 0.2f, a.getCentreY());
        g.fillPath (p);
        return;
    }
    if (which == "chat")
    {
        // The bubble leaves the bottom 0.25w for the filled tail, which points down to the lower
        // left.
        g.drawRoundedRectangle (a.withTrimmedBottom (w * 0.25f).reduced (0.8f), 4.0f, 1.6f);
        p.addTriangle (x + w * 0.25f, a.getBottom() - w * 0.28f, x + w * 0.45f, a.getBottom() - w * 0.28f, x + w * 0.2f, a.getBottom());
        g.fillPath (p);
        return;
    }
    if (which == "mail")
    {
        const auto env = a.reduced (0.5f, w * 0.16f);
        g.drawRect (env, 1.6f);
        // The flap runs from both top corners to the envelope's centre.
        p.startNewSubPath (env.getX(), env.getY());
        p.lineTo (env.getCentreX(), env.getCentreY());
        p.lineTo (env.getRight(), env.getY());
        g.strokePath (p, stroke);
        return;
    }
    if (which == "cart")
    {
        // Handle, basket outline and base line in one stroke, then two wheels below.
        p.startNewSubPath (x, y + w * 0.15f);
        p.lineTo (x + w * 0.2f, y + w * 0.15f);
        p.lineTo (x + w * 0.32f, y + w * 0.65f);
        p.lineTo (a.getRight() - w * 0.08f, y + w * 0.65f);
        p.lineTo (a.getRight(), y + w * 0.3f);
        p.lineTo (x + w * 0.24f, y + w * 0.3f);
        g.strokePath (p, stroke);
        g.fillEllipse (x + w * 0.3f, a.getBottom() - w * 0.22f, w * 0.18f, w * 0.18f);
        g.fillEllipse (a.getRight() - w * 0.3f, a.getBottom() - w * 0.22f, w * 0.18f, w * 0.18f);
    }
}

// A 27-pixel page button of the settings window: off (grey symbol on paper) and lit (white
// symbol on cyan).
void pageButton (juce::Image& image, const ManifestEntry& e)
{
    // An unknown glyph name leaves the plate without a symbol.
    const auto which = e.option ("glyph", "gear");
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        if (k == 1)
            paperPlate (g, f.reduced (0.5f), Palette::accent, Palette::accentDeep, 3.0f);
        else
            paperPlate (g, f.reduced (0.5f), juce::Colour (0xfff2f2f2), lineGrey, 3.0f);
        // The symbol is inset 6 pixels per side, so a 27-pixel button gives it a 15-pixel area.
        symbol (g, which, f.reduced (6.0f), k == 1 ? juce::Colours::white : symbolGrey);
    });
}

// A flat symbol button (upper frame grey, lower frame cyan, as pressed), or a one-frame icon.
void symbolButton (juce::Image& image, const ManifestEntry& e)
{
    const auto which = e.option ("glyph", "plus");
    // "inset" trims the symbol area on every side and defaults to 6 pixels.
    const float inset = e.optionFloat ("inset", 6.0f);
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        // A one-frame icon is accent for "bars" and "gear" and grey otherwise; with more frames
        // only frame 1 is accent and every other frame is grey.
        const auto colour = e.frames == 1 ? (which == "bars" || which == "gear" ? Palette::accent : symbolGrey)
                                          : (k == 1 ? Palette::accent : symbolGrey);
        symbol (g, which, f.reduced (inset), colour);
    });
}

// The maker's mark for the About page: a cyan plate with a stylised "V" and a rule; the lower
// frame is the same plate lit.
void makerLogo (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const auto body = f.reduced (1.0f);
        paperPlate (g, body, k == 1 ? Palette::accentPale : juce::Colour (0xfff2f2f2), Palette::accent, 4.0f);
        juce::Path v;
        const float h = body.getHeight();
        // The V starts 10 pixels in and 20% down, spanning 0.6h in both width and depth; a
        // 40-pixel body gives a 24-pixel V.
        const float x0 = body.getX() + 10.0f, y0 = body.getY() + h * 0.2f;
        v.startNewSubPath (x0, y0);
        v.lineTo (x0 + h * 0.3f, y0 + h * 0.6f);
        v.lineTo (x0 + h * 0.6f, y0);
        g.setColour (Palette::accentDeep);
        g.strokePath (v, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
        g.setColour (Palette::ink);
        // Three rules start 0.8h right of the V's left point at 0.24h spacing; each is 12 pixels
        // shorter than the one above and the top one ends 10 pixels before the right edge.
        for (int i = 0; i < 3; ++i)
            g.fillRect (x0 + h * 0.8f, y0 + (float) i * h * 0.24f + 1.0f, body.getRight() - x0 - h * 0.8f - 10.0f - (float) i * 12.0f, 2.0f);
    });
}

// An envelope-graph handle: a filled disc (upper frame) and the same disc with a white centre
// (lower frame, the hovered look).
void envelopeHandle (juce::Image& image, const ManifestEntry& e)
{
    // The option is read as hex ARGB and cast to 32 bits, so a six-digit value leaves the alpha at
    // zero.
    const juce::Colour colour ((juce::uint32) e.option ("colour", "ff00b0ec").getHexValue64());
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const auto disc = f.reduced (1.5f);
        // A diagonal gradient from a brightened top-left to a darkened bottom-right, outlined in a
        // darker shade of the same colour.
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.3f), disc.getX(), disc.getY(), colour.darker (0.2f), disc.getRight(),
                                                 disc.getBottom(), false));
        g.fillEllipse (disc);
        g.setColour (colour.darker (0.5f));
        g.drawEllipse (disc, 1.0f);
        if (k == 1)
        {
            g.setColour (juce::Colours::white);
            // The white centre is inset 3.5 pixels, leaving a coloured ring.
            g.fillEllipse (disc.reduced (3.5f));
        }
    });
}

// The light-blue rounded square with a blue border drawn behind a tool button under the pointer.
void squareHover (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int) {
        // The pale fill is 55% opaque, so the button behind it shows through.
        paperPlate (g, f.reduced (0.5f), Palette::accentPale.withAlpha (0.55f), Palette::accent, 3.0f);
    });
}
} // namespace SettingsArt

// Maps a manifest recipe name to its drawing function; an unknown name gives null, which the
// caller must check before calling.
Recipe findSettingsRecipe (const juce::String& name)
{
    // A function-local static, so the table is built once on the first lookup and reused after
    // that.
    static const std::map<juce::String, Recipe> table {
        { "white-check", SettingsArt::whiteCheck },
        { "white-dropdown", SettingsArt::whiteDropDown },
        { "white-number-field", SettingsArt::whiteNumberField },
        { "settings-page-button", SettingsArt::pageButton },
        { "symbol-button", SettingsArt::symbolButton },
        { "maker-logo", SettingsArt::makerLogo },
        { "envelope-handle", SettingsArt::envelopeHandle },
        { "square-hover", SettingsArt::squareHover },
    };
    const auto found = table.find (name);
    return found != table.end() ? found->second : nullptr;
}
} // namespace GrwArt
