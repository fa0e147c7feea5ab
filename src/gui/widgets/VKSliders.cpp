/*
 * Parameter-bound rotary knobs, faders and bar sliders built on the framework slider, all drawn
 * from image strips. VKSliderAndKnob takes its parameter's range and value without notifying,
 * turns modifier presses into the MIDI-learn window or a reset, and its valueChanged feeds the
 * attached value label. VKKnob picks a strip frame from the value and moves its linked knobs by
 * the same delta, pulling the whole group back when one member would pass an end. FXSlider
 * replaces the framework's mouse handling with a grab-the-thumb drag that tells its listener
 * directly, and VKSliderH draws a centred bar frame and is dragged sideways.
 */
#include "gui/widgets/VKSliders.h"

#include "gui/widgets/VKLabels.h"
#include "params/VKParam.h"
#include "params/VKParameterList.h"

#include <BinaryDataCommon.h>

#include <cmath>
#include <cstdio>

VKSliderAndKnob::VKSliderAndKnob (juce::Slider::Listener* listener, double interval, const char* imageData,
                                  int imageSize, VKParameterList* list, int paramIndex)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox), VKImageControl (imageData, imageSize)
{
    // The listener is passed on as a change listener only if it is one; otherwise the dynamic_cast
    // gives null.
    bindToParameter (list, paramIndex, dynamic_cast<juce::ChangeListener*> (listener));
    if (listener != nullptr)
        addListener (listener);
    // The whole range is covered by 100 pixels of drag.
    setMouseDragSensitivity (100);

    if (parameter != nullptr)
    {
        // An empty range would leave the framework slider nothing to map: keep its own then.
        if (parameter->maxValue > parameter->minValue)
            setRange (parameter->minValue, parameter->maxValue, interval);
        // With dontSendNotification, building the control never writes the parameter back and
        // never calls valueChanged.
        setValue (parameterList->getParameter (index), juce::dontSendNotification);
        setTooltip (parameter->longName);
    }
}

VKSliderAndKnob::~VKSliderAndKnob()
{
    // The label may outlive the slider (and the other way round): neither keeps a dangling link.
    if (valueLabel != nullptr && valueLabel->owner == this)
        valueLabel->owner = nullptr;
}

bool VKSliderAndKnob::handleBindingGesture (const juce::MouseEvent& e)
{
    // A control without a parameter takes no gestures, so the press falls through to the plain
    // drag.
    if (parameter == nullptr)
        return false;
    // Learn is tested before reset, so with both modifiers held the window wins.
    if (VKGestures::wantsLearn (e.mods) && parameter->isExposed)
    {
        popUpAutomationWindow();
        return true;
    }
    if (VKGestures::wantsReset (e.mods) && parameter->isResettable)
    {
        // This notifies the listener, so the page writes the default just as it would after a
        // drag.
        setValue (parameter->defaultValue, juce::sendNotificationAsync);
        return true;
    }
    return false;
}

void VKSliderAndKnob::mouseDown (const juce::MouseEvent& e)
{
    handleBindingGesture (e);
    // Always: a drag may start from the value just set.
    juce::Slider::mouseDown (e);
}

juce::String VKSliderAndKnob::formatValue (double value, double interval)
{
    char text[64];
    // The number of decimals follows the step. An interval of 0.05 gives "%.2f", so 0.5 shows as
    // "0.50". An interval of 0.001 gives three places. An interval of 1 or more uses %g, so 12
    // shows as "12".
    if (interval < 0.01)
        std::snprintf (text, sizeof (text), "%.3f", value);
    else if (interval < 0.1)
        std::snprintf (text, sizeof (text), "%.2f", value);
    else if (interval < 1.0)
        std::snprintf (text, sizeof (text), "%.1f", value);
    else
        std::snprintf (text, sizeof (text), "%g", value);
    return text;
}

void VKSliderAndKnob::valueChanged()
{
    // While the pointer rests on another slider the label shows that one.
    if (valueLabel != nullptr && valueLabel->showsSlider (this))
        valueLabel->setText (formatValue (getValue(), getInterval()), juce::dontSendNotification);
}

void VKSliderAndKnob::update()
{
    if (parameterList == nullptr)
        return;
    // A silent setValue skips valueChanged, so valueChanged is called by hand next to refresh the
    // label; on a knob that call also runs the link step. sendChangeMessage then tells the change
    // listeners that the value was refreshed.
    setValue (parameterList->getParameter (index), juce::dontSendNotification);
    valueChanged();
    sendChangeMessage();
}

