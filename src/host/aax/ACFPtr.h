#pragma once

#include "host/aax/AAX_Interfaces.h"

// One counted reference to an interface of the host (or of another component).
template <class T>
class ACFPtr
{
public:
    ACFPtr() = default;

    // Queries `iid` from `unknown`; a failure is thrown as its code (callers catch it).
    ACFPtr (const acfIID& iid, IACFUnknown* unknown)
    {
        const ACFRESULT result = unknown != nullptr ? unknown->QueryInterface (iid, (void**) &ptr) : ACF_E_NULLUNKNOWN;
        if (result < 0)
        {
            ptr = nullptr;
            throw (int) result;
        }
    }

    ACFPtr (const ACFPtr& other) : ptr (other.ptr)
    {
        if (ptr != nullptr)
            ptr->AddRef();
    }

    ACFPtr& operator= (const ACFPtr& other)
    {
        if (this != &other)
        {
            clear();
            ptr = other.ptr;
            if (ptr != nullptr)
                ptr->AddRef();
        }
        return *this;
    }

    ~ACFPtr() { clear(); }

    void clear()
    {
        if (ptr != nullptr)
        {
            T* old = ptr;
            ptr = nullptr;
            old->Release();
        }
    }

    T* operator->() const
    {
        if (ptr == nullptr)
            throw (int) ACF_E_NULLMEMBER;
        return ptr;
    }

    T* get() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    bool operator!() const { return ptr == nullptr; }

    // Where QueryInterface and CreateInstance write; holds one reference afterwards.
    T** address() { clear(); return &ptr; }
    void** voidAddress() { return (void**) address(); }

private:
    T* ptr = nullptr;
};

// Asks `unknown` for `iid` without throwing; the holder stays empty on failure.
template <class T>
inline void acfQuery (ACFPtr<T>& holder, IACFUnknown* unknown, const acfIID& iid)
{
    holder.clear();
    if (unknown == nullptr)
        return;
    if (unknown->QueryInterface (iid, holder.voidAddress()) != 0)
        holder.clear();
}

// Creates a host object of class `clsid` through `factory`, asking for `iid`.
template <class T>
inline void acfCreate (ACFPtr<T>& holder, IACFComponentFactory* factory, const acfCLSID& clsid, const acfIID& iid)
{
    holder.clear();
    if (factory == nullptr)
        return;
    if (factory->CreateInstance (clsid, nullptr, iid, holder.voidAddress()) != 0)
        holder.clear();
}
