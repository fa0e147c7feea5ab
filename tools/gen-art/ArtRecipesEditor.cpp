#include "ArtRecipesEditor.h"

#include "ArtPrimitives.h"
#include "ArtRecipes.h"

#include "gui/EditorGeometry.h"

#include <cmath>
#include <functional>
#include <map>

namespace GrwArt
{
namespace
{
namespace Geo = EditorGeometry;

// Silk-screen lettering in the product's condensed face.
juce::Font labelFont (float height)
{
    return condensedFont (height);
}

// Options cannot hold blanks: "_" stands for one; "|" separates per-frame texts.
juce::StringArray frameTexts (const ManifestEntry& e, const juce::String& key)
{
    auto texts = juce::StringArray::fromTokens (e.option (key).replaceCharacter ('_', ' '), "|", {});
    return texts;
}

juce::String textForFrame (const juce::StringArray& texts, int k)
{
    if (texts.isEmpty())
        return {};
    return texts[juce::jmin (k, texts.size() - 1)];
}

// ---- The guitar of the header ----------------------------------------------------------------
//
// Drawn in window pixels from the editor's geometry tables, so the strings lie in the rows the
// clicks are read from. The rows of the tables are straight to within a pixel, and each string is
// the straight line fitted through its row's middle, from the nut to its saddle. The vibrating
// string pictures hold the strings between the nut and the bridge; the guitar picture draws
// only what lies beyond their ends. One routine draws the headstock for its own picture and for
// the part the fretboard display covers, so the two meet without a seam.

// y = offset + slope * x.
struct GuitarLine
{
    float slope = 0.0f, offset = 0.0f;
    float at (float x) const { return offset + slope * x; }
    juce::Point<float> point (float x) const { return { x, at (x) }; }
};

float fretColumnCentre (int c)
{
    return 0.5f * (float) (Geo::fretXL[c] + Geo::fretXR[c]);
}

// The least-squares line through one y per fret column, taken at the columns' centres.
template <typename ColumnY>
GuitarLine fitFretColumns (ColumnY yOfColumn)
{
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    const double n = Geo::numFretColumns;
    for (int c = 0; c < Geo::numFretColumns; ++c)
    {
        const double x = fretColumnCentre (c), y = yOfColumn (c);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return { (float) slope, (float) ((sy - slope * sx) / n) };
}

// The string of row `row` (row 0 at the top is the highest string).
GuitarLine stringLineOfRow (int row)
{
    return fitFretColumns ([row] (int c) { return 0.5 * (double) (Geo::boundaryY (row, c) + Geo::boundaryY (row + 1, c)); });
}

// The fretboard's upper (boundary line 0) or lower (line 9) edge, 3 px outside the outer rows.
GuitarLine fretboardEdge (bool upper)
{
    auto line = fitFretColumns ([upper] (int c) { return (double) Geo::boundaryY (upper ? 0 : Geo::numStringRows, c); });
    line.offset += upper ? -3.0f : 3.0f;
    return line;
}

constexpr float guitarNutX = 0.5f * (float) (Geo::fretXR[0] + Geo::fretXL[1]); // the nut's middle
constexpr float guitarNeckEndX = (float) Geo::fretXR[Geo::numFretColumns - 1] + 6.0f;

// Where string s (0 the lowest) leaves its saddle: just left of the forced-string marker's tip.
float saddleCrestX (int s)
{
    return (float) Geo::stringMarkerX[8 - s] - 3.0f;
}

float stringGauge (int s)
{
    static const float gauges[Geo::numStringRows] = { 3.6f, 3.2f, 2.85f, 2.5f, 2.2f, 1.9f, 1.5f, 1.25f, 1.0f };
    return gauges[juce::jlimit (0, Geo::numStringRows - 1, s)];
}

// The six low strings are wound, the three high ones plain steel.
bool stringIsWound (int s)
{
    return s <= 5;
}

// String s from a to b; `swing` bows it sideways by that many pixels in its middle (a frame of
// the vibration), which also blurs away the winding.
void drawGuitarString (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, int s, float swing = 0.0f)
{
    const float gauge = stringGauge (s);
    const bool wound = stringIsWound (s);
    juce::Path path;
    const int steps = swing != 0.0f ? 48 : 1;
    for (int i = 0; i <= steps; ++i)
    {
        const float t = (float) i / (float) steps;
        const auto p = a + (b - a) * t + juce::Point<float> (0.0f, swing * std::sin (juce::MathConstants<float>::pi * t));
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    if (swing != 0.0f)
    {
        // The blur of the moving string between its two extremes.
        juce::Path envelope (path);
        for (int i = steps; i >= 0; --i)
        {
            const float t = (float) i / (float) steps;
            envelope.lineTo (a + (b - a) * t - juce::Point<float> (0.0f, swing * std::sin (juce::MathConstants<float>::pi * t)));
        }
        envelope.closeSubPath();
        g.setColour (juce::Colour (0xffd0d4d8).withAlpha (0.16f));
        g.fillPath (envelope);
    }
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (path, juce::PathStrokeType (gauge + 0.8f), juce::AffineTransform::translation (0.7f, 1.5f));
    const auto steel = juce::Colour (0xffd8dce0), nickel = juce::Colour (0xffa89e8c);
    g.setColour (wound ? nickel : steel);
    g.strokePath (path, juce::PathStrokeType (gauge));
    if (wound && swing == 0.0f)
    {
        // The winding: fine dark grooves slanting across the string.
        const float length = a.getDistanceFrom (b);
        const auto along = (b - a) / juce::jmax (1.0f, length);
        const juce::Point<float> across (-along.y, along.x);
        juce::Graphics::ScopedSaveState state (g);
        juce::Path body;
        juce::PathStrokeType (gauge).createStrokedPath (body, path);
        g.reduceClipRegion (body);
        g.setColour (juce::Colours::black.withAlpha (0.38f));
        for (float d = 0.0f; d < length; d += 1.7f)
        {
            const auto centre = a + along * d;
            const auto p0 = centre - across * (gauge * 0.6f) - along * 0.7f;
            const auto p1 = centre + across * (gauge * 0.6f) + along * 0.7f;
            g.drawLine ({ p0, p1 }, 0.55f);
        }
    }
    g.setColour (juce::Colours::white.withAlpha (wound ? 0.3f : 0.6f));
    g.strokePath (path, juce::PathStrokeType (juce::jmax (0.5f, gauge * 0.3f)),
                  juce::AffineTransform::translation (0.0f, -gauge * 0.22f));
}

// A path through `points` with its corners rounded.
juce::Path roundedOutline (std::initializer_list<juce::Point<float>> points, float radius)
{
    juce::Path p;
    bool first = true;
    for (const auto& pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }
    p.closeSubPath();
    return p.createPathWithRoundedCorners (radius);
}

// The headstock, in window pixels: a head that flares from a blunt tip to the width of the
// fretboard at the nut, the pegs on its two edges (they lie under the picture and stay clickable,
// so its outline keeps clear of them), a post for each string and the strings from the posts to
// the nut.
void drawHeadstock (juce::Graphics& g)
{
    constexpr uint32_t seed = 0x4ead5eedu; // both pictures draw the same grain
    const float pegClear = (float) Geo::tunerSize * 0.5f + 1.5f;
    const auto peg = [] (int i) {
        return juce::Point<float> ((float) Geo::tunerX[i] + (float) Geo::tunerSize * 0.5f,
                                   (float) Geo::tunerY[i] + (float) Geo::tunerSize * 0.5f);
    };
    // Pegs 0..3 sit below the head, 4..8 above it.
    const auto edge = [&] (int i) { return peg (i).translated (0.0f, i < 4 ? -pegClear : pegClear); };
    const auto upper = fretboardEdge (true), lower = fretboardEdge (false);
    const float rootX = guitarNutX + 1.0f;
    const auto head = roundedOutline ({ upper.point (rootX), upper.point ((float) Geo::fretXL[0]), edge (8), edge (7), edge (6),
                                        edge (5), edge (4), { 22.0f, 199.0f }, { 27.0f, 236.0f }, edge (3), edge (2), edge (1),
                                        edge (0), lower.point ((float) Geo::fretXL[0]), lower.point (rootX) },
                                      12.0f);

    // The tuner shafts reach from under the head towards each peg.
    for (int i = 0; i < Geo::numStringRows; ++i)
    {
        const auto c = peg (i);
        const float dir = i < 4 ? -1.0f : 1.0f;
        const float inner = c.y + dir * (pegClear + 6.0f), outer = c.y + dir * ((float) Geo::tunerSize * 0.5f - 1.0f);
        const juce::Rectangle<float> shaft (c.x - 3.0f, juce::jmin (inner, outer), 6.0f, std::abs (inner - outer));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffb8b4ae), shaft.getX(), 0.0f, juce::Colour (0xff5a5652),
                                                 shaft.getRight(), 0.0f, false));
        g.fillRect (shaft);
    }

    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 6, { 2, 3 }).drawForPath (g, head);
    const auto bounds = head.getBounds();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3434), bounds.getX(), bounds.getY(), juce::Colour (0xff161212),
                                             bounds.getX() + 60.0f, bounds.getBottom() + 60.0f, false));
    g.fillPath (head);
    brushedTexture (g, bounds, 0.035f, seed, &head);
    // A pale binding just inside the edge, lit along the top.
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.strokePath (head, juce::PathStrokeType (1.5f));
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (head);
        g.setColour (Palette::accentDeep.withAlpha (0.35f));
        g.strokePath (head, juce::PathStrokeType (4.0f));
    }

    // The maker's inlay between the two fans of strings.
    g.setColour (Palette::accent.withAlpha (0.6f));
    g.setFont (labelFont (12.0f).withExtraKerningFactor (0.25f));
    g.drawText ("VORNAK", juce::Rectangle<float> (48.0f, 212.0f, 96.0f, 14.0f), juce::Justification::centred);

    // Posts: inside the head from each peg; element i is string i, which runs along row 8 - i.
    for (int i = 0; i < Geo::numStringRows; ++i)
    {
        const auto c = peg (i);
        const juce::Point<float> post (c.x, c.y + (i < 4 ? -1.0f : 1.0f) * (pegClear + 9.0f));
        drawGuitarString (g, post, stringLineOfRow (8 - i).point (guitarNutX), i);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe0dcd6), post.x - 3.0f, post.y - 3.0f, juce::Colour (0xff6a6662),
                                                 post.x + 3.0f, post.y + 3.0f, false));
        g.fillEllipse (post.x - 4.0f, post.y - 4.0f, 8.0f, 8.0f);
        g.setColour (juce::Colours::black.withAlpha (0.65f));
        g.drawEllipse (post.x - 4.0f, post.y - 4.0f, 8.0f, 8.0f, 1.0f);
        g.fillEllipse (post.x - 1.2f, post.y - 1.2f, 2.4f, 2.4f);
    }
}

