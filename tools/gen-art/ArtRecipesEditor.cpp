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

// Silk-screen lettering in the product's condensed face, loaded from the font package so the
// pictures never depend on which fonts the machine happens to list.
juce::Font labelFont (float height, bool bold = true)
{
    static const juce::Typeface::Ptr face = [] {
        const juce::File file ("/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Medium.ttf");
        juce::MemoryBlock data;
        if (file.loadFileAsData (data))
            return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        return juce::Typeface::Ptr();
    }();
    if (face != nullptr)
        return juce::Font (face).withHeight (height);
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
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

float rowCentre (int row, float x)
{
    // The string of row `row` runs midway between its two boundary lines, interpolated between
    // the columns' centres and carried on beyond the last column as a straight line.
    const auto centreAt = [row] (int c) {
        return 0.5f * (float) (Geo::boundaryY (row, c) + Geo::boundaryY (row + 1, c));
    };
    const auto colX = [] (int c) { return 0.5f * (float) (Geo::fretXL[c] + Geo::fretXR[c]); };
    if (x <= colX (0))
        return centreAt (0);
    for (int c = 0; c + 1 < Geo::numFretColumns; ++c)
        if (x <= colX (c + 1))
            return juce::jmap (x, colX (c), colX (c + 1), centreAt (c), centreAt (c + 1));
    const int last = Geo::numFretColumns - 1;
    const float slope = (centreAt (last) - centreAt (last - 4)) / (colX (last) - colX (last - 4));
    return centreAt (last) + slope * (x - colX (last));
}

void guitar (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto seed = seedOf (e);
    const int last = Geo::numFretColumns - 1;
    const float nutX = (float) Geo::fretXR[0] + 2.0f;
    const float endX = (float) Geo::fretXR[last] + 6.0f;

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

    // Neck: ebony between the outer boundary lines, from the nut past the last fret.
    juce::Path neck;
    neck.startNewSubPath (nutX - 2.0f, (float) Geo::boundaryY (0, 0) - 3.0f);
    for (int c = 0; c <= last; ++c)
        neck.lineTo ((float) Geo::fretXR[c], (float) Geo::boundaryY (0, c) - 3.0f);
    neck.lineTo (endX, (float) Geo::boundaryY (0, last) - 3.0f);
    neck.lineTo (endX, (float) Geo::boundaryY (9, last) + 3.0f);
    for (int c = last; c >= 0; --c)
        neck.lineTo ((float) Geo::fretXR[c], (float) Geo::boundaryY (9, c) + 3.0f);
    neck.lineTo (nutX - 2.0f, (float) Geo::boundaryY (9, 0) + 3.0f);
    neck.closeSubPath();
    juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 4, { 1, 3 }).drawForPath (g, neck);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2220), 0.0f, 160.0f, juce::Colour (0xff120d0c), 0.0f, 280.0f, false));
    g.fillPath (neck);
    brushedTexture (g, neck.getBounds(), 0.05f, seed + 7, &neck);
    g.setColour (juce::Colour (0xff8a8178).withAlpha (0.6f));
    g.strokePath (neck, juce::PathStrokeType (1.0f));

    // Pearl dots between the frets of columns 3, 5, 7, 9, 15, 17, 19, 21 and a pair at 12 and 24.
    for (int c : { 3, 5, 7, 9, 12, 15, 17, 19, 21, 24 })
    {
        const float x = 0.5f * (float) (Geo::fretXL[c] + Geo::fretXR[c]);
        const float mid = 0.5f * (float) (Geo::boundaryY (0, c) + Geo::boundaryY (9, c));
        const float d = juce::jmax (5.0f, 9.0f - (float) c * 0.15f);
        g.setColour (juce::Colour (0xffd8d4cc).withAlpha (0.85f));
        if (c == 12 || c == 24)
        {
            g.fillEllipse (x - d * 0.5f, (float) Geo::boundaryY (2, c) + 2.0f, d, d);
            g.fillEllipse (x - d * 0.5f, (float) Geo::boundaryY (7, c) - d - 2.0f, d, d);
        }
        else
            g.fillEllipse (x - d * 0.5f, mid - d * 0.5f, d, d);
    }

    // Frets: nickel wires midway between one column's right edge and the next column's left.
    for (int c = 0; c < last; ++c)
    {
        const float x = 0.5f * (float) (Geo::fretXR[c] + Geo::fretXL[c + 1]);
        const float top = (float) Geo::boundaryY (0, c) - 2.0f, bottom = (float) Geo::boundaryY (9, c) + 2.0f;
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (x + 1.0f, top, 1.5f, bottom - top);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe6e2dc), x - 1.0f, 0.0f, juce::Colour (0xff8d8880), x + 1.5f, 0.0f, false));
        g.fillRect (x - 1.0f, top, c == 0 ? 4.0f : 2.5f, bottom - top);
    }
    // Nut: bone white.
    g.setColour (juce::Colour (0xffd9d1c0));
    g.fillRect (nutX - 4.0f, (float) Geo::boundaryY (0, 0) - 3.0f, 5.0f,
                (float) (Geo::boundaryY (9, 0) - Geo::boundaryY (0, 0)) + 6.0f);

    // Bridge with its saddles along the marker column.
    const juce::Rectangle<float> bridge (1186.0f, 140.0f, 32.0f, 150.0f);
    PlateStyle bridgeStyle;
    bridgeStyle.fill = juce::Colour (0xff6a6660);
    bridgeStyle.corner = 3.0f;
    bridgeStyle.seed = seed + 3;
    plate (g, bridge, bridgeStyle);

    // Strings: from the headstock posts through the nut to the saddles; the low ones wound.
    for (int row = 0; row < Geo::numStringRows; ++row)
    {
        const int stringIndex = 8 - row; // row 0 at the top is the highest string
        const float gauge = 0.9f + 0.32f * (float) stringIndex;
        const float saddleY = (float) Geo::stringMarkerY[row] + 4.5f;
        juce::Path s;
        s.startNewSubPath (nutX - 4.0f, rowCentre (row, nutX));
        for (float x = nutX; x <= endX; x += 8.0f)
            s.lineTo (x, rowCentre (row, x));
        s.lineTo (1192.0f, saddleY);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.strokePath (s, juce::PathStrokeType (gauge + 0.8f), juce::AffineTransform::translation (0.8f, 1.6f));
        g.setColour (stringIndex >= 3 ? juce::Colour (0xffb8ad98) : juce::Colour (0xffe2e4e6));
        g.strokePath (s, juce::PathStrokeType (gauge));
        if (stringIndex >= 3)
        {
            // Winding: faint diagonal ticks along the wound strings.
            g.setColour (juce::Colours::black.withAlpha (0.22f));
            for (float x = nutX; x < 1190.0f; x += 2.0f)
            {
                const float y = rowCentre (row, x);
                g.drawLine (x, y - gauge * 0.5f, x + 1.2f, y + gauge * 0.5f, 0.6f);
            }
        }
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.strokePath (s, juce::PathStrokeType (0.5f), juce::AffineTransform::translation (0.0f, -gauge * 0.25f));
        // Saddle.
        g.setColour (juce::Colour (0xffc8c4bc));
        g.fillRoundedRectangle (1192.0f, saddleY - 3.0f, 14.0f, 6.0f, 1.5f);
    }
}

