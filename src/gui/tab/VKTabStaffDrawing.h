#pragma once

#include "gui/tab/VKTabPainter.h"
#include "tab/VKTabSong.h"

#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// Draws one track of a song as a strip of tablature: string lines, bars, markers, repeats,
// endings, measure numbers, time signatures, every beat with its fret numbers, rhythm and effect
// signs, the effect spans, beams, tuplets and the triplet-feel signs. All positions come from the
// readers' layout (measure and beat x, the track's width); nothing is laid out here, except that
// the marks beside a number (grace frets, bend signs, slides, tremolo slashes, strum arrows) give
// way to the numbers and marks of their beat: they move where their place would cover or touch
// one, never the number. Where they give way depends only on the song, not on what is painted.
// The strip's layout (VKTabStripLayout) moves beats and lifts marks above the staff so that
// neighbouring beats' marks stand clear too.
//
// Every index the model holds (tie sources, beam and tuplet groups) is checked before use: a
// damaged file draws less, never out of bounds.
class VKTabStaffDrawing
{
public:
    VKTabStaffDrawing (VKTabPainter& painter, const VKTabTrack& track);

    // The beat drawn highlighted, or none.
    const VKTabBeat* currentBeat = nullptr;
    // The marks the strip's layout lifts above their usual rows (VKTabStripLayout), or none.
    const VKTabLifts* lifts = nullptr;
    // The player's four-string mode: other box shade, higher rests, "S" and "FXS" labels.
    bool fourStrings = false;
    // Only measures reaching into [clipLeft, clipRight) are walked: `reach`, where given, holds
    // the columns each measure's marks reach (a long text far past the measure); without it a
    // measure reaches 40 columns past its bar lines either side, room for the signs beside them.
    int clipLeft = std::numeric_limits<int>::min() / 2;
    int clipRight = std::numeric_limits<int>::max() / 2;
    const std::vector<juce::Range<int>>* reach = nullptr;
    // The triplet-feel signs; the embedded pictures where none are given.
    juce::Image feelEighths, feelSixteenths;
    // The embedded picture of the sign for a feel (1 eighths, 2 sixteenths).
    static juce::Image embeddedFeelSign (int feel);

    void drawStrip();
    void drawBeat (const VKTabBeat& beat, const VKTabBeat* previous);
    // A measure's bar lines, marker, ending, number, repeat signs and time signature; and, after its
    // beats, its effect spans, beams and tuplets.
    void drawMeasureHead (int index);
    void drawMeasureTail (int index);
    // A measure's closing repeat (at the next measure's bar line), and the track's final bar.
    void drawMeasureClose (int index);
    void drawFinalBar();
    // The columns a beat wants added before it for what it draws between itself and the beat
    // before (an arc or a slide's stroke between two numbers): 0 when it has room.
    int roomWanted (const VKTabBeat& beat, const VKTabBeat& previous) const;

