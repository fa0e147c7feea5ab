/*
 * Draws the riff page's art: toolbar buttons, note-editor and menu icons, grid marks, cursors,
 * guide lines, the page ground and the dice and bend pop-up faces. Small helpers map fractions of
 * a box to pixels so drawGlyph can describe each named symbol in a unit square, split between a
 * stroked path and a filled one. The button, icon, cursor and dice recipes all render their
 * symbols through drawGlyph. The page and face recipes paint at fixed pixel coordinates.
 * findRiffRecipe maps a manifest recipe name to its function, and each function reads its options
 * from the entry with a default.
 */
#include "ArtRecipesRiff.h"

#include "ArtPrimitives.h"
#include "ArtRecipes.h"

#include <cmath>
#include <map>

namespace GrwArt
{
namespace RiffArt
{
// glyphIdle is the glyph colour of buttons and icons that are neither lit nor highlighted;
// markGrey is shared by the bend editor's scale and title.
const juce::Colour glyphIdle { 0xffc8c8c8 };
const juce::Colour markGrey { 0xffd2d2d2 };

juce::Font smallFont (float height, bool bold = true)
{
    // Bold is the default; only the bend scale asks for plain.
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

// Maps unit coordinates to pixels: u = 0.5, v = 1 in a box at (10, 20) of size 14 x 14 gives (17,
// 34).
juce::Point<float> at (juce::Rectangle<float> a, float u, float v)
{
    return { a.getX() + u * a.getWidth(), a.getY() + v * a.getHeight() };
}

// Each call opens its own sub-path, so consecutive lines are never joined.
void line (juce::Path& p, juce::Rectangle<float> a, float u0, float v0, float u1, float v1)
{
    p.startNewSubPath (at (a, u0, v0));
    p.lineTo (at (a, u1, v1));
}

// Straight segments through points of the unit square `a`; a polygon closes back to its first.
void polyline (juce::Path& p, juce::Rectangle<float> a, std::initializer_list<juce::Point<float>> points)
{
    bool first = true;
    for (const auto& q : points)
    {
        if (first)
            p.startNewSubPath (at (a, q.x, q.y));
        else
            p.lineTo (at (a, q.x, q.y));
        first = false;
    }
}

// The close must come after polyline so that it joins the last point back to the first.
void polygon (juce::Path& p, juce::Rectangle<float> a, std::initializer_list<juce::Point<float>> points)
{
    polyline (p, a, points);
    p.closeSubPath();
}

void arrowHead (juce::Path& p, juce::Rectangle<float> a, float u, float v, float du, float dv)
{
    // Two short strokes back from the tip, 40 degrees to either side of the direction.
    const float len = 0.28f;
    // Strokes run back from the tip at the direction's angle ±0.7 rad. For a tip at (0.5, 0)
    // pointing up, ang = -π/2 and the strokes end near (0.32, 0.21) and (0.68, 0.21). The 0.28
    // length is a fraction of the box, not pixels.
    const float ang = std::atan2 (dv, du);
    for (float side : { 0.7f, -0.7f })
    {
        p.startNewSubPath (at (a, u, v));
        p.lineTo (at (a, u - len * std::cos (ang + side), v - len * std::sin (ang + side)));
    }
}

// One line-drawn symbol in the unit square `a`. Unknown names draw their first letters.
void drawGlyph (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> a, juce::Colour colour, float stroke)
{
    // Outlines go into p and are stroked with `stroke`; solid parts go into filled. Both are
    // painted in `colour` at the end, filled first.
    juce::Path p;
    juce::Path filled;
    const auto c = a.getCentre();
    // r is half the box's width; glyphs assume a square box.
    const float r = a.getWidth() * 0.5f;

    if (name == "select")
    {
        polygon (filled, a, { { 0.25f, 0.05f }, { 0.25f, 0.85f }, { 0.45f, 0.65f }, { 0.62f, 0.98f },
                              { 0.74f, 0.92f }, { 0.57f, 0.6f }, { 0.85f, 0.6f } });
    }
    else if (name == "move")
    {
        line (p, a, 0.5f, 0.0f, 0.5f, 1.0f);
        line (p, a, 0.0f, 0.5f, 1.0f, 0.5f);
        arrowHead (p, a, 0.5f, 0.0f, 0.0f, -1.0f);
        arrowHead (p, a, 0.5f, 1.0f, 0.0f, 1.0f);
        arrowHead (p, a, 0.0f, 0.5f, -1.0f, 0.0f);
        arrowHead (p, a, 1.0f, 0.5f, 1.0f, 0.0f);
    }
    else if (name == "draw" || name == "edit")
    {
        polygon (filled, a, { { 0.0f, 1.0f }, { 0.08f, 0.7f }, { 0.72f, 0.06f }, { 0.94f, 0.28f }, { 0.3f, 0.92f } });
        if (name == "edit")
            line (p, a, 0.45f, 1.0f, 1.0f, 1.0f);
    }
    else if (name == "erase")
    {
        polygon (filled, a, { { 0.05f, 0.7f }, { 0.6f, 0.1f }, { 0.95f, 0.42f }, { 0.45f, 0.98f }, { 0.3f, 0.98f } });
        line (p, a, 0.3f, 0.98f, 1.0f, 0.98f);
    }
    else if (name == "split")
    {
        // The two rings have diameter 0.6r, centred at the left edge's top and bottom, and the
        // crossing lines start just beyond them.
        p.addEllipse (juce::Rectangle<float> (r * 0.6f, r * 0.6f).withCentre (at (a, 0.15f, 0.2f)));
        p.addEllipse (juce::Rectangle<float> (r * 0.6f, r * 0.6f).withCentre (at (a, 0.15f, 0.8f)));
        line (p, a, 0.28f, 0.28f, 1.0f, 0.72f);
        line (p, a, 0.28f, 0.72f, 1.0f, 0.28f);
    }
    else if (name == "glue")
    {
        p.addRoundedRectangle (juce::Rectangle<float> (at (a, 0.0f, 0.3f), at (a, 0.45f, 0.7f)), 2.0f);
        p.addRoundedRectangle (juce::Rectangle<float> (at (a, 0.55f, 0.3f), at (a, 1.0f, 0.7f)), 2.0f);
        line (p, a, 0.35f, 0.5f, 0.65f, 0.5f);
        arrowHead (p, a, 0.45f, 0.5f, 1.0f, 0.0f);
        arrowHead (p, a, 0.55f, 0.5f, -1.0f, 0.0f);
    }
    else if (name == "copymove" || name == "copy" || name == "duplicate")
    {
        p.addRectangle (juce::Rectangle<float> (at (a, 0.0f, 0.0f), at (a, 0.62f, 0.62f)));
        p.addRectangle (juce::Rectangle<float> (at (a, 0.38f, 0.38f), at (a, 1.0f, 1.0f)));
        if (name == "duplicate")
        {
            line (p, a, 0.69f, 0.55f, 0.69f, 0.83f);
            line (p, a, 0.55f, 0.69f, 0.83f, 0.69f);
        }
    }
    else if (name == "cut")
    {
        p.addEllipse (juce::Rectangle<float> (r * 0.6f, r * 0.6f).withCentre (at (a, 0.2f, 0.85f)));
        p.addEllipse (juce::Rectangle<float> (r * 0.6f, r * 0.6f).withCentre (at (a, 0.8f, 0.85f)));
        line (p, a, 0.28f, 0.72f, 0.75f, 0.0f);
        line (p, a, 0.72f, 0.72f, 0.25f, 0.0f);
    }
    else if (name == "paste")
    {
        p.addRoundedRectangle (juce::Rectangle<float> (at (a, 0.1f, 0.1f), at (a, 0.9f, 1.0f)), 2.0f);
        p.addRectangle (juce::Rectangle<float> (at (a, 0.32f, 0.0f), at (a, 0.68f, 0.2f)));
        line (p, a, 0.3f, 0.5f, 0.7f, 0.5f);
        line (p, a, 0.3f, 0.72f, 0.7f, 0.72f);
    }
    else if (name == "delete" || name == "close")
    {
        line (p, a, 0.1f, 0.1f, 0.9f, 0.9f);
        line (p, a, 0.9f, 0.1f, 0.1f, 0.9f);
    }
    else if (name == "clear")
    {
        line (p, a, 0.0f, 0.15f, 1.0f, 0.15f);
        p.addRectangle (juce::Rectangle<float> (at (a, 0.15f, 0.15f), at (a, 0.85f, 1.0f)));
        line (p, a, 0.38f, 0.0f, 0.62f, 0.0f);
        line (p, a, 0.4f, 0.35f, 0.4f, 0.85f);
        line (p, a, 0.6f, 0.35f, 0.6f, 0.85f);
    }
    else if (name == "undo" || name == "redo")
    {
        const bool undo = name == "undo";
        p.addCentredArc (c.x, c.y + r * 0.2f, r * 0.75f, r * 0.65f, 0.0f, undo ? -1.9f : 1.9f, undo ? 1.2f : -1.2f, true);
        arrowHead (p, a, undo ? 0.17f : 0.83f, 0.42f, undo ? -0.3f : 0.3f, 0.8f);
    }
    else if (name == "selectall")
    {
        // The dashed outline comes back from createDashedStroke as a fillable shape, not a line,
        // so it is filled here and p is cleared so the final strokePath does not stroke that
        // outline a second time.
        const float dash[] = { 2.0f, 2.0f };
        juce::Path box;
        box.addRectangle (a);
        juce::PathStrokeType (stroke).createDashedStroke (p, box, dash, 2);
        g.setColour (colour);
        g.fillPath (p);
        p.clear();
        // The solid centre keeps 0.45r clear on each side: a 14-pixel box leaves a filled square
        // of about 7.7 pixels.
        filled.addRectangle (a.reduced (r * 0.45f));
    }
    else if (name == "new" || name == "file")
    {
        polygon (p, a, { { 0.15f, 0.0f }, { 0.6f, 0.0f }, { 0.85f, 0.25f }, { 0.85f, 1.0f }, { 0.15f, 1.0f } });
        if (name == "new")
        {
            line (p, a, 0.5f, 0.4f, 0.5f, 0.8f);
            line (p, a, 0.3f, 0.6f, 0.7f, 0.6f);
        }
        else
        {
            line (p, a, 0.3f, 0.45f, 0.7f, 0.45f);
            line (p, a, 0.3f, 0.65f, 0.7f, 0.65f);
            line (p, a, 0.3f, 0.85f, 0.6f, 0.85f);
        }
    }
    else if (name == "load")
    {
        // The open folder is the back outline (an open polyline) plus a closed front flap slanting
        // from the lower left.
        polyline (p, a, { { 0.0f, 1.0f }, { 0.0f, 0.1f }, { 0.35f, 0.1f }, { 0.45f, 0.25f }, { 0.9f, 0.25f }, { 0.9f, 0.4f } });
        polygon (p, a, { { 0.0f, 1.0f }, { 0.2f, 0.45f }, { 1.0f, 0.45f }, { 0.8f, 1.0f } });
    }
    else if (name == "save" || name == "saveas")
    {
        polygon (p, a, { { 0.0f, 0.0f }, { 0.8f, 0.0f }, { 1.0f, 0.2f }, { 1.0f, 1.0f }, { 0.0f, 1.0f } });
        p.addRectangle (juce::Rectangle<float> (at (a, 0.22f, 0.0f), at (a, 0.7f, 0.32f)));
        p.addRectangle (juce::Rectangle<float> (at (a, 0.2f, 0.55f), at (a, 0.8f, 1.0f)));
        if (name == "saveas")
            filled.addEllipse (juce::Rectangle<float> (r * 0.5f, r * 0.5f).withCentre (at (a, 0.5f, 0.78f)));
    }
    else if (name == "import" || name == "exportmidi")
    {
        const bool in = name == "import";
        polyline (p, a, { { 0.0f, 0.55f }, { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, 0.55f } });
        line (p, a, 0.5f, 0.0f, 0.5f, 0.72f);
        if (in)
            arrowHead (p, a, 0.5f, 0.72f, 0.0f, 1.0f);
        else
            arrowHead (p, a, 0.5f, 0.0f, 0.0f, -1.0f);
    }
    else if (name == "feedback")
    {
        polygon (filled, a, { { 0.0f, 0.35f }, { 0.25f, 0.35f }, { 0.55f, 0.05f }, { 0.55f, 0.95f }, { 0.25f, 0.65f }, { 0.0f, 0.65f } });
        // Both sound arcs are centred on the speaker's front edge and span 0.6 to 2.5 rad
        // clockwise from the top, so they open to the right at radii 0.45r and 0.8r.
        p.addCentredArc (at (a, 0.55f, 0.5f).x, c.y, r * 0.45f, r * 0.45f, 0.0f, 0.6f, 2.5f, true);
        p.addCentredArc (at (a, 0.55f, 0.5f).x, c.y, r * 0.8f, r * 0.8f, 0.0f, 0.6f, 2.5f, true);
    }
    else if (name == "metronome" || name == "bpm")
    {
        polygon (p, a, { { 0.35f, 0.0f }, { 0.65f, 0.0f }, { 0.9f, 1.0f }, { 0.1f, 1.0f } });
        line (p, a, 0.5f, 0.8f, 0.85f, 0.15f);
        line (p, a, 0.2f, 0.8f, 0.8f, 0.8f);
    }
    else if (name == "fixvel" || name == "insertvel" || name == "velocity" || name == "offvelocity")
    {
        // Each row gives four bar heights as fractions of the box, drawn from the bottom up.
        const float heights[][4] = { { 0.6f, 0.6f, 0.6f, 0.6f }, { 0.3f, 0.5f, 0.7f, 0.9f }, { 0.3f, 0.5f, 0.7f, 0.9f }, { 0.9f, 0.7f, 0.5f, 0.3f } };
        // fixvel takes row 0, offvelocity takes row 3, and velocity and insertvel share the rising
        // row 1.
        const int row = name == "fixvel" ? 0 : (name == "offvelocity" ? 3 : 1);
        for (int i = 0; i < 4; ++i)
            filled.addRectangle (juce::Rectangle<float> (at (a, 0.04f + 0.25f * (float) i, 1.0f - heights[row][i]), at (a, 0.2f + 0.25f * (float) i, 1.0f)));
        if (name == "fixvel")
            line (p, a, 0.0f, 0.2f, 1.0f, 0.2f);
        if (name == "insertvel")
        {
            line (p, a, 0.2f, 0.0f, 0.2f, 0.4f);
            line (p, a, 0.0f, 0.2f, 0.4f, 0.2f);
        }
    }
    else if (name == "dice")
    {
        p.addRoundedRectangle (a, 3.0f);
        // The five pips form the dice's five-face, each 0.28r across.
        for (auto [u, v] : { std::pair<float, float> { 0.27f, 0.27f }, { 0.73f, 0.27f }, { 0.5f, 0.5f }, { 0.27f, 0.73f }, { 0.73f, 0.73f } })
            filled.addEllipse (juce::Rectangle<float> (r * 0.28f, r * 0.28f).withCentre (at (a, u, v)));
    }
    else if (name == "legato")
    {
        filled.addEllipse (juce::Rectangle<float> (at (a, 0.0f, 0.7f), at (a, 0.3f, 0.95f)));
        filled.addEllipse (juce::Rectangle<float> (at (a, 0.7f, 0.55f), at (a, 1.0f, 0.8f)));
        p.addCentredArc (c.x, at (a, 0.5f, 0.55f).y, r * 0.9f, r * 0.55f, 0.0f, -1.4f, 1.4f, true);
    }
    else if (name == "restrict")
    {
        filled.addRectangle (juce::Rectangle<float> (at (a, 0.0f, 0.35f), at (a, 0.6f, 0.65f)));
        line (p, a, 0.8f, 0.0f, 0.8f, 1.0f);
        arrowHead (p, a, 0.62f, 0.5f, 1.0f, 0.0f);
    }
    else if (name == "play")
    {
        polygon (filled, a, { { 0.15f, 0.0f }, { 0.95f, 0.5f }, { 0.15f, 1.0f } });
    }
    else if (name == "sync")
    {
        p.addCentredArc (c.x, c.y, r * 0.85f, r * 0.85f, 0.0f, 0.3f, 2.8f, true);
        p.addCentredArc (c.x, c.y, r * 0.85f, r * 0.85f, 0.0f, 3.4f, 5.9f, true);
        arrowHead (p, a, 0.12f, 0.68f, -0.2f, 0.6f);
        arrowHead (p, a, 0.88f, 0.32f, 0.2f, -0.6f);
    }
    else if (name == "bend" || name == "bendeditor")
    {
        p.startNewSubPath (at (a, 0.0f, 0.95f));
        p.quadraticTo (at (a, 0.75f, 0.95f), at (a, 0.75f, 0.1f));
        arrowHead (p, a, 0.75f, 0.05f, 0.0f, -1.0f);
        if (name == "bendeditor")
            line (p, a, 0.0f, 0.1f, 0.4f, 0.1f);
    }
    else if (name == "pitch")
    {
        filled.addEllipse (juce::Rectangle<float> (at (a, 0.05f, 0.65f), at (a, 0.55f, 1.0f)));
        line (p, a, 0.53f, 0.8f, 0.53f, 0.0f);
        p.startNewSubPath (at (a, 0.53f, 0.0f));
        p.quadraticTo (at (a, 0.95f, 0.15f), at (a, 0.85f, 0.45f));
    }
    else if (name == "strumtime")
    {
        p.addEllipse (a);
        line (p, a, 0.5f, 0.5f, 0.5f, 0.15f);
        line (p, a, 0.5f, 0.5f, 0.78f, 0.62f);
    }
    else if (name == "vibrato")
    {
        p.startNewSubPath (at (a, 0.0f, 0.5f));
        // Sixteen steps span two full sine periods around the middle line, with an amplitude of
        // 0.35. At u = 0.125 the sine is 1, giving v = 0.15.
        for (int i = 1; i <= 16; ++i)
        {
            const float u = (float) i / 16.0f;
            p.lineTo (at (a, u, 0.5f - 0.35f * std::sin (u * juce::MathConstants<float>::twoPi * 2.0f)));
        }
    }
    else if (name == "duration")
    {
        line (p, a, 0.0f, 0.5f, 1.0f, 0.5f);
        line (p, a, 0.0f, 0.2f, 0.0f, 0.8f);
        line (p, a, 1.0f, 0.2f, 1.0f, 0.8f);
        arrowHead (p, a, 0.05f, 0.5f, -1.0f, 0.0f);
        arrowHead (p, a, 0.95f, 0.5f, 1.0f, 0.0f);
    }
    else if (name == "expression")
    {
        line (p, a, 0.0f, 0.3f, 0.45f, 0.3f);
        p.startNewSubPath (at (a, 0.45f, 0.3f));
        p.lineTo (at (a, 1.0f, 0.95f));
        line (p, a, 0.45f, 0.0f, 0.45f, 1.0f);
    }
    else
    {
        // The fallback draws the first two letters of the name, upper-cased, in a box grown 4
        // pixels each way so the text is not clipped. It returns early, so the paths are never
        // painted.
        g.setColour (colour);
        g.setFont (smallFont (a.getHeight() * 0.8f));
        g.drawText (name.substring (0, 2).toUpperCase(), a.expanded (4.0f).toNearestInt(), juce::Justification::centred, false);
        return;
    }

    // The fill goes first so the stroked outline sits on top; the rounded caps and joins also
    // apply to the dashes of arrow heads and crosses.
    g.setColour (colour);
    if (! filled.isEmpty())
        g.fillPath (filled);
    g.strokePath (p, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A 26 x 26 toolbar plate (two frames: normal or off above, pressed or on below) with a glyph;
// "kind=toggle" lights the glyph cyan in the lower frame, "kind=push" insets the plate instead.
void glyphButton (juce::Image& image, const ManifestEntry& e)
{
    const auto name = e.option ("glyph", "select");
    const bool toggle = e.option ("kind", "push") == "toggle";
    // The frame index is added to the seed so the two frames' plates differ in texture.
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        PlateStyle style;
        style.pressed = k == 1;
        style.fill = k == 1 ? Palette::panelRaised.darker (0.25f) : Palette::panelRaised;
        style.seed = seedOf (e) + (uint32_t) k;
        plate (g, f.reduced (1.0f), style);
        const auto colour = toggle && k == 1 ? Palette::accent : glyphIdle;
        // Trimming 30% from each side leaves a 10.4-pixel glyph box in a 26-pixel plate. The
        // pressed frame moves it half a pixel right and down.
        drawGlyph (g, name, f.reduced (f.getWidth() * 0.3f).translated (k == 1 ? 0.5f : 0.0f, k == 1 ? 0.5f : 0.0f), colour, 1.3f);
        // Only toggles get the accent ring, and only in their lower, on frame.
        if (toggle && k == 1)
        {
            g.setColour (Palette::accent.withAlpha (0.5f));
            g.drawRoundedRectangle (f.reduced (1.5f), 3.0f, 1.0f);
        }
    });
}

// A bare glyph on transparency: the note editors' icons and the menus' item pictures (two frames:
// normal, highlighted).
void glyphIcon (juce::Image& image, const ManifestEntry& e)
{
    const auto name = e.option ("glyph", "pitch");
    // Menu pictures sit on the light menu skin: dark ink there.
    const auto idle = e.option ("tone", "light") == "ink" ? Palette::ink : glyphIdle;
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const auto colour = k == 1 ? Palette::accent : idle;
        // The inset is 27% of the shorter side, so a 20-pixel frame leaves a 9.2-pixel glyph box.
        const float inset = juce::jmin (f.getWidth(), f.getHeight()) * 0.27f;
        drawGlyph (g, name, f.reduced (inset), colour, 1.3f);
    });
}

// The small marks of the grid's header: letters for articulations and legato kinds, arrows for
// bends, a wave for vibrato.
void gridMark (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    // The colour option is parsed as a hex ARGB string, defaulting to the same value as markGrey.
    const auto colour = juce::Colour::fromString (e.option ("colour", "ffd2d2d2"));
    const auto text = e.option ("text");
    const auto shape = e.option ("shape");
    if (shape == "vibrato")
    {
        juce::Path p;
        p.startNewSubPath (0.5f, f.getCentreY());
        // The wave takes one point per pixel column, 0.75 rad apart, so each period is about 8.4
        // pixels wide and swings 3 pixels around the centre line.
        for (int x = 1; x < image.getWidth(); ++x)
            p.lineTo ((float) x, f.getCentreY() - 3.0f * std::sin ((float) x * 0.75f));
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (1.2f));
        return;
    }
    if (shape.startsWith ("bend"))
    {
        juce::Path p;
        // The bend marks use fixed pixel coordinates that fit roughly a 10 x 10 image, whatever
        // the image's real size.
        p.startNewSubPath (1.0f, 9.0f);
        if (shape == "bend-up")
        {
            p.quadraticTo (7.0f, 9.0f, 7.0f, 2.0f);
            p.startNewSubPath (4.5f, 4.0f);
            p.lineTo (7.0f, 1.0f);
            p.lineTo (9.5f, 4.0f);
        }
        else if (shape == "bend-release")
        {
            p.quadraticTo (3.5f, 9.0f, 5.0f, 2.0f);
            p.quadraticTo (6.5f, 9.0f, 9.0f, 9.0f);
        }
        else
        {
            p.startNewSubPath (1.0f, 2.0f);
            p.quadraticTo (7.0f, 2.0f, 7.0f, 9.0f);
            p.startNewSubPath (4.5f, 6.5f);
            p.lineTo (7.0f, 9.5f);
            p.lineTo (9.5f, 6.5f);
        }
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (1.2f));
        return;
    }
    // Plain text marks sit on a 22%-alpha tint of their own colour.
    g.setColour (colour.withAlpha (0.22f));
    g.fillRoundedRectangle (f, 2.0f);
    g.setColour (colour);
    // A text longer than one character drops from 9 to 7 points to fit the same small image.
    g.setFont (smallFont (text.length() > 1 ? 7.0f : 9.0f));
    g.drawText (text, image.getBounds(), juce::Justification::centred, false);
}

