#include "gui/tab/VKTabStaffDrawing.h"

#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/tab/VKTabInk.h"

#include <BinaryDataTab.h>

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

using VKTabInk::paperBetween;
using VKTabInk::pixelsOf;
using VKTabInk::runInk;
using VKTabInk::textInk;

// A mark's ink keeps a pixel of paper from every other ink, and what it shades (a box behind
// it) covers none of them.
bool clearOf (const juce::Rectangle<int>& ink, const juce::Rectangle<int>& shade, const std::vector<juce::Rectangle<int>>& others)
{
    for (const auto& other : others)
        if (paperBetween (ink, other) < 1 || shade.intersects (other))
            return false;
    return true;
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
        markMeasure = 0;
        markBeat = -1;
        if (W - 8 > x0)
            for (int s = 1; s <= 9; ++s)
            {
                mark (VKTabMark::stringLine, s);
                p.fillRect (x0, VKTabStaffDrawingDetail::stringY (s), W - 8 - x0, 1);
            }
        mark (VKTabMark::none);
    }

    const VKTabBeat* previous = nullptr;
    for (int i = 0; i < (int) track.measures.size(); ++i)
    {
        const auto& m = track.measures[(size_t) i];
        // The columns its marks reach, where the layout gives them; else its own with room for
        // signs about 24 pixels left of it (labels, the measure number) and a following measure's
        // ties reaching back into it.
        const bool visible = reach != nullptr && i < (int) reach->size()
                                 ? (*reach)[(size_t) i].intersects ({ clipLeft, clipRight })
                                 : m.layoutX - 40 < clipRight && nextMeasureX (i) + 40 > clipLeft;
        if (visible)
            drawMeasure (i, previous);
        else
            for (const auto& b : m.beats)
                previous = &b;
    }

    drawFinalBar();

    drawFeelSigns();
}

void VKTabStaffDrawing::drawMeasure (int i, const VKTabBeat*& previous)
{
    drawMeasureHead (i);
    for (const auto& b : track.measures[(size_t) i].beats)
    {
        drawBeat (b, previous);
        previous = &b;
    }
    drawMeasureClose (i);
    drawMeasureTail (i);
}

void VKTabStaffDrawing::drawMeasureHead (int i)
{
    const auto& m = track.measures[(size_t) i];
    const auto& h = m.header;
    const int x = m.layoutX;
    const bool last = i + 1 == (int) track.measures.size();
    const int W = track.layoutWidth;
    const auto grey = juce::Colour (greyArgb);

    markMeasure = i;
    markBeat = -1;
    // 1. Marker: its flag and name beside the measure number, right of the ending numbers, on the
    // measure numbers' row (the strip's layout lifts the name where it would touch what stands
    // there), and a double bar.
    if (h.markerName.isNotEmpty())
    {
        const auto name = shownAscii (h.markerName);
        const int flagX = markerFlagX (i);
        mark (name.isNotEmpty() ? VKTabMark::markerName : VKTabMark::marker, 0, name);
        p.setColour (juce::Colours::red);
        const float mid = (float) markerBaseline - 4.5f;
        p.fillTriangle ((float) flagX, mid - 3.5f, (float) flagX + (float) flagWidth - 1.0f, mid, (float) flagX, mid + 3.5f);
        if (name.isNotEmpty())
        {
            setFont (helvetica());
            textOnBaseline (name, flagX + flagWidth + flagGap, 400, markerBaseline, juce::Justification::left);
        }
        if (i != 0)
        {
            mark (VKTabMark::barline);
            p.setColour (grey);
            p.vline (x - 2, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);
        }
    }

    // 2-3. Alternative endings.
    setFont (arial (readableHeight));
    if (h.repeatAlternative != 0)
    {
        mark (VKTabMark::ending);
        p.setColour (juce::Colours::black);
        p.vline (x, endingBracket, endingHookEnd);
        const int end = last ? W - 13 : nextMeasureX (i) - 3;
        if (end > x)
            p.fillRect (x, endingBracket, end - x, 1);
        // The ending numbers read like measure numbers: 9-pixel digits, under the bracket.
        const auto numbers = endingTexts (h.repeatAlternative, x);
        juce::StringArray shown;
        for (const auto& t : numbers)
            shown.add (t.text);
        mark (VKTabMark::endingNumber, 0, shown.joinIntoString (" "));
        // On the digits' own rows, as measure numbers: a row of paper under the bracket line.
        setFont (digitFont());
        const int rows = juce::roundToInt (digitInk (font));
        for (const auto& t : numbers)
            textOnBaseline (t.text, t.x, t.w, t.baseline, juce::Justification::centred, { t.baseline - rows, t.baseline });
        setFont (arial (readableHeight));
    }

    // 4. Measure number.
    const auto number = numberText (h.number, x);
    mark (VKTabMark::measureNumber, 0, number.text);
    p.setColour (juce::Colours::red);
    setFont (digitFont());
    const int numberRows = juce::roundToInt (digitInk (font));
    textOnBaseline (number.text, number.x, number.w, number.baseline, juce::Justification::centred,
                    { number.baseline - numberRows, number.baseline });
    setFont (arial (readableHeight));

    // 5-6. Bar line; a thick-thin opening bar on the first measure and at a repeat open.
    mark (VKTabMark::barline);
    p.setColour (grey);
    p.vline (x, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);
    const auto signs = headSigns (i);
    if (i == 0 || h.repeatOpen)
    {
        p.vline (x + 1, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);
        p.vline (x + 3, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);
    }

    // 7. Repeat-open dots.
    p.setColour (juce::Colours::black);
    if (h.repeatOpen)
    {
        mark (VKTabMark::repeatDots);
        setFont (glyphFont (50.0f));
        for (const auto& dot : signs.dots)
            p.text ("s", dot.getX(), dot.getY(), dot.getWidth(), dot.getHeight(), juce::Justification::centredLeft);
    }

    // 8. Repeat close: drawMeasureClose, after the measure's beats.

    // 9. Time signature.
    if (signs.numerator.isNotEmpty())
    {
        mark (VKTabMark::timeSignature, 0, signs.numerator + "/" + signs.denominator);
        p.setColour (juce::Colours::black);
        setFont (glyphFont (30.0f));
        p.text (signs.numerator, signs.digits[0].getX(), signs.digits[0].getY(), signs.digits[0].getWidth(), signs.digits[0].getHeight(),
                juce::Justification::centredBottom);
        p.text (signs.denominator, signs.digits[1].getX(), signs.digits[1].getY(), signs.digits[1].getWidth(), signs.digits[1].getHeight(),
                juce::Justification::centredBottom);
    }

    mark (VKTabMark::none);
}

VKTabStaffDrawing::HeadSigns VKTabStaffDrawing::headSigns (int i) const
{
    // After a thick-thin opening bar (the first measure's, a repeat's) and the repeat's dots.
    const auto& h = track.measures[(size_t) i].header;
    const int x = track.measures[(size_t) i].layoutX;
    HeadSigns signs;
    int o = i == 0 || h.repeatOpen ? 3 : 0;
    if (h.repeatOpen)
    {
        signs.dots = { { x + o + 2, 46, 50, 50 }, { x + o + 2, 56, 50, 50 } };
        o += 5;
    }
    const auto& ts = h.timeSignature;
    bool newSignature = i == 0;
    if (i > 0)
    {
        const auto& before = track.measures[(size_t) i - 1].header.timeSignature;
        newSignature = before.numerator != ts.numerator || before.denominator.value != ts.denominator.value;
    }
    if (newSignature)
    {
        signs.numerator = juce::String (ts.numerator);
        signs.denominator = juce::String (ts.denominator.value);
        signs.digits = { { x + o, 66, 30, 15 }, { x + o, 85, 30, 15 } };
    }
    return signs;
}

