/*
 * Draws and edits the compressor page. WaveUIGL keeps three rolling dB histories under a mutex and
 * draws them on the render thread as translucent bands and lines. CPointPanel maps the threshold
 * and ratio parameters onto a transfer-curve editor. VKCompUIV1 builds the controls and drives
 * both. The frame's metering timer calls showHistory on each tick: it reads the unit's rings,
 * scrolls the scope, triggers a GL frame only when the picture moved, and feeds the meters every
 * fourth tick. Curve drags write parameters through setParameterFromGUI and echo back to the text
 * fields through the action messages "0" and "1".
 */
#include "gui/fx/VKCompUIV2.h"

#include "base/VKPluginExtAPI.h"
#include "effects/VKFxModuleV1.h"
#include "gui/presets/PresetBar.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/KORParameterList.h"
#include "performance/KORParameterIndices.h"

#include <BinaryDataCommon.h>

#include <cmath>

using namespace juce::gl;

// Expands to an embedded image's data and its size as two arguments, the form getFromMemory and
// the widgets here take.
#define GRW_FX_IMAGE(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

const juce::String WaveUIGL::vertexShader_ =
    "attribute float amplitude;\n"
    "attribute float pointX;\n"
    "uniform vec2 yRange;\n"
    "uniform vec4 sourceColour;\n"
    "varying vec4 destinationColour;\n"
    "void main()\n"
    "{\n"
    "    destinationColour = sourceColour;\n"
    "    float y = yRange.x + (amplitude / 60.0 + 1.0) * (yRange.y - yRange.x);\n"
    "    gl_Position = vec4 (pointX, y, 0.0, 1.0);\n"
    "}\n";

// Discards fragments on or below the wave area's bottom row in window pixels, so a band's floor
// row and any level under -60 dB never spill out under the scope.
const juce::String WaveUIGL::fragmentShader_ =
    "varying vec4 destinationColour;\n"
    "uniform vec2 fragYRange;\n"
    "void main()\n"
    "{\n"
    "    if (gl_FragCoord.y <= fragYRange.x)\n"
    "        discard;\n"
    "    gl_FragColor = destinationColour;\n"
    "}\n";

// Page pixels of the scope: 662 wide from x 316 to 978, rows 48 to 235. The meter rectangles below
// are the bounds resized gives the three meters.
const juce::Rectangle<int> WaveUIGL::waveArea_ { 316, 48, 662, 187 };
const juce::Rectangle<int> VKCompUIV1::inMeterBound_ { 1119, 43, 35, 201 };
const juce::Rectangle<int> VKCompUIV1::gainMeterBound_ { 1165, 43, 35, 201 };
const juce::Rectangle<int> VKCompUIV1::outMeterBound_ { 1211, 43, 35, 201 };

namespace VKCompUIV2Geometry
{
// One scope point every 2 pixels, so the 662-pixel area holds 331 points.
constexpr float spacing = 2.0f;

int pointCount()
{
    return (int) ((float) WaveUIGL::waveArea_.getWidth() / spacing);
}

// Clip-space x of each point for a page `width` pixels wide. The last point sits on the wave
// area's right edge and each earlier one 2 pixels further left, so 331 points reach back to pixel
// 318. jmax keeps a zero width from dividing by zero.
std::vector<float> pointXs (int width)
{
    const int n = pointCount();
    const float w = (float) juce::jmax (1, width);
    const float dx = 2.0f * spacing / w;
    const float right = 2.0f * (float) WaveUIGL::waveArea_.getRight() / w - 1.0f;
    std::vector<float> xs ((size_t) n);
    for (int i = 0; i < n; ++i)
        xs[(size_t) i] = right - (float) (n - 1 - i) * dx;
    return xs;
}

// Pairs of (amplitude, x): a row of levels, then (for bands) the floor row.
void fillPairs (std::vector<float>& pairs, const std::vector<float>& levels, const std::vector<float>& xs, bool band)
{
    const size_t n = xs.size();
    // Lines need n pairs. Bands need 2n: the level row, then a row at floorDb with the same x
    // values, which are the two rows bandIndices joins into quads.
    pairs.resize ((band ? 4 : 2) * n);
    for (size_t i = 0; i < n; ++i)
    {
        pairs[2 * i] = levels[i];
        pairs[2 * i + 1] = xs[i];
        if (band)
        {
            pairs[2 * (n + i)] = WaveUIGL::floorDb;
            pairs[2 * (n + i) + 1] = xs[i];
        }
    }
}
} // namespace VKCompUIV2Geometry

