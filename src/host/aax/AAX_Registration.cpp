// Registration and the library functions of the component entry points.

#include "host/aax/AAX_Registration.h"
#include "host/aax/AAX_CHostServices.h"
#include "host/aax/AAX_CheckedResult.h"
#include "host/aax/AAX_Exception.h"
#include "host/aax/CACFUnknown.h"

#include <exception>
#include <memory>

// Builds the plug-in description and gives the host a definition object. The callback fills a new
// collection, and the collection's host-side object is then queried for IACFPluginDefinition into
// out. Every exception is caught, traced at critical priority and turned into a result code.
ACFRESULT AAXRegisterPluginWith (AAX_DescriptionCallback describe, IACFUnknown* host, IACFPluginDefinition** out)
{
    constexpr const char* format = "AAXRegisterPlugin exception caught: %s";
    try
    {
        auto collection = std::make_unique<AAX_VCollection> (host);
        // describe runs before out is touched, so if it throws, *out keeps whatever the caller
        // passed in.
        AAX_CheckedResult result (describe (collection.get()));
        *out = nullptr;
        IACFUnknown* hostCollection = collection->GetIUnknown();
        // If the collection has no host object, or that object refuses the query, result becomes
        // AAX_ERROR_NULL_OBJECT. *out was cleared first, so it stays null unless the query fills
        // it.
        if (hostCollection == nullptr || hostCollection->QueryInterface (IID_IACFPluginDefinition, (void**) out) != 0)
            result = AAX_ERROR_NULL_OBJECT;
        // The unique_ptr owns the wrapper collection, so the wrapper is destroyed on this return
        // and on any exception thrown after it was made.
        return AAX_SUCCESS;
    }
    catch (const AAX::Exception::ResultError& error)
    {
        AAX_CHostServices::Trace (AAX_eTracePriorityHost_Critical, format, error.What().c_str());
        // A ResultError passes its own code to the host; the handlers below report
        // AAX_ERROR_UNKNOWN_EXCEPTION instead.
        return error.Result();
    }
    catch (const AAX::Exception::Any& error)
    {
        AAX_CHostServices::Trace (AAX_eTracePriorityHost_Critical, format, error.What().c_str());
        return AAX_ERROR_UNKNOWN_EXCEPTION;
    }
    catch (const std::exception& error)
    {
        AAX_CHostServices::Trace (AAX_eTracePriorityHost_Critical, format, error.what());
        return AAX_ERROR_UNKNOWN_EXCEPTION;
    }
    catch (...)
    {
        AAX_CHostServices::Trace (AAX_eTracePriorityHost_Critical, format, "unknown");
        return AAX_ERROR_UNKNOWN_EXCEPTION;
    }
}

ACFRESULT AAXRegisterComponent (IACFUnknown*, uint32_t, IACFComponentDefinition** out)
{
    // Reports no component definitions: out is cleared when given, and the call still succeeds.
    if (out != nullptr)
        *out = nullptr;
    return AAX_SUCCESS;
}

ACFRESULT AAXGetClassFactory (IACFUnknown*, const acfCLSID&, const acfIID&, void** out)
{
    // No class factory is offered: out is cleared when given, and the call reports
    // AAX_ERROR_UNIMPLEMENTED.
    if (out != nullptr)
        *out = nullptr;
    return AAX_ERROR_UNIMPLEMENTED;
}

ACFRESULT AAXCanUnloadNow (IACFUnknown*)
{
    // The result is the count of live CACFUnknown objects, so it is 0 only when none remain; three
    // live objects give 3.
    return (ACFRESULT) CACFUnknown::GetActiveObjectCount();
}

ACFRESULT AAXStartup (IACFUnknown* host)
{
    // Stores the host in AAX_CHostServices, the class whose Trace the registration handlers call.
    // AAXShutdown sets it back to null.
    AAX_CHostServices::Set (host);
    return AAX_SUCCESS;
}

ACFRESULT AAXShutdown (IACFUnknown*)
{
    AAX_CHostServices::Set (nullptr);
    return AAX_SUCCESS;
}

ACFRESULT AAXGetSDKVersion (unsigned long long* out)
{
    // A null out is ignored; the value written is the constant declared in the header.
    if (out != nullptr)
        *out = kAAXSDKVersion;
    return AAX_SUCCESS;
}
