#pragma once

#include "base/VKCtrlMsg.h"
#include "base/VKMidiEvent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

// A fixed-capacity FIFO: pushing never allocates (the audio thread pushes too); a full queue
// turns new items away.
template <typename T>
class VKBoundedQueue
{
public:
    explicit VKBoundedQueue (int capacity) : fifo (capacity + 1), items ((size_t) capacity + 1) {}

    bool push (const T& item)
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 < 1)
            return false;
        items[(size_t) scope.startIndex1] = item;
        return true;
    }

    bool pop (T& item)
    {
        const auto scope = fifo.read (1);
        if (scope.blockSize1 < 1)
            return false;
        item = items[(size_t) scope.startIndex1];
        return true;
    }

    bool front (T& item) const
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        if (size1 < 1)
            return false;
        item = items[(size_t) start1];
        return true;
    }

    bool isEmpty() const { return fifo.getNumReady() == 0; }
    int size() const { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo;
    std::vector<T> items;
};

// The meeting point of the message thread and the audio thread: queues of note auditions and
// transport commands for the audio thread, a queue of played notes for the GUI, the GUI dirty
// flags and the 100 ms GUI pass.
class VKPluginController
{
public:
    static constexpr int queueCapacity = 1024;

    explicit VKPluginController (juce::AudioProcessor* processor);
    virtual ~VKPluginController();

    // The GUI pass every 100 ms on the message thread, from the moment the owner is whole (a pass
    // reads all of it) ...
    void startGuiUpdates();
    // ... until this stops it for good, waiting for a pass under way: afterwards no pass reaches
    // the objects the owner is about to destroy. Hosts destroy instances on threads of their own
    // while the plug-in's message thread runs on. Any thread; not from inside a pass.
    void stopGuiUpdates();
    // One GUI pass: the log lines the audio threads queued, then processGuiUpdate.
    void runGuiPass();
    virtual void processProcUpdate() = 0;
    virtual void processGuiUpdate() = 0;

    // Producers; every push holds the queue's lock. False when the queue was full.
    bool addAudioMessage (const VKCtrlMsg& msg);
    bool addMidiEvent (const VKMidiEvent& event);
    void notifyUiNoteUpdate (const VKCtrlMsg& msg);

    // Any thread: a plain store, taken by the next GUI tick that finds an editor.
    void raiseDirtyFlag (int flag);
    bool isDirtyFlagRaised (int flag) const;

    const std::list<VKCtrlExt>& getHeldNotes() const { return heldNotes; }

protected:
    juce::AudioProcessor* processor;
    // Raised from any thread, cleared by the GUI tick: atomic bytes, no lock.
    std::unique_ptr<std::atomic<bool>[]> guiDirtyFlags;
    int numGuiDirtyFlags = 0;

    VKBoundedQueue<VKCtrlMsg> audioMessages { queueCapacity };
    VKBoundedQueue<VKMidiEvent> midiEvents { queueCapacity };
    juce::CriticalSection audioLock;
    VKBoundedQueue<VKCtrlMsg> guiMessages { queueCapacity };
    juce::CriticalSection guiLock;
    std::list<VKCtrlExt> heldNotes;

private:
    // The timer of the passes. The framework's timer thread may have picked it for a callback when
    // it is stopped from another thread, so it never dies with the controller: it lets go of the
    // controller under its lock, and is deleted on the message thread, after any such callback.
    struct Ticker : juce::Timer
    {
        explicit Ticker (VKPluginController& c) : owner (&c) {}
        void timerCallback() override;

        std::mutex lock; // held for a whole pass
        VKPluginController* owner;
    };
    std::shared_ptr<Ticker> ticker;
};