//==============================================================================
WaveUIGL::WaveUIGL (juce::OpenGLContext& context, juce::Image background, juce::Rectangle<int> const& area)
    : GLSubComponent (context, background),
      numPoints (VKCompUIV2Geometry::pointCount()),
      yRange { 1.0f - 2.0f * (float) waveArea_.getBottom() / (float) juce::jmax (1, area.getHeight()),
               1.0f - 2.0f * (float) waveArea_.getY() / (float) juce::jmax (1, area.getHeight()) },
      fragYRange { (float) (area.getHeight() - waveArea_.getBottom() - 1), (float) (area.getHeight() - waveArea_.getY() - 1) },
      pointX (VKCompUIV2Geometry::pointXs (area.getWidth())),
      indices (FxPage::bandIndices (numPoints))
{
    setName ("WaveUIGL");
    // The scope starts at rest, with no gain reduction and both levels on the floor; cleared stays
    // true, so nothing is drawn until the first scroll.
    grLine.assign ((size_t) numPoints, 0.0f);
    inLevels.assign ((size_t) numPoints, floorDb);
    outLevels.assign ((size_t) numPoints, floorDb);
}

WaveUIGL::~WaveUIGL() = default;

// Runs under displayLock because the render thread copies these rows. Example: if every gain point
// is 0 and the new gain is 0, and likewise for both levels, rotating and appending leaves the rows
// identical, so the result is false. One differing point anywhere, or a scope just cleared, makes
// it true.
bool WaveUIGL::scroll (float g, float a, float b)
{
    const std::lock_guard<std::mutex> lock (displayLock);
    const auto flatAt = [] (const std::vector<float>& row, float v) {
        return std::all_of (row.begin(), row.end(), [v] (float x) { return x == v; });
    };
    // Judged before the shift: a row that is already flat at the new value is unchanged by it.
    const bool changed = cleared || ! (flatAt (grLine, g) && flatAt (inLevels, a) && flatAt (outLevels, b));
    cleared = false;
    // Drops the oldest point at the front; the new one goes to the back, the scope's right edge.
    for (auto* row : { &grLine, &inLevels, &outLevels })
        std::rotate (row->begin(), row->begin() + 1, row->end());
    grLine.back() = g;
    inLevels.back() = a;
    outLevels.back() = b;
    return changed;
}

// Returns the rows to their rest values and sets cleared, which makes renderOverBackground draw
// nothing and the next scroll report a change.
void WaveUIGL::resetScope()
{
    const std::lock_guard<std::mutex> lock (displayLock);
    std::fill (grLine.begin(), grLine.end(), 0.0f);
    std::fill (inLevels.begin(), inLevels.end(), floorDb);
    std::fill (outLevels.begin(), outLevels.end(), floorDb);
    cleared = true;
}

bool WaveUIGL::isCleared() const
{
    const std::lock_guard<std::mutex> lock (displayLock);
    return cleared;
}

std::vector<float> WaveUIGL::history (int which) const
{
    const std::lock_guard<std::mutex> lock (displayLock);
    // Any value other than 0 or 1 gives the output history.
    return which == 0 ? grLine : which == 1 ? inLevels : outLevels;
}

// The name order fixes the indices renderOverBackground reads: uniforms 0 colour, 1 yRange, 2
// fragYRange; attributes 0 amplitude, 1 pointX, matching the (amplitude, x) pairs fillPairs
// writes.
bool WaveUIGL::buildProgram()
{
    freeAllContextObjects();
    return program.build (context, vertexShader_, fragmentShader_, { "amplitude", "pointX" }, { "sourceColour", "yRange", "fragYRange" });
}

void WaveUIGL::freeAllContextObjects()
{
    program.release();
}

void WaveUIGL::openGLContextClosing()
{
    GLSubComponent::openGLContextClosing();
    // The program is released after the base class has handled the closing.
    freeAllContextObjects();
}

