/*
 * Defines what a running plug-in instance can ask of, or tell, the host: effect id, sample rate,
 * stem formats, latency, cycle counts, time-of-day location, data packets, notifications, meters,
 * MIDI packets, host name, target platform, AudioSuite state and page-table copies.
 * AAX_VController forwards the plain calls inline to one of three versioned controller interfaces,
 * and defines the page-table copies in its source file. Each call checks its interface on every
 * use, so a missing interface yields an error code instead of a call through an empty pointer.
 */
#pragma once

#include "host/aax/AAX_VPageTable.h"

class AAX_IController
{
public:
    virtual ~AAX_IController() = default;
    /* When the needed interface is missing, a getter returns an error without writing through its
       pointer argument. */
    virtual AAX_Result GetEffectID (AAX_IString* id) const = 0;
    virtual AAX_Result GetSampleRate (float* rate) const = 0;
    virtual AAX_Result GetInputStemFormat (AAX_EStemFormat* format) const = 0;
    virtual AAX_Result GetOutputStemFormat (AAX_EStemFormat* format) const = 0;
    virtual AAX_Result GetSignalLatency (int32_t* samples) const = 0;
    virtual AAX_Result GetCycleCount (AAX_EProperty which, int32_t* count) const = 0;
    virtual AAX_Result GetTODLocation (int64_t* location) const = 0;
    virtual AAX_Result SetSignalLatency (int32_t samples) = 0;
    /* The pointers and size go to the host as they are. */
    virtual AAX_Result SetCycleCount (AAX_EProperty* which, int32_t* counts, int32_t size) = 0;
    virtual AAX_Result PostPacket (AAX_CFieldIndex field, const void* data, uint32_t size) = 0;
    virtual AAX_Result SendNotification (AAX_CTypeID type, const void* data, uint32_t size) = 0;
    virtual AAX_Result SendNotification (AAX_CTypeID type) = 0;
    virtual AAX_Result GetCurrentMeterValue (AAX_CTypeID meter, float* value) const = 0;
    virtual AAX_Result GetMeterPeakValue (AAX_CTypeID meter, float* value) const = 0;
    virtual AAX_Result ClearMeterPeakValue (AAX_CTypeID meter) const = 0;
    virtual AAX_Result GetMeterCount (uint32_t* count) const = 0;
    virtual AAX_Result GetMeterClipped (AAX_CTypeID meter, uint8_t* clipped) const = 0;
    virtual AAX_Result ClearMeterClipped (AAX_CTypeID meter) const = 0;
    virtual AAX_Result GetNextMIDIPacket (AAX_CFieldIndex* port, AAX_CMidiPacket* packet) = 0;
    virtual AAX_Result GetHybridSignalLatency (int32_t* samples) const = 0;
    virtual AAX_Result GetCurrentAutomationTimestamp (int64_t* timestamp) const = 0;
    virtual AAX_Result GetHostName (AAX_IString* name) const = 0;
    virtual AAX_Result GetPlugInTargetPlatform (int32_t* platform) const = 0;
    virtual AAX_Result GetIsAudioSuite (uint8_t* isAudioSuite) const = 0;
    /* Each page-table copy returns either a newly allocated table or nullptr, never an existing
       object. */
    virtual AAX_IPageTable* CreateTableCopyForEffect (AAX_CTypeID manufacturer, AAX_CTypeID product, AAX_CTypeID plugIn,
                                                      uint32_t tableType, int32_t tableSize) const = 0;
    virtual AAX_IPageTable* CreateTableCopyForLayout (const char* effectID, const char* layout, uint32_t tableType,
                                                      int32_t tableSize) const = 0;
    virtual AAX_IPageTable* CreateTableCopyForEffectFromFile (const char* path, AAX_ETextEncoding encoding, AAX_CTypeID manufacturer,
                                                              AAX_CTypeID product, AAX_CTypeID plugIn, uint32_t tableType,
                                                              int32_t tableSize) const = 0;
    virtual AAX_IPageTable* CreateTableCopyForLayoutFromFile (const char* path, AAX_ETextEncoding encoding, const char* layout,
                                                              uint32_t tableType, int32_t tableSize) const = 0;
};

