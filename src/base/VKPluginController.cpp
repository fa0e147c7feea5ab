#include "base/VKPluginController.h"

#include "base/GrwLog.h"

VKPluginController::VKPluginController (juce::AudioProcessor* p)
    : processor (p), ticker (std::make_shared<Ticker> (*this))
{
}

VKPluginController::~VKPluginController()
{
    stopGuiUpdates();
    heldNotes.clear();
}

void VKPluginController::startGuiUpdates()
{
    if (ticker != nullptr)
        ticker->startTimer (100);
}

void VKPluginController::stopGuiUpdates()
{
    if (ticker == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> lock (ticker->lock);
        ticker->owner = nullptr;
    }
    ticker->stopTimer();

    // Off the message thread, the timer thread may be about to call the ticker it picked before
    // the stop: the last reference goes on the message thread, behind that call.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && ! mm->isThisTheMessageThread())
        juce::MessageManager::callAsync ([last = std::move (ticker)] {});
    ticker.reset();
}

void VKPluginController::Ticker::timerCallback()
{
    const std::lock_guard<std::mutex> guard (lock);
    if (owner != nullptr)
        owner->runGuiPass();
}

void VKPluginController::runGuiPass()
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
