/*
 * Draws an envelope as a curve, one point per pixel column, through five handles, and turns handle
 * drags into parameter writes. Each handle keeps its parameter's value and range.
 * updatePositionFromValue maps each value to an x inside that handle's window, measured from the
 * previous handle, and maps the sustain value to a height. mouseDrag runs the inverse mapping and
 * passes the result through setHandleValue to the handle's slider, whose listener stores it and
 * forwards it to the API. paint recomputes positions from values on every call, so update() and
 * slider edits only need a repaint.
 */
#include "gui/settings/VKEnvelopeCurves.h"

#include "gui/settings/SettingsPages.h"

#include "base/VKLocalisedStrings.h"
#include "base/VKPluginExtAPI.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/widgets/VKImageControl.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/VKParam.h"
#include "params/VKParameterList.h"

#include <BinaryDataCommon.h>

#include <cmath>

namespace EnvelopeCurveArt
{
// Expands to the data pointer and byte size of one embedded handle image, the two arguments
// VKImageControl::loadImage takes.
#define GRW_ENV_IMAGE(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size
// An embedded image as pointer and length, so the constructor can choose a colour order for each
// shape before loading.
struct Strip
{
    const char* data;
    int size;
};
// Amber, red-orange, purple, blue, green.
const Strip amber { GRW_ENV_IMAGE (644) }, redOrange { GRW_ENV_IMAGE (645) }, purple { GRW_ENV_IMAGE (646) },
    blue { GRW_ENV_IMAGE (647) }, green { GRW_ENV_IMAGE (648) };
#undef GRW_ENV_IMAGE

constexpr double eulerE = 2.718281828459045;
// e/(e-1), about 1.582. Scaling 1 - exp(-n/L) by it makes the attack reach exactly 1 at n = L,
// since (1 - 1/e) * e/(e-1) = 1.
constexpr double riseScale = eulerE / (eulerE - 1.0);

// exp(-count / (100 L)) as the per-hundredth factor raised to the count.
double decayFactor (double count, double length)
{
    // A zero, negative or NaN length acts as a step: any positive count has fully decayed (0), and
    // a count of zero or less has not started (1). Example: count 100 with length 1 gives exp(-1),
    // about 0.368.
    if (! (length > 0.0))
        return count > 0.0 ? 0.0 : 1.0;
    return std::pow (std::exp (-1.0 / (100.0 * length)), count);
}
} // namespace EnvelopeCurveArt

