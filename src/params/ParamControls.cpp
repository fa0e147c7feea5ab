/*
 * Keeps two registries of controls: ParamControls for controls bound to one parameter, and
 * MultiParamControl for controls that cover an inclusive range of parameter indices. triggerUpdate
 * only sets isDirty flags, walking a snapshot of the entries without locking and skipping the
 * sender. checkUpdate runs on the message thread under the write lock and calls update() on each
 * control whose flag it clears. addControl and removeControl edit a copy of the entries through
 * modify, which then replaces the current snapshot. Controls arrive as void* that must point at
 * their VKAutomationControl part.
 */
#include "params/ParamControls.h"

#include "params/VKAutomationControl.h"

#include <algorithm>

namespace
{
VKAutomationControl* asControl (void* control)
{
    return static_cast<VKAutomationControl*> (control);
}

// Goes through VKAutomationControl first, so callers must pass the VKAutomationControl subobject,
// not the derived object's address.
MultiParametersAutomationControl* asRangeControl (void* control)
{
    return static_cast<MultiParametersAutomationControl*> (asControl (control));
}

// Clears the mark before refreshing, so a change that arrives during update() is kept for the
// next pass instead of being lost.
void refreshIfDirty (VKAutomationControl& control)
{
    if (control.isDirty.exchange (false, std::memory_order_acq_rel))
        control.update();
}
} // namespace

//==============================================================================
void ParamControls::triggerUpdate (void* sender, int)
{
    // Compared by address, so the control that reported the change is not marked for its own
    // refresh.
    boundControls.forEach ([sender] (VKAutomationControl* control) {
        if (control != sender)
            control->isDirty.store (true, std::memory_order_release);
    });
}

void ParamControls::addControl (void* control)
{
    auto* added = asControl (control);
    boundControls.modify ([added] (std::vector<VKAutomationControl*>& controls) {
        // A control registered twice stays a single entry.
        if (std::find (controls.begin(), controls.end(), added) == controls.end())
            controls.push_back (added);
    });
}

void ParamControls::removeControl (void* control)
{
    auto* removed = asControl (control);
    boundControls.modify ([removed] (std::vector<VKAutomationControl*>& controls) {
        const auto it = std::find (controls.begin(), controls.end(), removed);
        if (it != controls.end())
            controls.erase (it);
    });
}

void ParamControls::checkUpdate()
{
    // update() may register or remove controls; the write lock is recursive and keeps other
    // threads' changes out of the pass.
    const juce::ScopedLock sl (boundControls.getWriteLock());
    VKAutomationControl* control = nullptr;
    // Each step reads the current snapshot by position, so the loop stays in bounds when update()
    // adds or removes controls, and it ends once the position passes the current size.
    for (size_t i = 0; boundControls.entryAt (i, control); ++i)
        refreshIfDirty (*control);
}

int ParamControls::size()
{
    return boundControls.size();
}

//==============================================================================
void MultiParamControl::triggerUpdate (void* sender, int index)
{
    rangeControls.forEach ([sender, index] (const Entry& entry) {
        // Both bounds are inclusive: a control registered for 10..13 is marked for index 13 but
        // not for index 14.
        if (entry.range.first <= index && index <= entry.range.last
            && static_cast<VKAutomationControl*> (entry.control) != sender)
            entry.control->isDirty.store (true, std::memory_order_release);
    });
}

void MultiParamControl::addControl (void* control)
{
    auto* added = asRangeControl (control);
    // The range is copied at registration, so later changes to firstIndex or lastIndex do not
    // affect matching.
    const Entry entry { added, { added->firstIndex, added->lastIndex } };
    // There is no duplicate check here, so adding a control twice makes two entries, and each
    // removeControl call drops only the first of them.
    rangeControls.modify ([entry] (std::vector<Entry>& entries) { entries.push_back (entry); });
}

void MultiParamControl::removeControl (void* control)
{
    auto* removed = asRangeControl (control);
    rangeControls.modify ([removed] (std::vector<Entry>& entries) {
        const auto it = std::find_if (entries.begin(), entries.end(),
                                      [removed] (const Entry& e) { return e.control == removed; });
        if (it != entries.end())
            entries.erase (it);
    });
}

void MultiParamControl::checkUpdate()
{
    const juce::ScopedLock sl (rangeControls.getWriteLock());
    Entry entry {};
    for (size_t i = 0; rangeControls.entryAt (i, entry); ++i)
        refreshIfDirty (*entry.control);
}

int MultiParamControl::size()
{
    return rangeControls.size();
}
