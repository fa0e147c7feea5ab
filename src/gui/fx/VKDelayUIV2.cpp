/*
 * Builds the delay effect's page. A half-disc editor shows each of six taps as a draggable marker:
 * its distance from the centre picks the time in grid steps, and its angle picks the pan. Beside
 * it sit a strip of fields for the selected tap, send faders and meters, and two OpenGL bands that
 * trace the send levels. PointsPanel reads tap state from the parameter list, writes edits through
 * the plugin API and broadcasts a change whenever the selection or a marker moves; VKDelayUIV1
 * listens and rebinds the strip to the selected tap's parameters. Metering ticks feed readings
 * into DelayPanel::push, and renderOverBackground copies the bands under the same mutex before
 * drawing.
 */
#include "gui/fx/VKDelayUIV2.h"

#include "base/VKPluginExtAPI.h"
#include "effects/VKFxModuleV1.h"
#include "gui/presets/PresetBar.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/widgets/VKPointMarkers.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/KORParameterList.h"
#include "performance/KORParameterIndices.h"

#include <BinaryDataCommon.h>

#include <cmath>

using namespace juce::gl;

// Expands an image number into the resource's data pointer and byte size, the argument pair the
// image loader and widgets below take.
#define GRW_DELAY_IMAGE(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

// Each vertex carries a radius and an angle index. The index times pi/100 runs 0..pi across the
// 101 angles, and subtracting cos and sin from the centre puts index 0 on the left, 100 on the
// right, with the arc below the centre. Scaling the x offset by heightOverWidth keeps the arc
// round, because radii are measured in height units.
const juce::String DelayPanel::vertexShader_ =
    "#define M_PI 3.14159265358\n"
    "#define ANGLE (M_PI / 100.0)\n"
    "attribute float radius;\n"
    "attribute float angleIndex;\n"
    "uniform vec2 centerPosition;\n"
    "uniform float heightOverWidth;\n"
    "void main()\n"
    "{\n"
    "    float theta = angleIndex * ANGLE;\n"
    "    gl_Position = vec4 (centerPosition.x - radius * cos (theta) * heightOverWidth,\n"
    "                        centerPosition.y - radius * sin (theta), 0.0, 1.0);\n"
    "}\n";

// Every band is drawn in one fixed translucent colour; nothing varies per vertex.
const juce::String DelayPanel::fragmentShader_ =
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4 (0.0, 0.6902, 0.9255, 0.18);\n"
    "}\n";

// Pixel rectangles in page coordinates where resized places the three meters.
const juce::Rectangle<int> VKDelayUIV1::inMeterBound_ { 1119, 43, 35, 201 };
const juce::Rectangle<int> VKDelayUIV1::sendMeterBound_ { 1211, 43, 35, 201 };
const juce::Rectangle<int> VKDelayUIV1::sendReverbMeterBound_ { 1165, 43, 35, 201 };

namespace VKDelayUIV2Parameters
{
// First parameter index of each per-tap block; tap t (0..5) uses base + t, so tap 2's time is time
// + 2.
constexpr int activated = delayActivatedFirstParameter, enabled = delayEnabledFirstParameter,
              time = delayTimeFirstParameter, feedback = delayFeedbackFirstParameter, pan = delayPanFirstParameter,
              volume = delayVolumeFirstParameter, highCutOn = delayHighCutOnFirstParameter,
              lowCutOn = delayLowCutOnFirstParameter, highCutHz = delayHighCutFirstParameter,
              lowCutHz = delayLowCutFirstParameter;
} // namespace VKDelayUIV2Parameters

namespace DP = VKDelayUIV2Parameters;

//==============================================================================
FanSector::FanSector (int w)
    : yLimit (219 - w), centreX ((float) (419 - w) * 0.5f), centreY ((float) (218 - w))
{
}

// Works in marker top-left coordinates: with w = 18 the centre is (200.5, 200) and yLimit is 201.
// The ring is the distance in 25-pixel steps minus one, clamped to 0..7. The angle runs 0 at the
// left, pi/2 straight up and pi at the right, and pan maps it onto -100..100. Example: (151, 151)
// is 69.7 away, so round(2.79) - 1 gives ring 2 (radius 74). atan(49 / -49.5) = -0.780 gives theta
// 0.780 and pan about -50.3, and the point moves to (148, 148).
bool FanSector::snapTo (juce::Point<int>& point, int& ring, float& pan) const
{
    // Points below the centre row have no angle on the half disc, so they are refused with the
    // outputs untouched.
    if (point.y >= yLimit)
        return false;
    const float d = std::hypot ((float) point.x - centreX, (float) point.y - centreY);
    ring = juce::jlimit (0, (int) radii.size() - 1, (int) std::round (d / spacing) - 1);
    // Clamping y to the centre row keeps the angle within 0..pi.
    const int y = (int) juce::jmin (centreY, (float) point.y);
    const int x = point.x;
    double theta;
    // Straight above the centre is pan 0; on the centre row the side alone picks full right or
    // full left.
    if (x == (int) centreX)
        theta = juce::MathConstants<double>::halfPi;
    else if (y == (int) centreY)
        theta = (float) x > centreX ? juce::MathConstants<double>::pi : 0.0;
    else
    {
        const double a = std::atan ((centreY - (float) y) / ((float) x - centreX));
        // atan is positive right of the centre and negative left of it, so pi - a and -a both
        // measure the angle from the left edge.
        theta = a >= 0.0 ? juce::MathConstants<double>::pi - a : -a;
    }
    pan = (float) (theta / juce::MathConstants<double>::pi * 200.0 - 100.0);
    // The snapped point lies exactly on the ring's radius at that angle, the same formula
    // updatePoint uses.
    const double r = radii[(size_t) ring];
    point = { (int) std::round (centreX - r * std::cos (theta)), (int) std::round (centreY - r * std::sin (theta)) };
    return true;
}

