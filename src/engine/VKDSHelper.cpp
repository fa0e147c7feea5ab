#include "engine/VKDSHelper.h"

#include <algorithm>

juce::CriticalSection VKDSHelper::dsThreadLock_;
std::vector<VKInstrument*> VKDSHelper::insts_;
bool VKDSHelper::isSuspended_ = false;

void VKDSHelper::addInst (VKInstrument* instrument)
{
    const juce::ScopedLock sl (dsThreadLock_);
    insts_.push_back (instrument);
}

void VKDSHelper::removeInst (VKInstrument* instrument)
{
    const juce::ScopedLock sl (dsThreadLock_);
    insts_.erase (std::remove (insts_.begin(), insts_.end(), instrument), insts_.end());
}

bool VKDSHelper::contains (VKInstrument* instrument)
{
    const juce::ScopedLock sl (dsThreadLock_);
    return std::find (insts_.begin(), insts_.end(), instrument) != insts_.end();
}