std::vector<juce::Rectangle<int>> VKTabStaffDrawing::signInks (int i) const
{
    std::vector<juce::Rectangle<int>> inks;
    const auto signs = headSigns (i);
    for (const auto& dot : signs.dots)
        inks.push_back (VKTabStaffDrawingDetail::textInk (glyphFont (50.0f), "s", dot, juce::Justification::centredLeft));
    if (signs.numerator.isNotEmpty())
        for (int k = 0; k < 2; ++k)
            inks.push_back (VKTabStaffDrawingDetail::textInk (glyphFont (30.0f), k == 0 ? signs.numerator : signs.denominator,
                                                             signs.digits[(size_t) k], juce::Justification::centredBottom));
    return inks;
}

int VKTabStaffDrawing::closingBar (int i) const
{
    return i + 1 == (int) track.measures.size() ? track.layoutWidth - 9 : nextMeasureX (i);
}

std::vector<juce::Rectangle<int>> VKTabStaffDrawing::closeDots (int i) const
{
    if (track.measures[(size_t) i].header.repeatClose <= 0)
        return {};
    const int E = closingBar (i);
    return { { E - 11, 46, 50, 50 }, { E - 11, 56, 50, 50 } };
}

std::vector<juce::Rectangle<int>> VKTabStaffDrawing::closeDotInks (int i) const
{
    std::vector<juce::Rectangle<int>> inks;
    for (const auto& dot : closeDots (i))
        inks.push_back (VKTabStaffDrawingDetail::textInk (glyphFont (50.0f), "s", dot, juce::Justification::centredLeft));
    return inks;
}

std::vector<juce::Rectangle<int>> VKTabStaffDrawing::signsBetween (const VKTabBeat& from, const VKTabBeat& to) const
{
    // The closing repeats of the measures from `from`'s on, the opening ones and time signatures
    // of the measures after it up to `to`'s.
    const int first = placeOf (from).first, last = placeOf (to).first;
    std::vector<juce::Rectangle<int>> inks;
    if (first < 0 || last <= first)
        return inks;
    for (int m = first; m <= last; ++m)
    {
        if (m > first)
            for (const auto& r : signInks (m))
                inks.push_back (r);
        if (m < last)
            for (const auto& r : closeDotInks (m))
                inks.push_back (r);
    }
    return inks;
}

void VKTabStaffDrawing::drawMeasureClose (int i)
{
    const bool last = i + 1 == (int) track.measures.size();
    const auto grey = juce::Colour (greyArgb);
    const auto& h = track.measures[(size_t) i].header;
    markMeasure = i;
    markBeat = -1;
    mark (VKTabMark::barline);
    if (h.repeatClose > 0)
    {
        const int E = closingBar (i);
        if (! last)
        {
            p.setColour (grey);
            p.vline (E - 1, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);
            p.vline (E - 3, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);
            p.setColour (juce::Colours::black);
        }
        mark (VKTabMark::repeatDots);
        setFont (glyphFont (50.0f));
        for (const auto& dot : closeDots (i))
            p.text ("s", dot.getX(), dot.getY(), dot.getWidth(), dot.getHeight(), juce::Justification::centredLeft);
        setFont (arial (readableHeight));
        if (h.repeatClose > 1)
        {
            // On the labels' row, two rows of paper above the next measure's number, a text's paper
            // left of the closing bar: clear of the next measure's ending bracket and numbers,
            // which start at its bar line.
            p.setColour (juce::Colours::black);
            mark (VKTabMark::repeatCount, 0, juce::String (h.repeatClose) + "x");
            textOnBaseline (juce::String (h.repeatClose) + "x", E - 40 - wordGap, 40, repeatCountBaseline, juce::Justification::right);
        }
    }

    mark (VKTabMark::none);
}

void VKTabStaffDrawing::drawFinalBar()
{
    const int W = track.layoutWidth;
    markMeasure = (int) track.measures.size() - 1;
    markBeat = -1;
    mark (VKTabMark::barline);
    p.setColour (juce::Colour (greyArgb));
    for (int x : { W - 12, W - 10, W - 9 })
        p.vline (x, VKTabStaffDrawingDetail::stringTop, VKTabStaffDrawingDetail::stringBottom);
    mark (VKTabMark::none);
}

void VKTabStaffDrawing::drawMeasureTail (int i)
{
    // 11-12. Spans, beams, tuplets.
    const auto& m = track.measures[(size_t) i];
    markMeasure = i;
    markBeat = -1;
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
        // Where a beat has both, the wide vibrato's chain alone: the two would be drawn on one place.
        { nullptr, "m", [] (const VKTabBeat& b) { return b.hasVibrato && ! VKTabStaffDrawingDetail::isWideVibrato (b); } },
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
            markBeat = a;
            mark (e.label != nullptr ? VKTabMark::label : VKTabMark::vibrato, 0, e.label != nullptr ? e.label : "");
            if (e.label != nullptr)
            {
                // The label itself is drawn with its first beat's labels (beatLabels).
                if (b > a)
                {
                    p.dashedLine ((float) xs + 13.0f, (float) xe, 28.0f, 5.0f, 3.0f, 0.25f);
                    p.vline (xe, 25, 32);
                }
            }
            else
            {
                for (int k = 0; k <= 10; k += 5)
                    p.text (e.glyph, xs + k - 24, vibratoTop, 48, 12, juce::Justification::centred);
                const int d = xe - xs;
                if (b > a && d > 9)
                {
                    const int more = juce::jmax (d / 5, 2) - 1;
                    for (int j = 0; j < more; ++j)
                        p.text (e.glyph, xs + 15 + 5 * j - 24, vibratoTop, 48, 12, juce::Justification::centred);
                }
            }
            a = b + 1;
        }
    }
    mark (VKTabMark::none);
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

VKTabStaffDrawing::PlacedText VKTabStaffDrawing::numberText (int number, int x)
{
    return { juce::String (number), x - 20, 40, measureNumberBaseline };
}

std::vector<VKTabStaffDrawing::PlacedText> VKTabStaffDrawing::endingTexts (int mask, int x)
{
    std::vector<PlacedText> texts;
    for (int k = 0; k < 8; ++k)
        if ((mask >> k) & 1)
            texts.push_back ({ juce::String (k + 1) + ".", x + 16 * (int) texts.size() + 2, 16, endingBaseline });
    return texts;
}

juce::Image VKTabStaffDrawing::embeddedFeelSign (int feel)
{
    return feel == 1 ? juce::ImageCache::getFromMemory (BinaryDataTab::temp_binary_data_0, BinaryDataTab::temp_binary_data_0Size)
                     : juce::ImageCache::getFromMemory (BinaryDataTab::temp_binary_data_1, BinaryDataTab::temp_binary_data_1Size);
}

int VKTabStaffDrawing::numbersRight (int index) const
{
    // The measure number's ink and its ending numbers' under the bracket.
    const auto& m = track.measures[(size_t) index];
    const int x = m.layoutX;
    const auto digits = digitFont();
    auto texts = endingTexts (m.header.repeatAlternative, x);
    texts.push_back (numberText (m.header.number, x));
    int right = x;
    for (const auto& t : texts)
        right = juce::jmax (right, VKTabStaffDrawingDetail::textInk (digits, t.text, baselineBox (digits, t.x, t.w, t.baseline),
                                                                     juce::Justification::centred)
                                       .getRight());
    return right;
}

int VKTabStaffDrawing::markerFlagX (int index) const
{
    return numbersRight (index) + wordGap;
}