//==============================================================================
PointsPanel::PointsPanel (VKPluginExtAPI* services, KORParameterList* parameterList) : api (services), list (parameterList)
{
    auto* fx = FxPage::rackOf (list);
    delay = fx != nullptr ? &fx->delay : nullptr;
    const auto& images = FXPointImages::getDefault().images;
    // The marker size follows the first point image; without images, 9 gives an 18-pixel marker,
    // and FanSector's geometry is built from that size.
    halfSize = ! images.empty() ? images[0].getWidth() / 2 : 9;
    // One entry and marker per tap; markers are added hidden, and select or updatePoint show them.
    for (int i = 0; i < 6; ++i)
    {
        PointEntry e;
        e.tap = i;
        e.marker = std::make_shared<FXRoundPoint> (i < (int) images.size() ? images[(size_t) i] : juce::Image());
        // The time parameter counts steps 1..8, so the ring is time - 1.
        e.ring = list != nullptr ? (int) (list->getParameter (DP::time + i) - 1.0f) : 0;
        e.pan = list != nullptr ? list->getParameter (DP::pan + i) : 0.0f;
        addChildComponent (*e.marker);
        e.marker->setAlwaysOnTop (true);
        entries.push_back (std::move (e));
    }
    // Selection happens before the fan exists because select touches only markers; positions wait
    // for the first resized.
    select (highestActivated());
    fan = std::make_unique<FanSector> (2 * halfSize);
}

PointsPanel::~PointsPanel() = default;

bool PointsPanel::isActivated (int tap) const
{
    // The activated flag follows parameter 118 + tap through the dispatch; the parameter is the
    // value readable here without touching the delay's lock.
    return list != nullptr && tap >= 0 && tap < 6 && list->getParameter (DP::activated + tap) > 0.5f;
}

// Highest-numbered activated tap, or -1 when none is on; used whenever the selection must move off
// a tap.
int PointsPanel::highestActivated() const
{
    for (int t = 5; t >= 0; --t)
        if (isActivated (t))
            return t;
    return -1;
}

// Selecting -1 clears the selection, leaving no marker highlighted. Callers broadcast the change
// themselves; select does not.
void PointsPanel::select (int tap)
{
    if (selected >= 0)
    {
        entries[(size_t) selected].marker->isActive = false;
        entries[(size_t) selected].marker->repaint();
    }
    selected = tap;
    if (tap >= 0)
    {
        auto& marker = *entries[(size_t) tap].marker;
        marker.setVisible (true);
        marker.isActive = true;
        marker.repaint();
    }
}

void PointsPanel::resized()
{
    for (int t = 0; t < 6; ++t)
        updatePoint (t);
}

// Rebuilds a tap's marker from its parameters, so it serves automation and GUI edits alike. theta
// inverts snapTo's pan mapping: pan -100 gives 0, 0 gives pi/2 and 100 gives pi. Pan -50.3 gives
// about 0.780, back at snapTo's example angle.
void PointsPanel::updatePoint (int tap)
{
    if (tap < 0 || tap >= (int) entries.size() || list == nullptr)
        return;
    auto& e = entries[(size_t) tap];
    e.pan = list->getParameter (DP::pan + tap);
    e.ring = juce::jlimit (0, 7, (int) (list->getParameter (DP::time + tap) - 1.0f));
    const float theta = (e.pan + 100.0f) * 0.005f * juce::MathConstants<float>::pi;
    const float r = fan->radii[(size_t) e.ring];
    e.position = { (int) std::round (fan->centreX - r * std::cos (theta)), (int) std::round (fan->centreY - r * std::sin (theta)) };
    // position is the marker's top-left, the coordinates FanSector snaps in.
    e.marker->setBounds (e.position.x, e.position.y, e.marker->getWidth(), e.marker->getHeight());

    // An activated tap stays visible, and if it is the selected one its highlight is restored in
    // case it was lost.
    if (isActivated (tap))
    {
        e.marker->setVisible (true);
        if (tap == selected && ! e.marker->isActive)
        {
            e.marker->isActive = true;
            e.marker->repaint();
        }
        return;
    }
    // A tap that went off cannot stay selected: the selection falls to the highest remaining tap,
    // and the page is told so its strip rebinds.
    e.marker->setVisible (false);
    if (tap == selected)
    {
        select (highestActivated());
        sendChangeMessage();
    }
}

