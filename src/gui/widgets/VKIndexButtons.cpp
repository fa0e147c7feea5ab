/*
 * Implements parameter-bound controls that pick one value out of several: a button cycling through
 * strip frames, radio-group members coordinated through a shared VKRadioButtonManager, and a
 * floating row of option buttons. Each reads its parameter on construction and on update(),
 * truncating toward zero, then repaints and broadcasts a change message. Modifier clicks reset to
 * the default or open the MIDI-controller window instead of the normal click handling.
 */
#include "gui/widgets/VKIndexButtons.h"

#include "params/VKParam.h"
#include "params/VKParameterList.h"

VKIndexButton::VKIndexButton (juce::Button::Listener* listener, const char* imageData, int imageSize,
                              VKParameterList* list, int paramIndex, const juce::String*, bool)
    : juce::Button ({}), VKImageControl (imageData, imageSize)
{
    bindToParameter (list, paramIndex, dynamic_cast<juce::ChangeListener*> (listener));
    if (listener != nullptr)
        addListener (listener);
    if (parameter != nullptr)
    {
        // A value that is not a number starts the button on frame 0.
        value = VKGestures::truncated (parameterList->getParameter (index), 0);
        setTooltip (parameter->longName);
    }
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VKIndexButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setOpacity (highlighted ? 0.75f : 1.0f);
    const int w = getWidth(), h = getHeight();
    // Frame `value` sits at y = value * height: value 2 on a 16-pixel button reads rows 32 to 47.
    g.drawImage (image, 0, 0, w, h, 0, value * h, w, h);
}

void VKIndexButton::clicked()
{
    int steps;
    // Steps span the parameter's whole integer range inclusive (min 0 and max 3 give 4 values); an
    // unbound button uses its strip's frame count.
    if (parameter != nullptr)
        steps = VKGestures::truncated (parameter->maxValue, 0) - VKGestures::truncated (parameter->minValue, 0) + 1;
    else
        steps = frameCount (image, getHeight());
    // No whole frame (or an empty range): nothing to step through, the value stays.
    if (steps <= 0)
        return;
    // Wraps to the first value: with 4 steps, value 3 becomes 0.
    value = (value + 1) % steps;
    repaint();
}

// Modifiers are handled on release, and returning early skips juce::Button::mouseUp, which would
// otherwise call clicked() and advance the value.
void VKIndexButton::mouseUp (const juce::MouseEvent& e)
{
    if (parameter != nullptr)
    {
        if (VKGestures::wantsLearn (e.mods) && parameter->isExposed)
        {
            popUpAutomationWindow();
            setState (juce::Button::buttonNormal);
            return;
        }
        if (VKGestures::wantsReset (e.mods) && parameter->isResettable)
        {
            // Shown only; the change listeners decide whether to write it.
            value = VKGestures::truncated (parameter->defaultValue, value);
            setState (juce::Button::buttonNormal);
            repaint();
            sendChangeMessage();
            return;
        }
    }
    juce::Button::mouseUp (e);
}

void VKIndexButton::update()
{
    if (parameterList == nullptr)
        return;
    // A value that is not a number keeps the current frame instead of jumping to 0.
    value = VKGestures::truncated (parameterList->getParameter (index), value);
    repaint();
    sendChangeMessage();
}

//==============================================================================
VKRadioButton::VKRadioButton (juce::Button::Listener* listener, VKRadioButtonManager* group, int memberValue,
                              const char* imageData, int imageSize, VKParameterList* list, int paramIndex,
                              juce::String text, VKStateIndicator* indicatorToUse)
    : VKStateButton (listener, imageData, imageSize, list, paramIndex, indicatorToUse, text),
      manager (group), value (memberValue)
{
    if (parameter != nullptr)
    {
        // -1 stands for a value that is not a number, so no member standing for a non-negative
        // value turns on.
        const int current = VKGestures::truncated (parameterList->getParameter (index), -1);
        setToggleState (value == current, juce::dontSendNotification);
        // Using the parameter index as radio group id lets the framework turn the other members
        // off when one turns on.
        setRadioGroupId (index);
        if (manager != nullptr)
        {
            manager->buttons.add (this);
            // Each bound member writes the same current parameter value into the group, so
            // construction order does not change it.
            manager->value = current;
        }
    }
    else
    {
        setToggleState (false, juce::dontSendNotification);
        if (manager != nullptr)
            manager->buttons.add (this);
    }
    textX = -2;
    textY = -1;
}

