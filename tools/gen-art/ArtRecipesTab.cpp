/*
 * Draws the tablature page's pictures. Each drawing function paints into the image it is given,
 * using options read from its manifest entry such as "glyph", "shape", "notes" or "alpha".
 * findTabRecipe maps a recipe name to one of these functions through a static table. toolbarButton
 * and toolbarIcon both go through toolbarSymbol, which builds a filled path and a stroked path for
 * the named glyph and paints both in one colour. The feel sign, note markers, harmonic overlay and
 * fret-window marks are drawn at fixed pixel coordinates rather than scaled to the image, so they
 * only fit images of the size those numbers assume.
 */
#include "ArtRecipesTab.h"

#include "ArtPrimitives.h"
#include "ArtRecipes.h"

#include <cmath>
#include <map>

// The tablature page's pictures: toolbar buttons and icons, the triplet-feel signs, the
// fretboard's note markers and the harmonic-node overlay.
namespace GrwArt
{
namespace ArtRecipesTabDetail
{
// Every toolbar symbol's outlined part is stroked with this: 1.6 px wide, with curved joints and
// rounded caps so short strokes stay soft at icon size.
const juce::PathStrokeType iconStroke (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

// Adds a triangle to p, which keeps the many arrowheads below to one short call each.
void triangle (juce::Path& p, float x0, float y0, float x1, float y1, float x2, float y2)
{
    p.addTriangle (x0, y0, x1, y1, x2, y2);
}

// One toolbar symbol inside `a`, filled or stroked in `c`.
void toolbarSymbol (juce::Graphics& g, const juce::String& which, juce::Rectangle<float> a, juce::Colour c)
{
    g.setColour (c);
    // Each glyph adds to `fill`, to `line`, or to both. The fill is painted first and the stroke
    // over it, and an empty path paints nothing.
    juce::Path fill, line;
    const float l = a.getX(), t = a.getY(), r = a.getRight(), b = a.getBottom();
    const float cx = a.getCentreX(), cy = a.getCentreY(), w = a.getWidth(), h = a.getHeight();
    if (which == "load") // an open folder
    {
        line.startNewSubPath (l, b);
        line.lineTo (l, t + h * 0.15f);
        line.lineTo (l + w * 0.35f, t + h * 0.15f);
        line.lineTo (l + w * 0.45f, t + h * 0.3f);
        line.lineTo (r - w * 0.1f, t + h * 0.3f);
        line.lineTo (r - w * 0.1f, t + h * 0.45f);
        fill.startNewSubPath (l, b);
        fill.lineTo (l + w * 0.18f, t + h * 0.48f);
        fill.lineTo (r, t + h * 0.48f);
        fill.lineTo (r - w * 0.18f, b);
        fill.closeSubPath();
    }
    else if (which == "reload") // a circular arrow
    {
        // JUCE measures arc angles in radians clockwise from twelve o'clock. Running from 0.6 to
        // 5.6 leaves a gap of about 1.28 rad near the top, where the arrowhead goes.
        line.addCentredArc (cx, cy, w * 0.4f, h * 0.4f, 0.0f, 0.6f, 5.6f, true);
        const float ang = 0.6f;
        // This is the arc's start point at angle 0.6, computed with JUCE's convention (x uses sin,
        // y uses minus cos), so the arrowhead sits exactly where the arc begins.
        const float x = cx + std::sin (ang) * w * 0.4f, y = cy - std::cos (ang) * h * 0.4f;
        triangle (fill, x + 3.5f, y - 3.0f, x + 2.5f, y + 4.0f, x - 3.0f, y + 1.0f);
    }
    else if (which == "first" || which == "last")
    {
        const bool left = which == "first";
        // The 1.5 px bar stands 1 px inside the edge on either side: at l + 1, or at r - 2.5 so
        // that its right side ends at r - 1.
        const float bar = left ? l + 1.0f : r - 2.5f;
        fill.addRectangle (bar, t, 1.5f, h);
        for (int k = 0; k < 2; ++k)
        {
            // The two triangles step away from the bar, each 0.42 w wide, with their tips at x0
            // pointing toward it. For w = 20, the first left triangle spans l + 3 to l + 11.4 and
            // the second spans l + 11.4 to l + 19.8.
            const float x0 = left ? l + 3.0f + (float) k * w * 0.42f : r - 3.0f - (float) k * w * 0.42f;
            const float x1 = left ? x0 + w * 0.42f : x0 - w * 0.42f;
            triangle (fill, x0, cy, x1, t + 1.0f, x1, b - 1.0f);
        }
    }
    else if (which == "prev-marker" || which == "next-marker")
    {
        const bool left = which == "prev-marker";
        // A marker flag with an arrow toward it.
        const float pole = left ? l + w * 0.2f : r - w * 0.2f;
        fill.addRectangle (pole, t, 1.4f, h);
        triangle (fill, pole + 1.4f, t, pole + 1.4f, t + h * 0.4f, pole + 1.4f + w * 0.35f, t + h * 0.2f);
        // The arrow's shaft runs from the far edge to 3 px short of the pole. The head's base lies
        // 4 px further back, so the arrow points at the flag.
        const float tip = left ? pole + 3.0f : pole - 3.0f;
        const float back = left ? r : l;
        line.startNewSubPath (back, b - h * 0.2f);
        line.lineTo (tip, b - h * 0.2f);
        triangle (fill, tip, b - h * 0.2f, left ? tip + 4.0f : tip - 4.0f, b - h * 0.2f - 3.5f, left ? tip + 4.0f : tip - 4.0f, b - h * 0.2f + 3.5f);
    }
    else if (which == "prev" || which == "next")
    {
        const bool left = which == "prev";
        fill.addRectangle (left ? l + 1.0f : r - 2.5f, t + 1.0f, 1.5f, h - 2.0f);
        if (left)
            triangle (fill, l + 4.0f, cy, r - 1.0f, t + 1.0f, r - 1.0f, b - 1.0f);
        else
            triangle (fill, r - 4.0f, cy, l + 1.0f, t + 1.0f, l + 1.0f, b - 1.0f);
    }
    else if (which == "play")
    {
        triangle (fill, l + w * 0.15f, t, l + w * 0.15f, b, r, cy);
    }
    else if (which == "loop") // two arrows chasing round a rounded rectangle
    {
        line.addRoundedRectangle (l, t + h * 0.15f, w, h * 0.7f, h * 0.3f);
        triangle (fill, cx + 1.0f, t + h * 0.15f - 3.5f, cx + 1.0f, t + h * 0.15f + 3.5f, cx + 5.0f, t + h * 0.15f);
        triangle (fill, cx - 1.0f, b - h * 0.15f - 3.5f, cx - 1.0f, b - h * 0.15f + 3.5f, cx - 5.0f, b - h * 0.15f);
    }
    else if (which == "host") // a transport: a small play sign inside a frame
    {
        line.addRoundedRectangle (a, 2.0f);
        triangle (fill, l + w * 0.38f, t + h * 0.25f, l + w * 0.38f, b - h * 0.25f, r - w * 0.25f, cy);
    }
    else if (which == "sync") // two opposed arrows
    {
        line.startNewSubPath (l + 1.0f, t + h * 0.3f);
        line.lineTo (r - 3.0f, t + h * 0.3f);
        triangle (fill, r, t + h * 0.3f, r - 4.5f, t + h * 0.3f - 3.5f, r - 4.5f, t + h * 0.3f + 3.5f);
        line.startNewSubPath (r - 1.0f, b - h * 0.3f);
        line.lineTo (l + 3.0f, b - h * 0.3f);
        triangle (fill, l, b - h * 0.3f, l + 4.5f, b - h * 0.3f - 3.5f, l + 4.5f, b - h * 0.3f + 3.5f);
    }
    else if (which == "convert") // tab lines into a grid of notes
    {
        for (int i = 0; i < 3; ++i)
            line.addLineSegment ({ l, t + 2.0f + (float) i * 4.0f, cx - 2.0f, t + 2.0f + (float) i * 4.0f }, 0.0f);
        triangle (fill, cx, cy - 4.0f, cx, cy + 4.0f, cx + 4.0f, cy);
        for (int i = 0; i < 3; ++i)
            fill.addRectangle (cx + 5.0f + (float) (i % 2) * 3.0f, b - 3.0f - (float) i * 4.0f, 4.0f, 2.5f);
    }
    else if (which == "swing") // two eighths, the second shorter: a swung pair
    {
        fill.addEllipse (l + 1.0f, b - 4.0f, 5.0f, 4.0f);
        fill.addEllipse (cx + 2.0f, b - 4.0f, 5.0f, 4.0f);
        fill.addRectangle (l + 5.0f, t + 1.0f, 1.2f, h - 3.0f);
        fill.addRectangle (cx + 6.0f, t + 1.0f, 1.2f, h - 3.0f);
        // The beam joins the tops of both stems. It starts at the first stem, at l + 5, and its
        // width cx + 2.2 - l ends it at cx + 7.2, the right side of the second stem (cx + 6 plus
        // its 1.2 px width).
        fill.addRectangle (l + 5.0f, t + 1.0f, cx + 2.2f - l, 2.0f);
    }
    else if (which == "velocity-spread") // bars of scattered heights
    {
        // Each bar's height is this fraction of h. The five bars are each w / 5 wide, inset 0.5 px
        // on the left with a 1 px gap after.
        const float heights[] = { 0.55f, 0.9f, 0.4f, 0.75f, 0.6f };
        for (int i = 0; i < 5; ++i)
            fill.addRectangle (l + (float) i * w / 5.0f + 0.5f, b - h * heights[i], w / 5.0f - 1.5f, h * heights[i]);
    }
    else if (which == "velocity-scale") // a rising wedge
    {
        triangle (fill, l, b, r, b, r, t);
    }
    else // duration: a note bar with its share filled
    {
        line.addRectangle (l, cy - 3.0f, w, 6.0f);
        fill.addRectangle (l, cy - 3.0f, w * 0.65f, 6.0f);
    }
    g.fillPath (fill);
    g.strokePath (line, iconStroke);
}

// Toolbar buttons: two frames, the plate with its symbol, then pressed (push buttons) or lit
// (toggles).
void toolbarButton (juce::Image& image, const ManifestEntry& e)
{
    // A missing "kind" means push, and only the exact value "toggle" makes a toggle.
    const bool toggle = e.option ("kind", "push") == "toggle";
    // Frame 1 is the pressed or lit state. Every other frame index draws the unpressed plate with
    // the symbol in the text colour.
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        PlateStyle style;
        style.pressed = k == 1;
        style.seed = seedOf (e);
        plate (g, f.reduced (1.0f), style);
        // In frame 1 a toggle's symbol takes the full accent colour, while a push button's takes
        // the paler accent.
        const auto colour = k == 1 ? (toggle ? Palette::accent : Palette::accentPale) : Palette::text;
        // The symbol is inset 7 px from the frame, which puts it 6 px inside the plate; the plate
        // itself is inset 1 px.
        toolbarSymbol (g, e.option ("glyph"), f.reduced (7.0f), colour);
    });
}

// Unframed icons beside the number boxes.
void toolbarIcon (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    toolbarSymbol (g, e.option ("glyph"), image.getBounds().toFloat().reduced (5.0f), Palette::text.withAlpha (0.85f));
}

// The triplet-feel sign: "(" two beamed notes "=" a quarter-and-eighth triplet ")", in black on
// transparency, eighths (notes=8) or sixteenths (notes=16).
void feelSign (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    g.setColour (juce::Colours::black);
    // A threshold of 12 separates notes=8 from notes=16. A missing option reads as 8 and gives
    // eighths.
    const bool sixteenths = e.optionFloat ("notes", 8.0f) > 12.0f;
    // This is the baseline for the noteheads. `note` draws a 4 × 3 head just above it, and a 0.9
    // px stem at x + 3 from stemTop down to base - 1.
    const float base = 14.0f;
    juce::Path p;
    const auto note = [&] (float x, float stemTop) {
        p.addEllipse (x, base - 2.5f, 4.0f, 3.0f);
        p.addRectangle (x + 3.0f, stemTop, 0.9f, base - stemTop - 1.0f);
    };
    juce::Path arcs;
    // These are the two parentheses, 2 px wide and 7 px tall. The left one is centred at x 2.5 and
    // swept over 1.15π..1.85π (its left side); the right one is centred at x 48.5 and swept over
    // 0.15π..0.85π.
    arcs.addCentredArc (2.5f, 8.5f, 2.0f, 7.0f, 0.0f, juce::MathConstants<float>::pi * 1.15f, juce::MathConstants<float>::pi * 1.85f, true);
    arcs.addCentredArc (48.5f, 8.5f, 2.0f, 7.0f, 0.0f, juce::MathConstants<float>::pi * 0.15f, juce::MathConstants<float>::pi * 0.85f, true);
    g.strokePath (arcs, juce::PathStrokeType (0.9f));
    // Two beamed notes.
    note (5.0f, 4.0f);
    note (13.0f, 4.0f);
    // The beam runs from the first stem at x 8 (5 + 3) to the far side of the second stem at 16.9
    // (13 + 3 + 0.9).
    p.addRectangle (8.0f, 4.0f, 8.9f, 1.5f);
    if (sixteenths)
        p.addRectangle (8.0f, 6.5f, 8.9f, 1.5f);
    // "=".
    p.addRectangle (20.5f, 8.0f, 5.0f, 0.9f);
    p.addRectangle (20.5f, 10.5f, 5.0f, 0.9f);
    // A longer note and a shorter one under a "3" bracket.
    note (29.0f, 5.0f);
    note (38.0f, 5.0f);
    // This is a flag on the second triplet note's stem at x 41 (38 + 3). With sixteenths, a beam
    // from 32 to 41.9 ties the two stems and a second flag sits below the first.
    p.addRectangle (41.0f, 5.0f, 3.0f, 1.3f);
    if (sixteenths)
    {
        p.addRectangle (32.0f, 5.0f, 9.9f, 1.3f);
        p.addRectangle (41.0f, 7.3f, 3.0f, 1.3f);
    }
    g.fillPath (p);
    juce::Path bracket;
    bracket.startNewSubPath (31.0f, 3.0f);
    bracket.lineTo (31.0f, 1.5f);
    bracket.lineTo (33.5f, 1.5f);
    bracket.startNewSubPath (39.0f, 1.5f);
    bracket.lineTo (41.5f, 1.5f);
    bracket.lineTo (41.5f, 3.0f);
    g.strokePath (bracket, juce::PathStrokeType (0.7f));
    g.setFont (juce::Font (5.5f));
    // The "3" fills the gap between the bracket's halves, which end at 33.5 and 39.
    g.drawText ("3", juce::Rectangle<float> (33.5f, -1.0f, 5.5f, 6.0f), juce::Justification::centred, false);
}

// The fretboard's note markers: blue symbols in RGB (0, 176, 236) on transparency, one per
// technique ("shape" names it).
void noteMarker (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto shape = e.option ("shape");
    // This is the ARGB form of RGB (0, 176, 236) at full opacity.
    const auto blue = juce::Colour (0xff00b0ec);
    g.setColour (blue);
    juce::Path fill, line;
    // Mitered joints and square caps keep the chevron points and the zigzag corners sharp at this
    // size.
    const juce::PathStrokeType thin (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::square);
    if (shape == "disc")
        fill.addEllipse (1.0f, 1.0f, 8.0f, 8.0f);
    else if (shape == "down")
        triangle (fill, 0.5f, 1.5f, 9.5f, 1.5f, 5.0f, 9.0f);
    else if (shape == "bars")
    {
        fill.addRectangle (2.0f, 1.0f, 2.0f, 8.0f);
        fill.addRectangle (6.0f, 1.0f, 2.0f, 8.0f);
    }
    else if (shape == "star") // a disc with four points
    {
        fill.addEllipse (2.5f, 2.5f, 5.0f, 5.0f);
        triangle (fill, 5.0f, 0.0f, 3.8f, 3.0f, 6.2f, 3.0f);
        triangle (fill, 5.0f, 10.0f, 3.8f, 7.0f, 6.2f, 7.0f);
        triangle (fill, 0.0f, 5.0f, 3.0f, 3.8f, 3.0f, 6.2f);
        triangle (fill, 10.0f, 5.0f, 7.0f, 3.8f, 7.0f, 6.2f);
    }
    else if (shape == "chevron-bar")
    {
        line.startNewSubPath (1.0f, 1.5f);
        line.lineTo (5.0f, 5.0f);
        line.lineTo (1.0f, 8.5f);
        fill.addRectangle (7.0f, 1.0f, 2.0f, 8.0f);
    }
    else if (shape == "bar-chevron")
    {
        fill.addRectangle (1.0f, 1.0f, 2.0f, 8.0f);
        line.startNewSubPath (9.0f, 1.5f);
        line.lineTo (5.0f, 5.0f);
        line.lineTo (9.0f, 8.5f);
    }
    else if (shape == "chevron-right")
    {
        line.startNewSubPath (2.5f, 1.0f);
        line.lineTo (7.0f, 5.0f);
        line.lineTo (2.5f, 9.0f);
    }
    else if (shape == "chevron-left")
    {
        line.startNewSubPath (7.5f, 1.0f);
        line.lineTo (3.0f, 5.0f);
        line.lineTo (7.5f, 9.0f);
    }
    else if (shape == "right")
        triangle (fill, 1.5f, 0.5f, 1.5f, 9.5f, 9.0f, 5.0f);
    else if (shape == "left")
        triangle (fill, 8.5f, 0.5f, 8.5f, 9.5f, 1.0f, 5.0f);
    else if (shape == "tap") // a bracket over a block
    {
        line.startNewSubPath (1.0f, 4.0f);
        line.lineTo (1.0f, 1.0f);
        line.lineTo (9.0f, 1.0f);
        line.lineTo (9.0f, 4.0f);
        fill.addRectangle (3.0f, 5.0f, 4.0f, 4.0f);
    }
    else if (shape == "diamond-dot")
    {
        line.startNewSubPath (5.0f, 1.0f);
        line.lineTo (9.0f, 5.0f);
        line.lineTo (5.0f, 9.0f);
        line.lineTo (1.0f, 5.0f);
        line.closeSubPath();
        fill.addEllipse (4.0f, 4.0f, 2.0f, 2.0f);
    }
    else // zigzag
    {
        line.startNewSubPath (0.5f, 8.0f);
        line.lineTo (3.0f, 8.0f);
        line.lineTo (3.0f, 5.0f);
        line.lineTo (6.5f, 5.0f);
        line.lineTo (6.5f, 2.0f);
        line.lineTo (9.5f, 2.0f);
    }
    g.fillPath (fill);
    g.strokePath (line, thin);
}

// White cross-shaped marks at the natural-harmonic nodes (frets 3, 4, 5, 7, 9, 12, 16, 19, 24
// of the header's neck), on transparency.
void harmonicOverlay (juce::Image& image, const ManifestEntry&)
{
    juce::Graphics g (image);
    // Node columns in the overlay's own x (its left edge lies at editor x 352).
    const float xs[] = { 8.0f, 54.0f, 98.0f, 175.0f, 244.0f, 330.0f };
    for (float x : xs)
    {
        for (int row = 0; row < 3; ++row)
        {
            const float y = 7.0f + (float) row * 17.0f;
            // A bright cross is drawn first, then a faint 6 px disc over it at the same centre to
            // give it a glow.
            g.setColour (juce::Colours::white.withAlpha (0.9f));
            g.fillRect (x - 4.0f, y - 0.75f, 8.0f, 1.5f);
            g.fillRect (x - 0.75f, y - 4.0f, 1.5f, 8.0f);
            g.setColour (juce::Colours::white.withAlpha (0.25f));
            g.fillEllipse (x - 3.0f, y - 3.0f, 6.0f, 6.0f);
        }
    }
}
// The fret window's marks: a white disc at the given opacity ("alpha"), with a faint rim.
void windowMark (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    // Pulling the bounds in by 0.5 px keeps the antialiased edge inside the image. The rim is
    // pulled in a further 0.5 px so its 1 px stroke stays inside too.
    const auto f = image.getBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colours::white.withAlpha (e.optionFloat ("alpha", 0.6f)));
    g.fillEllipse (f);
    // The rim is 0.25 more opaque than the disc, capped at 1. The default 0.6 gives 0.85, and an
    // alpha of 0.9 gives 1.0.
    g.setColour (juce::Colours::white.withAlpha (juce::jmin (1.0f, e.optionFloat ("alpha", 0.6f) + 0.25f)));
    g.drawEllipse (f.reduced (0.5f), 1.0f);
}
} // namespace ArtRecipesTabDetail

Recipe findTabRecipe (const juce::String& name)
{
    using namespace ArtRecipesTabDetail;
    // The table is built once, on the first call. Later calls only look names up in it.
    static const std::map<juce::String, Recipe> table {
        { "tab-button", toolbarButton },
        { "tab-icon", toolbarIcon },
        { "feel-sign", feelSign },
        { "note-marker", noteMarker },
        { "harmonic-overlay", harmonicOverlay },
        { "window-mark", windowMark },
    };
    const auto found = table.find (name);
    // An unknown name gives a null Recipe, and the caller is left to handle it.
    return found != table.end() ? found->second : nullptr;
}
} // namespace GrwArt