// Entries are scanned in tap order, so where markers overlap the lower tap wins; inactive taps are
// never hit.
int PointsPanel::hitTest (juce::Point<int> p) const
{
    for (const auto& e : entries)
        if (isActivated (e.tap) && e.marker->getBounds().contains (p))
            return e.tap;
    return -1;
}

// Hovering over a marker selects it; moving off all markers keeps the current selection.
void PointsPanel::mouseMove (const juce::MouseEvent& event)
{
    const int hit = hitTest (event.getPosition());
    if (hit < 0)
        return;
    if (hit != selected)
    {
        select (hit);
        sendChangeMessage();
    }
}

void PointsPanel::mouseDown (const juce::MouseEvent& event)
{
    // With drag auto-repeat, mouseDrag keeps firing every 200 ms while the button is held, even
    // without movement, which is why mouseDrag skips an unchanged offset.
    beginDragAutoRepeat (200);
    const int hit = hitTest (event.getMouseDownPosition());
    // A press off every marker is not a drag, so mouseDrag and mouseUp then do nothing.
    dragging = hit >= 0;
    if (dragging && list != nullptr)
    {
        if (hit != selected)
        {
            select (hit);
            sendChangeMessage();
        }
        // The drag is the pan's gesture, ended on the same tap.
        gestureIndex = hit;
        list->beginParameterChangeGesture (DP::pan + hit);
    }
}

void PointsPanel::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging || selected < 0 || api == nullptr)
        return;
    // Offset from the press point, rounded to pixels; repeats with the same offset are ignored.
    const auto offset = (event.position - event.mouseDownPosition).roundToInt();
    if (offset == lastOffset)
        return;
    lastOffset = offset;
    // Subtracting halfSize turns the pointer position into a marker top-left, so the marker stays
    // centred under the pointer.
    auto candidate = event.getMouseDownPosition() + offset - juce::Point<int> (halfSize, halfSize);
    int ring = 0;
    float pan = 0.0f;
    if (! fan->snapTo (candidate, ring, pan))
        return;
    auto& e = entries[(size_t) selected];
    // A snap that lands where the marker already is writes nothing.
    if (candidate == e.position)
        return;
    // Time and pan are written separately and only when they change, so a change of ring alone
    // writes just the time.
    if (ring != e.ring)
    {
        api->setParameterFromGUI (DP::time + selected, (float) (ring + 1), nullptr);
        e.ring = ring;
    }
    if (pan != e.pan)
    {
        api->setParameterFromGUI (DP::pan + selected, pan, nullptr);
        e.pan = pan;
    }
    // The page is told on every effective move so its strip shows the new time and pan.
    sendChangeMessage();
    e.position = candidate;
    e.marker->setTopLeftPosition (candidate);
}

// Ends the pan gesture opened in mouseDown and resets the drag state. Clearing lastOffset makes a
// zero offset at the start of the next drag count as unchanged.
void PointsPanel::mouseUp (const juce::MouseEvent&)
{
    if (dragging && list != nullptr && gestureIndex >= 0)
        list->endParameterChangeGesture (DP::pan + gestureIndex);
    dragging = false;
    gestureIndex = -1;
    lastOffset = {};
}

// Adds a tap at the double-clicked spot, using the lowest-numbered tap that is off. With all six
// on, or a click below the centre row, nothing happens.
void PointsPanel::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (api == nullptr)
        return;
    int active = 0;
    for (int t = 0; t < 6; ++t)
        active += isActivated (t) ? 1 : 0;
    if (active > 5)
        return;
    auto candidate = event.getMouseDownPosition() - juce::Point<int> (halfSize, halfSize);
    int ring = 0;
    float pan = 0.0f;
    if (! fan->snapTo (candidate, ring, pan))
        return;
    int t = 0;
    while (t < 6 && isActivated (t))
        ++t;
    if (t >= 6)
        return;

    auto& e = entries[(size_t) t];
    e.pan = pan;
    e.ring = ring;
    // The activated write goes through the dispatch, which switches the tap on under the delay's
    // own lock; the page never takes that lock itself.
    api->setParameterFromGUI (DP::time + t, (float) (ring + 1), nullptr);
    api->setParameterFromGUI (DP::pan + t, pan, nullptr);
    api->setParameterFromGUI (DP::enabled + t, 1.0f, nullptr);
    api->setParameterFromGUI (DP::activated + t, 1.0f, nullptr);

    // The marker is placed at the snapped spot; select then shows and highlights it, and the
    // broadcast lets the page bind the strip to the new tap.
    e.position = candidate;
    e.marker->setTopLeftPosition (candidate);
    select (t);
    sendChangeMessage();
}

