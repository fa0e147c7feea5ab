/*
 * Declares the packet, the handler that fills it, and the dispatcher that ties parameter ids to
 * destination fields. A packet is a resizable byte buffer with a size and a dirty flag. A handler
 * is a cloneable pointer to a member function, bound to a target object. The dispatcher owns the
 * packets, keyed by field, and the handler clones, keyed by id.
 */
#pragma once

#include "host/aax/AAX_CMutex.h"
#include "host/aax/AAX_Interfaces.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class AAX_IController;
class AAX_IEffectParameters;

// One destination field's packet.
class AAX_CPacket
{
public:
    struct SPacketData
    {
        // Starts with 8 zero bytes, so Data is valid before any write.
        std::vector<unsigned char> bytes = std::vector<unsigned char> (8, 0);
        void* Get (size_t size);
        const void* Data() const { return bytes.data(); }
    };

    explicit AAX_CPacket (AAX_CFieldIndex field) : id (field) {}
    AAX_CFieldIndex GetID() const { return id; }
    bool IsDirty() const { return dirty; }
    void SetDirty (bool d) { dirty = d; }
    uint32_t GetSize() const { return size; }
    // Sets the size to sizeof(T) and resizes the buffer to match, so the posted size is always
    // that of the last type written; GetPtr<double> gives 8.
    template <typename T>
    T* GetPtr()
    {
        size = sizeof (T);
        return static_cast<T*> (data.Get (sizeof (T)));
    }
    const void* GetData() const { return data.Data(); }

private:
    AAX_CFieldIndex id;
    // Starts dirty, so a new packet is sent at the first Dispatch.
    bool dirty = true;
    // Stays 0 until the first GetPtr.
    uint32_t size = 0;
    SPacketData data;
};

class AAX_IPacketHandler
{
public:
    virtual ~AAX_IPacketHandler() = default;
    virtual AAX_IPacketHandler* Clone() const = 0;
    virtual AAX_Result Call (AAX_CParamID id, AAX_CPacket& packet) const = 0;
};

template <class Target>
class AAX_CPacketHandler : public AAX_IPacketHandler
{
public:
    typedef AAX_Result (Target::*OneArg) (AAX_CPacket&);
    typedef AAX_Result (Target::*TwoArgs) (AAX_CParamID, AAX_CPacket&);

    // Each constructor sets one of the two member pointers; the other stays null.
    AAX_CPacketHandler (Target* t, OneArg f) : target (t), one (f) {}
    AAX_CPacketHandler (Target* t, TwoArgs f) : target (t), two (f) {}
    // The copy shares the target pointer, and the target is not owned.
    AAX_IPacketHandler* Clone() const override { return new AAX_CPacketHandler (*this); }
    AAX_Result Call (AAX_CParamID id, AAX_CPacket& packet) const override
    {
        // The two-argument form wins when both are set. With neither set, the call fails with
        // AAX_ERROR_NULL_OBJECT.
        if (two != nullptr)
            return (target->*two) (id, packet);
        if (one != nullptr)
            return (target->*one) (packet);
        return AAX_ERROR_NULL_OBJECT;
    }

private:
    Target* target;
    OneArg one = nullptr;
    TwoArgs two = nullptr;
};

// Turns dirty parameters into packets for the algorithm's data-in ports.
class AAX_CPacketDispatcher
{
public:
    AAX_CPacketDispatcher() = default;
    ~AAX_CPacketDispatcher();
    AAX_CPacketDispatcher (const AAX_CPacketDispatcher&) = delete;
    AAX_CPacketDispatcher& operator= (const AAX_CPacketDispatcher&) = delete;

    void Initialize (AAX_IController* controller, AAX_IEffectParameters* parameters);
    AAX_Result RegisterPacket (AAX_CParamID id, AAX_CFieldIndex field, const AAX_IPacketHandler* handler);
    AAX_Result RegisterPacket (AAX_CParamID id, AAX_CFieldIndex field);
    AAX_Result SetDirty (AAX_CParamID id, bool dirty = true);
    AAX_Result Dispatch();
    AAX_Result GenerateSingleValuePacket (AAX_CParamID id, AAX_CPacket& packet);

private:
    // One packet per field, shared by every id registered for that field.
    std::map<AAX_CFieldIndex, AAX_CPacket*> packets;
    // Keyed by id, and several handlers may share one id. Each entry holds its field's packet, or
    // null for a negative field.
    std::multimap<std::string, std::pair<AAX_CPacket*, AAX_IPacketHandler*>> handlers;
    AAX_IController* controller = nullptr;
    AAX_IEffectParameters* effectParameters = nullptr;
    AAX_CMutex lock;
};
