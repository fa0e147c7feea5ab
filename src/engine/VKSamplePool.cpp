#include "engine/VKSamplePool.h"

#include "base/GrwLog.h"
#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "engine/VKConfigurator.h"
#include "engine/VKDSHelper.h"
#include "engine/VKInstrument.h"
#include "engine/VKLibraryDescriptor.h"
#include "engine/VKUtility.h"
#include "params/RelaxedAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <malloc.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unordered_map>
#include <thread>

juce::CriticalSection VKSamplePool::getInstanceCS_;
juce::CriticalSection VKSamplePool::loadRemoveSampleCS_;
float VKSamplePool::memoryUsage_ = 0.0f;
std::atomic<bool> VKSamplePool::purgeAtStart_ { false };
std::atomic<int64_t> VKSamplePool::memoryBytes { 0 };

namespace
{
// Streamed databases keep their packed files open. The limit is the whole process's, shared with
// the host and every other plug-in in it: it is only ever raised, never lowered below what the
// process already has, and never past the hard limit.
void raiseOpenFileLimit()
{
    constexpr rlim_t wanted = 2048;
    rlimit limit {};
    if (getrlimit (RLIMIT_NOFILE, &limit) != 0)
        return;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
        return;
    const rlim_t target = limit.rlim_max == RLIM_INFINITY ? wanted : std::min (wanted, limit.rlim_max);
    if (target <= limit.rlim_cur)
        return;
    limit.rlim_cur = target;
    const int result = setrlimit (RLIMIT_NOFILE, &limit);
    if (result != 0)
        GrwLog::info ("setrlimit error " + juce::String (result));
}

// One element of the descriptor, read as the schema says: a missing attribute reads as 0 or "".
struct DescriptorElement
{
    const VKDescriptorDocument& document;
    int element;

    std::string_view text (std::string_view name) const { return document.attribute (element, name); }

    // The number the C library reads from the whole value.
    template <typename Read>
    auto number (std::string_view name, Read read) const
    {
        const auto value = text (name);
        char small[64];
        if (value.size() >= sizeof (small))
            return read (std::string (value).c_str());
        std::memcpy (small, value.data(), value.size());
        small[value.size()] = 0;
        return read (small);
    }

    std::string string (std::string_view name) const { return std::string (text (name)); }
    int readInt (std::string_view name) const { return number (name, [] (const char* v) { return std::atoi (v); }); }
    int64_t readInt64 (std::string_view name) const
    {
        return number (name, [] (const char* v) { return (int64_t) std::atoll (v); });
    }
    float readReal (std::string_view name) const
    {
        return number (name, [] (const char* v)
                       {
                           juce::CharPointer_UTF8 p (v);
                           return (float) juce::CharacterFunctions::readDoubleValue (p);
                       });
    }
};

bool isRegularFile (const std::string& path)
{
    struct stat info {};
    return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode);
}

// Why a sample's record could not be read, for the load status.
juce::String describeUnreadSample (int sampleID, std::string_view fileName, const VKDBFile* file, bool hasCycleGroup)
{
    const auto id = juce::String (sampleID);
    const auto quoted = "\"" + juce::String::fromUTF8 (fileName.data(), (int) fileName.size()) + "\"";
    if (! hasCycleGroup)
        return "sample " + id + " belongs to no cycle group of its group";
    if (file == nullptr)
        return "sample " + id + " names the packed file " + quoted + " that the library does not list";
    if (! isRegularFile (file->path))
        return quoted + " is missing";
    return quoted + " is damaged or cut short (sample " + id + ")";
}

// Records whose memory head ends further in than this are not read ahead with their header.
constexpr uint64_t maxReadAheadFrames = 1u << 16;