// Copies the rows under the lock and draws from the copies, so scroll waits only for the copy, not
// for the uploads and draws.
void WaveUIGL::renderOverBackground (float scale)
{
    {
        const std::lock_guard<std::mutex> lock (displayLock);
        // A cleared scope or a missing program leaves only the background.
        if (cleared || ! program.isValid())
            return;
        drawGr = grLine;
        drawIn = inLevels;
        drawOut = outLevels;
    }

    FxPage::beginDisplay();
    program.use();
    // A uniform the driver dropped comes back as -1 and is skipped below.
    const auto colourAt = program.uniform (0), yRangeAt = program.uniform (1), fragAt = program.uniform (2);
    if (yRangeAt >= 0)
        glUniform2f (yRangeAt, yRange[0], yRange[1]);
    // fragYRange is in page pixels while gl_FragCoord counts framebuffer pixels, hence the scale.
    if (fragAt >= 0)
        glUniform2f (fragAt, fragYRange[0] * scale, fragYRange[1] * scale);

    struct Shape
    {
        const std::vector<float>* levels;
        bool band;
        float width;
        float r, g, b, a;
    };
    // Drawn in this order, each over the last: the input band and line, the output band and line,
    // then the gain reduction line in red on top. Bands take width 0 because they are filled
    // strips.
    const Shape shapes[] = { { &drawIn, true, 0.0f, 1.0f, 1.0f, 1.0f, 0.06f },
                             { &drawIn, false, 1.0f, 1.0f, 1.0f, 1.0f, 0.15f },
                             { &drawOut, true, 0.0f, 1.0f, 1.0f, 1.0f, 0.03f },
                             { &drawOut, false, 2.0f, 1.0f, 1.0f, 1.0f, 0.5f },
                             { &drawGr, false, 2.0f, 0.93333f, 0.0f, 0.22353f, 0.75f } };
    for (const auto& s : shapes)
    {
        if (colourAt >= 0)
            glUniform4f (colourAt, s.r, s.g, s.b, s.a);
        // drawPairs is one member buffer reused by every shape and frame, resized to 2n or 4n
        // floats. Bands draw through the index list; lines use the first numPoints pairs.
        VKCompUIV2Geometry::fillPairs (drawPairs, *s.levels, pointX, s.band);
        FxPage::drawPairs (drawPairs, s.band ? &indices : nullptr, numPoints, program.attribute (0), program.attribute (1), s.width,
                           GL_STREAM_DRAW);
    }
}

//==============================================================================
CPointPanel::CPointPanel (VKPluginExtAPI* services, KORParameterList* parameterList, VKCompressorV1* unit)
    : thresholdPoint (GRW_FX_IMAGE (42)), ratioPoint (GRW_FX_IMAGE (42)), api (services), list (parameterList), compressor (unit)
{
    thresholdLine = juce::ImageCache::getFromMemory (GRW_FX_IMAGE (3));
    maxOutputLine = juce::ImageCache::getFromMemory (GRW_FX_IMAGE (2));
    addAndMakeVisible (thresholdHandle);
    addAndMakeVisible (ratioHandle);
    setInterceptsMouseClicks (true, false);

    // The point's size follows its normal image, or 19 when that image is invalid; the radius is
    // half of it rounded down (9 for 19).
    pointSize = thresholdPoint.normalImage.isValid() ? thresholdPoint.normalImage.getWidth() : 19;
    pointRadius = pointSize / 2;
    // The curve's lowest level F sets the scale; it is -60 dB without a unit.
    if (compressor != nullptr)
        lowestLevel = compressor->curve.xMin;

    // toDecibels maps panel pixels to dB over a span of 204 minus pointSize pixels. Example with F
    // = -60 and a 19-pixel point: the span is 185, x 10 is -60 dB and x 195 is 0 dB, y 9 is 0 dB
    // and y 194 is -60 dB. toPixelsTransform is its inverse.
    const float span = 204.0f - (float) pointSize, F = lowestLevel;
    toDecibels = juce::AffineTransform (-F / span, 0.0f, F * (204.0f - (float) pointRadius) / span, 0.0f, F / span,
                                        -F * (float) pointRadius / span);
    toPixelsTransform = toDecibels.inverted();

    // The curve and both handles are placed from the current parameters before the first paint.
    rebuildCurve();
    onThresChanged();
    onMaxOutputChanged();
}

CPointPanel::~CPointPanel() = default;

juce::Point<float> CPointPanel::toPixels (float inputDb, float outputDb) const
{
    return juce::Point<float> (inputDb, outputDb).transformedBy (toPixelsTransform);
}

// Only the y row of toDecibels matters here, so the x passed in is 0.
float CPointPanel::outputDbAt (float y) const
{
    return juce::Point<float> (0.0f, y).transformedBy (toDecibels).y;
}

