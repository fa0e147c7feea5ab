#include "gui/tab/VKTabStaffDrawing.h"

#include "gui/lookandfeel/VKLookAndFeelV1.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <tuple>

namespace VKTabStaffDrawingDetail
{
constexpr int stringTop = 43, stringBottom = 123;

int stringY (int s) { return 33 + 10 * s; }

bool isWideVibrato (const VKTabBeat& b) { return b.effect.vibrato; }

// Marks are placed by the pixels their ink darkens. An outline edge darkens the pixel it
// reaches into by more than a sliver.
int firstPixel (float edge) { return (int) std::floor (edge + 0.15f); }
int endPixel (float edge) { return (int) std::ceil (edge - 0.15f); }

juce::Rectangle<int> pixelsOf (juce::Rectangle<float> ink)
{
    if (ink.isEmpty())
        return {};
    return juce::Rectangle<int>::leftTopRightBottom (firstPixel (ink.getX()), firstPixel (ink.getY()), endPixel (ink.getRight()),
                                                     endPixel (ink.getBottom()));
}

// The rows or columns of paper between two inks, whichever is more.
int paperBetween (const juce::Rectangle<int>& a, const juce::Rectangle<int>& b)
{
    const int across = juce::jmax (b.getX() - a.getRight(), a.getX() - b.getRight());
    const int down = juce::jmax (b.getY() - a.getBottom(), a.getY() - b.getBottom());
    return juce::jmax (across, down);
}

// A mark's ink keeps a pixel of paper from every other ink, and what it shades (a box behind
// it) covers none of them.
bool clearOf (const juce::Rectangle<int>& ink, const juce::Rectangle<int>& shade, const std::vector<juce::Rectangle<int>>& others)
{
    for (const auto& other : others)
        if (paperBetween (ink, other) < 1 || shade.intersects (other))
            return false;
    return true;
}

// One character's outline in a font at horizontal scale 1: its extent from the origin on the
// baseline (y downwards), asked of the face once per face, size and character.
struct GlyphInk
{
    float left = 0, right = 0, top = 0, bottom = 0;
};

GlyphInk glyphInk (const juce::Font& font, juce::juce_wchar c)
{
    using Key = std::tuple<juce::String, juce::String, float, juce::juce_wchar>;
    static thread_local std::map<Key, GlyphInk> known;
    const auto plain = font.withHorizontalScale (1.0f);
    const Key key { plain.getTypefaceName(), plain.getTypefaceStyle(), plain.getHeight(), c };
    if (const auto found = known.find (key); found != known.end())
        return found->second;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (plain, juce::String::charToString (c), 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    const auto bounds = outline.getBounds();
    const GlyphInk ink { bounds.getX(), bounds.getRight(), bounds.getY(), bounds.getBottom() };
    known.emplace (key, ink);
    return ink;
}

// The outline of a line of text whose first character starts at `left`, on `baseline`.
juce::Rectangle<float> runInk (const juce::Font& font, const juce::String& text, float left, float baseline)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);
    const float scale = font.getHorizontalScale();
    juce::Rectangle<float> ink;
    int i = 0;
    for (auto c = text.getCharPointer(); ! c.isEmpty() && i < glyphs.size(); ++i)
    {
        const auto g = glyphInk (font, c.getAndAdvance());
        if (g.right <= g.left)
            continue;
        const juce::Rectangle<float> one (left + offsets[i] + g.left * scale, baseline + g.top, (g.right - g.left) * scale,
                                          g.bottom - g.top);
        ink = ink.isEmpty() ? one : ink.getUnion (one);
    }
    return ink;
}

// The pixels a text darkens drawn into a box as the painter draws it: the line's advance placed
// by the horizontal justification, the font's height centred in the box (or at its top).
juce::Rectangle<int> textInk (const juce::Font& font, const juce::String& text, juce::Rectangle<int> box, juce::Justification j)
{
    const float width = font.getStringWidthFloat (text);
    const float left = j.testFlags (juce::Justification::left)    ? (float) box.getX()
                       : j.testFlags (juce::Justification::right) ? (float) box.getRight() - width
                                                                  : (float) box.getX() + ((float) box.getWidth() - width) * 0.5f;
    const float baseline = j.testFlags (juce::Justification::top)
                               ? (float) box.getY() + font.getAscent()
                               : (float) box.getY() + ((float) box.getHeight() - font.getHeight()) * 0.5f + font.getAscent();
    return pixelsOf (runInk (font, text, left, baseline));
}
} // namespace VKTabStaffDrawingDetail

VKTabStaffDrawing::VKTabStaffDrawing (VKTabPainter& painter, const VKTabTrack& t) : p (painter), track (t) {}

juce::Font VKTabStaffDrawing::helvetica() { return juce::Font ("Helvetica", wordHeight, juce::Font::plain); }
juce::Font VKTabStaffDrawing::digitFont() { return juce::Font ("Helvetica", digitHeight, juce::Font::bold); }
juce::Font VKTabStaffDrawing::arial (float height) { return juce::Font ("Arial", height, juce::Font::plain); }
juce::Font VKTabStaffDrawing::glyphFont (float height) { return VKLookAndFeelV1::tabFontInfo_.getFont().withHeight (height); }

juce::Colour VKTabStaffDrawing::velocityShade (int velocity)
{
    switch (velocity)
    {
        // Softer notes are lighter, but every shade stays dark on the paper.
        case 15: return juce::Colour (0xff545454);
        case 31: return juce::Colour (0xff484848);
        case 47: return juce::Colour (0xff3c3c3c);
        case 63: return juce::Colour (0xff303030);
        case 79: return juce::Colour (0xff242424);
        case 95: return juce::Colour (0xff181818);
        case 111: return juce::Colour (0xff0c0c0c);
        case 127: return juce::Colour (0xff000000);
        default: return juce::Colour (0x00000000);
    }
}

int VKTabStaffDrawing::beamCount (int value)
{
    return value == 16 ? 2 : value == 32 ? 3 : value == 64 ? 4 : 1;
}

juce::String VKTabStaffDrawing::shownAscii (const juce::String& stored)
{
    const auto shown = VKTabShownText (stored);
    const auto* utf8 = shown.toRawUTF8();
    for (int i = 0; i < 500 && utf8[i] != 0; ++i)
        if ((unsigned char) utf8[i] >= 128)
            return {};
    return shown;
}

int VKTabStaffDrawing::nextMeasureX (int index) const
{
    return index + 1 < (int) track.measures.size() ? track.measures[(size_t) index + 1].layoutX : track.layoutWidth;
}