// One vibrating string picture: frame 0 at rest, frames 1 and 2 bowed to either side.
void guitarString (juce::Image& image, const ManifestEntry& e)
{
    const int s = juce::jlimit (0, Geo::numStringRows - 1, e.option ("string", "0").getIntValue());
    const auto line = stringLineOfRow (8 - s);
    const float x0 = (float) Geo::stringStripX, x1 = x0 + (float) Geo::stringStripWidth;
    const float top = (float) Geo::stringStripY[s];
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        // As far as the string can swing and stay inside its picture.
        const float mid = line.at (0.5f * (x0 + x1)) - top;
        const float room = juce::jmin (mid, f.getHeight() - mid) - stringGauge (s) - 1.5f;
        const float swing = k == 0 ? 0.0f : (k == 1 ? 1.0f : -1.0f) * juce::jlimit (0.0f, 2.5f, room);
        g.addTransform (juce::AffineTransform::translation (-x0, -top));
        drawGuitarString (g, line.point (x0), line.point (x1), s, swing);
    });
}

void guitar (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto seed = seedOf (e);
    // Nothing of the guitar reaches below the header: the pages lie there, and the effects page
    // is cut from the window art.
    g.reduceClipRegion (0, 0, image.getWidth(), Geo::headerHeight);
    const int last = Geo::numFretColumns - 1;
    const auto upper = fretboardEdge (true), lower = fretboardEdge (false);

    // Body: a dark offset shape behind the upper frets, the pick knobs and the bridge.
    juce::Path body;
    body.startNewSubPath (905.0f, 176.0f);
    body.cubicTo (930.0f, 120.0f, 960.0f, 62.0f, 1040.0f, 48.0f);
    body.cubicTo (1120.0f, 36.0f, 1200.0f, 40.0f, 1236.0f, 84.0f);
    body.cubicTo (1262.0f, 140.0f, 1250.0f, 300.0f, 1232.0f, 380.0f);
    body.cubicTo (1212.0f, 470.0f, 1080.0f, 482.0f, 1010.0f, 430.0f);
    body.cubicTo (960.0f, 392.0f, 918.0f, 320.0f, 905.0f, 270.0f);
    body.closeSubPath();
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 10, { 3, 5 }).drawForPath (g, body);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3434), 960.0f, 60.0f, juce::Colour (0xff141010), 1200.0f, 440.0f, false));
    g.fillPath (body);
    brushedTexture (g, body.getBounds(), 0.03f, seed, &body);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.strokePath (body, juce::PathStrokeType (2.0f));
    g.setColour (Palette::accentDeep.withAlpha (0.55f));
    juce::Path bevel (body);
    bevel.applyTransform (juce::AffineTransform::scale (0.96f, 0.96f, 1080.0f, 250.0f));
    g.strokePath (bevel, juce::PathStrokeType (1.0f));

    // The pick-attack knobs' captions, left of each knob: caption, knob and value read as one row
    // (the values stand right of the knobs), and no caption stands over the other knob's value.
    g.setFont (labelFont (readableCaptionHeight).withExtraKerningFactor (0.06f));
    g.setColour (Palette::text.withAlpha (0.6f));
    for (const auto& [knobAt, text] : { std::pair<const int*, const char*> { Geo::pickRatioKnob, "ATTACK" },
                                        std::pair<const int*, const char*> { Geo::pickHumanizeKnob, "VARIATION" } })
        g.drawText (text, juce::Rectangle<float> ((float) knobAt[0] - 74.0f, (float) knobAt[1] + 14.0f, 70.0f, 12.0f),
                    juce::Justification::centredRight, false);

    // The end of the headstock the fretboard display covers; the headstock picture draws the rest.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (Geo::fretBoardBound[0], 0, Geo::windowWidth, Geo::headerHeight);
        drawHeadstock (g);
    }

    // Neck: ebony from the nut past the last fret.
    juce::Path neck;
    neck.startNewSubPath (upper.point (guitarNutX - 1.0f));
    neck.lineTo (upper.point (guitarNeckEndX));
    neck.lineTo (lower.point (guitarNeckEndX));
    neck.lineTo (lower.point (guitarNutX - 1.0f));
    neck.closeSubPath();
    juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 4, { 1, 3 }).drawForPath (g, neck);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2220), 0.0f, 160.0f, juce::Colour (0xff120d0c), 0.0f, 280.0f, false));
    g.fillPath (neck);
    brushedTexture (g, neck.getBounds(), 0.05f, seed + 7, &neck);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (neck, juce::PathStrokeType (1.0f));
    // Pale binding along both edges of the fretboard.
    for (const auto& edge : { upper, lower })
    {
        g.setColour (juce::Colour (0xffd8cfbc).withAlpha (0.55f));
        g.drawLine ({ edge.point (guitarNutX), edge.point (guitarNeckEndX) }, 1.2f);
    }

    // Pearl dots in the columns of frets 3, 5, 7, 9, 15, 17, 19, 21 and pairs at 12 and 24.
    for (int c : { 3, 5, 7, 9, 12, 15, 17, 19, 21, 24 })
    {
        const float x = fretColumnCentre (c);
        const float d = juce::jmax (5.0f, 9.0f - (float) c * 0.15f);
        const auto dot = [&] (float y) {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0ece4), x - d * 0.3f, y - d * 0.3f, juce::Colour (0xffa8a298),
                                                     x + d * 0.5f, y + d * 0.5f, false));
            g.fillEllipse (x - d * 0.5f, y - d * 0.5f, d, d);
        };
        if (c == 12 || c == 24)
        {
            dot (0.5f * (stringLineOfRow (1).at (x) + stringLineOfRow (2).at (x)));
            dot (0.5f * (stringLineOfRow (6).at (x) + stringLineOfRow (7).at (x)));
        }
        else
            dot (0.5f * (upper.at (x) + lower.at (x)));
    }

    // Frets: nickel wires midway between one column's right edge and the next column's left.
    for (int c = 1; c < last; ++c)
    {
        const float x = 0.5f * (float) (Geo::fretXR[c] + Geo::fretXL[c + 1]);
        const float top = upper.at (x) + 1.0f, bottom = lower.at (x) - 1.0f;
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (x + 1.0f, top, 1.5f, bottom - top);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe6e2dc), x - 1.0f, 0.0f, juce::Colour (0xff8d8880), x + 1.5f, 0.0f, false));
        g.fillRect (x - 1.0f, top, 2.5f, bottom - top);
    }
    // Nut: bone white, across the whole neck.
    {
        juce::Path nut;
        nut.startNewSubPath (upper.point (guitarNutX - 2.5f));
        nut.lineTo (upper.point (guitarNutX + 2.5f));
        nut.lineTo (lower.point (guitarNutX + 2.5f));
        nut.lineTo (lower.point (guitarNutX - 2.5f));
        nut.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0eadc), guitarNutX - 2.5f, 0.0f, juce::Colour (0xffb8ae9a),
                                                 guitarNutX + 2.5f, 0.0f, false));
        g.fillPath (nut);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.strokePath (nut, juce::PathStrokeType (0.8f));
    }

    // Two pickups under the strings between the neck and the bridge, a pole for each string.
    for (const float px : { 1004.0f, 1128.0f })
    {
        const float top = stringLineOfRow (0).at (px) - 9.0f, bottom = stringLineOfRow (8).at (px) + 9.0f;
        PlateStyle cover;
        cover.fill = juce::Colour (0xff1e1a1a);
        cover.corner = 4.0f;
        cover.seed = seed + (uint32_t) px;
        plate (g, { px - 17.0f, top, 34.0f, bottom - top }, cover);
        for (int row = 0; row < Geo::numStringRows; ++row)
            for (const float dx : { -7.0f, 7.0f })
            {
                const float y = stringLineOfRow (row).at (px + dx);
                g.setColour (juce::Colour (0xff9a968e));
                g.fillEllipse (px + dx - 2.2f, y - 2.2f, 4.4f, 4.4f);
                g.setColour (juce::Colours::black.withAlpha (0.5f));
                g.drawEllipse (px + dx - 2.2f, y - 2.2f, 4.4f, 4.4f, 0.6f);
            }
    }

    // Bridge: a plate with a saddle per string, staggered for intonation, and the string anchors.
    const float bridgeX = 1170.0f, anchorX = 1214.0f;
    const float bridgeTop = stringLineOfRow (0).at (1190.0f) - 13.0f, bridgeBottom = stringLineOfRow (8).at (1190.0f) + 13.0f;
    PlateStyle bridgeStyle;
    bridgeStyle.fill = juce::Colour (0xff6e6a66);
    bridgeStyle.corner = 4.0f;
    bridgeStyle.seed = seed + 3;
    plate (g, { bridgeX, bridgeTop, 1224.0f - bridgeX, bridgeBottom - bridgeTop }, bridgeStyle);
    for (int s = 0; s < Geo::numStringRows; ++s)
    {
        const auto line = stringLineOfRow (8 - s);
        const float crest = saddleCrestX (s), y = line.at (crest);
        PlateStyle saddle;
        saddle.fill = juce::Colour (0xffb4b0a8);
        saddle.corner = 1.5f;
        saddle.shadow = 0.5f;
        saddle.brushed = false;
        saddle.seed = seed + 30u + (uint32_t) s;
        plate (g, { crest - 11.0f, y - 3.5f, 14.0f, 7.0f }, saddle);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.fillEllipse (anchorX - 2.5f, y - 2.5f, 5.0f, 5.0f);
    }

    // The strings beyond the ends of their vibrating pictures: across the nut, and from the end of
    // the picture over the saddle to the anchor.
    for (int s = 0; s < Geo::numStringRows; ++s)
    {
        const auto line = stringLineOfRow (8 - s);
        const float stripEnd = (float) (Geo::stringStripX + Geo::stringStripWidth);
        drawGuitarString (g, line.point (guitarNutX), line.point ((float) Geo::stringStripX + 0.5f), s);
        drawGuitarString (g, line.point (stripEnd - 0.5f), line.point (saddleCrestX (s)), s);
        const auto crest = line.point (saddleCrestX (s));
        drawGuitarString (g, crest, { anchorX, crest.y }, s);
        g.setColour (juce::Colour (0xff8e8a84));
        g.fillEllipse (anchorX - 1.5f, crest.y - 1.5f, 3.0f, 3.0f);
    }
}

void headstock (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    // Window pixels, as the guitar picture draws the same head.
    g.addTransform (juce::AffineTransform::translation ((float) -Geo::headstockX, (float) -Geo::headstockY));
    drawHeadstock (g);
}

void caption (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    g.setColour (Palette::text.withAlpha (0.7f));
    g.setFont (labelFont ((float) e.height + 1.0f).withExtraKerningFactor (0.3f));
    g.drawText (e.option ("text", "CAPTION").replaceCharacter ('_', ' '), image.getBounds().toFloat(), juce::Justification::centred);
}

