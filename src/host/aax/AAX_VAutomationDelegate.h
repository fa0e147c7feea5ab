/*
 * Defines the automation interface a plug-in uses to register parameters by id, post requested and
 * current values, post touch and release requests, and read touch state. AAX_VAutomationDelegate
 * wraps a host object. Its constructor queries that object once for the V1 automation delegate.
 * Each method forwards its arguments unchanged to that interface, or returns AAX_ERROR_NULL_OBJECT
 * without calling anything when the query found nothing.
 */
#pragma once

#include "host/aax/ACFPtr.h"

class AAX_IAutomationDelegate
{
public:
    virtual ~AAX_IAutomationDelegate() = default;
    virtual AAX_Result RegisterParameter (const char* id) = 0;
    virtual AAX_Result UnregisterParameter (const char* id) = 0;
    virtual AAX_Result PostSetValueRequest (const char* id, double value) const = 0;
    virtual AAX_Result PostCurrentValue (const char* id, double value) const = 0;
    virtual AAX_Result PostTouchRequest (const char* id) = 0;
    virtual AAX_Result PostReleaseRequest (const char* id) = 0;
    virtual AAX_Result GetTouchState (const char* id, uint8_t* touched) = 0;
};

class AAX_VAutomationDelegate : public AAX_IAutomationDelegate
{
public:
    /* The query is made only here; if the unknown lacks the interface, delegate stays empty for
       this object's whole life. */
    explicit AAX_VAutomationDelegate (IACFUnknown* unknown) { acfQuery (delegate, unknown, IID_IAAXAutomationDelegateV1); }
    AAX_Result RegisterParameter (const char* id) override { return delegate ? delegate->RegisterParameter (id) : AAX_ERROR_NULL_OBJECT; }
    AAX_Result UnregisterParameter (const char* id) override { return delegate ? delegate->UnregisterParameter (id) : AAX_ERROR_NULL_OBJECT; }
    AAX_Result PostSetValueRequest (const char* id, double v) const override { return delegate ? delegate->PostSetValueRequest (id, v) : AAX_ERROR_NULL_OBJECT; }
    AAX_Result PostCurrentValue (const char* id, double v) const override { return delegate ? delegate->PostCurrentValue (id, v) : AAX_ERROR_NULL_OBJECT; }
    AAX_Result PostTouchRequest (const char* id) override { return delegate ? delegate->PostTouchRequest (id) : AAX_ERROR_NULL_OBJECT; }
    AAX_Result PostReleaseRequest (const char* id) override { return delegate ? delegate->PostReleaseRequest (id) : AAX_ERROR_NULL_OBJECT; }
    AAX_Result GetTouchState (const char* id, uint8_t* t) override { return delegate ? delegate->GetTouchState (id, t) : AAX_ERROR_NULL_OBJECT; }

private:
    ACFPtr<AAX_IACFAutomationDelegate> delegate;
};