//==============================================================================
void VKTabStaffDrawing::drawStrip()
{
    const int W = track.layoutWidth;
    const auto grey = juce::Colour (greyArgb);
    if (! track.measures.empty())
    {
        const int x0 = track.measures.front().layoutX;
        p.setColour (grey);
        if (W - 8 > x0)
            for (int y = VKTabStaffDrawingDetail::stringTop; y <= VKTabStaffDrawingDetail::stringBottom; y += 10)
                p.fillRect (x0, y, W - 8 - x0, 1);
    }

    const VKTabBeat* previous = nullptr;
    for (int i = 0; i < (int) track.measures.size(); ++i)
    {
        const auto& m = track.measures[(size_t) i];
        // Signs reach about 24 pixels left of a measure (labels, the measure number) and a
        // following measure's ties reach back into it.
        const bool visible = m.layoutX - 40 < clipRight && nextMeasureX (i) + 40 > clipLeft;
        if (visible)
            drawMeasure (i, previous);
        else
            for (const auto& b : m.beats)
                previous = &b;
    }

    p.setColour (grey);
    for (int x : { W - 12, W - 10, W - 9 })
        p.vline (x, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);

    drawFeelSigns();
}

void VKTabStaffDrawing::drawMeasure (int i, const VKTabBeat*& previous)
{
    const auto& m = track.measures[(size_t) i];
    const auto& h = m.header;
    const int x = m.layoutX;
    const bool last = i + 1 == (int) track.measures.size();
    const int W = track.layoutWidth;
    const auto grey = juce::Colour (greyArgb);

    // 1. Marker.
    if (h.markerName.isNotEmpty())
    {
        p.setColour (juce::Colours::red);
        p.fillTriangle ((float) x, 4.0f, (float) x + 4.0f, 7.0f, (float) x, 10.0f);
        const auto name = shownAscii (h.markerName);
        if (name.isNotEmpty())
        {
            setFont (helvetica());
            textOnBaseline (name, x + 6, 200, 11, juce::Justification::left);
        }
        if (i != 0)
        {
            p.setColour (grey);
            p.vline (x - 2, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);
        }
    }

    // 2-3. Alternative endings.
    setFont (arial (readableHeight));
    if (h.repeatAlternative != 0)
    {
        p.setColour (juce::Colours::black);
        p.vline (x, 11, 20);
        const int end = last ? W - 13 : nextMeasureX (i) - 3;
        if (end > x)
            p.fillRect (x, 11, end - x, 1);
        // The ending numbers read like measure numbers: 10-pixel digits, under the bracket.
        setFont (digitFont());
        int n = 0;
        for (int k = 0; k < 8; ++k)
            if ((h.repeatAlternative >> k) & 1)
                textOnBaseline (juce::String (k + 1) + ".", x + 16 * n++ + 2, 16, 23, juce::Justification::centred);
        setFont (arial (readableHeight));
    }

    // 4. Measure number.
    p.setColour (juce::Colours::red);
    setFont (digitFont());
    const int numberRows = juce::roundToInt (digitInk (font));
    textOnBaseline (juce::String (h.number), x - 20, 40, measureNumberBaseline, juce::Justification::centred,
                    { measureNumberBaseline - numberRows, measureNumberBaseline });
    setFont (arial (readableHeight));

    // 5-6. Bar line; a thick-thin opening bar on the first measure and at a repeat open.
    p.setColour (grey);
    p.vline (x, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);
    int o = 0;
    if (i == 0 || h.repeatOpen)
    {
        p.vline (x + 1, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);
        p.vline (x + 3, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);
        o = 3;
    }

    // 7. Repeat-open dots.
    p.setColour (juce::Colours::black);
    if (h.repeatOpen)
    {
        setFont (glyphFont (50.0f));
        p.text ("s", x + o + 2, 46, 50, 50, juce::Justification::centredLeft);
        p.text ("s", x + o + 2, 56, 50, 50, juce::Justification::centredLeft);
        o += 5;
    }

    // 8. Repeat close.
    if (h.repeatClose > 0)
    {
        const int E = last ? W - 9 : nextMeasureX (i);
        if (! last)
        {
            p.setColour (grey);
            p.vline (E - 1, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);
            p.vline (E - 3, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);
            p.setColour (juce::Colours::black);
        }
        setFont (glyphFont (50.0f));
        p.text ("s", E - 11, 46, 50, 50, juce::Justification::centredLeft);
        p.text ("s", E - 11, 56, 50, 50, juce::Justification::centredLeft);
        setFont (arial (readableHeight));
        if (h.repeatClose > 1)
            textOnBaseline (juce::String (h.repeatClose) + "x", E - 20, 40, 29, juce::Justification::centred);
    }

    // 9. Time signature.
    const auto& ts = h.timeSignature;
    bool newSignature = i == 0;
    if (i > 0)
    {
        const auto& before = track.measures[(size_t) i - 1].header.timeSignature;
        newSignature = before.numerator != ts.numerator || before.denominator.value != ts.denominator.value;
    }
    if (newSignature)
    {
        p.setColour (juce::Colours::black);
        setFont (glyphFont (30.0f));
        p.text (juce::String (ts.numerator), x + o, 66, 30, 15, juce::Justification::centredBottom);
        p.text (juce::String (ts.denominator.value), x + o, 85, 30, 15, juce::Justification::centredBottom);
    }

    // 10. Beats.
    for (const auto& b : m.beats)
    {
        drawBeat (b, previous);
        previous = &b;
    }

    // 11-12. Spans, beams, tuplets.
    drawSpans (m);
    drawBeams (m);
    drawTuplets (m);
}

void VKTabStaffDrawing::drawSpans (const VKTabMeasure& m)
{
    struct Effect
    {
        const char* label;      // null: a glyph chain
        const char* glyph;
        bool (*carries) (const VKTabBeat&);
    };
    static const Effect effects[] = {
        { "PM", nullptr, [] (const VKTabBeat& b) { return b.hasPalmMute; } },
        { "NH", nullptr, [] (const VKTabBeat& b) { return b.hasHarmonic && b.harmonicType == 0; } },
        { "AH", nullptr, [] (const VKTabBeat& b) { return b.hasHarmonic && b.harmonicType != 0; } },
        { nullptr, "m", [] (const VKTabBeat& b) { return b.hasVibrato; } },
        { nullptr, "n", [] (const VKTabBeat& b) { return VKTabStaffDrawingDetail::isWideVibrato (b); } },
    };

    p.setColour (juce::Colours::black);
    bool glyphFontSet = false;
    setFont (helvetica());
    const int n = (int) m.beats.size();
    for (const auto& e : effects)
    {
        if (e.label == nullptr && ! glyphFontSet)
        {
            setFont (glyphFont (20.0f));
            glyphFontSet = true;
        }
        for (int a = 0; a < n;)
        {
            if (! e.carries (m.beats[(size_t) a]))
            {
                ++a;
                continue;
            }
            int b = a;
            while (b + 1 < n && (e.carries (m.beats[(size_t) b + 1]) || m.beats[(size_t) b + 1].hasTie != 0))
                ++b;
            const int xs = m.beats[(size_t) a].layoutX, xe = m.beats[(size_t) b].layoutX;
            if (e.label != nullptr)
            {
                textOnBaseline (e.label, xs - 24, 48, 30, juce::Justification::centred);
                if (b > a)
                {
                    p.dashedLine ((float) xs + 13.0f, (float) xe, 28.0f, 5.0f, 3.0f, 0.25f);
                    p.vline (xe, 25, 32);
                }
            }
            else
            {
                for (int k = 0; k <= 10; k += 5)
                    p.text (e.glyph, xs + k - 24, 9, 48, 12, juce::Justification::centred);
                const int d = xe - xs;
                if (b > a && d > 9)
                {
                    const int more = juce::jmax (d / 5, 2) - 1;
                    for (int j = 0; j < more; ++j)
                        p.text (e.glyph, xs + 15 + 5 * j - 24, 9, 48, 12, juce::Justification::centred);
                }
            }
            a = b + 1;
        }
    }
}