int VKTabStaffDrawing::feelSignX (int index, const juce::Image& sign) const
{
    // Right of the measure number, of the ending numbers under the bracket and of the marker's
    // name, 4 columns of paper from them: on the bar line it would stand on the number.
    const auto& m = track.measures[(size_t) index];
    int right = numbersRight (index);
    if (const auto name = shownAscii (m.header.markerName); name.isNotEmpty())
    {
        const int left = markerFlagX (index) + flagWidth + flagGap;
        right = VKTabStaffDrawingDetail::textInk (helvetica(), name, baselineBox (helvetica(), left, 400, markerBaseline),
                                                  juce::Justification::left)
                    .getRight();
    }
    else if (m.header.markerName.isNotEmpty())
    {
        right = markerFlagX (index) + flagWidth;
    }
    const auto ink = VKTabInk::imageInk (sign, 0, 0);
    int inkLeft = sign.getWidth();
    for (const auto& r : ink)
        inkLeft = juce::jmin (inkLeft, r.getX());
    return juce::jmax (m.layoutX, right + wordGap - (ink.empty() ? 0 : inkLeft));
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
        markMeasure = i;
        markBeat = -1;
        mark (VKTabMark::feelSign, 0, feel == 1 ? "eighths" : "sixteenths");
        // The embedded pictures unless others were given: the strip's layout and its check see the
        // sign the page draws.
        auto sign = feel == 1 ? feelEighths : feelSixteenths;
        if (! sign.isValid())
            sign = embeddedFeelSign (feel);
        p.image (sign, feelSignX (i, sign), 17);
        mark (VKTabMark::none);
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
    beatAmounts.clear();
    std::tie (markMeasure, markBeat) = placeOf (beat);
    mark (VKTabMark::none);
    previousBeat = previous;

    // 1. Highlight.
    if (&beat == currentBeat)
    {
        const auto columns = highlightColumns (x);
        p.setColour (juce::Colour (highlightArgb));
        p.fillRect (columns.getStart(), highlightTop, columns.getLength(), highlightBottom - highlightTop);
        p.setColour (juce::Colours::black);
        p.outlineRect (columns.getStart(), highlightTop, columns.getLength(), highlightBottom - highlightTop);
    }

    p.setColour (juce::Colours::black);
    if (voice.notes.empty())
    {
        mark (VKTabMark::rest);
        drawRest (beat, voice);
        mark (VKTabMark::none);
    }
    else
    {
        const int value = voice.duration.value;
        const int nb = beamCount (value);
        int sMax = 1;
        for (const auto& note : voice.notes)
            sMax = juce::jmax (sMax, juce::jlimit (1, 9, note.string));

        // 5-7. Stem, flags, dot.
        mark (VKTabMark::none);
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

        // 8. Notes; then their bends, from the top string down, each rising right of what the
        // strings above it hold; then the strum's arrow, left of the chord.
        for (const auto& note : voice.notes)
            beatMarks.push_back (ownNumber (beat, note));
        if (const auto accent = accentInk (beat); ! accent.isEmpty())
            beatMarks.push_back (accent);
        for (const auto& note : voice.notes)
            drawNote (beat, note);
        std::vector<const VKTabNote*> bent;
        for (const auto& note : voice.notes)
            if (note.effect.bend)
                bent.push_back (&note);
        std::stable_sort (bent.begin(), bent.end(), [] (const VKTabNote* a, const VKTabNote* b) { return a->string < b->string; });
        for (const auto* note : bent)
            drawBend (beat, *note);
        drawStrum (beat);

        // 9. Tremolo picking: the slashes on the stem under the lowest number, lowered where
        // they would reach into its rows so a row of paper stays between.
        p.setColour (juce::Colours::black);
        if (beat.hasTremoloPicking)
        {
            const int tv = beat.tremoloPickingDuration.value;
            const char* glyph = tv == 8 ? "p" : tv == 16 ? "q" : tv == 32 ? "r" : nullptr;
            if (glyph != nullptr)
            {
                mark (VKTabMark::tremolo, sMax);
                setFont (glyphFont (30.0f));
                const juce::Rectangle<int> box (x - 15, 10 * sMax + 23, 30, 30);
                const int firstFree = VKTabStaffDrawingDetail::stringY (sMax) + 6;
                const int lower = juce::jmax (0, firstFree - VKTabStaffDrawingDetail::textInk (font, glyph, box, juce::Justification::centredTop).getY());
                p.text (glyph, box.getX(), box.getY() + lower, 30, 30, juce::Justification::centredTop);
            }
        }

        // 10. Staccato, accent, fade-in.
        setFont (arial (readableHeight));
        mark (VKTabMark::accent);
        if (beat.hasStaccato)
            p.fillRect (x - 1, 36, 2, 2);
        else if (beat.hasAccent)
            textOnBaseline (">", x - 12, 24, accentBaseline, juce::Justification::centred);
        else if (beat.effect.fadeIn)
            textOnBaseline ("<", x - 12, 24, accentBaseline, juce::Justification::centred);

        // 11. Whammy bar.
        if (beat.effect.tremoloBar)
        {
            // Its sign 9 pixels tall in strokes a pixel wide, centred over the beat just above the
            // top string's numbers, and its amount beside it on the same rows.
            mark (VKTabMark::whammy, 0, amountText (beat.effect.tremoloBarValue, false));
            const int type = beat.effect.tremoloBarType;
            static const char* const glyphs[] = { "t", "u", "v", "w", "x", "y" };
            int amountX = x - 20;
            auto amountJustification = juce::Justification::centred;
            if (type >= 6 && type <= 11)
            {
                const auto glyph = juce::String::charToString ((juce::juce_wchar) glyphs[type - 6][0]);
                const auto [signFont, baseline] = signOnRow (glyph[0], whammyHeight, whammyBottom - capitalRows);
                setFont (signFont);
                const int left = type == 9 ? x - 28 : x - 27;
                textOnBaseline (glyph, left, 48, baseline, juce::Justification::centred);
                const auto ink = VKTabStaffDrawingDetail::textInk (font, glyph, baselineBox (left, 48, baseline), juce::Justification::centred);
                amountX = ink.getRight() + whammyGap;
                amountJustification = juce::Justification::left;
            }
            setFont (arial (readableHeight));
            if (const auto amount = amountText (beat.effect.tremoloBarValue, false); amount.isNotEmpty())
                textOnBaseline (amount, amountX, 40, whammyBottom, amountJustification);
        }

        // 12. Chord name and text, at their beat: the strip's layout lifts them over what they
        // would touch.
        setFont (helvetica());
        const auto chord = chordName (beat);
        if (chord.isNotEmpty())
        {
            mark (VKTabMark::chordName, 0, chord);
            drawChordName (beat, chord);
        }
        const auto words = shownAscii (beat.text);
        if (words.isNotEmpty())
        {
            mark (VKTabMark::beatText, 0, words);
            textOnBaseline (words, x, 200, beatTextBaseline, juce::Justification::left);
        }

        // 13. Technique label, with the labels of the palm-mute and harmonic spans starting here
        // on one line.
        if (const auto label = beatLabels (beat); label.isNotEmpty())
        {
            mark (VKTabMark::label, 0, label);
            setFont (helvetica());
            textOnBaseline (label, x - 24, 48, labelBaseline, juce::Justification::centred);
        }
        else if (! beat.hasSlide && ! beat.effect.slapping && ! beat.effect.popping && ! beat.effect.tapping && beat.hasTrill)
        {
            // As tall as the labels' capitals, on their row.
            mark (VKTabMark::trill);
            const auto [signFont, baseline] = signOnRow ('o', 20.0f, labelBaseline - capitalRows);
            setFont (signFont);
            textOnBaseline ("o", x - 24, 48, baseline, juce::Justification::centred);
        }
    }

    // 14. Connections from the previous beat.
    if (previous != nullptr && connections)
        drawConnections (beat, *previous);
    mark (VKTabMark::none);
    previousBeat = nullptr;
}

