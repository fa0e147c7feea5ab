/*
 * Declares the library entry points and the callback type that describes the plug-in.
 * AAXRegisterPluginWith takes the description step as a parameter, and GetEffectDescriptions has
 * the AAX_DescriptionCallback signature, so it can be passed there. kAAXSDKVersion is the value
 * AAXGetSDKVersion writes.
 */
#pragma once

#include "host/aax/AAX_VCollection.h"

// The library functions behind the seven exports.
typedef AAX_Result (*AAX_DescriptionCallback) (AAX_ICollection* collection);

// The plug-in's own description callback (defined by the adapter).
AAX_Result GetEffectDescriptions (AAX_ICollection* collection);

ACFRESULT AAXRegisterPluginWith (AAX_DescriptionCallback describe, IACFUnknown* host, IACFPluginDefinition** out);
ACFRESULT AAXRegisterPlugin (IACFUnknown* host, IACFPluginDefinition** out);
ACFRESULT AAXRegisterComponent (IACFUnknown* host, uint32_t index, IACFComponentDefinition** out);
ACFRESULT AAXGetClassFactory (IACFUnknown* host, const acfCLSID& clsid, const acfIID& iid, void** out);
ACFRESULT AAXCanUnloadNow (IACFUnknown* host);
ACFRESULT AAXStartup (IACFUnknown* host);
ACFRESULT AAXShutdown (IACFUnknown* host);
ACFRESULT AAXGetSDKVersion (unsigned long long* out);

constexpr unsigned long long kAAXSDKVersion = 0x0000020300C96BF5ULL;