// A 26 x 26 mouse cursor: the tool's glyph in white with a dark rim, its working point on the
// hot spot ("hot=x,y") marked by a small dot.
void toolCursor (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto name = e.option ("glyph", "select");
    // The hot spot comes as "x,y" and defaults to the centre of the 26 x 26 cursor.
    const auto hot = juce::StringArray::fromTokens (e.option ("hot", "13,13"), ",", {});
    const juce::Point<float> h (hot[0].getFloatValue(), hot[1].getFloatValue());
    // The glyph's box is placed so that its working corner lands on the hot spot.
    juce::Rectangle<float> box (14.0f, 14.0f);
    // "move" centres its box on the hot spot.
    if (name == "move")
        box = box.withCentre (h);
    else if (name == "draw" || name == "erase" || name == "glue")
        box = box.withPosition (h.x - 1.0f, h.y - 13.0f);
    else
        box = box.withPosition (h.x - 3.0f, h.y - 1.0f);
    // The dark rim is the glyph drawn four times at one-pixel offsets with a thicker stroke. The
    // white glyph must follow so it lies on top.
    for (auto [dx, dy] : { std::pair<float, float> { -1.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.0f } })
        drawGlyph (g, name, box.translated (dx, dy), juce::Colours::black.withAlpha (0.85f), 2.6f);
    drawGlyph (g, name, box, juce::Colours::white, 1.4f);
    g.setColour (Palette::accent);
    // The dot is 1.5 pixels square, starting half a pixel before the hot spot so it covers it.
    g.fillRect (h.x - 0.5f, h.y - 0.5f, 1.5f, 1.5f);
}