std::pair<juce::Font, int> VKTabStaffDrawing::signOnRow (juce::juce_wchar glyph, float height, int top)
{
    auto f = glyphFont (height);
    if (const auto outline = VKTabInk::glyphOutline (f, glyph); outline.getHeight() > signHeight)
        f = glyphFont (height * signHeight / outline.getHeight());
    // The first row its ink darkens, set as textOnBaseline sets it, is `top`.
    const auto text = juce::String::charToString (glyph);
    const auto outline = VKTabInk::glyphOutline (f, glyph);
    int baseline = (int) std::floor ((float) top - outline.getY());
    // A glyph without ink (one the font lacks) stands where its outline's box puts it.
    for (;;)
    {
        const auto ink = VKTabStaffDrawingDetail::textInk (f, text, baselineBox (f, 0, 48, baseline), juce::Justification::centred);
        if (ink.isEmpty() || ink.getY() >= top)
            return { f, baseline };
        ++baseline;
    }
}

void VKTabStaffDrawing::mark (VKTabMark::Kind kind, int string, const juce::String& what, bool between)
{
    VKTabMark m;
    m.kind = kind;
    m.measure = markMeasure;
    m.beat = markBeat;
    m.string = string;
    m.what = what;
    m.between = between;
    p.lift = lifts != nullptr && kind != VKTabMark::none ? lifts->liftOf (m) : 0;
    p.mark (m);
}

juce::String VKTabStaffDrawing::beatLabels (const VKTabBeat& beat) const
{
    // A palm-mute or harmonic span starts at a beat that carries it after one that does not (or
    // at the measure's first beat); a tied beat inside the span continues it.
    juce::StringArray words;
    const auto [mi, bi] = placeOf (beat);
    const auto starts = [&] (bool (*carries) (const VKTabBeat&)) {
        if (! carries (beat))
            return false;
        for (int b = bi - 1; b >= 0 && mi >= 0; --b)
        {
            const auto& earlier = track.measures[(size_t) mi].beats[(size_t) b];
            if (carries (earlier))
                return false;
            if (earlier.hasTie == 0)
                return true;
        }
        return true;
    };
    if (starts ([] (const VKTabBeat& b) { return b.hasPalmMute; }))
        words.add ("PM");
    if (starts ([] (const VKTabBeat& b) { return b.hasHarmonic && b.harmonicType == 0; }))
        words.add ("NH");
    if (starts ([] (const VKTabBeat& b) { return b.hasHarmonic && b.harmonicType != 0; }))
        words.add ("AH");
    words.add (techniqueLabel (beat));
    words.removeEmptyStrings();
    return words.joinIntoString (" ");
}

juce::String VKTabStaffDrawing::techniqueLabel (const VKTabBeat& beat) const
{
    if (beat.hasSlide)
        return beat.slideType == 4 || beat.slideType == 5 ? "SI" : beat.slideType == 2 || beat.slideType == 3 ? "SO" : "";
    if (beat.effect.slapping)
        return fourStrings && ! beat.hasDeadNote ? "S" : "FX";
    if (beat.effect.popping)
        return fourStrings && beat.hasDeadNote ? "FXS" : "Pop";
    if (beat.effect.tapping)
        return "T";
    return {};
}

juce::String VKTabStaffDrawing::chordName (const VKTabBeat& beat)
{
    return VKTabShownText (beat.effect.chord.name);
}

std::pair<int, int> VKTabStaffDrawing::placeOf (const VKTabBeat& beat) const
{
    // The measure holding the beat: the last one starting at or before it, as a rule; where a
    // reader's places do not rise with the measures (empty measures of one x, a beat left of its
    // bar line), the measure whose beats hold it.
    const auto& measures = track.measures;
    const auto holds = [&beat] (const VKTabMeasure& m) {
        return ! m.beats.empty() && &beat >= m.beats.data() && &beat < m.beats.data() + m.beats.size();
    };
    const auto after = std::upper_bound (measures.begin(), measures.end(), beat.layoutX,
                                         [] (int x, const VKTabMeasure& m) { return x < m.layoutX; });
    auto found = after != measures.begin() && holds (*std::prev (after)) ? std::prev (after)
                                                                         : std::find_if (measures.begin(), measures.end(), holds);
    if (found == measures.end())
        return { -1, -1 }; // a beat of no measure of this track: nothing beside it
    return { (int) std::distance (measures.begin(), found), (int) (&beat - found->beats.data()) };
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
    // Only the beat before counts: what a beat draws depends on the beats before it alone, so
    // the strip's layout can make room beat by beat (the next beat moves right when it touches).
    int m = mi, b = bi;
    if (stepBeat (m, b, -1))
        nearest = (float) std::abs (track.measures[(size_t) m].beats[(size_t) b].layoutX - beat.layoutX);
    return nearest - (float) fretGap;
}

void VKTabStaffDrawing::drawChordName (const VKTabBeat& beat, const juce::String& name)
{
    // Centred over its beat, as wide as it is: a name that would run into its neighbour's moves
    // the beat (the strip's layout). Only a name wider than any chord's (a damaged file) is
    // narrowed down to 70 % and then shortened with an ellipsis.
    auto font = helvetica();
    const float width = font.getStringWidthFloat (name);
    auto shown = name;
    if (width > widestChordName)
    {
        font.setHorizontalScale (juce::jmax (0.7f, widestChordName / width));
        // The ellipsis character where the face has one, two full stops where it has not.
        const auto single = juce::String::charToString ((juce::juce_wchar) 0x2026);
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getGlyphPositions (single, glyphs, offsets);
        const juce::String ellipsis = glyphs.size() == 1 && glyphs[0] > 0 && offsets.getLast() > 0.0f ? single : "..";
        while (shown.length() > 1 && font.getStringWidthFloat (shown) > widestChordName)
            shown = name.substring (0, shown.trimCharactersAtEnd (ellipsis).length() - 1) + ellipsis;
    }
    const int shownWidth = (int) std::ceil (font.getStringWidthFloat (shown));
    setFont (font);
    textOnBaseline (shown, beat.layoutX - shownWidth / 2 - 1, shownWidth + 2, chordBaseline, juce::Justification::centred);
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

    int w = 0;
    if (showsNumber (beat, note))
    {
        mark (VKTabMark::number, s, fretTextOf (note));
        setFont (digitFont());
        w = fretText (fretTextOf (note), x, VKTabStaffDrawingDetail::stringY (s), boxShade(), shade, fretRoom (beat));
    }
    // A tied note has no trill or grace of its own.
    if (! note.tiedDestination)
    {
        // A trill fret is secondary: smaller, right of the main number, its box moved clear of a
        // wide number's box.
        if (fx.trill)
        {
            mark (VKTabMark::trillFret, s, juce::String (fx.trillFret));
            setFont (arial (readableHeight));
            const auto trill = "(" + juce::String (fx.trillFret) + ")";
            const int tw = (int) std::ceil (font.getStringWidthFloat (trill)) + 2;
            const auto l = layoutFret (font, trill, juce::jmax (x + 15, x - w / 2 + w + tw / 2), VKTabStaffDrawingDetail::stringY (s));
            drawFret (l, boxShade(), shade);
            beatMarks.push_back (l.ink.getUnion (l.box));
        }
        if (fx.grace)
        {
            mark (VKTabMark::grace, s, fx.graceDead ? juce::String ("x") : juce::String (fx.graceFret));
            drawGrace (beat, note, shade);
        }
    }

    p.setColour (juce::Colours::black);
    if (fx.slide)
        drawSlide (beat, note);

    if (fx.letRing)
    {
        const int left = letRingLeft (beat, note);
        mark (VKTabMark::letRing, s);
        p.setColour (juce::Colour (greyArgb));
        p.fillRect (left, 10 * s + 35, 2, 2);
        p.fillRect (left + 3, 10 * s + 35, 2, 2);
        p.setColour (juce::Colours::black);
        beatMarks.emplace_back (left, 10 * s + 35, letRingWidth, 2);
    }
    mark (VKTabMark::none);

    if (ties && note.tiedDestination)
        if (const auto* from = tiedFrom (note))
        {
            // From the tied-from number (after its let-ring dots and bend arrows) to this beat (or
            // to 2 columns before its strum arrow), 2 columns of paper after them, bowed down from
            // the string line within its row: 2 rows clear of the numbers of the string below. It
            // passes behind a time signature or a repeat's dots between the two.
            const int left = tieStart (*from, note.string);
            const int right = tieEnd (beat, note.string, previousBeat);
            const int L = VKTabStaffDrawingDetail::stringY (s);
            // The strip's layout gives a tie from the beat before its 6 columns; a tie from
            // further back with less room is drawn as long as it can be.
            if (right - left >= 5)
            {
                mark (VKTabMark::tie, s, {}, true);
                const float rx = (float) (right - left - 3) * 0.5f;
                connection (*from, beat, [&] (VKTabPainter& to) { to.halfEllipse ((float) left + 2.5f + rx, (float) L + 0.5f, rx, 3.0f, false); });
            }
        }
}