void VKTabStaffDrawing::drawBeams (const VKTabMeasure& m)
{
    p.setColour (juce::Colours::black);
    const int n = (int) m.beats.size();
    for (int g = 0; g < (int) m.beams.size(); ++g)
    {
        const int a = m.beams[(size_t) g].firstBeat, b = m.beams[(size_t) g].lastBeat;
        if (a < 0 || b < a || b >= n)
            continue;
        const auto& A = m.beats[(size_t) a];
        const auto& B = m.beats[(size_t) b];
        const int va = A.voices[0].duration.value, vb = B.voices[0].duration.value;
        const int base = b - a >= 2 ? 8 : juce::jmin (va, vb);
        const int full = base == 8 ? 1 : base == 16 ? 2 : base == 32 ? 3 : base == 64 ? 4 : 1;
        const int xa = A.layoutX, xb = B.layoutX;
        for (int k = 1; k <= full; ++k)
        {
            p.fillRect (xa, 152 - 3 * k, xb - xa + 1, 1);
            p.fillRect (xa, 153 - 3 * k, xb - xa + 1, 1);
        }
        const auto stubs = [&] (const VKTabBeat& beat, int value, int from) {
            if (value <= base || beat.beamIndex != g || (value != 16 && value != 32 && value != 64))
                return;
            for (int k = beamCount (value); k > full; --k)
            {
                p.fillRect (from, 152 - 3 * k, 6, 1);
                p.fillRect (from, 153 - 3 * k, 6, 1);
            }
        };
        stubs (A, va, xa);
        stubs (B, vb, xb - 5);
    }
}

void VKTabStaffDrawing::drawTuplets (const VKTabMeasure& m)
{
    const int n = (int) m.beats.size();
    for (const auto& group : m.tupletGroups)
    {
        const int a = group.firstBeat, b = group.lastBeat;
        if (a < 0 || b < a || b >= n)
            continue;
        const int xa = m.beats[(size_t) a].layoutX, xb = m.beats[(size_t) b].layoutX;
        const int t = m.beats[(size_t) a].voices[0].duration.tupletEnters;
        p.setColour (juce::Colours::black);
        p.vline (xa, 153, 158);
        p.vline (xb, 153, 158);
        p.fillRect (xa, 158, xb - xa + 1, 1);
        setFont (arial (readableHeight));
        const int w = (int) std::ceil (font.getStringWidthFloat (juce::String (t))) + 2;
        const int mid = (xa + xb) / 2;
        p.setColour (boxShade());
        p.fillRect (mid - w / 2, 152, w, 12);
        p.setColour (juce::Colours::black);
        textOnBaseline (juce::String (t), mid - 12, 24, 162, juce::Justification::centred);
    }
}

void VKTabStaffDrawing::drawFeelSigns()
{
    const int n = (int) track.measures.size();
    for (int i = 0; i < n;)
    {
        const auto& m = track.measures[(size_t) i];
        const int feel = m.header.tripletFeel;
        if (feel == 0)
        {
            ++i;
            continue;
        }
        p.image (feel == 1 ? feelEighths : feelSixteenths, m.layoutX, 17);
        while (i < n && track.measures[(size_t) i].header.tripletFeel == feel)
            ++i;
    }
}

