/*
 * Declares an abstract property map for reading and adding plain, pointer and identifier-array
 * properties. It also declares a class implementing that map over up to three versioned host
 * property-map interfaces plus a description-host interface, all held as counted ACFPtr
 * references. The constructor is private, so instances come only from the static Create and
 * Acquire functions. InitWithFactory and InitWithPropertyMap take the host objects the wrapper
 * works through.
 */
#pragma once

#include "host/aax/ACFPtr.h"

#include <map>

class AAX_IPropertyMap
{
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual bool GetProperty (AAX_EProperty property, AAX_CPropertyValue* value) const = 0;
    virtual bool GetPointerProperty (AAX_EProperty property, const void** value) const = 0;
    virtual AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) = 0;
    virtual AAX_Result AddPointerProperty (AAX_EProperty property, const void* value) = 0;
    virtual AAX_Result AddPointerProperty (AAX_EProperty property, const char* value) = 0;
    virtual AAX_Result RemoveProperty (AAX_EProperty property) = 0;
    virtual AAX_Result AddPropertyWithIDArray (AAX_EProperty property, const AAX_SPlugInIdentifierTriad* ids, uint32_t count) = 0;
    virtual bool GetPropertyWithIDArray (AAX_EProperty property, const AAX_SPlugInIdentifierTriad** ids, uint32_t* count) const = 0;
    virtual IACFUnknown* GetIUnknown() = 0;
};

class AAX_VPropertyMap : public AAX_IPropertyMap
{
public:
    static AAX_VPropertyMap* Create (IACFUnknown* host);
    static AAX_VPropertyMap* Acquire (IACFUnknown* propertyMap);

    bool GetProperty (AAX_EProperty property, AAX_CPropertyValue* value) const override;
    bool GetPointerProperty (AAX_EProperty property, const void** value) const override;
    AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) override;
    AAX_Result AddPointerProperty (AAX_EProperty property, const void* value) override;
    AAX_Result AddPointerProperty (AAX_EProperty property, const char* value) override;
    AAX_Result RemoveProperty (AAX_EProperty property) override;
    AAX_Result AddPropertyWithIDArray (AAX_EProperty property, const AAX_SPlugInIdentifierTriad* ids, uint32_t count) override;
    bool GetPropertyWithIDArray (AAX_EProperty property, const AAX_SPlugInIdentifierTriad** ids, uint32_t* count) const override;
    IACFUnknown* GetIUnknown() override;

    void InitWithFactory (IACFComponentFactory* factory, IACFUnknown* host);
    void InitWithPropertyMap (IACFUnknown* map, IACFUnknown* host);
    /* Reports whether descriptionHost holds a reference; it stays false until one is stored there. */
    bool HasDescriptionHost() const { return (bool) descriptionHost; }

private:
    AAX_VPropertyMap() = default;

    ACFPtr<AAX_IACFPropertyMap> v1;
    ACFPtr<AAX_IACFPropertyMap_V2> v2;
    ACFPtr<AAX_IACFPropertyMap_V3> v3;
    ACFPtr<AAX_IACFDescriptionHost> descriptionHost;
    /* Pointer values keyed by property, kept apart from the host map's own storage. Being a
       std::map, it holds at most one pointer per property. */
    std::map<AAX_EProperty, const void*> localPointers;
};
