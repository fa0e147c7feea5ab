#include "ArtRecipes.h"
#include "ArtRecipesSettings.h"

#include "ArtPrimitives.h"
#include "ArtRecipesEditor.h"
#include "ArtRecipesPresets.h"
#include "ArtRecipesFx.h"
#include "ArtRecipesTab.h"
#include "ArtRecipesRiff.h"

#include <cmath>
#include <functional>
#include <map>

namespace GrwArt
{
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

juce::Colour colourOption (const ManifestEntry& e, const juce::String& key, juce::Colour fallback)
{
    const auto text = e.option (key);
    return text.isEmpty() ? fallback : juce::Colour ((juce::uint32) text.getHexValue64());
}

namespace
{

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

        // No seam where the pages begin: the amp page shows this picture whole.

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
        // Frames: normal, hover, pressed (the caption turns white on the pressed cyan). The white
        // skin's own button: a light plate drawn with a thin cyan line and a cyan foot, lifted
        // to pale cyan under the pointer; no framework grey.
        switch (k)
        {
            case 0: paperPlate (g, f, juce::Colour (0xfffcfcfc), Palette::accent.withAlpha (0.75f), 3.0f); break;
            case 1: paperPlate (g, f, juce::Colour (0xffe6f6fd), Palette::accent, 3.0f); break;
            default: paperPlate (g, f, Palette::accent, Palette::accentDeep, 3.0f); break;
        }
        if (k < 2)
        {
            g.setColour (Palette::accent.withAlpha (k == 0 ? 0.55f : 0.8f));
            g.fillRect (juce::Rectangle<float> (f.getX() + 3.0f, f.getBottom() - 2.0f, f.getWidth() - 6.0f, 1.0f));
        }
    });
}

// ---- Widget kit ---------------------------------------------------------------------------

// Frame k of an N-frame strip shows the value k / (N - 1).
float frameValue (const ManifestEntry& e, int k)
{
    return e.frames > 1 ? (float) k / (float) (e.frames - 1) : 1.0f;
}

// Options: "kind" the cap (knobCapNamed), "cap" and "trim" its colours, "pointer" its line.
void knobStrip (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        KnobStyle style;
        style.value = frameValue (e, k);
        style.sweepDegrees = e.optionFloat ("sweep", 300.0f);
        style.origin = e.option ("origin") == "centre" ? 0.5f : 0.0f;
        style.kind = knobCapNamed (e.option ("kind", "machined"));
        style.cap = colourOption (e, "cap", style.cap);
        style.trim = colourOption (e, "trim", style.trim);
        style.pointer = colourOption (e, "pointer", style.pointer);
        style.seed = seedOf (e);
        knob (g, f.reduced (1.0f), style);
    });
}

void barStrip (juce::Image& image, const ManifestEntry& e)
{
    const bool vertical = e.option ("orient", "horizontal") == "vertical";
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        BarStyle style;
        style.value = frameValue (e, k);
        style.vertical = vertical;
        style.corner = juce::jmin (2.0f, juce::jmin (f.getWidth(), f.getHeight()) * 0.4f);
        bar (g, f, style);
    });
}

void faderThumbRecipe (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        faderThumb (g, f, k == 1, seedOf (e));
    });
}

// A fully lit bar: the meter shows the part of it its value reaches. Level bars run green to
// amber to red from the bottom (or the left); gain-reduction bars are amber.
void meterBar (juce::Image& image, const ManifestEntry& e)
{
    const bool horizontal = e.option ("orient", "vertical") == "horizontal";
    const bool gain = e.option ("style", "level") == "gain";
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int) {
        const float length = horizontal ? f.getWidth() : f.getHeight();
        const float pitch = 3.0f; // 2 px segment, 1 px gap
        for (float pos = 0.0f; pos < length; pos += pitch)
        {
            const float share = (pos + 1.0f) / length;
            juce::Colour c = gain ? Palette::amber
                                  : share < 0.7f ? juce::Colour (0, 167, 85)
                                                 : share < 0.9f ? juce::Colour (238, 180, 0) : juce::Colour (238, 61, 0);
            const float size = juce::jmin (2.0f, length - pos);
            g.setColour (c.brighter (0.1f));
            if (horizontal)
                g.fillRect (f.getX() + pos, f.getY(), size, f.getHeight());
            else if (gain)
                g.fillRect (f.getX(), f.getY() + pos, f.getWidth(), size); // grows down from the top
            else
                g.fillRect (f.getX(), f.getBottom() - pos - size, f.getWidth(), size);
        }
    });
}