// Hairlines and dots: the FX row guide, the toolbar separators, the string labels' dot.
void gridLine (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    const auto colour = juce::Colour::fromString (e.option ("colour", "ff606060"));
    // "shape=dot" fills the whole image with an ellipse of the colour and ignores its aspect.
    if (e.option ("shape") == "dot")
    {
        g.setColour (colour);
        g.fillEllipse (f);
        return;
    }
    if (f.getWidth() > f.getHeight())
    {
        // A dashed guide: dashes 6 on, 4 off, so the FX row reads apart from the strings.
        g.setColour (colour);
        // The dash pitch is 10 pixels. In a 25-pixel guide, dashes start at 0, 10 and 20, and the
        // last is cut off at the edge.
        for (float x = 0.0f; x < f.getWidth(); x += 10.0f)
            g.fillRect (x, 0.0f, 6.0f, f.getHeight());
        return;
    }
    // A vertical line fades from transparent at both ends to full colour at its middle.
    g.setGradientFill ([&] {
        juce::ColourGradient grad (colour.withAlpha (0.0f), 0.0f, 0.0f, colour.withAlpha (0.0f), 0.0f, f.getHeight(), false);
        grad.addColour (0.5, colour);
        return grad;
    }());
    g.fillRect (f);
}

// The riff page's ground: brushed dark metal, a well behind the grid and a raised toolbar strip.
void riffPage (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff221c1c), 0.0f, 0.0f, juce::Colour (0xff141010), 0.0f, f.getHeight(), false));
    g.fillRect (f);
    brushedTexture (g, f, 0.03f, seedOf (e));
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    // A one-pixel white line at 7% alpha lights the page's top edge.
    g.fillRect (0.0f, 0.0f, f.getWidth(), 1.0f);
    // The grid's well: the viewer at (40, 49), 1168 x 195; labels in its first 47 pixels. The
    // well starts 30 pixels into the viewer: the articulation and legato marks and the bend and
    // vibrato signs stand above it, the beat ruler inside.
    PlateStyle well;
    well.pressed = true;
    well.fill = juce::Colour (0xff161212);
    well.corner = 6.0f;
    well.brushed = false;
    well.seed = seedOf (e) + 1;
    // The viewer at (40, 49) sized 1168 x 195 puts the well's top at 49 + 30 = 79. The well
    // reaches from x 36 to 1218 and y 79 to 248, overlapping the viewer by 4 pixels left and
    // bottom and 10 on the right.
    plate (g, { 36.0f, 79.0f, 1182.0f, 169.0f }, well);
    // The toolbar strip along the bottom edge.
    PlateStyle bar;
    bar.fill = juce::Colour (0xff2a2424);
    bar.corner = 6.0f;
    bar.seed = seedOf (e) + 2;
    // The strip stands 38 pixels tall, 41 pixels up from the bottom, leaving 3 pixels below it.
    plate (g, { 130.0f, f.getHeight() - 41.0f, 990.0f, 38.0f }, bar);
    g.setColour (juce::Colours::black);
    // The black border is drawn last so it sits over the ground and both plates.
    g.drawRect (f, 1.0f);
}