//==============================================================================
DelayPanel::DelayPanel (juce::OpenGLContext& context, juce::Image background, juce::Rectangle<int> const& area)
    : GLSubComponent (context, background),
      heightOverWidth ((float) area.getHeight() / (float) juce::jmax (1, area.getWidth())),
      centres { { 327.0f * 2.0f / (float) juce::jmax (1, area.getWidth()) - 1.0f, 1.0f - 26.0f * 2.0f / (float) juce::jmax (1, area.getHeight()) },
                { 893.0f * 2.0f / (float) juce::jmax (1, area.getWidth()) - 1.0f, 1.0f - 26.0f * 2.0f / (float) juce::jmax (1, area.getHeight()) } },
      baseRadius (48.0f * 2.0f / (float) juce::jmax (1, area.getHeight())),
      levelSpan (175.0f * 2.0f / (float) juce::jmax (1, area.getHeight()) - baseRadius),
      indices (FxPage::bandIndices (numAngles))
{
    // The initialisers turn page pixels into GL clip coordinates: x = px * 2 / width - 1 and y = 1
    // - py * 2 / height, with jmax guarding a zero-sized area. Radii scale by height, so a
    // 300-pixel-high area gives a base ring of 0.32 and a full-level ring of 1.1667 (175 pixels).
    // The centres sit 26 pixels below the top at x 327 and 893.
    setName ("DelayPanel");
    // Both bands start as flat rings at the base radius, one value per angle.
    bands[0].assign ((size_t) numAngles, baseRadius);
    bands[1].assign ((size_t) numAngles, baseRadius);
}

DelayPanel::~DelayPanel() = default;

// Turns a dB reading into a ring radius: the linear gain 10^(level/20), capped at 1.2, scales the
// span above the base. -6 dB gives gain 0.501, about halfway out, and 0 dB reaches base + span
// exactly. Readings below -80 dB, and NaN, which fails the >= test, fall to the base ring.
float DelayPanel::radiusFor (float level, float base, float span)
{
    if (! (level >= -80.0f))
        return base;
    return base + juce::jmin (std::pow (10.0f, level / 20.0f), 1.2f) * span;
}

bool DelayPanel::push (int band, float level)
{
    // The band is a scrolling history: rotating left drops the oldest radius at index 0, and the
    // newest goes in at the last index, which the shader draws at the right end of the arc.
    // changed is decided before the rotation. A band whose radii all already equal the new one
    // looks the same afterwards, so false tells the caller no repaint is needed; the first push
    // after collapse always counts.
    const std::lock_guard<std::mutex> lock (displayLock);
    // band & 1 keeps any band number within the two bands.
    auto& b = bands[band & 1];
    const float r = radiusFor (level, baseRadius, levelSpan);
    const bool changed = empty || ! std::all_of (b.begin(), b.end(), [r] (float x) { return x == r; });
    std::rotate (b.begin(), b.begin() + 1, b.end());
    b.back() = r;
    empty = false;
    return changed;
}

// Flattens both bands to the base ring and marks them empty, so renderOverBackground draws nothing
// until the next push.
void DelayPanel::collapse()
{
    const std::lock_guard<std::mutex> lock (displayLock);
    for (auto& b : bands)
        std::fill (b.begin(), b.end(), baseRadius);
    empty = true;
}

bool DelayPanel::isEmpty() const
{
    const std::lock_guard<std::mutex> lock (displayLock);
    return empty;
}

// Returns a copy taken under the lock, so the caller can read it while pushes continue.
std::vector<float> DelayPanel::radii (int band) const
{
    const std::lock_guard<std::mutex> lock (displayLock);
    return bands[band & 1];
}

// Any earlier program is released first, so a rebuild does not keep the old one. Names are given
// in the order renderOverBackground looks them up: attribute 0 radius, 1 angleIndex; uniform 0
// centerPosition, 1 heightOverWidth.
bool DelayPanel::buildProgram()
{
    freeAllContextObjects();
    return program.build (context, vertexShader_, fragmentShader_, { "radius", "angleIndex" }, { "centerPosition", "heightOverWidth" });
}

void DelayPanel::freeAllContextObjects()
{
    program.release();
}

// The program belongs to the closing context, so it is released here and rebuilt in
// newOpenGLContextCreated.
void DelayPanel::openGLContextClosing()
{
    GLSubComponent::openGLContextClosing();
    freeAllContextObjects();
}

void DelayPanel::renderOverBackground (float)
{
    {
        // The bands are copied into drawBands under the lock and drawn after it is released, so
        // the GL calls never hold the mutex that push waits on.
        const std::lock_guard<std::mutex> lock (displayLock);
        // Nothing is drawn while the bands are collapsed or before a program has been built.
        if (empty || ! program.isValid())
            return;
        drawBands[0] = bands[0];
        drawBands[1] = bands[1];
    }
    FxPage::beginDisplay();
    program.use();
    for (int b = 0; b < 2; ++b)
    {
        // Negative uniform locations are skipped rather than passed to glUniform.
        if (program.uniform (1) >= 0)
            glUniform1f (program.uniform (1), heightOverWidth);
        if (program.uniform (0) >= 0)
            glUniform2f (program.uniform (0), centres[b][0], centres[b][1]);
        // Each band is 2 * numAngles vertices, 4 * numAngles floats: the level radius at every
        // angle index, then the base radius at the same indices. The indices built once in the
        // constructor follow this layout.
        drawPairs.resize (4 * (size_t) numAngles);
        for (int k = 0; k < numAngles; ++k)
        {
            drawPairs[2 * (size_t) k] = drawBands[b][(size_t) k];
            drawPairs[2 * (size_t) k + 1] = (float) k;
            drawPairs[2 * (size_t) (numAngles + k)] = baseRadius;
            drawPairs[2 * (size_t) (numAngles + k) + 1] = (float) k;
        }
        FxPage::drawPairs (drawPairs, &indices, 0, program.attribute (0), program.attribute (1), 1.0f, GL_STATIC_DRAW);
    }
}