void pointMarkerRecipe (juce::Image& image, const ManifestEntry& e)
{
    const auto colour = colourOption (e, "colour", Palette::accent);
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) { pointMarker (g, f, colour, k == 1); });
}

void exportButton (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        PlateStyle style;
        style.pressed = k == 1;
        style.seed = seedOf (e);
        plate (g, f.reduced (1.0f), style);
        const auto area = f.withSizeKeepingCentre (12.0f, 12.0f).translated (0.0f, k == 1 ? 1.0f : 0.0f);
        glyph (g, Glyph::dragOut, area, k == 1 ? Palette::accent : Palette::text, 1.5f);
    });
}

// The lit rows of the output meter exactly: a one-pixel line every 8 rows from the top, the
// first red-orange, the next three amber, the rest green, all at alpha 230.
void peakMeter (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int) {
        for (int line = 0; line * 8 < (int) f.getHeight(); ++line)
        {
            const auto c = line == 0 ? juce::Colour (238, 61, 0) : line <= 3 ? juce::Colour (238, 180, 0) : juce::Colour (0, 167, 85);
            g.setColour (c.withAlpha ((juce::uint8) 230));
            g.fillRect (0, line * 8, (int) f.getWidth(), 1);
        }
    });
}

void starStrip (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const float cell = f.getWidth() / 5.0f;
        for (int i = 0; i < 5; ++i)
            star (g, juce::Rectangle<float> (f.getX() + cell * (float) i, f.getY(), cell, f.getHeight()).reduced (1.0f), i < k);
    });
}

// A small tab with a pointer under it, riding on the track of the threshold editor.
void thresholdHandle (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        juce::Path tab;
        const float w = f.getWidth(), h = f.getHeight();
        tab.startNewSubPath (1.0f, 1.0f);
        tab.lineTo (w - 1.0f, 1.0f);
        tab.lineTo (w - 1.0f, h * 0.55f);
        tab.lineTo (w * 0.5f, h - 1.0f);
        tab.lineTo (1.0f, h * 0.55f);
        tab.closeSubPath();
        const auto fill = k == 1 ? Palette::accent : Palette::panelRaised.brighter (0.35f);
        g.setGradientFill (juce::ColourGradient (fill.brighter (0.2f), 0.0f, 0.0f, fill.darker (0.25f), 0.0f, h, false));
        g.fillPath (tab);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.strokePath (tab, juce::PathStrokeType (1.0f));
        g.setColour (k == 1 ? juce::Colours::white : Palette::text.withAlpha (0.8f));
        g.fillRect (w * 0.5f - 0.5f, 3.0f, 1.0f, h * 0.35f);
    });
}

// A recessed readout window; the second frame is the editing look with a cyan rim.
void valueLabel (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        PlateStyle style;
        style.pressed = true;
        style.fill = Palette::well;
        style.brushed = false;
        style.seed = seedOf (e);
        plate (g, f.reduced (1.0f), style);
        if (k == 1)
        {
            g.setColour (Palette::accent.withAlpha (0.8f));
            g.drawRoundedRectangle (f.reduced (1.5f), 3.0f, 1.0f);
        }
    });
}

// Key colours per picture set: key switches, playable, capo, noise and effects, spare, plain.
juce::Colour keyTint (int set)
{
    switch (set)
    {
        case 0: return Palette::amber;
        case 1: return Palette::accent;
        case 2: return juce::Colour (0, 167, 85);
        case 3: return juce::Colour (0xff9a6ae0);
        case 4: return juce::Colour (0xff7a8a9a);
        default: return juce::Colour (0xff9a9a9a);
    }
}

