/*
 * Puts up a fixed 460 x 180 white alert box with one or two text buttons and a close button, and
 * paints its body, title band, icon and message itself. Each button carries a command ID, and
 * buttonClicked ends the modal state with that ID: 1 for OK, 0 for Cancel and for the close
 * button. keyPressed maps Return and Escape onto those results. The shared carrier component keeps
 * the white skin and is owned by GrwLookRegistry.
 */
#include "gui/lookandfeel/VKAlertWindow.h"

#include "gui/lookandfeel/GrwLookRegistry.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/lookandfeel/WhiteComponent.h"
#include "gui/widgets/VKPlainImageButtons.h"

#include <BinaryDataCommon.h>

VKAlertWindowComponentWhite::VKAlertWindowComponentWhite()
{
    // The carrier draws with the white skin from the start.
    setLookAndFeel (&VKLookAndFeelWhite::getDefault());
}

VKAlertWindowComponentWhite::~VKAlertWindowComponentWhite()
{
    // Detaches from the skin before this component is destroyed.
    setLookAndFeel (nullptr);
}

VKAlertWindowComponentWhite& VKAlertWindowComponentWhite::getDefault()
{
    // The registry creates the single instance on first use and keeps it.
    return GrwLookRegistry::get().alertComponent();
}

//==============================================================================
VKAlertWindow::VKAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1Text,
                              const juce::String& button2Text, const juce::String&, juce::MessageBoxIconType iconType,
                              int buttonCount, juce::Component* associatedComponent)
    : juce::AlertWindow (title, message, iconType, associatedComponent), numButtons (buttonCount)
{
    iconImage = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_474, BinaryDataCommon::temp_binary_data_474Size);
    messageText = message;
    setOpaque (false);
    // The body's shadow is drawn in paint, so the window's own shadow stays off.
    setDropShadowEnabled (false);

    okButton = std::make_unique<FXClickTextButton> (this, BinaryDataCommon::temp_binary_data_538, BinaryDataCommon::temp_binary_data_538Size);
    closeButton = std::make_unique<FXClickButton> (this, BinaryDataCommon::temp_binary_data_503, BinaryDataCommon::temp_binary_data_503Size, true);
    closeButton->hoverImage = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_463, BinaryDataCommon::temp_binary_data_463Size);
    addAndMakeVisible (*okButton);
    addAndMakeVisible (*closeButton);

    // Only a window asked for with more than one button gets a Cancel button; resized and
    // keyPressed check for its absence.
    if (numButtons > 1)
    {
        cancelButton = std::make_unique<FXClickTextButton> (this, BinaryDataCommon::temp_binary_data_538, BinaryDataCommon::temp_binary_data_538Size);
        addAndMakeVisible (*cancelButton);
    }

    okButton->setWantsKeyboardFocus (true);
    okButton->setMouseClickGrabsKeyboardFocus (false);
    // Command 1 becomes the modal result when OK is clicked.
    okButton->setCommandToTrigger (nullptr, 1, false);
    okButton->addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    // The buttons say what they do when the caller names it ("Replace", "Discard"); OK and
    // Cancel otherwise.
    okButton->setButtonText (GrwText::translate (button1Text.isNotEmpty() ? button1Text : juce::String ("OK")));
    okButton->hasCustomTextColour = true;
    okButton->customTextColour = juce::Colour (0xff3c3c3c);

    if (cancelButton != nullptr)
    {
        cancelButton->setWantsKeyboardFocus (true);
        cancelButton->setMouseClickGrabsKeyboardFocus (false);
        cancelButton->setCommandToTrigger (nullptr, 0, false);
        cancelButton->addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
        cancelButton->setButtonText (GrwText::translate (button2Text.isNotEmpty() ? button2Text : juce::String ("Cancel")));
        cancelButton->hasCustomTextColour = true;
        cancelButton->customTextColour = juce::Colour (0xff3c3c3c);
    }

    // The close button cancels, like Escape and the system close: a question closed with the
    // cross must never count as confirmed.
    closeButton->setWantsKeyboardFocus (true);
    closeButton->setMouseClickGrabsKeyboardFocus (false);
    closeButton->setCommandToTrigger (nullptr, 0, false);

    // Keeps the position the base chose and fixes the size; resized places the buttons from this
    // height.
    setBounds (getX(), getY(), 460, 180);
}

VKAlertWindow::~VKAlertWindow()
{
    // The buttons go first, while the window still exists to be their parent.
    cancelButton.reset();
    closeButton.reset();
    okButton.reset();
}

