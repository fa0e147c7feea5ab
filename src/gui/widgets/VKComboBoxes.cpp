/*
 * Combo boxes and a toggle button drawn from strip images and tied to parameters of a
 * VKParameterList. VKSimpleComboBox picks a frame by hover and popup state; FXComboBox binds it to
 * a parameter whose value v is item id v + 1 and adds a reset gesture; VKComboBoxV1 draws one
 * picture per item instead of text and adds the learn gesture for three boxes; FXStateButton reads
 * values of 0.5 and up as on. Each update() sets the control from the parameter without notifying,
 * then broadcasts a change message.
 */
#include "gui/widgets/VKComboBoxes.h"

#include "gui/widgets/VKImageControl.h"
#include "params/VKParam.h"
#include "params/VKParameterList.h"

VKSimpleComboBox::VKSimpleComboBox (juce::ComboBox::Listener* listener, const char* imageData, int imageSize)
    : juce::ComboBox (juce::String()), image (VKImageControl::loadImage (imageData, imageSize))
{
    // The listener is optional.
    if (listener != nullptr)
        addListener (listener);
    setLookAndFeel (&VKLookAndFeelV1::getDefault());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setJustificationType (juce::Justification::centred);
}

void VKSimpleComboBox::mouseEnter (const juce::MouseEvent& e)
{
    isHovering = true;
    juce::ComboBox::mouseEnter (e);
    repaint();
}

void VKSimpleComboBox::mouseExit (const juce::MouseEvent& e)
{
    isHovering = false;
    juce::ComboBox::mouseExit (e);
    repaint();
}

void VKSimpleComboBox::paint (juce::Graphics& g)
{
    // Taken from the desktop at every paint, so it holds even when an enter or exit was missed.
    const auto mouse = getLocalPoint (nullptr, juce::Desktop::getMousePosition());
    isHovering = getLocalBounds().contains (mouse);

    const int h = getHeight();
    // With three frames: 0 at rest, 1 under the mouse, 2 under the mouse with the popup open. With
    // two, nothing is drawn away from the mouse, and each frame is half the image's height. Other
    // counts draw nothing.
    switch (VKImageControl::frameCount (image, h))
    {
        case 3:
            VKImageControl::drawFrameAt (g, image, ! isHovering ? 0 : isPopupActive() ? 2 : 1, h);
            break;
        case 2:
            if (isHovering)
                VKImageControl::drawFrameAt (g, image, isPopupActive() ? 1 : 0, image.getHeight() / 2);
            break;
        default:
            break;
    }
}

//==============================================================================
FXComboBox::FXComboBox (juce::ComboBox::Listener* listener, const char* imageData, int imageSize,
                        VKParameterList* list, int paramIndex)
    : VKSimpleComboBox (listener, imageData, imageSize)
{
    bindToParameter (list, paramIndex, dynamic_cast<juce::ChangeListener*> (listener));
    if (parameter != nullptr)
        setTooltip (parameter->longName); // the box's and its text label's
}

void FXComboBox::mouseDown (const juce::MouseEvent& e)
{
    if (parameter != nullptr && VKGestures::wantsReset (e.mods) && parameter->isResettable)
    {
        // A JUCE combo box keeps id 0 for no selection, hence the plus one; sendNotification lets
        // listeners apply the default. Returning keeps the base mouseDown from opening the popup.
        setSelectedId (VKGestures::truncated (parameter->defaultValue, 0) + 1, juce::sendNotification);
        return;
    }
    VKSimpleComboBox::mouseDown (e);
}

void FXComboBox::update()
{
    if (parameterList == nullptr)
        return;
    // A negative value (or one that is not a number) keeps the selection.
    const int v = VKGestures::truncated (parameterList->getParameter (index), -1);
    // A value of 3 selects id 4; a value of -1 leaves the selection as it is.
    if (v >= 0)
        setSelectedId (v + 1, juce::dontSendNotification);
    // Sent whether or not the selection changed.
    sendChangeMessage();
}