    // The fonts of the strip. The glyph font is the embedded tablature face at a height.
    // Fret digits and measure numbers are 9-pixel bold digits in the embedded Helvetica
    // (digitHeight): on strings 10 pixels apart that leaves a clear row between the numbers of
    // neighbouring strings. The other numbers, the effect labels, chord, marker and beat texts
    // are set in 9-pixel capitals (wordHeight).
    static constexpr float digitHeight = 18.25f;
    // The rows over the staff (VKTabLifts): measure numbers, marker names and accents stand on
    // row 0, two rows of paper over the first string's fret numbers; technique and span labels,
    // ending numbers (under their bracket) and a closing repeat's count on row 1, two rows over
    // the measure numbers; chord names and beat texts on row 2, over an ending's bracket line.
    static constexpr int measureNumberBaseline = VKTabLifts::baselineOf (0), markerBaseline = measureNumberBaseline,
                         accentBaseline = measureNumberBaseline;
    static constexpr int labelBaseline = VKTabLifts::baselineOf (1), endingBaseline = labelBaseline, repeatCountBaseline = labelBaseline;
    static constexpr int chordBaseline = VKTabLifts::baselineOf (2), beatTextBaseline = chordBaseline;
    // The playback highlight's rows: from 2 rows over the top string line, a row of paper under
    // the descenders of the measure numbers' row (marker names beside the numbers), to under the
    // bottom string's numbers.
    static constexpr int highlightTop = measureNumberBaseline + 4, highlightBottom = 129;
    // Its columns, around the beat's.
    static juce::Range<int> highlightColumns (int beatX) { return { beatX - 7, beatX + 8 }; }
    // The box of a vibrato's waves, which stand in the middle of row 1.
    static constexpr int vibratoTop = 12;
    // An ending's bracket line: a row of paper over the capitals of row 1 (its numbers', and the
    // labels' and amounts' under it), 2 rows under the descenders of the chord names' row; its
    // hook runs down beside the ending numbers.
    static constexpr int endingBracket = labelBaseline - 11, endingHookEnd = endingBracket + 9;
    // A marker's flag: its width, and the paper between it and its name.
    static constexpr int flagWidth = 5, flagGap = 1;
    // A strum's arrow runs over the rows of the top five strings; its head reaches these columns
    // left and right of its shaft.
    static constexpr int strumTop = 45, strumBottom = 92, strumHeadLeft = 3, strumHeadRight = 3;
    // The paper a strum's arrow keeps from the marks of the other beats: more than twice that it
    // keeps from its own chord's, so that it reads as that chord's.
    static constexpr int strumApart = 9;
    // The least gap between the boxes of the fret numbers of neighbouring beats.
    static constexpr int fretGap = 3;
    // Paper a grace keeps from its note's number; a slide's stroke from numbers; between two
    // words on one line. The shortest slide stroke and hammer arc.
    static constexpr int graceGap = 4, slideGap = 2, wordGap = 4, shortestSlide = 6, shortestArc = 6;
    // Between two bend amounts on one row: more than twice the space inside "1 1/2".
    static constexpr int amountGap = 10;
    // The columns a tie wants from the tied-from number (or what it starts after) to the tied
    // beat: 6 of arc and 3 of paper; the width of a note's let-ring dots.
    static constexpr int shortestTie = 9, letRingWidth = 5;
    // Rows of paper between two texts (or a text and a vibrato's wave) one over the other.
    static constexpr int wordRows = 2;
    // A whammy bar's sign: the glyph font's height for it, and the row under its ink and its
    // amount's (two rows of paper over the top string's numbers), the columns between them.
    static constexpr float whammyHeight = 30.0f;
    static constexpr int whammyBottom = 37, whammyGap = 3;
    // The rows of a text's capitals (and digits) on its row; the height of a sign of the glyph
    // font standing on a row (a whammy bar's, the trill's), within them wherever it falls on the
    // pixels.
    static constexpr int capitalRows = 9;
    static constexpr float signHeight = 8.3f;
    // A glyph-font sign no taller than signHeight (the font at `height`, smaller for a taller
    // glyph) and the baseline that puts its ink's top on row `top`.
    static std::pair<juce::Font, int> signOnRow (juce::juce_wchar glyph, float height, int top);
    // A bend's sign: the row of its arrow's point over the staff (the amount's ink ends two rows
    // over it), the arrowhead's height and half width, the height of a release's arch, the
    // columns between a release's rise and fall, the curve's width and rise out of the number.
    static constexpr int bendTip = labelBaseline + 2, bendHeadHeight = 4, bendHeadBase = bendTip + bendHeadHeight, bendHeadHalf = 3,
                         bendArch = 3, bendStep = 6, bendCurveWidth = 5, bendCurveRise = 5;
    // The widest chord name shown whole (wider ones come only from damaged files).
    static constexpr float widestChordName = 120.0f;
    static constexpr float wordHeight = 16.0f;
    static constexpr float readableHeight = wordHeight;
    static juce::Font helvetica();
    static juce::Font arial (float height);
    static juce::Font glyphFont (float height);
    static juce::Font digitFont();
    // The height of a digit's outline in the font, in pixels.
    static float digitInk (const juce::Font&);

