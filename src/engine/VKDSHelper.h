#pragma once

#include <juce_core/juce_core.h>
#include <vector>

class VKInstrument;

// The process-wide disk-streaming service: the list of instruments whose voices it refills.
struct VKDSHelper
{
    static void addInst (VKInstrument* instrument);
    static void removeInst (VKInstrument* instrument);
    static bool contains (VKInstrument* instrument);

    static juce::CriticalSection dsThreadLock_;
    static std::vector<VKInstrument*> insts_;
    static bool isSuspended_;
};