// One read of a record's first bytes, for its header and the memory head after it.
VKReadAhead readRecordStart (const VKDBFile& file, uint64_t offset, size_t bytes, std::vector<unsigned char>& into)
{
    into.resize (bytes);
    size_t got = 0;
    while (got < bytes)
    {
        const auto r = ::pread (file.fileDescriptor, into.data() + got, bytes - got, (off_t) (offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += (size_t) r;
    }
    return { &file, offset, into.data(), got };
}

// A record of a packed file as a sample sees it.
struct RecordKey
{
    const VKDBFile* file;
    uint64_t offset, cueOffset;

    bool operator== (const RecordKey& o) const noexcept
    {
        return file == o.file && offset == o.offset && cueOffset == o.cueOffset;
    }
};

struct RecordKeyHash
{
    size_t operator() (const RecordKey& k) const noexcept
    {
        return (std::hash<const void*>() (k.file) ^ (std::hash<uint64_t>() (k.offset) * 1099511628211ull))
               + std::hash<uint64_t>() (k.cueOffset);
    }
};

// The frames the packed reader delivers for one block of a sample, read once for every sample
// of a load that asks for the same frames of the same record with the same loop: many samples
// of a library (velocity layers, round robins, articulations) share their recordings. The frames
// go to the database's arena, 16-bit where the record is 16-bit and the read hands the stored
// frames back unchanged, and only as many as the record holds.
class SharedBlocks
{
public:
    explicit SharedBlocks (VKFrameArena& a) : arena (a) {}

    struct Block
    {
        VKMemoryFrames frames;
        uint64_t next = 0;    // where the reader goes on after the block
        float guard[4] {};    // the two frames after it, zeros when none could be read
        bool ok = true;       // false when the memory could not be had
    };

    // As VKPackedWavFile::readFrames of count frames from `from` into a zero-filled buffer; with
    // emptyWhenNothingRead the block is empty when the read returned `from`; withGuard also reads
    // the two frames from `next`.
    const Block& read (VKPackedWavFile& wav, uint64_t from, uint64_t count, int32_t loopMode, int32_t loopStart,
                       int32_t loopEnd, bool allowLoop, bool emptyWhenNothingRead, bool withGuard,
                       const VKReadAhead* ahead = nullptr)
    {
        const Key key { wav.dbFile.get(), wav.headerOffset, wav.startOffset, from, count, loopMode, loopStart, loopEnd,
                        (allowLoop ? 1 : 0) | (emptyWhenNothingRead ? 2 : 0) | (withGuard ? 4 : 0) };
        auto [entry, added] = blocks.try_emplace (key);
        if (added)
            entry->second = load (wav, from, count, loopMode, loopStart, loopEnd, allowLoop, emptyWhenNothingRead, withGuard, ahead);
        return entry->second;
    }

private:
    struct Key
    {
        const VKDBFile* file;
        uint64_t headerOffset, startOffset, from, count;
        int32_t loopMode, loopStart, loopEnd, flags;

        bool operator== (const Key& o) const noexcept
        {
            return file == o.file && headerOffset == o.headerOffset && startOffset == o.startOffset && from == o.from
                   && count == o.count && loopMode == o.loopMode && loopStart == o.loopStart && loopEnd == o.loopEnd
                   && flags == o.flags;
        }
    };

    struct KeyHash
    {
        size_t operator() (const Key& k) const noexcept
        {
            size_t h = std::hash<const void*>() (k.file);
            for (uint64_t v : { k.headerOffset, k.startOffset, k.from, k.count, (uint64_t) (uint32_t) k.loopMode,
                                (uint64_t) (uint32_t) k.loopStart, (uint64_t) (uint32_t) k.loopEnd, (uint64_t) k.flags })
                h = (h ^ std::hash<uint64_t>() (v)) * 1099511628211ull;
            return h;
        }
    };

    Block load (VKPackedWavFile& wav, uint64_t from, uint64_t count, int32_t loopMode, int32_t loopStart, int32_t loopEnd,
                bool allowLoop, bool emptyWhenNothingRead, bool withGuard, const VKReadAhead* ahead)
    {
        Block b;
        b.next = from;
        const auto channels = (uint64_t) wav.numChannels;
        const bool straight = wav.readsStraight (from, count, loopMode, loopStart, loopEnd, allowLoop);
        const uint64_t inRecord = from < wav.numFrames ? std::min (count, wav.numFrames - from) : 0;

        bool guardRead = false;
        if (straight && wav.is16Bit != 0)
        {
            // The two guard frames come with the block in the same read when they are plain
            // frames of the record too.
            const uint64_t after = from + inRecord;
            const bool guardStraight = withGuard && wav.readsStraight (after, 2, loopMode, loopStart, loopEnd, allowLoop);
            const uint64_t guardFrames = guardStraight && after < wav.numFrames ? std::min<uint64_t> (2, wav.numFrames - after) : 0;
            const uint64_t total = inRecord + guardFrames;
            if (total > 0)
            {
                auto* dest = static_cast<int16_t*> (arena.allocate ((size_t) (total * channels * sizeof (int16_t))));
                if (dest == nullptr)
                {
                    b.ok = false;
                    return b;
                }
                const uint64_t got = wav.readStored16 (dest, from, total, ahead);
                b.frames.shorts = dest;
                b.frames.frames = std::min (got, inRecord);
                b.next = from + b.frames.frames;
                if (got == total)
                {
                    for (uint64_t k = 0; k < guardFrames * channels; ++k)
                        b.guard[k] = (float) dest[inRecord * channels + k] * VKPackedWavFile::norm16_;
                    guardRead = guardStraight;
                }
            }
            else
            {
                guardRead = guardStraight;
            }
        }
        else
        {
            // A wrapping or crossfading read may fill all count frames.
            const uint64_t room = straight ? inRecord : count;
            if (room > 0)
            {
                auto* dest = static_cast<float*> (arena.allocate ((size_t) (room * channels * sizeof (float))));
                if (dest == nullptr)
                {
                    b.ok = false;
                    return b;
                }
                b.next = wav.readFrames (dest, from, count, loopMode, loopStart, loopEnd, allowLoop);
                b.frames.floats = dest;
                b.frames.frames = straight ? b.next - from : room;
            }
        }
        if (emptyWhenNothingRead && b.next == from)
            b.frames = {};

        if (withGuard && ! guardRead)
        {
            float guard[4] {};
            if (wav.readFrames (guard, b.next, 2, loopMode, loopStart, loopEnd, allowLoop) != b.next)
                std::copy (guard, guard + 4, b.guard);
        }
        return b;
    }

    VKFrameArena& arena;
    std::unordered_map<Key, Block, KeyHash> blocks;
};

bool alwaysTuned (int groupID)
{
    return (groupID >= 1 && groupID <= 72) || (groupID >= 86 && groupID <= 94) || (groupID >= 97 && groupID <= 105)
           || (groupID >= 121 && groupID <= 147);
}
} // namespace

VKSamplePool::VKSamplePool()
{
    published.store (new GroupList());
}

VKSamplePool::~VKSamplePool()
{
    dbInfos.clear();
    dbFiles.clear();
    delete published.exchange (nullptr);
    groups.clear();
}

VKSamplePool* VKSamplePool::getInstance()
{
    const juce::ScopedLock sl (getInstanceCS_);
    static VKSamplePool instance;
    // Made after the pool and so destroyed before it: the streaming thread has ended before any
    // sample goes.
    static struct StreamingThread
    {
        StreamingThread() { VKDSHelper::startThread(); }
        ~StreamingThread() { VKDSHelper::stopThread(); }
    } streamingThread;
    raiseOpenFileLimit();
    return &instance;
}

void VKSamplePool::addMemoryBytes (int64_t bytes)
{
    const auto total = memoryBytes.fetch_add (bytes) + bytes;
    memoryUsage_ = (float) ((double) total / 1048576.0);
}

void VKSamplePool::returnFreedMemory()
{
   #if defined(__GLIBC__)
    // The parsed document and the samples of a removed database leave large free stretches in
    // the heap; without this the process would keep them for ever.
    ::malloc_trim (0);
   #endif
}

void VKSamplePool::updateWidestChannels()
{
    int widest = 0;
    for (auto& g : groups)
        for (auto& cg : g->cycleGroups)
            for (auto& sample : cg->samples)
                widest = std::max (widest, sample->wavFile.numChannels);
    widestChannels.store (widest, std::memory_order_release);
}

void VKSamplePool::publishGroups()
{
    updateWidestChannels();
    auto* next = new GroupList();
    next->groups.reserve (groups.size());
    for (auto& g : groups)
        next->groups.push_back (g.get());
    auto* old = published.exchange (next, std::memory_order_seq_cst);
    while (readers.load (std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    delete old;
}

void VKSamplePool::addGroup (std::unique_ptr<VKGroup> group)
{
    if (group == nullptr)
        return;
    const juce::ScopedLock sl (loadRemoveSampleCS_);
    for (auto& cycleGroup : group->cycleGroups)
        cycleGroup->owner = group.get();
    groups.push_back (std::move (group));
    publishGroups();
}

void VKSamplePool::removeGroups (const juce::String& dbName)
{
    const juce::ScopedLock sl (loadRemoveSampleCS_);
    std::vector<std::unique_ptr<VKGroup>> kept, dropped;
    for (auto& g : groups)
        (dbName == g->dbName.c_str() ? dropped : kept).push_back (std::move (g));
    groups = std::move (kept);
    publishGroups();
    dropped.clear();
}

int VKSamplePool::getRefCount (const juce::String& name) const
{
    const juce::ScopedLock sl (loadRemoveSampleCS_);
    for (auto& info : dbInfos)
        if (info.name == name)
            return info.refCount;
    return 0;
}

size_t VKSamplePool::getNumDBFiles() const
{
    const juce::ScopedLock sl (loadRemoveSampleCS_);
    return dbFiles.size();
}

void VKSamplePool::removeDB (const juce::String& name)
{
    const juce::ScopedLock sl (loadRemoveSampleCS_);
    bool freed = false;
    for (auto& info : dbInfos)
        if (info.name == name)
            freed = --info.refCount <= 0 || freed;
    if (! freed)
        return;

    dbInfos.erase (std::remove_if (dbInfos.begin(), dbInfos.end(), [&] (const VKDBInfo& i) { return i.name == name && i.refCount <= 0; }),
                   dbInfos.end());
    dbFiles.erase (std::remove_if (dbFiles.begin(), dbFiles.end(),
                                   [&] (const std::shared_ptr<VKDBFile>& f) { return name == f->dbName.c_str(); }),
                   dbFiles.end());
    removeGroups (name);
    // The samples that pointed into the database's frames are gone with their groups.
    const auto key = name.toStdString();
    arenas.erase (std::remove_if (arenas.begin(), arenas.end(), [&] (const auto& a) { return a.first == key; }), arenas.end());
    returnFreedMemory();
}

bool VKSamplePool::addUseIfLoaded (const juce::String& name)
{
    for (auto& info : dbInfos)
        if (info.name == name)
        {
            ++info.refCount;
            return true;
        }
    return false;
}

int VKSamplePool::addDB (const juce::String& descriptorPath, const juce::String& name, int headFrames,
                         const VKInstrument* instrument, const juce::String& libraryFolder, juce::StringArray* problems)
{
    const juce::ScopedLock sl (loadRemoveSampleCS_);
    if (addUseIfLoaded (name))
        return addOk;

    const juce::File file (descriptorPath.isNotEmpty() && juce::File::isAbsolutePath (descriptorPath) ? descriptorPath
                                                                                                       : juce::String());
    if (descriptorPath.isEmpty() || ! file.existsAsFile())
        return addNoDescriptor;

    // The XML is parsed straight from the decoded block: no temporary file is written, so the
    // "XML file missing" result cannot occur.
    return addParsedDocument ([&file] (VKDescriptorDocument& document) { return VKLibraryDescriptor::readDocument (file, document); },
                              name, headFrames, instrument, libraryFolder, problems);
}

int VKSamplePool::addDBFromText (const juce::String& descriptorText, const juce::String& name, int headFrames,
                                 const VKInstrument* instrument, const juce::String& libraryFolder,
                                 juce::StringArray* problems)
{
    const juce::ScopedLock sl (loadRemoveSampleCS_);
    if (addUseIfLoaded (name))
        return addOk;

    return addParsedDocument ([&descriptorText] (VKDescriptorDocument& document)
                              { return VKLibraryDescriptor::documentFromText (descriptorText, document); },
                              name, headFrames, instrument, libraryFolder, problems);
}

int VKSamplePool::addParsedDocument (const std::function<bool (VKDescriptorDocument&)>& parse, const juce::String& name,
                                     int headFrames, const VKInstrument* instrument, const juce::String& libraryFolder,
                                     juce::StringArray* problems)
{
    int result = addOk;
    {
        VKDescriptorDocument document;
        const bool parsed = parse (document);
        result = addDocument (parsed ? &document : nullptr, name, headFrames, instrument, libraryFolder, problems);
    }
    returnFreedMemory();
    return result;
}

int VKSamplePool::addDocument (const VKDescriptorDocument* xml, const juce::String& name, int headFrames,
                               const VKInstrument* instrument, const juce::String& libraryFolder, juce::StringArray* problems)
{
    auto folder = libraryFolder;
    if (folder.isEmpty())
        folder = VKProperty::readKey ("inst", juce::String (LocalAppInfo::getInstance().getAppName()), "InstDir").toString();

    // A document that does not parse, or is not a descriptor, lacks every part: a failure, not
    // an empty success.
    const auto groupsBefore = groups.size();
    const auto filesBefore = dbFiles.size();
    auto arena = std::make_unique<VKFrameArena>();
    juce::StringArray unreadSamples;
    const int result = xml == nullptr || ! xml->hasTagName (xml->root(), "DBConfigs")
                           ? addMissingPart
                           : loadDescriptor (*xml, headFrames, instrument, folder, *arena, unreadSamples);
    if (problems != nullptr)
        problems->addArray (unreadSamples);
    // What loaded before a missing or damaged packed file plays; the result still says it failed.
    if (result == addOk || result == addIncomplete)
    {
        publishGroups();
        dbInfos.push_back ({ name, 1 });
        arenas.emplace_back (std::string (xml->attribute (xml->root(), "DBName")), std::move (arena));
        return result;
    }

    // A failed add makes no record, so nothing could ever remove what it built: drop it now.
    // None of it was published.
    groups.resize (groupsBefore);
    dbFiles.resize (filesBefore);
    return result;
}

int VKSamplePool::loadDescriptor (const VKDescriptorDocument& document, int headFrames, const VKInstrument* instrument,
                                  const juce::String& libraryFolder, VKFrameArena& arena, juce::StringArray& problems)
{
    const int root = document.root();
    const auto dbNameText = document.attribute (root, "DBName");
    const auto dbName = juce::String::fromUTF8 (dbNameText.data(), (int) dbNameText.size());
    if (dbName.isEmpty())
        return addNoDBName;

    // Tags are matched regardless of case.
    const int compact = document.childByTag (root, "CompactConfigs");
    const int groupConfigs = document.childByTag (root, "GroupConfigs");
    const int cycleConfigs = document.childByTag (root, "CycleConfigs");
    const int sampleConfigs = document.childByTag (root, "SampleConfigs");
    if (compact == VKDescriptorDocument::none || groupConfigs == VKDescriptorDocument::none
        || cycleConfigs == VKDescriptorDocument::none || sampleConfigs == VKDescriptorDocument::none)
        return addMissingPart;

    for (int i = 1; i <= document.numAttributes (compact); ++i)
    {
        auto file = std::make_shared<VKDBFile>();
        file->dbName = dbName.toStdString();
        file->fileName = document.attribute (compact, "CompactFileName" + std::to_string (i));
        file->path = (libraryFolder + "/" + juce::String::fromUTF8 (file->fileName.c_str())).toStdString();
        dbFiles.push_back (std::move (file));
    }

    if (! loadGroupConfig (document, document.firstChild (groupConfigs), cycleConfigs, dbName, sampleConfigs, headFrames,
                           instrument, arena, problems))
        return addBadOwnerGroup;
    return problems.isEmpty() ? addOk : addIncomplete;
}

VKGroup* VKSamplePool::getGroupByName (const juce::String& dbName, const juce::String& groupName) const
{
    for (auto& g : groups)
        if (groupName == g->name.c_str() && dbName == g->dbName.c_str())
            return g.get();
    return nullptr;
}

bool VKSamplePool::loadGroupConfig (const VKDescriptorDocument& document, int firstGroup, int cycleConfigs,
                                    const juce::String& dbName, int sampleConfigs, int headFrames,
                                    const VKInstrument* instrument, VKFrameArena& arena, juce::StringArray& problems)
{
    const auto db = dbName.toStdString();
    SharedBlocks shared (arena);
    std::unordered_map<RecordKey, VKPackedWavFile, RecordKeyHash> headers;
    // The start of the record whose header was read last, and the frame size to expect of the
    // next one (a library's records are alike).
    std::vector<unsigned char> aheadBytes;
    VKReadAhead readAhead;
    size_t guessedFrameBytes = 2;
    bool allSamplesRead = true;

    for (int g = firstGroup; g != VKDescriptorDocument::none; g = document.nextSibling (g))
    {
        const DescriptorElement e { document, g };
        auto group = std::make_unique<VKGroup>();
        group->ID = e.readInt ("GroupID");
        group->name = e.string ("Name");
        group->dbName = db;
        auto& env = group->envelope;
        env.attackTime = std::max (0.001f, e.readReal ("Attack"));
        env.decayTime = std::max (0.02f, e.readReal ("Decay"));
        env.sustainDB = e.readReal ("Sustain");
        env.releaseTime = std::max (0.001f, e.readReal ("Release"));
        env.fastReleaseTime = 0.05f;
        groups.push_back (std::move (group));
    }

    // The database's groups by code and by name; the first one listed wins, as in a search of
    // the whole list. Thousands of cycle groups and samples look theirs up.
    std::unordered_map<int32_t, VKGroup*> groupsByID;
    std::unordered_map<std::string, VKGroup*> groupsByName;
    for (auto& g : groups)
        if (g->dbName == db)
        {
            groupsByID.emplace (g->ID, g.get());
            groupsByName.emplace (g->name, g.get());
        }

    for (int c = document.firstChild (cycleConfigs); c != VKDescriptorDocument::none; c = document.nextSibling (c))
    {
        const DescriptorElement e { document, c };
        const auto owner = groupsByID.find (e.readInt ("OwnerGroupID"));
        if (owner == groupsByID.end())
            return false;
        auto* group = owner->second;

        auto cycleGroup = std::make_unique<VKCycleGroup>();
        cycleGroup->cycleGroupID = e.readInt ("CycleGroupID");
        cycleGroup->lowestNote = e.readInt ("NoteRangeL");
        cycleGroup->highestNote = e.readInt ("NoteRangeR");
        cycleGroup->lowestVelocity = e.readInt ("VelBottom");
        cycleGroup->highestVelocity = e.readInt ("VelTop");
        cycleGroup->velocityLayer = e.readInt ("VelLayer");
        cycleGroup->owner = group;
        group->layerCounts[cycleGroup->lowestNote] += 1;
        group->cycleGroups.push_back (std::move (cycleGroup));
    }

    const bool streaming = instrument != nullptr && instrument->isStreaming();
    // One reading for the whole load: another instance may change the setting meanwhile.
    const bool purge = purgeAtStart_.load (std::memory_order_relaxed);
    int outOfRangeValues = 0;

    for (int c = document.firstChild (sampleConfigs); c != VKDescriptorDocument::none; c = document.nextSibling (c))
    {
        const DescriptorElement e { document, c };
        auto sample = std::make_unique<VKSample>();
        auto& info = sample->sampleInfo;
        info.sampleID = e.readInt ("SampleID");
        info.groupName = e.string ("GroupName");
        info.rootNote = e.readInt ("RootNote");
        info.lowestNote = e.readInt ("NoteRangeLeft");
        info.highestNote = e.readInt ("NoteRangeRight");
        info.lowestVelocity = e.readInt ("VelBottom");
        info.highestVelocity = e.readInt ("VelTop");
        info.velocityLayer = e.readInt ("VelLayer");
        info.startFrame = e.readInt64 ("StartSamplePos");
        info.endFrame = e.readInt64 ("EndSamplePos");
        info.loopMode = e.readInt ("UseLoop");
        info.loopStart = e.readInt64 ("LoopStartPos");
        info.loopEnd = e.readInt64 ("LoopEndPos");
        info.cueStart = std::max<int64_t> (0, e.readInt64 ("CueStartPos"));
        // Held to the ranges a tune file is held to (VKSampleInfo).
        const int tune = e.readInt ("Tune");
        const float gain = e.readReal ("Gain");
        info.tune = std::clamp (tune, VKSampleInfo::minTune, VKSampleInfo::maxTune);
        info.gain = VKSampleInfo::isUsableGain (gain) ? gain : 1.0f;
        if (info.tune != tune || info.gain != gain)
            ++outOfRangeValues;
        info.cueMode = e.readInt ("UseCue");
        info.cueOffset = e.readInt64 ("CueOffset");
        info.cueFrameCount = e.readInt64 ("CueNumFrames");
        info.cycleIndex = e.readInt ("Cycle") - 1;
        info.doublingEnabled = e.readInt ("IsDounblingEnabled") != 0;
        info.dbName = db;

        const std::string_view fileName = e.text ("CompactFileName");
        std::shared_ptr<VKDBFile> file;
        for (auto& f : dbFiles)
            if (f->fileName == fileName)
            {
                file = f;
                break;
            }

        const auto named = groupsByName.find (info.groupName);
        auto* group = named != groupsByName.end() ? named->second : nullptr;
        if (group == nullptr)
        {
            problems.add ("sample " + juce::String (info.sampleID) + " names the group \"" + juce::String (info.groupName)
                          + "\" that the library lacks");
            allSamplesRead = false;
            break;
        }
        info.groupID = group->ID;
        info.tuningEnabled = e.readInt ("IsTuningEnabled") != 0 || alwaysTuned (group->ID);

        VKCycleGroup* cycleGroup = nullptr;
        const int cycleGroupID = e.readInt ("CycleGroupID");
        for (auto& cg : group->cycleGroups)
            if (cg->cycleGroupID == cycleGroupID)
            {
                cycleGroup = cg.get();
                break;
            }

        sample->isStreamed = streaming;
        sample->headFrames = headFrames;

        // A negative offset would seek before the file; it cannot name a record.
        const auto offset = e.readInt64 ("Offset");
        bool headerOk = false;
        if (file != nullptr && offset >= 0 && info.cueOffset >= 0)
        {
            // Samples of one record share its header: it is read and checked once per load,
            // together with the memory head that follows it when the head is near.
            auto [checked, added] = headers.try_emplace (RecordKey { file.get(), (uint64_t) offset, (uint64_t) info.cueOffset });
            if (added)
            {
                readAhead = {};
                const auto nearHead = (uint64_t) info.cueOffset + (uint64_t) std::max<int64_t> (0, info.startFrame)
                                      + (uint64_t) std::max (0, headFrames) + 2;
                if (streaming && ! purge && headFrames > 0 && nearHead <= maxReadAheadFrames && file->isOpen != 0)
                    readAhead = readRecordStart (*file, (uint64_t) offset, VKPackedWavFile::headerSize + (size_t) nearHead * guessedFrameBytes,
                                                 aheadBytes);
                checked->second.checkHeader (file, (uint64_t) offset, (uint64_t) info.cueOffset, &readAhead);
                if (checked->second.isValid)
                    guessedFrameBytes = (size_t) checked->second.bytesPerFrame;
            }
            sample->wavFile = checked->second;
            headerOk = sample->wavFile.isValid;
        }
        // A sample that joins no cycle group of its group cannot be played; it ends the samples
        // like any other that fails.
        if (! headerOk || cycleGroup == nullptr)
        {
            problems.add (describeUnreadSample (info.sampleID, fileName, file.get(), cycleGroup != nullptr));
            sample->cueGuardFrames.push_back ({ 1.0f });
            allSamplesRead = false;
            break;
        }

        auto& wav = sample->wavFile;
        const auto frames = wav.numFrames;
        const auto channels = (size_t) wav.numChannels;
        if (info.endFrame == 0)
            info.endFrame = (int64_t) frames - 1;
        if (info.loopEnd == 0)
            info.loopEnd = info.endFrame;
        // The reader takes 32-bit loop points; others cannot lie inside a readable sample.
        const auto loopStart = (int32_t) std::clamp<int64_t> (info.loopStart, 0, INT32_MAX);
        const auto loopEnd = (int32_t) std::clamp<int64_t> (info.loopEnd, 0, INT32_MAX);

        bool loaded = true;
        sample->openFileIfNeeded();
        if (! streaming)
        {
            sample->countFloats (channels * (size_t) frames);
            const auto& whole = shared.read (wav, 0, frames, info.loopMode, loopStart, loopEnd, true, false, false);
            loaded = whole.ok;
            sample->memoryHead = whole.frames;
        }
        else if (purge)
        {
            sample->streamPosition = 0;
            sample->headState = 1;
        }
        else
        {
            const auto head = (uint64_t) std::max (0, headFrames);
            const auto start = (uint64_t) std::max<int64_t> (0, info.startFrame);
            sample->countFloats (channels * head);
            uint64_t p = start;
            if (head > 0)
            {
                const auto& block = shared.read (wav, start, head, info.loopMode, loopStart, loopEnd, true, true, true, &readAhead);
                loaded = block.ok;
                sample->memoryHead = block.frames;
                p = block.next;
                std::copy (block.guard, block.guard + 4, sample->headGuardFrames);
            }

            int blocks = 0;
            info.cueBlockCount = 1;
            if (info.cueStart != 0 && head > 0)
            {
                // Blocks past the sample's end would hold nothing; an absurd cue start from the
                // descriptor must not size thousands of them.
                const auto cueStart = std::min<int64_t> (info.cueStart, (int64_t) frames + (int64_t) head);
                const auto n = cueStart / (int64_t) head;
                const auto rest = cueStart - n * (int64_t) head;
                blocks = (int) (rest > 11025 ? n + 1 : n);
                info.blocksBeforeCue = (int32_t) n;
                info.cueBlockCount = blocks + 1;
            }

            uint64_t position = p;
            for (int i = 0; loaded && i < blocks; ++i)
            {
                sample->countFloats (channels * head);
                const auto from = p + (uint64_t) i * head;
                const auto& block = shared.read (wav, from, head, info.loopMode, loopStart, loopEnd, false, true, true);
                loaded = block.ok;
                position = block.next;
                sample->cueBlocks.push_back (block.frames);
                sample->cueGuardFrames.emplace_back (block.guard, block.guard + 4);
            }
            sample->streamPosition = position;
            sample->headState = 0;
        }
        // A streamed database keeps its files open while it is loaded, so that starting a voice
        // never has to open one on the audio thread; the samples close them when they go.
        if (! streaming)
            sample->closeFileIfNeeded();

        sample->cueGuardFrames.push_back ({ 1.0f });
        if (! loaded)
        {
            problems.add ("there is not enough memory for sample " + juce::String (info.sampleID));
            allSamplesRead = false;
            break;
        }
        sample->isLoaded = true;
        cycleGroup->samples.push_back (std::move (sample));
    }

    if (! allSamplesRead)
    {
        // Loading stops at the first sample that fails; the other packed files that are not
        // there are named too, so one look tells what to put back.
        for (auto& f : dbFiles)
            if (f->dbName == db && ! isRegularFile (f->path))
                problems.addIfNotAlreadyThere ("\"" + juce::String (f->fileName) + "\" is missing");
    }
    if (outOfRangeValues > 0)
        GrwLog::error ("The library \"" + dbName + "\" gives " + juce::String (outOfRangeValues)
                       + " samples a tune beyond two octaves or a gain that is not a number from 0 to 2; they are held to those ranges.");
    if (allSamplesRead && instrument != nullptr && instrument->configurator != nullptr)
        instrument->configurator->loadSampleHelper1 (db);
    return true;
}

VKSample* VKSamplePool::getSample (const juce::String& dbName, const juce::String& groupName, int note, int layer,
                                   int cycleIndex)
{
    const juce::ScopedLock sl (loadRemoveSampleCS_);
    auto* group = getGroupByName (dbName, groupName);
    if (group == nullptr)
        return nullptr;
    for (auto& cg : group->cycleGroups)
        if (cg->lowestNote <= note && note <= cg->highestNote && cg->velocityLayer == layer)
            for (auto& s : cg->samples)
                if (s->sampleInfo.cycleIndex == cycleIndex)
                    return s.get();
    return nullptr;
}

namespace
{
// The cycle group's usual turn: plain alternation for up to two samples, otherwise a rotation
// that changes the order on every pass through the list.
VKSample* standardPick (VKCycleGroup& cycleGroup)
{
    auto& s = cycleGroup.samples;
    const int n = (int) s.size();
    // Other instances' voices and Cycle Reset touch the same counters: relaxed atomic accesses.
    int position = relaxedLoad (cycleGroup.position);
    if (position < 0 || position >= n)
        position = 0;

    if (n <= 2)
    {
        relaxedStore (cycleGroup.position, (int32_t) ((position + 1) % n));
        return s[(size_t) position].get();
    }

    int rotation = relaxedLoad (cycleGroup.rotation);
    if (rotation < 0 || rotation >= n)
        rotation = 0;
    auto* picked = s[(size_t) ((position + rotation) % n)].get();
    const int next = (position + 1) % n;
    relaxedStore (cycleGroup.position, (int32_t) next);
    if (next == 0)
        relaxedStore (cycleGroup.rotation, (int32_t) ((rotation + 1) % n));
    return picked;
}
} // namespace

VKSample* VKSamplePool::findSample (const juce::String& dbName, int groupID, int note, int velocity,
                                    const int* thresholds, int numThresholds, VKGroup*& outGroup,
                                    int cycleMode, int& sharedCounter, bool complement,
                                    const VKSample* previous, int forcedLayer)
{
    // Counting in before the list is read keeps a loading thread from freeing it under us.
    readers.fetch_add (1, std::memory_order_seq_cst);
    VKGroup* group = nullptr;
    if (const auto* list = published.load (std::memory_order_seq_cst))
    {
        for (auto* g : list->groups)
            if (g->ID == groupID && dbName == g->dbName.c_str())
            {
                group = g;
                break;
            }
    }
    readers.fetch_sub (1, std::memory_order_seq_cst);
    if (group == nullptr)
        return nullptr;
    outGroup = group;

    const auto count = group->layerCounts.find (note);
    if (count == group->layerCounts.end())
        return nullptr;

    const int c = count->second;
    if (thresholds == nullptr)
        numThresholds = 0;

    int layer = 0;
    if (c < 2)
        layer = 0;
    else if (c == 2 && numThresholds >= 2)
        layer = velocity <= thresholds[1] ? 1 : 0;
    else
    {
        const int m = std::min (numThresholds, c - 1);
        layer = m;
        for (int i = 0; i < m; ++i)
            if (velocity > thresholds[i])
            {
                layer = i;
                break;
            }
    }
    if (forcedLayer >= 0)
        layer = forcedLayer;

    VKCycleGroup* cycleGroup = nullptr;
    for (auto& cg : group->cycleGroups)
        if (cg->lowestNote <= note && note <= cg->highestNote && cg->velocityLayer == layer)
        {
            cycleGroup = cg.get();
            break;
        }
    if (cycleGroup == nullptr)
        return nullptr;

    auto& s = cycleGroup->samples;
    const int n = (int) s.size();
    if (n == 0)
        return nullptr;

    if (cycleMode == 0)
    {
        if (! complement)
            return standardPick (*cycleGroup);
        if (previous != nullptr && n >= 3)
        {
            const int index = ((previous->sampleInfo.cycleIndex + 2) % n + n) % n;
            return s[(size_t) index].get();
        }
        const int current = relaxedLoad (cycleGroup->position);
        const int position = current >= 0 && current < n ? current : 0;
        return s[(size_t) position].get();
    }

    if (cycleMode == 1)
    {
        if (! s.front()->sampleInfo.tuningEnabled)
            return standardPick (*cycleGroup);
        const int k = relaxedLoad (sharedCounter);
        auto* picked = (k >= 0 && k < n) ? s[(size_t) k].get() : s.front().get();
        relaxedStore (sharedCounter, ((k + 1) % n + n) % n);
        return picked;
    }

    if (n == 1)
    {
        relaxedStore (cycleGroup->position, (int32_t) 0);
        return s.front().get();
    }
    int index = (int) (VKUtility::random() % (uint64_t) n);
    const int last = relaxedLoad (cycleGroup->position);
    while (index == last)
        index = (int) (VKUtility::random() % (uint64_t) n);
    relaxedStore (cycleGroup->position, (int32_t) index);
    return s[(size_t) index].get();
}
