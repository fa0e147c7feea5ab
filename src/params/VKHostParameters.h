#pragma once

#include "params/VKParam.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The host's view of the published parameters: one adapter per kind, linked both ways to its
// VKParam. A change made by the host runs the parameter's change callback (the list's dispatch);
// the echo of the dispatch's own push and changes during a gesture are ignored.
class juceParameterFloat : public juce::AudioParameterFloat
{
public:
    juceParameterFloat (VKParamFloat* param, const juce::String& id, const juce::String& name, float minimum,
                        float maximum, float defaultVal);

    bool isMetaParameter() const override { return true; }

    VKParamFloat* const parameter;

protected:
    juceParameterFloat (VKParamFloat* param, const juce::String& id, const juce::String& name,
                        juce::NormalisableRange<float> range, float defaultVal,
                        const juce::AudioParameterFloatAttributes& attributes);

    void valueChanged (float newValue) override;
};

// Logarithmic over its range (the range must start above 0); shows two decimals.
class juceParameterFloatLog : public juceParameterFloat
{
public:
    juceParameterFloatLog (VKParamFloatLog* param, const juce::String& id, const juce::String& name, float minimum,
                           float maximum, float defaultVal);

    static juce::NormalisableRange<float> makeLogRange (float minimum, float maximum);
};

class juceParameterInt : public juce::AudioParameterInt
{
public:
    juceParameterInt (VKParamInt* param, const juce::String& id, const juce::String& name, int minimum, int maximum,
                      int defaultVal);

    bool isMetaParameter() const override { return true; }

    VKParamInt* const parameter;

protected:
    void valueChanged (int newValue) override;
};

class juceParameterBool : public juce::AudioParameterBool
{
public:
    juceParameterBool (VKParamBool* param, const juce::String& id, const juce::String& name, bool defaultVal);

    bool isMetaParameter() const override { return true; }

    VKParamBool* const parameter;

protected:
    void valueChanged (bool newValue) override;

private:
    // A host that set 0.8 reads back 1: the toggle's own value, from the moment it is set.
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};