// ---- Header controls -------------------------------------------------------------------------

void pageGlyph (juce::Graphics& g, const juce::String& which, juce::Rectangle<float> a, juce::Colour c)
{
    g.setColour (c);
    const juce::PathStrokeType stroke (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path p;
    if (which == "main") // three strings across a fret
    {
        for (int i = 0; i < 3; ++i)
            p.addLineSegment ({ a.getX(), a.getY() + a.getHeight() * (0.2f + 0.3f * (float) i), a.getRight(),
                                a.getY() + a.getHeight() * (0.2f + 0.3f * (float) i) }, 0.0f);
        p.addLineSegment ({ a.getCentreX(), a.getY(), a.getCentreX(), a.getBottom() }, 0.0f);
    }
    else if (which == "riff") // a note grid
    {
        for (int i = 0; i < 3; ++i)
            p.addRectangle (a.getX() + (float) i * a.getWidth() * 0.34f, a.getY() + a.getHeight() * (0.65f - 0.3f * (float) i),
                            a.getWidth() * 0.3f, a.getHeight() * 0.22f);
    }
    else if (which == "tab") // tab lines with a fret number
    {
        for (int i = 0; i < 4; ++i)
            p.addLineSegment ({ a.getX(), a.getY() + a.getHeight() * (0.1f + 0.27f * (float) i), a.getRight(),
                                a.getY() + a.getHeight() * (0.1f + 0.27f * (float) i) }, 0.0f);
        g.strokePath (p, juce::PathStrokeType (1.0f));
        g.setFont (labelFont (a.getHeight() * 0.7f));
        g.drawText ("5", a, juce::Justification::centred);
        return;
    }
    else if (which == "amp") // a speaker
    {
        p.addRoundedRectangle (a, 2.0f);
        p.addEllipse (a.reduced (a.getWidth() * 0.22f));
    }
    else if (which == "head") // an amp head: a box with a row of knobs
    {
        p.addRoundedRectangle (a.withTrimmedTop (a.getHeight() * 0.2f).withTrimmedBottom (a.getHeight() * 0.2f), 2.0f);
        for (int i = 0; i < 3; ++i)
            p.addEllipse (a.getX() + a.getWidth() * (0.15f + 0.27f * (float) i), a.getCentreY() - 1.5f, 3.0f, 3.0f);
    }
    else if (which == "fx") // a pedal knob and switch
    {
        p.addRoundedRectangle (a.reduced (a.getWidth() * 0.1f, 0.0f), 2.0f);
        p.addEllipse (a.getCentreX() - 3.0f, a.getY() + 3.0f, 6.0f, 6.0f);
        p.addEllipse (a.getCentreX() - 2.0f, a.getBottom() - 7.0f, 4.0f, 4.0f);
    }
    else if (which == "settings") // a gear
    {
        const auto centre = a.getCentre();
        const float r = a.getWidth() * 0.32f;
        p.addEllipse (juce::Rectangle<float> (r * 1.0f, r * 1.0f).withCentre (centre));
        for (int i = 0; i < 8; ++i)
        {
            const float ang = (float) i * juce::MathConstants<float>::twoPi / 8.0f;
            p.addLineSegment ({ centre.x + std::cos (ang) * r, centre.y + std::sin (ang) * r,
                                centre.x + std::cos (ang) * r * 1.55f, centre.y + std::sin (ang) * r * 1.55f }, 0.0f);
        }
    }
    else // editor: a waveform
    {
        p.startNewSubPath (a.getX(), a.getCentreY());
        for (int i = 1; i <= 12; ++i)
        {
            const float x = a.getX() + a.getWidth() * (float) i / 12.0f;
            const float amp = a.getHeight() * 0.45f * (1.0f - (float) i / 14.0f) * ((i % 2) != 0 ? 1.0f : -1.0f);
            p.lineTo (x, a.getCentreY() + amp);
        }
    }
    g.strokePath (p, stroke);
}

// Two frames: the plate off, then on with a lit icon.
void pageButton (juce::Image& image, const ManifestEntry& e)
{
    const auto which = e.option ("glyph", "main");
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        PlateStyle style;
        style.pressed = k == 1;
        style.seed = seedOf (e);
        plate (g, f.reduced (1.0f), style);
        if (k == 1)
        {
            g.setColour (Palette::accent.withAlpha (0.18f));
            g.fillRoundedRectangle (f.reduced (2.0f), 3.0f);
        }
        pageGlyph (g, which, f.reduced (f.getWidth() * 0.28f), k == 1 ? Palette::accent : Palette::text.withAlpha (0.8f));
    });
}

// The marker at the bridge pointing at the forced string.
void stringMarker (juce::Image& image, const ManifestEntry&)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    juce::Path p;
    p.addTriangle (f.getRight(), f.getY(), f.getRight(), f.getBottom(), f.getX(), f.getCentreY());
    g.setColour (Palette::accent);
    g.fillPath (p);
    g.setColour (Palette::accentPale);
    g.strokePath (p, juce::PathStrokeType (0.6f));
}

// The small pictures of the fretboard: the hand-position bracket, its number badge and the capo.
void fretboardMark (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    const auto kind = e.option ("kind", "bracket");
    if (kind == "bracket")
    {
        juce::Path p;
        p.addTriangle (f.getX(), f.getY(), f.getRight(), f.getY(), f.getCentreX(), f.getBottom());
        g.setColour (Palette::accent);
        g.fillPath (p);
    }
    else if (kind == "badge")
    {
        g.setColour (Palette::accentDeep);
        g.fillEllipse (f.reduced (1.0f));
        g.setColour (Palette::accent);
        g.drawEllipse (f.reduced (1.5f), 1.2f);
    }
    else // capo: a metal bar across the neck
    {
        PlateStyle style;
        style.fill = juce::Colour (0xff8c8a86);
        style.corner = 2.0f;
        style.seed = seedOf (e);
        plate (g, f, style);
        g.setColour (juce::Colour (0xff1c1616));
        g.fillRect (f.getCentreX() - 0.5f, f.getY() + 4.0f, 1.0f, f.getHeight() - 8.0f);
    }
}

// ---- Pages -----------------------------------------------------------------------------------

// A page's dark ground: brushed metal with a machined groove along the top and a darker well
// across the lower part when asked ("well=Y").
void pageBackground (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    pageGround (g, f, seedOf (e));
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (0.0f, 0.0f, f.getWidth(), 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (0.0f, 1.0f, f.getWidth(), 1.0f);
    const float well = e.optionFloat ("well", 0.0f);
    if (well > 0.0f)
    {
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillRect (0.0f, well, f.getWidth(), f.getHeight() - well);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (0.0f, well, f.getWidth(), 1.0f);
    }
    // Faint section panels at the given x ranges ("panels=x0-x1,x2-x3"), down to "panelBottom".
    for (const auto& range : juce::StringArray::fromTokens (e.option ("panels"), ",", {}))
    {
        const float x0 = range.upToFirstOccurrenceOf ("-", false, false).getFloatValue();
        const float x1 = range.fromFirstOccurrenceOf ("-", false, false).getFloatValue();
        PlateStyle style;
        style.fill = juce::Colour (0xff2a2424);
        style.corner = 6.0f;
        style.seed = seedOf (e) + (uint32_t) x0;
        plate (g, { x0, 20.0f, x1 - x0, e.optionFloat ("panelBottom", f.getHeight() - 8.0f) - 20.0f }, style);
    }
    // Recessed wells under groups of controls ("wells=x,y,w,h;x,y,w,h").
    for (const auto& item : juce::StringArray::fromTokens (e.option ("wells"), ";", {}))
    {
        const auto v = juce::StringArray::fromTokens (item, ",", {});
        if (v.size() != 4)
            continue;
        PlateStyle well;
        well.pressed = true;
        well.fill = Palette::panel;
        well.corner = 4.0f;
        well.seed = seedOf (e) + 80u;
        plate (g, { v[0].getFloatValue(), v[1].getFloatValue(), v[2].getFloatValue(), v[3].getFloatValue() }, well);
    }
    // Small engraved captions ("captions=x:y:TEXT,..." centred on x, top at y).
    g.setFont (labelFont (readableCaptionHeight).withExtraKerningFactor (0.06f));
    for (const auto& item : juce::StringArray::fromTokens (e.option ("captions"), ",", {}))
    {
        const auto parts = juce::StringArray::fromTokens (item, ":", {});
        if (parts.size() != 3)
            continue;
        g.setColour (Palette::text.withAlpha (0.55f));
        g.drawText (parts[2].replaceCharacter ('_', ' '), juce::Rectangle<float> (parts[0].getFloatValue() - 50.0f, parts[1].getFloatValue(), 100.0f, 12.0f),
                    juce::Justification::centred);
    }
    // A sheet of paper for a page that shows notation ("paper=x,y,w,h").
    const auto paper = juce::StringArray::fromTokens (e.option ("paper"), ",", {});
    if (paper.size() == 4)
    {
        const juce::Rectangle<float> sheet (paper[0].getFloatValue(), paper[1].getFloatValue(), paper[2].getFloatValue(),
                                            paper[3].getFloatValue());
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRoundedRectangle (sheet.translated (2.0f, 3.0f), 6.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff6f6f6), 0.0f, sheet.getY(), juce::Colour (0xffe6e4e0), 0.0f,
                                                 sheet.getBottom(), false));
        g.fillRoundedRectangle (sheet, 6.0f);
        g.setColour (juce::Colour (0xffd2d2d2));
        g.drawRoundedRectangle (sheet.reduced (0.5f), 6.0f, 1.0f);
    }
    g.setColour (juce::Colours::black);
    g.drawRect (f, 1.0f);
}

// A recessed well for a row of controls, with optional titles ("titles=x:TEXT,x:TEXT").
void controlWell (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    // "top": rows left clear above the well (controls above it may reach into the picture).
    const float top = e.optionFloat ("top", 0.0f);
    const auto f = image.getBounds().toFloat().withTrimmedTop (top);
    PlateStyle style;
    style.pressed = true;
    style.fill = Palette::panel;
    style.corner = 6.0f;
    style.seed = seedOf (e);
    plate (g, f.reduced (1.0f), style);
    g.setFont (labelFont (readableCaptionHeight));
    for (const auto& title : juce::StringArray::fromTokens (e.option ("titles"), ",", {}))
    {
        const float x = title.upToFirstOccurrenceOf (":", false, false).getFloatValue();
        const auto text = title.fromFirstOccurrenceOf (":", false, false).replaceCharacter ('_', ' ');
        g.setColour (Palette::text.withAlpha (0.55f));
        g.drawText (text, juce::Rectangle<float> (x - 40.0f, juce::jmax (4.0f, top + 1.0f), 80.0f, 12.0f), juce::Justification::centred);
    }
}

