/*
 * Gives an editor one interface to the host's view container, backed by two queried versions of
 * it. Type, native pointer, modifier keys, resizing and single-parameter mouse events go to the
 * first version. Mouse events for several parameters at once go to the second. Each method checks
 * its holder first, so an absent version yields a neutral value or an error code instead of a
 * throw from ACFPtr.
 */
#pragma once

#include "host/aax/ACFPtr.h"

class AAX_IViewContainer
{
public:
    virtual ~AAX_IViewContainer() = default;
    virtual int32_t GetType() = 0;
    virtual void* GetPtr() = 0;
    virtual AAX_Result GetModifiers (uint32_t* modifiers) = 0;
    virtual AAX_Result SetViewSize (AAX_Point& size) = 0;
    virtual AAX_Result HandleParameterMouseDown (const char* id, uint32_t modifiers) = 0;
    virtual AAX_Result HandleParameterMouseDrag (const char* id, uint32_t modifiers) = 0;
    virtual AAX_Result HandleParameterMouseUp (const char* id, uint32_t modifiers) = 0;
    virtual AAX_Result HandleMultipleParametersMouseDown (const char* const* ids, uint32_t count, uint32_t modifiers) = 0;
    virtual AAX_Result HandleMultipleParametersMouseDrag (const char* const* ids, uint32_t count, uint32_t modifiers) = 0;
    virtual AAX_Result HandleMultipleParametersMouseUp (const char* const* ids, uint32_t count, uint32_t modifiers) = 0;
};

class AAX_VViewContainer : public AAX_IViewContainer
{
public:
    explicit AAX_VViewContainer (IACFUnknown* unknown)
    {
        acfQuery (v1, unknown, IID_IAAXViewContainerV1);
        acfQuery (v2, unknown, IID_IAAXViewContainerV2);
    }
    /* Without the first version the type is AAX_eViewContainer_Type_NULL and the pointer is null,
       so a caller can test either before attaching a view. */
    int32_t GetType() override { return v1 ? v1->GetType() : AAX_eViewContainer_Type_NULL; }
    void* GetPtr() override { return v1 ? v1->GetPtr() : nullptr; }
    AAX_Result GetModifiers (uint32_t* m) override { return v1 ? v1->GetModifiers (m) : AAX_ERROR_UNIMPLEMENTED; }
    /* Unlike the other calls, a resize with no first version reports AAX_SUCCESS. The caller
       therefore cannot tell a resize that was applied from one that had nowhere to go. */
    AAX_Result SetViewSize (AAX_Point& s) override { return v1 ? v1->SetViewSize (s) : AAX_SUCCESS; }
    AAX_Result HandleParameterMouseDown (const char* id, uint32_t m) override { return v1 ? v1->HandleParameterMouseDown (id, m) : AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result HandleParameterMouseDrag (const char* id, uint32_t m) override { return v1 ? v1->HandleParameterMouseDrag (id, m) : AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result HandleParameterMouseUp (const char* id, uint32_t m) override { return v1 ? v1->HandleParameterMouseUp (id, m) : AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result HandleMultipleParametersMouseDown (const char* const* ids, uint32_t c, uint32_t m) override { return v2 ? v2->HandleMultipleParametersMouseDown (ids, c, m) : AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result HandleMultipleParametersMouseDrag (const char* const* ids, uint32_t c, uint32_t m) override { return v2 ? v2->HandleMultipleParametersMouseDrag (ids, c, m) : AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result HandleMultipleParametersMouseUp (const char* const* ids, uint32_t c, uint32_t m) override { return v2 ? v2->HandleMultipleParametersMouseUp (ids, c, m) : AAX_ERROR_UNIMPLEMENTED; }

private:
    ACFPtr<AAX_IACFViewContainer> v1;
    ACFPtr<AAX_IACFViewContainer_V2> v2;
};
