/*
 * Gives the tablature marks their readable names, word status and lift rows, and implements the
 * three painters declared with them. VKGraphicsPainter forwards each operation to a
 * juce::Graphics. VKRecordingPainter instead appends one Op per operation to `ops`, tagged with
 * the colour and font last set, so tests can query them afterwards by kind, text or exact
 * rectangle. The dashed-line helpers and halfEllipsePath are built only on the virtual operations,
 * so they draw the same way through either painter.
 */
#include "gui/tab/VKTabPainter.h"

// The name the layout check prints for a kind; a value outside the enum falls through the switch
// to "item".
const char* VKTabMark::nameOf (Kind kind)
{
    switch (kind)
    {
        case none: return "nothing";
        case number: return "number";
        case grace: return "grace";
        case trillFret: return "trill fret";
        case bendArrow: return "bend arrow";
        case bendLabel: return "bend label";
        case slide: return "slide";
        case tie: return "tie";
        case hammer: return "hammer arc";
        case tremolo: return "tremolo";
        case letRing: return "let ring";
        case strum: return "strum";
        case trill: return "trill";
        case accent: return "accent";
        case whammy: return "whammy";
        case label: return "label";
        case vibrato: return "vibrato";
        case chordName: return "chord name";
        case beatText: return "text";
        case rest: return "rest";
        case barline: return "barline";
        case timeSignature: return "time signature";
        case repeatDots: return "repeat dots";
        case ending: return "ending";
        case endingNumber: return "ending number";
        case measureNumber: return "measure number";
        case marker: return "marker";
        case markerName: return "marker name";
        case repeatCount: return "repeat count";
        case feelSign: return "triplet-feel sign";
        case stringLine: return "string line";
    }
    return "item";
}

// Ten text kinds count as words; paperNeeded gives them wider gaps from each other and from fret
// digits.
bool VKTabMark::isWord() const
{
    return kind == bendLabel || kind == label || kind == chordName || kind == beatText || kind == markerName || kind == measureNumber
           || kind == whammy || kind == endingNumber || kind == repeatCount || kind == feelSign;
}

// Any kind not listed returns -1, which makes isLiftable false for it.
int VKTabMark::liftOrder (Kind kind)
{
    switch (kind)
    {
        case markerName: return 0;
        case feelSign: return 1;
        case whammy: return 2;
        case label: return 3;
        case trill: return 4;
        case vibrato: return 5;
        case chordName: return 6;
        case beatText: return 7;
        default: return -1;
    }
}

// Kinds with no home row, liftable or not, default to row 0.
int VKTabMark::homeRow (Kind kind)
{
    switch (kind)
    {
        case markerName:
        case whammy: return 0;
        case feelSign:
        case label:
        case trill:
        case vibrato: return 1;
        case chordName:
        case beatText: return 2;
        default: return 0;
    }
}

// Each dash starts dash + gap after the last, and the final one is clipped to x2. For example, x1
// = 0, x2 = 10, dash 3, gap 2 draws 0–3 and 5–8, then stops because x reaches 10.
void VKTabPainter::dashedLine (float x1, float x2, float y, float dash, float gap, float width)
{
    if (x2 - x1 < 0.1f)
        return;
    for (float x = x1; x < x2; x += dash + gap)
        line (x, y, juce::jmin (x + dash, x2), y, width);
}

// Walks upwards, so nothing is drawn unless y1 > y2. For example, y1 = 20, y2 = 10, dash 4, gap 2
// draws 20–16 and 14–10, with the last dash clamped at y2.
void VKTabPainter::dashedVertical (float x, float y1, float y2, float dash, float gap)
{
    for (float y = y1; y > y2; y -= dash + gap)
        line (x, y, x, juce::jmax (y - dash, y2), 1.0f);
}

//==============================================================================
void VKGraphicsPainter::fillRect (int x, int y, int w, int h)
{
    // Skips empty rectangles, as the base class contract requires.
    if (w > 0 && h > 0)
        g.fillRect (x, y, w, h);
}

// With a thickness of 1, drawRect draws its frame inside the given bounds.
void VKGraphicsPainter::outlineRect (int x, int y, int w, int h)
{
    g.drawRect (x, y, w, h, 1);
}

void VKGraphicsPainter::fillTriangle (float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    g.fillPath (p);
}

void VKGraphicsPainter::line (float x1, float y1, float x2, float y2, float width)
{
    g.drawLine (x1, y1, x2, y2, width);
}

void VKGraphicsPainter::text (const juce::String& s, int x, int y, int w, int h, juce::Justification j)
{
    g.drawText (s, x, y, w, h, j, false);
}

void VKGraphicsPainter::textInRows (const juce::String& s, int x, int y, int w, int h, juce::Justification j, int top, int bottom)
{
    // The saved state restores the clip when this call returns, so later drawing is not cut to
    // these rows.
    juce::Graphics::ScopedSaveState state (g);
    // Only the rows from top to bottom (exclusive) stay drawable; the text keeps its full box for
    // justification.
    g.reduceClipRegion (x, top, w, bottom - top);
    g.drawText (s, x, y, w, h, j, false);
}

