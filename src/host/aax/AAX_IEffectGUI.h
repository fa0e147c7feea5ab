/*
 * A query for IID_IAAXEffectGUIV1 returns this object as the effect-GUI interface with a reference
 * added; other identifiers go to CACFUnknown.
 */
#pragma once

#include "host/aax/CACFUnknown.h"

class AAX_IEffectGUI : public AAX_IACFEffectGUI, public CACFUnknown
{
public:
    GRW_ACF_DELEGATE_UNKNOWN

    ACFRESULT InternalQueryInterface (const acfIID& iid, void** out) override
    {
        if (iid == IID_IAAXEffectGUIV1)
        {
            *out = static_cast<AAX_IACFEffectGUI*> (this);
            AddRef();
            return 0;
        }
        return CACFUnknown::InternalQueryInterface (iid, out);
    }
};