void CPointPanel::rebuildCurve()
{
    curvePath.clear();
    // The path stays empty when there is no unit or no generator yet.
    if (compressor == nullptr || compressor->curve.getGenerator() == nullptr)
        return;

    // The parameter dispatch may rebuild the path on another thread: draw from a copy taken
    // under the generator's own lock.
    std::vector<CurvePath> elements;
    {
        auto* generator = compressor->curve.getGenerator();
        const juce::ScopedLock sl (generator->getLock());
        for (const auto& e : generator->getPath())
            elements.push_back (*e);
    }
    // moveTo and lineTo use (a, b) as the point; cubicTo uses (a, b) as both control points and
    // (c, d) as the end point. Other kinds are skipped.
    for (const auto& e : elements)
    {
        const auto p1 = toPixels (e.a, e.b);
        if (e.kind == CurvePath::moveTo)
            curvePath.startNewSubPath (p1);
        else if (e.kind == CurvePath::lineTo)
            curvePath.lineTo (p1);
        else if (e.kind == CurvePath::cubicTo)
            curvePath.cubicTo (p1, p1, toPixels (e.c, e.d));
    }
}

// Places the threshold handle on the diagonal where input equals output, e.g. (-18, -18) for -18
// dB, which is also the value used without a parameter list.
void CPointPanel::onThresChanged()
{
    threshold = list != nullptr ? list->getParameter (compThresholdParameter) : -18.0;
    const auto p = toPixels ((float) threshold, (float) threshold);
    // Truncated to whole pixels. The handle's top-left sits one radius up and left, so its centre
    // lands on the point.
    thresholdPos = { (int) p.x, (int) p.y };
    thresholdHandle.setTopLeftPosition (thresholdPos - juce::Point<int> (pointRadius, pointRadius));
    thresholdHandle.setTooltip (juce::translate ("Threshold") + ":" + juce::String (threshold, 1) + "dB");
}

juce::String CPointPanel::ratioTooltip() const
{
    return juce::translate ("Ratio") + ":" + juce::String (ratio, 1);
}

// Places the ratio handle at input 0 dB, at the output the curve reaches there: threshold minus
// threshold over ratio. Example: t = -18 and ratio 2 give -9 dB, which with F = -60 is y = 9 + 9 ×
// 185/60 = 36.75, truncated to 36.
void CPointPanel::onMaxOutputChanged()
{
    ratio = list != nullptr ? list->getParameter (compRatioParameter) : 2.0;
    const float t = list != nullptr ? list->getParameter (compThresholdParameter) : -18.0f;
    const float m = t - t / (float) ratio;
    const auto p = toPixels (0.0f, m);
    ratioPos = { (int) p.x, (int) p.y };
    ratioHandle.setTopLeftPosition (ratioPos - juce::Point<int> (pointRadius, pointRadius));
    ratioHandle.setTooltip (ratioTooltip());
}

// Draws the curve, then each handle image centred on its point (the active image while dragged),
// then the two level lines, starting pointRadius pixels in at each handle's height.
void CPointPanel::paint (juce::Graphics& g)
{
    g.setColour (curveColour);
    g.strokePath (curvePath, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    const juce::Point<int> corner (pointRadius, pointRadius);
    g.drawImageAt (thresholdPoint.isActive ? thresholdPoint.activeImage : thresholdPoint.normalImage,
                   thresholdPos.x - corner.x, thresholdPos.y - corner.y);
    g.drawImageAt (ratioPoint.isActive ? ratioPoint.activeImage : ratioPoint.normalImage, ratioPos.x - corner.x,
                   ratioPos.y - corner.y);
    g.drawImageAt (thresholdLine, pointRadius, thresholdPos.y);
    g.drawImageAt (maxOutputLine, pointRadius, ratioPos.y);
}

// The threshold box is tested first, so where both boxes overlap the threshold wins. A press
// elsewhere leaves dragMode at -1 with both handles inactive, and nothing is sent.
void CPointPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getMouseDownPosition();
    const auto inBox = [this, at] (juce::Point<int> centre) {
        return juce::Rectangle<int> (centre.x - pointRadius, centre.y - pointRadius, pointSize, pointSize).contains (at);
    };
    thresholdPoint.isActive = ratioPoint.isActive = false;
    dragMode = -1;
    if (inBox (thresholdPos))
    {
        dragMode = 0;
        thresholdPoint.isActive = true;
    }
    else if (inBox (ratioPos))
    {
        dragMode = 1;
        ratioPoint.isActive = true;
    }
    if (dragMode >= 0 && list != nullptr)
    {
        // The gesture index is kept for mouseUp, which ends the gesture on it.
        gestureIndex = dragMode == 0 ? 48 : 49;
        list->beginParameterChangeGesture (gestureIndex);
    }
    repaint();
}