//==============================================================================
VKDelayUIV1::VKDelayUIV1 (VKPluginExtAPI* services, KORParameterList* parameterList, juce::Image background,
                          juce::OpenGLContext& context, juce::Rectangle<int> const& area)
    : DelayPanel (context, background, area),
      MultiParametersAutomationControl (parameterList, delayActivatedFirstParameter, delayTapsLastParameter, nullptr),
      frame (*this, *this, services, parameterList, delayOnOffParameter, 2, FxPage::echo),
      api (services),
      list (parameterList)
{
    auto* fx = FxPage::rackOf (list);
    delay = fx != nullptr ? &fx->delay : nullptr;
    setOpaque (true);

    // The input and send meters share one bar image; every meter spans -60..0 dB and starts at
    // -60.
    const auto levelBar = juce::ImageCache::getFromMemory (GRW_DELAY_IMAGE (52));
    inMeter = std::make_unique<FXMeter> (levelBar, -60.0f, 0.0f, -60.0f);
    sendMeter = std::make_unique<FXMeter> (levelBar, -60.0f, 0.0f, -60.0f);
    sendReverbMeter = std::make_unique<FXMeter> (juce::ImageCache::getFromMemory (GRW_DELAY_IMAGE (54)), -60.0f, 0.0f, -60.0f);
    // Each send has a fader and a text field bound to the same parameter.
    sendFader = std::make_unique<FXSlider> (this, 0.1, GRW_DELAY_IMAGE (51), list, delaySendParameter);
    sendField = std::make_unique<VKTextSlider> (this, 0.1, GRW_DELAY_IMAGE (40), list, delaySendParameter, "sendAllVSlider", false);
    sendReverbFader = std::make_unique<FXSlider> (this, 0.1, GRW_DELAY_IMAGE (51), list, delayReverbSendParameter);
    sendReverbField = std::make_unique<VKTextSlider> (this, 0.1, GRW_DELAY_IMAGE (40), list, delayReverbSendParameter, "sendReverbVSlider", false);

    // The page listens to the points panel, so every selection change or marker move refreshes the
    // strip.
    pointsPanel = std::make_unique<PointsPanel> (api, list);
    pointsPanel->addChangeListener (this);

    gridBox = std::make_unique<FXComboBox> (this, GRW_DELAY_IMAGE (41), list, delayGridParameter);
    // Item ids run 1..18 because a combo box id of 0 means nothing selected. The grid parameter
    // holds the zero-based index, hence the + 1 here and getSelectedItemIndex in comboBoxChanged.
    for (int i = 0; i < 18; ++i)
        gridBox->addItem ("1/" + juce::String (VKDelayCore::slapNames[i]), i + 1);
    if (list != nullptr)
        gridBox->setSelectedId ((int) list->getParameter (delayGridParameter) + 1, juce::dontSendNotification);

    tapLabel = std::make_unique<FXLabel> (nullptr, 0, "PointName");
    tapLabel->setFont (VKLookAndFeelV1::widgetFontInfo_.get().getFont());
    tapLabel->setJustificationType (juce::Justification::centred);
    // Strip controls start bound to tap 0's parameters; updateControls rebinds them to the
    // selected tap, or unbinds them when none is selected.
    tapOnOff = std::make_unique<FXStateButton> (this, GRW_DELAY_IMAGE (30), list, DP::enabled);
    panLabel = std::make_unique<FXLabel> (GRW_DELAY_IMAGE (23), "PanImage");
    panField = std::make_unique<VKTextSlider> (this, 1.0, GRW_DELAY_IMAGE (38), list, DP::pan, "PAN Slider", false);
    feedbackLabel = std::make_unique<FXLabel> (GRW_DELAY_IMAGE (18), "FeedbackImage");
    feedbackField = std::make_unique<VKTextSlider> (this, 1.0, GRW_DELAY_IMAGE (38), list, DP::feedback, "Feedback Slider", false);
    lowCutSwitch = std::make_unique<FXStateButton> (this, GRW_DELAY_IMAGE (22), list, DP::lowCutOn);
    lowCutField = std::make_unique<VKTextSlider> (this, 5.0, GRW_DELAY_IMAGE (38), list, DP::lowCutHz, "Lowcut Freq Slider", false);
    highCutSwitch = std::make_unique<FXStateButton> (this, GRW_DELAY_IMAGE (19), list, DP::highCutOn);
    highCutField = std::make_unique<VKTextSlider> (this, 50.0, GRW_DELAY_IMAGE (38), list, DP::highCutHz, "Highcut Freq Slider", false);
    removeButton = std::make_unique<FXClickButton> (this, GRW_DELAY_IMAGE (29), true);
    timeField = std::make_unique<VKTextSlider> (this, 1.0, GRW_DELAY_IMAGE (38), list, DP::time, "Delay Time Slider", false);
    // The send lock has no parameter (-1); buttonClicked hands its state to the delay unit
    // directly.
    sendLock = std::make_unique<FXStateButton> (this, GRW_DELAY_IMAGE (21), nullptr, -1);
    volumeLabel = std::make_unique<FXLabel> (GRW_DELAY_IMAGE (28), "VolumeLabel");
    volumeField = std::make_unique<VKTextSlider> (this, 0.1, GRW_DELAY_IMAGE (38), list, DP::volume, "VolumeGainSlider", false);

    // The time range 1..8 matches the eight rings of the fan.
    panField->setValueRange (-100.0, 100.0, 1.0);
    lowCutField->setValueRange (20.0, 800.0, 5.0);
    highCutField->setValueRange (1200.0, 20000.0, 50.0);
    feedbackField->setValueRange (0.0, 95.0, 1.0);
    volumeField->setValueRange (-60.0, 6.0, 0.1);
    timeField->setValueRange (1.0, 8.0, 1.0);
    // The time counts steps of the grid chosen beside it.
    timeField->setValueSuffix ("steps");
    volumeField->setValueSuffix ("dB");
    sendField->setValueSuffix ("dB");
    sendReverbField->setValueSuffix ("dB");
    // A tap's pan in percent of the way to either side: -100 full left, 100 full right.
    panField->setValueSuffix ("%");
    feedbackField->setValueSuffix ("%");
    lowCutField->setValueSuffix ("Hz");
    highCutField->setValueSuffix ("Hz");

    const std::pair<juce::SettableTooltipClient*, const char*> tips[] = {
        { inMeter.get(), "InMeter" }, { sendMeter.get(), "SendMeter" }, { sendReverbMeter.get(), "SendReverbMeter" },
        { sendFader.get(), "DelaySendAll" }, { sendField.get(), "DelaySendAll" }, { sendReverbFader.get(), "DelaySendReverb" },
        { sendReverbField.get(), "DelaySendReverb" }, { sendLock.get(), "DelaySendLock" }, { gridBox.get(), "DelayGrid" },
        { tapOnOff.get(), "DelayOnOff" }, { timeField.get(), "DelayTime" }, { volumeField.get(), "DelayVolGain" },
        { panField.get(), "DelayPan" }, { feedbackField.get(), "DelayFB" }, { lowCutSwitch.get(), "DelayLCFSwitch" },
        { lowCutField.get(), "DelayLCFFreq" }, { highCutSwitch.get(), "DelayHCFSwitch" }, { highCutField.get(), "DelayHCFFreq" },
        { removeButton.get(), "DelayRemove" }, { tapLabel.get(), "DelayTapName" },
    };
    // Tooltip keys go through translate, so the shown text comes from the translation table when
    // one is loaded.
    for (const auto& t : tips)
        t.first->setTooltip (juce::translate (t.second));

    // The lock starts as the delay unit has it, so a reopened page shows the state in force.
    if (delay != nullptr)
        sendLock->setToggleState (delay->sendLocked.load(), juce::dontSendNotification);

    // Binds the strip to the tap selected by the points panel before anything is shown.
    updateControls();

    frame.addToPage();
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             inMeter.get(), sendMeter.get(), sendReverbMeter.get(), sendFader.get(), sendField.get(), sendReverbFader.get(),
             sendReverbField.get(), pointsPanel.get(), gridBox.get(), tapLabel.get(), tapOnOff.get(), panLabel.get(),
             panField.get(), feedbackLabel.get(), feedbackField.get(), lowCutSwitch.get(), lowCutField.get(),
             highCutSwitch.get(), highCutField.get(), removeButton.get(), timeField.get(), sendLock.get(),
             volumeLabel.get(), volumeField.get() })
        addAndMakeVisible (c);
    setLookAndFeel (&VKLookAndFeelV1::getDefault());
    // Metering needs a delay unit: the frame switches history recording on and off, calls
    // showHistory on each tick and clearHistory to reset.
    if (delay != nullptr)
        frame.setMetering ({ 20, [this] (bool on) { delay->historyEnabled = on; }, [this] { return showHistory(); }, [this] { clearHistory(); } });
}