//==============================================================================
VKComboBoxV1::VKComboBoxV1 (juce::ComboBox::Listener* listener, VKParameterList* list, int paramIndex)
    : FXComboBox (listener, nullptr, -1, list, paramIndex)
{
    // Transparent text hides the box's own text: the item's picture is all it shows.
    setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);
}

void VKComboBoxV1::addImage (const char* imageData, int imageSize)
{
    itemImages.push_back (VKImageControl::loadImage (imageData, imageSize));
}

void VKComboBoxV1::addImage (juce::Image picture)
{
    itemImages.push_back (picture);
}

bool VKComboBoxV1::opensLearnWindow() const
{
    const auto name = getName();
    // Compared without regard to letter case.
    return name.equalsIgnoreCase ("Key") || name.equalsIgnoreCase ("PlayMode") || name.equalsIgnoreCase ("LMode");
}

void VKComboBoxV1::mouseDown (const juce::MouseEvent& e)
{
    if (parameter != nullptr)
    {
        // Learn is checked before reset; after either, the base mouseDown still runs.
        if (opensLearnWindow() && VKGestures::wantsLearn (e.mods) && parameter->isExposed)
            popUpAutomationWindow();
        else if (VKGestures::wantsReset (e.mods) && parameter->isResettable)
            setSelectedId (VKGestures::truncated (parameter->defaultValue, 0) + 1, juce::sendNotification);
    }
    VKSimpleComboBox::mouseDown (e);
}

void VKComboBoxV1::paint (juce::Graphics& g)
{
    if (itemImages.empty())
        return;
    // Dimmed to 75 per cent under the mouse.
    g.setOpacity (isMouseOver (false) ? 0.75f : 1.0f);
    const int id = getSelectedId();
    // Nothing selected (id 0) shows the first picture.
    const size_t item = id > 0 ? (size_t) (id - 1) : 0;
    if (item >= itemImages.size())
        return; // an item without a picture shows nothing
    const auto& picture = itemImages[item];
    // Every picture is drawn at the first one's size, its top half normally and its bottom half
    // while the popup is open: a first picture of 40 x 60 gives 40 x 30, read from y 30 when open.
    const int w = itemImages.front().getWidth(), h = itemImages.front().getHeight() / 2;
    g.drawImage (picture, 0, 0, w, h, 0, isPopupActive() ? h : 0, w, h);
}

//==============================================================================
FXStateButton::FXStateButton (juce::Button::Listener* listener, const char* imageData, int imageSize,
                              VKParameterList* list, int paramIndex, bool)
    : VKSimpleStateButton (listener, imageData, imageSize)
{
    bindToParameter (list, paramIndex, dynamic_cast<juce::ChangeListener*> (listener));
    if (parameter != nullptr)
    {
        // One threshold for building, resetting and refreshing, so a value of 0.3 never flips.
        setToggleState (parameterList->getParameter (index) >= 0.5f, juce::dontSendNotification);
        setTooltip (parameter->longName);
    }
}

void FXStateButton::mouseDown (const juce::MouseEvent& e)
{
    if (parameter != nullptr)
    {
        if (VKGestures::wantsReset (e.mods) && parameter->isResettable)
        {
            // The same 0.5 threshold as building; sync notification, and returning keeps the base
            // from toggling it again.
            setToggleState (parameter->defaultValue >= 0.5f, juce::sendNotificationSync);
            return;
        }
        if (VKGestures::wantsLearn (e.mods) && parameter->isExposed)
        {
            // Returning keeps the base from toggling the button under the learn gesture.
            popUpAutomationWindow();
            return;
        }
    }
    VKSimpleStateButton::mouseDown (e);
}

void FXStateButton::update()
{
    if (parameterList == nullptr)
        return;
    setToggleState (parameterList->getParameter (index) >= 0.5f, juce::dontSendNotification);
    sendChangeMessage();
}