// The drawing of a microphone, a cabinet or a mixer source on a mixer button, in line work of the
// caption's colour, fitted into `r` (drawn on a 36 x 30 grid around its centre). Cabinets:
// "cab1|cab2|cab4|cab4slant". Microphones, each model its own silhouette: "dyn57" (slim handheld
// with a ball grille), "dyn421" (long body with a slotted grille), "dyn609" (flat side-address
// head), "con87" (upright, round capsule head), "con414" and "con414s" (upright, square head; the
// S with a ring under it), "rib121" (oval with slots on a yoke), "rib160" (tall cylinder with
// slots). Sources: "room" (a room in perspective with a microphone far from the speaker), "di"
// (a direct box with its jacks and cable).
void equipmentIcon (juce::Graphics& g, const juce::String& kind, juce::Rectangle<float> r, juce::Colour ink)
{
    juce::Graphics::ScopedSaveState state (g);
    const float scale = juce::jmin (r.getWidth() / 36.0f, r.getHeight() / 30.0f);
    g.addTransform (juce::AffineTransform::scale (scale).translated (r.getCentreX(), r.getCentreY()));
    const float line = 1.3f;
    g.setColour (ink);
    const auto mesh = [&] (juce::Rectangle<float> area, float pitch, bool across) {
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        if (across)
            for (float y = area.getY() + pitch; y < area.getBottom() - 0.5f; y += pitch)
                g.drawLine (area.getX() + 1.0f, y, area.getRight() - 1.0f, y, 0.8f);
        else
            for (float x = area.getX() + pitch; x < area.getRight() - 0.5f; x += pitch)
                g.drawLine (x, area.getY() + 1.0f, x, area.getBottom() - 1.0f, 0.8f);
        g.setColour (ink);
    };
    if (kind.startsWith ("cab"))
    {
        const int speakers = kind.substring (3, 4).getIntValue();
        const float w = speakers == 2 ? 34.0f : speakers == 1 ? 22.0f : 28.0f, h = speakers == 4 ? 26.0f : 20.0f;
        const auto box = juce::Rectangle<float> (w, h).withCentre ({});
        g.drawRoundedRectangle (box, 2.0f, line);
        const int cols = speakers == 1 ? 1 : 2, rows = speakers == 4 ? 2 : 1;
        const auto baffle = box.reduced (2.5f);
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col)
            {
                const float cw = baffle.getWidth() / (float) cols, rh = baffle.getHeight() / (float) rows;
                const float d = juce::jmin (cw, rh) - 1.5f;
                const juce::Point<float> c { baffle.getX() + cw * ((float) col + 0.5f), baffle.getY() + rh * ((float) row + 0.5f) };
                g.drawEllipse (juce::Rectangle<float> (d, d).withCentre (c), 1.0f);
                g.fillEllipse (juce::Rectangle<float> (d * 0.3f, d * 0.3f).withCentre (c));
            }
        if (kind.endsWith ("slant"))
            g.drawLine (box.getX(), 0.0f, box.getRight(), 0.0f, 1.0f);
        return;
    }
    if (kind == "room")
    {
        // Back wall, floor and ceiling lines in perspective; a small speaker at the back left and a
        // microphone on its stand near the front right.
        const auto wall = juce::Rectangle<float> (16.0f, 12.0f).withCentre ({ -4.0f, -3.0f });
        g.drawRect (wall, 1.0f);
        for (const auto& [a, b] : { std::pair<juce::Point<float>, juce::Point<float>> { wall.getTopLeft(), { -18.0f, -14.0f } },
                                    { wall.getTopRight(), { 18.0f, -14.0f } },
                                    { wall.getBottomLeft(), { -18.0f, 14.0f } },
                                    { wall.getBottomRight(), { 18.0f, 14.0f } } })
            g.drawLine ({ a, b }, 1.0f);
        g.drawRect (juce::Rectangle<float> (5.0f, 7.0f).withPosition (wall.getX() + 2.0f, wall.getBottom() - 8.0f), 1.0f);
        g.drawLine (10.0f, 12.0f, 10.0f, 3.0f, line);
        g.drawLine (6.5f, 12.0f, 13.5f, 12.0f, line);
        g.fillRoundedRectangle (juce::Rectangle<float> (4.0f, 7.0f).withCentre ({ 10.0f, 0.5f }), 2.0f);
        return;
    }
    if (kind == "di")
    {
        // A small box with two jacks on its face, a cable leaving its left side and a switch.
        const auto box = juce::Rectangle<float> (24.0f, 16.0f).withCentre ({ 3.0f, 0.0f });
        g.drawRoundedRectangle (box, 2.5f, line);
        for (const float x : { box.getX() + 7.0f, box.getRight() - 7.0f })
        {
            g.drawEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ x, 1.0f }), 1.0f);
            g.fillEllipse (juce::Rectangle<float> (2.0f, 2.0f).withCentre ({ x, 1.0f }));
        }
        g.fillRect (box.getCentreX() - 1.0f, box.getY() + 2.5f, 2.0f, 3.0f);
        juce::Path cable;
        cable.startNewSubPath (box.getX(), 1.0f);
        cable.cubicTo (box.getX() - 5.0f, 1.0f, box.getX() - 3.0f, 10.0f, -18.0f, 10.0f);
        g.strokePath (cable, juce::PathStrokeType (line));
        return;
    }
    if (kind.startsWith ("rib"))
    {
        juce::Rectangle<float> body;
        if (kind == "rib160")
            body = juce::Rectangle<float> (10.0f, 24.0f).withCentre ({ 0.0f, -1.0f });
        else
            body = juce::Rectangle<float> (16.0f, 20.0f).withCentre ({ 0.0f, -2.0f });
        g.drawRoundedRectangle (body, kind == "rib160" ? 5.0f : 7.0f, line);
        // The ribbon's slots, in the line colour: the body is open, not a filled grille.
        for (float y = body.getY() + 5.0f; y < body.getBottom() - 4.0f; y += 3.0f)
            g.drawLine (body.getX() + 3.0f, y, body.getRight() - 3.0f, y, 0.9f);
        g.drawLine (0.0f, body.getBottom(), 0.0f, body.getBottom() + 3.0f, line);
        if (kind == "rib121")
        {
            // The yoke round the body.
            juce::Path yoke;
            yoke.startNewSubPath (body.getX() - 2.0f, body.getCentreY());
            yoke.lineTo (body.getX() - 2.0f, body.getBottom() + 1.0f);
            yoke.lineTo (body.getRight() + 2.0f, body.getBottom() + 1.0f);
            yoke.lineTo (body.getRight() + 2.0f, body.getCentreY());
            g.strokePath (yoke, juce::PathStrokeType (1.0f));
        }
        else
            g.drawLine (-4.0f, body.getBottom() + 3.0f, 4.0f, body.getBottom() + 3.0f, line);
        return;
    }
    if (kind.startsWith ("con"))
    {
        // Upright: the capsule head on a cylindrical body.
        const auto body = juce::Rectangle<float> (9.0f, 13.0f).withCentre ({ 0.0f, 7.5f });
        g.drawRoundedRectangle (body, 2.0f, line);
        juce::Rectangle<float> head;
        if (kind == "con87")
        {
            head = juce::Rectangle<float> (14.0f, 16.0f).withCentre ({ 0.0f, -7.0f });
            g.fillEllipse (head);
        }
        else
        {
            head = juce::Rectangle<float> (15.0f, 14.0f).withCentre ({ 0.0f, -6.5f });
            g.fillRoundedRectangle (head, 3.0f);
        }
        mesh (head.reduced (2.0f), 2.5f, false);
        mesh (head.reduced (2.0f), 2.5f, true);
        if (kind == "con414s")
            g.fillRect (body.getX() - 1.5f, body.getY() + 1.5f, body.getWidth() + 3.0f, 2.0f);
        return;
    }
    // Dynamic microphones lie along the button, the grille end to the right.
    if (kind == "dyn609")
    {
        // A short body and a flat head facing the viewer.
        const auto head = juce::Rectangle<float> (16.0f, 18.0f).withCentre ({ 7.0f, 0.0f });
        g.fillRoundedRectangle (head, 3.0f);
        mesh (head.reduced (2.0f), 2.5f, false);
        mesh (head.reduced (2.0f), 2.5f, true);
        g.drawRoundedRectangle (juce::Rectangle<float> (16.0f, 7.0f).withCentre ({ -8.0f, 0.0f }), 2.5f, line);
        return;
    }
    const bool wide = kind == "dyn421";
    const float length = wide ? 34.0f : 30.0f, width = wide ? 11.0f : 8.0f;
    const auto body = juce::Rectangle<float> (length, width).withCentre ({});
    const auto grille = wide ? body.withTrimmedLeft (length - 15.0f) : juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ body.getRight() - 6.0f, 0.0f });
    if (wide)
    {
        g.drawRoundedRectangle (body.withTrimmedRight (grille.getWidth() - 2.0f), 2.0f, line);
        g.fillRoundedRectangle (grille, 2.0f);
        mesh (grille, 2.5f, false);
    }
    else
    {
        // Tapered handle into a ball grille.
        juce::Path handle;
        handle.startNewSubPath (body.getX(), -2.5f);
        handle.lineTo (grille.getX() + 2.0f, -width * 0.5f);
        handle.lineTo (grille.getX() + 2.0f, width * 0.5f);
        handle.lineTo (body.getX(), 2.5f);
        handle.closeSubPath();
        g.strokePath (handle, juce::PathStrokeType (line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.fillEllipse (grille);
        mesh (grille.reduced (1.5f), 2.5f, false);
        mesh (grille.reduced (1.5f), 2.5f, true);
    }
}

// A plate with a caption per frame: off, then on (lit text and a cyan line). With "texts=A|B|C"
// each frame shows its own word (index buttons and combo items); with "icon=..." the words sit
// under a small drawing of the microphone or cabinet.
void captionButton (juce::Image& image, const ManifestEntry& e)
{
    const auto texts = frameTexts (e, "texts");
    const auto icon = e.option ("icon");
    // "lit=last": the last frame is the on state; "lit=none": every frame is a plain value.
    const bool litLast = e.option ("lit", "last") == "last";
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const bool on = litLast && e.frames > 1 && k == e.frames - 1;
        PlateStyle style;
        // "plate=inset": a badge set into the panel, for a picture that is not a button.
        style.pressed = on || e.option ("plate") == "inset";
        style.seed = seedOf (e) + (uint32_t) k;
        plate (g, f.reduced (1.0f), style);
        if (on)
        {
            g.setColour (Palette::accent.withAlpha (0.7f));
            g.fillRect (f.getX() + 5.0f, f.getBottom() - 5.0f, f.getWidth() - 10.0f, 2.0f);
        }
        const auto ink = on ? Palette::accent : Palette::text.withAlpha (0.85f);
        auto textArea = f.reduced (2.0f, 3.0f);
        if (icon.isNotEmpty() && texts.isEmpty())
        {
            // The drawing alone: the name stands beside the button.
            equipmentIcon (g, icon, f.reduced (7.0f, 9.0f).translated (0.0f, on ? 0.0f : -1.0f), ink);
            return;
        }
        if (icon.isNotEmpty())
        {
            equipmentIcon (g, icon, textArea.removeFromTop (textArea.getHeight() * 0.55f).translated (0.0f, 2.0f), ink);
            g.setColour (ink);
            g.setFont (labelFont (readableCaptionHeight));
            g.drawFittedText (textForFrame (texts, k), textArea.toNearestInt(), juce::Justification::centred, 1, 0.88f);
            return;
        }
        g.setColour (ink);
        g.setFont (labelFont (juce::jmin (11.0f, f.getHeight() * 0.42f)));
        g.drawFittedText (textForFrame (texts, k), f.reduced (2.0f, 3.0f).toNearestInt(), juce::Justification::centred, 2, 0.8f);
    });
}