// Cut-outs of the white key shapes where the black keys lie over them: (left width, right
// start) in picture pixels per skin and shape; right start = width means no cut on the right.
struct KeyCut
{
    int left, right;
};
KeyCut keyCut (int skin, int shape, int width)
{
    static const KeyCut skin1[6] = { { 0, 12 }, { 3, 16 }, { 7, 19 }, { 0, 19 }, { 3, 14 }, { 5, 16 } };
    static const KeyCut skin3[6] = { { 0, 12 }, { 2, 16 }, { 6, 18 }, { 0, 18 }, { 2, 14 }, { 4, 16 } };
    if (skin == 2 || shape < 0 || shape > 5)
        return { 0, width };
    return skin == 1 ? skin1[shape] : skin3[shape];
}

void pianoKey (juce::Image& image, const ManifestEntry& e)
{
    const int skin = e.option ("skin", "3").getIntValue();
    const int set = e.option ("set", "5").getIntValue();
    const bool white = e.option ("kind", "white") == "white";
    const int shape = e.option ("shape", "3").getIntValue();
    const int blackLength = e.option ("cut", "0").getIntValue();
    const auto tint = keyTint (set);
    const bool plain = set == 5;

    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const bool pressed = k == 1;
        const float w = f.getWidth(), h = f.getHeight();
        juce::Path body;
        if (skin == 2)
        {
            // Seaboard: soft rounded blobs, the black ones narrower and raised.
            const auto r = white ? juce::Rectangle<float> (1.0f, 0.0f, w - 2.0f, h - 3.0f)
                                 : juce::Rectangle<float> (3.0f, 0.0f, w - 6.0f, h - 2.0f);
            body.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), white ? 4.0f : 5.0f, white ? 4.0f : 5.0f,
                                      false, false, true, true);
        }
        else if (white)
        {
            const auto cut = keyCut (skin, shape, (int) w);
            const float gap = 1.0f, bottom = h - 1.0f, depth = (float) blackLength + 1.0f;
            const float left = (float) cut.left + (cut.left > 0 ? gap : 0.0f);
            const float right = (float) cut.right - (cut.right < (int) w ? gap : 0.0f);
            body.startNewSubPath (left, 0.0f);
            body.lineTo (right, 0.0f);
            body.lineTo (right, depth);
            body.lineTo (w - gap, depth);
            body.lineTo (w - gap, bottom - 2.0f);
            body.quadraticTo (w - gap, bottom, w - gap - 2.0f, bottom);
            body.lineTo (2.0f, bottom);
            body.quadraticTo (0.0f, bottom, 0.0f, bottom - 2.0f);
            body.lineTo (0.0f, depth);
            body.lineTo (left, depth);
            body.closeSubPath();
        }
        else
        {
            body.addRoundedRectangle (0.5f, 0.0f, w - 1.0f, h - 1.0f, 1.5f, 1.5f, false, false, true, true);
        }

        // Skin 1 ivory keys, skins 2 and 3 graphite white keys over near-black black keys. The
        // role of a key shows as a coloured lip at its front and a light tint of its body, so the
        // two kinds of key stay apart in every role; a held key lights up in its colour.
        juce::Colour top, base;
        if (skin == 1 && white)
        {
            top = juce::Colour (0xfff2efe8);
            base = juce::Colour (0xffd8d4cc);
        }
        else if (white)
        {
            top = juce::Colour (0xff5a5454);
            base = juce::Colour (0xff343030);
        }
        else
        {
            top = juce::Colour (0xff262222);
            base = juce::Colour (0xff080606);
        }
        if (! plain)
        {
            const float amount = white ? (skin == 1 ? 0.14f : 0.1f) : 0.1f;
            top = top.interpolatedWith (tint, amount);
            base = base.interpolatedWith (tint.darker (0.5f), amount);
        }
        if (pressed)
        {
            const auto lit = plain ? juce::Colour (0xffc8c8c8) : tint;
            top = top.interpolatedWith (lit.brighter (0.35f), 0.75f);
            base = base.interpolatedWith (lit, 0.55f);
        }
        g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, base, 0.0f, h, false));
        g.fillPath (body);
        if (pressed)
        {
            // The glow of a held key, strongest at its front.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (body);
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.0f), 0.0f, h * 0.3f, juce::Colours::white.withAlpha (0.35f),
                                                     0.0f, h, false));
            g.fillRect (0.0f, 0.0f, w, h);
        }

        // The key's lit front edge and outline; a pressed key sinks (no front edge).
        if (! pressed)
        {
            g.setColour (juce::Colours::white.withAlpha (skin == 1 && white ? 0.5f : white ? 0.18f : 0.1f));
            g.fillRect (1.5f, h - 5.0f, w - 3.0f, 1.0f);
        }
        if (! plain)
        {
            g.setColour (pressed ? tint.brighter (0.5f) : tint.withAlpha (white ? 0.95f : 0.8f));
            g.fillRect (white ? 3.0f : 2.0f, h - (white ? 10.0f : 8.0f), w - (white ? 6.0f : 4.0f), white ? 3.0f : 2.0f);
        }
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        g.strokePath (body, juce::PathStrokeType (1.0f));
    });
}

