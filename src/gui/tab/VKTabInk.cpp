/*
 * Works out which pixels each drawing call inks, so a drawing can be checked for marks that touch
 * or crowd each other. Text is measured from glyph outlines, cached per face, style, height and
 * character. Strokes, half ellipses and paths are cut into pieces about two pixels long, each a
 * small box, and images give one box per run of opaque pixels. VKTabInkPainter takes drawing
 * calls, and after mark() starts an item it adds each call's boxes to that item, keeps light fills
 * apart as shade and records text baselines. Calls before any mark, or after a mark of kind none,
 * record nothing.
 */
#include "gui/tab/VKTabInk.h"

#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace VKTabInk
{
namespace
{
// One character's outline in a font at horizontal scale 1: its extent from the origin on the
// baseline (y downwards), asked of the face once per face, size and character.
struct GlyphInk
{
    float left = 0, right = 0, top = 0, bottom = 0;
};

GlyphInk glyphInk (const juce::Font& font, juce::juce_wchar c)
{
    using Key = std::tuple<juce::String, juce::String, float, juce::juce_wchar>;
    // thread_local, so each thread has its own cache; entries are added per new key and never
    // removed.
    static thread_local std::map<Key, GlyphInk> known;
    // Keys and outlines use horizontal scale 1, and glyphInks applies the font's scale itself, so
    // one entry serves every width of a face.
    const auto plain = font.withHorizontalScale (1.0f);
    const Key key { plain.getTypefaceName(), plain.getTypefaceStyle(), plain.getHeight(), c };
    if (const auto found = known.find (key); found != known.end())
        return found->second;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (plain, juce::String::charToString (c), 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    // A character with no outline gives an empty box, which glyphInks then skips.
    const auto bounds = outline.getBounds();
    const GlyphInk ink { bounds.getX(), bounds.getRight(), bounds.getY(), bounds.getBottom() };
    known.emplace (key, ink);
    return ink;
}

// Where the painter puts a line of text drawn into a box: its first character's left edge and
// its baseline.
juce::Point<float> textOrigin (const juce::Font& font, const juce::String& text, juce::Rectangle<int> box, juce::Justification j)
{
    const float width = font.getStringWidthFloat (text);
    // The left and right flags align to the box's edges, and anything else centres: width 30 in a
    // box at x 10, width 50, starts at 20. The vertical flags work the same way with the font
    // height, and the baseline is that top plus the ascent.
    const float left = j.testFlags (juce::Justification::left)    ? (float) box.getX()
                       : j.testFlags (juce::Justification::right) ? (float) box.getRight() - width
                                                                  : (float) box.getX() + ((float) box.getWidth() - width) * 0.5f;
    const float top = j.testFlags (juce::Justification::top)      ? (float) box.getY()
                      : j.testFlags (juce::Justification::bottom) ? (float) box.getBottom() - font.getHeight()
                                                                  : (float) box.getY() + ((float) box.getHeight() - font.getHeight()) * 0.5f;
    return { left, top + font.getAscent() };
}

// Pieces about two pixels long along a path given as points, each widened by half the width.
std::vector<juce::Rectangle<int>> alongPoints (const std::vector<juce::Point<float>>& points, float width)
{
    std::vector<juce::Rectangle<int>> pieces;
    const float half = width * 0.5f;
    // Each pair of consecutive points gives the box spanning them, widened on every side by half
    // the width and snapped to pixels; fewer than two points give nothing.
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto piece = juce::Rectangle<float> (points[i - 1], points[i]).expanded (half);
        if (const auto pixels = pixelsOf (piece); ! pixels.isEmpty())
            pieces.push_back (pixels);
    }
    return pieces;
}
} // namespace

// An outline edge darkens the pixel it reaches into by more than a sliver.
int firstPixel (float edge) { return (int) std::floor (edge + 0.15f); }
// The end is exclusive: a right edge at 5.1 gives 5, leaving out the pixel it barely enters, while
// 5.2 gives 6.
int endPixel (float edge) { return (int) std::ceil (edge - 0.15f); }

juce::Rectangle<float> glyphOutline (const juce::Font& font, juce::juce_wchar c)
{
    const auto g = glyphInk (font, c);
    return { g.left, g.top, g.right - g.left, g.bottom - g.top };
}

juce::Rectangle<int> pixelsOf (juce::Rectangle<float> ink)
{
    if (ink.isEmpty())
        return {};
    return juce::Rectangle<int>::leftTopRightBottom (firstPixel (ink.getX()), firstPixel (ink.getY()), endPixel (ink.getRight()),
                                                     endPixel (ink.getBottom()));
}

// The larger of the horizontal and vertical gaps: 0 when the boxes touch, negative when they
// overlap on both axes. For example, a ends at x 10 and b starts at 13 while overlapping in y,
// giving 3.
int paperBetween (const juce::Rectangle<int>& a, const juce::Rectangle<int>& b)
{
    const int across = juce::jmax (b.getX() - a.getRight(), a.getX() - b.getRight());
    const int down = juce::jmax (b.getY() - a.getBottom(), a.getY() - b.getBottom());
    return juce::jmax (across, down);
}

// True when the boxes are at least `across` apart horizontally or at least `down` apart
// vertically; one axis is enough.
bool keepsPaper (const juce::Rectangle<int>& a, const juce::Rectangle<int>& b, int across, int down)
{
    return juce::jmax (b.getX() - a.getRight(), a.getX() - b.getRight()) >= across
           || juce::jmax (b.getY() - a.getBottom(), a.getY() - b.getBottom()) >= down;
}

int paperBetween (const std::vector<juce::Rectangle<int>>& a, const std::vector<juce::Rectangle<int>>& b)
{
    // The least gap between any box of a and any box of b; if either list is empty, the result
    // stays at the int maximum.
    int least = std::numeric_limits<int>::max();
    for (const auto& ra : a)
        for (const auto& rb : b)
            least = juce::jmin (least, paperBetween (ra, rb));
    return least;
}

std::vector<juce::Rectangle<float>> glyphInks (const juce::Font& font, const juce::String& text, float left, float baseline)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);
    const float scale = font.getHorizontalScale();
    std::vector<juce::Rectangle<float>> inks;
    int i = 0;
    // Stops at whichever runs out first, the text or the glyph positions; each character's offset
    // places its scale-1 outline, stretched by the font's horizontal scale.
    for (auto c = text.getCharPointer(); ! c.isEmpty() && i < glyphs.size(); ++i)
    {
        const auto g = glyphInk (font, c.getAndAdvance());
        if (g.right <= g.left)
            continue;
        // The x is scaled by the horizontal scale and the y is not; outline tops are relative to
        // the baseline, negative above it.
        inks.emplace_back (left + offsets[i] + g.left * scale, baseline + g.top, (g.right - g.left) * scale, g.bottom - g.top);
    }
    return inks;
}

