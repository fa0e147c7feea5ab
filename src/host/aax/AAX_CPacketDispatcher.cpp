/*
 * Implements the pass-through lock and packet dispatch. Registration ties a parameter id to a
 * handler clone and to one packet per destination field, which all ids for that field share.
 * SetDirty marks the packets of an id. Dispatch lets each handler fill its dirty packet and posts
 * the bytes through the controller. Registration, SetDirty, Dispatch and destruction run under the
 * lock. Initialize must supply the controller and the parameter source before Dispatch can post or
 * GenerateSingleValuePacket can read a value.
 */
#include "host/aax/AAX_CPacketDispatcher.h"
#include "host/aax/AAX_CEffectParameters.h"

#include <cstring>
#include <stdexcept>

AAX_CMutex::AAX_CMutex() : record (new Record()) {}
AAX_CMutex::~AAX_CMutex() = default;

// Returns false, without locking, when the calling thread already owns the lock. The guard then
// skips Unlock, so only the outermost holder releases it.
bool AAX_CMutex::Lock()
{
    if (record == nullptr)
        return false;
    const auto self = std::this_thread::get_id();
    if (record->owner.load() == self)
        return false;
    record->mutex.lock();
    record->owner.store (self);
    return true;
}

// Unlock from a thread that is not the owner does nothing. The owner is cleared before the mutex
// is released, so the next thread to acquire it cannot have its own id overwritten.
void AAX_CMutex::Unlock()
{
    if (record == nullptr || record->owner.load() != std::this_thread::get_id())
        return;
    record->owner.store (std::thread::id());
    record->mutex.unlock();
}

// Resizes the buffer to exactly the requested size, keeping existing bytes and zero-filling new
// ones. For example, an 8-byte buffer asked for a float becomes 4 bytes.
void* AAX_CPacket::SPacketData::Get (size_t size)
{
    if (size == 0)
        throw std::out_of_range ("packet size 0");
    bytes.resize (size, 0);
    return bytes.data();
}

//==============================================================================
AAX_CPacketDispatcher::~AAX_CPacketDispatcher()
{
    // The dispatcher owns every packet and every handler clone it made. Handlers that share a
    // field point to the same packet, which is deleted once through the packets map.
    AAX_StLock_Guard guard (lock);
    for (auto& entry : packets)
        delete entry.second;
    for (auto& entry : handlers)
        delete entry.second.second;
}

void AAX_CPacketDispatcher::Initialize (AAX_IController* c, AAX_IEffectParameters* p)
{
    controller = c;
    effectParameters = p;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket (AAX_CParamID id, AAX_CFieldIndex field, const AAX_IPacketHandler* handler)
{
    AAX_StLock_Guard guard (lock);
    AAX_CPacket* packet = nullptr;
    // A negative field gets no packet. The handler is stored with a null packet, so SetDirty and
    // Dispatch pass over it.
    if (field >= 0)
    {
        auto& slot = packets[field];
        if (slot == nullptr)
            slot = new AAX_CPacket (field);
        packet = slot;
    }
    // A null id is stored under the empty string. The multimap keeps duplicates, so registering
    // the same id twice adds a second handler.
    handlers.emplace (id != nullptr ? id : "", std::make_pair (packet, handler->Clone()));
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket (AAX_CParamID id, AAX_CFieldIndex field)
{
    // The stack handler is cloned inside the other overload, so it may go out of scope on return.
    const AAX_CPacketHandler<AAX_CPacketDispatcher> handler (this, &AAX_CPacketDispatcher::GenerateSingleValuePacket);
    return RegisterPacket (id, field, &handler);
}

AAX_Result AAX_CPacketDispatcher::SetDirty (AAX_CParamID id, bool dirty)
{
    AAX_StLock_Guard guard (lock);
    // An id with no registrations changes nothing and still returns success.
    const auto range = handlers.equal_range (id != nullptr ? id : "");
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.first != nullptr)
            it->second.first->SetDirty (dirty);
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::Dispatch()
{
    AAX_StLock_Guard guard (lock);
    AAX_Result result = AAX_SUCCESS;
    for (auto& entry : handlers)
    {
        AAX_CPacket* packet = entry.second.first;
        if (packet == nullptr || ! packet->IsDirty())
            continue;
        // Handlers run in id order. When several ids share one field, the first that finds the
        // packet dirty fills, posts and clears it, so the rest skip it this round. The packet is
        // marked clean even when its handler fails, and the returned result is that of the last
        // post.
        if (entry.second.second->Call (entry.first.c_str(), *packet) == AAX_SUCCESS && controller != nullptr)
            result = controller->PostPacket (packet->GetID(), packet->GetData(), packet->GetSize());
        packet->SetDirty (false);
    }
    return result;
}

AAX_Result AAX_CPacketDispatcher::GenerateSingleValuePacket (AAX_CParamID id, AAX_CPacket& packet)
{
    AAX_IParameter* parameter = nullptr;
    if (effectParameters == nullptr || effectParameters->GetParameter (id, &parameter) != AAX_SUCCESS || parameter == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    bool b;
    float f;
    int32_t i;
    double d;
    // Tries the typed getters in a fixed order and writes the first that succeeds. A float
    // parameter fails GetValueAsBool, so it writes a 4-byte float; a bool is sent as a 32-bit 0 or
    // 1.
    if (parameter->GetValueAsBool (&b))
        *packet.GetPtr<int32_t>() = b ? 1 : 0;
    else if (parameter->GetValueAsFloat (&f))
        *packet.GetPtr<float>() = f;
    else if (parameter->GetValueAsInt32 (&i))
        *packet.GetPtr<int32_t>() = i;
    else if (parameter->GetValueAsDouble (&d))
        *packet.GetPtr<double>() = d;
    else
        return AAX_ERROR_NULL_OBJECT;
    return AAX_SUCCESS;
}