VKEnvelopeCurve::VKEnvelopeCurve (Shape s, VKPluginExtAPI* a, VKParameterList* l, int firstIndex, int lastIndex, bool startIsEditable)
    : MultiParametersAutomationControl (l, firstIndex, lastIndex, nullptr), shape (s), startEditable (startIsEditable),
      first (firstIndex), last (lastIndex), api (a), list (l)
{
    using namespace EnvelopeCurveArt;
    // The AHDS order swaps the last three colours so each role keeps its colour in both shapes:
    // decay is purple (index 2 or 3) and sustain is blue (index 3 or 4).
    const std::array<Strip, numHandles> strips = shape == Shape::adsr ? std::array<Strip, numHandles> { amber, redOrange, purple, blue, green }
                                                                       : std::array<Strip, numHandles> { amber, redOrange, green, purple, blue };
    for (int i = 0; i < numHandles; ++i)
        handleImages[(size_t) i] = VKImageControl::loadImage (strips[(size_t) i].data, strips[(size_t) i].size);

    // Temporarily marks the first editable handle as hovered so the slider loop below shows only
    // its slider; it is reset to -1 at the end.
    hovered = startEditable ? 0 : 1;
    // Handle geometry follows the image width, or 15 if the image did not load. The hit radius is
    // half of that, rounded up: 15 gives 8.
    handleSize = handleImages[0].isValid() ? handleImages[0].getWidth() : 15;
    hitRadius = (handleSize + 1) / 2;

    const char* const adsrKeys[] = { "EnvStart", "EnvAtt", "EnvDec", "EnvSus", "EnvRel" };
    const char* const ahdsKeys[] = { "EnvStart", "EnvAtt", "EnvHold", "EnvDec", "EnvSus" };
    for (int i = 0; i < numHandles; ++i)
        names.add (GrwText::translate (shape == Shape::adsr ? adsrKeys[i] : ahdsKeys[i]));

    // Each window is the [near, far] distance from the previous handle's x. The start handle is
    // measured from 0 and may sit as close as half a handle minus one (6 for 15 px). The others
    // stay at least one handle width from their neighbour so the images don't overlap.
    windows[0] = { handleSize / 2 - 1, 120 };
    for (int i = 1; i < numHandles; ++i)
        windows[(size_t) i] = { handleSize, 120 };

    const int sus = sustainIndex();
    for (int i = 0; i < numHandles; ++i)
    {
        auto& h = handles[(size_t) i];
        // The start handle, and the ADSR release, rest on the baseline. The others begin at the
        // top, and updatePositionFromValue then lowers the sustain handle and the one before it to
        // the sustain level.
        h.y = (i == 0 || (shape == Shape::adsr && i == 4)) ? 0.0f : graphHeight;
        // Values and ranges come only from parameters that exist. A missing entry leaves the
        // handle at 0 with an empty range, which places it at its window's near edge.
        if (list != nullptr && list->params != nullptr && first + i < list->numParamEntries && list->params[first + i] != nullptr)
        {
            const auto* p = list->params[first + i];
            h.minimum = std::trunc (p->minValue);
            h.maximum = std::trunc (p->maxValue);
            h.value = list->getParameter (first + i);
        }
        // A fixed start always reads 0, whatever its parameter holds.
        if (i == 0 && ! startEditable)
            h.value = 0.0f;
    }
    juce::ignoreUnused (sus);

    nameLabel.setBorderSize ({});
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setText (names[startEditable ? 0 : 1], juce::dontSendNotification);
    nameLabel.setFont (SettingsPageDrawing::captionFont());
    nameLabel.setColour (juce::Label::textColourId, VKLookAndFeelWhite::textColour_);
    addAndMakeVisible (nameLabel);

    // One slider per parameter from first to last, all sharing one slot below the graph. Slider i
    // writes parameter first + i and is the one shown while handle i is hovered.
    for (int index = first; index <= last; ++index)
    {
        const bool isSustain = index - first == sus;
        // The ADSR sustain, in dB, steps by 0.1; every other slider steps by 1.
        const double step = (shape == Shape::adsr && isSustain) ? 0.1 : 1.0;
        auto* slider = sliders.add (new VKTextSlider (this, step, nullptr, -1, list, index, {}, false));
        slider->setValueSuffix (isSustain ? (shape == Shape::adsr ? "dB" : "%") : "ms");
        // The number names the handle it belongs to.
        if (list != nullptr && list->params != nullptr && index < list->numParamEntries && list->params[index] != nullptr)
            slider->setTooltip (list->params[index]->longName.upToFirstOccurrenceOf ("\n", false, false));
        slider->addListener (this);
        addChildComponent (slider);
        slider->setVisible (index - first == hovered);
    }

    // Places the handles from the loaded values. After this, nothing counts as hovered until the
    // pointer reaches a handle, while the first editable handle's slider stays visible.
    updatePositionFromValue();
    hovered = -1;
}

VKEnvelopeCurve::~VKEnvelopeCurve()
{
    // Closes any drag gesture still open, so the host isn't left with a parameter inside a
    // gesture.
    endGesture();
}

