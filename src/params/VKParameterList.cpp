/*
 * Builds the shared parameter list and publishes its exposed entries to the host. The constructor
 * creates the modulation and bend distributors that the list owns and clears the MIDI-controller
 * map. The instrument's list then allocates and fills the table, and registerParameters creates
 * one host parameter per exposed entry, chosen by its kind, with the decimal index as its ID.
 * triggerControlUpdates passes a change on to the parameter's own controls and to the range-bound
 * controls.
 */
#include "params/VKParameterList.h"
#include "engine/VKModControl.h"

#include "params/ParamControls.h"
#include "params/VKHostParameters.h"
#include "params/VKParam.h"

VKParameterList::VKParameterList (VKPluginExtAPI* api, VKInstrument* inst)
    : multiParamControl (std::make_unique<MultiParamControl>()), pluginAPI (api), instrument (inst)
{
    // Both distributors are owned here and deleted in the destructor.
    modControl = new VKModControl (inst, this);
    bendControl = new VKBendControl (inst, this);
    // Every MIDI source starts at -1, the same value learnParameter starts with.
    for (auto& entry : midiControllerMap)
        entry = -1;
}

VKParameterList::~VKParameterList()
{
    delete modControl;
    delete bendControl;
}

void VKParameterList::allocateParams (int count)
{
    // make_unique for arrays value-initialises, so every entry starts as nullptr, and both loops
    // below skip such empty slots.
    params = std::make_unique<VKParam*[]> ((size_t) count);
    numParamEntries = count;
}

void VKParameterList::registerParameters (juce::AudioProcessor& processor, int count)
{
    // Clamped so the loop never reads past the table; e.g. count 300 with 256 entries registers
    // entries 0..255 only.
    count = juce::jmin (count, (int) numParamEntries);
    for (int i = 0; i < count; ++i)
    {
        auto* p = params[(size_t) i];
        // A second registration would publish duplicate IDs, which hosts reject.
        if (p == nullptr || ! p->isExposed || p->hostParameter != nullptr)
            continue;

        // Entry 12 is published with ID "12".
        const juce::String id (i);
        switch (p->type)
        {
            case VKParam::kindFloat:
                processor.addParameter (new juceParameterFloat (static_cast<VKParamFloat*> (p), id, p->name,
                                                                p->minValue, p->maxValue, p->defaultValue));
                break;
            case VKParam::kindFloatLog:
                processor.addParameter (new juceParameterFloatLog (static_cast<VKParamFloatLog*> (p), id, p->name,
                                                                   p->minValue, p->maxValue, p->defaultValue));
                break;
            case VKParam::kindInt:
                // The casts truncate toward zero, e.g. a minValue of 0.9 becomes 0.
                processor.addParameter (new juceParameterInt (static_cast<VKParamInt*> (p), id, p->name,
                                                              (int) p->minValue, (int) p->maxValue,
                                                              (int) p->defaultValue));
                break;
            case VKParam::kindBool:
                // The default is on when it is above 0.5, the same rule toStoredValue applies to
                // booleans.
                processor.addParameter (new juceParameterBool (static_cast<VKParamBool*> (p), id, p->name,
                                                               p->defaultValue > 0.5f));
                break;
            default: break;
        }
    }
}

void VKParameterList::triggerControlUpdates (int index, VKAutomationControl* sender)
{
    // Out-of-range indices and a list with no table return at once.
    if (index < 0 || index >= numParamEntries || params == nullptr)
        return;
    if (auto* p = params[(size_t) index]; p != nullptr && p->controls != nullptr)
        p->controls->triggerUpdate (sender, -1);
    // The range-bound controls receive the changed index, while the parameter's own controls get
    // -1; this call runs even when the entry is empty or has no controls.
    multiParamControl->triggerUpdate (sender, index);
}