// The measure buttons: off, hovered and on frames of a small flat tab.
void measureTab (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const auto body = f.reduced (0.5f);
        // Frame 0 is off, frame 1 hovered (a lighter panel) and frame 2 on, filled with accentDeep
        // and ringed in accent.
        g.setColour (k == 2 ? Palette::accentDeep : (k == 1 ? Palette::panelRaised.brighter (0.2f) : Palette::panelRaised));
        g.fillRoundedRectangle (body, 2.0f);
        g.setColour (k == 2 ? Palette::accent : juce::Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (body, 2.0f, 1.0f);
    });
}

// The dice pop-up's face: a dark card with a title band and the wells of its boxes and ring.
void diceFace (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    PlateStyle card;
    card.fill = juce::Colour (0xff2a2424);
    card.corner = 6.0f;
    // Zero shadow keeps the card's plate inside the image.
    card.shadow = 0.0f;
    card.seed = seedOf (e);
    plate (g, f.reduced (1.0f), card);
    // Icons beside the boxes: key, velocity range, count, style, template.
    const std::pair<const char*, juce::Rectangle<float>> icons[] = { { "pitch", { 12.0f, 15.0f, 16.0f, 16.0f } },
                                                                     { "velocity", { 108.0f, 15.0f, 16.0f, 16.0f } },
                                                                     { "dice", { 13.0f, 44.0f, 15.0f, 15.0f } },
                                                                     { "legato", { 12.0f, 73.0f, 16.0f, 16.0f } },
                                                                     { "select", { 14.0f, 102.0f, 14.0f, 16.0f } } };
    for (const auto& [name, box] : icons)
        drawGlyph (g, name, box, glyphIdle, 1.2f);
    PlateStyle well;
    well.pressed = true;
    well.fill = juce::Colour (0xff161212);
    // A 152 x 152 square with a 74 corner: the well behind the key ring.
    well.corner = 74.0f;
    well.brushed = false;
    well.seed = seedOf (e) + 1;
    plate (g, { 26.0f, 126.0f, 152.0f, 152.0f }, well);
}

