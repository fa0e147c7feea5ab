#pragma once

#include "engine/VKGroup.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class VKDescriptorDocument;
class VKInstrument;

// The pool's record of one loaded database.
struct VKDBInfo
{
    juce::String name;
    int32_t refCount = 1;
};

// The process-wide pool of loaded sample databases, shared by every instance. Databases are added
// and removed under one lock by loading threads; the audio threads only read the published group
// list and step the round-robin counters.
class VKSamplePool
{
public:
    static VKSamplePool* getInstance();

    // A pool of its own, for tools and tests.
    VKSamplePool();
    ~VKSamplePool();

    // Result codes of addDB.
    enum AddResult
    {
        addOk = 0,
        addNoXmlFile = 1,     // kept for the callers' sums; the descriptor is decoded in memory
        addMissingPart = 2,   // not a "DBConfigs" document, or one of its four parts is missing
        addBadOwnerGroup = 3, // a cycle group names an owner group the database lacks
        addNoDBName = 6,
        addNoDescriptor = 7,
        addIncomplete = 8,    // a sample's packed file is missing or damaged: the samples before it are loaded
    };

    // Loads the database described by the "<name>_DBConfig.cf" file at descriptorPath, or counts
    // one more use when it is loaded. Packed files are looked for in libraryFolder, or in the
    // settings' sample folder when that is empty. instrument may be null (memory mode, no hooks).
    // problems, when given, receives what kept samples from loading ("\"x.pack\" is missing").
    int addDB (const juce::String& descriptorPath, const juce::String& name, int headFrames,
               const VKInstrument* instrument, const juce::String& libraryFolder = {},
               juce::StringArray* problems = nullptr);

    // Same, with the descriptor's text already in hand.
    int addDBFromText (const juce::String& descriptorText, const juce::String& name, int headFrames,
                       const VKInstrument* instrument, const juce::String& libraryFolder,
                       juce::StringArray* problems = nullptr);

    // Drops one use of the named database and frees it with the last; unknown names change nothing.
    void removeDB (const juce::String& name);

    // Uses of a database, 0 when not loaded.
    int getRefCount (const juce::String& name) const;

    // Takes a built group into the pool.
    void addGroup (std::unique_ptr<VKGroup> group);

    // Destroys every group of the database.
    void removeGroups (const juce::String& dbName);

    // The sample to play for a note: group, velocity layer, cycle group and round-robin pick.
    // outGroup is set as soon as the group is found. Audio thread: no lock, no allocation.
    VKSample* findSample (const juce::String& dbName, int groupID, int note, int velocity,
                          const int* thresholds, int numThresholds, VKGroup*& outGroup, int cycleMode,
                          int& sharedCounter, bool complement, const VKSample* previous, int forcedLayer);

    // One sample by database, group name, note, velocity layer and cycle index.
    VKSample* getSample (const juce::String& dbName, const juce::String& groupName, int note, int layer,
                         int cycleIndex);

    // Callers hold loadRemoveSampleCS_.
    VKGroup* getGroupByName (const juce::String& dbName, const juce::String& groupName) const;

    size_t getNumDBFiles() const;

    // The most channels a sample of the loaded databases has; 0 when none is loaded. Lock-free.
    int getWidestChannels() const noexcept { return widestChannels.load (std::memory_order_acquire); }

    // Tune files (VKTuneFile.cpp). saveTuning writes the tune and gain of the given samples and
    // says whether the file was written;
    // loadTuning applies a file to the matching samples and is false only for an unusable document;
    // entries that give a sample a tune or gain outside the ranges of VKSampleInfo are held to them
    // or keep the sample's value, and are logged (and added to `problems` when given).
    bool saveTuning (std::vector<VKSample*> samples, juce::String path, juce::String author);
    bool loadTuning (const juce::String& path, juce::StringArray* problems = nullptr);

    // The tunable samples of the named databases, in VKSortTuneSampleGroup order.
    std::vector<VKSample*> getTuneEnabledSamples (const juce::StringArray& dbNames) const;

    // Restarts every round robin.
    void resetCycle();

    static void addMemoryBytes (int64_t bytes);

    static juce::CriticalSection getInstanceCS_;
    static juce::CriticalSection loadRemoveSampleCS_;
    static float memoryUsage_; // MiB of sample audio held in memory
    // Written by every processor's constructor, read by every loading thread.
    static std::atomic<bool> purgeAtStart_;

private:
    struct GroupList
    {
        std::vector<VKGroup*> groups;
    };


    // Counts one more use of a database that is already loaded. Callers hold loadRemoveSampleCS_.
    bool addUseIfLoaded (const juce::String& name);

    // Parses a descriptor document with `parse` (false when it does not parse), adds it, and frees
    // the document before the pool gives memory back. Callers hold loadRemoveSampleCS_.
    int addParsedDocument (const std::function<bool (VKDescriptorDocument&)>& parse, const juce::String& name,
                           int headFrames, const VKInstrument* instrument, const juce::String& libraryFolder,
                           juce::StringArray* problems);
    // Adds a parsed descriptor document (null when none parsed). Callers hold loadRemoveSampleCS_.
    int addDocument (const VKDescriptorDocument* document, const juce::String& name, int headFrames,
                     const VKInstrument* instrument, const juce::String& libraryFolder, juce::StringArray* problems);

    int loadDescriptor (const VKDescriptorDocument& document, int headFrames, const VKInstrument* instrument,
                        const juce::String& libraryFolder, VKFrameArena& arena, juce::StringArray& problems);
    // The elements are those of `document`. False when a cycle group names a missing owner;
    // problems is left empty when every sample loaded.
    bool loadGroupConfig (const VKDescriptorDocument& document, int firstGroup, int cycleConfigs,
                          const juce::String& dbName, int sampleConfigs, int headFrames,
                          const VKInstrument* instrument, VKFrameArena& arena, juce::StringArray& problems);

    // Publishes the owned groups to the audio threads and waits until no reader holds the old
    // list, so that groups dropped before the call can be destroyed afterwards.
    void publishGroups();

    // Hands heap memory that loading or removing a database left free back to the system.
    static void returnFreedMemory();


    std::vector<std::unique_ptr<VKGroup>> groups;
    std::vector<std::shared_ptr<VKDBFile>> dbFiles;
    std::vector<VKDBInfo> dbInfos;
    // The frames the loaded databases keep in memory, with the database name their groups carry.
    std::vector<std::pair<std::string, std::unique_ptr<VKFrameArena>>> arenas;

    // Recomputed whenever the groups change. Callers hold loadRemoveSampleCS_.
    void updateWidestChannels();

    std::atomic<GroupList*> published { nullptr };
    std::atomic<int> widestChannels { 0 };
    std::atomic<int> readers { 0 };

    static std::atomic<int64_t> memoryBytes;

    JUCE_DECLARE_NON_COPYABLE (VKSamplePool)
};