// A vertical fader: slot and a metal cap at the frame's value.
void faderStrip (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const float value = e.frames > 1 ? (float) k / (float) (e.frames - 1) : 0.0f;
        const float capH = 11.0f;
        const auto slot = juce::Rectangle<float> (f.getCentreX() - 2.0f, f.getY() + capH * 0.5f, 4.0f, f.getHeight() - capH);
        BarStyle bs;
        bs.value = value;
        bs.corner = 1.5f;
        bar (g, slot, bs);
        const float y = slot.getBottom() - value * slot.getHeight() - capH * 0.5f;
        faderThumb (g, { f.getX() + 0.5f, y, f.getWidth() - 1.0f, capH }, false, seedOf (e));
    });
}

// A modulation wheel seen edge-on: ridges that roll with the value.
void wheelStrip (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const float value = e.frames > 1 ? (float) k / (float) (e.frames - 1) : 0.0f;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff111010), 0.0f, f.getY(), juce::Colour (0xff111010), 0.0f, f.getBottom(), false));
        g.fillRoundedRectangle (f, 2.0f);
        juce::ColourGradient shade (juce::Colours::black, 0.0f, f.getY(), juce::Colours::black, 0.0f, f.getBottom(), false);
        shade.addColour (0.5, juce::Colour (0xff5a5454));
        g.setGradientFill (shade);
        g.fillRoundedRectangle (f.reduced (1.0f), 2.0f);
        const float phase = value * 20.0f;
        for (int i = -2; i < 12; ++i)
        {
            const float t = ((float) i * 6.0f + std::fmod (phase, 6.0f)) / f.getHeight();
            if (t < 0.02f || t > 0.98f)
                continue;
            const float y = f.getY() + f.getHeight() * (0.5f - 0.5f * std::cos (t * juce::MathConstants<float>::pi));
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.fillRect (f.getX() + 1.5f, y, f.getWidth() - 3.0f, 1.0f);
        }
        // The centre mark rides with the wheel.
        const float markY = f.getBottom() - 4.0f - value * (f.getHeight() - 8.0f);
        g.setColour (Palette::accent);
        g.fillRect (f.getX() + 1.5f, markY - 1.0f, f.getWidth() - 3.0f, 2.0f);
    });
}

// A sustain pedal, up then down.
void pedal (juce::Image& image, const ManifestEntry& e)
{
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        PlateStyle style;
        style.pressed = k == 1;
        style.fill = juce::Colour (0xff4a4444);
        style.corner = 4.0f;
        style.seed = seedOf (e);
        const auto body = f.reduced (1.0f, k == 1 ? 4.0f : 1.0f);
        plate (g, body, style);
        for (float y = body.getY() + 8.0f; y < body.getBottom() - 6.0f; y += 5.0f)
        {
            g.setColour (juce::Colours::black.withAlpha (0.4f));
            g.fillRect (body.getX() + 4.0f, y, body.getWidth() - 8.0f, 1.0f);
        }
        if (k == 1)
        {
            g.setColour (Palette::accent);
            g.fillRect (body.getX() + 4.0f, body.getBottom() - 5.0f, body.getWidth() - 8.0f, 2.0f);
        }
    });
}

// The unlit meter bar: segments at 15 % brightness. By default 2 px segments every 3 px from the
// bottom (or the left); "lines=8" puts a 7 px segment around every eighth row from the top
// instead, in the zone colours, for a level picture that lights one line per segment.
void meterWell (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    const bool horizontal = e.option ("orient", "vertical") == "horizontal";
    g.setColour (Palette::well);
    g.fillRect (f);
    const int lines = e.option ("lines", "0").getIntValue();
    if (lines > 0)
    {
        const int count = (int) f.getHeight() / lines + 1;
        for (int i = 0; i < count; ++i)
        {
            const auto zone = i == 0 ? juce::Colour (238, 61, 0) : i <= 3 ? juce::Colour (238, 180, 0) : juce::Colour (0, 167, 85);
            const float centre = (float) (i * lines);
            const auto segment = juce::Rectangle<float> (f.getX() + 1.0f, centre - (float) (lines / 2) + 1.0f, f.getWidth() - 2.0f,
                                                         (float) lines - 1.0f).getIntersection (f);
            g.setColour (zone.withMultipliedBrightness (0.16f).withAlpha (1.0f));
            g.fillRect (segment);
        }
        return;
    }
    const float length = horizontal ? f.getWidth() : f.getHeight();
    for (float pos = 0.0f; pos < length; pos += 3.0f)
    {
        g.setColour (juce::Colour (0, 167, 85).withMultipliedBrightness (0.15f).withAlpha (1.0f));
        if (horizontal)
            g.fillRect (f.getX() + pos, f.getY() + 1.0f, 2.0f, f.getHeight() - 2.0f);
        else
            g.fillRect (f.getX() + 1.0f, f.getBottom() - pos - 2.0f, f.getWidth() - 2.0f, 2.0f);
    }
}
// ---- The amp heads and cabinets ----------------------------------------------------------------
//
// Every head is drawn from its manifest line: the covering of its cabinet, the grille cloth and
// where it lies, the finish and lettering of its control panel, its logo and trim. The face
// picture is as tall as the amp page's carousel, but the page's bottom bar covers its last
// rows, so the cabinet ends above them (ampVisibleBottom).

constexpr float ampVisibleBottom = 438.0f; // face rows above the amp page's bottom bar

// "x,y,w,h" as a rectangle.
juce::Rectangle<float> rectOption (const ManifestEntry& e, const juce::String& key, juce::Rectangle<float> fallback)
{
    const auto parts = juce::StringArray::fromTokens (e.option (key), ",", {});
    if (parts.size() != 4)
        return fallback;
    return { parts[0].getFloatValue(), parts[1].getFloatValue(), parts[2].getFloatValue(), parts[3].getFloatValue() };
}

// Darkens towards the edges of `area`, as a lacquered or worn covering does.
void vignette (juce::Graphics& g, juce::Rectangle<float> area, float strength)
{
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, area.getCentreX(), area.getCentreY(),
                                             juce::Colours::black.withAlpha (strength), area.getX(), area.getY(), true));
    g.fillRect (area);
}

// The cabinet's covering inside `shape`: lacquered tweed twill, or a pebbled vinyl.
void drawCovering (juce::Graphics& g, const juce::Path& shape, const juce::String& kind, juce::Colour colour, uint32_t seed)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (shape);
    const auto area = shape.getBounds();
    g.setColour (colour);
    g.fillRect (area);
    Noise noise (seed);
    if (kind == "tweed")
    {
        // Diagonal twill: light and dark threads rising to the right, a fainter weave across.
        for (float d = -area.getHeight(); d < area.getWidth(); d += 2.5f)
        {
            const float shade = noise.next();
            g.setColour ((shade > 0.0f ? juce::Colour (0xfff0d8a0) : juce::Colour (0xff2a1c0c)).withAlpha (0.08f + 0.1f * std::abs (shade)));
            g.drawLine (area.getX() + d, area.getBottom(), area.getX() + d + area.getHeight(), area.getY(), 1.1f);
        }
        for (float d = 0.0f; d < area.getWidth() + area.getHeight(); d += 5.0f)
        {
            g.setColour (juce::Colour (0xff2a1c0c).withAlpha (0.07f));
            g.drawLine (area.getX() + d, area.getY(), area.getX() + d - area.getHeight(), area.getBottom(), 0.8f);
        }
        vignette (g, area, 0.55f);
        return;
    }
    // Pebbled vinyl: small light and dark grains.
    for (int i = 0; i < (int) (area.getWidth() * area.getHeight() / 40.0f); ++i)
    {
        const float x = area.getX() + (noise.next() * 0.5f + 0.5f) * area.getWidth();
        const float y = area.getY() + (noise.next() * 0.5f + 0.5f) * area.getHeight();
        const bool light = noise.next() > 0.0f;
        g.setColour ((light ? juce::Colours::white : juce::Colours::black).withAlpha (light ? 0.045f : 0.12f));
        g.fillEllipse (x, y, 2.6f, 1.8f);
    }
    vignette (g, area, 0.35f);
}

// Raised diamond plate in a herringbone, in `metal`.
void diamondPlate (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour metal, uint32_t seed)
{
    g.setGradientFill (juce::ColourGradient (metal.brighter (0.25f), area.getX(), area.getY(), metal.darker (0.35f), area.getRight(),
                                             area.getBottom(), false));
    g.fillRect (area);
    brushedTexture (g, area, 0.05f, seed);
    const float pitch = 16.0f;
    int row = 0;
    for (float y = area.getY() + pitch * 0.5f; y < area.getBottom() + pitch; y += pitch * 0.5f, ++row)
    {
        int column = 0;
        for (float x = area.getX() + (row % 2 == 0 ? 0.0f : pitch * 0.5f); x < area.getRight() + pitch; x += pitch, ++column)
        {
            // Each bump leans one way, its neighbours the other.
            const float angle = ((row + column) % 2 == 0 ? 1.0f : -1.0f) * juce::MathConstants<float>::pi * 0.25f;
            juce::Path bump;
            bump.addEllipse (-6.5f, -1.8f, 13.0f, 3.6f);
            bump.applyTransform (juce::AffineTransform::rotation (angle).translated (x, y));
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.fillPath (bump, juce::AffineTransform::translation (0.8f, 1.2f));
            g.setColour (metal.brighter (0.45f));
            g.fillPath (bump, juce::AffineTransform::translation (-0.5f, -0.6f));
            g.setColour (metal.brighter (0.05f));
            g.fillPath (bump);
        }
    }
}