// The twelve pitch classes around a ring, C at the top, clockwise.
void keyRing (juce::Image& image, const ManifestEntry& e)
{
    // With "lit=yes", frame k draws only segment k, lit; otherwise every frame draws all twelve
    // segments in alternating shades. In the lit form, a frame index beyond 11 draws nothing.
    const bool segments = e.option ("lit", "no") == "yes";
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const auto c = f.getCentre();
        const float outer = f.getWidth() * 0.5f - 2.0f, inner = outer * 0.52f;
        // Each segment spans 30 degrees, centred on i * seg, with 0.02 rad trimmed from each side
        // to leave a gap.
        const float seg = juce::MathConstants<float>::twoPi / 12.0f;
        for (int i = 0; i < 12; ++i)
        {
            if (segments && i != k)
                continue;
            juce::Path p;
            // The last argument is the hole's size as a fraction of the radius: inner / outer =
            // 0.52.
            p.addPieSegment (f.reduced (2.0f), (float) i * seg - seg * 0.5f + 0.02f, (float) i * seg + seg * 0.5f - 0.02f, inner / outer);
            if (segments)
            {
                g.setColour (Palette::accent.withAlpha (0.55f));
                g.fillPath (p);
                g.setColour (Palette::accentPale.withAlpha (0.8f));
                g.strokePath (p, juce::PathStrokeType (1.0f));
            }
            else
            {
                g.setColour (i % 2 == 0 ? Palette::panelRaised : Palette::panelRaised.darker (0.2f));
                g.fillPath (p);
                g.setColour (juce::Colours::black.withAlpha (0.6f));
                g.strokePath (p, juce::PathStrokeType (1.0f));
            }
            const float mid = (float) i * seg;
            // Names sit midway across the band. JUCE's clockwise-from-top angles give x from sin
            // and y from -cos, so i = 0 (C) lands straight above the centre.
            const float rr = (outer + inner) * 0.5f;
            const juce::Point<float> t (c.x + rr * std::sin (mid), c.y - rr * std::cos (mid));
            g.setColour (segments ? juce::Colours::white : Palette::text);
            g.setFont (smallFont (11.0f));
            static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
            g.drawText (names[i], juce::Rectangle<float> (24.0f, 14.0f).withCentre (t).toNearestInt(), juce::Justification::centred, false);
        }
    });
}