void CPointPanel::mouseDrag (const juce::MouseEvent& e)
{
    // Drags act only on the pointer's height, read as an output level through toDecibels; x is
    // ignored.
    if (dragMode < 0 || e.getDistanceFromDragStart() < 1 || api == nullptr)
        return;
    const int y = e.getPosition().y;
    const float out = outputDbAt ((float) y);

    if (dragMode == 0)
    {
        // Threshold drags outside -59.9 to 0 dB are ignored rather than clamped, so the handle
        // stays at the last accepted level.
        if (out > 0.0f || out < -59.9f)
            return;
        threshold = out;
        api->setParameterFromGUI (compThresholdParameter, out, nullptr);
        onThresChanged();
        // The ratio handle's height depends on the threshold, so both handles are placed again.
        onMaxOutputChanged();
        rebuildCurve();
        repaint();
        // Tells the page to copy the new threshold into its text field.
        sendActionMessage ("0");
        return;
    }

    // A ratio drag counts only at or above the threshold handle (smaller y) and at or below 0 dB.
    if (y > thresholdPos.y || out > 0.0f)
        return;
    // At the threshold level the ratio is unbounded and capped; a threshold of 0 dB leaves
    // nothing to compress, so no ratio follows from the pointer there.
    const double raw = -threshold / ((double) out - threshold);
    if (threshold >= 0.0 || std::isnan (raw))
        return;
    // The ratio comes from solving out = t - t/R for R. Example: t = -18 with the pointer at -9 dB
    // gives 18/9 = 2; the pointer at 0 dB gives 1.
    const double newRatio = juce::jlimit (1.0, (double) maxRatio, raw);
    // A ratio that did not move is not sent again.
    if (std::abs (newRatio - ratio) < 1e-6)
        return;
    api->setParameterFromGUI (compRatioParameter, (float) newRatio, nullptr);
    ratio = newRatio;
    const float t = (float) threshold;
    // Only the ratio handle's height moves; its x stays on the 0 dB input column.
    ratioPos.y = (int) toPixels (0.0f, t - t / (float) ratio).y;
    ratioHandle.setTopLeftPosition (ratioPos - juce::Point<int> (pointRadius, pointRadius));
    ratioHandle.setTooltip (ratioTooltip());
    rebuildCurve();
    repaint();
    // Tells the page to copy the new ratio into its field.
    sendActionMessage ("1");
}

void CPointPanel::mouseUp (const juce::MouseEvent&)
{
    // A release with nothing grabbed does nothing.
    if (dragMode < 0)
        return;
    // The gesture ends on the parameter it began on.
    if (list != nullptr && gestureIndex >= 0)
        list->endParameterChangeGesture (gestureIndex);
    gestureIndex = -1;
    dragMode = -1;
    thresholdPoint.isActive = ratioPoint.isActive = false;
    repaint();
}

