/*
 * Implements the float parameter and the parameter manager. A parameter stores its real value and
 * converts it through its taper to the host's normalized range and through its display delegate to
 * text. Every write goes through requestValue, which either asks the automation delegate for the
 * change or applies it directly; the stored value itself changes only in UpdateNormalizedValue.
 * The manager keeps parameters by order and by identifier, gives each one the automation delegate
 * when it is added, and deletes them all on removal.
 */
#include "host/aax/AAX_CParameter.h"
#include "host/aax/AAX_CParameterManager.h"

AAX_CParameter<float>::AAX_CParameter (const char* identifier, const AAX_CString& name, float defaultVal,
                                       const AAX_ITaperDelegate<float>& taperDelegate,
                                       const AAX_IDisplayDelegate<float>& displayDelegate, bool isAutomatable)
    : names (name),
      automatable (isAutomatable),
      taper (taperDelegate.Clone()),
      display (displayDelegate.Clone()),
      value (identifier, 0.0f),
      defaultValue (defaultVal)
{
    // Member defaults make numSteps 0 and type 1 at this point, so a new parameter gets 128 steps.
    // Type 0 would give 2, and any other type is reported as an assertion failure.
    if (numSteps == 0)
    {
        if (type == 1)
            numSteps = 128;
        else if (type == 0)
            numSteps = 2;
        else
            AAX_CHostServices::HandleAssertFailure (__FILE__, __LINE__, "0", 1);
    }
    // No automation delegate is set yet, so this stores the default directly.
    SetToDefaultValue();
}

AAX_CParameter<float>::~AAX_CParameter()
{
    // The delegate is not owned; it is only told to forget this identifier.
    if (automationDelegate != nullptr)
    {
        automationDelegate->UnregisterParameter (Identifier());
        automationDelegate = nullptr;
    }
}

void AAX_CParameter<float>::SetAutomationDelegate (AAX_IAutomationDelegate* delegate)
{
    // The old delegate is unregistered before the new one is registered. Passing null only
    // unregisters.
    if (automationDelegate != nullptr)
        automationDelegate->UnregisterParameter (Identifier());
    automationDelegate = delegate;
    if (automationDelegate != nullptr)
        automationDelegate->RegisterParameter (Identifier());
}

void AAX_CParameter<float>::Touch()
{
    if (automationDelegate != nullptr)
        automationDelegate->PostTouchRequest (Identifier());
}

void AAX_CParameter<float>::Release()
{
    if (automationDelegate != nullptr)
        automationDelegate->PostReleaseRequest (Identifier());
}

void AAX_CParameter<float>::requestValue (double normalized)
{
    if (automationDelegate != nullptr)
    {
        // The value changes only when the host confirms it (UpdateNormalizedValue).
        Touch();
        automationDelegate->PostSetValueRequest (Identifier(), normalized);
        Release();
        return;
    }
    // Without a delegate, needNotify forces UpdateNormalizedValue to store and report the value
    // even if it equals the current one.
    needNotify = true;
    UpdateNormalizedValue (normalized);
}

void AAX_CParameter<float>::SetNormalizedValue (double normalized)
{
    // Maps through the taper and back, so the request carries the normalized form of the real
    // value the taper produces, not the raw input.
    requestValue (taper->RealToNormalized (taper->NormalizedToReal (normalized)));
}

void AAX_CParameter<float>::SetNormalizedDefaultValue (double normalized)
{
    // The default is kept as a constrained real value, so GetNormalizedDefaultValue reads it
    // through whatever taper is current.
    defaultValue = taper->ConstrainRealValue (taper->NormalizedToReal (normalized));
}

void AAX_CParameter<float>::SetNumberOfSteps (uint32_t steps)
{
    // Zero steps is reported and ignored, keeping the old count.
    if (steps == 0)
    {
        AAX_CHostServices::HandleAssertFailure (__FILE__, __LINE__, "0 < numSteps", 1);
        return;
    }
    numSteps = steps;
}

double AAX_CParameter<float>::GetNormalizedValueFromStep (uint32_t step) const
{
    if (numSteps < 2)
        return 0.0;
    // With 128 steps each step is 1/127 of the range: step 64 gives about 0.504, and steps past
    // 127 are clamped to 1.0. Fewer than 2 steps have no spacing, so 0 is returned.
    const double n = (double) step * (1.0 / ((double) numSteps - 1.0));
    return n < 0.0 ? 0.0 : (n > 1.0 ? 1.0 : n);
}

uint32_t AAX_CParameter<float>::GetStepValueFromNormalizedValue (double normalized) const
{
    if (numSteps < 2)
        return 0;
    // Rounds to the nearest step by adding 0.5 before truncating. With 128 steps, 0.5 gives 63.5 +
    // 0.5 = 64. Results are clamped to the range 0 to numSteps - 1.
    const double x = normalized / (1.0 / ((double) numSteps - 1.0)) + 0.5;
    if (x < 0.0)
        return 0;
    if (x > (double) numSteps - 1.0)
        return numSteps - 1;
    return (uint32_t) x;
}

void AAX_CParameter<float>::SetStepValue (uint32_t step)
{
    if (numSteps >= 2)
        SetNormalizedValue (GetNormalizedValueFromStep (step));
}