float VKEnvelopeCurve::sustainLevel() const
{
    const auto& s = handles[(size_t) sustainIndex()];
    // The value is clamped into its range (the jmax keeps the upper bound at or above the lower),
    // and the minimum itself means silence. ADSR reads decibels: -6 dB gives 10^(-0.3), about
    // 0.501. AHDS reads percent: 40 gives 0.4.
    const float v = juce::jlimit (s.minimum, juce::jmax (s.minimum, s.maximum), s.value);
    if (v == s.minimum)
        return 0.0f;
    return shape == Shape::adsr ? std::pow (10.0f, v / 20.0f) : v * 0.01f;
}

void VKEnvelopeCurve::updatePositionFromValue()
{
    const int sus = sustainIndex();
    float previous = 0.0f;
    // Positions are cumulative, each handle placed from the one before it, so a longer attack
    // pushes every later handle right.
    for (int k = 0; k < numHandles; ++k)
    {
        auto& h = handles[(size_t) k];
        // The sustain is a level, not a time, so its handle sits exactly one handle width after
        // the decay handle.
        if (k == sus)
            h.x = previous + (float) handleSize;
        else
        {
            const auto [nearEdge, farEdge] = windows[(size_t) k];
            const float span = h.maximum - h.minimum;
            // Out-of-range values (a preset from elsewhere) sit at the window's edge, never at NaN.
            const float t = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (h.value - h.minimum) / span) : 0.0f;
            // The fourth root spreads out the short end of the range: a value 1/16 of the way
            // along lands halfway across the window. With window 15..120 that is previous + 67.5.
            h.x = previous + (float) nearEdge + (float) (farEdge - nearEdge) * std::pow (t, 0.25f);
        }
        previous = h.x;
    }
    const float level = sustainLevel() * graphHeight;
    // The sustain handle and the decay handle before it share this height, because the decay ends
    // where the sustain holds.
    handles[(size_t) sus].y = level;
    handles[(size_t) sus - 1].y = level;
}

void VKEnvelopeCurve::update()
{
    // Reads at most last - first + 1 parameters. Positions follow on the repaint, because
    // curvePoints recomputes them.
    for (int i = 0; i < numHandles && first + i <= last; ++i)
        handles[(size_t) i].value = (i == 0 && ! startEditable) ? 0.0f : list->getParameter (first + i);
    repaint();
}

void VKEnvelopeCurve::sliderValueChanged (juce::Slider* slider)
{
    for (int i = 0; i < sliders.size(); ++i)
        if (sliders[i] == slider)
        {
            // Slider i maps to handle i and parameter first + i. This runs synchronously from
            // setHandleValue during drags, and also for edits made in the slider itself.
            handles[(size_t) i].value = (float) slider->getValue();
            if (api != nullptr)
                api->setParameterFromGUI (first + i, (float) slider->getValue(), sliders[i]);
            return;
        }
}

void VKEnvelopeCurve::resized()
{
    const int h = getHeight();
    // Every slider shares the same bounds; only the hovered one is visible.
    nameLabel.setBounds (7, h - 28, shape == Shape::adsr ? 88 : 66, 24);
    for (auto* s : sliders)
        s->setBounds (shape == Shape::adsr ? 95 : 75, h - 25, 57, 16);
}

void VKEnvelopeCurve::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    // Converts to graph coordinates: x counts from 6, and y counts upward from 106 (the 16-pixel
    // top margin plus graphHeight 90).
    const float gx = e.position.x - 6.0f;
    const float gy = graphHeight - (e.position.y - 16.0f);
    // Starts at firstHandle, so a fixed start handle is never hovered, highlighted or dragged.
    // When handles overlap, the lowest index inside the hit square wins.
    for (int k = firstHandle(); k < numHandles; ++k)
    {
        const auto& h = handles[(size_t) k];
        if (std::abs (gx - h.x) <= (float) hitRadius && std::abs (gy - h.y) <= (float) hitRadius)
        {
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
            hovered = k;
            // Remembers where the pointer holds the handle, so a drag keeps that offset instead of
            // snapping the handle's centre to the pointer. grabPosition lets mouseDrag ignore
            // events that haven't moved.
            grabPosition = e.position;
            grabOffsetY = (int) (gy - h.y);
            grabOffsetX = (int) (gx - h.x);
            nameLabel.setText (names[k], juce::dontSendNotification);
            for (int i = 0; i < sliders.size(); ++i)
                sliders[i]->setVisible (i == k);
            repaint();
            return;
        }
    }
    // Leaving a handle repaints once so its highlight and track disappear.
    if (hovered != -1)
        repaint();
    hovered = -1;
}