//==============================================================================
void VKTabStaffDrawing::drawBeat (const VKTabBeat& beat, const VKTabBeat* previous)
{
    const int x = beat.layoutX;
    const auto& voice = beat.voices[0];
    beatMarks.clear();

    // 1. Highlight.
    if (&beat == currentBeat)
    {
        p.setColour (juce::Colour (highlightArgb));
        p.fillRect (x - 7, 37, 15, 92);
        p.setColour (juce::Colours::black);
        p.outlineRect (x - 7, 37, 15, 92);
    }

    // 2. Strum arrow.
    p.setColour (juce::Colours::black);
    const int stroke = beat.effect.strokeDirection;
    if (stroke != 0)
    {
        p.fillRect (x + 8, 45, 1, 47);
        if (stroke == 2)
        {
            p.line ((float) x + 9, 45, (float) x + 6, 48, 1.0f);
            p.line ((float) x + 8, 45, (float) x + 11, 48, 1.0f);
        }
        else
        {
            p.line ((float) x + 9, 92, (float) x + 6, 89, 1.0f);
            p.line ((float) x + 8, 92, (float) x + 11, 89, 1.0f);
        }
    }

    if (voice.notes.empty())
    {
        drawRest (beat, voice);
    }
    else
    {
        const int value = voice.duration.value;
        const int nb = beamCount (value);
        int sMax = 1;
        for (const auto& note : voice.notes)
            sMax = juce::jmax (sMax, juce::jlimit (1, 9, note.string));

        // 5-7. Stem, flags, dot.
        if (value >= 4)
            p.vline (x, VKTabStaffDrawingDetail::stringY (sMax), 150);
        else if (value == 2)
            p.vline (x, 142, 150);
        if (value >= 8 && ! beat.beamLeft && ! beat.beamRight)
            for (int k = 1; k <= nb; ++k)
            {
                p.fillRect (x, 152 - 3 * k, 6, 1);
                p.fillRect (x, 153 - 3 * k, 6, 1);
            }
        if (voice.duration.dotted)
            p.fillRect (x + 4, 149 - 3 * nb, 2, 2);

        // 8. Notes.
        for (const auto& note : voice.notes)
            drawNote (beat, note);

        // 9. Tremolo picking: the slashes on the stem under the lowest number, lowered where
        // they would reach into its rows so a row of paper stays between.
        p.setColour (juce::Colours::black);
        if (beat.hasTremoloPicking)
        {
            const int tv = beat.tremoloPickingDuration.value;
            const char* glyph = tv == 8 ? "p" : tv == 16 ? "q" : tv == 32 ? "r" : nullptr;
            if (glyph != nullptr)
            {
                setFont (glyphFont (30.0f));
                const juce::Rectangle<int> box (x - 15, 10 * sMax + 23, 30, 30);
                const int firstFree = VKTabStaffDrawingDetail::stringY (sMax) + 6;
                const int lower = juce::jmax (0, firstFree - VKTabStaffDrawingDetail::textInk (font, glyph, box, juce::Justification::centredTop).getY());
                p.text (glyph, box.getX(), box.getY() + lower, 30, 30, juce::Justification::centredTop);
            }
        }

        // 10. Staccato, accent, fade-in.
        setFont (arial (readableHeight));
        if (beat.hasStaccato)
            p.fillRect (x - 1, 36, 2, 2);
        else if (beat.hasAccent)
            textOnBaseline (">", x - 12, 24, 40, juce::Justification::centred);
        else if (beat.effect.fadeIn)
            textOnBaseline ("<", x - 12, 24, 40, juce::Justification::centred);

        // 11. Whammy bar.
        if (beat.effect.tremoloBar)
        {
            const int type = beat.effect.tremoloBarType;
            static const char* const glyphs[] = { "t", "u", "v", "w", "x", "y" };
            if (type >= 6 && type <= 11)
            {
                setFont (glyphFont (10.0f));
                p.text (glyphs[type - 6], type == 9 ? x - 28 : x - 27, 27, 48, 12, juce::Justification::centred);
            }
            drawAmount (beat.effect.tremoloBarValue, x - 20, x - 25, 19, false);
        }

        // 12. Chord name and text.
        setFont (helvetica());
        const auto chord = chordName (beat);
        if (chord.isNotEmpty())
            drawChordName (beat, chord);
        const auto words = shownAscii (beat.text);
        if (words.isNotEmpty())
            textOnBaseline (words, beatTextX (beat), 200, 11, juce::Justification::left);

        // 13. Technique label.
        const auto label = [&] (const juce::String& s) { textOnBaseline (s, x - 24, 48, 30, juce::Justification::centred); };
        if (beat.hasSlide)
        {
            if (beat.slideType == 4 || beat.slideType == 5)
                label ("SI");
            else if (beat.slideType == 2 || beat.slideType == 3)
                label ("SO");
        }
        else if (beat.effect.slapping)
            label (fourStrings && ! beat.hasDeadNote ? "S" : "FX");
        else if (beat.effect.popping)
            label (fourStrings && beat.hasDeadNote ? "FXS" : "Pop");
        else if (beat.effect.tapping)
            label ("T");
        else if (beat.hasTrill)
        {
            setFont (glyphFont (20.0f));
            p.text ("o", x - 24, 19, 48, 12, juce::Justification::centred);
        }
    }

    // 14. Connections from the previous beat.
    if (previous != nullptr)
        drawConnections (beat, *previous);
}

int VKTabStaffDrawing::beatTextX (const VKTabBeat& beat) const
{
    // A marker's name shares the beat texts' row: a text that would run into the name of a
    // marker at or before its beat starts a space after it.
    const int mi = placeOf (beat).first;
    int x = beat.layoutX;
    if (mi < 0)
        return x;
    const auto words = helvetica();
    const int space = (int) std::ceil (words.getStringWidthFloat (" "));
    for (int m = mi; m >= 0 && track.measures[(size_t) m].layoutX + 206 > beat.layoutX; --m)
    {
        const auto& h = track.measures[(size_t) m].header;
        const auto name = h.markerName.isNotEmpty() ? shownAscii (h.markerName) : juce::String();
        if (name.isEmpty())
            continue;
        const int mx = track.measures[(size_t) m].layoutX;
        const auto ink = VKTabStaffDrawingDetail::textInk (words, name, { mx + 6, 0, 200, 12 }, juce::Justification::left);
        x = juce::jmax (x, ink.getRight() + space);
    }
    return x;
}

juce::String VKTabStaffDrawing::chordName (const VKTabBeat& beat)
{
    return VKTabShownText (beat.effect.chord.name);
}

std::pair<int, int> VKTabStaffDrawing::placeOf (const VKTabBeat& beat) const
{
    // The measure holding the beat: the last one starting at or before it.
    const auto& measures = track.measures;
    const auto after = std::upper_bound (measures.begin(), measures.end(), beat.layoutX,
                                         [] (int x, const VKTabMeasure& m) { return x < m.layoutX; });
    if (after == measures.begin())
        return { -1, -1 };
    const int mi = (int) std::distance (measures.begin(), after) - 1;
    const auto& beats = measures[(size_t) mi].beats;
    if (beats.empty() || &beat < beats.data() || &beat >= beats.data() + beats.size())
        return { -1, -1 }; // a beat of no measure of this track: nothing beside it
    return { mi, (int) (&beat - beats.data()) };
}

bool VKTabStaffDrawing::stepBeat (int& m, int& b, int step) const
{
    const auto& measures = track.measures;
    b += step;
    while (m >= 0 && m < (int) measures.size() && (b < 0 || b >= (int) measures[(size_t) m].beats.size()))
    {
        m += step;
        if (m >= 0 && m < (int) measures.size())
            b = step > 0 ? 0 : (int) measures[(size_t) m].beats.size() - 1;
    }
    return m >= 0 && m < (int) measures.size();
}

float VKTabStaffDrawing::fretRoom (const VKTabBeat& beat) const
{
    const auto [mi, bi] = placeOf (beat);
    float nearest = std::numeric_limits<float>::max();
    if (mi < 0)
        return nearest;
    for (const int step : { -1, 1 })
    {
        int m = mi, b = bi;
        if (stepBeat (m, b, step))
            nearest = juce::jmin (nearest, (float) std::abs (track.measures[(size_t) m].beats[(size_t) b].layoutX - beat.layoutX));
    }
    return nearest - (float) fretGap;
}

