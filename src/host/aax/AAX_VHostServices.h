/*
 * Declares an abstract set of host calls for assertion failures, trace messages and stack traces.
 * It also declares a class that implements those calls over up to three versioned host-service
 * interfaces, each kept as a counted ACFPtr reference and set up from the host object given to its
 * constructor.
 */
#pragma once

#include "host/aax/ACFPtr.h"

class AAX_IHostServices
{
public:
    virtual ~AAX_IHostServices() = default;
    virtual AAX_Result HandleAssertFailure (const char* file, int line, const char* note, int flags) const = 0;
    virtual AAX_Result Trace (int priority, const char* message) const = 0;
    virtual AAX_Result StackTrace (int tracePriority, int stackTracePriority, const char* message) const = 0;
};

// The host's trace and assertion services, by version.
class AAX_VHostServices : public AAX_IHostServices
{
public:
    explicit AAX_VHostServices (IACFUnknown* host);
    AAX_Result HandleAssertFailure (const char* file, int line, const char* note, int flags) const override;
    AAX_Result Trace (int priority, const char* message) const override;
    AAX_Result StackTrace (int tracePriority, int stackTracePriority, const char* message) const override;

private:
    ACFPtr<AAX_IACFHostServices> v1;
    ACFPtr<AAX_IACFHostServices_V2> v2;
    ACFPtr<AAX_IACFHostServices_V3> v3;
};