//==============================================================================
VKKnob::VKKnob (juce::Slider::Listener* listener, double interval, const char* imageData, int imageSize,
                VKParameterList* list, int paramIndex, juce::String, juce::String)
    : VKSliderAndKnob (listener, interval, imageData, imageSize, list, paramIndex)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // This is the starting point for the first linked move.
    lastValue = getValue();
}

void VKKnob::mouseDown (const juce::MouseEvent& e)
{
    VKSliderAndKnob::mouseDown (e);
    // Whatever moved the knob since (a refresh from the host, a preset), links start from here.
    lastValue = getValue();
}

int VKKnob::frameFor (double value, double minimum, double maximum, int frames)
{
    // `!(maximum > minimum)` is also true when either bound is NaN, which gives -1.
    if (frames <= 0 || ! (maximum > minimum))
        return -1;
    // The frame is truncated. With 61 frames over 0..1, a value of 0.5 gives 60 × 0.5 = 30, and
    // 0.999 gives 59.94, so frame 59. Only the maximum itself reaches the last frame.
    const double frame = (frames - 1) * ((value - minimum) / (maximum - minimum));
    // A NaN fails both comparisons, and a value outside the range lands outside the strip; in both
    // cases nothing is drawn.
    if (! (frame >= 0.0 && frame <= (double) (frames - 1)))
        return -1;
    return (int) frame;
}

void VKKnob::paint (juce::Graphics& g)
{
    // The knob is dimmed to 75% when it is disabled or under the pointer (children not counted).
    g.setOpacity (! isEnabled() || isMouseOver (false) ? 0.75f : 1.0f);

    const int w = getWidth(), h = getHeight();
    const double v = getValue();
    int frame;
    // The control's name selects the chorus knob, which draws one of two fixed frames instead of a
    // proportional one.
    if (getName() == "JC120 Chorus Knob")
        frame = v >= 0.5 ? 18 : 12; // the two-position chorus switch: only 0 and 1
    else
        frame = frameFor (v, getMinimum(), getMaximum(), frameCount (image, h));
    if (frame < 0)
        return;
    // Frame n is the h-high row starting at n × h in the strip, drawn at its own size at the
    // origin.
    g.drawImage (image, 0, 0, w, h, 0, frame * h, w, h);
}

void VKKnob::valueChanged()
{
    const double newValue = getValue();
    // followingLink marks a knob that is being moved by another; such a knob only records its new
    // value further down.
    if (! followingLink && ! linkedKnobs.empty())
    {
        // The delta is measured from the previous change: moving this knob from 0.5 to 0.8 gives
        // 0.3 for every member.
        const double delta = newValue - lastValue;
        // The first pass checks every member, this knob included, before any of them moves, so a
        // refused move leaves the group untouched.
        for (auto* linked : linkedKnobs)
        {
            const double target = linked->getValue() + delta;
            // A rounding hair beyond the end is not a refusal, or the corrected move (which lands
            // exactly on the end) could be refused again.
            const double slack = 1.0e-9 * (linked->getMaximum() - linked->getMinimum());
            const bool below = target < linked->getMinimum() - slack, above = target > linked->getMaximum() + slack;
            // Example: this knob goes from 0.5 to 0.8 and a member at 0.9 of 0..1 would reach 1.2.
            // Its end is 1, so this knob is set to 0.5 + (1 − 0.9) = 0.6, and the nested call
            // moves the member by 0.1, onto exactly 1.0. After two nested corrections the move
            // goes ahead anyway, and the members' setValue limits them to their ranges.
            if ((below || above) && correctionDepth < 2)
            {
                // The group stops as a whole where this member reaches the end of its range.
                const double end = below ? linked->getMinimum() : linked->getMaximum();
                // correctionDepth counts nested corrections, because the synchronous setValue
                // re-enters valueChanged before it returns.
                ++correctionDepth;
                setValue (lastValue + (end - linked->getValue()), juce::sendNotificationSync);
                --correctionDepth;
                // The nested call has already moved the group and set lastValue, so this outer
                // call must not move the group again by the old delta.
                return;
            }
        }

        lastValue = newValue;
        for (auto* linked : linkedKnobs)
        {
            if (linked == this)
                continue;
            // The flag is set only around setValue because the member's valueChanged runs inside
            // that call. The member then updates its own lastValue and label without passing the
            // move on.
            linked->followingLink = true;
            linked->setValue (linked->getValue() + delta, juce::sendNotificationAsync);
            linked->followingLink = false;
        }
    }
    // Followers and unlinked knobs also reach this line, so each knob's lastValue tracks its
    // latest value.
    lastValue = newValue;
    VKSliderAndKnob::valueChanged();
}

