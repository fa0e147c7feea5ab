/*
 * Defines how a plug-in describes one effect. It makes component descriptors and property maps,
 * and adds components, names, categories, per-category bypass parameters, proc pointers, resource
 * info, meter descriptions and control MIDI nodes. AAX_VEffectDescriptor implements it over two
 * versioned host effect-descriptor interfaces. AAX_VCollection's AddEffect takes such a descriptor
 * under an effect id.
 */
#pragma once

#include "host/aax/AAX_VComponentDescriptor.h"

class AAX_IEffectDescriptor
{
public:
    virtual ~AAX_IEffectDescriptor() = default;
    /* Returns the interface type; the implementation lists components by the concrete
       AAX_VComponentDescriptor type, which also offers GetIUnknown. */
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent (AAX_IComponentDescriptor* component) = 0;
    virtual AAX_Result AddName (const char* name) = 0;
    virtual AAX_Result AddCategory (uint32_t category) = 0;
    virtual AAX_Result AddCategoryBypassParameter (uint32_t category, const char* id) = 0;
    virtual AAX_Result AddProcPtr (void* proc, AAX_CProcPtrID procID) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result SetProperties (AAX_IPropertyMap* properties) = 0;
    virtual AAX_Result AddResourceInfo (AAX_EResourceType type, const char* info) = 0;
    virtual AAX_Result AddMeterDescription (AAX_CTypeID id, const char* name, AAX_IPropertyMap* properties) = 0;
    virtual AAX_Result AddControlMIDINode (AAX_CTypeID id, AAX_EMIDINodeType type, const char* name, uint32_t mask) = 0;
};

class AAX_VEffectDescriptor : public AAX_IEffectDescriptor
{
public:
    explicit AAX_VEffectDescriptor (IACFUnknown* host);
    ~AAX_VEffectDescriptor() override;

    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent (AAX_IComponentDescriptor* component) override;
    AAX_Result AddName (const char* name) override;
    AAX_Result AddCategory (uint32_t category) override;
    AAX_Result AddCategoryBypassParameter (uint32_t category, const char* id) override;
    AAX_Result AddProcPtr (void* proc, AAX_CProcPtrID procID) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result SetProperties (AAX_IPropertyMap* properties) override;
    AAX_Result AddResourceInfo (AAX_EResourceType type, const char* info) override;
    AAX_Result AddMeterDescription (AAX_CTypeID id, const char* name, AAX_IPropertyMap* properties) override;
    AAX_Result AddControlMIDINode (AAX_CTypeID id, AAX_EMIDINodeType type, const char* name, uint32_t mask) override;

    /* Returns null when the V1 interface was not obtained. */
    IACFUnknown* GetIUnknown() const { return v1.get(); }

private:
    IACFUnknown* host;
    /* v1 and v2 are separate pointers, and each can be empty on its own. */
    ACFPtr<AAX_IACFEffectDescriptor> v1;
    ACFPtr<AAX_IACFEffectDescriptor_V2> v2;
    std::vector<AAX_VComponentDescriptor*> components;
    std::vector<AAX_IPropertyMap*> propertyMaps;
};