const VKTabBeat* VKTabStaffDrawing::tiedFrom (const VKTabNote& note) const
{
    if (note.tiedMeasure < 0 || note.tiedMeasure >= (int) track.measures.size())
        return nullptr;
    const auto& beats = track.measures[(size_t) note.tiedMeasure].beats;
    return note.tiedBeat >= 0 && note.tiedBeat < (int) beats.size() ? &beats[(size_t) note.tiedBeat] : nullptr;
}

int VKTabStaffDrawing::letRingLeft (const VKTabBeat& beat, const VKTabNote& note) const
{
    // Under the line right of the beat, a column of paper after a wide number.
    const auto number = numberInk (beat, note);
    return number.isEmpty() ? beat.layoutX + 4 : juce::jmax (beat.layoutX + 4, number.getRight() + 1);
}

int VKTabStaffDrawing::startAfter (const VKTabBeat& from, int string, int rowsAbove, const std::vector<juce::Rectangle<int>>& arrows) const
{
    int left = from.layoutX;
    for (const auto& source : from.voices[0].notes)
        if (source.string == string)
        {
            if (const auto ink = numberInk (from, source); ! ink.isEmpty())
                left = ink.getRight();
            if (source.effect.letRing)
                left = juce::jmax (left, letRingLeft (from, source) + letRingWidth);
        }
    // The bend signs of that beat rising through those rows (the sign of a string below a note
    // rises past it).
    const int L = VKTabStaffDrawingDetail::stringY (juce::jlimit (1, 9, string));
    for (const auto& arrow : arrows)
        if (arrow.getBottom() > L - rowsAbove && arrow.getY() < L + 5)
            left = juce::jmax (left, arrow.getRight());
    return left;
}

int VKTabStaffDrawing::endBefore (const VKTabBeat& beat, int string, const VKTabBeat* before) const
{
    // A strum's arrow stands left of its chord, over the rows of the top strings.
    const int L = VKTabStaffDrawingDetail::stringY (juce::jlimit (1, 9, string));
    const auto strum = strumInk (beat, before);
    if (! strum.isEmpty() && strum.getY() < L + 5 && strum.getBottom() > L - 5)
        return strum.getX();
    return std::numeric_limits<int>::max() / 2;
}

int VKTabStaffDrawing::tieEnd (const VKTabBeat& to, int string, const VKTabBeat* before) const
{
    int end = juce::jmin (to.layoutX, endBefore (to, string, before) - slideGap);
    // 2 columns of paper before the tied note's own number, where it shows one.
    for (const auto& note : to.voices[0].notes)
        if (note.string == string && note.tiedDestination)
            if (const auto number = numberInk (to, note); ! number.isEmpty())
                end = juce::jmin (end, number.getX() - slideGap);
    return end;
}

bool VKTabStaffDrawing::showsNumber (const VKTabBeat& beat, const VKTabNote& note) const
{
    if (! note.tiedDestination)
        return true;
    const auto* from = tiedFrom (note);
    return from != nullptr && ! signsBetween (*from, beat).empty();
}

int VKTabStaffDrawing::tieStart (const VKTabBeat& from, int string) const
{
    // A tie bows down from the string line.
    return startAfter (from, string, 1, arrowsOf (from));
}

std::vector<juce::Rectangle<int>> VKTabStaffDrawing::arrowsOf (const VKTabBeat& beat) const
{
    // Where the beat's drawing puts them: the beat drawn once more, its ties left out.
    if (std::none_of (beat.voices[0].notes.begin(), beat.voices[0].notes.end(), [] (const VKTabNote& n) { return n.effect.bend; }))
        return {};
    VKTabInkPainter inks;
    VKTabStaffDrawing again (inks, track);
    again.fourStrings = fourStrings;
    again.ties = false;
    again.connections = false;
    auto [m, b] = placeOf (beat);
    const VKTabBeat* before = m >= 0 && stepBeat (m, b, -1) ? &track.measures[(size_t) m].beats[(size_t) b] : nullptr;
    again.drawBeat (beat, before);
    std::vector<juce::Rectangle<int>> arrows;
    for (const auto& item : inks.items)
        if (item.mark.kind == VKTabMark::bendArrow)
            arrows.push_back (item.bounds());
    return arrows;
}

VKTabStaffDrawing::FretLayout VKTabStaffDrawing::graceAt (const VKTabBeat& beat, const VKTabNote& note) const
{
    // A grace fret stands on its note's row, left of the number, in plain 9-pixel digits centred
    // on the string line like the number's: centred 9 pixels left of the beat, or just clear of a
    // wide number's box, and further left where it would stand so near its own number that the
    // two read as one (fewer than 4 columns of paper between). It never leaves the row: where the
    // beat before leaves it no room, the strip's layout moves this beat right.
    using namespace VKTabStaffDrawingDetail;
    const int x = beat.layoutX, L = stringY (juce::jlimit (1, 9, note.string));
    const auto& fx = note.effect;
    const auto grace = fx.graceDead ? juce::String ("x") : juce::String (fx.graceFret);
    const auto own = layoutFret (digitFont(), fretTextOf (note), x, L, fretRoom (beat));
    const auto f = arial (readableHeight);
    const int gw = (int) std::ceil (f.getStringWidthFloat (grace)) + 2;
    auto placed = layoutFret (f, grace, juce::jmin (x - 9, x - own.box.getWidth() / 2 - (gw - gw / 2)), L);
    const int apart = own.ink.getX() - placed.ink.getRight();
    if (apart < graceGap)
    {
        const int dx = apart - graceGap;
        placed.x += dx;
        placed.box.translate (dx, 0);
        placed.ink.translate (dx, 0);
    }
    return placed;
}

void VKTabStaffDrawing::drawGrace (const VKTabBeat& beat, const VKTabNote& note, juce::Colour shade)
{
    const auto placed = graceAt (beat, note);
    drawFret (placed, boxShade(), shade);
    beatMarks.push_back (placed.ink);
}

juce::Rectangle<int> VKTabStaffDrawing::ownNumber (const VKTabBeat& beat, const VKTabNote& note) const
{
    // With the box behind it, which hides what is drawn before it.
    if (! showsNumber (beat, note))
        return {};
    const int line = VKTabStaffDrawingDetail::stringY (juce::jlimit (1, 9, note.string));
    const auto l = layoutFret (digitFont(), fretTextOf (note), beat.layoutX, line, fretRoom (beat));
    return l.ink.getUnion (l.box);
}