void headstock (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const float w = (float) e.width, h = (float) e.height;
    // A reversed six-plus-three head narrowing away from the nut. The picture lies over the pegs
    // (they stay clickable through it), so its outline runs just inside them and every peg shows whole.
    const float pegClear = Geo::tunerSize * 0.5f + 3.0f;
    auto pegCentre = [&] (int i) {
        return juce::Point<float> ((float) (Geo::tunerX[i] - Geo::headstockX) + Geo::tunerSize * 0.5f,
                                   (float) (Geo::tunerY[i] - Geo::headstockY) + Geo::tunerSize * 0.5f);
    };
    juce::Path outline;
    outline.startNewSubPath (w - 4.0f, 10.0f);
    for (int i = Geo::numStringRows - 1; i >= 4; --i) // upper pegs, nut to tip
        outline.lineTo (pegCentre (i).x, juce::jmax (6.0f, pegCentre (i).y + pegClear));
    outline.lineTo (10.0f, h * 0.5f - 18.0f); // a blunt tip
    outline.lineTo (10.0f, h * 0.5f + 18.0f);
    for (int i = 3; i >= 0; --i) // lower pegs, tip to nut
        outline.lineTo (pegCentre (i).x, juce::jmin (h - 6.0f, pegCentre (i).y - pegClear));
    outline.lineTo (w - 4.0f, h - 10.0f);
    outline.closeSubPath();
    const juce::Path head = outline.createPathWithRoundedCorners (10.0f);
    // Peg shafts: a short metal stub from the edge towards each peg, under the body's shadow.
    for (int i = 0; i < Geo::numStringRows; ++i)
    {
        const auto c = pegCentre (i);
        const float towardsBody = i < 4 ? -1.0f : 1.0f; // lower pegs sit below the body
        const float tip = c.y + towardsBody * Geo::tunerSize * 0.5f;
        const float inside = c.y + towardsBody * (pegClear + 4.0f);
        g.setColour (juce::Colour (0xff8e8a84));
        g.fillRect (juce::Rectangle<float> (c.x - 3.0f, juce::jmin (tip, inside), 6.0f, std::abs (inside - tip)));
    }
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 6, { 2, 3 }).drawForPath (g, head);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3434), 0.0f, 0.0f, juce::Colour (0xff151111), w, h, false));
    g.fillPath (head);
    brushedTexture (g, head.getBounds(), 0.035f, seedOf (e), &head);
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.strokePath (head, juce::PathStrokeType (1.5f));

    // Posts where the strings wind on: under each peg, pulled inside the head.
    for (int i = 0; i < Geo::numStringRows; ++i)
    {
        const float cx = (float) (Geo::tunerX[i] - Geo::headstockX) + Geo::tunerSize * 0.5f;
        const float cy = juce::jlimit (16.0f, h - 16.0f, (float) (Geo::tunerY[i] - Geo::headstockY) + Geo::tunerSize * 0.5f);
        const float px = juce::jmin (cx + (i < 4 ? 18.0f : 18.0f), w - 30.0f);
        const float py = i < 4 ? cy - 24.0f : cy + 24.0f;
        // String from the post towards the nut.
        // Element i is engine string i, which runs along row 8 - i (row 0 is the highest string).
        const float nutY = rowCentre (8 - i, (float) Geo::fretXR[0]) - (float) Geo::headstockY;
        g.setColour (juce::Colour (0xffc8c0b0).withAlpha (0.8f));
        g.drawLine (px, py, w, nutY, i < 4 ? 1.6f : 1.0f);
        g.setColour (juce::Colour (0xff8e8a84));
        g.fillEllipse (px - 4.0f, py - 4.0f, 8.0f, 8.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (px - 4.0f, py - 4.0f, 8.0f, 8.0f, 1.0f);
    }
    // Maker's inlay.
    g.setColour (Palette::accent.withAlpha (0.55f));
    g.setFont (labelFont (11.0f));
    g.drawText ("VORNAK", juce::Rectangle<float> (60.0f, h * 0.5f - 7.0f, 110.0f, 14.0f), juce::Justification::centred);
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
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff221c1c), 0.0f, 0.0f, juce::Colour (0xff141010), 0.0f, f.getHeight(), false));
    g.fillRect (f);
    brushedTexture (g, f, 0.03f, seedOf (e));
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
    const auto f = image.getBounds().toFloat();
    PlateStyle style;
    style.pressed = true;
    style.fill = Palette::panel;
    style.corner = 6.0f;
    style.seed = seedOf (e);
    plate (g, f.reduced (1.0f), style);
    g.setFont (labelFont (10.0f));
    for (const auto& title : juce::StringArray::fromTokens (e.option ("titles"), ",", {}))
    {
        const float x = title.upToFirstOccurrenceOf (":", false, false).getFloatValue();
        const auto text = title.fromFirstOccurrenceOf (":", false, false).replaceCharacter ('_', ' ');
        g.setColour (Palette::text.withAlpha (0.55f));
        g.drawText (text, juce::Rectangle<float> (x - 40.0f, 4.0f, 80.0f, 12.0f), juce::Justification::centred);
    }
}

