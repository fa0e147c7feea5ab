#pragma once

#include "engine/VKGroup.h"

#include <juce_core/juce_core.h>
#include <memory>
#include <vector>

// The process-wide pool of loaded sample databases, shared by every instance. Groups are added
// whole, with their cycle groups and samples, by whoever builds a database; the audio threads
// then only read the group list and step the round-robin counters.
class VKSamplePool
{
public:
    static VKSamplePool* getInstance();

    // A pool of its own, for tools and tests that fill samples from memory.
    VKSamplePool() = default;

    // Drops one use of the named database; unknown names change nothing.
    void removeDB (const juce::String& name);

    // Takes a built group into the pool. Not while an audio thread may look samples up.
    void addGroup (std::unique_ptr<VKGroup> group);

    // Destroys every group of the database. Not while an audio thread may look samples up.
    void removeGroups (const juce::String& dbName);

    // The sample to play for a note: group, velocity layer, cycle group and round-robin pick.
    // outGroup is set as soon as the group is found. Audio thread: no lock, no allocation.
    VKSample* findSample (const juce::String& dbName, int groupID, int note, int velocity,
                          const int* thresholds, int numThresholds, VKGroup*& outGroup, int cycleMode,
                          int& sharedCounter, bool complement, const VKSample* previous, int forcedLayer);

    static bool purgeAtStart_;

    // The sample group of the built-in tone.
    static constexpr int builtInToneGroup = 1;

private:
    // The process-wide pool plays a plain plucked tone for every note of a database it holds no
    // samples of, so that an instance without a sample library still sounds.
    void addBuiltInTones();
    bool holdsDatabase (const juce::String& dbName) const;

    std::unique_ptr<VKGroup> builtInTones;

    juce::CriticalSection lock;
    juce::StringArray databases;
    std::vector<std::unique_ptr<VKGroup>> groups;

    JUCE_DECLARE_NON_COPYABLE (VKSamplePool)
};
