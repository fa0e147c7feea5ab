#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <tuple>
#include <vector>

// One item the tablature strip draws, as the layout check names it: what it is, the measure, beat
// (0-based) and string (1 = the top line; 0: none) it belongs to, and its text where it has one.
struct VKTabMark
{
    enum Kind
    {
        none,
        number,        // a fret number
        grace,         // a grace note's fret
        trillFret,     // a trill's fret beside its note
        bendArrow,
        bendLabel,     // a bend's amount: "Full", whole tones, a fraction
        slide,         // a slide's stroke, out of or into a number or between two
        tie,
        hammer,        // a hammer-on or pull-off arc
        tremolo,       // tremolo-picking slashes
        letRing,
        strum,         // a strum's arrow beside the chord
        trill,         // the "tr" sign
        accent,        // accent, fade-in or staccato
        whammy,        // a whammy bar's sign and amount
        label,         // a technique or span label ("PM", "LS", "H", "SI" ...)
        vibrato,
        chordName,
        beatText,
        rest,
        barline,       // a measure's bar lines
        timeSignature, // its time signature's digits
        repeatDots,    // the dots of a repeat's opening or closing bar
        ending,        // an alternative ending's bracket, over the whole measure
        endingNumber,  // its numbers ("1.", "2.")
        measureNumber,
        marker,        // a section marker's flag, where its name is not shown
        markerName,    // a section marker's name with its flag
        repeatCount,   // a closing repeat's count ("3x")
        feelSign,      // the triplet-feel sign where the feel changes
        stringLine     // one of the nine string lines, the length of the strip
    };
    Kind kind = none;
    int measure = -1, beat = -1, string = 0;
    juce::String what;
    // Drawn between this beat and an earlier one (a tie, a hammer arc, a legato slide and its
    // label): it does not move with the beat alone.
    bool between = false;

    static const char* nameOf (Kind);
    // Texts that read as words (labels, names, amounts, numbers over the staff, the triplet-feel
    // sign): they keep more room from each other and from fret digits.
    bool isWord() const;
    // Digits inside the staff: fret numbers, graces, trill frets.
    bool isDigits() const { return kind == number || kind == grace || kind == trillFret; }
    // Marks above the staff that the strip's layout may lift to a row of their own, higher than
    // their usual one, where they would touch another, in the order they are given rows: marker
    // names (beside the measure number), triplet-feel signs (beside the marker name), whammy signs
    // (on the row over the top string's numbers), labels, the trill sign, vibrato waves, chord
    // names, beat texts.
    static int liftOrder (Kind);
    bool isLiftable() const { return liftOrder (kind) >= 0; }
    // The row over the staff (VKTabLifts::baselineOf) a liftable mark stands on unless lifted.
    static int homeRow (Kind);
    // Drawn for a measure, not for one of its beats (bar lines, numbers, markers, endings, repeats,
    // the triplet-feel sign).
    bool ofMeasure() const { return beat < 0 && kind != stringLine; }
};

// What the strip's layout lifted (in pixels upwards), each mark by its beat, kind, string and
// whether it stands between two beats; and the rows the strip adds at its top for them.
//
// The words over the staff stand on rows: row 0, two rows of paper over the top string's numbers,
// holds the measure numbers, marker names, accents and whammy signs; row 1, two rows over it, the
// labels, bend amounts, ending numbers and repeat counts (an ending's bracket line runs a row over
// their capitals, as over its numbers); row 2 the chord names and beat texts, their descenders 2
// rows over the bracket line; the rows above lie 14 pixels apart, room for a text's descenders and
// 2 rows of paper. A mark is lifted from its row to a higher one, never by part of a row, so the
// names and texts of a row share a baseline.
struct VKTabLifts
{
    using Key = std::tuple<int, int, int, int, bool>;
    // How far each lifted mark is lifted, in pixels (whole rows: liftBy).
    std::map<Key, int> pixels;
    int headroom = 0;
    // What each lift stands over: the mark that kept it from a lower row.
    std::map<Key, VKTabMark> over;

