/*
 * Draws the parts that make up the embedded pictures into a juce::Graphics: plates and textured
 * grounds, knobs with five cap styles, bars and meters, lamps, switches, glyphs, stars, fader
 * thumbs and point markers. Light is taken from the top left throughout, so highlights sit up and
 * left and shadows fall down and right. Knob caps are built from shared helpers that draw a disc,
 * its shadow, its lit gradient and its flutes. Wherever a step narrows the clip region it holds a
 * ScopedSaveState, so the narrowed clip ends with that step and never limits the parts drawn after
 * it.
 */
#include "ArtPrimitives.h"

#include <cmath>
#include <map>

namespace GrwArt
{
namespace
{
const float pi = juce::MathConstants<float>::pi;

void softShadow (juce::Graphics& g, const juce::Path& shape, float opacity)
{
    // Zero or negative opacity draws nothing, so a style whose shadow is 0 turns its shadow off.
    if (opacity <= 0.0f)
        return;
    // Light from the top left: the shadow falls down and to the right.
    juce::DropShadow (juce::Colours::black.withAlpha (opacity), 3, { 1, 2 }).drawForPath (g, shape);
}
} // namespace

void brushedTexture (juce::Graphics& g, juce::Rectangle<float> area, float contrast, uint32_t seed,
                     const juce::Path* clip)
{
    // The saved state restores the clip region on return, so the optional clip limits only these
    // streaks.
    juce::Graphics::ScopedSaveState state (g);
    if (clip != nullptr)
        g.reduceClipRegion (*clip);

    Noise noise (seed);
    // Rounding outward covers rows the area only partly spans: an area from y 2.5 to 10.2 draws
    // rows 2 to 10, and the intersection below trims streaks on partial rows to the area.
    const int top = (int) std::floor (area.getY());
    const int bottom = (int) std::ceil (area.getBottom());
    for (int y = top; y < bottom; ++y)
    {
        // A few streaks per row of random length: long enough to read as brushing, too many and
        // too faint to band.
        float x = area.getX() + (noise.next() + 1.0f) * 12.0f - 24.0f;
        // Each row starts at the area's left edge, moved by 12 times (next() + 1) minus 24, so
        // rows begin at staggered points and a streak starting left of the area is cut back by the
        // intersection below.
        while (x < area.getRight())
        {
            // Streaks are laid end to end until one passes the right edge; each is 18 px plus 40
            // times (next() + 1) long.
            const float length = 18.0f + (noise.next() + 1.0f) * 40.0f;
            const float shade = noise.next() * contrast;
            // The sign of the noise value picks white or black and its size sets the alpha, scaled
            // by contrast, so streaks both lighten and darken around the base fill.
            g.setColour (shade > 0.0f ? juce::Colours::white.withAlpha (shade) : juce::Colours::black.withAlpha (-shade));
            // The intersection keeps each 1 px streak inside the area; the clip path, when given,
            // trims it further to that shape.
            g.fillRect (juce::Rectangle<float> (x, (float) y, length, 1.0f).getIntersection (area));
            x += length;
        }
    }
}

void plate (juce::Graphics& g, juce::Rectangle<float> area, const PlateStyle& s)
{
    // Insetting by half a pixel keeps the 1 px outline stroke, which is centred on the body edge,
    // inside the given area.
    const auto body = area.reduced (0.5f);
    juce::Path shape;
    shape.addRoundedRectangle (body, s.corner);

    // A pressed plate drops no shadow, so it reads as flush with the panel.
    if (! s.pressed)
        softShadow (g, shape, s.shadow);

    // A raised plate is lighter at the top; a pressed plate has a much darker top, reversing the
    // shading so it reads as sunk.
    const auto top = s.pressed ? s.fill.darker (0.45f) : s.fill.brighter (0.12f);
    const auto bottom = s.pressed ? s.fill.darker (0.2f) : s.fill.darker (0.18f);
    g.setGradientFill (juce::ColourGradient (top, body.getX(), body.getY(), bottom, body.getX(), body.getBottom(), false));
    g.fillPath (shape);

    // The texture is clipped to the rounded shape so its streaks do not spill past the corners.
    if (s.brushed)
        brushedTexture (g, body, 0.035f, s.seed, &shape);

    // Upper-left rim catches the light on a raised plate; a pressed plate is shaded there.
    juce::Path rim;
    // The rim is an open path: up the left side from above the bottom-left corner, round the
    // top-left corner with a curve and along the top to the start of the top-right corner, so only
    // the edges facing the light are stroked.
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

void pageGround (juce::Graphics& g, juce::Rectangle<float> area, uint32_t seed)
{
    // Both gradient points have x 0, so the shading runs purely top to bottom wherever the area
    // sits horizontally.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff221c1c), 0.0f, area.getY(), juce::Colour (0xff141010), 0.0f,
                                             area.getBottom(), false));
    g.fillRect (area);
    brushedTexture (g, area, 0.03f, seed);
}