VKDelayUIV1::~VKDelayUIV1()
{
    // Metering stops before the history is switched off and cleared, so no tick reads the unit's
    // rings during teardown.
    frame.stopMetering();
    if (delay != nullptr)
    {
        delay->historyEnabled = false;
        delay->history.clear();
    }
    setLookAndFeel (nullptr);
}

void VKDelayUIV1::resized()
{
    // Fixed pixel layout. The points panel is 420 by 219, the size FanSector's constants 419 - w
    // and 219 - w are built for.
    frame.layout();
    inMeter->setBounds (inMeterBound_);
    sendMeter->setBounds (sendMeterBound_);
    sendReverbMeter->setBounds (sendReverbMeterBound_);
    sendFader->setBounds (1130, 43, 13, 201);
    // The two sends under their faders, wide enough for "-60.0 dB" on one line each; the first
    // leans left, into the free row before the meters, so the two never read as one.
    sendField->setBounds (1094, 258, 54, 26);
    sendReverbFader->setBounds (1176, 43, 13, 201);
    sendReverbField->setBounds (1160, 258, 54, 26);
    sendLock->setBounds (1220, 263, 18, 18);
    pointsPanel->setBounds (400, 24, 420, 219);
    gridBox->setBounds (920, 213, 60, 26);
    tapLabel->setBounds (295, 250, 30, 26);
    tapOnOff->setBounds (326, 250, 26, 26);
    timeField->setBounds (357, 250, 60, 26);
    volumeLabel->setBounds (425, 250, 26, 26);
    volumeField->setBounds (452, 250, 60, 26);
    panLabel->setBounds (513, 251, 26, 26);
    panField->setBounds (542, 250, 60, 26);
    feedbackLabel->setBounds (608, 251, 26, 26);
    feedbackField->setBounds (637, 250, 60, 26);
    lowCutSwitch->setBounds (703, 250, 26, 26);
    lowCutField->setBounds (732, 250, 60, 26);
    highCutSwitch->setBounds (798, 250, 26, 26);
    highCutField->setBounds (827, 250, 60, 26);
    removeButton->setBounds (893, 250, 26, 26);
}

