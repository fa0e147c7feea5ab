/*
 * Connects controls to the registries in ParamControls. A single-parameter control joins its
 * VKParam's controls registry through bindToParameter, and a range control joins the list's
 * multiParamControl in its constructor. Each kind leaves its registry in its destructor, so
 * marking no longer reaches it.
 */
#include "params/VKAutomationControl.h"

#include "params/ParamControls.h"
#include "params/VKParam.h"
#include "params/VKParameterList.h"

// For a range control this runs after the derived destructor, and it removes nothing unless
// bindToParameter also set `parameter`.
VKAutomationControl::~VKAutomationControl()
{
    if (parameter != nullptr && parameter->controls != nullptr)
        parameter->controls->removeControl (this);
}

void VKAutomationControl::bindToParameter (VKParameterList* list, int paramIndex, juce::ChangeListener* owner)
{
    // Registered exactly when `parameter` is set, so the destructor always finds its registry.
    if (parameter != nullptr && parameter->controls != nullptr)
        parameter->controls->removeControl (this);
    parameter = nullptr;

    // The index and list are kept even when the binding below fails.
    index = paramIndex;
    parameterList = list;
    if (list == nullptr || list->params == nullptr || paramIndex < 0 || paramIndex >= list->numParamEntries)
        return;

    parameter = list->params[(size_t) paramIndex];
    // This relies on the table entry being non-null and on its controls having been created by
    // assignParam.
    parameter->controls->addControl (this);
    if (owner != nullptr)
        addChangeListener (owner);
}

//==============================================================================
MultiParametersAutomationControl::MultiParametersAutomationControl (VKParameterList* list, int first, int last,
                                                                    juce::ChangeListener* listener)
    : rangeList (list), firstIndex (first), lastIndex (last)
{
    if (listener != nullptr)
        addChangeListener (listener);
    if (rangeList != nullptr)
        rangeList->multiParamControl->addControl (static_cast<VKAutomationControl*> (this));
}

MultiParametersAutomationControl::~MultiParametersAutomationControl()
{
    if (rangeList != nullptr)
        rangeList->multiParamControl->removeControl (static_cast<VKAutomationControl*> (this));
}