VKTabStaffDrawing::ChordRoom VKTabStaffDrawing::chordRoom (const VKTabBeat& beat, float nameWidth) const
{
    ChordRoom room;
    const auto& measures = track.measures;
    const auto [mi, bi] = placeOf (beat);
    if (mi < 0)
        return room;

    // An alternative ending's bracket runs at the names' height: the one of the measure before
    // ends 3 pixels short of this measure, the next measure's starts at its bar line.
    const float x = (float) beat.layoutX;
    if (mi > 0 && measures[(size_t) mi - 1].header.repeatAlternative != 0)
        room.left = juce::jmin (room.left, x - ((float) measures[(size_t) mi].layoutX - 3.0f + chordGap));
    if (mi + 1 < (int) measures.size() && measures[(size_t) mi + 1].header.repeatAlternative != 0)
        room.right = juce::jmin (room.right, (float) measures[(size_t) mi + 1].layoutX - chordGap - x);

    // The nearest named beat on either side, looked for as far as two boxes reach. Two names
    // share the space between them: half each, or what the other's shorter name leaves.
    const auto font = helvetica();
    for (const int step : { -1, 1 })
    {
        int m = mi, b = bi;
        while (stepBeat (m, b, step))
        {
            const auto& other = measures[(size_t) m].beats[(size_t) b];
            const float distance = (float) std::abs (other.layoutX - beat.layoutX);
            if (distance >= (float) chordBoxWidth + chordGap)
                break;
            const auto otherName = chordName (other);
            if (otherName.isEmpty())
                continue;
            const float free = distance - chordGap;
            const float otherHalf = font.getStringWidthFloat (otherName) * 0.5f;
            // The other name needs less than its half: this one may take the rest, unless it is
            // itself short enough to leave the other its half.
            const float mine = nameWidth * 0.5f <= free * 0.5f ? free * 0.5f : juce::jmax (free * 0.5f, free - otherHalf);
            auto& side = step < 0 ? room.left : room.right;
            side = juce::jmin (side, mine);
            break;
        }
    }
    room.left = juce::jmax (0.5f, room.left);
    room.right = juce::jmax (0.5f, room.right);
    return room;
}

void VKTabStaffDrawing::drawChordName (const VKTabBeat& beat, const juce::String& name)
{
    // Centred over its beat, moved within the room the neighbouring names leave; narrowed down
    // to 70 % where that is too little, and then shortened with an ellipsis, so two names never
    // run into each other.
    auto font = helvetica();
    const float width = font.getStringWidthFloat (name);
    const auto room = chordRoom (beat, width);
    const float available = room.left + room.right;
    auto shown = name;
    if (width > available)
    {
        font.setHorizontalScale (juce::jmax (0.7f, available / width));
        // The ellipsis character where the face has one, two full stops where it has not.
        const auto single = juce::String::charToString ((juce::juce_wchar) 0x2026);
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getGlyphPositions (single, glyphs, offsets);
        const juce::String ellipsis = glyphs.size() == 1 && glyphs[0] > 0 && offsets.getLast() > 0.0f ? single : "..";
        while (shown.length() > 1 && font.getStringWidthFloat (shown) > available)
            shown = name.substring (0, shown.trimCharactersAtEnd (ellipsis).length() - 1) + ellipsis;
    }
    const float shownWidth = juce::jmin (available, std::ceil (font.getStringWidthFloat (shown)));
    const float x = (float) beat.layoutX;
    const float left = juce::jlimit (x - room.left, x + room.right - shownWidth, x - shownWidth * 0.5f);
    setFont (font);
    textOnBaseline (shown, (int) std::floor (left), (int) std::ceil (shownWidth), 18, juce::Justification::centred);
    setFont (helvetica());
}

void VKTabStaffDrawing::drawRest (const VKTabBeat& beat, const VKTabVoice& voice)
{
    const int x = beat.layoutX;
    p.setColour (juce::Colours::black);
    int dotX = 0, dotY = 0;
    switch (voice.duration.value)
    {
        case 1: p.fillRect (x - 5, 53, 9, 5); dotX = x + 5; dotY = 56; break;
        case 2: p.fillRect (x - 5, 59, 9, 5); dotX = x + 5; dotY = 62; break;
        default:
        {
            struct Rest { int value; const char* glyph; int yFour, y, dx, dy; };
            static const Rest rests[] = { { 4, "F", 31, 35, 3, 68 }, { 8, "G", 31, 32, 2, 63 }, { 16, "H", 28, 32, 3, 69 },
                                          { 32, "I", 28, 32, 4, 75 }, { 64, "J", 22, 32, 5, 81 } };
            for (const auto& r : rests)
                if (r.value == voice.duration.value)
                {
                    setFont (glyphFont (26.0f));
                    p.text (r.glyph, x - 13, fourStrings ? r.yFour : r.y, 26, 26, juce::Justification::centred);
                    dotX = x + r.dx;
                    dotY = r.dy;
                }
            if (dotX == 0 && dotY == 0)
                return;
        }
    }
    if (voice.duration.dotted)
        p.fillRect (dotX, dotY, 2, 2);
}

void VKTabStaffDrawing::drawNote (const VKTabBeat& beat, const VKTabNote& note)
{
    const int x = beat.layoutX;
    const int s = juce::jlimit (1, 9, note.string);
    const auto& fx = note.effect;
    const auto shade = velocityShade (note.velocity);

    if (! note.tiedDestination)
    {
        setFont (digitFont());
        const int w = fretText (fretTextOf (note), x, VKTabStaffDrawingDetail::stringY (s), boxShade(), shade, fretRoom (beat));

        // A trill fret is secondary: smaller, right of the main number, its box moved clear of a
        // wide number's box.
        if (fx.trill)
        {
            setFont (arial (readableHeight));
            const auto trill = "(" + juce::String (fx.trillFret) + ")";
            const int tw = (int) std::ceil (font.getStringWidthFloat (trill)) + 2;
            fretText (trill, juce::jmax (x + 15, x - w / 2 + w + tw / 2), VKTabStaffDrawingDetail::stringY (s), boxShade(), shade);
        }
        if (fx.grace)
            drawGrace (beat, note, shade);
    }

    p.setColour (juce::Colours::black);
    if (fx.bend)
        drawBend (beat, note);
    if (fx.slide)
        drawSlide (beat, note);

    if (fx.letRing)
    {
        p.setColour (juce::Colour (greyArgb));
        p.fillRect (x + 4, 10 * s + 35, 2, 2);
        p.fillRect (x + 7, 10 * s + 35, 2, 2);
        p.setColour (juce::Colours::black);
    }

    if (note.tiedDestination && note.tiedMeasure >= 0 && note.tiedMeasure < (int) track.measures.size())
    {
        const auto& beats = track.measures[(size_t) note.tiedMeasure].beats;
        if (note.tiedBeat >= 0 && note.tiedBeat < (int) beats.size())
        {
            const int xt = beats[(size_t) note.tiedBeat].layoutX;
            const float rx = (float) ((x - xt) / 2);
            const int L = VKTabStaffDrawingDetail::stringY (s);
            p.halfEllipse ((float) xt + rx, (float) L + 5, rx, 4.0f, false);
        }
    }
}

