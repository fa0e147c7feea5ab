#pragma once

// Host objects whose vtable is a hand-built array of index-recording thunks: a wrapper's call
// shows up as the position it reached, whatever interface it believed it was calling.

#include "host/aax/AAX_Interfaces.h"

#include <cstdint>
#include <vector>

namespace aaxtest
{
std::vector<int>& thunkCalls();

// Answers every QueryInterface with itself; every other slot records its index and returns 0.
struct ThunkObject
{
    ThunkObject();
    void** vtable;
    IACFUnknown* unknown() { return reinterpret_cast<IACFUnknown*> (this); }
};

// A component factory whose every creation hands out the given thunk object.
class ThunkFactory : public IACFComponentFactory
{
public:
    explicit ThunkFactory (ThunkObject& o) : object (o) {}
    ACFRESULT QueryInterface (const acfIID& iid, void** out) override
    {
        if (iid == IID_IACFComponentFactory || iid == IID_IACFUnknown)
        {
            *out = this;
            return 0;
        }
        *out = nullptr;
        return ACF_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    ACFRESULT CreateInstance (const acfCLSID&, IACFUnknown*, const acfIID&, void** out) override
    {
        *out = object.unknown();
        return 0;
    }

private:
    ThunkObject& object;
};
} // namespace aaxtest