// The roll button in the ring's hole: a die on a round plate, pressed below.
void rollButton (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        PlateStyle style;
        style.pressed = k == 1;
        style.corner = 20.0f;
        style.seed = seedOf (e) + (uint32_t) k;
        plate (g, f.reduced (2.0f), style);
        // The reduce is symmetric and withSizeKeepingCentre fixes the size, so the die is always a
        // 20 x 20 box at the frame's centre.
        drawGlyph (g, "dice", f.reduced (13.0f, 24.0f).withSizeKeepingCentre (20.0f, 20.0f), k == 1 ? Palette::accent : glyphIdle, 1.4f);
    });
}

// The riff library's icon (27 x 27): the preset kinds' cyan tile with two beamed eighth notes.
void riffKindIcon (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int) {
        const auto tile = f.reduced (1.5f);
        g.setGradientFill (juce::ColourGradient (Palette::accent.brighter (0.15f), tile.getX(), tile.getY(), Palette::accentDeep,
                                                 tile.getRight(), tile.getBottom(), false));
        g.fillRoundedRectangle (tile, 5.0f);
        g.setColour (juce::Colours::white);
        const auto a = tile.reduced (6.0f);
        // Note heads are 34% of the inner box's width and 26% of its height.
        const float headW = a.getWidth() * 0.34f, headH = a.getHeight() * 0.26f;
        for (float u : { 0.0f, 0.62f })
        {
            const float x = a.getX() + u * a.getWidth();
            // The second note, at 62% across, sits 1.5 pixels higher than the first, so the beam
            // slopes.
            const float y = a.getBottom() - headH - (u > 0.0f ? 1.5f : 0.0f);
            g.fillEllipse (x, y, headW, headH);
            // Each stem runs along the head's right edge, from the beam's height down to the
            // middle of its head.
            g.fillRect (x + headW - 1.2f, a.getY() + (u > 0.0f ? 1.5f : 0.0f), 1.2f, y + headH * 0.5f - a.getY() - (u > 0.0f ? 1.5f : 0.0f));
        }
        juce::Path beam;
        const float x0 = a.getX() + headW - 1.2f, x1 = a.getX() + 0.62f * a.getWidth() + headW;
        // The beam spans from the first stem to the second head's right edge. Its top drops 1.5
        // pixels across, and it is 2.5 pixels thick on the left and 2.5 on the right.
        beam.addQuadrilateral (x0, a.getY(), x1, a.getY() + 1.5f, x1, a.getY() + 4.0f, x0, a.getY() + 2.5f);
        g.fillPath (beam);
    });
}