juce::Rectangle<float> runInk (const juce::Font& font, const juce::String& text, float left, float baseline)
{
    juce::Rectangle<float> ink;
    for (const auto& one : glyphInks (font, text, left, baseline))
        ink = ink.isEmpty() ? one : ink.getUnion (one);
    return ink;
}

juce::Rectangle<int> textInk (const juce::Font& font, const juce::String& text, juce::Rectangle<int> box, juce::Justification j)
{
    const auto origin = textOrigin (font, text, box, j);
    return pixelsOf (runInk (font, text, origin.x, origin.y));
}

int textBaseline (const juce::Font& font, const juce::String& text, juce::Rectangle<int> box, juce::Justification j)
{
    return juce::roundToInt (textOrigin (font, text, box, j).y);
}

std::vector<juce::Rectangle<int>> textGlyphInks (const juce::Font& font, const juce::String& text, juce::Rectangle<int> box,
                                                 juce::Justification j)
{
    const auto origin = textOrigin (font, text, box, j);
    std::vector<juce::Rectangle<int>> inks;
    for (const auto& one : glyphInks (font, text, origin.x, origin.y))
        inks.push_back (pixelsOf (one));
    return inks;
}

std::vector<juce::Rectangle<int>> strokeInk (float x1, float y1, float x2, float y2, float width)
{
    // The stroke's ends are square, cut across at its end points.
    const int steps = juce::jmax (1, (int) std::ceil (std::hypot (x2 - x1, y2 - y1) / 2.0f));
    std::vector<juce::Point<float>> points;
    for (int i = 0; i <= steps; ++i)
    {
        const float t = (float) i / (float) steps;
        points.emplace_back (x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
    }
    return alongPoints (points, width);
}

std::vector<juce::Rectangle<int>> halfEllipseInk (float cx, float cy, float rx, float ry, bool upper)
{
    if (rx <= 0.0f || ry <= 0.0f)
        return {};
    // About one step per 2 px of the half circumference, with at least 4: rx 10 gives 16. Angles 0
    // to pi run from the left end, over the top or bottom, to the right end, drawn 1 px wide.
    const int steps = juce::jmax (4, (int) std::ceil (juce::MathConstants<float>::pi * rx / 2.0f));
    std::vector<juce::Point<float>> points;
    for (int i = 0; i <= steps; ++i)
    {
        const float a = juce::MathConstants<float>::pi * (float) i / (float) steps;
        points.emplace_back (cx - rx * std::cos (a), upper ? cy - ry * std::sin (a) : cy + ry * std::sin (a));
    }
    return alongPoints (points, 1.0f);
}

std::vector<juce::Rectangle<int>> pathInk (const juce::Path& path, float width)
{
    // Each sub-path flattened into pieces about two pixels long.
    std::vector<juce::Rectangle<int>> pieces;
    std::vector<juce::Point<float>> points;
    const auto flush = [&] {
        const auto more = alongPoints (points, width);
        pieces.insert (pieces.end(), more.begin(), more.end());
        points.clear();
    };
    // Flattened to within 0.25. A segment whose start does not meet the last point begins a new
    // run, so separate sub-paths are not joined by a box across the gap.
    for (juce::PathFlatteningIterator i (path, {}, 0.25f); i.next();)
    {
        if (points.empty() || points.back() != juce::Point<float> (i.x1, i.y1))
        {
            flush();
            points.emplace_back (i.x1, i.y1);
        }
        const juce::Point<float> from (i.x1, i.y1), to (i.x2, i.y2);
        const int steps = juce::jmax (1, (int) std::ceil (from.getDistanceFrom (to) / 2.0f));
        for (int k = 1; k <= steps; ++k)
            points.push_back (from + (to - from) * ((float) k / (float) steps));
    }
    flush();
    return pieces;
}

std::vector<juce::Rectangle<int>> imageInk (const juce::Image& image, int x, int y)
{
    std::vector<juce::Rectangle<int>> runs;
    if (! image.isValid())
        return runs;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // A pixel counts as inked at alpha 0x40 or more.
    const auto inked = [&] (int c, int row) { return pixels.getPixelColour (c, row).getAlpha() >= 0x40; };
    for (int row = 0; row < image.getHeight(); ++row)
        for (int col = 0; col < image.getWidth();)
        {
            if (! inked (col, row))
            {
                ++col;
                continue;
            }
            int end = col + 1;
            while (end < image.getWidth() && inked (end, row))
                ++end;
            // Each run of inked pixels in a row becomes one box, 1 px high, offset by the image's
            // position.
            runs.emplace_back (x + col, y + row, end - col, 1);
            col = end;
        }
    return runs;
}
} // namespace VKTabInk