// The text is parsed by the display delegate and mapped by the taper. On failure, out is left
// unchanged.
bool AAX_CParameter<float>::GetNormalizedValueFromString (const AAX_CString& text, double* out) const
{
    float parsed = 0.0f;
    if (! display->StringToValue (text, &parsed))
        return false;
    *out = taper->RealToNormalized (parsed);
    return true;
}

bool AAX_CParameter<float>::GetStringFromNormalizedValue (double normalized, AAX_CString& out) const
{
    const float real = taper->NormalizedToReal (normalized);
    if (! display->ValueToString (real, &out))
        return false;
    // The text is written even for a value outside the taper's range; the false return only
    // reports that the real value lies outside it.
    return ! (real > taper->GetMaximumValue() || real < taper->GetMinimumValue());
}

bool AAX_CParameter<float>::GetStringFromNormalizedValue (double normalized, int32_t maxLength, AAX_CString& out) const
{
    const float real = taper->NormalizedToReal (normalized);
    if (! display->ValueToString (real, maxLength, &out))
        return false;
    return ! (real > taper->GetMaximumValue() || real < taper->GetMinimumValue());
}

bool AAX_CParameter<float>::SetValueFromString (const AAX_CString& text)
{
    float parsed = 0.0f;
    if (! display->StringToValue (text, &parsed))
        return false;
    // Goes through requestValue, so with a delegate the stored value waits for the host's
    // confirmation.
    requestValue (taper->RealToNormalized (parsed));
    return true;
}

bool AAX_CParameter<float>::GetValueAsString (AAX_IString* out) const
{
    if (out == nullptr)
        return false;
    AAX_CString text;
    // Formats into a local string and copies it to out only on success.
    const bool ok = GetValueString (&text);
    if (ok)
        *out = text;
    return ok;
}

void AAX_CParameter<float>::SetTaperDelegate (AAX_ITaperDelegateBase& newTaper, bool preserveValue)
{
    // A taper of another value type is ignored.
    auto* typed = dynamic_cast<AAX_ITaperDelegate<float>*> (&newTaper);
    if (typed == nullptr)
        return;
    // Read before the new taper is installed, because the normalized value depends on the taper.
    const double oldNormalized = GetNormalizedValue();
    taper.reset (typed->Clone());
    needNotify = true;
    // preserveValue keeps the real value and requests its new normalized position. Otherwise the
    // old normalized position is kept, and the real value becomes whatever the new taper maps it
    // to. needNotify makes the next update report even an unchanged value.
    if (preserveValue)
        requestValue (taper->RealToNormalized (value.Get()));
    else
        UpdateNormalizedValue (oldNormalized);
}

void AAX_CParameter<float>::SetDisplayDelegate (AAX_IDisplayDelegateBase& newDisplay)
{
    auto* typed = dynamic_cast<AAX_IDisplayDelegate<float>*> (&newDisplay);
    if (typed == nullptr)
        return;
    display.reset (typed->Clone());
    // Posts the current value again after the text form has changed.
    if (automationDelegate != nullptr)
        automationDelegate->PostCurrentValue (Identifier(), GetNormalizedValue());
}

void AAX_CParameter<float>::UpdateNormalizedValue (double normalized)
{
    const float real = taper->NormalizedToReal (normalized);
    // Skips an unchanged value unless a notify is pending. needNotify is cleared only after the
    // value is stored and posted.
    if (! needNotify && real == value.Get())
        return;
    value.Set (real);
    if (automationDelegate != nullptr)
        automationDelegate->PostCurrentValue (Identifier(), normalized);
    needNotify = false;
}

//==============================================================================
void AAX_CParameterManager::AddParameter (AAX_IParameter* parameter)
{
    // A null parameter, or one whose identifier is already present, is ignored and not taken over.
    // Accepted parameters are owned by the manager.
    if (parameter == nullptr || byID.count (parameter->Identifier()) != 0)
        return;
    // Each added parameter gets the delegate given to Initialize, so Initialize must come first
    // for parameters to register with it.
    parameter->SetAutomationDelegate (automationDelegate);
    parameters.push_back (parameter);
    byID[parameter->Identifier()] = parameter;
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID (const char* id)
{
    if (id == nullptr)
        return nullptr;
    const auto found = byID.find (id);
    return found != byID.end() ? found->second : nullptr;
}

const AAX_IParameter* AAX_CParameterManager::GetParameterByID (const char* id) const
{
    // The const form reuses the non-const lookup, which does not modify the manager.
    return const_cast<AAX_CParameterManager*> (this)->GetParameterByID (id);
}

int32_t AAX_CParameterManager::GetParameterIndex (const char* id) const
{
    if (id == nullptr)
        return -1;
    // Linear search by identifier in registration order; returns -1 for a null or unknown id.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (std::strcmp (parameters[i]->Identifier(), id) == 0)
            return (int32_t) i;
    return -1;
}

AAX_IParameter* AAX_CParameterManager::GetParameter (int32_t index)
{
    return index >= 0 && index < (int32_t) parameters.size() ? parameters[(size_t) index] : nullptr;
}

const AAX_IParameter* AAX_CParameterManager::GetParameter (int32_t index) const
{
    return const_cast<AAX_CParameterManager*> (this)->GetParameter (index);
}

void AAX_CParameterManager::RemoveAllParameters()
{
    // Each parameter's destructor unregisters it from its automation delegate before both
    // containers are emptied.
    for (auto* parameter : parameters)
        delete parameter;
    parameters.clear();
    byID.clear();
}
