/*
 * All four effect-parameter identifiers, V1 to V4, return the same V4 view of this object with a
 * reference added, so a host asking for an older version gets the V4 interface; other identifiers
 * go to CACFUnknown.
 */
#pragma once

#include "host/aax/CACFUnknown.h"

// The host-facing effect-parameters interface joined with the component base.
class AAX_IEffectParameters : public AAX_IACFEffectParameters_V4, public CACFUnknown
{
public:
    GRW_ACF_DELEGATE_UNKNOWN

    ACFRESULT InternalQueryInterface (const acfIID& iid, void** out) override
    {
        if (iid == IID_IAAXEffectParametersV1 || iid == IID_IAAXEffectParametersV2 || iid == IID_IAAXEffectParametersV3
            || iid == IID_IAAXEffectParametersV4)
        {
            *out = static_cast<AAX_IACFEffectParameters_V4*> (this);
            AddRef();
            return 0;
        }
        return CACFUnknown::InternalQueryInterface (iid, out);
    }
};