// A grille cloth in `area`, recessed into the covering.
void drawGrille (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& kind, juce::Colour colour, uint32_t seed)
{
    juce::Path shape;
    shape.addRoundedRectangle (area, 5.0f);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (shape);
        Noise noise (seed);
        if (kind == "diamond")
            diamondPlate (g, area, colour, seed);
        else if (kind == "perforated")
        {
            // Punched steel: a hexagonal field of round holes, each lit on its lower-right rim.
            g.setGradientFill (juce::ColourGradient (colour.brighter (0.2f), area.getX(), area.getY(), colour.darker (0.3f), area.getRight(),
                                                     area.getBottom(), false));
            g.fillRect (area);
            brushedTexture (g, area, 0.04f, seed);
            const float pitch = 9.0f, hole = 5.0f;
            int row = 0;
            for (float y = area.getY() + pitch * 0.5f; y < area.getBottom(); y += pitch * 0.866f, ++row)
                for (float x = area.getX() + (row % 2 == 0 ? pitch * 0.5f : pitch); x < area.getRight(); x += pitch)
                {
                    const auto h = juce::Rectangle<float> (hole, hole).withCentre ({ x, y });
                    g.setColour (juce::Colours::white.withAlpha (0.12f));
                    g.fillEllipse (h.translated (0.6f, 0.8f));
                    g.setColour (juce::Colour (0xff060505));
                    g.fillEllipse (h);
                }
        }
        else
        {
            g.setColour (colour);
            g.fillRect (area);
        }
        if (kind == "oxblood")
        {
            // A tight weave with a faint lighter stripe every few threads.
            for (float y = area.getY(); y < area.getBottom(); y += 2.0f)
            {
                g.setColour (juce::Colours::black.withAlpha (0.16f + 0.06f * noise.next()));
                g.fillRect (area.getX(), y, area.getWidth(), 1.0f);
            }
            for (float x = area.getX(); x < area.getRight(); x += 2.0f)
            {
                const bool stripe = ((int) ((x - area.getX()) / 2.0f)) % 6 == 0;
                g.setColour (stripe ? juce::Colour (0xffd8b890).withAlpha (0.12f) : juce::Colours::black.withAlpha (0.1f));
                g.fillRect (x, area.getY(), 1.0f, area.getHeight());
            }
        }
        else if (kind == "silver")
        {
            // Silver threads in a dark weave with a little sparkle.
            for (float y = area.getY(); y < area.getBottom(); y += 3.0f)
                for (float x = area.getX() + (((int) (y / 3.0f)) % 2 == 0 ? 0.0f : 1.5f); x < area.getRight(); x += 3.0f)
                {
                    g.setColour (juce::Colours::white.withAlpha (0.1f + 0.06f * noise.next()));
                    g.fillRect (x, y, 2.0f, 1.0f);
                }
            for (float x = area.getX(); x < area.getRight(); x += 6.0f)
            {
                g.setColour (juce::Colours::black.withAlpha (0.22f));
                g.fillRect (x, area.getY(), 1.0f, area.getHeight());
            }
            for (int i = 0; i < (int) (area.getWidth() * area.getHeight() / 160.0f); ++i)
            {
                g.setColour (juce::Colours::white.withAlpha (0.18f + 0.15f * noise.next()));
                g.fillRect (area.getX() + (noise.next() * 0.5f + 0.5f) * area.getWidth(),
                            area.getY() + (noise.next() * 0.5f + 0.5f) * area.getHeight(), 1.0f, 1.0f);
            }
        }
        else if (kind == "basket")
        {
            // Basketweave: blocks of three threads, alternately across and along.
            const float block = 6.0f;
            for (float y = area.getY(); y < area.getBottom(); y += block)
                for (float x = area.getX(); x < area.getRight(); x += block)
                {
                    const bool across = ((int) ((x - area.getX()) / block) + (int) ((y - area.getY()) / block)) % 2 == 0;
                    for (int t = 0; t < 3; ++t)
                    {
                        g.setColour (juce::Colour (0xff5a5650).withAlpha (0.32f + 0.1f * noise.next()));
                        if (across)
                            g.fillRect (x + 0.5f, y + 0.5f + (float) t * 2.0f, block - 1.0f, 1.0f);
                        else
                            g.fillRect (x + 0.5f + (float) t * 2.0f, y + 0.5f, 1.0f, block - 1.0f);
                    }
                }
        }
        else if (kind == "black")
        {
            for (float y = area.getY(); y < area.getBottom(); y += 2.0f)
                for (float x = area.getX() + (((int) (y / 2.0f)) % 2 == 0 ? 0.0f : 1.0f); x < area.getRight(); x += 2.0f)
                {
                    g.setColour (juce::Colours::white.withAlpha (0.035f + 0.02f * noise.next()));
                    g.fillRect (x, y, 1.0f, 1.0f);
                }
        }
        // Recessed: shaded under the covering's upper and left edges.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), 0.0f, area.getY(), juce::Colours::transparentBlack,
                                                 0.0f, area.getY() + 14.0f, false));
        g.fillRect (area.withHeight (14.0f));
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.4f), area.getX(), 0.0f, juce::Colours::transparentBlack,
                                                 area.getX() + 10.0f, 0.0f, false));
        g.fillRect (area.withWidth (10.0f));
    }
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (shape, juce::PathStrokeType (2.0f));
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawLine (area.getX() + 6.0f, area.getBottom() + 1.5f, area.getRight() - 6.0f, area.getBottom() + 1.5f, 1.0f);
}

// The control panel across `area` in its finish: "chrome", "aluminium", "gold" (light, brushed)
// or "black" (dark with chrome trim along its edges).
void drawAmpPanel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& finish, uint32_t seed)
{
    PlateStyle panel;
    panel.corner = 4.0f;
    panel.seed = seed;
    panel.shadow = 0.55f;
    panel.fill = finish == "chrome" ? juce::Colour (0xffa0a09c)
                 : finish == "aluminium" ? juce::Colour (0xff9a9c9e)
                 : finish == "gold" ? juce::Colour (0xffa8843a)
                                    : juce::Colour (0xff1a1a1a);
    panel.edgeLight = juce::Colours::white.withAlpha (finish == "black" ? 0.14f : 0.45f);
    plate (g, area, panel);
    if (finish != "black")
        brushedTexture (g, area.reduced (2.0f), 0.06f, seed + 1);
    else
        for (const float y : { area.getY() + 3.0f, area.getBottom() - 5.0f })
        {
            // Chrome trim strips.
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe8e8e6), 0.0f, y, juce::Colour (0xff707070), 0.0f, y + 2.0f, false));
            g.fillRect (area.getX() + 4.0f, y, area.getWidth() - 8.0f, 2.0f);
        }
    // A screw at each end.
    for (const float x : { area.getX() + 12.0f, area.getRight() - 12.0f })
    {
        const float y = area.getCentreY();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd8d8d4), x - 3.0f, y - 3.0f, juce::Colour (0xff505050), x + 3.0f, y + 3.0f, false));
        g.fillEllipse (x - 3.5f, y - 3.5f, 7.0f, 7.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawLine (x - 2.5f, y + 1.0f, x + 2.5f, y - 1.0f, 1.0f);
    }
}

// The head's logo in `area`: a chrome script ("script", words in a flowing hand and numbers in
// a heavy italic, with a swash under them), a badge with raised letters ("badge" dark, "plate"
// light), or a large cream script ("cream").
void drawAmpLogo (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& style, const juce::String& name, uint32_t seed)
{
    const juce::String scriptFile ("/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrechorus-mediumitalic.otf");
    const juce::String heavyFile ("/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-BoldItalic.ttf");
    if (style == "stencil")
    {
        // Large stencilled letters sprayed on the grille: heavy upright capitals in pale steel,
        // each cut by the stencil's bridge a little above the middle.
        const auto font = fontFromFile ("/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf", area.getHeight() * 0.9f)
                              .withExtraKerningFactor (0.04f);
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, name.toUpperCase(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              juce::Justification::centredLeft, 1, 0.9f);
        juce::Path letters;
        glyphs.createPath (letters);
        const auto b = letters.getBounds();
        // Everything but the bridge's band: the parts above and below it.
        auto whole = b.expanded (4.0f);
        const float bridgeTop = b.getY() + b.getHeight() * 0.42f, bridgeHeight = juce::jmax (2.0f, b.getHeight() * 0.06f);
        juce::Path cut;
        cut.addRectangle (whole.withBottom (bridgeTop));
        cut.addRectangle (whole.withTop (bridgeTop + bridgeHeight));
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (cut);
        juce::DropShadow (juce::Colours::black.withAlpha (0.8f), 3, { 1, 2 }).drawForPath (g, letters);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe4e4e0), 0.0f, b.getY(), juce::Colour (0xff9a9a96), 0.0f, b.getBottom(), false));
        g.fillPath (letters);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.strokePath (letters, juce::PathStrokeType (0.8f));
        return;
    }
    if (style == "badge" || style == "plate")
    {
        const bool dark = style == "badge";
        PlateStyle badge;
        badge.fill = dark ? juce::Colour (0xff121212) : juce::Colour (0xffb8b8b4);
        badge.corner = 3.0f;
        badge.seed = seed;
        badge.shadow = 0.6f;
        badge.edgeLight = juce::Colours::white.withAlpha (0.4f);
        plate (g, area, badge);
        g.setColour (dark ? juce::Colour (0xffc8c8c4) : juce::Colour (0xff1a1a1a));
        g.drawRoundedRectangle (area.reduced (4.0f), 2.0f, 1.2f);
        const auto font = fontFromFile (heavyFile, area.getHeight() * 0.52f).withExtraKerningFactor (0.06f);
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, name.toUpperCase(), area.getX() + 10.0f, area.getY(), area.getWidth() - 20.0f, area.getHeight(),
                              juce::Justification::centred, 1, 0.8f);
        juce::Path letters;
        glyphs.createPath (letters);
        g.setColour (juce::Colours::black.withAlpha (dark ? 0.9f : 0.35f));
        g.fillPath (letters, juce::AffineTransform::translation (1.0f, 1.5f));
        const auto b = letters.getBounds();
        if (dark)
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff4f4f2), 0.0f, b.getY(), juce::Colour (0xff8a8a88), 0.0f, b.getBottom(), false));
        else
            g.setColour (juce::Colour (0xff141414));
        g.fillPath (letters);
        return;
    }
    // Script logos: each word in its own face, set along one baseline.
    juce::GlyphArrangement glyphs;
    float x = area.getX();
    const float baseline = area.getY() + area.getHeight() * 0.72f;
    for (const auto& word : juce::StringArray::fromTokens (name, " ", {}))
    {
        const bool number = word.containsOnly ("0123456789");
        const auto font = number ? fontFromFile (heavyFile, area.getHeight() * 0.5f) : fontFromFile (scriptFile, area.getHeight() * 0.95f);
        glyphs.addLineOfText (font, word, x, baseline);
        x = glyphs.getBoundingBox (0, -1, true).getRight() + area.getHeight() * 0.14f;
    }
    juce::Path letters;
    glyphs.createPath (letters);
    // The swash: a tail from under the first letter sweeping out to the right.
    const auto b = letters.getBounds();
    juce::Path swash;
    swash.startNewSubPath (b.getX() + b.getWidth() * 0.08f, baseline + area.getHeight() * 0.08f);
    swash.cubicTo (b.getX() + b.getWidth() * 0.4f, baseline + area.getHeight() * 0.22f, b.getRight() - b.getWidth() * 0.2f,
                   baseline + area.getHeight() * 0.02f, b.getRight() + area.getHeight() * 0.2f, baseline - area.getHeight() * 0.02f);
    juce::PathStrokeType (juce::jmax (2.0f, area.getHeight() * 0.05f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (swash, swash);
    letters.addPath (swash);
    juce::DropShadow (juce::Colours::black.withAlpha (0.75f), 4, { 2, 3 }).drawForPath (g, letters);
    const auto lb = letters.getBounds();
    if (style == "cream")
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff6f0e2), 0.0f, lb.getY(), juce::Colour (0xffc8bea8), 0.0f, lb.getBottom(), false));
    else
    {
        juce::ColourGradient chrome (juce::Colour (0xfffafafa), 0.0f, lb.getY(), juce::Colour (0xff6a6a68), 0.0f, lb.getBottom(), false);
        chrome.addColour (0.5, juce::Colour (0xffb8b8b6));
        chrome.addColour (0.56, juce::Colour (0xff7a7a78));
        g.setGradientFill (chrome);
    }
    g.fillPath (letters);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (letters, juce::PathStrokeType (0.7f));
}

