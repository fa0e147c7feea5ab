#include "ArtPrimitives.h"

#include <cmath>

namespace GrwArt
{
namespace
{
const float pi = juce::MathConstants<float>::pi;

void softShadow (juce::Graphics& g, const juce::Path& shape, float opacity)
{
    if (opacity <= 0.0f)
        return;
    // Light from the top left: the shadow falls down and to the right.
    juce::DropShadow (juce::Colours::black.withAlpha (opacity), 3, { 1, 2 }).drawForPath (g, shape);
}
} // namespace

void brushedTexture (juce::Graphics& g, juce::Rectangle<float> area, float contrast, uint32_t seed,
                     const juce::Path* clip)
{
    juce::Graphics::ScopedSaveState state (g);
    if (clip != nullptr)
        g.reduceClipRegion (*clip);

    Noise noise (seed);
    const int top = (int) std::floor (area.getY());
    const int bottom = (int) std::ceil (area.getBottom());
    for (int y = top; y < bottom; ++y)
    {
        // A few streaks per row of random length: long enough to read as brushing, too many and
        // too faint to band.
        float x = area.getX() + (noise.next() + 1.0f) * 12.0f - 24.0f;
        while (x < area.getRight())
        {
            const float length = 18.0f + (noise.next() + 1.0f) * 40.0f;
            const float shade = noise.next() * contrast;
            g.setColour (shade > 0.0f ? juce::Colours::white.withAlpha (shade) : juce::Colours::black.withAlpha (-shade));
            g.fillRect (juce::Rectangle<float> (x, (float) y, length, 1.0f).getIntersection (area));
            x += length;
        }
    }
}

void plate (juce::Graphics& g, juce::Rectangle<float> area, const PlateStyle& s)
{
    const auto body = area.reduced (0.5f);
    juce::Path shape;
    shape.addRoundedRectangle (body, s.corner);

    if (! s.pressed)
        softShadow (g, shape, s.shadow);

    const auto top = s.pressed ? s.fill.darker (0.45f) : s.fill.brighter (0.12f);
    const auto bottom = s.pressed ? s.fill.darker (0.2f) : s.fill.darker (0.18f);
    g.setGradientFill (juce::ColourGradient (top, body.getX(), body.getY(), bottom, body.getX(), body.getBottom(), false));
    g.fillPath (shape);

    if (s.brushed)
        brushedTexture (g, body, 0.035f, s.seed, &shape);

    // Upper-left rim catches the light on a raised plate; a pressed plate is shaded there.
    juce::Path rim;
    const auto inner = body.reduced (1.0f);
    rim.startNewSubPath (inner.getX(), inner.getBottom() - s.corner);
    rim.lineTo (inner.getX(), inner.getY() + s.corner);
    rim.quadraticTo (inner.getX(), inner.getY(), inner.getX() + s.corner, inner.getY());
    rim.lineTo (inner.getRight() - s.corner, inner.getY());
    g.setColour (s.pressed ? juce::Colours::black.withAlpha (0.35f) : s.edgeLight);
    g.strokePath (rim, juce::PathStrokeType (1.0f));

    if (s.outline)
    {
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.strokePath (shape, juce::PathStrokeType (1.0f));
    }
}

void paperPlate (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fill, juce::Colour line, float corner)
{
    const auto body = area.reduced (0.5f);
    g.setColour (fill);
    g.fillRoundedRectangle (body, corner);
    if (! line.isTransparent())
    {
        g.setColour (line);
        g.drawRoundedRectangle (body, corner, 1.0f);
    }
}

void knob (juce::Graphics& g, juce::Rectangle<float> area, const KnobStyle& s)
{
    const auto square = area.withSizeKeepingCentre (juce::jmin (area.getWidth(), area.getHeight()),
                                                    juce::jmin (area.getWidth(), area.getHeight()));
    const auto centre = square.getCentre();
    const float radius = square.getWidth() * 0.5f;
    const float half = juce::degreesToRadians (s.sweepDegrees) * 0.5f;
    const float start = -half;
    const float value = juce::jlimit (0.0f, 1.0f, s.value);
    const float angle = start + value * 2.0f * half;

    // Skirt: a dark ring that carries the ticks and the value arc.
    const float arcRadius = radius * 0.86f;
    juce::Path track;
    track.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, start, -start, true);
    g.setColour (Palette::well);
    g.strokePath (track, juce::PathStrokeType (radius * 0.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    if (value > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, start, angle, true);
        g.setColour (s.arc);
        g.strokePath (arc, juce::PathStrokeType (radius * 0.07f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    if (s.ticks)
    {
        g.setColour (Palette::text.withAlpha (0.45f));
        for (int i = 0; i <= 4; ++i)
        {
            const float a = start + (float) i * 0.25f * 2.0f * half;
            const auto p0 = centre.getPointOnCircumference (radius * 0.97f, a);
            const auto p1 = centre.getPointOnCircumference (radius * 1.0f - 0.5f, a);
            g.drawLine (p0.x, p0.y, p1.x, p1.y, 1.0f);
        }
    }

    // Cap: shadow, knurled rim, top-lit face.
    const float capRadius = radius * 0.68f;
    juce::Path cap;
    cap.addEllipse (centre.x - capRadius, centre.y - capRadius, capRadius * 2.0f, capRadius * 2.0f);
    softShadow (g, cap, 0.5f);
    g.setColour (s.cap.darker (0.5f));
    g.fillPath (cap);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (cap);
        const int teeth = 36;
        for (int i = 0; i < teeth; ++i)
        {
            const float a = 2.0f * pi * (float) i / (float) teeth;
            const auto p0 = centre.getPointOnCircumference (capRadius * 0.84f, a);
            const auto p1 = centre.getPointOnCircumference (capRadius, a);
            g.setColour (juce::Colours::white.withAlpha (0.05f + 0.1f * std::cos (a + pi * 0.25f) * std::cos (a + pi * 0.25f)));
            g.drawLine (p0.x, p0.y, p1.x, p1.y, 1.0f);
        }
    }
    const float faceRadius = capRadius * 0.82f;
    juce::Path face;
    face.addEllipse (centre.x - faceRadius, centre.y - faceRadius, faceRadius * 2.0f, faceRadius * 2.0f);
    g.setGradientFill (juce::ColourGradient (s.cap.brighter (0.25f), centre.x - faceRadius, centre.y - faceRadius,
                                             s.cap.darker (0.35f), centre.x + faceRadius, centre.y + faceRadius, false));
    g.fillPath (face);
    brushedTexture (g, face.getBounds(), 0.03f, s.seed, &face);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (face, juce::PathStrokeType (0.8f));

    const auto tip = centre.getPointOnCircumference (faceRadius * 0.92f, angle);
    const auto root = centre.getPointOnCircumference (faceRadius * 0.35f, angle);
    g.setColour (s.pointer);
    g.drawLine (root.x, root.y, tip.x, tip.y, juce::jmax (1.2f, radius * 0.07f));
}

void bar (juce::Graphics& g, juce::Rectangle<float> area, const BarStyle& s)
{
    // Recessed slot: darker than the panel, shaded at the top-left inner edge.
    g.setColour (s.slot);
    g.fillRoundedRectangle (area, s.corner);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (area.reduced (0.5f), s.corner, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawLine (area.getX() + s.corner, area.getBottom() - 0.5f, area.getRight() - s.corner, area.getBottom() - 0.5f, 1.0f);

    const auto inner = area.reduced (1.0f);
    const float value = juce::jlimit (0.0f, 1.0f, s.value);

    if (s.segments <= 0)
    {
        auto filled = s.vertical ? inner.withTrimmedTop (inner.getHeight() * (1.0f - value))
                                 : inner.withWidth (inner.getWidth() * value);
        if (! filled.isEmpty())
        {
            g.setGradientFill (juce::ColourGradient (s.fill.brighter (0.2f), filled.getX(), filled.getY(),
                                                     s.fill.darker (0.2f), filled.getRight(), filled.getBottom(), false));
            g.fillRoundedRectangle (filled, juce::jmax (0.0f, s.corner - 1.0f));
        }
        return;
    }

    // Segments with 1 px gaps; unlit ones stay visible at 15 % brightness.
    const float length = s.vertical ? inner.getHeight() : inner.getWidth();
    const float step = length / (float) s.segments;
    for (int i = 0; i < s.segments; ++i)
    {
        const float share = ((float) i + 0.5f) / (float) s.segments;
        auto colour = s.fill;
        if (s.meterColours)
            colour = share < 0.7f ? juce::Colour (0, 167, 85) : share < 0.9f ? juce::Colour (238, 180, 0) : juce::Colour (238, 61, 0);
        const bool lit = share <= value;
        juce::Rectangle<float> seg = s.vertical
                                         ? juce::Rectangle<float> (inner.getX(), inner.getBottom() - step * (float) (i + 1), inner.getWidth(), step - 1.0f)
                                         : juce::Rectangle<float> (inner.getX() + step * (float) i, inner.getY(), step - 1.0f, inner.getHeight());
        g.setColour (lit ? colour : colour.withMultipliedBrightness (0.15f));
        g.fillRect (seg);
    }
}

void lamp (juce::Graphics& g, juce::Rectangle<float> area, const LampStyle& s)
{
    const float d = juce::jmin (area.getWidth(), area.getHeight());
    const auto c = area.getCentre();
    const auto bezel = juce::Rectangle<float> (d, d).withCentre (c);
    const auto glass = bezel.reduced (d * 0.18f);

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillEllipse (bezel.reduced (0.5f));
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawEllipse (bezel.reduced (1.0f), 1.0f);

    if (s.on)
    {
        g.setGradientFill (juce::ColourGradient (s.colour.withAlpha (0.55f), c.x, c.y, s.colour.withAlpha (0.0f),
                                                 c.x + d * 0.5f, c.y, true));
        g.fillEllipse (bezel);
        g.setGradientFill (juce::ColourGradient (Palette::accentPale, c.x - d * 0.1f, c.y - d * 0.1f, s.colour,
                                                 c.x + d * 0.3f, c.y + d * 0.3f, true));
        g.fillEllipse (glass);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (s.colour.withMultipliedBrightness (0.3f), c.x - d * 0.15f, c.y - d * 0.15f,
                                                 Palette::well, c.x + d * 0.3f, c.y + d * 0.3f, true));
        g.fillEllipse (glass);
    }
    // The glass reflects the light at the top left.
    g.setColour (juce::Colours::white.withAlpha (s.on ? 0.55f : 0.18f));
    g.fillEllipse (glass.getX() + glass.getWidth() * 0.22f, glass.getY() + glass.getHeight() * 0.18f,
                   glass.getWidth() * 0.28f, glass.getHeight() * 0.22f);
}

void glyph (juce::Graphics& g, Glyph kind, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth)
{
    juce::Path p;
    const auto c = area.getCentre();
    const float r = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    switch (kind)
    {
        case Glyph::cross:
            p.startNewSubPath (c.x - r, c.y - r);
            p.lineTo (c.x + r, c.y + r);
            p.startNewSubPath (c.x + r, c.y - r);
            p.lineTo (c.x - r, c.y + r);
            break;
        case Glyph::maximise:
            p.addRectangle (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
            p.startNewSubPath (c.x - r, c.y - r + 1.5f);
            p.lineTo (c.x + r, c.y - r + 1.5f);
            break;
        case Glyph::restore:
            p.addRectangle (c.x - r, c.y - r * 0.4f, r * 1.4f, r * 1.4f);
            p.startNewSubPath (c.x - r * 0.4f, c.y - r * 0.4f);
            p.lineTo (c.x - r * 0.4f, c.y - r);
            p.lineTo (c.x + r, c.y - r);
            p.lineTo (c.x + r, c.y + r * 0.4f);
            p.lineTo (c.x + r * 0.4f, c.y + r * 0.4f);
            break;
        case Glyph::chevronRight:
            p.startNewSubPath (c.x - r * 0.45f, c.y - r);
            p.lineTo (c.x + r * 0.55f, c.y);
            p.lineTo (c.x - r * 0.45f, c.y + r);
            break;
        case Glyph::tick:
            p.startNewSubPath (c.x - r, c.y + r * 0.05f);
            p.lineTo (c.x - r * 0.3f, c.y + r * 0.7f);
            p.lineTo (c.x + r, c.y - r * 0.65f);
            break;
        case Glyph::dragOut:
            // A tray with an arrow leaving it up and to the right.
            p.startNewSubPath (c.x - r, c.y - r * 0.2f);
            p.lineTo (c.x - r, c.y + r);
            p.lineTo (c.x + r, c.y + r);
            p.lineTo (c.x + r, c.y + r * 0.2f);
            p.startNewSubPath (c.x - r * 0.3f, c.y + r * 0.3f);
            p.lineTo (c.x + r * 0.8f, c.y - r * 0.8f);
            p.startNewSubPath (c.x + r * 0.05f, c.y - r * 0.8f);
            p.lineTo (c.x + r * 0.8f, c.y - r * 0.8f);
            p.lineTo (c.x + r * 0.8f, c.y - r * 0.05f);
            break;
    }
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
}

void star (juce::Graphics& g, juce::Rectangle<float> area, bool filled)
{
    const float size = juce::jmin (area.getWidth(), area.getHeight());
    const auto c = area.getCentre();
    juce::Path shape;
    shape.addStar (c.translated (0.0f, size * 0.04f), 5, size * 0.22f, size * 0.5f, 0.0f);
    if (filled)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffd45a), c.x, c.y - size * 0.5f, juce::Colour (0xffd08a0c),
                                                 c.x, c.y + size * 0.5f, false));
        g.fillPath (shape);
        g.setColour (juce::Colour (0xff7a4a00).withAlpha (0.8f));
        g.strokePath (shape, juce::PathStrokeType (0.8f));
    }
    else
    {
        g.setColour (juce::Colour (0xff4a4444));
        g.fillPath (shape);
        g.setColour (juce::Colour (0xff8a8484).withAlpha (0.7f));
        g.strokePath (shape, juce::PathStrokeType (0.8f));
    }
}

