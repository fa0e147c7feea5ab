/*
 * Declares pure interfaces for a host-visible parameter, a cloneable snapshot of its value, and
 * two empty bases that stand for taper and display delegates. No behaviour is defined here, so
 * every rule lives in the implementing classes. A parameter's value is read and written as a
 * normalized double, and it converts to and from bool, int32, float, double and text, both for its
 * current value and for any normalized value passed in.
 */
#pragma once

#include "host/aax/AAX_CString.h"

// Only a pointer to it is used, in SetAutomationDelegate, so a declaration is enough here.
class AAX_IAutomationDelegate;

// Clone returns a new object through a raw pointer, and the virtual destructor lets it be deleted
// through this interface.
class AAX_IParameterValue
{
public:
    virtual ~AAX_IParameterValue() = default;
    virtual AAX_IParameterValue* Clone() const = 0;
    virtual AAX_CParamID Identifier() const = 0;
    virtual bool GetValueAsBool (bool* value) const = 0;
    virtual bool GetValueAsInt32 (int32_t* value) const = 0;
    virtual bool GetValueAsFloat (float* value) const = 0;
    virtual bool GetValueAsDouble (double* value) const = 0;
    virtual bool GetValueAsString (AAX_IString* value) const = 0;
};

// Taper and display delegates share no calls here; these bases let SetTaperDelegate and
// SetDisplayDelegate take any delegate by reference, and their virtual destructors let one be
// deleted through the base.
class AAX_ITaperDelegateBase
{
public:
    virtual ~AAX_ITaperDelegateBase() = default;
};
class AAX_IDisplayDelegateBase
{
public:
    virtual ~AAX_IDisplayDelegateBase() = default;
};

// A host-visible parameter.
class AAX_IParameter
{
public:
    virtual ~AAX_IParameter() = default;
    // Returns the value as a separate AAX_IParameterValue that answers the same typed getters.
    virtual AAX_IParameterValue* CloneValue() const = 0;
    virtual AAX_CParamID Identifier() const = 0;
    virtual void SetName (const AAX_CString& name) = 0;
    virtual const AAX_CString& Name() const = 0;
    virtual void AddShortenedName (const AAX_CString& name) = 0;
    virtual const AAX_CString& ShortenedName (int32_t length) const = 0;
    virtual void ClearShortenedNames() = 0;
    virtual bool Automatable() const = 0;
    virtual void SetAutomationDelegate (AAX_IAutomationDelegate* delegate) = 0;
    virtual void Touch() = 0;
    virtual void Release() = 0;
    // The step calls and the typed conversions further down all go to or from this normalized
    // double.
    virtual void SetNormalizedValue (double value) = 0;
    virtual double GetNormalizedValue() const = 0;
    virtual void SetNormalizedDefaultValue (double value) = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual void SetToDefaultValue() = 0;
    virtual void SetNumberOfSteps (uint32_t steps) = 0;
    virtual uint32_t GetNumberOfSteps() const = 0;
    virtual uint32_t GetStepValue() const = 0;
    virtual double GetNormalizedValueFromStep (uint32_t step) const = 0;
    virtual uint32_t GetStepValueFromNormalizedValue (double value) const = 0;
    virtual void SetStepValue (uint32_t step) = 0;
    virtual bool GetValueString (AAX_CString* text) const = 0;
    // Two text forms exist, one unbounded and one limited by maxLength, and
    // GetStringFromNormalizedValue has the same pair.
    virtual bool GetValueString (int32_t maxLength, AAX_CString* text) const = 0;
    virtual bool GetNormalizedValueFromBool (bool value, double* out) const = 0;
    virtual bool GetNormalizedValueFromInt32 (int32_t value, double* out) const = 0;
    virtual bool GetNormalizedValueFromFloat (float value, double* out) const = 0;
    virtual bool GetNormalizedValueFromDouble (double value, double* out) const = 0;
    virtual bool GetNormalizedValueFromString (const AAX_CString& text, double* out) const = 0;
    virtual bool GetBoolFromNormalizedValue (double value, bool* out) const = 0;
    virtual bool GetInt32FromNormalizedValue (double value, int32_t* out) const = 0;
    virtual bool GetFloatFromNormalizedValue (double value, float* out) const = 0;
    virtual bool GetDoubleFromNormalizedValue (double value, double* out) const = 0;
    virtual bool GetStringFromNormalizedValue (double value, AAX_CString& out) const = 0;
    virtual bool GetStringFromNormalizedValue (double value, int32_t maxLength, AAX_CString& out) const = 0;
    virtual bool SetValueFromString (const AAX_CString& text) = 0;
    virtual bool GetValueAsBool (bool* value) const = 0;
    virtual bool GetValueAsInt32 (int32_t* value) const = 0;
    virtual bool GetValueAsFloat (float* value) const = 0;
    virtual bool GetValueAsDouble (double* value) const = 0;
    virtual bool GetValueAsString (AAX_IString* value) const = 0;
    virtual bool SetValueWithBool (bool value) = 0;
    virtual bool SetValueWithInt32 (int32_t value) = 0;
    virtual bool SetValueWithFloat (float value) = 0;
    virtual bool SetValueWithDouble (double value) = 0;
    virtual bool SetValueWithString (const AAX_IString& value) = 0;
    virtual void SetType (AAX_EParameterType type) = 0;
    virtual AAX_EParameterType GetType() const = 0;
    virtual void SetOrientation (int32_t orientation) = 0;
    virtual int32_t GetOrientation() const = 0;
    virtual void SetTaperDelegate (AAX_ITaperDelegateBase& taper, bool preserveValue) = 0;
    virtual void SetDisplayDelegate (AAX_IDisplayDelegateBase& display) = 0;
    virtual void UpdateNormalizedValue (double value) = 0;
};
