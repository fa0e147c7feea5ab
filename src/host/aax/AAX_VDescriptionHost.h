/*
 * Defines how a plug-in asks the host about a feature by its UID. AAX_VDescriptionHost holds the
 * host's description interface and the host definition.
 */
#pragma once

#include "host/aax/AAX_VFeatureInfo.h"

class AAX_IDescriptionHost
{
public:
    virtual ~AAX_IDescriptionHost() = default;
    virtual AAX_IFeatureInfo* AcquireFeatureProperties (const _acfUID& feature) const = 0;
};

class AAX_VDescriptionHost : public AAX_IDescriptionHost
{
public:
    explicit AAX_VDescriptionHost (IACFUnknown* host);
    AAX_IFeatureInfo* AcquireFeatureProperties (const _acfUID& feature) const override;

    /* True only when the description interface was obtained. */
    bool Supported() const { return (bool) descriptionHost; }
    IACFDefinition* HostDefinition() const { return hostDefinition.get(); }

private:
    ACFPtr<AAX_IACFDescriptionHost> descriptionHost;
    ACFPtr<IACFDefinition> hostDefinition;
};