//==============================================================================
juce::Rectangle<int> VKTabInkPainter::Item::bounds() const
{
    // The union of the item's ink boxes, empty when it has none; whyTaller compares the tops of
    // these.
    juce::Rectangle<int> all;
    for (const auto& r : ink)
        all = all.isEmpty() ? r : all.getUnion (r);
    return all;
}

void VKTabInkPainter::mark (const VKTabMark& m)
{
    // A mark of kind none stops recording, so what follows belongs to no item until the next real
    // mark.
    recording = m.kind != VKTabMark::none;
    if (recording)
        items.push_back ({ m, {}, {}, {} });
}

void VKTabInkPainter::add (const std::vector<juce::Rectangle<int>>& ink)
{
    if (! recording)
        return;
    // items.back() exists, because recording is only true after mark pushed an item.
    auto& item = items.back();
    for (auto& r : ink)
        if (! r.isEmpty())
            item.ink.push_back (r);
}

void VKTabInkPainter::fillRect (int x, int y, int w, int h)
{
    if (! recording || w <= 0 || h <= 0)
        return;
    // A box in a shade near the paper's hides what lies behind it; it darkens nothing.
    const bool paper = juce::jmin (colour.getRed(), colour.getGreen(), colour.getBlue()) >= 0xb4 || colour.getAlpha() < 0x40;
    if (paper)
        items.back().shade.emplace_back (x, y, w, h);
    else
        add ({ { x, y, w, h } });
}

void VKTabInkPainter::fillTriangle (float x1, float y1, float x2, float y2, float x3, float y3)
{
    // The box around all three corners (a union with the empty box at one corner would leave it out).
    const float left = juce::jmin (x1, x2, x3), top = juce::jmin (y1, y2, y3);
    add ({ VKTabInk::pixelsOf (juce::Rectangle<float>::leftTopRightBottom (left, top, juce::jmax (x1, x2, x3), juce::jmax (y1, y2, y3))) });
}

void VKTabInkPainter::line (float x1, float y1, float x2, float y2, float width)
{
    add (VKTabInk::strokeInk (x1, y1, x2, y2, width));
}

void VKTabInkPainter::text (const juce::String& s, int x, int y, int w, int h, juce::Justification j)
{
    add (VKTabInk::textGlyphInks (font, s, { x, y, w, h }, j));
    // The baseline is recorded only while recording, so each baseline belongs to the item that
    // drew its text.
    if (recording)
        items.back().baselines.push_back (VKTabInk::textBaseline (font, s, { x, y, w, h }, j));
}

void VKTabInkPainter::textInRows (const juce::String& s, int x, int y, int w, int h, juce::Justification j, int top, int bottom)
{
    auto inks = VKTabInk::textGlyphInks (font, s, { x, y, w, h }, j);
    for (auto& r : inks)
        r = r.getIntersection ({ r.getX(), top, r.getWidth(), bottom - top });
    add (inks);
    if (recording)
        items.back().baselines.push_back (VKTabInk::textBaseline (font, s, { x, y, w, h }, j));
}

void VKTabInkPainter::halfEllipse (float cx, float cy, float rx, float ry, bool upper)
{
    add (VKTabInk::halfEllipseInk (cx, cy, rx, ry, upper));
}

void VKTabInkPainter::strokePath (const juce::Path& path, float width)
{
    add (VKTabInk::pathInk (path, width));
}

void VKTabInkPainter::image (const juce::Image& picture, int x, int y)
{
    add (VKTabInk::imageInk (picture, x, y));
}
