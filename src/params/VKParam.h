#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class VKParameterList;
class ParamControls;
class juceParameterFloat;
class juceParameterFloatLog;
class juceParameterInt;
class juceParameterBool;

namespace juce
{
class RangedAudioParameter;
}

// A field written by the dispatch on one thread (GUI, host, audio) and read on the others.
// Relaxed atomic loads and stores compile to plain moves, so readers keep using the field as if
// it were the plain value, and the hand-over between threads is well defined.
template <typename T>
class VKSharedValue
{
public:
    constexpr VKSharedValue (T initial = T {}) noexcept : value (initial) {}
    VKSharedValue (const VKSharedValue&) = delete;

    operator T() const noexcept { return value.load (std::memory_order_relaxed); }
    T load() const noexcept { return value.load (std::memory_order_relaxed); }

    VKSharedValue& operator= (T newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        return *this;
    }

private:
    std::atomic<T> value;
    static_assert (std::atomic<T>::is_always_lock_free, "read on the audio thread");
};

// One named, ranged value of the instrument. The list holds it; the list's dispatch applies it.
class VKParam
{
public:
    enum Kind : int32_t
    {
        kindFloat = 0,
        kindFloatLog = 1,
        kindInt = 2,
        kindBool = 3
    };

    VKParam (const VKParam&) = delete;
    VKParam& operator= (const VKParam&) = delete;
    virtual ~VKParam();

    // The value a normalised position 0..1 stands for: the host range's own rules once published,
    // a plain linear mapping (without clamping) before.
    virtual float convertFromNormValue (float normalised) const = 0;

    void assignParam (const juce::String& shortName, int paramIndex, float minimum, float maximum, float defaultVal,
                      const juce::String& longNameAndHelp, VKParam** table, bool resettable);

    void beginChangeGesture();
    void endChangeGesture();

    void setupParametersChangedCallback (std::function<void (int, float)> callback);

    // The current value as float (integers converted, booleans 1 or 0).
    float getCurrentValue() const noexcept;
    // What the parameter keeps of `newValue`: integers truncated toward zero, booleans as > 0.5.
    float toStoredValue (float newValue) const noexcept;
    // Stores a value already in stored form.
    void storeValue (float storedValue) noexcept;
    // True when the published host parameter reads (normalised) something else than `storedValue`.
    bool hostValueDiffers (float storedValue) const noexcept;
    // The dispatch's storing step: pushes the value to the host parameter unless the host already
    // reads it (a value from the host comes back only where the parameter keeps something else),
    // then stores it. Returns what was stored.
    float storeAndPublish (float newValue);

    juce::String name;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    float defaultValue = 0.0f;
    juce::String longName;
    VKSharedValue<bool> isUpdating { false };
    VKSharedValue<bool> isFromHost { false };
    VKParameterList* parameterList = nullptr;
    int32_t index = 0;
    bool isExposed = false;
    bool isResettable = false;
    std::atomic<bool> isInGesture { false };
    juce::RangedAudioParameter* hostParameter = nullptr;
    std::unique_ptr<ParamControls> controls;
    std::function<void (int, float)> changedCallback;
    const int32_t type;

protected:
    explicit VKParam (Kind kind);
};

class VKParamFloat : public VKParam
{
public:
    VKParamFloat() : VKParam (kindFloat) {}

    float convertFromNormValue (float normalised) const override;

    // One step of the one-pole smoother; audio thread only, once per frame.
    float getSmoothedValue() noexcept
    {
        smoothedValue = smoothingInputGain * value.load() - smoothingFeedback * smoothedValue;
        return smoothedValue;
    }

    float smoothedValue = 0.0f;
    float smoothingInputGain = 1.0f - 0.995f;
    float smoothingFeedback = -0.995f;
    VKSharedValue<float> value { 0.0f };
    juceParameterFloat* hostFloat = nullptr;

protected:
    explicit VKParamFloat (Kind kind) : VKParam (kind) {}
};

// The log kind keeps its value in the inherited `value` (starting at 1.0), so a reader holding a
// VKParamFloat* - the smoother included - always sees the one current value.
class VKParamFloatLog : public VKParamFloat
{
public:
    VKParamFloatLog() : VKParamFloat (kindFloatLog) { value = 1.0f; }

    float convertFromNormValue (float normalised) const override;

    void assignParam (const juce::String& shortName, int paramIndex, float minimum, float maximum, float defaultVal,
                      const juce::String& longNameAndHelp, VKParam** table);

    juceParameterFloatLog* hostFloatLog = nullptr;
};

class VKParamInt : public VKParam
{
public:
    VKParamInt() : VKParam (kindInt) {}

    float convertFromNormValue (float normalised) const override;

    VKSharedValue<int32_t> value { 0 };
    juceParameterInt* hostInt = nullptr;
};

class VKParamBool : public VKParam
{
public:
    VKParamBool() : VKParam (kindBool) {}

    float convertFromNormValue (float normalised) const override;

    VKSharedValue<bool> value { false };
    juceParameterBool* hostBool = nullptr;
};