void VKDelayUIV1::rebind (VKAutomationControl& control, int parameterIndex)
{
    // Rebinding happens only when the index changes or a bound index has lost its parameter, so
    // refreshes do not rebind needlessly. Index -1 unbinds and drops this page as listener.
    if (control.index != parameterIndex || (parameterIndex >= 0 && control.parameter == nullptr))
        control.bindToParameter (list, parameterIndex, parameterIndex >= 0 ? this : nullptr);
}

void VKDelayUIV1::updateControls()
{
    // Each control binds to its block's base plus the tap; tap 3's feedback field binds to
    // feedback + 3. With no selection the controls are disabled and unbound and keep their last
    // shown values.
    const int t = pointsPanel->selected;
    VKTextSlider* const fields[] = { panField.get(), feedbackField.get(), lowCutField.get(), highCutField.get(),
                                     timeField.get(), volumeField.get() };
    const int bases[] = { DP::pan, DP::feedback, DP::lowCutHz, DP::highCutHz, DP::time, DP::volume };
    FXStateButton* const toggles[] = { tapOnOff.get(), lowCutSwitch.get(), highCutSwitch.get() };
    const int toggleBases[] = { DP::enabled, DP::lowCutOn, DP::highCutOn };

    const bool any = t >= 0;
    tapLabel->setEnabled (any);
    for (size_t i = 0; i < 3; ++i)
    {
        toggles[i]->setEnabled (any);
        rebind (*toggles[i], any ? toggleBases[i] + t : -1);
    }
    for (size_t i = 0; i < 6; ++i)
    {
        fields[i]->setActive (any);
        rebind (*fields[i], any ? bases[i] + t : -1);
        fields[i]->repaint();
    }
    if (! any || list == nullptr)
        return;

    const auto& entry = pointsPanel->entries[(size_t) t];
    // L or R by the pan's side, with pan 0 counting as L, then the tap number from 1: tap 3 at pan
    // 20 reads R4.
    tapLabel->setText ((entry.pan > 0.0f ? "R" : "L") + juce::String (t + 1), juce::dontSendNotification);
    if ((size_t) t < FXPointImages::pointColors_.size())
        tapLabel->setColour (juce::Label::textColourId, FXPointImages::pointColors_[(size_t) t]);
    // Values are set without notification, so showing them does not write them back to the
    // parameters.
    for (size_t i = 0; i < 3; ++i)
        toggles[i]->setToggleState (list->getParameter (toggleBases[i] + t) > 0.5f, juce::dontSendNotification);
    for (size_t i = 0; i < 6; ++i)
        fields[i]->setValue (list->getParameter (bases[i] + t), juce::dontSendNotification);
}

void VKDelayUIV1::visibilityChanged()
{
    // Visibility changes are passed on to the frame's metering.
    frame.updateMetering();
}