void VKTabStaffDrawing::drawGrace (const VKTabBeat& beat, const VKTabNote& note, juce::Colour shade)
{
    // A grace fret stands left of its note's number, in plain 8-pixel digits a row higher: its
    // place is centred 9 pixels left of the beat, or just clear of a wide number's box. Where that
    // covers or touches another number, or stands so near its own that the two read as one number
    // (3 columns of paper or fewer), it moves along its row, up to 8 pixels, then in smaller sizes;
    // where the beats are too close for it on the row it goes up (or else down) into the space
    // between the string lines, small, tucked against the upper (lower) left of its number.
    using namespace VKTabStaffDrawingDetail;
    const int x = beat.layoutX, L = stringY (juce::jlimit (1, 9, note.string));
    const auto& fx = note.effect;
    const auto grace = fx.graceDead ? juce::String ("x") : juce::String (fx.graceFret);
    const auto own = layoutFret (digitFont(), fretTextOf (note), x, L, fretRoom (beat));
    auto others = numbersNear (beat);
    others.insert (others.end(), beatMarks.begin(), beatMarks.end());

    struct Size
    {
        float height, scale;
        int cost;
    };
    static const Size sizes[] = { { readableHeight, 1.0f, 0 }, { 13.0f, 1.0f, 3 }, { 12.0f, 1.0f, 5 }, { 12.0f, 0.8f, 7 } };
    std::optional<FretLayout> best;
    int bestCost = std::numeric_limits<int>::max();
    const auto consider = [&] (FretLayout l, int dx, int cost, bool beside) {
        l.x += dx;
        l.box.translate (dx, 0);
        l.ink.translate (dx, 0);
        if (cost >= bestCost || ! clearOf (l.ink, l.box, others) || l.ink.getRight() > own.ink.getX())
            return;
        if (beside && own.ink.getX() - l.ink.getRight() < 4)
            return;
        best = l;
        bestCost = cost;
    };
    for (const auto& size : sizes)
    {
        const auto f = arial (size.height).withHorizontalScale (size.scale);
        const int gw = (int) std::ceil (f.getStringWidthFloat (grace)) + 2;
        const auto placed = layoutFret (f, grace, juce::jmin (x - 9, x - own.box.getWidth() / 2 - (gw - gw / 2)), L - 1);
        for (int dx = -8; dx <= 8; ++dx)
            consider (placed, dx, size.cost + std::abs (dx), true);
    }
    if (! best)
    {
        // Up, then down: a clear row from the number, the grace's right edge a column of paper
        // from the number's left one, or further left.
        const auto f = arial (12.0f);
        const int rows = juce::roundToInt (digitInk (f));
        for (const int side : { -1, 1 })
        {
            const int top = side < 0 ? own.ink.getY() - 1 - rows : own.ink.getBottom() + 1;
            auto l = layoutFret (f, grace, x, top + rows / 2);
            const int tucked = own.ink.getX() - 1 - l.ink.getRight();
            for (int dx = 0; dx >= -8; --dx)
                consider (l, tucked + dx, (side < 0 ? 20 : 30) + std::abs (dx), false);
        }
    }
    // Nowhere clear (a crowded chord between close beats): at its place.
    if (! best)
    {
        const auto f = arial (readableHeight);
        const int gw = (int) std::ceil (f.getStringWidthFloat (grace)) + 2;
        best = layoutFret (f, grace, juce::jmin (x - 9, x - own.box.getWidth() / 2 - (gw - gw / 2)), L - 1);
    }
    drawFret (*best, boxShade(), shade);
    beatMarks.push_back (best->ink);
}

void VKTabStaffDrawing::drawBend (const VKTabBeat& beat, const VKTabNote& note)
{
    // The bend's arrow stands right of the number, rising towards the string above; its amount
    // over the arrow's tip. A beat's bends of the same amount share it, over the highest arrow.
    // Where the arrow touches a number it moves right; where the amount touches a number (the
    // string above's, a close beat's, a measure number) or another mark of the beat, it moves
    // the least it must: sideways by a pixel counting one, up or down by a pixel counting two,
    // set smaller counting five.
    using namespace VKTabStaffDrawingDetail;
    const int x = beat.layoutX, s = juce::jlimit (1, 9, note.string);
    const auto& fx = note.effect;
    auto others = numbersNear (beat);
    others.insert (others.end(), beatMarks.begin(), beatMarks.end());

    static const char* const glyphs[] = { "e", "f", "g", "h", "i" };
    const char* glyph = fx.bendType >= 1 && fx.bendType <= 5 ? glyphs[fx.bendType - 1] : "e";
    setFont (glyphFont (12.0f));
    juce::Rectangle<int> arrowBox (x + 5, 10 * s + 21, 12, 12);
    for (int dx = 0; dx <= 6; ++dx)
    {
        const auto box = arrowBox.translated (dx, 0);
        if (clearOf (textInk (font, glyph, box, juce::Justification::centred), {}, others) || dx == 6)
        {
            arrowBox = box;
            break;
        }
    }
    p.text (glyph, arrowBox.getX(), arrowBox.getY(), arrowBox.getWidth(), arrowBox.getHeight(), juce::Justification::centred);
    const auto arrow = textInk (font, glyph, arrowBox, juce::Justification::centred);
    others.push_back (arrow);
    beatMarks.push_back (arrow);

    for (const auto& other : beat.voices[0].notes)
        if (other.effect.bend && other.effect.bendValue == fx.bendValue && other.string < note.string)
            return;

    struct Move
    {
        int dx, dy;
        bool smaller;
        int cost;
    };
    static const auto moves = [] {
        std::vector<Move> all;
        for (const bool smaller : { false, true })
            for (int dy = -12; dy <= 3; ++dy)
                for (int dx = -6; dx <= 12; ++dx)
                    all.push_back ({ dx, dy, smaller, std::abs (dx) + 2 * std::abs (dy) + (smaller ? 5 : 0) });
        std::stable_sort (all.begin(), all.end(), [] (const Move& a, const Move& b) { return a.cost < b.cost; });
        return all;
    }();
    // The amount at its place in either size, with its ink: a move shifts both by whole pixels.
    struct Amount
    {
        std::vector<Piece> pieces;
        std::vector<juce::Rectangle<int>> inks;
    };
    Amount amounts[2];
    for (const bool smaller : { false, true })
    {
        auto& a = amounts[smaller ? 1 : 0];
        a.pieces = amountPieces (fx.bendValue, x - 8, x - 12, 10 * s + 12, true, arial (smaller ? 13.0f : readableHeight));
        for (const auto& piece : a.pieces)
            a.inks.push_back (textInk (piece.font, piece.text, piece.box, juce::Justification::centred));
    }
    Move chosen = moves.front();
    for (const auto& m : moves)
    {
        bool clear = true;
        for (const auto& ink : amounts[m.smaller ? 1 : 0].inks)
            clear = clear && clearOf (ink.translated (m.dx, m.dy), {}, others);
        if (clear)
        {
            chosen = m;
            break;
        }
    }
    const auto& amount = amounts[chosen.smaller ? 1 : 0];
    for (size_t i = 0; i < amount.pieces.size(); ++i)
    {
        const auto& piece = amount.pieces[i];
        const auto box = piece.box.translated (chosen.dx, chosen.dy);
        setFont (piece.font);
        p.text (piece.text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), juce::Justification::centred);
        beatMarks.push_back (amount.inks[i].translated (chosen.dx, chosen.dy));
    }
}