VKTabStaffDrawing::BendSign VKTabStaffDrawing::bendSign (const VKTabBeat& beat, const VKTabNote& note, int column) const
{
    // Bend types 1 bend, 2 bend and release, 3 bend, release and bend, 4 pre-bend, 5 pre-bend and
    // release; any other is drawn as a bend.
    using namespace VKTabStaffDrawingDetail;
    const int type = note.effect.bendType >= 1 && note.effect.bendType <= 5 ? note.effect.bendType : 1;
    const int L = stringY (juce::jlimit (1, 9, note.string));
    const auto own = numberInk (beat, note);
    BendSign sign;
    sign.start = (own.isEmpty() ? beat.layoutX : own.getRight()) + slideGap + 1;
    sign.preBend = type >= 4;
    sign.columns.push_back (column);
    if (type == 2 || type == 3 || type == 5)
        sign.columns.push_back (column + bendStep);
    if (type == 3)
        sign.columns.push_back (column + 2 * bendStep);
    sign.releases = type != 1 && type != 4;
    sign.endsUp = type == 1 || type == 3 || type == 4;
    sign.line = L;
    // The amount stands over the rise, or over the arch of a release.
    sign.amountCentre = sign.columns.size() > 1 ? (float) (sign.columns[0] + sign.columns[1]) * 0.5f + 0.5f : (float) column + 0.5f;
    return sign;
}

int VKTabStaffDrawing::firstColumn (const VKTabBeat& beat, const VKTabNote& note) const
{
    // The leftmost column the rise may take: a curve's width right of its number (a pre-bend
    // rises right beside it), and 2 columns of paper right of everything the beat draws on the
    // strings above, through which the sign rises (numbers and their boxes, trill frets,
    // let-ring dots, slides, the signs of the bends above).
    const auto sign = bendSign (beat, note, 0);
    int column = sign.start + (sign.preBend ? 1 : bendCurveWidth);
    const int over = sign.line - 5;
    for (const auto& r : beatMarks)
        if (r.getY() < over && r.getBottom() > bendTip)
            column = juce::jmax (column, r.getRight() + slideGap + (r.getY() < bendHeadBase ? bendHeadHalf : 0));
    return column;
}

void VKTabStaffDrawing::drawBend (const VKTabBeat& beat, const VKTabNote& note)
{
    // Tablature's bend sign: from the number a curve rises into a line up to above the staff, with
    // an arrowhead under the bend's amount; a release turns over the top and comes down again
    // beside it with its arrowhead at the string, a bend after the release rises once more; a
    // pre-bend rises straight up, dashed. The amount is written out on the row over the top
    // string's numbers, where nothing of the staff can be taken for a fret. A beat's bends of the
    // same amount share it; other amounts stand side by side on that row, each over its sign, so
    // a sign moves right until its amount keeps amountGap columns from the one before.
    const auto& fx = note.effect;
    int column = firstColumn (beat, note);
    const auto amount = amountText (fx.bendValue, true);
    bool shared = false;
    for (const auto& other : beat.voices[0].notes)
        shared = shared || (&other != &note && other.effect.bend && other.effect.bendValue == fx.bendValue && other.string < note.string);
    const auto amountFont = arial (readableHeight);
    // The amount's box and ink centred over the sign, its ink's bottom two rows over the arrow's
    // point.
    juce::Rectangle<int> amountBox, amountInk;
    const auto placeAmount = [&] {
        const auto box = baselineBox (amountFont, (int) std::floor (bendSign (beat, note, column).amountCentre) - 30, 61, bendTip);
        const auto ink = VKTabStaffDrawingDetail::textInk (amountFont, amount, box, juce::Justification::centred);
        const int down = bendTip - 2 - ink.getBottom();
        amountBox = box.translated (0, down);
        amountInk = ink.translated (0, down);
    };
    if (amount.isNotEmpty() && ! shared)
    {
        placeAmount();
        if (! beatAmounts.empty() && amountInk.getX() < beatAmounts.back().getRight() + amountGap)
        {
            column += beatAmounts.back().getRight() + amountGap - amountInk.getX();
            placeAmount();
        }
    }
    const auto sign = bendSign (beat, note, column);

    static const char* const typeNames[] = { "bend", "bend and release", "bend, release and bend", "pre-bend", "pre-bend and release" };
    mark (VKTabMark::bendArrow, note.string, typeNames[fx.bendType >= 1 && fx.bendType <= 5 ? fx.bendType - 1 : 0]);
    p.setColour (juce::Colours::black);
    const auto mid = [] (int c) { return (float) c + 0.5f; };
    const float line = (float) sign.line - 0.5f;     // the row just over the string line
    const float top = (float) (bendTip + bendArch);  // where a release's arch starts
    const auto& c = sign.columns;
    juce::Path path;
    // The rise: a quarter curve from the number, heading right, into the line going up; a
    // pre-bend's is a dashed line straight up.
    const float riseEnd = sign.releases ? top : (float) bendHeadBase;
    if (sign.preBend)
        p.dashedVertical (mid (c[0]), (float) sign.line - 1.0f, riseEnd, 3.0f, 2.0f); // whole rows: crisp dashes
    else
    {
        path.startNewSubPath ((float) sign.start, line);
        path.quadraticTo (mid (c[0]), line, mid (c[0]), line - (float) bendCurveRise);
        path.lineTo (mid (c[0]), riseEnd);
    }
    if (sign.releases)
    {
        // Over the top and down again beside the rise.
        const float peak = (float) bendTip + 0.5f;
        path.startNewSubPath (mid (c[0]), top);
        path.quadraticTo (mid (c[0]), peak, (mid (c[0]) + mid (c[1])) * 0.5f, peak);
        path.quadraticTo (mid (c[1]), peak, mid (c[1]), top);
        const float down = c.size() > 2 ? line - (float) bendArch : line - (float) bendHeadHeight;
        path.lineTo (mid (c[1]), down);
        if (c.size() > 2)
        {
            // Under the bottom and up once more.
            path.quadraticTo (mid (c[1]), line, (mid (c[1]) + mid (c[2])) * 0.5f, line);
            path.quadraticTo (mid (c[2]), line, mid (c[2]), down);
            path.lineTo (mid (c[2]), (float) bendHeadBase);
        }
    }
    p.strokePath (path, 1.0f);
    const float head = (float) bendHeadHalf;
    if (sign.endsUp)
    {
        const float tipX = mid (c.back());
        p.fillTriangle (tipX - head, (float) bendHeadBase, tipX + head, (float) bendHeadBase, tipX, (float) bendTip);
    }
    else
    {
        const float tipX = mid (c.back());
        p.fillTriangle (tipX - head, line - (float) bendHeadHeight, tipX + head, line - (float) bendHeadHeight, tipX, line);
    }
    const auto signInk = juce::Rectangle<int>::leftTopRightBottom (sign.start, bendTip, c.back() + bendHeadHalf + 1, sign.line);
    beatMarks.push_back (signInk);

    if (amountInk.isEmpty())
        return;
    mark (VKTabMark::bendLabel, note.string, juce::String (fx.bendValue));
    setFont (amountFont);
    p.text (amount, amountBox.getX(), amountBox.getY(), amountBox.getWidth(), amountBox.getHeight(), juce::Justification::centred);
    beatMarks.push_back (amountInk);
    beatAmounts.push_back (amountInk);
}

juce::Rectangle<int> VKTabStaffDrawing::accentInk (const VKTabBeat& beat) const
{
    const int x = beat.layoutX;
    if (beat.hasStaccato)
        return { x - 1, 36, 2, 2 };
    const char* sign = beat.hasAccent ? ">" : beat.effect.fadeIn ? "<" : nullptr;
    if (sign == nullptr)
        return {};
    const auto f = arial (readableHeight);
    return VKTabStaffDrawingDetail::textInk (f, sign, baselineBox (f, x - 12, 24, accentBaseline), juce::Justification::centred);
}