    static constexpr int rowPitch = 14;
    static constexpr int baselineOf (int row)
    {
        return row <= 0 ? 37 : row == 1 ? 26 : 10 - rowPitch * (row - 2);
    }
    // The lift that takes a mark from its home row `home` up `rows` rows.
    static constexpr int liftBy (int home, int rows) { return baselineOf (home) - baselineOf (home + rows); }
    // The rows a lift of `pixels` takes a mark up from its home row (the fewest that reach it).
    static int rowsIn (int home, int pixels)
    {
        int rows = 0;
        while (rows < 16 && liftBy (home, rows) < pixels)
            ++rows;
        return rows;
    }
    // Whether a baseline is one of the rows'.
    static bool isRowBaseline (int baseline)
    {
        for (int row = 0; baselineOf (row) >= baseline; ++row)
            if (baselineOf (row) == baseline)
                return true;
        return false;
    }

    static Key keyOf (const VKTabMark& m) { return { m.measure, m.beat, (int) m.kind, m.string, m.between }; }
    int liftOf (const VKTabMark& m) const
    {
        const auto found = pixels.find (keyOf (m));
        return found != pixels.end() ? found->second : 0;
    }
};

// The handful of drawing operations the tablature strip and the fretboard indicators use, so the
// same drawing code paints into a juce::Graphics or into a list of operations that tests read
// back with exact coordinates.
class VKTabPainter
{
public:
    virtual ~VKTabPainter() = default;

    // What the operations from here on draw, until the next mark (VKTabMark::none: nothing the
    // layout check looks at). Painting ignores it.
    virtual void mark (const VKTabMark&) {}

    virtual void setColour (juce::Colour) = 0;
    virtual void setFont (const juce::Font&) = 0;
    // A filled rectangle; nothing for an empty one.
    virtual void fillRect (int x, int y, int w, int h) = 0;
    // A one-pixel frame inside the rectangle.
    virtual void outlineRect (int x, int y, int w, int h) = 0;
    virtual void fillTriangle (float x1, float y1, float x2, float y2, float x3, float y3) = 0;
    // A straight segment of the given width.
    virtual void line (float x1, float y1, float x2, float y2, float width) = 0;
    // Text in a box with a justification, never abbreviated.
    virtual void text (const juce::String&, int x, int y, int w, int h, juce::Justification) = 0;
    // The same, showing only the rows from top to bottom (exclusive): what a glyph's rounding
    // reaches beyond them is cut off.
    virtual void textInRows (const juce::String& s, int x, int y, int w, int h, juce::Justification j, int /*top*/, int /*bottom*/)
    {
        text (s, x, y, w, h, j);
    }
    // Half of the ellipse centred at (cx, cy): the upper half (over its top) or the lower one.
    virtual void halfEllipse (float cx, float cy, float rx, float ry, bool upper) = 0;
    // A path stroked with the given width (a bend's curve).
    virtual void strokePath (const juce::Path& path, float width) = 0;
    virtual void image (const juce::Image&, int x, int y) = 0;

    // Helpers in terms of the above.
    // A one-pixel vertical line from y1 (inclusive) to y2 (exclusive).
    void vline (int x, int y1, int y2) { fillRect (x, y1, 1, y2 - y1); }
    // A horizontal dashed line at y from x1 to x2: dashes `dash` long, gaps `gap`, the last dash
    // cut at x2; a line shorter than 0.1 pixel draws nothing.
    void dashedLine (float x1, float x2, float y, float dash, float gap, float width);
    // A vertical dashed line a pixel wide at x, from y1 up to y2 (y2 < y1), starting with a dash.
    void dashedVertical (float x, float y1, float y2, float dash, float gap);
    // The path of halfEllipse: empty for no radius.
    static juce::Path halfEllipsePath (float cx, float cy, float rx, float ry, bool upper);
};

// Paints into a juce::Graphics.
class VKGraphicsPainter : public VKTabPainter
{
public:
    explicit VKGraphicsPainter (juce::Graphics& graphics) : g (graphics) {}