void VKTabStaffDrawing::drawSlide (const VKTabBeat& beat, const VKTabNote& note)
{
    // A slide out of a number (up or down to the right) or into it (from the left): a stroke
    // across the string line, from 4 to 12 pixels beside the beat. Its ends stop short of the
    // number and of a close beat's number on the same string so that a column of paper stays
    // between (the stroke's smoothed ends darken a column beyond them): between close beats it
    // stands steeper, down to a pixel wide; with no room at all it is not drawn. Shifts and
    // legato slides are drawn from the next beat.
    using namespace VKTabStaffDrawingDetail;
    const int type = note.effect.slideType;
    if (type < 2 || type > 5)
        return;
    const int x = beat.layoutX, L = stringY (juce::jlimit (1, 9, note.string));
    const bool out = type == 2 || type == 3, falling = type == 2 || type == 5;
    int x1 = out ? x + 4 : x - 12, x2 = out ? x + 12 : x - 4;
    const juce::Rectangle<int> rows (0, L - 4, 1, 9);
    for (const auto& ink : numbersNear (beat))
    {
        if (ink.getBottom() <= rows.getY() || ink.getY() >= rows.getBottom())
            continue;
        if (ink.getX() <= x && ink.getRight() > x)
            (out ? x1 = juce::jmax (x1, ink.getRight() + 2) : x2 = juce::jmin (x2, ink.getX() - 2));
        else if (out && ink.getX() > x)
            x2 = juce::jmin (x2, ink.getX() - 2);
        else if (! out && ink.getRight() <= x)
            x1 = juce::jmax (x1, ink.getRight() + 2);
    }
    if (x2 > x1)
        p.line ((float) x1, (float) (falling ? L - 3 : L + 4), (float) x2, (float) (falling ? L + 4 : L - 3), 1.0f);
}

void VKTabStaffDrawing::setFont (const juce::Font& f)
{
    font = f;
    p.setFont (f);
}