void VKEnvelopeCurve::setHandleValue (int h, double value)
{
    // Indices without a slider, when fewer than five parameters are bound, are ignored.
    if (! juce::isPositiveAndBelow (h, sliders.size()))
        return;
    // One drag is one gesture for the host, however many steps it takes.
    if (gestureIndex != first + h)
    {
        endGesture();
        gestureIndex = first + h;
        if (list != nullptr)
            list->beginParameterChangeGesture (gestureIndex);
    }
    // Synchronous, so sliderValueChanged stores the value and forwards it before the next drag
    // event arrives.
    sliders[h]->setValue (value, juce::sendNotificationSync);
}

void VKEnvelopeCurve::endGesture()
{
    if (gestureIndex >= 0 && list != nullptr)
        list->endParameterChangeGesture (gestureIndex);
    gestureIndex = -1;
}

void VKEnvelopeCurve::mouseDrag (const juce::MouseEvent& e)
{
    // Nothing is written when the pointer hasn't moved since it found the handle, when no handle
    // is hovered, or for a fixed start.
    if (e.position == grabPosition || hovered == -1 || (hovered == 0 && ! startEditable))
        return;
    const int sus = sustainIndex();
    auto& h = handles[(size_t) hovered];
    if (hovered == sus)
    {
        // Sustain drag: the height, clamped to the graph, moves both the sustain handle and the
        // decay handle before it. ADSR converts to dB with a -99 floor, since log10(0) would be
        // minus infinity: y = 45 gives about -6.02 dB. AHDS converts to percent: y = 45 gives 50.
        const float y = juce::jlimit (0.0f, graphHeight, graphHeight - (e.position.y + (float) grabOffsetY - 16.0f));
        h.y = y;
        handles[(size_t) sus - 1].y = y;
        const double value = shape == Shape::adsr ? juce::jmax (-99.0, 20.0 * std::log10 ((double) y / graphHeight))
                                                  : (double) y / graphHeight * 100.0;
        setHandleValue (hovered, value);
        repaint();
        return;
    }
    // Time drag: x is clamped into the handle's window, measured from the previous handle.
    const float previous = hovered == 0 ? 0.0f : handles[(size_t) hovered - 1].x;
    const auto [nearEdge, farEdge] = windows[(size_t) hovered];
    const float wanted = e.position.x - (float) grabOffsetX - 6.0f;
    const float x = juce::jlimit (previous + (float) nearEdge, previous + (float) farEdge, wanted);
    // The dragged handle and every later handle shift by the same amount, so the following
    // segments keep their lengths.
    const float shift = x - h.x;
    for (int k = hovered; k < numHandles; ++k)
        handles[(size_t) k].x += shift;
    // The inverse of updatePositionFromValue, raising t to the fourth power. Halfway across the
    // window, t = 0.5 writes minimum + range/16.
    const double t = (double) (x - previous - (float) nearEdge) / (double) (farEdge - nearEdge);
    setHandleValue (hovered, (double) h.minimum + (double) (h.maximum - h.minimum) * std::pow (juce::jlimit (0.0, 1.0, t), 4.0));
    repaint();
}

void VKEnvelopeCurve::mouseUp (const juce::MouseEvent&)
{
    endGesture();
}

