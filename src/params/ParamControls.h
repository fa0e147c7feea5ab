#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class VKAutomationControl;
class MultiParametersAutomationControl;

// Registry of controls that show parameter values. Any thread marks controls dirty; the message
// thread registers, unregisters and refreshes them.
class ParamControlsBase
{
public:
    virtual ~ParamControlsBase() = default;

    virtual void triggerUpdate (void* sender, int index) = 0;
    virtual void addControl (void* control) = 0;
    virtual void removeControl (void* control) = 0;
    virtual void checkUpdate() = 0;
    virtual int size() = 0;
};

// The entries of a registry as an immutable snapshot. Marking runs on the audio and host threads
// while the message thread adds and removes controls, so a change builds a new snapshot, publishes
// it and frees the old one only after every walk that may still hold it has left. A walk never
// blocks and never allocates; once removal returns, no walk touches the removed control again.
template <typename Entry>
class VKControlSnapshots
{
public:
    VKControlSnapshots() = default;
    VKControlSnapshots (const VKControlSnapshots&) = delete;
    ~VKControlSnapshots() { delete current.load(); }

    // Any thread.
    template <typename Visit>
    void forEach (Visit&& visit) const noexcept
    {
        uint32_t generation;
        for (;;)
        {
            generation = writeGeneration.load();
            activeWalks[generation & 1].fetch_add (1);
            if (writeGeneration.load() == generation)
                break;
            activeWalks[generation & 1].fetch_sub (1);
        }

        if (const auto* snapshot = current.load())
            for (const auto& entry : *snapshot)
                visit (entry);

        activeWalks[generation & 1].fetch_sub (1);
    }

    // Message thread: `edit` changes a copy of the entries.
    template <typename Edit>
    void modify (Edit&& edit)
    {
        const juce::ScopedLock sl (writeLock);
        const auto* old = current.load();
        auto next = old != nullptr ? new std::vector<Entry> (*old) : new std::vector<Entry>();
        edit (*next);
        current.store (next);

        // Walks that started before the switch are counted under the old generation.
        const auto oldGeneration = writeGeneration.fetch_add (1);
        while (activeWalks[oldGeneration & 1].load() != 0)
            std::this_thread::yield();
        delete old;
    }

    // Message thread, between changes: the entry at `position`, or false past the end. Reading
    // the current snapshot afresh lets callers survive changes made by the code they call.
    bool entryAt (size_t position, Entry& entry) const
    {
        const auto* snapshot = current.load();
        if (snapshot == nullptr || position >= snapshot->size())
            return false;
        entry = (*snapshot)[position];
        return true;
    }

    int size() const
    {
        const auto* snapshot = current.load();
        return snapshot != nullptr ? (int) snapshot->size() : 0;
    }

    juce::CriticalSection& getWriteLock() { return writeLock; }

private:
    std::atomic<const std::vector<Entry>*> current { nullptr };
    std::atomic<uint32_t> writeGeneration { 0 };
    mutable std::atomic<int32_t> activeWalks[2] {};
    juce::CriticalSection writeLock;
};

// The controls bound to one parameter, in registration order, each at most once.
class ParamControls : public ParamControlsBase
{
public:
    void triggerUpdate (void* sender, int index) override;
    void addControl (void* control) override;
    void removeControl (void* control) override;
    void checkUpdate() override;
    int size() override;

private:
    VKControlSnapshots<VKAutomationControl*> boundControls;
};

// The controls that show a range of parameters, each with the inclusive range it registered with.
class MultiParamControl : public ParamControlsBase
{
public:
    struct Range
    {
        int32_t first;
        int32_t last;
    };

    void triggerUpdate (void* sender, int index) override;
    void addControl (void* control) override;
    void removeControl (void* control) override;
    void checkUpdate() override;
    int size() override;

private:
    struct Entry
    {
        MultiParametersAutomationControl* control;
        Range range;
    };

    VKControlSnapshots<Entry> rangeControls;
};