// An amp head's face. Options: "covering" (tweed or vinyl) in "tolex"; "grille" its cloth
// (oxblood, silver, black, basket, diamond) in "cloth", lying "above" or "below" the panel
// ("side"), with an optional "frame" of aluminium and "piping" in that colour; "panel=y0-y1"
// and its "finish"; "ink" for the lettering; the logo's "logo" style at "logoArea"; "corners"
// for metal corner guards; "sections" x positions of divider lines on the panel; "vents=y0-y1"
// a row of cooling slots; "speakers" the number of speakers behind a combo's cloth;
// "labels=x:y:TEXT,...".
void ampFace (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    const auto seed = seedOf (e);
    const auto panelRange = e.option ("panel", "300-390");
    const float y0 = panelRange.upToFirstOccurrenceOf ("-", false, false).getFloatValue();
    const float y1 = panelRange.fromFirstOccurrenceOf ("-", false, false).getFloatValue();
    const auto ink = colourOption (e, "ink", juce::Colour (0xff141010));

    // The cabinet: clear of the carousel's arrows at the sides and of the bottom bar.
    const juce::Rectangle<float> box (22.0f, 8.0f, f.getWidth() - 44.0f, ampVisibleBottom - 10.0f);
    juce::Path cabinet;
    cabinet.addRoundedRectangle (box, 12.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 10, { 3, 5 }).drawForPath (g, cabinet);
    drawCovering (g, cabinet, e.option ("covering", "vinyl"), colourOption (e, "tolex", juce::Colour (0xff1a1a1a)), seed);
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.strokePath (cabinet, juce::PathStrokeType (1.5f), juce::AffineTransform::translation (0.0f, 0.5f));
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.strokePath (cabinet, juce::PathStrokeType (1.0f));

    // The grille on the side of the panel away from the controls.
    const bool below = e.option ("side", "above") == "below";
    auto grille = below ? juce::Rectangle<float> (box.getX() + 20.0f, y1 + 18.0f, box.getWidth() - 40.0f, box.getBottom() - y1 - 36.0f)
                        : juce::Rectangle<float> (box.getX() + 20.0f, box.getY() + 18.0f, box.getWidth() - 40.0f, y0 - box.getY() - 36.0f);
    const auto piping = e.option ("piping");
    if (e.option ("frame") == "aluminium")
    {
        PlateStyle frame;
        frame.fill = juce::Colour (0xff9a9c9e);
        frame.corner = 6.0f;
        frame.seed = seed + 5;
        plate (g, grille.expanded (7.0f), frame);
    }
    drawGrille (g, grille, e.option ("grille", "black"), colourOption (e, "cloth", juce::Colour (0xff1c1a18)), seed + 9);
    // A combo's speakers shade the cloth from behind ("speakers=N" in a row).
    const int speakerCount = e.option ("speakers", "0").getIntValue();
    for (int i = 0; i < speakerCount; ++i)
    {
        const float d = juce::jmin (grille.getHeight() * 0.92f, grille.getWidth() / (float) speakerCount * 0.8f);
        const juce::Point<float> c (grille.getX() + grille.getWidth() * ((float) i + 0.5f) / (float) speakerCount, grille.getCentreY());
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.32f), c.x, c.y, juce::Colours::transparentBlack,
                                                 c.x + d * 0.5f, c.y, true));
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (c));
    }
    if (piping.isNotEmpty())
    {
        g.setColour (colourOption (e, "piping", juce::Colours::white));
        g.drawRoundedRectangle (grille.expanded (5.0f), 7.0f, 2.0f);
    }

    // Metal corner guards.
    if (e.option ("corners").isNotEmpty())
    {
        const auto metal = colourOption (e, "corners", juce::Colour (0xffb8b8b4));
        const float s = 34.0f;
        const juce::Point<float> corners[4] = { box.getTopLeft(), box.getTopRight(), box.getBottomLeft(), box.getBottomRight() };
        for (int i = 0; i < 4; ++i)
        {
            const float sx = (i % 2 == 0) ? 1.0f : -1.0f, sy = i < 2 ? 1.0f : -1.0f;
            const auto c = corners[i];
            juce::Path guard;
            guard.startNewSubPath (c);
            guard.lineTo (c.x + sx * s, c.y);
            guard.quadraticTo (c.x + sx * s * 0.55f, c.y + sy * s * 0.55f, c.x, c.y + sy * s);
            guard.closeSubPath();
            juce::Path rounded;
            rounded.addRoundedRectangle (box, 12.0f);
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (rounded);
            juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 3, { 1, 2 }).drawForPath (g, guard);
            g.setGradientFill (juce::ColourGradient (metal.brighter (0.4f), c.x, c.y, metal.darker (0.5f), c.x + sx * s, c.y + sy * s, false));
            g.fillPath (guard);
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillEllipse (c.x + sx * 9.0f - 2.0f, c.y + sy * 9.0f - 2.0f, 4.0f, 4.0f);
        }
    }

    // Cooling vents across the covering ("vents=y0-y1"): a row of slots punched into a dark plate.
    const auto vents = e.option ("vents");
    if (vents.isNotEmpty())
    {
        const float v0 = vents.upToFirstOccurrenceOf ("-", false, false).getFloatValue();
        const float v1 = vents.fromFirstOccurrenceOf ("-", false, false).getFloatValue();
        const juce::Rectangle<float> strip (box.getX() + 60.0f, v0, box.getWidth() - 120.0f, v1 - v0);
        PlateStyle plateStyle;
        plateStyle.fill = juce::Colour (0xff222222);
        plateStyle.corner = 4.0f;
        plateStyle.seed = seed + 13;
        plate (g, strip, plateStyle);
        for (float x = strip.getX() + 16.0f; x + 6.0f < strip.getRight() - 12.0f; x += 14.0f)
        {
            const juce::Rectangle<float> slot (x, strip.getY() + 9.0f, 6.0f, strip.getHeight() - 18.0f);
            g.setColour (juce::Colours::black);
            g.fillRoundedRectangle (slot, 3.0f);
            g.setColour (juce::Colours::white.withAlpha (0.1f));
            g.drawLine (slot.getX() + 1.0f, slot.getBottom() + 0.5f, slot.getRight() - 1.0f, slot.getBottom() + 0.5f, 1.0f);
        }
    }

    // The control panel and its lettering. "panelX=x0-x1" sets a panel that is not as wide as the
    // cabinet (a strip set into the covering, as deep as its controls need).
    juce::Rectangle<float> panelArea (box.getX() + 14.0f, y0, box.getWidth() - 28.0f, y1 - y0);
    if (const auto span = e.option ("panelX"); span.isNotEmpty())
    {
        const float x0 = span.upToFirstOccurrenceOf ("-", false, false).getFloatValue();
        const float x1 = span.fromFirstOccurrenceOf ("-", false, false).getFloatValue();
        panelArea = { x0, y0, x1 - x0, y1 - y0 };
        // The covering's edge folds in round the recess.
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawRoundedRectangle (panelArea.expanded (3.0f), 6.0f, 3.0f);
    }
    drawAmpPanel (g, panelArea, e.option ("finish", "chrome"), seed + 11);
    // "boxes=x0-x1,...": a framed section per channel, a shade darker than the panel, with a band
    // along its top under the channel's title.
    for (const auto& item : juce::StringArray::fromTokens (e.option ("boxes"), ",", {}))
    {
        const float bx0 = item.upToFirstOccurrenceOf ("-", false, false).getFloatValue();
        const float bx1 = item.fromFirstOccurrenceOf ("-", false, false).getFloatValue();
        const juce::Rectangle<float> section (bx0, panelArea.getY() + 6.0f, bx1 - bx0, panelArea.getHeight() - 12.0f);
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.fillRoundedRectangle (section, 4.0f);
        g.setColour (ink.withAlpha (0.55f));
        g.drawRoundedRectangle (section, 4.0f, 1.2f);
        g.setColour (ink.withAlpha (0.18f));
        g.fillRoundedRectangle (section.withHeight (4.0f).reduced (6.0f, 0.0f).translated (0.0f, 2.0f), 1.5f);
    }
    // "jacks=x,x": input jacks on the panel, captioned INPUT under the pair.
    const auto jacks = juce::StringArray::fromTokens (e.option ("jacks"), ",", {});
    for (const auto& jx : jacks)
    {
        const juce::Point<float> c (jx.getFloatValue(), panelArea.getY() + panelArea.getHeight() * 0.42f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0f0ee), c.x - 9.0f, c.y - 9.0f, juce::Colour (0xff5a5a58), c.x + 9.0f, c.y + 9.0f, false));
        g.fillEllipse (juce::Rectangle<float> (19.0f, 19.0f).withCentre (c));
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (juce::Rectangle<float> (19.0f, 19.0f).withCentre (c), 1.0f);
        g.setColour (juce::Colour (0xff1a1a1a));
        g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (c));
        g.setColour (juce::Colours::black);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (c));
    }
    if (jacks.size() > 0)
    {
        const float left = jacks[0].getFloatValue(), right = jacks[jacks.size() - 1].getFloatValue();
        g.setColour (ink);
        g.setFont (labelFont (readableCaptionHeight).withExtraKerningFactor (0.08f));
        g.drawText ("INPUT", juce::Rectangle<float> (left - 20.0f, panelArea.getY() + panelArea.getHeight() * 0.42f + 15.0f, right - left + 40.0f, 12.0f),
                    juce::Justification::centred);
    }
    for (const auto& x : juce::StringArray::fromTokens (e.option ("sections"), ",", {}))
    {
        const float sx = x.getFloatValue();
        g.setColour (ink.withAlpha (0.35f));
        g.drawLine (sx, panelArea.getY() + 12.0f, sx, panelArea.getBottom() - 12.0f, 1.0f);
    }
    g.setFont (labelFont (readableCaptionHeight).withExtraKerningFactor (0.08f));
    for (const auto& item : juce::StringArray::fromTokens (e.option ("labels"), ",", {}))
    {
        const auto parts = juce::StringArray::fromTokens (item, ":", {});
        if (parts.size() != 3)
            continue;
        const juce::Rectangle<float> area (parts[0].getFloatValue() - 40.0f, parts[1].getFloatValue(), 80.0f, 12.0f);
        g.setColour (ink);
        g.drawText (parts[2].replaceCharacter ('_', ' '), area, juce::Justification::centred);
    }

    drawAmpLogo (g, rectOption (e, "logoArea", { 60.0f, 40.0f, 300.0f, 70.0f }), e.option ("logo", "script"),
                 e.option ("name", "AMP").replaceCharacter ('_', ' '), seed + 17);
}

