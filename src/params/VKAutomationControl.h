#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

class VKParameterList;
class VKParam;

// Mix-in of every control that shows one parameter. Whoever changes a value only marks the
// control dirty (on any thread); the controller's timer later calls update() on the message thread.
class VKAutomationControl : public juce::ChangeBroadcaster
{
public:
    VKAutomationControl() = default;
    ~VKAutomationControl() override;

    // Re-read the shown value from the list, show it without notifying, repaint.
    virtual void update() = 0;

    // Binds the control to parameter `paramIndex` of `list`: registers it with the parameter's
    // controls and makes `owner` (when given) listen to it. Without a list, or for an index outside
    // the table, nothing is registered and `parameter` stays null.
    void bindToParameter (VKParameterList* list, int paramIndex, juce::ChangeListener* owner);

    // Opens the MIDI-controller assignment window for this control's parameter and returns at
    // once (the window runs modally without blocking and deletes itself when dismissed). The window
    // belongs to the editor: this is defined in the GUI library.
    void popUpAutomationWindow();

    std::atomic<bool> isDirty { false };
    int32_t index = -1;
    VKParameterList* parameterList = nullptr;
    VKParam* parameter = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE (VKAutomationControl)
};

// Mix-in of a control that shows the parameters first..last (inclusive) at once.
class MultiParametersAutomationControl : public VKAutomationControl
{
public:
    MultiParametersAutomationControl (VKParameterList* list, int first, int last, juce::ChangeListener* listener);
    ~MultiParametersAutomationControl() override;

    VKParameterList* rangeList = nullptr;
    int32_t firstIndex = 0;
    int32_t lastIndex = 0;
};