//==============================================================================
VKCompUIV1::VKCompUIV1 (VKPluginExtAPI* services, KORParameterList* parameterList, juce::Image background,
                        juce::OpenGLContext& context, juce::Rectangle<int> const& area)
    : WaveUIGL (context, background, area),
      frame (*this, *this, services, parameterList, compOnOffParameter, 1, FxPage::compressor),
      api (services),
      list (parameterList)
{
    // The unit is the rack's compressor. Without a rack the page still builds its controls, but it
    // has no rings to read.
    auto* fx = FxPage::rackOf (list);
    compressor = fx != nullptr ? &fx->compressor : nullptr;
    setOpaque (true);

    // The curve editor shares the page's api, list and unit; its "0" and "1" messages come back to
    // actionListenerCallback.
    curvePanel = std::make_unique<CPointPanel> (api, list, compressor);
    // Kept above the page's other children; it spans x 120 to 978 over the scope.
    curvePanel->setAlwaysOnTop (true);
    curvePanel->addActionListener (this);

    attackKnob = std::make_unique<VKKnob> (this, 0.1, GRW_FX_IMAGE (428), list, compAttackParameter);
    releaseKnob = std::make_unique<VKKnob> (this, 1.0, GRW_FX_IMAGE (428), list, compReleaseParameter);
    autoGainButton = std::make_unique<FXStateButton> (this, GRW_FX_IMAGE (16), list, compAutoGainParameter);
    autoReleaseButton = std::make_unique<FXStateButton> (this, GRW_FX_IMAGE (16), list, compAutoReleaseParameter);
    softKneeButton = std::make_unique<FXStateButton> (this, GRW_FX_IMAGE (20), list, compSoftKneeParameter);
    peakRmsButton = std::make_unique<VKStateButton> (this, GRW_FX_IMAGE (25), list, compRmsDetectionParameter, nullptr, juce::String());
    thresholdField = std::make_unique<VKTextSlider> (this, 0.1, GRW_FX_IMAGE (38), list, compThresholdParameter, "sliderThres", false);
    ratioField = std::make_unique<VKTextSlider> (this, 0.1, GRW_FX_IMAGE (38), list, compRatioParameter, "sliderRatio", false);
    attackField = std::make_unique<VKTextSlider> (this, 0.1, GRW_FX_IMAGE (38), list, compAttackParameter, "sliderAtt", false);
    releaseField = std::make_unique<VKTextSlider> (this, 1.0, GRW_FX_IMAGE (38), list, compReleaseParameter, "sliderRel", false);
    const auto meterBar = juce::ImageCache::getFromMemory (GRW_FX_IMAGE (52));
    inMeter = std::make_unique<FXMeter> (meterBar, -60.0f, 0.0f, -60.0f);
    outMeter = std::make_unique<FXMeter> (meterBar, -60.0f, 0.0f, -60.0f);
    // The gain meter rests at 0 dB and fills from the top.
    gainMeter = std::make_unique<FXMeter> (juce::ImageCache::getFromMemory (GRW_FX_IMAGE (53)), -60.0f, 0.0f, 0.0f);
    gainMeter->fillFromBottom = false;
    makeupSlider = std::make_unique<FXSlider> (this, 0.1, GRW_FX_IMAGE (51), list, compMakeupGainParameter);
    makeupField = std::make_unique<VKTextSlider> (this, 0.1, GRW_FX_IMAGE (38), list, compMakeupGainParameter, "Gain Makeup", false);

    // Each tooltip key passes through juce::translate; both makeup controls share one key.
    const std::pair<juce::SettableTooltipClient*, const char*> tips[] = {
        { attackKnob.get(), "Attack" }, { releaseKnob.get(), "Release" }, { autoGainButton.get(), "AutoGain" },
        { autoReleaseButton.get(), "AutoRel" }, { softKneeButton.get(), "SoftKnee" }, { peakRmsButton.get(), "PeakRms" },
        { thresholdField.get(), "Threshold" }, { ratioField.get(), "Ratio" }, { attackField.get(), "Attack" },
        { releaseField.get(), "Release" }, { inMeter.get(), "InMeter" }, { outMeter.get(), "OutMeter" },
        { gainMeter.get(), "GainMeter" }, { makeupSlider.get(), "ManuGain" }, { makeupField.get(), "ManuGain" },
    };
    for (const auto& t : tips)
        t.first->setTooltip (juce::translate (t.second));
    thresholdField->setValueSuffix ("dB");
    ratioField->setValueSuffix (":1");
    attackField->setValueSuffix ("ms");
    releaseField->setValueSuffix ("ms");
    makeupField->setValueSuffix ("dB");

    // The fields follow the saved switches, where a switch reads as on above 0.5. While auto gain
    // is on, the makeup field is inactive; while auto release is on, the release field and knob
    // are.
    if (list != nullptr)
    {
        makeupField->setActive (list->getParameter (compAutoGainParameter) <= 0.5f);
        const bool manualRelease = list->getParameter (compAutoReleaseParameter) <= 0.5f;
        releaseField->setActive (manualRelease);
        releaseKnob->setEnabled (manualRelease);
    }

    // The frame's widgets go in first, then the curve panel and the page's own controls.
    frame.addToPage();
    addAndMakeVisible (*curvePanel);
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             attackKnob.get(), releaseKnob.get(), autoGainButton.get(), autoReleaseButton.get(), softKneeButton.get(),
             peakRmsButton.get(), thresholdField.get(), ratioField.get(), attackField.get(), releaseField.get(), inMeter.get(),
             outMeter.get(), gainMeter.get(), makeupSlider.get(), makeupField.get() })
        addAndMakeVisible (c);
    setLookAndFeel (&VKLookAndFeelV1::getDefault());
    // Metering ticks every 13 ms; the callbacks switch the unit's history filling, read one tick
    // and bring the displays to rest. setMetering is called only when there is a unit, so without
    // one the frame never meters.
    if (compressor != nullptr)
        frame.setMetering ({ 13, [this] (bool on) { compressor->historyEnabled = on; }, [this] { return showHistory(); }, [this] { clearHistory(); } });
}