void VKRadioButton::clicked()
{
    if (manager != nullptr)
        manager->value = value;
}

void VKRadioButton::select (int v)
{
    if (manager == nullptr)
    {
        // A bound member without a group can only show whether it is the one.
        setToggleState (v >= 0 && v == value, juce::dontSendNotification);
        return;
    }

    manager->value = v;
    auto& members = manager->buttons;
    // A member's position is v minus the first member's parameter minimum: with minimum 1, value 3
    // selects members[2].
    const int minimum = members.isEmpty() || members.getFirst()->parameter == nullptr
                            ? 0
                            : VKGestures::truncated (members.getFirst()->parameter->minValue, 0);
    const int position = v - minimum;
    if (v < 0 || position < 0 || position >= members.size())
    {
        // No member stands for the value (below the first or past the last): all off.
        for (auto* member : members)
            member->setToggleState (false, juce::dontSendNotification);
        return;
    }
    // Only the chosen member is set; for bound members the shared radio group turns the others
    // off.
    members[position]->setToggleState (true, juce::dontSendNotification);
}

void VKRadioButton::resetToDefault()
{
    select (VKGestures::truncated (parameter->defaultValue, 0));
    sendChangeMessage();
}

void VKRadioButton::update()
{
    if (parameterList == nullptr)
        return;
    // A value that is not a number gives -1, which shows every member off.
    select (VKGestures::truncated (parameterList->getParameter (index), -1));
    sendChangeMessage();
}

//==============================================================================
VKImageIndexButton::VKImageIndexButton (juce::ChangeListener* listener, VKParameterList* list, int paramIndex,
                                        const std::vector<Option>& options)
    : juce::Button ({})
{
    bindToParameter (list, paramIndex, listener);
    optionCount = (int) options.size();
    for (const auto& option : options)
    {
        // Each option is a child toggle that reports its clicks back to this row as its listener;
        // the same picture is also kept in optionImages for sizing.
        auto* child = optionButtons.add (new VKSimpleStateButton (this, option.data, option.size));
        optionImages.push_back (VKImageControl::loadImage (option.data, option.size));
        addAndMakeVisible (child);
    }
    if (parameter != nullptr)
        selectedIndex = VKGestures::truncated (parameterList->getParameter (index), 0);
    else if (listener != nullptr)
        addChangeListener (listener);

    const int w = optionImages.empty() ? 0 : optionImages.front().getWidth();
    const int h = optionImages.empty() ? 0 : optionImages.front().getHeight();
    // Options sit side by side with 1-pixel gaps and show the upper half of their picture: three
    // 20x40 options give a 62x20 row.
    setSize (optionCount > 0 ? optionCount * w + (optionCount - 1) : 0, h / 2);
}

void VKImageIndexButton::resized()
{
    const int w = optionImages.empty() ? 0 : optionImages.front().getWidth();
    const int h = optionImages.empty() ? 0 : optionImages.front().getHeight();
    for (int i = 0; i < optionButtons.size(); ++i)
        optionButtons[i]->setBounds (i * (w + 1), 0, w, h / 2);
}

void VKImageIndexButton::buttonClicked (juce::Button* b)
{
    if (optionImages.empty())
        return;
    const int i = optionButtons.indexOf (dynamic_cast<VKSimpleStateButton*> (b));
    // Only a different choice is broadcast, but the row hides after any click, including one on
    // the current option.
    if (i >= 0 && i != selectedIndex)
    {
        selectedIndex = i;
        sendChangeMessage();
    }
    setVisible (false);
}

void VKImageIndexButton::update()
{
    if (parameterList == nullptr)
        return;
    selectedIndex = VKGestures::truncated (parameterList->getParameter (index), selectedIndex);
    sendChangeMessage();
    // A hidden row only updates its index; it repaints only when shown.
    if (isVisible())
        repaint();
}