void VKEnvelopeCurve::mouseDown (const juce::MouseEvent& e)
{
    // Ctrl-click resets to defaults: only the hovered handle, or every editable handle when the
    // pointer is on none.
    if (! e.mods.isCtrlDown())
        return;
    for (int i = firstHandle(); i < numHandles && i < sliders.size(); ++i)
    {
        if (hovered != -1 && i != hovered)
            continue;
        if (list == nullptr || list->params == nullptr || list->params[first + i] == nullptr)
            continue;
        const float def = list->params[first + i]->defaultValue;
        handles[(size_t) i].value = def;
        // The slider's notification arrives later, so the handle value and the API write happen
        // here directly.
        sliders[i]->setValue (def, juce::sendNotificationAsync);
        // A reset is a whole gesture of its own.
        list->beginParameterChangeGesture (first + i);
        if (api != nullptr)
            api->setParameterFromGUI (first + i, def, sliders[i]);
        list->endParameterChangeGesture (first + i);
    }
    updatePositionFromValue();
    repaint();
}

juce::Array<juce::Point<float>> VKEnvelopeCurve::curvePoints()
{
    using namespace EnvelopeCurveArt;
    // Positions are refreshed from the values first, so the curve always matches the current
    // parameters.
    updatePositionFromValue();
    juce::Array<juce::Point<float>> points;
    const double x0 = handles[0].x, x1 = handles[1].x, x2 = handles[2].x, x3 = handles[3].x, x4 = handles[4].x;
    const double s = sustainLevel();
    // The pixel lengths between consecutive handles. Each one is the time constant of its
    // exponential segment. The loops step one pixel column n at a time and give decayFactor counts
    // in hundredths of a pixel.
    const double L1 = x1 - x0, L2 = x2 - x1, L3 = x3 - x2, L4 = x4 - x3;
    const double X0 = std::trunc (x0 + 6.0), Y0 = std::trunc (106.0 - handles[0].y);
    // a1 makes the decay, which starts at 1, reach exactly the sustain level s after its length,
    // since a1 + (1 - a1)/e = s. Example: s = 0.5 gives a1 = (1.359 - 1)/1.718, about 0.209.
    const double a1 = (eulerE * s - 1.0) / (eulerE - 1.0);
    // level carries over between columns, so a branch that leaves it alone holds the previous
    // value flat.
    double level = 0.0;
    if (shape == Shape::adsr)
    {
        // ADSR columns: the attack rises, the decay falls toward the sustain, the sustain stays
        // flat for L3 columns, then the release falls.
        const int N = (int) std::trunc (std::trunc (L1 + L2) + L3 + L4);
        const double attackEnd = std::trunc (100.0 * L1);
        const double decayEnd = std::trunc (L1 + L2);
        // a2 makes the release fall from s to exactly 0 after L4 pixels, since a2 + (s - a2)/e =
        // 0.
        const double a2 = -s / (eulerE - 1.0);
        for (int n = 0; n <= N; ++n)
        {
            // Attack: riseScale * (1 - exp(-n/L1)), which is 0 at the start and 1 at the attack
            // handle.
            if (100.0 * n < attackEnd)
                level = riseScale * (1.0 - decayFactor (100.0 * n, L1));
            else if (n <= decayEnd)
                level = a1 + (1.0 - a1) * decayFactor (100.0 * n - attackEnd, L2);
            else if (n < decayEnd + L3)
            {
            }
            else
                level = juce::jlimit (0.0, 1.0, a2 + (s - a2) * decayFactor (std::trunc (100.0 * (n - L1 - L2 - L3)), L4));
            // Points are in component coordinates: level 1 lies graphHeight above the start
            // handle's row.
            points.add ({ (float) (X0 + n), (float) (Y0 - graphHeight * level) });
        }
        // Whole-pixel steps stop short of the release handle by up to two pixels, well above the
        // baseline on a steep release: the curve ends on the handle.
        const juce::Point<float> end ((float) std::trunc (x4 + 6.0), 106.0f - handles[4].y);
        // The end point is added only when the last column hasn't passed the handle, so the points
        // stay in x order.
        if (points.isEmpty() || points.getLast().x <= end.x)
            points.add (end);
    }
    else
    {
        // AHDS columns: the attack, a hold at the peak, the decay to the sustain, then the sustain
        // held flat. With no release, the curve ends one handle width past the decay handle, which
        // is L4.
        const int N = (int) std::trunc (std::trunc (L1 + L2 + L3) + L4);
        // H and D are where the hold and the decay end, in hundredths of a pixel, truncated like
        // the attack's end.
        const double H = std::trunc (100.0 * L1) + std::trunc (100.0 * L2);
        const double D = H + std::trunc (100.0 * L3);
        const double plateau = std::trunc (L1 + L2 + L3);
        for (int n = 0; n <= N; ++n)
        {
            // Past the decay handle the level is left unchanged, which gives the flat sustain.
            if (n > plateau)
            {
            }
            else if (100.0 * n <= std::trunc (100.0 * L1))
                level = riseScale * (1.0 - decayFactor (100.0 * n, L1));
            else if (100.0 * n < H)
            {
            }
            else if (100.0 * n <= D)
                level = a1 + (1.0 - a1) * decayFactor (100.0 * n - H, L3);
            points.add ({ (float) (X0 + n), (float) (Y0 - graphHeight * level) });
        }
    }
    return points;
}