juce::Path VKTabPainter::halfEllipsePath (float cx, float cy, float rx, float ry, bool upper)
{
    juce::Path p;
    // A zero or negative radius gives an empty path, which the halfEllipse implementations then
    // skip.
    if (rx <= 0.0f || ry <= 0.0f)
        return p;
    // Angles run clockwise from 12 o'clock: the upper half from 9 over 12 to 3 o'clock, the
    // lower one from 3 under 6 to 9 o'clock.
    const float half = juce::MathConstants<float>::halfPi;
    if (upper)
        p.addCentredArc (cx, cy, rx, ry, 0.0f, -half, half, true);
    else
        p.addCentredArc (cx, cy, rx, ry, 0.0f, half, 3.0f * half, true);
    return p;
}

void VKGraphicsPainter::halfEllipse (float cx, float cy, float rx, float ry, bool upper)
{
    // Stroked one pixel wide, matching halfEllipseInk's assumption.
    if (const auto p = halfEllipsePath (cx, cy, rx, ry, upper); ! p.isEmpty())
        g.strokePath (p, juce::PathStrokeType (1.0f));
}

void VKGraphicsPainter::strokePath (const juce::Path& path, float width)
{
    g.strokePath (path, juce::PathStrokeType (width));
}

void VKGraphicsPainter::image (const juce::Image& img, int x, int y)
{
    if (img.isValid())
        g.drawImageAt (img, x, y);
}

//==============================================================================
VKRecordingPainter::Op VKRecordingPainter::make (Kind kind) const
{
    // Takes a snapshot of the colour and font in force, so setColour and setFont must be called
    // before the operation they apply to.
    Op op;
    op.kind = kind;
    op.colour = colour;
    op.fontName = font.getTypefaceName();
    op.fontHeight = font.getHeight();
    op.fontHorizontalScale = font.getHorizontalScale();
    return op;
}

void VKRecordingPainter::fillRect (int x, int y, int w, int h)
{
    // Empty rectangles leave no op, matching what VKGraphicsPainter draws.
    if (w <= 0 || h <= 0)
        return;
    auto op = make (rect);
    op.x = (float) x, op.y = (float) y, op.w = (float) w, op.h = (float) h;
    ops.push_back (op);
}

void VKRecordingPainter::outlineRect (int x, int y, int w, int h)
{
    auto op = make (outline);
    op.x = (float) x, op.y = (float) y, op.w = (float) w, op.h = (float) h;
    ops.push_back (op);
}

void VKRecordingPainter::fillTriangle (float x1, float y1, float x2, float y2, float x3, float y3)
{
    auto op = make (triangle);
    op.x = x1, op.y = y1, op.w = x2, op.h = y2;
    // Op holds only four floats, so the third vertex is stored as text "x3,y3".
    op.text = juce::String (x3) + "," + juce::String (y3);
    ops.push_back (op);
}

// The width is not recorded; only the two end points are kept.
void VKRecordingPainter::line (float x1, float y1, float x2, float y2, float)
{
    auto op = make (segment);
    op.x = x1, op.y = y1, op.w = x2, op.h = y2;
    ops.push_back (op);
}

void VKRecordingPainter::text (const juce::String& s, int x, int y, int w, int h, juce::Justification j)
{
    auto op = make (label);
    op.x = (float) x, op.y = (float) y, op.w = (float) w, op.h = (float) h;
    op.text = s;
    op.justification = j;
    ops.push_back (op);
}

void VKRecordingPainter::halfEllipse (float cx, float cy, float rx, float ry, bool upper)
{
    auto op = make (arc);
    op.x = cx, op.y = cy, op.w = rx, op.h = ry;
    op.text = upper ? "upper" : "lower";
    ops.push_back (op);
}

void VKRecordingPainter::strokePath (const juce::Path& path, float)
{
    auto op = make (curve);
    // Only the path's bounding box is kept, not its shape or width.
    const auto b = path.getBounds();
    op.x = b.getX(), op.y = b.getY(), op.w = b.getWidth(), op.h = b.getHeight();
    ops.push_back (op);
}

void VKRecordingPainter::image (const juce::Image& img, int x, int y)
{
    auto op = make (picture);
    // Keeps the image's size so tests can check where it lands.
    op.x = (float) x, op.y = (float) y, op.w = (float) img.getWidth(), op.h = (float) img.getHeight();
    ops.push_back (op);
}

// Ops are appended as they are drawn, so matches come back in drawing order.
std::vector<VKRecordingPainter::Op> VKRecordingPainter::labels (const juce::String& s) const
{
    std::vector<Op> found;
    for (const auto& op : ops)
        if (op.kind == label && op.text == s)
            found.push_back (op);
    return found;
}

// The stored floats came from ints in fillRect, so the truncating casts compare exactly.
std::vector<VKRecordingPainter::Op> VKRecordingPainter::rects (int x, int y, int w, int h) const
{
    std::vector<Op> found;
    for (const auto& op : ops)
        if (op.kind == rect && (int) op.x == x && (int) op.y == y && (int) op.w == w && (int) op.h == h)
            found.push_back (op);
    return found;
}

std::vector<VKRecordingPainter::Op> VKRecordingPainter::ofKind (Kind kind) const
{
    std::vector<Op> found;
    for (const auto& op : ops)
        if (op.kind == kind)
            found.push_back (op);
    return found;
}
