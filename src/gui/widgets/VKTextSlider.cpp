/*
 * Shows a numeric value as centred text and lets the user change it by a vertical drag, a reset
 * click, a learn click or typed entry. VKTextSliderBase chooses the font and colour that paint and
 * the VLabel editor share, so the typed text looks like the shown text. A press records the value,
 * then either consumes itself (learn or reset) or leads to a drag. mouseDrag always maps the
 * offset from the press row onto that recorded value, and mouseUp ends the drag or, on a plain
 * click, opens the hidden label's editor. labelTextChanged parses the entry and reports it as one
 * gesture, and editorHidden clears the editing state that blocks drags and text drawing.
 */
#include "gui/widgets/VKTextSlider.h"

#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/widgets/VKImageControl.h"
#include "params/VKParam.h"
#include "params/VKParameterList.h"

#include <cmath>
#include <cstdio>

juce::Font VKTextSliderBase::getShownFont()
{
    // An own font set through setTextFont wins; otherwise the skin's, and textFont (never set)
    // only when the look and feel is not VKLookAndFeelV1.
    if (useOwnFont)
        return textFont;
    if (auto* skin = dynamic_cast<VKLookAndFeelV1*> (&getLookAndFeel()))
        return skin->getTextSliderFont();
    return textFont;
}

juce::Colour VKTextSliderBase::getShownColour()
{
    if (useOwnColour)
        return textColour;
    // White is the fallback, because textColour stays transparent black until setTextColour is
    // called.
    if (auto* skin = dynamic_cast<VKLookAndFeelV1*> (&getLookAndFeel()))
        return skin->getTextSliderColour();
    return juce::Colours::white;
}

//==============================================================================
VLabel::VLabel (VKTextSliderBase* ownerSlider) : juce::Label ({}, {}), owner (ownerSlider)
{
}

void VLabel::editorShown (juce::TextEditor* editor)
{
    // The editor opens on the same prefix, number and unit the field showed, so labelTextChanged
    // has to strip the prefix again.
    editor->setText (prefix + VKTextSlider::withUnit (getText(), suffix), false);
    editor->setInputRestrictions (0, VKGestures::numberCharacters);
    editor->setWantsKeyboardFocus (true);
    editor->setJustification (juce::Justification::centred);

    const auto font = owner != nullptr ? owner->getShownFont() : getFont();
    const auto colour = owner != nullptr ? owner->getShownColour() : juce::Colours::white;
    editor->applyColourToAllText (colour, true);
    editor->setColour (juce::TextEditor::textColourId, colour);
    editor->applyFontToAllText (font, true);

    editor->setBorder (juce::BorderSize<int> (0));
    const int h = (int) font.getHeight();
    // Left indent of half the font height; the top indent centres one line vertically, as 6 for a
    // 26-pixel editor and a 14-pixel font.
    editor->setIndents (h / 2, (editor->getHeight() - h) / 2);
    // All text selected, so the first key typed replaces the whole value.
    editor->selectAll();
}

void VLabel::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    juce::Label::textEditorReturnKeyPressed (editor);
}

void VLabel::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // hideEditor (true) discards the edit, so labelTextChanged is not called and the value stays;
    // editorHidden still runs and ends the editing state.
    setText ({}, juce::dontSendNotification);
    hideEditor (true);
}