VKCompUIV1::~VKCompUIV1()
{
    // The timer stops first, so no tick runs showHistory while members it touches are being
    // destroyed. Then the unit stops filling its rings and they are emptied.
    frame.stopMetering();
    if (compressor != nullptr)
    {
        compressor->historyEnabled = false;
        compressor->clearRings();
    }
    // Detaches the look-and-feel set in the constructor.
    setLookAndFeel (nullptr);
}

// Fixed page-pixel layout; the three meters take the static rectangles.
void VKCompUIV1::resized()
{
    frame.layout();
    curvePanel->setBounds (120, 39, 858, 204);
    attackKnob->setBounds (1031, 59, 54, 58);
    releaseKnob->setBounds (1031, 147, 54, 58);
    autoReleaseButton->setBounds (1045, 210, 26, 26);
    softKneeButton->setBounds (490, 252, 26, 26);
    thresholdField->setBounds (518, 250, 60, 26);
    ratioField->setBounds (581, 250, 60, 26);
    attackField->setBounds (644, 250, 60, 26);
    releaseField->setBounds (707, 250, 60, 26);
    peakRmsButton->setBounds (770, 250, 60, 26);
    autoGainButton->setBounds (1124, 258, 26, 26);
    inMeter->setBounds (inMeterBound_);
    gainMeter->setBounds (gainMeterBound_);
    outMeter->setBounds (outMeterBound_);
    makeupSlider->setBounds (1222, 43, 13, 201);
    // Under its fader, as wide as the page's other values: "24.0 dB" on one line.
    makeupField->setBounds (1186, 258, 60, 26);
}

// Being shown or hidden starts or stops the frame's metering.
void VKCompUIV1::visibilityChanged()
{
    frame.updateMetering();
}

// The levels and gain reduction keep their last values while the rings are empty, so every tick
// still scrolls one point in. The scope only changes while those values differ from what it holds.
bool VKCompUIV1::showHistory()
{
    if (compressor == nullptr)
        return false;
    // Counts calls so the meters update on every fourth one, every 52 ms at 13 ms per tick. scroll
    // runs before the fresh test, so it shifts on every tick.
    ++ticks;
    const bool fresh = compressor->grRing.getSize() > 0;
    if (fresh)
    {
        gainReduction = compressor->grRing.getValue();
        inLeft = compressor->inLeft.getValue();
        outLeft = compressor->outLeft.getValue();
        // In mono the right levels keep their last values, -70 before any stereo data.
        if (compressor->channels.load() == 2)
        {
            inRight = compressor->inRight.getValue();
            outRight = compressor->outRight.getValue();
        }
    }
    // A frame only when the picture moves: without new points, or with a steady level that has
    // filled the scope (an idle host's silence), the GL layer stays asleep.
    if (scroll (gainReduction, inLeft, outLeft) && fresh)
        context.triggerRepaint();
    if (ticks >= 4)
    {
        ticks = 0;
        // Unchanged levels need no repaint (each one costs a GL frame of the whole page).
        FxPage::showLevels (*inMeter, inLeft, inRight);
        FxPage::showLevels (*outMeter, outLeft, outRight);
        // The gain meter shows the one reduction value on both of its levels.
        FxPage::showLevels (*gainMeter, gainReduction, gainReduction);
    }
    // Only fresh ring data counts as news for the resting timer.
    return fresh;
}

// Runs when metering stops. The scope is cleared and one GL frame shows it empty, the meters drop
// to their rest values (-60 for levels, 0 for gain), and the unit's rings are emptied, so the next
// start reads only new points.
void VKCompUIV1::clearHistory()
{
    resetScope();
    context.triggerRepaint();
    inMeter->value1 = inMeter->value2 = -60.0f;
    outMeter->value1 = outMeter->value2 = -60.0f;
    gainMeter->value1 = gainMeter->value2 = 0.0f;
    inMeter->repaint();
    outMeter->repaint();
    gainMeter->repaint();
    if (compressor != nullptr)
        compressor->clearRings();
}