int VKTabStaffDrawing::strumColumn (const VKTabBeat& beat, const VKTabBeat* before) const
{
    // Left of the chord, where tablature draws its stroke: the shaft 2 columns of paper from
    // everything the beat draws left of it over the arrow's rows (numbers and their boxes, graces,
    // slides in), its head too where the head's rows meet them. The strip's layout keeps the beats
    // before it further away, so that the arrow reads as this chord's.
    // The rows the head's ink and its paper take.
    const int stroke = beat.effect.strokeDirection;
    const juce::Range<int> head = stroke == 2 ? juce::Range<int> (strumTop - 1 - slideGap, strumTop + 4 + slideGap)
                                              : juce::Range<int> (strumBottom - 4 - slideGap, strumBottom + 1 + slideGap);
    std::vector<juce::Rectangle<int>> marks;
    for (const auto& note : beat.voices[0].notes)
    {
        marks.push_back (ownNumber (beat, note));
        if (note.effect.grace && ! note.tiedDestination)
            marks.push_back (graceAt (beat, note).ink);
        if (const auto slide = slideColumns (beat, note, before))
        {
            const int L = VKTabStaffDrawingDetail::stringY (juce::jlimit (1, 9, note.string));
            marks.push_back (slideBox (*slide, L));
        }
    }
    int column = beat.layoutX - slideGap - 1;
    for (const auto& r : marks)
        if (! r.isEmpty() && r.getY() < strumBottom + 1 + slideGap && r.getBottom() > strumTop - 1 - slideGap)
            column = juce::jmin (column, r.getX() - slideGap - 1 - (head.intersects ({ r.getY(), r.getBottom() }) ? strumHeadRight : 0));
    return column;
}

juce::Rectangle<int> VKTabStaffDrawing::strumInk (const VKTabBeat& beat, const VKTabBeat* before) const
{
    if (beat.effect.strokeDirection == 0 || beat.voices[0].notes.empty())
        return {};
    const int column = strumColumn (beat, before);
    return juce::Rectangle<int>::leftTopRightBottom (column - strumHeadLeft, strumTop - 1, column + strumHeadRight + 1, strumBottom + 1);
}

void VKTabStaffDrawing::drawStrum (const VKTabBeat& beat)
{
    const int stroke = beat.effect.strokeDirection;
    if (stroke == 0)
        return;
    const int x = strumColumn (beat, previousBeat);
    constexpr int top = strumTop, bottom = strumBottom;
    mark (VKTabMark::strum);
    p.setColour (juce::Colours::black);
    p.fillRect (x, top, 1, bottom - top);
    if (stroke == 2)
    {
        p.line ((float) x + 1, (float) top, (float) x - 2, (float) top + 3, 1.0f);
        p.line ((float) x, (float) top, (float) x + 3, (float) top + 3, 1.0f);
    }
    else
    {
        p.line ((float) x + 1, (float) bottom, (float) x - 2, (float) bottom - 3, 1.0f);
        p.line ((float) x, (float) bottom, (float) x + 3, (float) bottom - 3, 1.0f);
    }
    mark (VKTabMark::none);
}

std::optional<juce::Range<int>> VKTabStaffDrawing::slideColumns (const VKTabBeat& beat, const VKTabNote& note, const VKTabBeat* before) const
{
    // A slide out of a number (up or down to the right) or into it (from the left): a stroke
    // across the string line, from 4 to 12 pixels beside the beat, its ink 2 pixels clear of its
    // number (a wide number pushes it out, keeping its length) and within the string's row, 2
    // pixels from the numbers of the strings either side. Numbers of the beats around stay clear
    // of it through the strip's layout. Shifts and legato slides are drawn from the next beat.
    const int type = note.effect.slideType;
    if (! note.effect.slide || type < 2 || type > 5)
        return {};
    const int x = beat.layoutX;
    const bool out = type == 2 || type == 3;
    // A slide from the note before arriving here is the one stroke into this number.
    if (! out && before != nullptr)
        for (const auto& earlier : before->voices[0].notes)
            if (earlier.string == note.string && earlier.value != note.value && slidesInto (earlier, note))
                return {};
    int x1 = out ? x + 4 : x - 12, x2 = out ? x + 12 : x - 4;
    if (const auto own = numberInk (beat, note); ! own.isEmpty())
    {
        if (out)
        {
            x1 = juce::jmax (x1, own.getRight() + slideGap + 1);
            x2 = juce::jmax (x2, x1 + 8);
        }
        else
        {
            x2 = juce::jmin (x2, own.getX() - slideGap - 1);
            x1 = juce::jmin (x1, x2 - 8);
        }
    }
    return juce::Range<int> (x1, x2);
}

void VKTabStaffDrawing::drawSlide (const VKTabBeat& beat, const VKTabNote& note)
{
    const auto columns = slideColumns (beat, note, previousBeat);
    if (! columns)
        return;
    const int type = note.effect.slideType;
    const bool falling = type == 2 || type == 5;
    const int L = VKTabStaffDrawingDetail::stringY (juce::jlimit (1, 9, note.string));
    mark (VKTabMark::slide, note.string);
    slideStroke (p, (float) columns->getStart(), (float) columns->getEnd(), L, ! falling);
    beatMarks.push_back (slideBox (*columns, L));
}

juce::Rectangle<int> VKTabStaffDrawing::slideBox (juce::Range<int> columns, int L)
{
    return juce::Rectangle<int>::leftTopRightBottom (columns.getStart() - 1, L - 3, columns.getEnd() + 1, L + 4);
}

void VKTabStaffDrawing::slideStroke (VKTabPainter& to, float x1, float x2, int L, bool rising)
{
    // Within the rows 3 above and 3 below the string line: 2 rows of paper from the numbers of
    // the strings either side.
    const float low = (float) L + 3.5f, high = (float) L - 2.5f;
    to.line (x1, rising ? low : high, x2, rising ? high : low, 1.0f);
}

namespace
{
// Gathers what a connection draws into one path.
class PathPainter : public VKTabPainter
{
public:
    juce::Path path;

    void setColour (juce::Colour) override {}
    void setFont (const juce::Font&) override {}
    void fillRect (int, int, int, int) override {}
    void outlineRect (int, int, int, int) override {}
    void fillTriangle (float, float, float, float, float, float) override {}
    void line (float x1, float y1, float x2, float y2, float) override
    {
        path.startNewSubPath (x1, y1);
        path.lineTo (x2, y2);
    }
    void text (const juce::String&, int, int, int, int, juce::Justification) override {}
    void halfEllipse (float cx, float cy, float rx, float ry, bool upper) override
    {
        path.addPath (halfEllipsePath (cx, cy, rx, ry, upper));
    }
    void strokePath (const juce::Path& more, float) override { path.addPath (more); }
    void image (const juce::Image&, int, int) override {}
};
} // namespace

void VKTabStaffDrawing::connection (const VKTabBeat& from, const VKTabBeat& to, const std::function<void (VKTabPainter&)>& draw)
{
    const auto signs = signsBetween (from, to);
    if (signs.empty())
    {
        draw (p);
        return;
    }
    // The stroke is a pixel wide: its middle keeps half a pixel more than the paper from a sign.
    std::vector<juce::Rectangle<float>> keepOut;
    for (const auto& r : signs)
        keepOut.push_back (r.toFloat().expanded ((float) slideGap + 0.5f));
    const auto behind = [&] (juce::Point<float> at) {
        return std::any_of (keepOut.begin(), keepOut.end(), [at] (const juce::Rectangle<float>& r) { return r.contains (at); });
    };
    PathPainter shape;
    draw (shape);
    juce::Path kept;
    bool cut = false, drawing = false;
    juce::Point<float> last;
    for (juce::PathFlatteningIterator i (shape.path, {}, 0.1f); i.next();)
    {
        const juce::Point<float> a (i.x1, i.y1), b (i.x2, i.y2);
        if (a != last)
            drawing = false;
        const int steps = juce::jmax (1, (int) std::ceil (a.getDistanceFrom (b) / 0.5f));
        for (int k = 0; k <= steps; ++k)
        {
            const auto at = a + (b - a) * ((float) k / (float) steps);
            if (behind (at))
            {
                cut = true;
                drawing = false;
            }
            else if (! drawing)
            {
                kept.startNewSubPath (at);
                drawing = true;
            }
            else
            {
                kept.lineTo (at);
            }
        }
        last = b;
    }
    if (! cut)
        draw (p);
    else if (! kept.isEmpty())
        p.strokePath (kept, 1.0f);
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
    const auto box = baselineBox (x, w, baseline);
    const auto justification = horizontal.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred;
    if (rows.second > rows.first)
        p.textInRows (text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification, rows.first, rows.second);
    else
        p.text (text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification);
}