//==============================================================================
VKSlider::VKSlider (juce::Slider::Listener* listener, double interval, const char* imageData, int imageSize,
                    VKParameterList* list, int paramIndex)
    : VKSliderAndKnob (listener, interval, imageData, imageSize, list, paramIndex)
{
    // Only the cursor changes; the drag is still the base class's 100-pixel vertical one.
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

//==============================================================================
VKTuner::VKTuner (juce::Slider::Listener* listener, double, const char* imageData, int imageSize,
                  VKParameterList* list, int paramIndex)
    : VKKnob (listener, 1.0, imageData, imageSize, list, paramIndex)
{
    // The whole range is covered by 20 pixels of drag, a fifth of the other knobs' distance.
    setMouseDragSensitivity (20);
}

void VKTuner::mouseDown (const juce::MouseEvent& e)
{
    VKKnob::mouseDown (e);
    // The labels appear only while the knob is pressed; mouseUp hides them again.
    for (auto* label : tunerLabels)
        label->setVisible (true);
    // The editor answers by writing this string's notes into the labels.
    sendChangeMessage();
}

void VKTuner::mouseUp (const juce::MouseEvent& e)
{
    // This goes straight to the framework's release; the intermediate classes add nothing to
    // mouseUp.
    juce::Slider::mouseUp (e);
    for (auto* label : tunerLabels)
        label->setVisible (false);
}

//==============================================================================
FXSlider::FXSlider (juce::Slider::Listener* sliderListener, double interval, const char* imageData, int imageSize,
                    VKParameterList* list, int paramIndex)
    : VKSlider (sliderListener, interval, imageData, imageSize, list, paramIndex), listener (sliderListener)
{
}

void FXSlider::resized()
{
    // Travel is the height left over by the thumb picture. A 200-high fader with a 40-high thumb
    // has 160 pixels; with no image, travel is the full height.
    travel = getHeight() - (image.isValid() ? image.getHeight() : 0);
}

int FXSlider::thumbTopFor (double value, double minimum, double maximum, int travelPixels)
{
    if (! (maximum > minimum))
        return -1;
    // The top of the range puts the thumb at 0 and the bottom at travel. With travel 100 over
    // 0..10, a value of 2.5 gives 100 − 25 = 75. An infinite result from a huge value is clamped
    // to 0 or to travel.
    const float top = (float) travelPixels
                      - (float) travelPixels * (float) (value - minimum) / (float) (maximum - minimum);
    // A NaN coming from a NaN value would get past both comparisons below.
    if (std::isnan (top))
        return -1;
    return top < 0.0f ? 0 : (int) juce::jmin (top, (float) travelPixels);
}

int FXSlider::getThumbTop() const
{
    return thumbTopFor (getValue(), getMinimum(), getMaximum(), travel);
}

void FXSlider::mouseEnter (const juce::MouseEvent&)
{
    VKGestures::hoverCursor (*this, true, juce::MouseCursor::PointingHandCursor);
}

void FXSlider::mouseExit (const juce::MouseEvent&)
{
    VKGestures::hoverCursor (*this, false, juce::MouseCursor::PointingHandCursor);
}

void FXSlider::mouseDown (const juce::MouseEvent& e)
{
    // The index must also be valid. Here reset is tested before learn.
    if (parameter != nullptr && index >= 0)
    {
        if (VKGestures::wantsReset (e.mods) && parameter->isResettable)
        {
            setValue (parameter->defaultValue, juce::sendNotificationAsync);
            return;
        }
        if (VKGestures::wantsLearn (e.mods) && parameter->isExposed)
        {
            popUpAutomationWindow();
            return;
        }
    }

    // Only a press on the thumb grabs it; the value never jumps to the pointer.
    const int top = getThumbTop();
    // The framework's mouseDown is not called, so its own drag never starts. The thumb counts as
    // grabbed when the rounded press point lies between the thumb's top and top + height − 1.
    const int y = juce::roundToInt (e.position.y);
    thumbGrabbed = top >= 0 && image.isValid() && y >= top && y < top + image.getHeight();
    if (thumbGrabbed)
    {
        // The listener hears that a drag started, as it would from a framework drag.
        if (listener != nullptr)
            listener->sliderDragStarted (this);
        // The drag works from this value plus the total pointer offset, not from per-event
        // increments, so rounding never accumulates.
        valueAtMouseDown = getValue();
    }
}

void FXSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Without travel the thumb has nowhere to go: the value stays.
    if (! thumbGrabbed || travel <= 0)
        return;
    const int dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    const float minimum = (float) getMinimum(), maximum = (float) getMaximum();
    // Moving up raises the value. With travel 100 over 0..10, dragging 20 pixels up (dy −20) from
    // 2.5 gives 2.5 + 0.2 × 10 = 4.5. The result is then clamped to the range.
    const float value = (float) valueAtMouseDown + (-(float) dy / (float) travel) * (maximum - minimum);
    // The value is set silently, and the listener is then told directly, once per drag event.
    setValue (juce::jlimit (minimum, maximum, value), juce::dontSendNotification);
    if (listener != nullptr)
        listener->sliderValueChanged (this);
    repaint();
}