// Two-frame strips of toggles and push buttons (off or released, on or pressed): a plate with a
// lamp ("kind=toggle"), a plate that sinks ("push"), or the amp heads' parts: a bat switch or a
// rocker ("bat", "rocker"), a jewel pilot lamp or an LED ("jewel", "led", in "colour").
void buttonStrip (juce::Image& image, const ManifestEntry& e)
{
    const auto kind = e.option ("kind", "toggle");
    const auto colour = colourOption (e, "colour", Palette::accent);
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        if (kind == "bat" || kind == "rocker")
        {
            panelSwitch (g, f, kind == "bat" ? SwitchKind::bat : SwitchKind::rocker, k == 1, seedOf (e));
            return;
        }
        if (kind == "jewel" || kind == "led")
        {
            LampStyle lampStyle;
            lampStyle.on = k == 1;
            lampStyle.colour = colour;
            if (kind == "jewel")
                jewelLamp (g, f, lampStyle);
            else
                lamp (g, f.reduced (1.0f), lampStyle);
            return;
        }
        PlateStyle style;
        style.pressed = k == 1 && e.option ("kind", "toggle") == "push";
        style.seed = seedOf (e);
        plate (g, f.reduced (1.0f), style);
        if (e.option ("kind", "toggle") == "toggle")
        {
            LampStyle lampStyle;
            lampStyle.on = k == 1;
            const float d = juce::jmin (f.getWidth(), f.getHeight()) * 0.42f;
            lamp (g, juce::Rectangle<float> (d, d).withCentre (f.getCentre()), lampStyle);
        }
    });
}

// A combo-box plate: normal, hover and open (three frames), with the chevron at the right.
void comboStrip (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        PlateStyle style;
        style.pressed = k == 2;
        style.fill = k == 1 ? Palette::panelRaised.brighter (0.12f) : Palette::panelRaised;
        style.seed = seedOf (e);
        plate (g, f.reduced (1.0f), style);
        const auto arrow = juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ f.getRight() - 10.0f, f.getCentreY() });
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, arrow.getCentreX(), arrow.getCentreY()));
        glyph (g, Glyph::chevronRight, arrow, k > 0 ? Palette::accent : Palette::text, 1.5f);
    });
}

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
        { "knob-strip", knobStrip },
        { "bar-strip", barStrip },
        { "fader-thumb", faderThumbRecipe },
        { "meter-bar", meterBar },
        { "point-marker", pointMarkerRecipe },
        { "export-button", exportButton },
        { "peak-meter", peakMeter },
        { "star-strip", starStrip },
        { "threshold-handle", thresholdHandle },
        { "value-label", valueLabel },
        { "piano-key", pianoKey },
        { "button-strip", buttonStrip },
        { "combo-strip", comboStrip },
    };
    return table;
}
} // namespace

bool drawEntry (juce::Image& image, const ManifestEntry& entry, juce::String& error)
{
    const auto found = recipes().find (entry.recipe);
    if (found == recipes().end())
    {
        auto* areaRecipe = findEditorRecipe (entry.recipe);
        if (areaRecipe == nullptr)
            areaRecipe = findSettingsRecipe (entry.recipe);
        if (areaRecipe == nullptr)
            areaRecipe = findPresetRecipe (entry.recipe);
        if (areaRecipe == nullptr)
            areaRecipe = findFxRecipe (entry.recipe);
        if (areaRecipe == nullptr)
            areaRecipe = findTabRecipe (entry.recipe);
        if (areaRecipe == nullptr)
            areaRecipe = findRiffRecipe (entry.recipe);
        if (areaRecipe != nullptr)
        {
            areaRecipe (image, entry);
            return true;
        }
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
