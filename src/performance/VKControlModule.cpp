/*
 * Base control module: its constructor, a shared empty on-notes list, and the running frame
 * counter. Before the counter overflows, the counter rebases every pending stamp in the two stamp
 * vectors and the referenced stamps.
 */
#include "performance/VKControlModule.h"

#include <cstddef>
#include <limits>

// Both stamp vectors start with numTimestamps disarmed entries.
VKControlModule::VKControlModule (VKInstrument* owner)
    : instrument (owner), pendingStamps ((size_t) numTimestamps), pendingStamps2 ((size_t) numTimestamps)
{
}

std::list<VKCtrlExt>& VKControlModule::getStandardOnNotes()
{
    static std::list<VKCtrlExt> none;
    return none;
}

void VKControlModule::advanceSampleCounter (int numFrames)
{
    // The rebase check runs before the counter advances, so after a rebase it holds just
    // numFrames.
    rebaseSampleCounter (numFrames);
    sampleCounter += numFrames;
}

void VKControlModule::rebaseSampleCounter (int numFrames)
{
    // The rebase triggers when the room left is numFrames or less. A stamp at frame 50 with the
    // counter at 1000 becomes -950 and stays armed; stamps at or below 0 are disarmed.
    if (std::numeric_limits<int32_t>::max() - sampleCounter <= numFrames)
    {
        const auto rebase = [this] (MidiTimestampHelper& h)
        {
            if (! h.armed)
                return;
            if (h.frame > 0)
                h.frame -= sampleCounter;
            else
                h.armed = false;
        };

        for (auto& h : pendingStamps)
            rebase (h);
        for (auto& h : pendingStamps2)
            rebase (h);
        for (auto* h : pendingStampRefs)
            if (h != nullptr)
                rebase (*h);

        sampleCounter = 0;
    }
}