void VKEnvelopeCurve::paint (juce::Graphics& g)
{
    const auto points = curvePoints();

    g.setColour (juce::Colour (0xffd4d4d4));
    // A 1-pixel baseline, 503 pixels wide, at row 105.
    g.fillRect (6, 105, 503, 1);

    // The hovered handle's travel, as a faint track under the curve: it shows where the handle
    // can go without reading as a control of its own.
    const int sus = sustainIndex();
    // Only a hovered editable handle gets a track. A time handle's track runs horizontally along
    // its window from the previous handle; the sustain handle's track runs vertically over the
    // full graph height.
    if (hovered >= firstHandle() && hovered < numHandles)
    {
        const int k = hovered;
        const auto& h = handles[(size_t) k];
        juce::Rectangle<float> range;
        if (k == 0)
            range = { 6.0f + 8.0f + 0.5f, 106.0f - h.y - 8.0f + 5.0f + 0.5f, (float) (windows[0].second - windows[0].first), 4.0f };
        else if (k == sus)
            range = { std::trunc (h.x + 6.0f) - 8.0f + 5.0f + 0.5f, 16.5f, 4.0f, graphHeight };
        else
            range = { handles[(size_t) k - 1].x + 6.0f + (float) windows[(size_t) k].first + 0.5f, 106.0f - h.y - 8.0f + 5.0f + 0.5f,
                      (float) (windows[(size_t) k].second - windows[(size_t) k].first), 4.0f };
        g.setColour (juce::Colour (0x2600b0ec));
        g.fillRoundedRectangle (range, 2.0f);
    }

    juce::Path curve;
    // The path starts at the start handle's exact position and steps to its whole-pixel position,
    // where the computed points begin.
    curve.startNewSubPath (handles[0].x + 6.0f, 106.0f - handles[0].y);
    curve.lineTo (std::trunc (handles[0].x + 6.0f), std::trunc (106.0f - handles[0].y));
    for (const auto& p : points)
        curve.lineTo (p);
    g.setColour (juce::Colour (0xff00b0ee));
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));

    for (int k = firstHandle(); k < numHandles; ++k)
    {
        const auto& h = handles[(size_t) k];
        const auto& image = handleImages[(size_t) k];
        // Each handle image holds two 15-pixel frames stacked vertically, and the lower one is
        // drawn for the hovered handle. The -8 centres the frame on the handle.
        if (image.isValid())
            g.drawImage (image, (int) std::trunc (h.x + 6.0f - 8.0f), (int) std::trunc (106.0f - h.y - 8.0f), 15, 15, 0, k == hovered ? 15 : 0, 15, 15);
    }
}