    void setColour (juce::Colour c) override { g.setColour (c); }
    void setFont (const juce::Font& f) override { g.setFont (f); }
    void fillRect (int x, int y, int w, int h) override;
    void outlineRect (int x, int y, int w, int h) override;
    void fillTriangle (float x1, float y1, float x2, float y2, float x3, float y3) override;
    void line (float x1, float y1, float x2, float y2, float width) override;
    void text (const juce::String&, int x, int y, int w, int h, juce::Justification) override;
    void textInRows (const juce::String&, int x, int y, int w, int h, juce::Justification, int top, int bottom) override;
    void halfEllipse (float cx, float cy, float rx, float ry, bool upper) override;
    void strokePath (const juce::Path& path, float width) override;
    void image (const juce::Image&, int x, int y) override;

private:
    juce::Graphics& g;
};

// Passes every operation on to another painter, moved up by `lift` pixels.
class VKLiftedPainter : public VKTabPainter
{
public:
    explicit VKLiftedPainter (VKTabPainter& painter) : out (painter) {}

    int lift = 0;

    void mark (const VKTabMark& m) override { out.mark (m); }
    void setColour (juce::Colour c) override { out.setColour (c); }
    void setFont (const juce::Font& f) override { out.setFont (f); }
    void fillRect (int x, int y, int w, int h) override { out.fillRect (x, y - lift, w, h); }
    void outlineRect (int x, int y, int w, int h) override { out.outlineRect (x, y - lift, w, h); }
    void fillTriangle (float x1, float y1, float x2, float y2, float x3, float y3) override
    {
        const auto d = (float) lift;
        out.fillTriangle (x1, y1 - d, x2, y2 - d, x3, y3 - d);
    }
    void line (float x1, float y1, float x2, float y2, float width) override
    {
        out.line (x1, y1 - (float) lift, x2, y2 - (float) lift, width);
    }
    void text (const juce::String& s, int x, int y, int w, int h, juce::Justification j) override { out.text (s, x, y - lift, w, h, j); }
    void textInRows (const juce::String& s, int x, int y, int w, int h, juce::Justification j, int top, int bottom) override
    {
        out.textInRows (s, x, y - lift, w, h, j, top - lift, bottom - lift);
    }
    void halfEllipse (float cx, float cy, float rx, float ry, bool upper) override { out.halfEllipse (cx, cy - (float) lift, rx, ry, upper); }
    void strokePath (const juce::Path& path, float width) override
    {
        auto moved = path;
        moved.applyTransform (juce::AffineTransform::translation (0.0f, (float) -lift));
        out.strokePath (moved, width);
    }
    void image (const juce::Image& i, int x, int y) override { out.image (i, x, y - lift); }

private:
    VKTabPainter& out;
};

// Keeps every operation, with the colour and font in force, for tests.
class VKRecordingPainter : public VKTabPainter
{
public:
    enum Kind
    {
        rect,
        outline,
        triangle,
        segment,
        label,
        arc,
        curve,
        picture
    };

    struct Op
    {
        Kind kind = rect;
        float x = 0, y = 0, w = 0, h = 0;   // segment: (x, y)-(w, h); arc: centre and radii; curve: its bounds
        juce::String text;                  // label text; arc: "upper" or "lower"
        juce::Justification justification { juce::Justification::left };
        juce::Colour colour;
        juce::String fontName;
        float fontHeight = 0;
        float fontHorizontalScale = 1;
    };

    void setColour (juce::Colour c) override { colour = c; }
    void setFont (const juce::Font& f) override { font = f; }
    void fillRect (int x, int y, int w, int h) override;
    void outlineRect (int x, int y, int w, int h) override;
    void fillTriangle (float x1, float y1, float x2, float y2, float x3, float y3) override;
    void line (float x1, float y1, float x2, float y2, float width) override;
    void text (const juce::String&, int x, int y, int w, int h, juce::Justification) override;
    void halfEllipse (float cx, float cy, float rx, float ry, bool upper) override;
    void strokePath (const juce::Path& path, float width) override;
    void image (const juce::Image&, int x, int y) override;

    // The labels with this text, in drawing order.
    std::vector<Op> labels (const juce::String& text) const;
    // The filled rectangles exactly matching these bounds.
    std::vector<Op> rects (int x, int y, int w, int h) const;
    bool hasRect (int x, int y, int w, int h) const { return ! rects (x, y, w, h).empty(); }
    std::vector<Op> ofKind (Kind kind) const;

    std::vector<Op> ops;

private:
    Op make (Kind kind) const;

    juce::Colour colour;
    juce::Font font;
};
