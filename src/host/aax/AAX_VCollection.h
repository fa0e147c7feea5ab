/*
 * Defines the top-level description a plug-in fills during registration. It makes effect
 * descriptors and property maps, adds effects under ids, and sets the manufacturer, package names,
 * package version and properties. AAX_VCollection implements it over a host collection object.
 * AAXRegisterPluginWith builds one from the host, passes it to the description callback, then
 * queries the object that GetIUnknown returns.
 */
#pragma once

#include "host/aax/AAX_VDescriptionHost.h"
#include "host/aax/AAX_VEffectDescriptor.h"

class AAX_ICollection
{
public:
    virtual ~AAX_ICollection() = default;
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect (const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result SetManufacturerName (const char* name) = 0;
    virtual AAX_Result AddPackageName (const char* name) = 0;
    virtual AAX_Result SetPackageVersion (uint32_t version) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result SetProperties (AAX_IPropertyMap* properties) = 0;
    virtual AAX_IDescriptionHost* DescriptionHost() = 0;
    virtual const AAX_IDescriptionHost* DescriptionHost() const = 0;
    virtual IACFDefinition* HostDefinition() const = 0;
};

class AAX_VCollection : public AAX_ICollection
{
public:
    explicit AAX_VCollection (IACFUnknown* host);
    ~AAX_VCollection() override;

    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect (const char* effectID, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result SetManufacturerName (const char* name) override;
    AAX_Result AddPackageName (const char* name) override;
    AAX_Result SetPackageVersion (uint32_t version) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result SetProperties (AAX_IPropertyMap* properties) override;
    AAX_IDescriptionHost* DescriptionHost() override;
    const AAX_IDescriptionHost* DescriptionHost() const override;
    IACFDefinition* HostDefinition() const override;

    /* Returns null when no host collection was obtained, a case AAXRegisterPluginWith checks
       before querying. */
    IACFUnknown* GetIUnknown() const { return collection.get(); }

private:
    IACFUnknown* host;
    ACFPtr<AAX_IACFCollection> collection;
    AAX_VDescriptionHost descriptionHost;
    /* Raw pointers, listed by the concrete AAX_VEffectDescriptor type rather than the interface
       that NewDescriptor returns. */
    std::vector<AAX_VEffectDescriptor*> descriptors;
    std::vector<AAX_IPropertyMap*> propertyMaps;
};
