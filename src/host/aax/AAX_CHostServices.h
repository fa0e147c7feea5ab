#pragma once

#include "host/aax/AAX_Interfaces.h"

// The process-wide host services between ACFStartup and ACFShutdown; outside that window every
// report is dropped and counts as success.
class AAX_CHostServices
{
public:
    static void Set (IACFUnknown* host);
    static bool IsSet();
    static AAX_Result Trace (AAX_ETracePriorityHost priority, const char* format, ...)
        __attribute__ ((format (printf, 2, 3)));
    static AAX_Result HandleAssertFailure (const char* file, int line, const char* note, int flags = 1);
};

#define GRW_AAX_ASSERT(condition, note) \
    do { if (! (condition)) AAX_CHostServices::HandleAssertFailure (__FILE__, __LINE__, note, 1); } while (false)
