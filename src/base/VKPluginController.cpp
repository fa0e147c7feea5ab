#include "base/VKPluginController.h"

#include "base/GrwLog.h"

VKPluginController::VKPluginController (juce::AudioProcessor* p) : processor (p)
{
    startTimer (100);
}

VKPluginController::~VKPluginController()
{
    stopTimer();
    heldNotes.clear();
}

void VKPluginController::timerCallback()
{
    // What the audio threads queued for the log is written here, off the audio thread.
    GrwLog::drain();
    processGuiUpdate();
}

bool VKPluginController::addAudioMessage (const VKCtrlMsg& msg)
{
    const juce::ScopedLock sl (audioLock);
    return audioMessages.push (msg);
}

bool VKPluginController::addMidiEvent (const VKMidiEvent& event)
{
    const juce::ScopedLock sl (audioLock);
    return midiEvents.push (event);
}

void VKPluginController::notifyUiNoteUpdate (const VKCtrlMsg& msg)
{
    const juce::ScopedLock sl (guiLock);
    guiMessages.push (msg);
}

void VKPluginController::raiseDirtyFlag (int flag)
{
    if (guiDirtyFlags != nullptr && flag >= 0 && flag < numGuiDirtyFlags)
        guiDirtyFlags[flag].store (true, std::memory_order_relaxed);
}

bool VKPluginController::isDirtyFlagRaised (int flag) const
{
    return guiDirtyFlags != nullptr && flag >= 0 && flag < numGuiDirtyFlags && guiDirtyFlags[flag].load (std::memory_order_relaxed);
}