class AAX_VController : public AAX_IController
{
public:
    explicit AAX_VController (IACFUnknown* unknown);

/* Each macro forms a whole method body: it returns the forwarded result, or an error when that
   interface is missing. The macros are undefined right after the methods, so they do not reach
   files that include this header. */
#define GRW_C1(call) return v1 ? v1->call : AAX_ERROR_NULL_OBJECT;
/* A missing V2 or V3 gives AAX_ERROR_UNIMPLEMENTED, while a missing V1 gives
   AAX_ERROR_NULL_OBJECT. Callers can therefore tell an absent newer version from an absent base
   controller. */
#define GRW_C2(call) return v2 ? v2->call : AAX_ERROR_UNIMPLEMENTED;
#define GRW_C3(call) return v3 ? v3->call : AAX_ERROR_UNIMPLEMENTED;
    AAX_Result GetEffectID (AAX_IString* id) const override { GRW_C1 (GetEffectID (id)) }
    AAX_Result GetSampleRate (float* r) const override { GRW_C1 (GetSampleRate (r)) }
    AAX_Result GetInputStemFormat (AAX_EStemFormat* f) const override { GRW_C1 (GetInputStemFormat (f)) }
    AAX_Result GetOutputStemFormat (AAX_EStemFormat* f) const override { GRW_C1 (GetOutputStemFormat (f)) }
    AAX_Result GetSignalLatency (int32_t* s) const override { GRW_C1 (GetSignalLatency (s)) }
    AAX_Result GetCycleCount (AAX_EProperty w, int32_t* c) const override { GRW_C1 (GetCycleCount (w, c)) }
    AAX_Result GetTODLocation (int64_t* l) const override { GRW_C1 (GetTODLocation (l)) }
    AAX_Result SetSignalLatency (int32_t s) override { GRW_C1 (SetSignalLatency (s)) }
    AAX_Result SetCycleCount (AAX_EProperty* w, int32_t* c, int32_t s) override { GRW_C1 (SetCycleCount (w, c, s)) }
    AAX_Result PostPacket (AAX_CFieldIndex f, const void* d, uint32_t s) override { GRW_C1 (PostPacket (f, d, s)) }
    AAX_Result SendNotification (AAX_CTypeID t, const void* d, uint32_t s) override { GRW_C2 (SendNotification (t, d, s)) }
    /* Forwards to the same V2 call with a null payload of size 0, so both notification forms need
       V2. */
    AAX_Result SendNotification (AAX_CTypeID t) override { GRW_C2 (SendNotification (t, nullptr, 0)) }
    AAX_Result GetCurrentMeterValue (AAX_CTypeID m, float* v) const override { GRW_C1 (GetCurrentMeterValue (m, v)) }
    AAX_Result GetMeterPeakValue (AAX_CTypeID m, float* v) const override { GRW_C1 (GetMeterPeakValue (m, v)) }
    AAX_Result ClearMeterPeakValue (AAX_CTypeID m) const override { GRW_C1 (ClearMeterPeakValue (m)) }
    AAX_Result GetMeterCount (uint32_t* c) const override { GRW_C1 (GetMeterCount (c)) }
    AAX_Result GetMeterClipped (AAX_CTypeID m, uint8_t* c) const override { GRW_C1 (GetMeterClipped (m, c)) }
    AAX_Result ClearMeterClipped (AAX_CTypeID m) const override { GRW_C1 (ClearMeterClipped (m)) }
    AAX_Result GetNextMIDIPacket (AAX_CFieldIndex* p, AAX_CMidiPacket* m) override { GRW_C1 (GetNextMIDIPacket (p, m)) }
    /* Hybrid latency, automation timestamp and host name need V2; target platform and AudioSuite
       state need V3. */
    AAX_Result GetHybridSignalLatency (int32_t* s) const override { GRW_C2 (GetHybridSignalLatency (s)) }
    AAX_Result GetCurrentAutomationTimestamp (int64_t* t) const override { GRW_C2 (GetCurrentAutomationTimestamp (t)) }
    AAX_Result GetHostName (AAX_IString* n) const override { GRW_C2 (GetHostName (n)) }
    AAX_Result GetPlugInTargetPlatform (int32_t* p) const override { GRW_C3 (GetPlugInTargetPlatform (p)) }
    AAX_Result GetIsAudioSuite (uint8_t* a) const override { GRW_C3 (GetIsAudioSuite (a)) }
#undef GRW_C1
#undef GRW_C2
#undef GRW_C3

    AAX_IPageTable* CreateTableCopyForEffect (AAX_CTypeID manufacturer, AAX_CTypeID product, AAX_CTypeID plugIn,
                                              uint32_t tableType, int32_t tableSize) const override;
    AAX_IPageTable* CreateTableCopyForLayout (const char* effectID, const char* layout, uint32_t tableType,
                                              int32_t tableSize) const override;
    AAX_IPageTable* CreateTableCopyForEffectFromFile (const char* path, AAX_ETextEncoding encoding, AAX_CTypeID manufacturer,
                                                      AAX_CTypeID product, AAX_CTypeID plugIn, uint32_t tableType,
                                                      int32_t tableSize) const override;
    AAX_IPageTable* CreateTableCopyForLayoutFromFile (const char* path, AAX_ETextEncoding encoding, const char* layout,
                                                      uint32_t tableType, int32_t tableSize) const override;

    /* Public, so callers can make an empty host page table directly. The result is empty when no
       factory was obtained or the factory does not create one. */
    ACFPtr<AAX_IACFPageTable_V2> CreatePageTable() const;

private:
    /* Shared body of the four copy methods: available says whether the needed controller exists,
       and call fills the new table. */
    template <class Call>
    AAX_IPageTable* copyTable (bool available, Call&& call) const;

    /* Each interface below is queried separately in the constructor, and each can be empty on its
       own. */
    ACFPtr<AAX_IACFController> v1;
    ACFPtr<AAX_IACFController_V2> v2;
    ACFPtr<AAX_IACFController_V3> v3;
    ACFPtr<AAX_IACFPageTableController> pageTables;
    ACFPtr<AAX_IACFPageTableController_V2> pageTablesV2;
    /* Cleared when building it throws; every page-table copy then returns nullptr. */
    ACFPtr<IACFComponentFactory> factory;
};
