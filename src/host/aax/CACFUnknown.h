/*
 * Supplies reference counting and interface lookup for objects handed to a host. A nested
 * PrivateUnknown implements IACFUnknown by forwarding each call to the owner's overridable
 * Internal methods. GRW_ACF_DELEGATE_UNKNOWN lets a derived interface class route its own three
 * IACFUnknown calls to whatever GetOuterUnknown returns. One static atomic counter, read through
 * GetActiveObjectCount, is shared by all instances.
 */
#pragma once

#include "host/aax/AAX_Interfaces.h"

#include <atomic>

// The reference-counted base of every object of ours that a host holds.
class CACFUnknown
{
public:
    CACFUnknown();
    // Copying is removed because the PrivateUnknown member stores a reference to its owner. A
    // member-wise copy would send the copy's calls to the source object.
    CACFUnknown (const CACFUnknown&) = delete;
    CACFUnknown& operator= (const CACFUnknown&) = delete;
    virtual ~CACFUnknown();

    virtual ACFRESULT InitializeInstance (IACFUnknown*) { return 0; }
    virtual void FinalRelease() {}
    // The default ends the object with delete, so it must have been created with new; a subclass
    // can override this to free itself another way.
    virtual void ReclaimMemory() { delete this; }
    virtual ACFRESULT InternalQueryInterface (const acfIID& iid, void** out);
    virtual uint32_t InternalAddRef();
    virtual uint32_t InternalRelease();

    static uint32_t GetActiveObjectCount() { return m_ActiveObjects.load (std::memory_order_relaxed); }

protected:
    IACFUnknown* GetOuterUnknown() const { return controllingUnknown; }

private:
    class PrivateUnknown : public IACFUnknown
    {
    public:
        explicit PrivateUnknown (CACFUnknown& o) : owner (o) {}
        ACFRESULT QueryInterface (const acfIID& iid, void** out) override { return owner.InternalQueryInterface (iid, out); }
        uint32_t AddRef() override { return owner.InternalAddRef(); }
        uint32_t Release() override { return owner.InternalRelease(); }

    private:
        CACFUnknown& owner;
    };

    std::atomic<uint32_t> refCount { 0 };
    IACFUnknown* controllingUnknown;
    PrivateUnknown privateUnknown { *this };

    static std::atomic<uint32_t> m_ActiveObjects;
};

// The three IACFUnknown operations of a host-facing class, routed to its CACFUnknown part.
#define GRW_ACF_DELEGATE_UNKNOWN                                                                     \
    ACFRESULT QueryInterface (const acfIID& iid, void** out) override { return GetOuterUnknown()->QueryInterface (iid, out); } \
    uint32_t AddRef() override { return GetOuterUnknown()->AddRef(); }                                \
    uint32_t Release() override { return GetOuterUnknown()->Release(); }