//==============================================================================
VKTextSlider::VKTextSlider (juce::Slider::Listener* sliderListener, double interval, const char* imageData,
                            int imageSize, VKParameterList* list, int paramIndex, const juce::String& componentName,
                            bool logDrag)
    : listener (sliderListener), logarithmic (logDrag)
{
    // Bound first: the block below reads parameter, parameterList and index. The listener is
    // passed as a change listener only if it also is one; otherwise the cast gives null.
    bindToParameter (list, paramIndex, dynamic_cast<juce::ChangeListener*> (sliderListener));
    setName (componentName);
    if (imageData != nullptr && imageSize > 0)
        backgroundImage = VKImageControl::loadImage (imageData, imageSize);
    if (listener != nullptr)
        addListener (listener);

    if (parameter != nullptr)
    {
        setValueRange (parameter->minValue, parameter->maxValue, interval);
        // No notification, so building the field does not report a change to the listener.
        setValue (parameterList->getParameter (index), juce::dontSendNotification);
        setTooltip (parameter->longName);
    }
    else
    {
        setValue (0.0, juce::dontSendNotification);
    }

    editorLabel = std::make_unique<VLabel> (this);
    // Opens on a single click; losing focus keeps the typed text rather than discarding it.
    editorLabel->setEditable (true, false, false);
    editorLabel->setWantsKeyboardFocus (true);
    editorLabel->setAlwaysOnTop (true);
    editorLabel->setBorderSize (juce::BorderSize<int> (0));
    editorLabel->setJustificationType (juce::Justification::centred);
    editorLabel->addListener (this);
    // Added hidden; mouseUp shows it and resized keeps it over the whole field.
    addChildComponent (*editorLabel);

    textInterval = interval;
    setSliderStyle (juce::Slider::LinearVertical);
    // No framework text box: paint draws the text, and the mouse handlers below replace the
    // framework's dragging.
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setMouseDragSensitivity (100);
}

VKTextSlider::~VKTextSlider()
{
    // Detached here, while the label still exists; editorLabel is destroyed after this body.
    editorLabel->removeListener (this);
}

int VKTextSlider::decimalsFor (double interval)
{
    char text[64];
    // %g gives the shortest text: 0.01 becomes "0.01" (2 decimals), 0.5 gives 1 and 1 gives 0. An
    // interval written with an exponent, as 1e-05, has no point and gets 0.
    std::snprintf (text, sizeof (text), "%g", interval);
    const juce::String written (text);
    const int point = written.lastIndexOfChar ('.');
    return point < 0 ? 0 : written.length() - point - 1;
}

juce::String VKTextSlider::withUnit (const juce::String& number, const juce::String& unit)
{
    // A ratio's ":1" follows its number directly; other units stand a space apart.
    if (unit.isEmpty())
        return number;
    return unit.startsWithChar (':') ? number + unit : number + " " + unit;
}

juce::String VKTextSlider::shownText (double value) const
{
    // Example: value 0.6, scale 100 and interval 0.01 give a scaled step of 1, so 0 decimals and
    // "60", then "60 %" with the unit "%".
    return valuePrefix + withUnit (valueText (value * displayScale, decimalsFor (textInterval * displayScale)), getTextValueSuffix());
}

void VKTextSlider::setDisplayScale (double scale)
{
    // A zero or negative scale falls back to 1, since labelTextChanged divides typed values by it.
    displayScale = scale > 0.0 ? scale : 1.0;
    repaint();
}

juce::String VKTextSlider::valueText (double value, int places)
{
    // NaN or infinity shows as empty text.
    if (! std::isfinite (value))
        return {};
    char text[64];
    if (places > 0)
        std::snprintf (text, sizeof (text), "%.*f", places, value);
    else
        std::snprintf (text, sizeof (text), "%lld", (long long) std::trunc (value));
    return text;
}

void VKTextSlider::setValueRange (double minimum, double maximum, double interval)
{
    // An empty range leaves the framework slider its own: there is nothing to map onto.
    if (maximum > minimum)
        setRange (minimum, maximum, interval);
    // Logarithmic dragging needs a positive range; without one it stays unused (drags keep the
    // value) instead of working on logarithms of zero or below.
    if (logarithmic && minimum > 0.0 && maximum > minimum)
    {
        logMinimum = (float) std::log10 (minimum);
        logMaximum = (float) std::log10 (maximum);
    }
    else
    {
        logMinimum = logMaximum = 0.0f;
    }
}

void VKTextSlider::setActive (bool shouldBeActive)
{
    active = shouldBeActive;
    repaint();
}