float VKTabStaffDrawing::digitInk (const juce::Font& f)
{
    // The outline's height of a digit, asked of the face once per face and size.
    static thread_local float height = 0.0f, ink = 0.0f;
    static thread_local juce::Typeface* face = nullptr;
    if (f.getHeight() != height || f.getTypefacePtr().get() != face)
    {
        face = f.getTypefacePtr().get();
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (f, "0", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        height = f.getHeight();
        ink = outline.getBounds().getHeight();
    }
    return ink;
}

void VKTabStaffDrawing::textOnBaseline (const juce::String& text, int x, int w, int baseline, juce::Justification horizontal,
                                        std::pair<int, int> rows)
{
    // The painter centres the font's height in the box: its baseline then lies at
    // y + (h - height) / 2 + ascent, rounded to whole pixels when the glyphs are drawn.
    const int h = (int) std::ceil (font.getHeight()) + 2;
    const float offset = ((float) h - font.getHeight()) * 0.5f + font.getAscent();
    const auto justification = horizontal.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred;
    const int y = baseline - juce::roundToInt (offset);
    if (rows.second > rows.first)
        p.textInRows (text, x, y, w, h, justification, rows.first, rows.second);
    else
        p.text (text, x, y, w, h, justification);
}

VKTabStaffDrawing::FretLayout VKTabStaffDrawing::layoutFret (const juce::Font& f, const juce::String& text, int x, int lineY,
                                                             float maxWidth)
{
    // The digits' rows are centred on the string line and the box covers exactly those rows, so
    // the boxes of neighbouring strings keep a row of paper between them; what the round digits'
    // outlines reach beyond those rows is cut off. The box hides the string line behind the
    // number and is a pixel wider than it each side.
    using namespace VKTabStaffDrawingDetail;
    FretLayout l;
    l.text = text;
    l.font = f;
    l.x = x;
    const int rows = juce::roundToInt (digitInk (f));
    const int top = lineY - rows / 2;
    l.baseline = top + rows;
    const float width = f.getStringWidthFloat (text);
    if (width <= maxWidth || text.length() < 2)
    {
        if (width > maxWidth)
            l.font.setHorizontalScale (juce::jmax (0.7f, maxWidth / width));
        const float shown = l.font.getStringWidthFloat (text);
        const int w = (int) std::ceil (shown) + 2;
        l.box = { x - w / 2, top, w, rows };
        const auto ink = pixelsOf (runInk (l.font, text, (float) x - shown * 0.5f, (float) l.baseline));
        l.ink = { ink.getX(), top, ink.getWidth(), rows };
        return l;
    }

    // A number wider than its room (the beats either side are close): its characters are set a
    // clear pixel apart, so the gaps inside it (a "1" stands wide in its advance) stay narrower
    // than the gap to the next number; narrowed down to 70 % where that is still too wide.
    const auto setApart = [&] (float scale) {
        l.font = f.withHorizontalScale (scale);
        l.glyphX.clear();
        int first = 0, end = 0;
        for (auto c = text.getCharPointer(); ! c.isEmpty();)
        {
            const auto g = glyphInk (f, c.getAndAdvance());
            const float left = g.left * scale, right = g.right * scale;
            const int origin = l.glyphX.empty() ? 0 : (int) std::ceil ((float) end + 0.85f - left);
            l.glyphX.push_back (origin);
            if (l.glyphX.size() == 1)
                first = firstPixel ((float) origin + left);
            end = juce::jmax (end, endPixel ((float) origin + right));
        }
        // Centred on the beat like a line of text.
        const int shift = x - (first + end) / 2;
        for (auto& gx : l.glyphX)
            gx += shift;
        l.ink = juce::Rectangle<int>::leftTopRightBottom (first + shift, top, end + shift, top + rows);
        l.box = l.ink.expanded (1, 0);
    };
    setApart (1.0f);
    if ((float) l.ink.getWidth() > maxWidth)
        setApart (juce::jmax (0.7f, maxWidth / (float) l.ink.getWidth()));
    return l;
}

void VKTabStaffDrawing::drawFret (const FretLayout& l, juce::Colour box, juce::Colour ink)
{
    p.setColour (box);
    p.fillRect (l.box.getX(), l.box.getY(), l.box.getWidth(), l.box.getHeight());
    p.setColour (ink);
    setFont (l.font);
    const std::pair<int, int> rows { l.box.getY(), l.box.getBottom() };
    if (l.glyphX.empty())
    {
        textOnBaseline (l.text, l.x - 20, 40, l.baseline, juce::Justification::centred, rows);
        return;
    }
    int i = 0;
    for (auto c = l.text.getCharPointer(); ! c.isEmpty(); ++i)
        textOnBaseline (juce::String::charToString (c.getAndAdvance()), l.glyphX[(size_t) i], 20, l.baseline,
                        juce::Justification::left, rows);
}

int VKTabStaffDrawing::fretText (const juce::String& text, int x, int lineY, juce::Colour box, juce::Colour ink, float maxWidth)
{
    const auto layout = layoutFret (font, text, x, lineY, maxWidth);
    drawFret (layout, box, ink);
    return layout.box.getWidth();
}

juce::String VKTabStaffDrawing::fretTextOf (const VKTabNote& note)
{
    const juce::String t = note.effect.deadNote ? "x" : juce::String (note.value);
    return note.effect.ghost ? "(" + t + ")" : t;
}

juce::Rectangle<int> VKTabStaffDrawing::numberInk (const VKTabBeat& beat, const VKTabNote& note) const
{
    if (note.tiedDestination)
        return {};
    const int line = VKTabStaffDrawingDetail::stringY (juce::jlimit (1, 9, note.string));
    return layoutFret (digitFont(), fretTextOf (note), beat.layoutX, line, fretRoom (beat)).ink;
}

std::vector<juce::Rectangle<int>> VKTabStaffDrawing::numbersNear (const VKTabBeat& beat) const
{
    constexpr int reach = 40;
    std::vector<juce::Rectangle<int>> inks;
    const auto numbersOf = [&] (const VKTabBeat& b) {
        for (const auto& note : b.voices[0].notes)
            if (const auto ink = numberInk (b, note); ! ink.isEmpty())
                inks.push_back (ink);
    };
    numbersOf (beat);
    const auto [mi, bi] = placeOf (beat);
    if (mi < 0)
        return inks;
    const auto& measures = track.measures;
    for (const int step : { -1, 1 })
    {
        int m = mi, b = bi;
        while (stepBeat (m, b, step) && std::abs (measures[(size_t) m].beats[(size_t) b].layoutX - beat.layoutX) <= reach)
            numbersOf (measures[(size_t) m].beats[(size_t) b]);
    }

    // The measure numbers, centred over their bar lines on their own rows (a measure is at
    // least 33 pixels wide, so three either side reach far enough).
    const auto digits = digitFont();
    const int rows = juce::roundToInt (digitInk (digits));
    for (int m = juce::jmax (0, mi - 3); m < (int) measures.size() && m <= mi + 3; ++m)
    {
        const int bar = measures[(size_t) m].layoutX;
        if (std::abs (bar - beat.layoutX) > reach)
            continue;
        const auto text = juce::String (measures[(size_t) m].header.number);
        const auto ink = VKTabStaffDrawingDetail::pixelsOf (
            VKTabStaffDrawingDetail::runInk (digits, text, (float) bar - digits.getStringWidthFloat (text) * 0.5f, (float) measureNumberBaseline));
        inks.push_back ({ ink.getX(), measureNumberBaseline - rows, ink.getWidth(), rows });
    }
    return inks;
}

std::vector<VKTabStaffDrawing::Piece> VKTabStaffDrawing::amountPieces (int v, int fractionX, int wholeX, int y, bool isBend,
                                                                       const juce::Font& words)
{
    std::vector<Piece> pieces;
    const int r = v % 100;
    const int o = v > 99 ? 3 : 0;
    const char* fraction = r == 25 ? ":" : r == 50 ? ";" : r == 75 ? "<" : nullptr;
    if (fraction != nullptr)
        pieces.push_back ({ fraction, glyphFont (12.0f), { fractionX + o, y, 40, 10 } });
    if (isBend && v == 100)
        pieces.push_back ({ "Full", words, { fractionX, y, 40, 10 } });
    else if (v >= 100)
        pieces.push_back ({ juce::String (v / 100), words, { wholeX + (r == 0 ? 5 : 0), y, 40, 10 } });
    return pieces;
}

void VKTabStaffDrawing::drawAmount (int v, int fractionX, int wholeX, int y, bool isBend)
{
    for (const auto& piece : amountPieces (v, fractionX, wholeX, y, isBend, arial (readableHeight)))
    {
        setFont (piece.font);
        p.text (piece.text, piece.box.getX(), piece.box.getY(), piece.box.getWidth(), piece.box.getHeight(), juce::Justification::centred);
    }
    setFont (arial (readableHeight));
}

void VKTabStaffDrawing::drawConnections (const VKTabBeat& beat, const VKTabBeat& previous)
{
    const int x = beat.layoutX, xp = previous.layoutX;
    bool hammerOn = false, pullOff = false, legatoSlide = false;
    p.setColour (juce::Colours::black);
    for (const auto& before : previous.voices[0].notes)
        for (const auto& now : beat.voices[0].notes)
        {
            if (now.string != before.string || now.value == before.value)
                continue;
            const int L = VKTabStaffDrawingDetail::stringY (juce::jlimit (1, 9, now.string));
            if (before.effect.hammer)
            {
                const float rx = (float) ((x - xp) / 2);
                if (now.string <= 3)
                    p.halfEllipse ((float) xp + rx, (float) L - 5, rx, 4.0f, true);
                else
                    p.halfEllipse ((float) xp + rx, (float) L + 5, rx, 4.0f, false);
                if (before.value < now.value)
                    hammerOn = true;
                else
                    pullOff = true;
            }
            if (before.effect.slide && (before.effect.slideType == 0 || before.effect.slideType == 1))
            {
                // The stroke runs from 4 pixels right of the previous beat to 4 left of this one,
                // its ends short of the two numbers by a column of paper and the column its
                // smoothed end darkens: steeper between close beats, not drawn with no room.
                const bool falling = now.value > 0 && now.value < before.value;
                if (falling || (before.value > 0 && before.value < now.value))
                {
                    const auto from = numberInk (previous, before), to = numberInk (beat, now);
                    const int x1 = from.isEmpty() ? xp + 4 : juce::jmax (xp + 4, from.getRight() + 2);
                    const int x2 = to.isEmpty() ? x - 4 : juce::jmin (x - 4, to.getX() - 2);
                    if (x2 > x1)
                        p.line ((float) x1, (float) (falling ? L - 3 : L + 3), (float) x2, (float) (falling ? L + 3 : L - 3), 1.0f);
                    legatoSlide = true;
                }
            }
        }
    const char* label = hammerOn ? "H" : pullOff ? "P" : legatoSlide ? "LS" : nullptr;
    if (label != nullptr)
    {
        setFont (helvetica());
        textOnBaseline (label, (x + xp) / 2 - 24, 48, 30, juce::Justification::centred);
    }
}
