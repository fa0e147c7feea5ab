#pragma once

#include "core/VKCtrlMsg.h"
#include "core/VKMidiEvent.h"

#include <juce_events/juce_events.h>
#include <atomic>

class GrwAudioProcessor;

// The plug-in controller: cross-thread queues between the editor and the audio thread, the GUI
// dirty flags and the 100 ms GUI timer. This first version keeps the flags and counts the
// audio-side drains; the queues and the refresh pass replace it.
class KRLocalPluginController : private juce::Timer
{
public:
    static constexpr int numDirtyFlags = 32;

    explicit KRLocalPluginController (GrwAudioProcessor& processor);
    ~KRLocalPluginController() override;

    // Audio thread, at the end of every block.
    void processProcUpdate();

    void raiseDirtyFlag (int flag);
    bool testAndClearDirtyFlag (int flag);

    std::atomic<int> drains { 0 };

private:
    void timerCallback() override;

    GrwAudioProcessor& processor;
    std::atomic<uint8_t> dirtyFlags[numDirtyFlags] {};
};