// A speaker seen from the front: the basket's rim with its screws, the cone with its ribs and
// the dust cap, lit from the top left.
void speaker (juce::Graphics& g, juce::Point<float> centre, float diameter, uint32_t seed)
{
    const float r = diameter * 0.5f;
    juce::Path rim;
    rim.addEllipse (centre.x - r, centre.y - r, diameter, diameter);
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 6, { 2, 3 }).drawForPath (g, rim);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a5654), centre.x - r, centre.y - r, juce::Colour (0xff1a1818),
                                             centre.x + r, centre.y + r, false));
    g.fillPath (rim);
    for (int i = 0; i < 8; ++i)
    {
        const auto p = centre.getPointOnCircumference (r * 0.93f, juce::MathConstants<float>::twoPi * ((float) i + 0.5f) / 8.0f);
        g.setColour (juce::Colour (0xff9a9690));
        g.fillEllipse (p.x - 1.8f, p.y - 1.8f, 3.6f, 3.6f);
    }
    // The surround and the cone: paper, darker in its throat, lit on the upper left.
    const float surround = r * 0.86f, cone = r * 0.78f;
    g.setColour (juce::Colour (0xff141212));
    g.fillEllipse (centre.x - surround, centre.y - surround, surround * 2.0f, surround * 2.0f);
    juce::ColourGradient paper (juce::Colour (0xff6a6460), centre.x - cone * 0.6f, centre.y - cone * 0.6f, juce::Colour (0xff1e1b1a),
                                centre.x + cone * 0.7f, centre.y + cone * 0.7f, false);
    paper.addColour (0.45, juce::Colour (0xff3e3a38));
    g.setGradientFill (paper);
    g.fillEllipse (centre.x - cone, centre.y - cone, cone * 2.0f, cone * 2.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), centre.x, centre.y, juce::Colours::transparentBlack,
                                             centre.x + cone * 0.55f, centre.y, true));
    g.fillEllipse (centre.x - cone, centre.y - cone, cone * 2.0f, cone * 2.0f);
    // Concentric ribs pressed into the paper.
    for (float k = 0.45f; k < 0.98f; k += 0.13f)
    {
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.drawEllipse (centre.x - cone * k, centre.y - cone * k, cone * k * 2.0f, cone * k * 2.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.18f));
        g.drawEllipse (centre.x - cone * k + 0.8f, centre.y - cone * k + 0.8f, cone * k * 2.0f, cone * k * 2.0f, 0.8f);
    }
    // The dust cap: a dome catching the light.
    const float cap = r * 0.26f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffa8a29c), centre.x - cap * 0.5f, centre.y - cap * 0.5f, juce::Colour (0xff262220),
                                             centre.x + cap, centre.y + cap, true));
    g.fillEllipse (centre.x - cap, centre.y - cap, cap * 2.0f, cap * 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (centre.x - cap, centre.y - cap, cap * 2.0f, cap * 2.0f, 1.0f);
    brushedTexture (g, { centre.x - cone, centre.y - cone, cone * 2.0f, cone * 2.0f }, 0.02f, seed);
}

// A speaker cabinet seen from the front with its grille cloth taken off, so the microphones'
// places on the speakers show: a box in its "covering" and "tolex" colour as drawCovering has
// them, the baffle and the speakers ("speakers=1|2|4"),
// its name on a small plate. A slanted cabinet ("slant=yes") shows its upper half leaning back.
void cabinet (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    const auto seed = seedOf (e);
    const int speakers = e.option ("speakers", "4").getIntValue();
    const auto tolex = colourOption (e, "tolex", juce::Colour (0xff1a1818));
    const float boxW = speakers == 1 ? 380.0f : speakers == 2 ? 540.0f : 470.0f;
    const float boxH = speakers == 1 ? 330.0f : speakers == 2 ? 290.0f : 412.0f;
    const auto box = juce::Rectangle<float> (boxW, boxH).withCentre ({ f.getCentreX(), ampVisibleBottom - 4.0f - boxH * 0.5f });
    juce::Path shape;
    shape.addRoundedRectangle (box, 8.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 10, { 3, 5 }).drawForPath (g, shape);
    drawCovering (g, shape, e.option ("covering", "vinyl"), tolex, seed);
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.strokePath (shape, juce::PathStrokeType (1.5f), juce::AffineTransform::translation (0.0f, 0.5f));

    // The baffle: a dark board behind the speakers, recessed.
    const auto baffle = box.reduced (20.0f).withTrimmedTop (14.0f);
    g.setColour (juce::Colour (0xff0e0c0c));
    g.fillRoundedRectangle (baffle, 4.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), 0.0f, baffle.getY(), juce::Colours::transparentBlack,
                                             0.0f, baffle.getY() + 16.0f, false));
    g.fillRect (baffle.withHeight (16.0f));
    const int cols = speakers == 1 ? 1 : 2, rows = speakers == 4 ? 2 : 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            const float cw = baffle.getWidth() / (float) cols, rh = baffle.getHeight() / (float) rows;
            const float d = juce::jmin (cw, rh) * 0.9f;
            speaker (g, { baffle.getX() + cw * ((float) c + 0.5f), baffle.getY() + rh * ((float) r + 0.5f) }, d, seed + (uint32_t) (r * 2 + c));
        }
    if (e.option ("slant", "no") == "yes")
    {
        // The upper half leans back: in shade, with the fold across the middle.
        const auto upper = box.withHeight (box.getHeight() * 0.5f);
        g.setColour (juce::Colours::black.withAlpha (0.22f));
        g.fillRect (upper.reduced (2.0f, 0.0f).withTrimmedTop (8.0f));
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (box.getX() + 2.0f, upper.getBottom() - 1.0f, box.getWidth() - 4.0f, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.fillRect (box.getX() + 2.0f, upper.getBottom() + 1.0f, box.getWidth() - 4.0f, 1.0f);
    }
    // Name plate.
    const auto plateArea = juce::Rectangle<float> (130.0f, 24.0f).withCentre ({ box.getCentreX(), box.getY() + 12.0f });
    PlateStyle style;
    style.fill = juce::Colour (0xff8c8880);
    style.seed = seed;
    plate (g, plateArea, style);
    g.setColour (juce::Colour (0xff141010));
    g.setFont (labelFont (15.0f));
    g.drawText (e.option ("name").replaceCharacter ('_', ' '), plateArea, juce::Justification::centred);
}

// A microphone in front of the cabinet, on its stand, pointing in from the left or right side.
void microphone (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    const bool left = e.option ("side", "left") == "left";
    const auto style = e.option ("style", "dynamic");
    const auto body = juce::Colour ((juce::uint32) e.option ("body", style == "condenser" ? "ffb0b0b0" : style == "ribbon" ? "ff3a302a" : "ff202020").getHexValue64());
    // The stand: a boom from the lower outer corner to the microphone.
    const juce::Point<float> head (left ? f.getWidth() * 0.62f : f.getWidth() * 0.38f, f.getHeight() * 0.42f);
    const juce::Point<float> foot (left ? 20.0f : f.getWidth() - 20.0f, f.getBottom() - 10.0f);
    g.setColour (juce::Colour (0xff101010));
    g.drawLine ({ foot, head }, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.drawLine ({ foot.translated (0.0f, -2.0f), head.translated (0.0f, -2.0f) }, 1.0f);
    // The body, lying along the boom.
    const float angle = std::atan2 (head.y - foot.y, head.x - foot.x);
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (angle, head.x, head.y));
    const float length = style == "condenser" ? 130.0f : style == "ribbon" ? 110.0f : 120.0f;
    const float width = style == "condenser" ? 40.0f : style == "ribbon" ? 46.0f : 30.0f;
    const juce::Rectangle<float> mic (head.x - length * 0.3f, head.y - width * 0.5f, length, width);
    juce::ColourGradient shine (body.brighter (0.5f), 0.0f, mic.getY(), body.darker (0.5f), 0.0f, mic.getBottom(), false);
    shine.addColour (0.35, body.brighter (0.2f));
    g.setGradientFill (shine);
    g.fillRoundedRectangle (mic, width * 0.45f);
    // The grille end.
    g.setColour (juce::Colour (0xff9a9a9a));
    const auto grille = mic.withWidth (width * 0.9f).withX (mic.getRight() - width * 0.9f);
    g.fillRoundedRectangle (grille, width * 0.45f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    for (float x = grille.getX() + 3.0f; x < grille.getRight() - 2.0f; x += 3.0f)
        g.drawLine (x, grille.getY() + 3.0f, x, grille.getBottom() - 3.0f, 0.7f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (mic, width * 0.45f, 1.0f);
}
} // namespace

Recipe findEditorRecipe (const juce::String& name)
{
    static const std::map<juce::String, Recipe> table {
        { "guitar", guitar },
        { "guitar-string", guitarString },
        { "headstock", headstock },
        { "caption", caption },
        { "page-button", pageButton },
        { "string-marker", stringMarker },
        { "fretboard-mark", fretboardMark },
        { "page-background", pageBackground },
        { "control-well", controlWell },
        { "caption-button", captionButton },
        { "fader-strip", faderStrip },
        { "wheel-strip", wheelStrip },
        { "pedal", pedal },
        { "meter-well", meterWell },
        { "amp-face", ampFace },
        { "cabinet", cabinet },
        { "microphone", microphone },
    };
    const auto found = table.find (name);
    return found != table.end() ? found->second : nullptr;
}
} // namespace GrwArt
