// The component base, results, exceptions and host services.

#include "host/aax/AAX_CHostServices.h"
#include "host/aax/AAX_CheckedResult.h"
#include "host/aax/AAX_Exception.h"
#include "host/aax/AAX_VHostServices.h"
#include "host/aax/CACFUnknown.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

// Counts live CACFUnknown objects; each constructor adds one and each destructor removes one.
std::atomic<uint32_t> CACFUnknown::m_ActiveObjects { 0 };

// Starts as its own controlling unknown, through the private unknown.
CACFUnknown::CACFUnknown() : controllingUnknown (&privateUnknown)
{
    m_ActiveObjects.fetch_add (1);
}

CACFUnknown::~CACFUnknown()
{
    m_ActiveObjects.fetch_sub (1);
}

ACFRESULT CACFUnknown::InternalQueryInterface (const acfIID& iid, void** out)
{
    // out is cleared before matching, so a failed query leaves it null.
    if (out == nullptr)
        return ACF_E_NOINTERFACE;
    *out = nullptr;
    // Only IID_IACFUnknown is answered here, and the returned pointer carries a reference taken by
    // AddRef.
    if (iid == IID_IACFUnknown)
    {
        *out = &privateUnknown;
        privateUnknown.AddRef();
        return 0;
    }
    return ACF_E_NOINTERFACE;
}

uint32_t CACFUnknown::InternalAddRef()
{
    // fetch_add returns the old count, so one is added to return the new count.
    return refCount.fetch_add (1) + 1;
}

uint32_t CACFUnknown::InternalRelease()
{
    // Only the release that brings the count to zero runs FinalRelease and then ReclaimMemory, in
    // that order.
    const uint32_t count = refCount.fetch_sub (1) - 1;
    if (count == 0)
    {
        FinalRelease();
        ReclaimMemory();
    }
    return count;
}

//==============================================================================
namespace AAX
{
// Maps AAX result codes to their names; any code without an entry gives "<unknown error code>".
const char* AsStringResult (int code)
{
    switch (code)
    {
        case 0: return "AAX_SUCCESS";
        case -20001: return "AAX_ERROR_INVALID_PARAMETER_ID";
        case -20002: return "AAX_ERROR_INVALID_STRING_CONVERSION";
        case -20003: return "AAX_ERROR_INVALID_METER_INDEX";
        case -20004: return "AAX_ERROR_NULL_OBJECT";
        case -20005: return "AAX_ERROR_OLDER_VERSION";
        case -20006: return "AAX_ERROR_INVALID_CHUNK_INDEX";
        case -20007: return "AAX_ERROR_INVALID_CHUNK_ID";
        case -20008: return "AAX_ERROR_INCORRECT_CHUNK_SIZE";
        case -20009: return "AAX_ERROR_UNIMPLEMENTED";
        case -20010: return "AAX_ERROR_INVALID_PARAMETER_INDEX";
        case -20011: return "AAX_ERROR_NOT_INITIALIZED";
        case -20012: return "AAX_ERROR_ACF_ERROR";
        case -20013: return "AAX_ERROR_INVALID_METER_TYPE";
        case -20014: return "AAX_ERROR_CONTEXT_ALREADY_HAS_METERS";
        case -20015: return "AAX_ERROR_NULL_COMPONENT";
        case -20016: return "AAX_ERROR_PORT_ID_OUT_OF_RANGE";
        case -20017: return "AAX_ERROR_FIELD_TYPE_DOES_NOT_SUPPORT_DIRECT_ACCESS";
        case -20018: return "AAX_ERROR_DIRECT_ACCESS_OUT_OF_BOUNDS";
        case -20019: return "AAX_ERROR_FIFO_FULL";
        case -20020: return "AAX_ERROR_INITIALIZING_PACKET_STREAM_THREAD";
        case -20021: return "AAX_ERROR_POST_PACKET_FAILED";
        case -20022: return "AAX_RESULT_PACKET_STREAM_NOT_EMPTY";
        case -20023: return "AAX_RESULT_ADD_FIELD_UNSUPPORTED_FIELD_TYPE";
        case -20024: return "AAX_ERROR_MIXER_THREAD_FALLING_BEHIND";
        case -20025: return "AAX_ERROR_INVALID_FIELD_INDEX";
        case -20026: return "AAX_ERROR_MALFORMED_CHUNK";
        case -20027: return "AAX_ERROR_TOD_BEHIND";
        case -20028: return "AAX_RESULT_NEW_PACKET_POSTED";
        case -20030: return "AAX_ERROR_PLUGIN_NULL_PARAMETER";
        case -20031: return "AAX_ERROR_NOTIFICATION_FAILED";
        case -20032: return "AAX_ERROR_INVALID_VIEW_SIZE";
        case -20033: return "AAX_ERROR_SIGNED_INT_OVERFLOW";
        case -20034: return "AAX_ERROR_NO_COMPONENTS";
        case -20035: return "AAX_ERROR_DUPLICATE_EFFECT_ID";
        case -20036: return "AAX_ERROR_DUPLICATE_TYPE_ID";
        case -20037: return "AAX_ERROR_EMPTY_EFFECT_NAME";
        case -20038: return "AAX_ERROR_UNKNOWN_PLUGIN";
        case -20039: return "AAX_ERROR_PROPERTY_UNDEFINED";
        case -20040: return "AAX_ERROR_INVALID_PATH";
        case -20041: return "AAX_ERROR_UNKNOWN_ID";
        case -20042: return "AAX_ERROR_UNKNOWN_EXCEPTION";
        case -20043: return "AAX_ERROR_INVALID_ARGUMENT";
        case -20044: return "AAX_ERROR_NULL_ARGUMENT";
        case -20045: return "AAX_ERROR_INVALID_INTERNAL_DATA";
        case -20046: return "AAX_ERROR_ARGUMENT_BUFFER_OVERFLOW";
        default: return "<unknown error code>";
    }
}

namespace Exception
{
Any::Any (const std::string& d, const std::string& f, const std::string& l)
    : description (d), function (f), line (l), what (CreateWhat (d, f, l))
{
}

// Builds the message from the description followed by " func:" and " line:" parts, each left out
// when empty. For example, ("bad", "", "12") gives "bad line:12".
std::string Any::CreateWhat (const std::string& d, const std::string& f, const std::string& l)
{
    std::string text = d;
    if (! f.empty())
        text += " func:" + f;
    if (! l.empty())
        text += " line:" + l;
    return text;
}

ResultError::ResultError (int r) : Any (FormatResult (r)), result (r) {}

// For example, -20004 gives "AAX_ERROR_NULL_OBJECT (-20004)". The int is widened to long to match
// the %ld format.
std::string ResultError::FormatResult (int r)
{
    char number[32];
    std::snprintf (number, sizeof (number), "%ld", (long) r);
    return std::string (AsStringResult (r)) + " (" + number + ")";
}
} // namespace Exception
} // namespace AAX

