#include "params/VKHostParameters.h"

#include "params/VKParameterList.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// The host's value reaches the dispatch through the parameter's callback (`isFromHost` marks where
// it came from); the dispatch gives the host back only what the parameter keeps of it, where that
// differs. Then every view of the parameter is marked.
void deliverHostValue (VKParam& p, float newValue)
{
    p.isFromHost = true;
    p.changedCallback (p.index, newValue);
    p.isFromHost = false;

    if (p.parameterList != nullptr)
        p.parameterList->triggerControlUpdates (p.index, nullptr);
}

// Echoes of the dispatch's own push and host moves during a user's drag are not taken.
bool ignoresHostChange (const VKParam& p)
{
    return p.isUpdating || p.isInGesture.load();
}

// A host that keeps values normalised (AAX does) gives the parameter's own value back a few
// float steps off: that is no change, and the exact value stays (a saved song keeps it).
bool isOwnValueBack (float hostValue, float stored)
{
    return std::abs (hostValue - stored) <= 4.0f * FLT_EPSILON * std::max (1.0f, std::abs (stored));
}

juce::String logValueText (float value, int maximumLength)
{
    const juce::String text (value, 2);
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}
} // namespace

//==============================================================================
juceParameterFloat::juceParameterFloat (VKParamFloat* param, const juce::String& id, const juce::String& name,
                                        float minimum, float maximum, float defaultVal)
    : juceParameterFloat (param, id, name, juce::NormalisableRange<float> (minimum, maximum, 0.01f), defaultVal, {})
{
}

juceParameterFloat::juceParameterFloat (VKParamFloat* param, const juce::String& id, const juce::String& name,
                                        juce::NormalisableRange<float> range, float defaultVal,
                                        const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (juce::ParameterID (id), name, range, defaultVal, attributes), parameter (param)
{
    parameter->hostParameter = this;
    parameter->hostFloat = this;
}

void juceParameterFloat::valueChanged (float newValue)
{
    auto& p = *parameter;
    if (ignoresHostChange (p) || isOwnValueBack (newValue, p.value.load()))
        return;
    deliverHostValue (p, newValue);
}

//==============================================================================
juce::NormalisableRange<float> juceParameterFloatLog::makeLogRange (float minimum, float maximum)
{
    return juce::NormalisableRange<float> (
        minimum, maximum,
        [] (float start, float end, float normalised) {
            return std::pow (10.0f, std::log10 (start) + (std::log10 (end) - std::log10 (start)) * normalised);
        },
        [] (float start, float end, float value) {
            return (std::log10 (value) - std::log10 (start)) / (std::log10 (end) - std::log10 (start));
        });
}

juceParameterFloatLog::juceParameterFloatLog (VKParamFloatLog* param, const juce::String& id,
                                              const juce::String& name, float minimum, float maximum,
                                              float defaultVal)
    : juceParameterFloat (param, id, name, makeLogRange (minimum, maximum), defaultVal,
                          juce::AudioParameterFloatAttributes().withStringFromValueFunction (logValueText))
{
    param->hostFloatLog = this;
}

//==============================================================================
juceParameterInt::juceParameterInt (VKParamInt* param, const juce::String& id, const juce::String& name,
                                    int minimum, int maximum, int defaultVal)
    : juce::AudioParameterInt (juce::ParameterID (id), name, minimum, maximum, defaultVal), parameter (param)
{
    parameter->hostParameter = this;
    parameter->hostInt = this;
}

void juceParameterInt::valueChanged (int newValue)
{
    auto& p = *parameter;
    if (ignoresHostChange (p) || newValue == p.value.load())
        return;
    deliverHostValue (p, (float) newValue);
}

//==============================================================================
juceParameterBool::juceParameterBool (VKParamBool* param, const juce::String& id, const juce::String& name,
                                      bool defaultVal)
    : juce::AudioParameterBool (juce::ParameterID (id), name, defaultVal), parameter (param)
{
    parameter->hostParameter = this;
    parameter->hostBool = this;
}

void juceParameterBool::valueChanged (bool newValue)
{
    auto& p = *parameter;
    if (ignoresHostChange (p) || newValue == p.value.load())
        return;
    deliverHostValue (p, newValue ? 1.0f : 0.0f);
}
