#pragma once

#include "base/VKPluginController.h"

class GrwAudioProcessor;
class KRControllerView;

// The instrument's controller: drains the audio-side queues at the end of every audio block and,
// on the message thread, turns played notes into the held-note list and dirty flags into editor
// refreshes.
class KRLocalPluginController : public VKPluginController
{
public:
    static constexpr int numDirtyFlags = 25;

    explicit KRLocalPluginController (GrwAudioProcessor& processor);
    ~KRLocalPluginController() override;

    void processProcUpdate() override;
    void processGuiUpdate() override;

    // Clears a raised flag; true when it was raised.
    bool testAndClearDirtyFlag (int flag);

    // Times the audio side was drained; read by tests.
    std::atomic<int> drains { 0 };

private:
    void handleAudioMessage (VKCtrlMsg& msg);
    void handleTabNavigation (const VKCtrlMsg& msg);
    void applyDirtyFlags (KRControllerView& view);

    GrwAudioProcessor& owner;
};