    static juce::Colour velocityShade (int velocity);
    static int beamCount (int durationValue);

    static constexpr juce::uint32 greyArgb = 0xff787878;
    static constexpr juce::uint32 highlightArgb = 0xccfae6ba;

    // A text shown from its second character when its first 500 bytes are plain 7-bit ASCII;
    // otherwise empty.
    static juce::String shownAscii (const juce::String& stored);

    // A bend's or a whammy bar's amount (hundredths of a tone) as the strip writes it, in the
    // label font whose digits are 9 pixels tall: the whole tones, then a quarter, half or three
    // quarters written out ("1/4", "1 1/2"); "Full" for a bend of exactly a tone; nothing below
    // a quarter.
    static juce::String amountText (int value, bool isBend);

private:
    void drawMeasure (int index, const VKTabBeat*& previous);
    void drawSpans (const VKTabMeasure& measure);
    void drawBeams (const VKTabMeasure& measure);
    void drawTuplets (const VKTabMeasure& measure);
    void drawFeelSigns();
    void drawRest (const VKTabBeat& beat, const VKTabVoice& voice);
    void drawNote (const VKTabBeat& beat, const VKTabNote& note);
    void drawConnections (const VKTabBeat& beat, const VKTabBeat& previous);
    // The columns between the numbers of a note and the one before it on its string (a grace
    // before the later number counts as its start): the earlier's right edge, the later's left.
    // `previousArrows`: arrowsOf (previous), asked once for all of a beat's strings.
    std::pair<int, int> between (const VKTabBeat& beat, const VKTabNote& now, const VKTabBeat& previous,
                                 const std::vector<juce::Rectangle<int>>& previousArrows) const;
    static bool slidesInto (const VKTabNote& before, const VKTabNote& now);
    static juce::String connectionLabel (const VKTabBeat& beat, const VKTabBeat& previous);
    juce::String techniqueLabel (const VKTabBeat& beat) const;
    // The labels drawn over a beat on one line: the palm-mute and harmonic spans starting at it,
    // then its technique label.
    juce::String beatLabels (const VKTabBeat& beat) const;
    // A slide's stroke between two columns, within its string's row.
    void slideStroke (VKTabPainter& to, float x1, float x2, int lineY, bool rising);
    // The rows and columns a slide's stroke between these columns takes on its string's row.
    static juce::Rectangle<int> slideBox (juce::Range<int> columns, int lineY);
    // A note's number with the box behind it (empty for a tied note, which shows none).
    juce::Rectangle<int> ownNumber (const VKTabBeat& beat, const VKTabNote& note) const;
    // The ink of the beat's accent, staccato dot or fade-in sign, or none.
    juce::Rectangle<int> accentInk (const VKTabBeat& beat) const;
    // Ties and connections from the beat before are drawn (not in the drawing that finds where a
    // beat's bend arrows stand).
    bool ties = true, connections = true;
    // The beat a tied note is tied from, or none.
    const VKTabBeat* tiedFrom (const VKTabNote& note) const;
    // The left column of a note's let-ring dots.
    int letRingLeft (const VKTabBeat& beat, const VKTabNote& note) const;
    // The column a tie, arc or stroke leaving `from` on `string` starts after: the number's right
    // edge, or its let-ring dots', or that of a bend sign of the beat (`arrows`) rising through the
    // rows from `rowsAbove` over the string line to 5 under it. A tie's start, which bows down.
    int startAfter (const VKTabBeat& from, int string, int rowsAbove, const std::vector<juce::Rectangle<int>>& arrows) const;
    int tieStart (const VKTabBeat& from, int string) const;
    // The column a tie into `to` ends at: the beat's, or 2 columns before its strum arrow.
    int tieEnd (const VKTabBeat& to, int string, const VKTabBeat* before) const;
    // The inks of the bend arrows a beat draws.
    std::vector<juce::Rectangle<int>> arrowsOf (const VKTabBeat& beat) const;
    // The beat before the one being drawn, while it is drawn.
    const VKTabBeat* previousBeat = nullptr;
    int nextMeasureX (int index) const;
    // Text set on a baseline (whole pixels, so digits keep crisp edges): the box the painter
    // gets is worked out from the font's ascent, justified horizontally in [x, x + w).
    // With rows, only the rows [rows.first, rows.second) are shown.
    void textOnBaseline (const juce::String& text, int x, int w, int baseline, juce::Justification horizontal,
                         std::pair<int, int> rows = { 0, 0 });
    // The box textOnBaseline hands the painter for a text in the current font, or in another.
    juce::Rectangle<int> baselineBox (int x, int w, int baseline) const;
    static juce::Rectangle<int> baselineBox (const juce::Font& f, int x, int w, int baseline);
    // A text in digits over a measure's bar line, with the box textOnBaseline is given: its
    // number, or one of its ending numbers under the bracket ("1.", "3." for mask 5).
    struct PlacedText
    {
        juce::String text;
        int x = 0, w = 0, baseline = 0;
    };
    static PlacedText numberText (int number, int x);
    // The signs at a measure's opening bar: the boxes its repeat dots and time signature's digits
    // are drawn into (none where it has none), and the digits.
    struct HeadSigns
    {
        std::vector<juce::Rectangle<int>> dots, digits;
        juce::String numerator, denominator;
    };
    HeadSigns headSigns (int index) const;
    // The ink of a measure's opening signs (repeat dots, time signature), of its closing repeat's
    // dots, and of those a connection from one beat to a later one passes.
    std::vector<juce::Rectangle<int>> signInks (int index) const;
    std::vector<juce::Rectangle<int>> closeDotInks (int index) const;
    // A closing repeat's bar column (the next measure's bar line, or the final bar's), and the
    // boxes its dots are drawn into (none without a closing repeat).
    int closingBar (int index) const;
    std::vector<juce::Rectangle<int>> closeDots (int index) const;
    std::vector<juce::Rectangle<int>> signsBetween (const VKTabBeat& from, const VKTabBeat& to) const;
    // Draws a tie, arc or stroke from one beat to a later one (`draw` draws it whole); where it
    // would cross a repeat's dots or a time signature between them, it passes behind them, 2
    // columns of paper either side.
    void connection (const VKTabBeat& from, const VKTabBeat& to, const std::function<void (VKTabPainter&)>& draw);
    // The column a connection into `beat` on `string` keeps its paper from: its strum arrow's
    // ink, where the arrow runs over the string's row; else none (a column far right).
    int endBefore (const VKTabBeat& beat, int string, const VKTabBeat* before) const;
    static std::vector<PlacedText> endingTexts (int mask, int x);
    // The right edge of a measure's number's and ending numbers' ink.
    int numbersRight (int index) const;
    // Where a measure's marker flag stands: right of its number and ending numbers.
    int markerFlagX (int index) const;
    // Where a measure's triplet-feel sign stands: right of its number, ending numbers and marker.
    int feelSignX (int index, const juce::Image& sign) const;
    void setFont (const juce::Font& f);
    // Tells the painter what the next operations draw, for the layout check: an item of the
    // measure and beat being drawn.
    void mark (VKTabMark::Kind kind, int string = 0, const juce::String& what = {}, bool between = false);
    int markMeasure = -1, markBeat = -1;
    // A fret number (or "x", or a ghost's brackets) laid out in a font, centred on x,
    // its digits' rows centred on string line y: one run of text where it fits maxWidth, else its
    // characters set a clear pixel apart and, where that is still too wide, narrowed down to
    // 70 %. `ink` is the pixels its characters darken, `box` the shaded box behind them.
    struct FretLayout
    {
        juce::String text;
        juce::Font font;
        int x = 0, baseline = 0;
        std::vector<int> glyphX; // each character's left edge when set apart; empty for one run
        juce::Rectangle<int> box, ink;
    };
    static FretLayout layoutFret (const juce::Font& font, const juce::String& text, int x, int lineY,
                                  float maxWidth = std::numeric_limits<float>::max());
    void drawFret (const FretLayout& layout, juce::Colour box, juce::Colour ink);
    // Lays out and draws a fret number in the current font; returns its box's width.
    int fretText (const juce::String& text, int x, int lineY, juce::Colour box, juce::Colour ink,
                   float maxWidth = std::numeric_limits<float>::max());
    // The room a fret number of `beat` may take: its distance to the beat before less the gap, so
    // it never touches that beat's numbers (the strip's layout keeps the next beat's clear).
    float fretRoom (const VKTabBeat& beat) const;
    // The text of a note's fret number; a tied note's in parentheses.
    static juce::String fretTextOf (const VKTabNote& note);
    // Whether a note shows its number: every note but a tie's end, which shows only its arc,
    // unless the tie passes a time signature or a repeat's dots: there the tied note's number
    // stands in parentheses after them, so the arc never reads as a slur into the sign's digit.
    bool showsNumber (const VKTabBeat& beat, const VKTabNote& note) const;
    // The pixels a note's fret number darkens (none for a tied note, which shows no number).
    juce::Rectangle<int> numberInk (const VKTabBeat& beat, const VKTabNote& note) const;
    // The marks already drawn for the current beat, which the next ones keep clear of too.
    std::vector<juce::Rectangle<int>> beatMarks;
    // The bend amounts among them.
    std::vector<juce::Rectangle<int>> beatAmounts;
    // A note's marks beside its number, each kept clear of every other number (see the .cpp).
    void drawGrace (const VKTabBeat& beat, const VKTabNote& note, juce::Colour shade);
    void drawBend (const VKTabBeat& beat, const VKTabNote& note);
    void drawSlide (const VKTabBeat& beat, const VKTabNote& note);
    void drawStrum (const VKTabBeat& beat);
    // Where a grace fret stands, and the columns of a slide's stroke out of or into a number (none
    // for a shift or legato slide, or a slide in that the note before draws), `before` being the
    // beat before.
    FretLayout graceAt (const VKTabBeat& beat, const VKTabNote& note) const;
    std::optional<juce::Range<int>> slideColumns (const VKTabBeat& beat, const VKTabNote& note, const VKTabBeat* before) const;
    // A strum's arrow: the column of its shaft, and its ink (none without a stroke).
    int strumColumn (const VKTabBeat& beat, const VKTabBeat* before) const;
    juce::Rectangle<int> strumInk (const VKTabBeat& beat, const VKTabBeat* before) const;
    // A bend's sign with its rise at `column`: where its curve starts (after the number), the
    // columns of its rise, its fall after a release and its second rise, whether it rises straight
    // (a pre-bend) and where its arrowhead points, the note's string line and where its amount is
    // centred.
    struct BendSign
    {
        int start = 0, line = 0;
        std::vector<int> columns;
        bool preBend = false, releases = false, endsUp = true;
        float amountCentre = 0;
    };
    BendSign bendSign (const VKTabBeat& beat, const VKTabNote& note, int column) const;
    // The leftmost column a bend's rise may take (see the .cpp).
    int firstColumn (const VKTabBeat& beat, const VKTabNote& note) const;
    // The index of the measure holding `beat` and of the beat in it, or -1s for a beat of no
    // measure of this track.
    std::pair<int, int> placeOf (const VKTabBeat& beat) const;
    // Moves (m, b) one beat forward (step 1) or back (-1), across bar lines; false past the
    // track's ends.
    bool stepBeat (int& m, int& b, int step) const;
    juce::Font font;
    static juce::String chordName (const VKTabBeat& beat);
    void drawChordName (const VKTabBeat& beat, const juce::String& name);
    juce::Colour boxShade() const { return juce::Colour (fourStrings ? 0xe6d2d2c3u : 0xe6deded0u); }

    VKLiftedPainter p;
    const VKTabTrack& track;
};