bool VKDelayUIV1::showHistory()
{
    if (delay == nullptr)
        return false;
    auto& h = delay->history;
    // No input samples means nothing new for this tick.
    if (h.inLeft.getSize() <= 0)
        return false;
    const float inL = h.inLeft.getValue(), inR = h.inRight.getValue();
    std::pair<float, float> sendL, sendR;
    // The wet readings come as pairs: the first drives the bands and the send meter, the second
    // the compensation below.
    h.wetLeft.getValue (sendL);
    h.wetRight.getValue (sendR);
    const float revL = h.sendLeft.getValue(), revR = h.sendRight.getValue();

    // Both fans take the send gain of the first history: a mono delay fills only that one, and
    // the second's empty floor pair (-200, -200) would otherwise read as a full-scale fan.
    const float compensation = 10.0f - 0.95f * sendL.second;
    // Both bands move on; a frame only when the rings changed (not in an idle host's silence).
    const bool left = push (0, sendL.first + compensation);
    // With a second value of -20 the compensation is 10 + 19 = 29 dB, added to both bands'
    // readings.
    if (push (1, sendR.first + compensation) || left)
        context.triggerRepaint();

    // The meters show the raw readings, without the compensation the bands get.
    FxPage::showLevels (*inMeter, inL, inR);
    FxPage::showLevels (*sendMeter, sendL.first, sendR.first);
    FxPage::showLevels (*sendReverbMeter, revL, revR);
    return true;
}

// Resets the display to silence: both bands flat, all three meters at their -60 dB floor, and the
// unit's history emptied so old readings do not return on the next tick.
void VKDelayUIV1::clearHistory()
{
    collapse();
    context.triggerRepaint();
    for (auto* m : { inMeter.get(), sendMeter.get(), sendReverbMeter.get() })
    {
        m->value1 = m->value2 = -60.0f;
        m->repaint();
    }
    if (delay != nullptr)
        delay->history.clear();
}

void VKDelayUIV1::sliderValueChanged (juce::Slider* slider)
{
    auto* control = dynamic_cast<VKAutomationControl*> (slider);
    if (control == nullptr || api == nullptr)
        return;
    // Only parameters from the send up to the last tap parameter are written from here.
    if (control->index >= delaySendParameter && control->index <= delayTapsLastParameter)
        api->setParameterFromGUI (control->index, (float) slider->getValue(), control);
    // A pan or time change from the strip moves the selected tap's marker to match.
    const int t = pointsPanel->selected;
    if (t >= 0 && (slider == panField.get() || slider == timeField.get()))
        pointsPanel->updatePoint (t);
}

void VKDelayUIV1::sliderDragStarted (juce::Slider* slider)
{
    // Slider drags open and close host gestures through the shared helper, as the points panel
    // does for its pan drags.
    FxPage::controlGesture (list, slider, true);
}

void VKDelayUIV1::sliderDragEnded (juce::Slider* slider)
{
    FxPage::controlGesture (list, slider, false);
}

void VKDelayUIV1::comboBoxChanged (juce::ComboBox* box)
{
    // A negative index means no item is chosen, and nothing is written.
    if (box == gridBox.get() && api != nullptr && gridBox->getSelectedItemIndex() >= 0)
        api->setParameterFromGUI (delayGridParameter, (float) gridBox->getSelectedItemIndex(), gridBox.get());
}

void VKDelayUIV1::buttonClicked (juce::Button* button)
{
    if (api == nullptr)
        return;
    // The send lock is the unit's own state, not a parameter, so it bypasses the API.
    if (button == sendLock.get())
    {
        if (delay != nullptr)
            delay->setSendLocked (sendLock->getToggleState());
        return;
    }
    const int t = pointsPanel->selected;
    if (t < 0)
        return;
    // The three strip toggles write 1 for on and -1 for off, which the > 0.5 reads treat as on and
    // off; an unbound toggle (index -1) writes nothing.
    if (button == tapOnOff.get() || button == lowCutSwitch.get() || button == highCutSwitch.get())
    {
        auto* control = dynamic_cast<VKAutomationControl*> (button);
        if (control->index >= 0)
            api->setParameterFromGUI (control->index, button->getToggleState() ? 1.0f : -1.0f, control);
    }
    else if (button == removeButton.get())
    {
        // Removing switches the tap off. updatePoint then hides its marker and moves the selection
        // once the parameter reads as off, and updateControls rebinds the strip.
        api->setParameterFromGUI (DP::activated + t, -1.0f, nullptr);
        pointsPanel->updatePoint (t);
        updateControls();
    }
}

void VKDelayUIV1::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The grid box is compared through its ChangeBroadcaster base; when it broadcasts with its
    // popup open, that popup and any other open menus are closed.
    if (source == pointsPanel.get())
        updateControls();
    else if (source == static_cast<juce::ChangeBroadcaster*> (gridBox.get()))
    {
        if (gridBox->isPopupActive())
        {
            gridBox->hidePopup();
            juce::PopupMenu::dismissAllActiveMenus();
            gridBox->repaint();
        }
    }
}

void VKDelayUIV1::update()
{
    // Refreshes from the parameters: a selection that went off moves to the highest activated tap,
    // then the strip and all six markers are rebuilt.
    const int t = pointsPanel->selected;
    if (t < 0 || ! pointsPanel->isActivated (t))
        pointsPanel->select (pointsPanel->highestActivated());
    updateControls();
    for (int i = 0; i < 6; ++i)
        pointsPanel->updatePoint (i);
}

void VKDelayUIV1::newOpenGLContextCreated()
{
    // A new context needs its own shader program, built after the base class has set the context
    // up.
    GLSubComponent::newOpenGLContextCreated();
    buildProgram();
}
