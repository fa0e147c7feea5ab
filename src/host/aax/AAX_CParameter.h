/*
 * Declares the float parameter, its atomic value holder and its name abbreviations. The parameter
 * owns cloned taper and display delegates: the taper converts between real values and the host's
 * normalized range, and the display converts real values to and from text. Writes become
 * normalized requests. With an automation delegate they go to the host, and the stored value
 * changes only when UpdateNormalizedValue is called back; without one they are stored at once. Of
 * the typed accessors, the bool, int32 and double forms return false.
 */
#pragma once

#include "host/aax/AAX_CHostServices.h"
#include "host/aax/AAX_CLinearTaperDelegate.h"
#include "host/aax/AAX_CNumberDisplayDelegate.h"
#include "host/aax/AAX_VAutomationDelegate.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>

// A parameter's primary name and its shorter forms, keyed by length.
class AAX_CStringAbbreviations
{
public:
    explicit AAX_CStringAbbreviations (const AAX_CString& primary) : primary (primary) {}
    void SetPrimary (const AAX_CString& name) { primary = name; }
    const AAX_CString& Primary() const { return primary; }
    // A name with the same length as an earlier one replaces it.
    void Add (const AAX_CString& name) { shortened[name.Length()] = name; }
    void Clear() { shortened.clear(); }

    // Trace with primary "Frequency" (9) and short names "Frq" (3) and "Freq." (5). A length of 4
    // gives "Frq" and 6 gives "Freq.". A length of 2 gives the shortest, "Frq", because nothing
    // fits. A length of 9 or more, a negative length, or no short names gives the primary.
    const AAX_CString& Get (int32_t length) const
    {
        if (length < 0 || (uint32_t) length >= primary.Length() || shortened.empty())
            return primary;
        const AAX_CString* best = nullptr;
        for (const auto& entry : shortened)
            if (entry.first <= (uint32_t) length)
                best = &entry.second;
        // shortened is ordered by length, so the loop ends on the longest name that fits, and the
        // fallback is the shortest one.
        return best != nullptr ? *best : shortened.begin()->second;
    }

private:
    AAX_CString primary;
    std::map<uint32_t, AAX_CString> shortened;
};

template <typename T>
class AAX_CParameterValue;

template <>
class AAX_CParameterValue<float> : public AAX_IParameterValue
{
public:
    // Buffer size for the identifier, terminator included.
    enum { eParemeterDefaultMaxIdentifierSize = 32 };

    AAX_CParameterValue (const char* id, float v) : value (v)
    {
        // Zeroing first keeps the copy NUL-terminated, since at most 31 characters are copied. An
        // id of 32 or more characters is reported as an assertion failure and cut.
        std::memset (identifier, 0, sizeof (identifier));
        if (id != nullptr)
        {
            const size_t len = std::strlen (id);
            if (len >= eParemeterDefaultMaxIdentifierSize)
                AAX_CHostServices::HandleAssertFailure (__FILE__, __LINE__, "len < eParemeterDefaultMaxIdentifierSize", 1);
            std::memcpy (identifier, id, len < eParemeterDefaultMaxIdentifierSize ? len : eParemeterDefaultMaxIdentifierSize - 1);
        }
    }

    // The clone is built from the identifier and the value at this moment.
    AAX_IParameterValue* Clone() const override { return new AAX_CParameterValue (identifier, Get()); }
    AAX_CParamID Identifier() const override { return identifier; }
    bool GetValueAsBool (bool*) const override { return false; }
    bool GetValueAsInt32 (int32_t*) const override { return false; }
    // Only the float getter succeeds; the others leave their output untouched and return false.
    bool GetValueAsFloat (float* out) const override { *out = Get(); return true; }
    bool GetValueAsDouble (double*) const override { return false; }
    bool GetValueAsString (AAX_IString*) const override { return false; }

    // Relaxed order: each read sees a whole stored float, with no ordering against other data.
    float Get() const { return value.load (std::memory_order_relaxed); }
    void Set (float v) { value.store (v, std::memory_order_relaxed); }

private:
    char identifier[eParemeterDefaultMaxIdentifierSize];
    // The host confirms values on one thread while it asks for coefficients on another.
    std::atomic<float> value;
};

template <typename T>
class AAX_CParameter;

// A float parameter: real values, a taper to the host's normalized range and a display text.
template <>
class AAX_CParameter<float> : public AAX_IParameter
{
public:
    AAX_CParameter (const char* identifier, const AAX_CString& name, float defaultValue, const AAX_ITaperDelegate<float>& taper,
                    const AAX_IDisplayDelegate<float>& display, bool automatable);
    ~AAX_CParameter() override;