juce::Rectangle<int> VKTabStaffDrawing::baselineBox (int x, int w, int baseline) const
{
    return baselineBox (font, x, w, baseline);
}

juce::Rectangle<int> VKTabStaffDrawing::baselineBox (const juce::Font& f, int x, int w, int baseline)
{
    // The painter centres the font's height in the box: its baseline then lies at
    // y + (h - height) / 2 + ascent, rounded to whole pixels when the glyphs are drawn.
    const int h = (int) std::ceil (f.getHeight()) + 2;
    const float offset = ((float) h - f.getHeight()) * 0.5f + f.getAscent();
    return { x, baseline - juce::roundToInt (offset), w, h };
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
            const auto g = VKTabInk::glyphOutline (f, c.getAndAdvance());
            const float left = g.getX() * scale, right = g.getRight() * scale;
            const int origin = l.glyphX.empty() ? 0 : (int) std::ceil ((float) end + 0.85f - left);
            l.glyphX.push_back (origin);
            if (l.glyphX.size() == 1)
                first = VKTabInk::firstPixel ((float) origin + left);
            end = juce::jmax (end, VKTabInk::endPixel ((float) origin + right));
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
    return note.effect.ghost || note.tiedDestination ? "(" + t + ")" : t;
}

juce::Rectangle<int> VKTabStaffDrawing::numberInk (const VKTabBeat& beat, const VKTabNote& note) const
{
    if (! showsNumber (beat, note))
        return {};
    const int line = VKTabStaffDrawingDetail::stringY (juce::jlimit (1, 9, note.string));
    return layoutFret (digitFont(), fretTextOf (note), beat.layoutX, line, fretRoom (beat)).ink;
}

juce::String VKTabStaffDrawing::amountText (int v, bool isBend)
{
    if (isBend && v == 100)
        return "Full";
    const int r = v % 100;
    const char* fraction = r == 25 ? "1/4" : r == 50 ? "1/2" : r == 75 ? "3/4" : nullptr;
    juce::String text;
    if (v >= 100)
        text << (v / 100);
    if (fraction != nullptr)
        text << (text.isEmpty() ? "" : " ") << fraction;
    return text;
}

std::pair<int, int> VKTabStaffDrawing::between (const VKTabBeat& beat, const VKTabNote& now, const VKTabBeat& previous,
                                                const std::vector<juce::Rectangle<int>>& previousArrows) const
{
    // The paper between the two notes' numbers on their row (a grace before the later number
    // counts as its start): from the earlier's right edge (after its let-ring dots and the bend
    // signs rising through its row) to the later's left one.
    const int left = startAfter (previous, now.string, 5, previousArrows);
    const auto to = numberInk (beat, now);
    int right = to.isEmpty() ? beat.layoutX : to.getX();
    if (now.effect.grace && ! now.tiedDestination)
        right -= graceGap + (int) std::ceil (arial (readableHeight).getStringWidthFloat (juce::String (now.effect.graceFret)));
    return { left, juce::jmin (right, endBefore (beat, now.string, &previous)) };
}

bool VKTabStaffDrawing::slidesInto (const VKTabNote& before, const VKTabNote& now)
{
    if (! before.effect.slide || (before.effect.slideType != 0 && before.effect.slideType != 1))
        return false;
    return (now.value > 0 && now.value < before.value) || (before.value > 0 && before.value < now.value);
}

juce::String VKTabStaffDrawing::connectionLabel (const VKTabBeat& beat, const VKTabBeat& previous)
{
    bool hammerOn = false, pullOff = false, legatoSlide = false;
    for (const auto& before : previous.voices[0].notes)
        for (const auto& now : beat.voices[0].notes)
        {
            if (now.string != before.string || now.value == before.value)
                continue;
            if (before.effect.hammer)
                (before.value < now.value ? hammerOn : pullOff) = true;
            legatoSlide = legatoSlide || slidesInto (before, now);
        }
    return hammerOn ? "H" : pullOff ? "P" : legatoSlide ? "LS" : "";
}

int VKTabStaffDrawing::roomWanted (const VKTabBeat& beat, const VKTabBeat& previous) const
{
    // A hammer's arc wants 6 columns between the two numbers and a column of paper each side; a
    // legato slide's stroke 6 columns and 2 of paper each side.
    int wanted = 0;
    const auto arrows = arrowsOf (previous);
    for (const auto& before : previous.voices[0].notes)
        for (const auto& now : beat.voices[0].notes)
        {
            if (now.string != before.string || now.value == before.value || ! (before.effect.hammer || slidesInto (before, now)))
                continue;
            const auto [left, right] = between (beat, now, previous, arrows);
            if (before.effect.hammer)
                wanted = juce::jmax (wanted, shortestArc + 2 * slideGap - (right - left));
            if (slidesInto (before, now))
                wanted = juce::jmax (wanted, shortestSlide + 2 * slideGap - (right - left));
        }
    // A tie from the beat before, where its start moved right past let-ring dots or bend arrows.
    for (const auto& now : beat.voices[0].notes)
        if (now.tiedDestination && tiedFrom (now) == &previous)
            wanted = juce::jmax (wanted, shortestTie - (tieEnd (beat, now.string, &previous) - tieStart (previous, now.string)));
    return wanted;
}

void VKTabStaffDrawing::drawConnections (const VKTabBeat& beat, const VKTabBeat& previous)
{
    // A hammer-on's or pull-off's arc and a legato slide's stroke stand between the two numbers on
    // their row (bowed up on the top three strings, down below them), clear of both numbers.
    const int x = beat.layoutX, xp = previous.layoutX;
    p.setColour (juce::Colours::black);
    const auto arrows = arrowsOf (previous);
    for (const auto& before : previous.voices[0].notes)
        for (const auto& now : beat.voices[0].notes)
        {
            if (now.string != before.string || now.value == before.value || ! (before.effect.hammer || slidesInto (before, now)))
                continue;
            const int L = VKTabStaffDrawingDetail::stringY (juce::jlimit (1, 9, now.string));
            const auto [left, right] = between (beat, now, previous, arrows);
            if (before.effect.hammer && right - left >= 2 * slideGap + 2)
            {
                mark (VKTabMark::hammer, now.string, {}, true);
                // The stroke's ends half a pixel inside 2 columns of paper from each number.
                const float rx = (float) (right - left - 2 * slideGap - 1) * 0.5f, cx = (float) left + (float) slideGap + 0.5f + rx;
                // 2 rows clear of the numbers of the string over or under it.
                const bool upper = now.string <= 3;
                connection (previous, beat, [&] (VKTabPainter& to) { to.halfEllipse (cx, (float) L + (upper ? 1.0f : -1.0f), rx, 3.5f, upper); });
            }
            if (slidesInto (before, now) && right - left >= 2 * slideGap + 3)
            {
                mark (VKTabMark::slide, now.string, {}, true);
                connection (previous, beat, [&] (VKTabPainter& to) {
                    slideStroke (to, (float) (left + slideGap + 1), (float) (right - slideGap - 1), L, now.value > before.value);
                });
            }
        }
    if (const auto label = connectionLabel (beat, previous); label.isNotEmpty())
    {
        mark (VKTabMark::label, 0, label, true);
        setFont (helvetica());
        textOnBaseline (label, (x + xp) / 2 - 24, 48, labelBaseline, juce::Justification::centred);
    }
}