void FXSlider::mouseUp (const juce::MouseEvent&)
{
    // This ends the grab; the listener hears the end even for a press beside the thumb.
    thumbGrabbed = false;
    if (listener != nullptr)
        listener->sliderDragEnded (this);
}

void FXSlider::paint (juce::Graphics& g)
{
    const int top = getThumbTop();
    // Nothing is drawn without a valid top (empty range or NaN) or without a thumb image.
    if (top < 0 || ! image.isValid())
        return;
    g.setOpacity (isMouseOver (false) ? 0.75f : 1.0f);
    g.drawImageAt (image, 0, top);
}

//==============================================================================
VKSliderH::VKSliderH (juce::Slider::Listener* listener, float interval, const char* imageData, int imageSize,
                      int frameTotal, VKParameterList* list, int paramIndex)
    : VKKnob (listener, interval, imageData, imageSize, list, paramIndex), frames (frameTotal),
      barImage (loadImage (imageData, imageSize))
{
    setSliderStyle (juce::Slider::RotaryHorizontalDrag);
    // Dragging across the bar image's full width covers the whole range.
    setMouseDragSensitivity (barImage.isValid() ? barImage.getWidth() : 100);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

VKSliderH::VKSliderH (juce::Slider::Listener* listener, VKParameterList* list, int paramIndex)
    : VKSliderH (listener, 1.0f, BinaryDataCommon::temp_binary_data_544, BinaryDataCommon::temp_binary_data_544Size, 96,
                 list, paramIndex)
{
}

void VKSliderH::mouseDown (const juce::MouseEvent& e)
{
    VKKnob::mouseDown (e);
}

void VKSliderH::mouseDrag (const juce::MouseEvent& e)
{
    // A disabled bar ignores drags, but presses still reach VKKnob::mouseDown and its gestures.
    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

int VKSliderH::frameFor (double value, double minimum, double maximum, int frameTotal)
{
    if (frameTotal <= 0 || ! (maximum > minimum))
        return -1;
    // The frame is rounded here. With 96 frames over 0..1, a value of 0.5 gives 47.5, which rounds
    // to 48, whereas VKKnob would truncate it to 47.
    const double frame = std::round ((value - minimum) / (maximum - minimum) * (frameTotal - 1));
    if (! (frame >= 0.0 && frame <= (double) (frameTotal - 1)))
        return -1;
    return (int) frame;
}

void VKSliderH::paint (juce::Graphics& g)
{
    if (! barImage.isValid() || frames <= 0)
        return;
    const int frame = frameFor (getValue(), getMinimum(), getMaximum(), frames);
    if (frame < 0)
        return;
    // The strip is split evenly by the frame count, and the chosen frame is centred vertically and
    // drawn at the image's own width.
    const int frameHeight = barImage.getHeight() / frames;
    g.setOpacity (isMouseOver (false) ? 0.75f : 1.0f);
    g.drawImage (barImage, 0, (getHeight() - frameHeight) / 2, barImage.getWidth(), frameHeight, 0,
                 frame * frameHeight, barImage.getWidth(), frameHeight);
}