    // Built from the identifier and the value at this moment.
    AAX_IParameterValue* CloneValue() const override { return new AAX_CParameterValue<float> (value.Identifier(), value.Get()); }
    AAX_CParamID Identifier() const override { return value.Identifier(); }
    void SetName (const AAX_CString& name) override { names.SetPrimary (name); }
    const AAX_CString& Name() const override { return names.Primary(); }
    void AddShortenedName (const AAX_CString& name) override { names.Add (name); }
    const AAX_CString& ShortenedName (int32_t length) const override { return names.Get (length); }
    void ClearShortenedNames() override { names.Clear(); }
    bool Automatable() const override { return automatable; }
    void SetAutomationDelegate (AAX_IAutomationDelegate* delegate) override;
    void Touch() override;
    void Release() override;
    void SetNormalizedValue (double value) override;
    // Computed on each call from the stored real value through the current taper.
    double GetNormalizedValue() const override { return taper->RealToNormalized (value.Get()); }
    void SetNormalizedDefaultValue (double value) override;
    double GetNormalizedDefaultValue() const override { return taper->RealToNormalized (defaultValue); }
    // Goes through requestValue like any other write, so with a delegate the default waits for the
    // host's confirmation.
    void SetToDefaultValue() override { requestValue (taper->RealToNormalized (defaultValue)); }
    void SetNumberOfSteps (uint32_t steps) override;
    uint32_t GetNumberOfSteps() const override { return numSteps; }
    // Rounds the current normalized value to the nearest step.
    uint32_t GetStepValue() const override { return GetStepValueFromNormalizedValue (GetNormalizedValue()); }
    double GetNormalizedValueFromStep (uint32_t step) const override;
    uint32_t GetStepValueFromNormalizedValue (double value) const override;
    void SetStepValue (uint32_t step) override;
    bool GetValueString (AAX_CString* text) const override { return display->ValueToString (value.Get(), text); }
    bool GetValueString (int32_t, AAX_CString* text) const override { return display->ValueToString (value.Get(), text); }
    bool GetNormalizedValueFromBool (bool, double*) const override { return false; }
    bool GetNormalizedValueFromInt32 (int32_t, double*) const override { return false; }
    bool GetNormalizedValueFromFloat (float v, double* out) const override { *out = taper->RealToNormalized (v); return true; }
    bool GetNormalizedValueFromDouble (double, double*) const override { return false; }
    bool GetNormalizedValueFromString (const AAX_CString& text, double* out) const override;
    bool GetBoolFromNormalizedValue (double, bool*) const override { return false; }
    bool GetInt32FromNormalizedValue (double, int32_t*) const override { return false; }
    bool GetFloatFromNormalizedValue (double v, float* out) const override { *out = taper->NormalizedToReal (v); return true; }
    bool GetDoubleFromNormalizedValue (double, double*) const override { return false; }
    bool GetStringFromNormalizedValue (double value, AAX_CString& out) const override;
    bool GetStringFromNormalizedValue (double value, int32_t maxLength, AAX_CString& out) const override;
    bool SetValueFromString (const AAX_CString& text) override;
    bool GetValueAsBool (bool*) const override { return false; }
    bool GetValueAsInt32 (int32_t*) const override { return false; }
    bool GetValueAsFloat (float* out) const override { *out = value.Get(); return true; }
    bool GetValueAsDouble (double*) const override { return false; }
    bool GetValueAsString (AAX_IString* out) const override;
    bool SetValueWithBool (bool) override { return false; }
    bool SetValueWithInt32 (int32_t) override { return false; }
    // Goes through SetValue and requestValue and always returns true; with a delegate the stored
    // value may change only later.
    bool SetValueWithFloat (float v) override { SetValue (v); return true; }
    bool SetValueWithDouble (double) override { return false; }
    bool SetValueWithString (const AAX_IString& text) override { return SetValueFromString (AAX_CString (text)); }
    void SetType (AAX_EParameterType t) override { type = t; }
    AAX_EParameterType GetType() const override { return type; }
    void SetOrientation (int32_t o) override { orientation = o; }
    int32_t GetOrientation() const override { return orientation; }
    void SetTaperDelegate (AAX_ITaperDelegateBase& taper, bool preserveValue) override;
    void SetDisplayDelegate (AAX_IDisplayDelegateBase& display) override;
    void UpdateNormalizedValue (double value) override;

    void SetValue (float v) { requestValue (taper->RealToNormalized (v)); }

private:
    // The single path for every write of a new value.
    void requestValue (double normalized);

    AAX_CStringAbbreviations names;
    bool automatable;
    // Zero until the constructor picks a count from the type.
    uint32_t numSteps = 0;
    // 1 makes the constructor choose 128 steps.
    AAX_EParameterType type = 1;
    int32_t orientation = 0;
    // Owned clones of the delegates passed to the constructor or setters.
    std::unique_ptr<AAX_ITaperDelegate<float>> taper;
    std::unique_ptr<AAX_IDisplayDelegate<float>> display;
    // Not owned; it is only registered with and unregistered from.
    AAX_IAutomationDelegate* automationDelegate = nullptr;
    // When true, the next UpdateNormalizedValue stores and posts even an unchanged value. It
    // starts true, so the first update always goes through.
    bool needNotify = true;
    AAX_CParameterValue<float> value;
    // Kept as a real value, not normalized.
    float defaultValue;
};
