#pragma once

#include "gui/tab/VKTabPainter.h"

#include <vector>

// The pixels what the tablature strip draws darkens: a text's glyph outlines (not its box), a
// stroke's or an arc's path widened by its line width. The strip places its marks by them, and
// the layout check compares them.
namespace VKTabInk
{
// The pixels an outline reaching to these edges darkens by more than a sliver.
juce::Rectangle<int> pixelsOf (juce::Rectangle<float> ink);
int firstPixel (float edge);
int endPixel (float edge);
// One character's outline in a font at horizontal scale 1, from its origin on the baseline.
juce::Rectangle<float> glyphOutline (const juce::Font& font, juce::juce_wchar c);
// The rows or columns of paper between two inks, whichever is more (negative: they overlap).
int paperBetween (const juce::Rectangle<int>& a, const juce::Rectangle<int>& b);
// Whether two inks keep at least `across` columns of paper side by side or `down` rows one over
// the other.
bool keepsPaper (const juce::Rectangle<int>& a, const juce::Rectangle<int>& b, int across, int down);
// The least paper between any of the rectangles of one ink and any of the other's.
int paperBetween (const std::vector<juce::Rectangle<int>>& a, const std::vector<juce::Rectangle<int>>& b);

// The outline of a line of text whose first character starts at `left`, on `baseline`.
juce::Rectangle<float> runInk (const juce::Font& font, const juce::String& text, float left, float baseline);
// The same, one rectangle per character that has an outline.
std::vector<juce::Rectangle<float>> glyphInks (const juce::Font& font, const juce::String& text, float left, float baseline);
// A text drawn into a box as the painter draws it: the line's advance placed by the horizontal
// justification, the font's height centred in the box (or at its top).
juce::Rectangle<int> textInk (const juce::Font& font, const juce::String& text, juce::Rectangle<int> box, juce::Justification j);
// The row a text drawn into a box stands on (its baseline, in whole pixels as its glyphs are drawn).
int textBaseline (const juce::Font& font, const juce::String& text, juce::Rectangle<int> box, juce::Justification j);
std::vector<juce::Rectangle<int>> textGlyphInks (const juce::Font& font, const juce::String& text, juce::Rectangle<int> box,
                                                 juce::Justification j);
// A straight stroke of a width, as short pieces along it (a slanted stroke darkens no square).
std::vector<juce::Rectangle<int>> strokeInk (float x1, float y1, float x2, float y2, float width);
// Half an ellipse stroked one pixel wide, as short pieces along it.
std::vector<juce::Rectangle<int>> halfEllipseInk (float cx, float cy, float rx, float ry, bool upper);
// A path stroked with a width, as short pieces along it.
std::vector<juce::Rectangle<int>> pathInk (const juce::Path& path, float width);
// The pixels of a picture drawn at (x, y) that are more than faintly covered, as runs along its rows.
std::vector<juce::Rectangle<int>> imageInk (const juce::Image& image, int x, int y);
} // namespace VKTabInk

// Paints nothing: keeps, for each item the drawing announces (VKTabPainter::mark), the pixels its
// operations darken and the pixels its paper-coloured boxes cover. What is drawn outside an item
// (string lines, stems, beams, the highlight) is not kept.
class VKTabInkPainter : public VKTabPainter
{
public:
    struct Item
    {
        VKTabMark mark;
        std::vector<juce::Rectangle<int>> ink;
        std::vector<juce::Rectangle<int>> shade;
        // The baselines of the texts it draws.
        std::vector<int> baselines;
        juce::Rectangle<int> bounds() const;
    };

    void mark (const VKTabMark& m) override;
    void setColour (juce::Colour c) override { colour = c; }
    void setFont (const juce::Font& f) override { font = f; }
    void fillRect (int x, int y, int w, int h) override;
    void outlineRect (int, int, int, int) override {}
    void fillTriangle (float x1, float y1, float x2, float y2, float x3, float y3) override;
    void line (float x1, float y1, float x2, float y2, float width) override;
    void text (const juce::String&, int x, int y, int w, int h, juce::Justification) override;
    void textInRows (const juce::String&, int x, int y, int w, int h, juce::Justification, int top, int bottom) override;
    void halfEllipse (float cx, float cy, float rx, float ry, bool upper) override;
    void strokePath (const juce::Path& path, float width) override;
    void image (const juce::Image&, int x, int y) override;

    std::vector<Item> items;

private:
    void add (const std::vector<juce::Rectangle<int>>& ink);
    bool recording = false;
    juce::Colour colour;
    juce::Font font;
};