void VKTextSlider::setValueSuffix (const juce::String& suffix)
{
    // Kept in both places: the slider's suffix for the shown text, the label's for the editor
    // text.
    setTextValueSuffix (suffix);
    editorLabel->suffix = suffix;
}

void VKTextSlider::setValuePrefix (const juce::String& prefix)
{
    valuePrefix = prefix;
    editorLabel->prefix = prefix;
    repaint();
}

void VKTextSlider::update()
{
    // Unbound fields have nothing to read.
    if (parameterList == nullptr)
        return;
    // Takes the stored parameter value without calling the slider listener, then tells change
    // listeners.
    setValue (parameterList->getParameter (index), juce::dontSendNotification);
    sendChangeMessage();
}

void VKTextSlider::mouseEnter (const juce::MouseEvent&)
{
    VKGestures::hoverCursor (*this, true, juce::MouseCursor::UpDownResizeCursor);
}

void VKTextSlider::mouseExit (const juce::MouseEvent&)
{
    VKGestures::hoverCursor (*this, false, juce::MouseCursor::UpDownResizeCursor);
}

void VKTextSlider::mouseDown (const juce::MouseEvent& e)
{
    // Recorded even without a parameter, so an unbound field can still be dragged from its current
    // value.
    valueAtMouseDown = getValue();
    if (logarithmic && valueAtMouseDown > 0.0)
        logValueAtMouseDown = std::log10 (valueAtMouseDown);
    if (parameter == nullptr)
        return;

    pressConsumed = false;
    if (VKGestures::wantsLearn (e.mods) && parameter->isExposed)
    {
        popUpAutomationWindow();
        pressConsumed = true;
    }
    else if (VKGestures::wantsReset (e.mods) && parameter->isResettable)
    {
        if (listener != nullptr)
            listener->sliderDragStarted (this);
        // Wrapped in drag start and end so the listener sees the reset as one gesture; the
        // synchronous notification calls sliderValueChanged before sliderDragEnded.
        setValue (parameter->defaultValue, juce::sendNotificationSync);
        if (listener != nullptr)
            listener->sliderDragEnded (this);
        // A consumed press blocks the drag and the click-to-edit in mouseUp.
        pressConsumed = true;
    }
}

void VKTextSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! active || pressConsumed || editing || ! e.mouseWasDraggedSinceMouseDown())
        return;
    if (! dragStarted)
    {
        dragStarted = true;
        if (listener != nullptr)
            listener->sliderDragStarted (this);
    }

    // Measured from the press, not the last event, so each step recomputes from valueAtMouseDown;
    // moving up gives a negative dy and a larger value.
    const int dy = e.getPosition().y - juce::roundToInt (e.mouseDownPosition.y);
    // Back at the press row the value returns to the one at the press (not to the last step's).
    if (dy == 0 && getValue() == valueAtMouseDown)
        return;
    const float f = (float) dy / 100.0f;
    const double minimum = getMinimum(), maximum = getMaximum();
    double newValue;
    if (logarithmic)
    {
        const double r = (double) logMaximum - (double) logMinimum;
        if (! (r > 0.0) || ! (valueAtMouseDown > 0.0))
            return; // no positive range: the value stays
        // Example: range 1 to 1000 (r = 3), press at 10, 10 pixels up: f = -0.1, t = 1/3 + 0.1,
        // giving about 19.95 and a lastChange ratio of about 1.995.
        const double t = juce::jlimit (0.0, 1.0, (logValueAtMouseDown - logMinimum) / r - f);
        newValue = std::pow (10.0, t * r + logMinimum);
        lastChange = std::pow (10.0, -f * r);
    }
    else
    {
        if (! (maximum > minimum))
            return;
        // Example: range 0 to 10, press at 5 (proportion 0.5), 20 pixels up: f = -0.2, p = 0.7,
        // giving 7 and a lastChange of 2.
        const double p = juce::jlimit (0.0, 1.0, valueToProportionOfLength (valueAtMouseDown) - f);
        newValue = proportionOfLengthToValue (p);
        lastChange = (maximum - minimum) * -f;
    }

    // Set silently and reported by a direct sliderValueChanged call.
    setValue (newValue, juce::dontSendNotification);
    isDirty = false; // the value came from here: the next refresh pass must not undo it
    if (listener != nullptr)
        listener->sliderValueChanged (this);
}

