/*
 * Defines how a plug-in describes one processing component. It declares the fields of the
 * component's context, each at an AAX_CFieldIndex: audio in and out, buffer length, sample rate,
 * clock, side chain, data ports, aux stems, private and temporary data, DMA instances, meters and
 * MIDI nodes. It then registers process procs with property maps. AAX_VComponentDescriptor holds
 * up to three versioned host descriptor interfaces, and GetIUnknown exposes the first of them.
 */
#pragma once

#include "host/aax/AAX_VPropertyMap.h"

#include <set>
#include <vector>

class AAX_IComponentDescriptor
{
public:
    virtual ~AAX_IComponentDescriptor() = default;
    /* Declared alongside the Add methods; its result reports whether the host accepted the reset. */
    virtual AAX_Result Clear() = 0;
    virtual AAX_Result AddAudioIn (AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioOut (AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioBufferLength (AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddSampleRate (AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddClock (AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddSideChainIn (AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddDataInPort (AAX_CFieldIndex field, uint32_t packetSize, AAX_EDataInPortType type) = 0;
    virtual AAX_Result AddAuxOutputStem (AAX_CFieldIndex field, int32_t stemFormat, const char* name) = 0;
    virtual AAX_Result AddPrivateData (AAX_CFieldIndex field, int32_t size, uint32_t options) = 0;
    virtual AAX_Result AddTemporaryData (AAX_CFieldIndex field, uint32_t size) = 0;
    virtual AAX_Result AddDmaInstance (AAX_CFieldIndex field, AAX_EDmaMode mode) = 0;
    /* meterIDs points to count ids, all declared for the single field given. */
    virtual AAX_Result AddMeters (AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, uint32_t count) = 0;
    virtual AAX_Result AddMIDINode (AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t mask) = 0;
    virtual AAX_Result AddReservedField (AAX_CFieldIndex field, uint32_t fieldType) = 0;
    /* Const, yet the implementation can still record maps because propertyMaps is declared
       mutable. */
    virtual AAX_IPropertyMap* NewPropertyMap() const = 0;
    virtual AAX_IPropertyMap* DuplicatePropertyMap (AAX_IPropertyMap* source) const = 0;
    /* The native form takes the process, init and background procs as function pointers. The TI
       form below instead takes a dll name and names those procs by strings. */
    virtual AAX_Result AddProcessProc_Native (AAX_CProcessProc proc, AAX_IPropertyMap* properties, AAX_CInstanceInitProc init,
                                              AAX_CBackgroundProc background, AAX_CTypeID* outID) = 0;
    virtual AAX_Result AddProcessProc_TI (const char* dll, const char* proc, AAX_IPropertyMap* properties,
                                          const char* init, const char* background, AAX_CTypeID* outID) = 0;
    /* Unlike the two forms above, this one takes only a property map and an output array that has
       room for outIDsSize ids. */
    virtual AAX_Result AddProcessProc (AAX_IPropertyMap* properties, AAX_CTypeID* outIDs, int32_t outIDsSize) = 0;
};

class AAX_VComponentDescriptor : public AAX_IComponentDescriptor
{
public:
    explicit AAX_VComponentDescriptor (IACFUnknown* host);
    ~AAX_VComponentDescriptor() override;

    AAX_Result Clear() override;
    AAX_Result AddAudioIn (AAX_CFieldIndex field) override;
    AAX_Result AddAudioOut (AAX_CFieldIndex field) override;
    AAX_Result AddAudioBufferLength (AAX_CFieldIndex field) override;
    AAX_Result AddSampleRate (AAX_CFieldIndex field) override;
    AAX_Result AddClock (AAX_CFieldIndex field) override;
    AAX_Result AddSideChainIn (AAX_CFieldIndex field) override;
    AAX_Result AddDataInPort (AAX_CFieldIndex field, uint32_t packetSize, AAX_EDataInPortType type) override;
    AAX_Result AddAuxOutputStem (AAX_CFieldIndex field, int32_t stemFormat, const char* name) override;
    AAX_Result AddPrivateData (AAX_CFieldIndex field, int32_t size, uint32_t options) override;
    AAX_Result AddTemporaryData (AAX_CFieldIndex field, uint32_t size) override;
    AAX_Result AddDmaInstance (AAX_CFieldIndex field, AAX_EDmaMode mode) override;
    AAX_Result AddMeters (AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, uint32_t count) override;
    AAX_Result AddMIDINode (AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t mask) override;
    AAX_Result AddReservedField (AAX_CFieldIndex field, uint32_t fieldType) override;
    AAX_IPropertyMap* NewPropertyMap() const override;
    AAX_IPropertyMap* DuplicatePropertyMap (AAX_IPropertyMap* source) const override;
    AAX_Result AddProcessProc_Native (AAX_CProcessProc proc, AAX_IPropertyMap* properties, AAX_CInstanceInitProc init,
                                      AAX_CBackgroundProc background, AAX_CTypeID* outID) override;
    AAX_Result AddProcessProc_TI (const char* dll, const char* proc, AAX_IPropertyMap* properties,
                                  const char* init, const char* background, AAX_CTypeID* outID) override;
    AAX_Result AddProcessProc (AAX_IPropertyMap* properties, AAX_CTypeID* outIDs, int32_t outIDsSize) override;

    /* Returns null when the V1 interface was not obtained. */
    IACFUnknown* GetIUnknown() const { return v1.get(); }
    /* Static and returned by const reference, so it can be read without an instance and without a
       copy. */
    static const std::set<AAX_EProperty>& PointerPropertiesUsedByAddProcessProc();

private:
    /* Kept as a plain pointer, unlike the ACFPtr interface members below. */
    IACFUnknown* host;
    /* The three versioned interfaces are separate pointers, and each can be empty on its own. */
    ACFPtr<AAX_IACFComponentDescriptor> v1;
    ACFPtr<AAX_IACFComponentDescriptor_V2> v2;
    ACFPtr<AAX_IACFComponentDescriptor_V3> v3;
    mutable std::vector<AAX_IPropertyMap*> propertyMaps;
};
