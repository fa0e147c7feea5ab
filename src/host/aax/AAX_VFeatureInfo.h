/*
 * Defines a host feature's answer: its support level, its property map and its UID.
 * AAX_VFeatureInfo wraps the host's feature object together with a UID.
 */
#pragma once

#include "host/aax/AAX_VPropertyMap.h"

class AAX_IFeatureInfo
{
public:
    virtual ~AAX_IFeatureInfo() = default;
    virtual AAX_Result SupportLevel (AAX_ESupportLevel& level) const = 0;
    virtual AAX_IPropertyMap* AcquireProperties() const = 0;
    virtual const _acfUID& ID() const = 0;
};

class AAX_VFeatureInfo : public AAX_IFeatureInfo
{
public:
    AAX_VFeatureInfo (IACFUnknown* feature, const _acfUID& id);
    AAX_Result SupportLevel (AAX_ESupportLevel& level) const override;
    AAX_IPropertyMap* AcquireProperties() const override;
    /* featureID is held by value, so the returned reference stays valid as long as this object
       lives. */
    const _acfUID& ID() const override { return featureID; }

private:
    ACFPtr<AAX_IACFFeatureInfo> info;
    _acfUID featureID;
};