void VKTextSlider::mouseUp (const juce::MouseEvent&)
{
    if (editing || pressConsumed || ! active)
        return;
    // A release after a drag closes the gesture that mouseDrag opened; only a plain click goes on
    // to the editor.
    if (dragStarted)
    {
        if (listener != nullptr)
            listener->sliderDragEnded (this);
        dragStarted = false;
        return;
    }
    if (! isEnabled())
        return;

    // Set before the repaint so paint draws the hover frame and skips the text under the editor.
    editing = true;
    repaint();
    // Only the bare number goes in; editorShown adds the prefix and unit around it.
    editorLabel->setText (valueText (getValue() * displayScale, decimalsFor (textInterval * displayScale)), juce::dontSendNotification);
    editorLabel->setVisible (true);
    editorLabel->grabKeyboardFocus();
    editorLabel->showEditor();
}

void VKTextSlider::labelTextChanged (juce::Label* label)
{
    // The typed entry is reported as one gesture starting from the current value.
    valueAtMouseDown = getValue();
    if (listener != nullptr)
        listener->sliderDragStarted (this);
    // The editor opens on the shown text: a prefix left standing before the number is not part of it.
    auto text = label->getText().trim();
    if (valuePrefix.isNotEmpty() && text.startsWith (valuePrefix))
        text = text.substring (valuePrefix.length());
    // Typed values are in shown units: "60" with a scale of 100 becomes 0.6.
    const double typed = text.getDoubleValue() / displayScale;
    lastChange = typed - valueAtMouseDown;
    setValue (typed, juce::sendNotificationSync);
    if (listener != nullptr)
        listener->sliderDragEnded (this);
    // Only hidden here; editing stays set until editorHidden.
    editorLabel->setVisible (false);
    dragStarted = false;
    repaint();
}

void VKTextSlider::editorHidden (juce::Label*, juce::TextEditor&)
{
    editing = false;
    editorLabel->setVisible (false);
    repaint();
}

void VKTextSlider::resized()
{
    editorLabel->setBounds (getLocalBounds());
}

void VKTextSlider::paint (juce::Graphics& g)
{
    const int h = getHeight();
    if (backgroundImage.isValid() && h > 0)
    {
        // The image holds frames stacked vertically, each one field high: a 52-pixel image over a
        // 26-pixel field has 2.
        const int frames = backgroundImage.getHeight() / h;
        if (editing || isMouseOver (false))
        {
            // A one-frame well fills the field, whatever width its page gave it.
            if (frames <= 1)
                g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
            else
                g.drawImage (backgroundImage, 0, 0, backgroundImage.getWidth(), h, 0, h, backgroundImage.getWidth(), h);
        }
        else if (backgroundImage.getHeight() == 2 * h)
        {
            // The first frame is drawn at rest only when the image holds exactly two frames; other
            // images show nothing when not hovered.
            g.drawImage (backgroundImage, 0, 0, backgroundImage.getWidth(), h, 0, 0, backgroundImage.getWidth(), h);
        }
    }
    // While editing, the editor draws the text.
    if (editing)
        return;

    g.setFont (getShownFont());
    // A value that does not apply now is greyed out, so its "--" reads as "not in use".
    g.setColour (active ? getShownColour() : getShownColour().withMultipliedAlpha (0.4f));
    const auto area = getLocalBounds().translated (textX, textY);
    if (! active)
    {
        g.drawText ("--", area, juce::Justification::centred, true);
        return;
    }
    g.drawText (shownText (getValue()), area, juce::Justification::centred, true);
}
