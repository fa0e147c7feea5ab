/*
 * Holds 32 atomic dirty flags that one side raises and the other consumes, and counts audio-block
 * drains. It also runs a 100 ms timer whose callback is empty.
 */
#include "core/KRLocalPluginController.h"

KRLocalPluginController::KRLocalPluginController (GrwAudioProcessor& p) : processor (p)
{
    startTimer (100);
}

KRLocalPluginController::~KRLocalPluginController()
{
    stopTimer();
}

void KRLocalPluginController::processProcUpdate()
{
    drains.fetch_add (1, std::memory_order_relaxed);
}

void KRLocalPluginController::raiseDirtyFlag (int flag)
{
    // Indices outside 0..31 are ignored.
    if (flag >= 0 && flag < numDirtyFlags)
        dirtyFlags[flag].store (1, std::memory_order_relaxed);
}

bool KRLocalPluginController::testAndClearDirtyFlag (int flag)
{
    if (flag < 0 || flag >= numDirtyFlags)
        return false;
    // The exchange reads and clears the flag in one atomic step, so a raise that lands between a
    // test and a clear is never lost.
    return dirtyFlags[flag].exchange (0, std::memory_order_relaxed) != 0;
}

void KRLocalPluginController::timerCallback() {}