void paperPlate (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fill, juce::Colour line, float corner)
{
    const auto body = area.reduced (0.5f);
    g.setColour (fill);
    g.fillRoundedRectangle (body, corner);
    // A transparent line colour skips the outline, leaving a flat filled plate.
    if (! line.isTransparent())
    {
        g.setColour (line);
        g.drawRoundedRectangle (body, corner, 1.0f);
    }
}

KnobCap knobCapNamed (const juce::String& name)
{
    if (name == "chicken")
        return KnobCap::chickenHead;
    if (name == "skirted")
        return KnobCap::skirted;
    if (name == "insert")
        return KnobCap::insert;
    if (name == "plain")
        return KnobCap::plain;
    // Any name not listed above falls back to the machined cap.
    return KnobCap::machined;
}

namespace
{
juce::Path disc (juce::Point<float> centre, float radius)
{
    juce::Path p;
    p.addEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
    return p;
}

// A round face lit from the top left.
void litDisc (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float light = 0.25f)
{
    // The gradient runs diagonally across the disc's bounding square, top left to bottom right;
    // light sets how bright the lit side is, while the far side is always darker by 0.35.
    g.setGradientFill (juce::ColourGradient (colour.brighter (light), centre.x - radius, centre.y - radius, colour.darker (0.35f),
                                             centre.x + radius, centre.y + radius, false));
    g.fillPath (disc (centre, radius));
}

// Flutes or knurling around the side of a cap: light and dark teeth, brighter towards the light.
void flutes (juce::Graphics& g, juce::Point<float> centre, float inner, float outer, int teeth, float strength)
{
    for (int i = 0; i < teeth; ++i)
    {
        // Teeth are spaced evenly round the full circle; with JUCE's angle convention, angle 0
        // points straight up and angles grow clockwise.
        const float a = 2.0f * pi * (float) i / (float) teeth;
        const auto p0 = centre.getPointOnCircumference (inner, a);
        const auto p1 = centre.getPointOnCircumference (outer, a);
        // With cos squared, alpha runs from 0.3 to 1.0 times strength: strongest where the cosine
        // is plus or minus one, up-left and down-right, and faintest up-right and down-left;
        // strength 0.15 gives alphas from 0.045 to 0.15.
        const float lit = std::cos (a + pi * 0.25f);
        g.setColour (juce::Colours::white.withAlpha (strength * (0.3f + 0.7f * lit * lit)));
        g.drawLine (p0.x, p0.y, p1.x, p1.y, 1.0f);
    }
}

// A round body lit from the top left, fluted around its side from radius `fluteFrom` out.
juce::Path flutedBody (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float light, float shadow,
                       float fluteFrom, int teeth, float strength)
{
    // Shadow first, then the lit face, then the flutes clipped to the body; the body path is
    // returned so a caller can outline it.
    auto body = disc (centre, radius);
    softShadow (g, body, shadow);
    litDisc (g, centre, radius, colour, light);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (body);
    flutes (g, centre, fluteFrom, radius, teeth, strength);
    return body;
}

// A dark round body with its shadow, for a cap to build on.
juce::Path capBody (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float shadow)
{
    auto body = disc (centre, radius);
    softShadow (g, body, shadow);
    g.setColour (colour);
    g.fillPath (body);
    return body;
}

// The pointer line from `from` to `to` times the radius, along the value's angle.
void pointerLine (juce::Graphics& g, juce::Point<float> centre, float from, float to, float angle, juce::Colour colour, float width)
{
    // From and to are distances from the centre in pixels, already scaled by the caller, measured
    // along the same angle.
    const auto root = centre.getPointOnCircumference (from, angle);
    const auto tip = centre.getPointOnCircumference (to, angle);
    g.setColour (colour);
    g.drawLine (root.x, root.y, tip.x, tip.y, width);
}

void machinedCap (juce::Graphics& g, juce::Point<float> centre, float radius, float angle, const KnobStyle& s)
{
    // The cap takes 68 % of the radius, leaving the outer ring free for the track, value arc and
    // ticks that knob draws at 86 % and beyond.
    const float capRadius = radius * 0.68f;
    const auto cap = capBody (g, centre, capRadius, s.cap.darker (0.5f), 0.5f);
    {
        // This block ends the clip before the face is drawn, so only the flutes are confined to
        // the cap.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (cap);
        flutes (g, centre, capRadius * 0.84f, capRadius, 36, 0.15f);
    }
    // The face covers up to 82 % of the cap while the flutes run from 84 % outward, so the flutes
    // show as a ring round the face.
    const float faceRadius = capRadius * 0.82f;
    const auto face = disc (centre, faceRadius);
    litDisc (g, centre, faceRadius, s.cap);
    brushedTexture (g, face.getBounds(), 0.03f, s.seed, &face);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (face, juce::PathStrokeType (0.8f));

    // The pointer runs from 35 % to 92 % of the face; its width never drops below 1.2 px, so a
    // knob of radius 10 still gets 1.2 px where radius 20 gets 1.4 px.
    pointerLine (g, centre, faceRadius * 0.35f, faceRadius * 0.92f, angle, s.pointer, juce::jmax (1.2f, radius * 0.07f));
}

// A bakelite pointer: a round base with a tapering blade towards the value.
void chickenHeadCap (juce::Graphics& g, juce::Point<float> centre, float radius, float angle, const KnobStyle& s)
{
    // The blade starts at the base's edge at right angles to the value, curves out through 62 % of
    // the radius to a narrow tip at 80 to 84 %, and comes back on the other side.
    const float base = radius * 0.42f;
    juce::Path blade;
    blade.startNewSubPath (centre.getPointOnCircumference (base * 0.95f, angle - pi * 0.5f));
    blade.quadraticTo (centre.getPointOnCircumference (radius * 0.62f, angle - 0.32f), centre.getPointOnCircumference (radius * 0.8f, angle - 0.06f));
    blade.quadraticTo (centre.getPointOnCircumference (radius * 0.84f, angle), centre.getPointOnCircumference (radius * 0.8f, angle + 0.06f));
    blade.quadraticTo (centre.getPointOnCircumference (radius * 0.62f, angle + 0.32f), centre.getPointOnCircumference (base * 0.95f, angle + pi * 0.5f));
    blade.closeSubPath();
    // Blade and base disc are joined into one shape so the shadow and the outline go round both as
    // a single piece.
    juce::Path shape (blade);
    shape.addPath (disc (centre, base));
    softShadow (g, shape, 0.6f);
    litDisc (g, centre, base, s.cap, 0.35f);
    g.setGradientFill (juce::ColourGradient (s.cap.brighter (0.3f), centre.x - radius, centre.y - radius, s.cap.darker (0.3f),
                                             centre.x + radius, centre.y + radius, false));
    g.fillPath (blade);
    // A smaller disc drawn over the blade's root gives the hub a raised centre above the blade.
    litDisc (g, centre, base * 0.82f, s.cap, 0.3f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (shape, juce::PathStrokeType (0.8f));
    // The white line along the blade.
    pointerLine (g, centre, base * 0.5f, radius * 0.74f, angle, s.pointer, juce::jmax (1.2f, radius * 0.06f));
}

// A dark cap over a light skirt printed with eleven marks.
void skirtedCap (juce::Graphics& g, juce::Point<float> centre, float radius, float angle, float start, float sweep, const KnobStyle& s)
{
    // The skirt takes 74 % of the radius and the cap 48 %, so the marks at 78 % to 95 % of the
    // skirt lie outside the cap.
    const float skirtRadius = radius * 0.74f, capRadius = radius * 0.48f;
    const auto skirt = disc (centre, skirtRadius);
    softShadow (g, skirt, 0.5f);
    litDisc (g, centre, skirtRadius, s.trim, 0.15f);
    brushedTexture (g, skirt.getBounds(), 0.04f, s.seed, &skirt);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (skirt, juce::PathStrokeType (0.8f));
    // Eleven marks over the sweep, the ends and the middle heavier.
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    // Eleven marks at tenths of the sweep; i % 5 == 0 picks marks 0, 5 and 10 for the heavier
    // stroke.
    for (int i = 0; i <= 10; ++i)
    {
        const float a = start + sweep * (float) i / 10.0f;
        const auto p0 = centre.getPointOnCircumference (skirtRadius * 0.78f, a);
        const auto p1 = centre.getPointOnCircumference (skirtRadius * 0.95f, a);
        g.drawLine (p0.x, p0.y, p1.x, p1.y, i % 5 == 0 ? 1.4f : 0.9f);
    }
    // The cap is fluted only from 80 % of its radius out, leaving its top smooth.
    flutedBody (g, centre, capRadius, s.cap, 0.3f, 0.45f, capRadius * 0.8f, 24, 0.12f);
    // The pointer starts near the cap's centre and runs across the skirt to the outer end of the
    // marks.
    pointerLine (g, centre, capRadius * 0.2f, skirtRadius * 0.95f, angle, s.pointer, juce::jmax (1.2f, radius * 0.06f));
}

// A fluted dark body with a metal insert on its top and the pointer line across both.
void insertCap (juce::Graphics& g, juce::Point<float> centre, float radius, float angle, const KnobStyle& s)
{
    // The flutes begin just outside the insert, so the insert covers none of them.
    const float bodyRadius = radius * 0.7f, insertRadius = radius * 0.46f;
    const auto body = flutedBody (g, centre, bodyRadius, s.cap, 0.2f, 0.55f, insertRadius * 1.05f, 28, 0.16f);
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    g.strokePath (body, juce::PathStrokeType (0.8f));
    // The insert: spun metal, concentric rings catching the light.
    litDisc (g, centre, insertRadius, s.trim, 0.3f);
    // Rings are spaced 1.5 px apart from 20 % of the insert radius out; at radius 20 the insert is
    // 9.2 px and rings fall at 1.84, 3.34, 4.84, 6.34 and 7.84 px.
    for (float r = insertRadius * 0.2f; r < insertRadius; r += 1.5f)
    {
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.drawEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r, 0.6f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (centre.x - insertRadius, centre.y - insertRadius, 2.0f * insertRadius, 2.0f * insertRadius, 0.8f);
    // The pointer is drawn in two parts: a dark engraved line on the insert, then the pointer
    // colour on the body beyond it.
    pointerLine (g, centre, insertRadius * 0.25f, insertRadius, angle, juce::Colours::black.withAlpha (0.75f), juce::jmax (1.0f, radius * 0.05f));
    pointerLine (g, centre, insertRadius, bodyRadius * 0.95f, angle, s.pointer, juce::jmax (1.2f, radius * 0.07f));
}

// A smooth dark body with a white line.
void plainCap (juce::Graphics& g, juce::Point<float> centre, float radius, float angle, const KnobStyle& s)
{
    const float bodyRadius = radius * 0.68f;
    // The darker body shows as a rim round the lighter face drawn at 86 % of its radius.
    const auto body = capBody (g, centre, bodyRadius, s.cap.darker (0.4f), 0.55f);
    litDisc (g, centre, bodyRadius * 0.86f, s.cap, 0.35f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawEllipse (centre.x - bodyRadius * 0.86f, centre.y - bodyRadius * 0.86f, bodyRadius * 1.72f, bodyRadius * 1.72f, 0.8f);
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    g.strokePath (body, juce::PathStrokeType (0.8f));
    pointerLine (g, centre, bodyRadius * 0.3f, bodyRadius * 0.9f, angle, s.pointer, juce::jmax (1.3f, radius * 0.08f));
}
} // namespace

void knob (juce::Graphics& g, juce::Rectangle<float> area, const KnobStyle& s)
{
    // The knob is drawn in the largest square centred in the area, so it stays round in a cell
    // that is not square.
    const auto square = area.withSizeKeepingCentre (juce::jmin (area.getWidth(), area.getHeight()),
                                                    juce::jmin (area.getWidth(), area.getHeight()));
    const auto centre = square.getCentre();
    const float radius = square.getWidth() * 0.5f;
    // The sweep is centred on straight up: sweepDegrees 270 gives start -135° and end +135°, and
    // value 0.5 points straight up.
    const float half = juce::degreesToRadians (s.sweepDegrees) * 0.5f;
    const float start = -half;
    // Values outside 0 to 1 pin the pointer at the ends of the sweep.
    const float value = juce::jlimit (0.0f, 1.0f, s.value);
    const float angle = start + value * 2.0f * half;

    // Skirt: a dark ring that carries the ticks and the value arc.
    const float arcRadius = radius * 0.86f;
    juce::Path track;
    track.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, start, -start, true);
    g.setColour (Palette::well);
    g.strokePath (track, juce::PathStrokeType (radius * 0.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // Origin 0 runs the arc from the start of the sweep; origin 0.5 runs it from the top, as for a
    // bipolar control.
    const float origin = juce::jlimit (0.0f, 1.0f, s.origin);
    // A value within 0.001 of its origin shows no value arc at all.
    if (std::abs (value - origin) > 0.001f)
    {
        // A bipolar control's arc runs from its centre towards the value, either way.
        const float from = start + origin * 2.0f * half;
        juce::Path arc;
        // Taking the smaller angle first lets the arc run either way from the origin: origin 0.5,
        // value 0.25 and sweep 270° give an arc from -67.5° to 0°.
        arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, juce::jmin (from, angle), juce::jmax (from, angle), true);
        g.setColour (s.arc);
        g.strokePath (arc, juce::PathStrokeType (radius * 0.07f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    if (s.ticks)
    {
        g.setColour (Palette::text.withAlpha (0.45f));
        // Five ticks at 0, 25, 50, 75 and 100 % of the sweep, each from 97 % of the radius to half
        // a pixel inside the edge.
        for (int i = 0; i <= 4; ++i)
        {
            const float a = start + (float) i * 0.25f * 2.0f * half;
            const auto p0 = centre.getPointOnCircumference (radius * 0.97f, a);
            const auto p1 = centre.getPointOnCircumference (radius * 1.0f - 0.5f, a);
            g.drawLine (p0.x, p0.y, p1.x, p1.y, 1.0f);
        }
    }

    // Only the skirted cap is given the start and sweep, which it needs to place its marks.
    switch (s.kind)
    {
        case KnobCap::chickenHead: chickenHeadCap (g, centre, radius, angle, s); break;
        case KnobCap::skirted: skirtedCap (g, centre, radius, angle, start, 2.0f * half, s); break;
        case KnobCap::insert: insertCap (g, centre, radius, angle, s); break;
        case KnobCap::plain: plainCap (g, centre, radius, angle, s); break;
        case KnobCap::machined: machinedCap (g, centre, radius, angle, s); break;
    }
}

void bar (juce::Graphics& g, juce::Rectangle<float> area, const BarStyle& s)
{
    // Recessed slot: darker than the panel, shaded at the top-left inner edge.
    g.setColour (s.slot);
    g.fillRoundedRectangle (area, s.corner);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (area.reduced (0.5f), s.corner, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    // A faint light line along the lower inner edge, inset by the corner radius so it stops short
    // of the rounded corners.
    g.drawLine (area.getX() + s.corner, area.getBottom() - 0.5f, area.getRight() - s.corner, area.getBottom() - 0.5f, 1.0f);

    const auto inner = area.reduced (1.0f);
    const float value = juce::jlimit (0.0f, 1.0f, s.value);

    // Zero or negative segments give one continuous fill.
    if (s.segments <= 0)
    {
        // A vertical bar fills up from the bottom by trimming the top by (1 - value) of the
        // height; a horizontal bar fills from the left.
        auto filled = s.vertical ? inner.withTrimmedTop (inner.getHeight() * (1.0f - value))
                                 : inner.withWidth (inner.getWidth() * value);
        if (! filled.isEmpty())
        {
            g.setGradientFill (juce::ColourGradient (s.fill.brighter (0.2f), filled.getX(), filled.getY(),
                                                     s.fill.darker (0.2f), filled.getRight(), filled.getBottom(), false));
            // The inner rectangle is 1 px smaller, so its corner shrinks by 1, never below 0.
            g.fillRoundedRectangle (filled, juce::jmax (0.0f, s.corner - 1.0f));
        }
        return;
    }

    // Segments with 1 px gaps; unlit ones stay visible at 15 % brightness.
    const float length = s.vertical ? inner.getHeight() : inner.getWidth();
    // Each segment is one step long minus 1 px, which makes the gap: an inner width of 40 with 10
    // segments gives 3 px segments every 4 px.
    const float step = length / (float) s.segments;
    for (int i = 0; i < s.segments; ++i)
    {
        // A segment is lit when its midpoint share reaches the value: with 10 segments and value
        // 0.3, shares 0.05, 0.15 and 0.25 light and 0.35 does not.
        const float share = ((float) i + 0.5f) / (float) s.segments;
        auto colour = s.fill;
        if (s.meterColours)
            colour = share < 0.7f ? juce::Colour (0, 167, 85) : share < 0.9f ? juce::Colour (238, 180, 0) : juce::Colour (238, 61, 0);
        const bool lit = share <= value;
        // Vertical segments are counted up from the bottom, matching the continuous fill's
        // direction.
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
    // The bezel is the square on the shorter side, centred; the glass is inset 18 % of that side
    // all round.
    const auto glass = bezel.reduced (d * 0.18f);

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillEllipse (bezel.reduced (0.5f));
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawEllipse (bezel.reduced (1.0f), 1.0f);

    if (s.on)
    {
        // When on, a radial glow fading to transparent at half the size spreads over the bezel,
        // then the glass is filled from a pale point above and left of centre out to the lamp
        // colour.
        g.setGradientFill (juce::ColourGradient (s.colour.withAlpha (0.55f), c.x, c.y, s.colour.withAlpha (0.0f),
                                                 c.x + d * 0.5f, c.y, true));
        g.fillEllipse (bezel);
        g.setGradientFill (juce::ColourGradient (Palette::accentPale, c.x - d * 0.1f, c.y - d * 0.1f, s.colour,
                                                 c.x + d * 0.3f, c.y + d * 0.3f, true));
        g.fillEllipse (glass);
    }
    else
    {
        // When off, the glass runs from a dimmed lamp colour to the well colour, so the lamp's
        // colour still shows faintly.
        g.setGradientFill (juce::ColourGradient (s.colour.withMultipliedBrightness (0.3f), c.x - d * 0.15f, c.y - d * 0.15f,
                                                 Palette::well, c.x + d * 0.3f, c.y + d * 0.3f, true));
        g.fillEllipse (glass);
    }
    // The glass reflects the light at the top left.
    g.setColour (juce::Colours::white.withAlpha (s.on ? 0.55f : 0.18f));
    g.fillEllipse (glass.getX() + glass.getWidth() * 0.22f, glass.getY() + glass.getHeight() * 0.18f,
                   glass.getWidth() * 0.28f, glass.getHeight() * 0.22f);
}

void jewelLamp (juce::Graphics& g, juce::Rectangle<float> area, const LampStyle& s)
{
    // One pixel less than the shorter side leaves room for the 0.8 px outline stroke, which
    // extends past the bezel edge.
    const float d = juce::jmin (area.getWidth(), area.getHeight()) - 1.0f;
    const auto c = area.getCentre();
    const auto bezel = juce::Rectangle<float> (d, d).withCentre (c);
    const float r = d * 0.5f;
    // Chrome bezel, lit from the top left.
    juce::Path ring;
    ring.addEllipse (bezel);
    softShadow (g, ring, 0.55f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeeeeec), bezel.getX(), bezel.getY(), juce::Colour (0xff5a5856),
                                             bezel.getRight(), bezel.getBottom(), false));
    g.fillPath (ring);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (ring, juce::PathStrokeType (0.8f));
    // The jewel: a faceted dome, dark tinted glass when off.
    const float jr = r * 0.68f;
    // Off, the jewel keeps its hue at 28 % brightness, reading as dark tinted glass.
    const auto base = s.on ? s.colour : s.colour.withMultipliedBrightness (0.28f);
    g.setGradientFill (juce::ColourGradient (base.brighter (s.on ? 0.6f : 0.3f), c.x - jr * 0.4f, c.y - jr * 0.4f, base.darker (0.6f),
                                             c.x + jr, c.y + jr, true));
    g.fillEllipse (c.x - jr, c.y - jr, 2.0f * jr, 2.0f * jr);
    const int facets = 8;
    for (int i = 0; i < facets; ++i)
    {
        const float a0 = 2.0f * pi * (float) i / (float) facets, a1 = 2.0f * pi * (float) (i + 1) / (float) facets;
        juce::Path facet;
        facet.startNewSubPath (c.getPointOnCircumference (jr * 0.45f, a0));
        facet.lineTo (c.getPointOnCircumference (jr, a0));
        facet.lineTo (c.getPointOnCircumference (jr, a1));
        facet.lineTo (c.getPointOnCircumference (jr * 0.45f, a1));
        facet.closeSubPath();
        // Lit runs from 0 to 1 with the facet's starting angle; above 0.5 the facet is lightened,
        // below darkened, with alpha from 0.03 up to 0.15; the facet at angle 0 has lit about 0.79
        // and gets white at about 0.10.
        const float lit = 0.5f + 0.5f * std::cos (a0 + pi * 0.3f);
        g.setColour ((lit > 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha (0.12f * std::abs (lit - 0.5f) * 2.0f + 0.03f));
        g.fillPath (facet);
    }
    juce::Path table;
    // A flat top face of eight sides over the centre the facets leave open, brighter when on.
    table.addPolygon (c, facets, jr * 0.45f, pi / (float) facets);
    g.setColour (juce::Colours::white.withAlpha (s.on ? 0.35f : 0.1f));
    g.fillPath (table);
    if (s.on)
    {
        // The glow is drawn after the jewel so it tints both jewel and bezel.
        g.setGradientFill (juce::ColourGradient (s.colour.withAlpha (0.45f), c.x, c.y, s.colour.withAlpha (0.0f), c.x + r, c.y, true));
        g.fillEllipse (bezel);
    }
    g.setColour (juce::Colours::white.withAlpha (s.on ? 0.7f : 0.3f));
    g.fillEllipse (c.x - jr * 0.55f, c.y - jr * 0.6f, jr * 0.35f, jr * 0.25f);
}

void panelSwitch (juce::Graphics& g, juce::Rectangle<float> area, SwitchKind kind, bool on, uint32_t seed)
{
    const auto c = area.getCentre();
    // The rocker is drawn and returns here; every other kind is drawn as the bat toggle below.
    if (kind == SwitchKind::rocker)
    {
        // Bezel, then the rocker: the pressed half sits lower and darker.
        PlateStyle bezel;
        bezel.fill = juce::Colour (0xff202020);
        bezel.corner = 3.0f;
        bezel.seed = seed;
        plate (g, area.reduced (1.0f), bezel);
        const auto rocker = area.reduced (area.getWidth() * 0.2f, area.getHeight() * 0.16f);
        const auto upper = rocker.withHeight (rocker.getHeight() * 0.5f), lower = rocker.withTrimmedTop (rocker.getHeight() * 0.5f);
        // On puts the upper half sunk and the lower raised; off swaps them.
        const auto raised = on ? lower : upper, sunk = on ? upper : lower;
        g.setColour (juce::Colour (0xff0e0e0e));
        g.fillRoundedRectangle (sunk, 2.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4848), 0.0f, raised.getY(), juce::Colour (0xff1a1818), 0.0f,
                                                 raised.getBottom(), false));
        g.fillRoundedRectangle (raised, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.drawLine (raised.getX() + 2.0f, raised.getY() + 0.5f, raised.getRight() - 2.0f, raised.getY() + 0.5f, 1.0f);
        // "I" on the upper half, "O" on the lower; the upper half lit when on.
        const auto mark = upper.withSizeKeepingCentre (1.6f, upper.getHeight() * 0.45f);
        // The upper mark takes the accent colour only when on; the lower ring is always dim.
        g.setColour (on ? Palette::accent : Palette::text.withAlpha (0.55f));
        g.fillRect (mark);
        const float o = lower.getHeight() * 0.22f;
        g.setColour (Palette::text.withAlpha (0.4f));
        g.drawEllipse (lower.getCentreX() - o, lower.getCentreY() - o, 2.0f * o, 2.0f * o, 1.2f);
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRoundedRectangle (rocker, 2.0f, 1.0f);
        return;
    }
    // Bat toggle: a hex nut with the lever leaning up or down.
    const float nut = juce::jmin (area.getWidth(), area.getHeight()) * 0.42f;
    juce::Path hex;
    // The nut has six sides with radius half of nut, itself 42 % of the shorter side.
    hex.addPolygon (c, 6, nut * 0.5f, 0.0f);
    softShadow (g, hex, 0.55f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffdcdcd8), c.x - nut * 0.5f, c.y - nut * 0.5f, juce::Colour (0xff585654),
                                             c.x + nut * 0.5f, c.y + nut * 0.5f, false));
    g.fillPath (hex);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (hex, juce::PathStrokeType (0.7f));
    // The lever reaches half the area height less 1.5 px, so its tip stays inside the area; on
    // leans it up, off down.
    const float reach = area.getHeight() * 0.5f - 1.5f;
    const float tipY = on ? c.y - reach : c.y + reach;
    // The lever widens from half of w at the nut to three quarters of w at the tip, with w never
    // under 2.5 px.
    const float w = juce::jmax (2.5f, nut * 0.32f);
    juce::Path lever;
    lever.startNewSubPath (c.x - w * 0.5f, c.y);
    lever.lineTo (c.x - w * 0.75f, tipY);
    lever.lineTo (c.x + w * 0.75f, tipY);
    lever.lineTo (c.x + w * 0.5f, c.y);
    lever.closeSubPath();
    juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 2, { 1, 1 }).drawForPath (g, lever);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff4f4f2), c.x - w, 0.0f, juce::Colour (0xff6a6866), c.x + w, 0.0f, false));
    g.fillPath (lever);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    // A light ball at the lever's tip, outlined so it stands out from the panel.
    g.fillEllipse (c.x - w * 0.75f, tipY - w * 0.6f, w * 1.5f, w * 1.2f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawEllipse (c.x - w * 0.75f, tipY - w * 0.6f, w * 1.5f, w * 1.2f, 0.6f);
}

juce::Font fontFromFile (const juce::String& path, float height)
{
    // Faces are cached per path for the whole run, failures included, so a file that cannot be
    // loaded is tried once.
    static std::map<juce::String, juce::Typeface::Ptr> faces;
    auto found = faces.find (path);
    if (found == faces.end())
    {
        juce::MemoryBlock data;
        juce::Typeface::Ptr face;
        if (juce::File (path).loadFileAsData (data))
            face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        found = faces.emplace (path, face).first;
    }
    if (found->second != nullptr)
        return juce::Font (found->second).withHeight (height);
    // A failed load of the condensed face falls to the default bold font; any other failed path
    // retries through condensedFont, so at most two lookups end in that bold font.
    if (path.contains ("RobotoCondensed-Medium"))
        return juce::Font (height, juce::Font::bold);
    return condensedFont (height);
}

juce::Font condensedFont (float height)
{
    return fontFromFile ("/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Medium.ttf", height);
}

void glyph (juce::Graphics& g, Glyph kind, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth)
{
    juce::Path p;
    const auto c = area.getCentre();
    // Each glyph fits the square of side 2r centred in the area; the stroke uses mitered joins and
    // square ends.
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
            // Restore draws a front window at the lower left and, behind it, the visible corner of
            // a second window offset up and to the right.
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
    // Inner radius 22 % and outer 50 % of the shorter side; the star is moved down 4 % of the
    // size, so it sits lower than the box's centre.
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
    // The trims keep the plate and its downward shadow inside the area.
    plate (g, area.reduced (0.5f, 0.5f).withTrimmedRight (0.5f).withTrimmedBottom (1.0f), cap);
    const float y = area.getCentreY();
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // A dark line just above a light one at the centre forms the grip groove; the four faint lines
    // either side are ridges.
    g.fillRect (area.getX() + 2.0f, y - 1.5f, area.getWidth() - 4.0f, 1.0f);
    g.setColour (Palette::text);
    g.fillRect (area.getX() + 2.0f, y - 0.5f, area.getWidth() - 4.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    for (float dy : { -6.0f, -4.0f, 3.0f, 5.0f })
        g.fillRect (area.getX() + 3.0f, y + dy, area.getWidth() - 6.0f, 1.0f);
}

void pointMarker (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool active)
{
    // Two pixels less than the shorter side, so the active glow, expanded by 1 px each side, still
    // fits the area.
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
    // Inactive markers show a dark disc with a 2 px coloured ring and a small coloured centre dot.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (disc.reduced (1.0f));
    g.setColour (colour);
    g.drawEllipse (disc.reduced (d * 0.14f), 2.0f);
    g.fillEllipse (disc.withSizeKeepingCentre (d * 0.22f, d * 0.22f));
}
} // namespace GrwArt
