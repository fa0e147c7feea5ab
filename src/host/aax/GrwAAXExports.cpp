// The seven entry points an AAX host looks up in the bundle; nothing else is exported.

#include "host/aax/AAX_Registration.h"

#include <juce_events/juce_events.h>

// extern "C" keeps each entry point's name unmangled so the host can look it up by its plain name,
// and default visibility keeps it exported even when the bundle hides its other symbols.
#define GRW_AAX_EXPORT extern "C" __attribute__ ((visibility ("default")))

namespace
{
// The framework lives on the host's user-interface thread from start-up to shut-down.
void exportsStartFramework()
{
    // A message manager that already exists makes a repeated start-up do nothing, so the framework
    // is set up at most once.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        juce::initialiseJuce_GUI();
}

void exportsStopFramework()
{
    // Without a message manager there is nothing to shut down, so a stop without a start, or a
    // second stop, does nothing.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::shutdownJuce_GUI();
}
} // namespace

GRW_AAX_EXPORT ACFRESULT ACFRegisterPlugin (IACFUnknown* host, IACFPluginDefinition** out)
{
    // Every entry point catches all exceptions and reports ACF_E_UNEXPECTED, so no exception
    // reaches the host across the C interface.
    try { return AAXRegisterPlugin (host, out); }
    catch (...) { return ACF_E_UNEXPECTED; }
}

GRW_AAX_EXPORT ACFRESULT ACFRegisterComponent (IACFUnknown* host, uint32_t index, IACFComponentDefinition** out)
{
    try { return AAXRegisterComponent (host, index, out); }
    catch (...) { return ACF_E_UNEXPECTED; }
}

GRW_AAX_EXPORT ACFRESULT ACFGetClassFactory (IACFUnknown* host, const acfCLSID& clsid, const acfIID& iid, void** out)
{
    try { return AAXGetClassFactory (host, clsid, iid, out); }
    catch (...) { return ACF_E_UNEXPECTED; }
}

GRW_AAX_EXPORT ACFRESULT ACFCanUnloadNow (IACFUnknown* host)
{
    try { return AAXCanUnloadNow (host); }
    catch (...) { return ACF_E_UNEXPECTED; }
}

GRW_AAX_EXPORT ACFRESULT ACFStartup (IACFUnknown* host)
{
    try
    {
        const ACFRESULT result = AAXStartup (host);
        // The framework starts even when the registration library's start-up reports a failure,
        // and that result is returned unchanged.
        exportsStartFramework();
        return result;
    }
    catch (...) { return ACF_E_UNEXPECTED; }
}

GRW_AAX_EXPORT ACFRESULT ACFShutdown (IACFUnknown* host)
{
    try
    {
        // Shut-down runs in the reverse order of start-up: the framework stops before the
        // registration library does.
        exportsStopFramework();
        return AAXShutdown (host);
    }
    catch (...) { return ACF_E_UNEXPECTED; }
}

GRW_AAX_EXPORT ACFRESULT ACFGetSDKVersion (unsigned long long* out)
{
    try { return AAXGetSDKVersion (out); }
    catch (...) { return ACF_E_UNEXPECTED; }
}
