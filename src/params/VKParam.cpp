/*
 * VKParam holds a parameter's range, default value, names, host adapter and controls registry. The
 * subclasses hold the value itself, and `type` chooses which subclass getCurrentValue and
 * storeValue cast to. storeAndPublish converts an incoming value to its stored form, pushes it to
 * the host only when the host's view differs, with isUpdating set so the adapter ignores the echo,
 * and then stores it. Gesture begin and end reach the host once per pair, guarded by isInGesture.
 */
#include "params/VKParam.h"

#include "params/ParamControls.h"
#include "params/VKHostParameters.h"

#include <cmath>

VKParam::VKParam (Kind kind) : type (kind) {}

VKParam::~VKParam() = default;

void VKParam::assignParam (const juce::String& shortName, int paramIndex, float minimum, float maximum,
                           float defaultVal, const juce::String& longNameAndHelp, VKParam** table, bool resettable)
{
    name = shortName;
    index = paramIndex;
    minValue = minimum;
    maxValue = maximum;
    defaultValue = defaultVal;
    longName = longNameAndHelp;
    // The table must have a slot at paramIndex; any parameter already in that slot is replaced.
    table[paramIndex] = this;
    isResettable = resettable;
    isUpdating = false;
    isFromHost = false;
    // Each call creates a new, empty registry.
    controls = std::make_unique<ParamControls>();
}

void VKParam::beginChangeGesture()
{
    // exchange returns the earlier state, so a second begin during a gesture does not reach the
    // host.
    if (hostParameter == nullptr || isInGesture.exchange (true))
        return;
    hostParameter->beginChangeGesture();
}

void VKParam::endChangeGesture()
{
    // An end without a matching begin is ignored.
    if (hostParameter == nullptr || ! isInGesture.exchange (false))
        return;
    hostParameter->endChangeGesture();
}

void VKParam::setupParametersChangedCallback (std::function<void (int, float)> callback)
{
    changedCallback = std::move (callback);
}

float VKParam::getCurrentValue() const noexcept
{
    switch (type)
    {
        case kindFloat:
        case kindFloatLog: return static_cast<const VKParamFloat*> (this)->value;
        case kindInt: return (float) static_cast<const VKParamInt*> (this)->value.load();
        case kindBool: return static_cast<const VKParamBool*> (this)->value ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

float VKParam::toStoredValue (float newValue) const noexcept
{
    switch (type)
    {
        // Truncates toward zero: 3.7 is stored as 3 and -2.5 as -2.
        case kindInt: return (float) (int32_t) newValue;
        // Exactly 0.5 gives 0, while 0.51 gives 1.
        case kindBool: return newValue > 0.5f ? 1.0f : 0.0f;
        default: return newValue;
    }
}

void VKParam::storeValue (float storedValue) noexcept
{
    switch (type)
    {
        case kindFloat:
        case kindFloatLog: static_cast<VKParamFloat*> (this)->value = storedValue; break;
        case kindInt: static_cast<VKParamInt*> (this)->value = (int32_t) storedValue; break;
        case kindBool: static_cast<VKParamBool*> (this)->value = storedValue > 0.5f; break;
        default: break;
    }
}

// Requires a non-null hostParameter, which storeAndPublish checks before calling this.
bool VKParam::hostValueDiffers (float storedValue) const noexcept
{
    // Compared as the host reads it: a toggle the host set to 0.8 reads 0.8 until it is told 1.
    return hostParameter->getValue() != hostParameter->convertTo0to1 (storedValue);
}

float VKParam::storeAndPublish (float newValue)
{
    // The host is given what the parameter keeps (a truncated integer, a clean boolean, a value
    // the dispatch rounded), also when the host set it, so the two never disagree about the value.
    const float stored = toStoredValue (newValue);

    // isUpdating stays set while the host is told, so the adapter's valueChanged drops the echo
    // instead of dispatching it again.
    isUpdating = true;
    if (hostParameter != nullptr && hostValueDiffers (stored))
    {
        const float normalised = hostParameter->convertTo0to1 (stored);
        hostParameter->setValue (normalised);
        hostParameter->sendValueChangedMessageToListeners (normalised);
    }
    isUpdating = false;

    // The value is stored after the host push, and both see the same converted value.
    storeValue (stored);
    return stored;
}

//==============================================================================
float VKParamFloat::convertFromNormValue (float normalised) const
{
    if (hostParameter != nullptr)
        return hostParameter->convertFrom0to1 (normalised);
    // Without a host adapter the mapping is linear: with a range of 0..10, 0.25 maps to 2.5.
    return minValue + (maxValue - minValue) * normalised;
}

float VKParamFloatLog::convertFromNormValue (float normalised) const
{
    // With a host adapter the adapter's log range applies; without one, the base class's linear
    // mapping is used.
    return VKParamFloat::convertFromNormValue (normalised);
}

void VKParamFloatLog::assignParam (const juce::String& shortName, int paramIndex, float minimum, float maximum,
                                   float defaultVal, const juce::String& longNameAndHelp, VKParam** table)
{
    // Log parameters are always registered as resettable.
    VKParam::assignParam (shortName, paramIndex, minimum, maximum, defaultVal, longNameAndHelp, table, true);
}

float VKParamInt::convertFromNormValue (float normalised) const
{
    if (hostParameter != nullptr)
        return hostParameter->convertFrom0to1 (normalised);
    // Rounds to the nearest step: with a range of 0..7, 0.5 maps to 3.5 and then to 4.
    return std::round (minValue + (maxValue - minValue) * normalised);
}

float VKParamBool::convertFromNormValue (float normalised) const
{
    if (hostParameter != nullptr)
        return hostParameter->convertFrom0to1 (normalised);
    return normalised > 0.5f ? 1.0f : 0.0f;
}