// Turning auto release on makes the release field inactive and disables the knob; turning it off
// restores both.
void VKCompUIV1::onAutoRelStatusChanged()
{
    const bool on = autoReleaseButton->getToggleState();
    releaseField->setActive (! on);
    releaseField->repaint();
    releaseKnob->setEnabled (! on);
}

// Redraws from the compressor's current path.
void VKCompUIV1::refreshCurve()
{
    curvePanel->rebuildCurve();
    curvePanel->repaint();
}

void VKCompUIV1::sliderValueChanged (juce::Slider* slider)
{
    // Only controls bound to a parameter (index 0 or more) write it, and each passes itself as the
    // source. The threshold moves both curve handles, the ratio only the ratio handle, and either
    // one redraws the curve.
    auto* control = dynamic_cast<VKAutomationControl*> (slider);
    if (control == nullptr || control->index < 0 || api == nullptr)
        return;
    api->setParameterFromGUI (control->index, (float) slider->getValue(), control);
    if (slider == thresholdField.get())
    {
        curvePanel->onThresChanged();
        curvePanel->onMaxOutputChanged();
        refreshCurve();
    }
    else if (slider == ratioField.get())
    {
        curvePanel->onMaxOutputChanged();
        refreshCurve();
    }
}

void VKCompUIV1::sliderDragStarted (juce::Slider* slider)
{
    // Dragging opens and closes a host gesture on the control's parameter.
    FxPage::controlGesture (list, slider, true);
}

void VKCompUIV1::sliderDragEnded (juce::Slider* slider)
{
    FxPage::controlGesture (list, slider, false);
}

void VKCompUIV1::buttonClicked (juce::Button* button)
{
    // Toggles are sent as 1 or 0. Soft knee reshapes the curve, auto gain deactivates the makeup
    // field while on, and auto release goes through onAutoRelStatusChanged.
    auto* control = dynamic_cast<VKAutomationControl*> (button);
    if (control == nullptr || control->index < 0 || api == nullptr)
        return;
    const bool on = button->getToggleState();
    api->setParameterFromGUI (control->index, on ? 1.0f : 0.0f, control);
    if (button == softKneeButton.get())
        refreshCurve();
    else if (button == autoGainButton.get())
    {
        makeupField->setActive (! on);
        makeupField->repaint();
    }
    else if (button == autoReleaseButton.get())
        onAutoRelStatusChanged();
}

void VKCompUIV1::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Repeats what buttonClicked and sliderValueChanged do afterwards, for changes these controls
    // broadcast, but writes no parameter. The text fields are cast to ChangeBroadcaster so that
    // their pointers compare with source as the same base.
    if (source == softKneeButton.get())
        refreshCurve();
    else if (source == autoGainButton.get())
    {
        makeupField->setActive (! autoGainButton->getToggleState());
        makeupField->repaint();
    }
    else if (source == autoReleaseButton.get())
        onAutoRelStatusChanged();
    else if (source == static_cast<juce::ChangeBroadcaster*> (thresholdField.get()))
    {
        curvePanel->onThresChanged();
        curvePanel->onMaxOutputChanged();
        refreshCurve();
    }
    else if (source == static_cast<juce::ChangeBroadcaster*> (ratioField.get()))
    {
        curvePanel->onMaxOutputChanged();
        refreshCurve();
    }
}

void VKCompUIV1::actionListenerCallback (const juce::String& text)
{
    // Handles messages from the curve panel after a drag: "0" copies the threshold into its field,
    // "1" the ratio. dontSendNotification keeps sliderValueChanged from firing and sending the
    // value to the host again.
    if (list == nullptr)
        return;
    if (text == "0")
        thresholdField->setValue (list->getParameter (compThresholdParameter), juce::dontSendNotification);
    else if (text == "1")
        ratioField->setValue (list->getParameter (compRatioParameter), juce::dontSendNotification);
}

void VKCompUIV1::newOpenGLContextCreated()
{
    GLSubComponent::newOpenGLContextCreated();
    // A new context needs its own program, built after the base class has set up.
    buildProgram();
}
