/*
 * Implements the strip-drawn buttons: a momentary click button, a parameter-bound toggle and the
 * lamp that toggle drives. A state button reads its parameter at construction and again on each
 * update(). It takes alt/right- and ctrl-presses in mouseDown and swallows the matching release in
 * mouseUp through gestureTookPress. On each button state change it copies its toggle state into
 * its indicator.
 */
#include "gui/widgets/VKImageStripButtons.h"

#include "params/VKParam.h"
#include "params/VKParameterList.h"

VKClickButton::VKClickButton (juce::Button::Listener* listener, const char* imageData, int imageSize, juce::String text)
    : juce::Button ({}), VKImageControl (imageData, imageSize)
{
    if (listener != nullptr)
        addListener (listener);
    setButtonText (text);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VKClickButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int w = getWidth(), h = getHeight();
    if (highlighted)
    {
        if (hoverImage.isValid())
            g.drawImageAt (hoverImage, 0, 0);
        else
            g.setOpacity (0.75f);
    }

    // A pressed button reads the lower half of the strip: for a 40-pixel strip the source y is 20.
    const int sy = down && image.isValid() ? image.getHeight() / 2 : 0;
    g.drawImage (image, 0, 0, w, h, 0, sy, w, h);

    g.setFont (font);
    g.setColour (textColour.withMultipliedAlpha (highlighted && ! hoverImage.isValid() ? 0.75f : 1.0f));
    g.drawText (getButtonText(), juce::Rectangle<int> (textX, textY, w, h), juce::Justification::centred, false);
}

//==============================================================================
VKStateButton::VKStateButton (juce::Button::Listener* listener, const char* imageData, int imageSize,
                              VKParameterList* list, int paramIndex, VKStateIndicator* indicatorToUse,
                              juce::String text, bool)
    : VKImageControl (imageData, imageSize)
{
    bindToParameter (list, paramIndex, dynamic_cast<juce::ChangeListener*> (listener));
    indicator = indicatorToUse;
    if (listener != nullptr)
        addListener (listener);
    setButtonText (text);

    if (parameter != nullptr)
    {
        // Values of 0.5 and above show as on, so 0.49 is off and 0.5 is on; no notification is
        // sent, so construction clicks nothing.
        setToggleState (parameterList->getParameter (index) >= 0.5f, juce::dontSendNotification);
        setTooltip (parameter->longName);
    }
    else
    {
        setToggleState (false, juce::dontSendNotification);
    }
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VKStateButton::mouseDown (const juce::MouseEvent& e)
{
    if (parameter != nullptr)
    {
        // Only exposed parameters offer the learn window and only resettable ones reset; any other
        // press falls through to a normal toggle.
        if (VKGestures::wantsLearn (e.mods) && parameter->isExposed)
        {
            gestureTookPress = true;
            popUpAutomationWindow();
            return;
        }
        if (VKGestures::wantsReset (e.mods) && parameter->isResettable)
        {
            gestureTookPress = true;
            resetToDefault();
            return;
        }
    }
    // Cleared here so that a plain press after a modifier gesture toggles normally on release.
    gestureTookPress = false;
    juce::ToggleButton::mouseDown (e);
}

void VKStateButton::resetToDefault()
{
    // A click only when the state changes; the release clicks nothing.
    setToggleState (parameter->defaultValue >= 0.5f, juce::sendNotificationSync);
}

void VKStateButton::mouseUp (const juce::MouseEvent& e)
{
    // The release of a modifier gesture is absorbed and the button forced back to normal, so that
    // press does not also toggle.
    if (gestureTookPress)
    {
        gestureTookPress = false;
        setState (juce::Button::buttonNormal);
        return;
    }
    juce::ToggleButton::mouseUp (e);
}

void VKStateButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const int w = getWidth(), h = getHeight();
    if (h <= 0)
        return; // no frame height: nothing to draw

    const bool on = getToggleState();
    // The frame count comes from the strip height: a 60-pixel strip on a 20-pixel button gives 3
    // frames (off at 0, hover at 20, on at 40); any other count uses the two-half layout.
    const int frames = image.isValid() ? image.getHeight() / h : 0;
    if (frames == 3)
    {
        const int sourceY = on ? 2 * h : highlighted ? h : 0;
        g.drawImage (image.getClippedImage ({ 0, sourceY, image.getWidth(), h }), 0, 0, w, h, 0, 0, image.getWidth(), h);
    }
    else
    {
        g.setOpacity (highlighted ? 0.75f : 1.0f);
        const int sy = on && image.isValid() ? image.getHeight() / 2 : 0;
        g.drawImage (image, 0, 0, w, h, 0, sy, w, h);
    }

    g.setFont (font);
    // Three-frame strips carry their own hover frame, so only the two-frame layout dims the
    // caption.
    g.setColour (textColour.withMultipliedAlpha (frames != 3 && highlighted ? 0.75f : 1.0f));
    g.drawText (getButtonText(), juce::Rectangle<int> (textX, textY, w, h), justification, false);
}

void VKStateButton::buttonStateChanged()
{
    if (indicator != nullptr)
    {
        indicator->isOn = getToggleState();
        indicator->repaint();
    }
}

void VKStateButton::update()
{
    if (parameterList == nullptr)
        return;
    // Follows the parameter silently, then broadcasts a change message to the button's change
    // listeners.
    setToggleState (parameterList->getParameter (index) >= 0.5f, juce::dontSendNotification);
    sendChangeMessage();
}

//==============================================================================
VKStateIndicator::VKStateIndicator (const char* imageData, int imageSize) : VKImageControl (imageData, imageSize)
{
}

void VKStateIndicator::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    // The lamp reads the lower half when on, the same two-frame layout as the state button.
    const int sy = isOn && image.isValid() ? image.getHeight() / 2 : 0;
    g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, sy, getWidth(), getHeight());
}