// A plate with a caption per frame: off, then on (lit text and a cyan line). With "texts=A|B|C"
// each frame shows its own word (index buttons and combo items).
void captionButton (juce::Image& image, const ManifestEntry& e)
{
    const auto texts = frameTexts (e, "texts");
    // "lit=last": the last frame is the on state; "lit=none": every frame is a plain value.
    const bool litLast = e.option ("lit", "last") == "last";
    forEachFrame (image, e, [&] (juce::Graphics& g, juce::Rectangle<float> f, int k) {
        const bool on = litLast && e.frames > 1 && k == e.frames - 1;
        PlateStyle style;
        style.pressed = on;
        style.seed = seedOf (e) + (uint32_t) k;
        plate (g, f.reduced (1.0f), style);
        if (on)
        {
            g.setColour (Palette::accent.withAlpha (0.7f));
            g.fillRect (f.getX() + 5.0f, f.getBottom() - 5.0f, f.getWidth() - 10.0f, 2.0f);
        }
        g.setColour (on ? Palette::accent : Palette::text.withAlpha (0.85f));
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

// The unlit meter bar: segments at 15 % brightness.
void meterWell (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    const bool horizontal = e.option ("orient", "vertical") == "horizontal";
    g.setColour (Palette::well);
    g.fillRect (f);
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
// An amp head's face: tolex cabinet, a grille cloth, a brushed control panel across the rows
// given by "panel=y0-y1" and the model's name on the panel's left end.
void ampFace (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    const auto tolex = juce::Colour ((juce::uint32) e.option ("tolex", "ff1a1a1a").getHexValue64());
    const auto seed = seedOf (e) + (uint32_t) e.option ("seed", "0").getIntValue();
    const auto panelRange = e.option ("panel", "300-390");
    const float y0 = panelRange.upToFirstOccurrenceOf ("-", false, false).getFloatValue();
    const float y1 = panelRange.fromFirstOccurrenceOf ("-", false, false).getFloatValue();

    const auto box = f.reduced (4.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 8, { 2, 4 }).drawForRectangle (g, box.toNearestInt());
    g.setColour (tolex);
    g.fillRoundedRectangle (box, 10.0f);
    // Tolex grain: short dark and light flecks.
    Noise noise (seed);
    for (int i = 0; i < 9000; ++i)
    {
        const float x = box.getX() + (noise.next() * 0.5f + 0.5f) * box.getWidth();
        const float y = box.getY() + (noise.next() * 0.5f + 0.5f) * box.getHeight();
        g.setColour ((noise.next() > 0.0f ? juce::Colours::white : juce::Colours::black).withAlpha (0.05f));
        g.fillRect (x, y, 2.0f, 1.0f);
    }
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (box.reduced (1.0f), 10.0f, 1.5f);

    // Grille cloth on the side of the panel away from the controls.
    const bool grilleBelow = e.option ("grille", "above") == "below";
    auto grille = grilleBelow ? juce::Rectangle<float> (30.0f, y1 + 24.0f, f.getWidth() - 60.0f, f.getHeight() - y1 - 54.0f)
                              : juce::Rectangle<float> (30.0f, 30.0f, f.getWidth() - 60.0f, y0 - 82.0f);
    if (grille.getHeight() > 20.0f)
    {
        g.setColour (juce::Colour (0xff2b2622));
        g.fillRoundedRectangle (grille, 6.0f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        for (float x = grille.getX(); x < grille.getRight(); x += 3.0f)
            g.drawLine (x, grille.getY(), x + grille.getHeight() * 0.3f, grille.getBottom(), 0.6f);
        g.setColour (juce::Colours::white.withAlpha (0.04f));
        for (float y = grille.getY(); y < grille.getBottom(); y += 3.0f)
            g.fillRect (grille.getX(), y, grille.getWidth(), 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (grille, 6.0f, 2.0f);
    }

    // The control panel.
    PlateStyle panel;
    panel.fill = juce::Colour (0xff6e6a66);
    panel.corner = 4.0f;
    panel.seed = seed + 11;
    plate (g, { 20.0f, y0, f.getWidth() - 40.0f, y1 - y0 }, panel);
    g.setColour (juce::Colour (0xff141010));
    g.setFont (labelFont (26.0f).withExtraKerningFactor (0.08f));
    const auto name = e.option ("name", "AMP").replaceCharacter ('_', ' ');
    // The name sits on the tolex just above the control panel, clear of the grille (below the
    // panel the amp page's bottom bar would cover it).
    g.drawText (name, juce::Rectangle<float> (32.0f, y0 - 44.0f, 400.0f, 32.0f), juce::Justification::centredLeft);
    g.setColour (Palette::text.withAlpha (0.85f));
    g.drawText (name, juce::Rectangle<float> (31.0f, y0 - 45.0f, 400.0f, 32.0f), juce::Justification::centredLeft);

    // Silk-screened names under the controls: "labels=x:y:TEXT,..." centred on x, top at y.
    g.setFont (labelFont (10.0f).withExtraKerningFactor (0.06f));
    for (const auto& item : juce::StringArray::fromTokens (e.option ("labels"), ",", {}))
    {
        const auto parts = juce::StringArray::fromTokens (item, ":", {});
        if (parts.size() != 3)
            continue;
        const juce::Rectangle<float> area (parts[0].getFloatValue() - 40.0f, parts[1].getFloatValue(), 80.0f, 12.0f);
        g.setColour (juce::Colour (0xff141010));
        g.drawText (parts[2].replaceCharacter ('_', ' '), area, juce::Justification::centred);
    }
}
// A speaker cabinet seen from the front: tolex box, grille cloth and the speakers behind it
// ("speakers=1|2|4"), its name on a small plate.
void cabinet (juce::Image& image, const ManifestEntry& e)
{
    juce::Graphics g (image);
    const auto f = image.getBounds().toFloat();
    const int speakers = e.option ("speakers", "4").getIntValue();
    const auto tolex = juce::Colour ((juce::uint32) e.option ("tolex", "ff1a1818").getHexValue64());
    const float boxH = speakers == 1 ? 330.0f : speakers == 2 ? 300.0f : 420.0f;
    const auto box = juce::Rectangle<float> (f.getWidth() - 40.0f, boxH).withCentre ({ f.getCentreX(), f.getBottom() - boxH * 0.5f - 20.0f });
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 10, { 3, 5 }).drawForRectangle (g, box.toNearestInt());
    g.setColour (tolex);
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (box.reduced (1.0f), 8.0f, 1.5f);
    auto cloth = box.reduced (22.0f);
    if (e.option ("slant", "no") == "yes")
        cloth.removeFromTop (0.0f);
    g.setColour (juce::Colour (0xff2c2824));
    g.fillRoundedRectangle (cloth, 4.0f);
    // The speakers show through the cloth as darker discs.
    const int cols = speakers == 1 ? 1 : 2, rows = speakers == 4 ? 2 : 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            const float cw = cloth.getWidth() / (float) cols, rh = cloth.getHeight() / (float) rows;
            const float d = juce::jmin (cw, rh) * 0.86f;
            const juce::Point<float> centre (cloth.getX() + cw * ((float) c + 0.5f), cloth.getY() + rh * ((float) r + 0.5f));
            g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), centre.x, centre.y,
                                                     juce::Colours::black.withAlpha (0.1f), centre.x + d * 0.5f, centre.y, true));
            g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (centre));
        }
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    for (float x = cloth.getX(); x < cloth.getRight(); x += 3.0f)
        g.drawLine (x, cloth.getY(), x, cloth.getBottom(), 0.5f);
    // Name plate.
    const auto plateArea = juce::Rectangle<float> (130.0f, 26.0f).withCentre ({ box.getCentreX(), box.getY() + 11.0f });
    PlateStyle style;
    style.fill = juce::Colour (0xff8c8880);
    style.seed = seedOf (e);
    plate (g, plateArea, style);
    g.setColour (juce::Colour (0xff141010));
    g.setFont (labelFont (16.0f));
    g.drawText (e.option ("name"), plateArea, juce::Justification::centred);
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
