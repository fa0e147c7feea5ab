#pragma once

#include "base/VKCtrlMsg.h"

#include <list>

// What the controller's GUI timer asks of the open editor. The editor implements it; the
// controller reaches it through the processor's active editor, so the engine never needs the GUI.
class KRControllerView
{
public:
    virtual ~KRControllerView() = default;

    virtual void tempoChanged (double /*bpm*/) {}
    virtual void keyboardSkinChanged (int /*skin*/) {}
    virtual void heldNotesChanged (const std::list<VKCtrlExt>& /*held*/) {}
    virtual void fretboardChanged() {}
    virtual void keyboardStateChanged (bool /*repaintFretboard*/) {}
    virtual void strummerPositionChanged (int /*position*/) {}
    virtual void riffPlaybackMoved() {}
    virtual void riffChanged() {}
    virtual void riffDisplayChanged() {}
    virtual void tabBeatChanged() {}
    virtual void tabSongLoaded() {}
    virtual void closeSampleEditor() {}
    virtual void alwaysOnTopChanged (bool /*onTop*/) {}
    virtual void tooltipsChanged (bool /*enabled*/) {}
    // A sample-database load has started: show the spinner and ignore input until it ends.
    virtual void loadingStarted() {}
    // The end of every pass, ten times a second: what the editor looks at while it rests rides
    // on the pass instead of waking the process with timers of its own.
    virtual void guiPassEnded() {}
};