// The bend editor's face: lanes for no bend to a full bend over the note's length.
void bendFace (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    PlateStyle card;
    card.fill = juce::Colour (0xff2a2424);
    card.corner = 6.0f;
    card.shadow = 0.0f;
    card.seed = seedOf (e);
    plate (g, f.reduced (1.0f), card);
    g.setColour (juce::Colour (0xff161212));
    // The lane area is 340 x 118, starting at (34, 40).
    g.fillRect (34.0f, 40.0f, 340.0f, 118.0f);
    const char* const labels[5] = { "0", "1/4", "1/2", "3/4", "1" };
    // The bend scale: a 10-pixel em, as every label a player reads.
    g.setFont (smallFont (12.0f, false));
    for (int v = 0; v <= 4; ++v)
    {
        // Level v sits at y = 151 - 26v, so 0 is at 151 and the full bend (v = 4) at 47.
        const float y = 151.0f - 26.0f * (float) v;
        g.setColour (juce::Colour (0xff606060));
        g.fillRect (34.0f, y, 340.0f, 1.0f);
        g.setColour (markGrey);
        // Each label is right-aligned in a 28 x 12 box left of the lanes, centred on its line.
        g.drawText (labels[v], juce::Rectangle<float> (4.0f, y - 6.0f, 28.0f, 12.0f).toNearestInt(), juce::Justification::centredRight, false);
    }
    for (int i = 0; i <= 4; ++i)
    {
        g.setColour (juce::Colour (0xff3c3737));
        // Time divisions fall every 85 pixels, at x = 34, 119, 204, 289 and 374.
        g.fillRect (34.0f + 85.0f * (float) i, 40.0f, 1.0f, 118.0f);
    }
    g.setColour (markGrey);
    g.setFont (smallFont (12.0f));
    g.drawText ("BEND", juce::Rectangle<int> (34, 10, 200, 20), juce::Justification::centredLeft, false);
    // The handle strip along the bottom edge.
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    // The strip is inset 2 pixels from the sides and runs 30 pixels from y = 160, just below the
    // lanes' bottom at 158.
    g.fillRect (2.0f, 160.0f, f.getWidth() - 4.0f, 30.0f);
}
} // namespace RiffArt

// The table is built once, on the first call. An unknown name gives nullptr, which the caller has
// to check.
RiffRecipe findRiffRecipe (const juce::String& name)
{
    static const std::map<juce::String, RiffRecipe> table {
        { "riff-glyph-button", RiffArt::glyphButton }, { "riff-glyph-icon", RiffArt::glyphIcon },
        { "riff-grid-mark", RiffArt::gridMark },       { "riff-cursor", RiffArt::toolCursor },
        { "riff-line", RiffArt::gridLine },            { "riff-page", RiffArt::riffPage },
        { "riff-measure-tab", RiffArt::measureTab },   { "riff-dice-face", RiffArt::diceFace },
        { "riff-key-ring", RiffArt::keyRing },         { "riff-roll-button", RiffArt::rollButton },
        { "riff-bend-face", RiffArt::bendFace },       { "riff-kind-icon", RiffArt::riffKindIcon },
    };
    const auto found = table.find (name);
    return found != table.end() ? found->second : nullptr;
}
} // namespace GrwArt