//==============================================================================
AAX_CheckedResult::AAX_CheckedResult (int result) : current (result)
{
    // The accepted codes are reset to success alone before the first check, so constructing with
    // any other code throws.
    ResetAcceptedResults();
    Check();
}

// Each assignment is checked at once against the accepted set.
AAX_CheckedResult& AAX_CheckedResult::operator= (int result)
{
    current = result;
    Check();
    return *this;
}

void AAX_CheckedResult::ResetAcceptedResults()
{
    // Success (0) always stays accepted after a reset.
    accepted.clear();
    accepted.insert (0);
}

void AAX_CheckedResult::Check()
{
    if (accepted.count (current) != 0)
        return;
    AAX::Exception::ResultError error (current);
    // The failing code is kept in lastError, and current is reset to success before throwing, so
    // the object reads as successful afterwards. The error is traced at high priority before the
    // throw.
    lastError = current;
    current = 0;
    AAX_CHostServices::Trace (AAX_eTracePriorityHost_High, "AAX_CheckedResult - throwing %s", error.What().c_str());
    throw error;
}

//==============================================================================
AAX_VHostServices::AAX_VHostServices (IACFUnknown* host)
{
    // Without a host, all three interfaces stay empty and every call falls back to its error
    // result.
    if (host == nullptr)
        return;
    ACFPtr<IACFComponentFactory> factory;
    acfQuery (factory, host, IID_IACFComponentFactory);
    // Each version is created separately, so the host may provide only some of them; each call
    // checks for its own.
    acfCreate (v1, factory.get(), AAXCompID_HostServices, IID_IAAXHostServicesV1);
    acfCreate (v2, factory.get(), AAXCompID_HostServices, IID_IAAXHostServicesV2);
    acfCreate (v3, factory.get(), AAXCompID_HostServices, IID_IAAXHostServicesV3);
}

// Assertion handling needs the third interface and tracing the first. StackTrace reports
// AAX_ERROR_UNIMPLEMENTED when the second is missing; the others report AAX_ERROR_NULL_OBJECT.
AAX_Result AAX_VHostServices::HandleAssertFailure (const char* file, int line, const char* note, int flags) const
{
    return v3 ? v3->HandleAssertFailure (file, line, note, flags) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VHostServices::Trace (int priority, const char* message) const
{
    return v1 ? v1->Trace (priority, message) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VHostServices::StackTrace (int tracePriority, int stackTracePriority, const char* message) const
{
    return v2 ? v2->StackTrace (tracePriority, stackTracePriority, message) : AAX_ERROR_UNIMPLEMENTED;
}

//==============================================================================
namespace
{
// Written only by the host's start-up and shut-down calls; read by every report.
std::atomic<AAX_VHostServices*> aaxHostServicesInstance { nullptr };
} // namespace

void AAX_CHostServices::Set (IACFUnknown* host)
{
    AAX_VHostServices* current = aaxHostServicesInstance.load();
    // A non-null host creates the services only when none exist, so a second host is ignored. A
    // null host deletes them, and exchange clears the global before the object is deleted.
    if (host != nullptr && current == nullptr)
        aaxHostServicesInstance.store (new AAX_VHostServices (host));
    else if (host == nullptr && current != nullptr)
        delete aaxHostServicesInstance.exchange (nullptr);
}

bool AAX_CHostServices::IsSet()
{
    return aaxHostServicesInstance.load() != nullptr;
}

AAX_Result AAX_CHostServices::Trace (AAX_ETracePriorityHost priority, const char* format, ...)
{
    const AAX_VHostServices* services = aaxHostServicesInstance.load();
    // Without host services, tracing is skipped and reports success (0).
    if (services == nullptr)
        return 0;
    // vsnprintf never writes past the buffer: a longer message is cut at 511 characters.
    char buffer[512];
    va_list args;
    va_start (args, format);
    std::vsnprintf (buffer, sizeof (buffer), format, args);
    va_end (args);
    return services->Trace ((int) priority, buffer);
}

AAX_Result AAX_CHostServices::HandleAssertFailure (const char* file, int line, const char* note, int flags)
{
    const AAX_VHostServices* services = aaxHostServicesInstance.load();
    // Without host services, an assertion failure is ignored and reports 0.
    return services != nullptr ? services->HandleAssertFailure (file, line, note, flags) : 0;
}