void VKAlertWindow::lookAndFeelChanged()
{
    // The new skin's flags decide the native title bar and the drop shadow.
    const int flags = getLookAndFeel().getAlertBoxWindowFlags();
    setUsingNativeTitleBar ((flags & juce::ComponentPeer::windowHasTitleBar) != 0);
    // The constructor made the window non-opaque, so this keeps the shadow off until something
    // makes it opaque.
    setDropShadowEnabled (isOpaque() && (flags & juce::ComponentPeer::windowHasDropShadow) != 0);
    // The window was put on the desktop with the framework skin's flags; it takes the new ones.
    if (isOnDesktop())
        addToDesktop (getDesktopWindowStyleFlags());
}

void VKAlertWindow::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto band = WhiteComponent::titleBandPath ((float) w);
    const auto body = WhiteComponent::bodyRectangle (w, h);

    // The shadow goes down first so the rounded body covers its inner part.
    shadow.drawForRectangle (g, body.toNearestInt());
    g.setColour (juce::Colour (0xfff6f6f6));
    g.fillRoundedRectangle (body, 6.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe8e8e8), 0.0f, 1.0f, juce::Colour (0xffd0d0d0), 0.0f, 49.0f, false));
    g.fillPath (band);
    // Info alerts draw the painted disc in the image's bounds; every other type draws the embedded
    // image at the same spot.
    if (getAlertType() == juce::MessageBoxIconType::InfoIcon)
        paintInfoIcon (g, juce::Rectangle<float> (21.0f, 21.0f, (float) iconImage.getWidth(), (float) iconImage.getHeight()));
    else
        g.drawImageAt (iconImage, 21, 21);

    g.setFont (VKLookAndFeelWhite::getTextFont());
    g.setColour (VKLookAndFeelWhite::textColour_);
    // For a 460 x 180 window the text box is 418 x 57 pixels from (21, 70), with at most two lines
    // and no horizontal squeezing.
    g.drawFittedText (messageText, juce::Rectangle<int> (21, 70, w - 42, h - 123), juce::Justification::centred, 2, 0.0f);
}

void VKAlertWindow::paintInfoIcon (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The warning icon's cyan disc with a white "i": a notice, nothing to beware of.
    const auto disc = area.reduced (1.0f);
    // The disc is inset by a pixel so the outline drawn over its edge stays inside the area.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff00b0ec), disc.getX(), disc.getY(), juce::Colour (0xff006092), disc.getRight(),
                                             disc.getBottom(), false));
    g.fillEllipse (disc);
    g.setColour (juce::Colour (0xff006088));
    g.drawEllipse (disc, 1.0f);
    const auto c = disc.getCentre();
    g.setColour (juce::Colours::white);
    g.fillEllipse (c.x - 1.9f, c.y - 8.0f, 3.8f, 3.8f);
    g.fillRoundedRectangle (c.x - 1.7f, c.y - 2.5f, 3.4f, 10.0f, 1.2f);
}

bool VKAlertWindow::keyPressed (const juce::KeyPress& key)
{
    // Registered shortcuts are checked first; a bare Return or Escape is handled afterwards, even
    // with only one button.
    if (okButton->isRegisteredForShortcut (key))
    {
        okButton->triggerClick();
        return true;
    }
    if (cancelButton != nullptr && cancelButton->isRegisteredForShortcut (key))
    {
        cancelButton->triggerClick();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        okButton->triggerClick();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // Escape ends with result 0 directly, so it cancels even without a Cancel button.
        exitModalState (0);
        return true;
    }
    return false;
}

void VKAlertWindow::resized()
{
    const int w = getWidth(), h = getHeight();
    if (okButton == nullptr)
        return; // the base lays the window out before the buttons exist

    if (numButtons > 1 && cancelButton != nullptr)
    {
        // Two buttons of 90 pixels sit at x 250 and 350, 10 pixels apart, 42 pixels above the
        // bottom: y 138 for a height of 180.
        okButton->setBounds (250, h - 42, 90, 20);
        cancelButton->setBounds (350, h - 42, 90, 20);
    }
    else
    {
        // A single OK button takes the rightmost slot, where Cancel would be.
        okButton->setBounds (350, h - 42, 90, 20);
    }
    // Top right corner: x 419 for a 460-pixel width.
    closeButton->setBounds (w - 41, 23, 26, 26);
}

void VKAlertWindow::buttonClicked (juce::Button* button)
{
    // The button's command ID becomes the modal result.
    exitModalState (button->getCommandID());
}