void faderThumb (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, uint32_t seed)
{
    PlateStyle cap;
    cap.fill = highlighted ? Palette::panelRaised.brighter (0.25f) : Palette::panelRaised.brighter (0.1f);
    cap.corner = 2.0f;
    cap.shadow = 0.45f;
    cap.seed = seed;
    plate (g, area.reduced (0.5f, 0.5f).withTrimmedRight (0.5f).withTrimmedBottom (1.0f), cap);
    const float y = area.getCentreY();
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRect (area.getX() + 2.0f, y - 1.5f, area.getWidth() - 4.0f, 1.0f);
    g.setColour (Palette::text);
    g.fillRect (area.getX() + 2.0f, y - 0.5f, area.getWidth() - 4.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    for (float dy : { -6.0f, -4.0f, 3.0f, 5.0f })
        g.fillRect (area.getX() + 3.0f, y + dy, area.getWidth() - 6.0f, 1.0f);
}

void pointMarker (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool active)
{
    const float d = juce::jmin (area.getWidth(), area.getHeight()) - 2.0f;
    const auto disc = juce::Rectangle<float> (d, d).withCentre (area.getCentre());
    if (active)
    {
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.6f), disc.getCentreX(), disc.getCentreY(),
                                                 colour.withAlpha (0.0f), disc.getRight() + 1.0f, disc.getCentreY(), true));
        g.fillEllipse (disc.expanded (1.0f));
        g.setColour (colour);
        g.fillEllipse (disc.reduced (d * 0.18f));
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.drawEllipse (disc.reduced (d * 0.18f), 1.2f);
        return;
    }
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (disc.reduced (1.0f));
    g.setColour (colour);
    g.drawEllipse (disc.reduced (d * 0.14f), 2.0f);
    g.fillEllipse (disc.withSizeKeepingCentre (d * 0.22f, d * 0.22f));
}
} // namespace GrwArt
