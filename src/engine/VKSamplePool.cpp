#include "engine/VKSamplePool.h"

#include "core/LocalAppInfo.h"
#include "core/VKProperty.h"
#include "core/XmlFiles.h"
#include "engine/VKConfigurator.h"
#include "engine/VKDSHelper.h"
#include "engine/VKInstrument.h"
#include "engine/VKLibraryDescriptor.h"
#include "engine/VKUtility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

juce::CriticalSection VKSamplePool::getInstanceCS_;
juce::CriticalSection VKSamplePool::loadRemoveSampleCS_;
float VKSamplePool::memoryUsage_ = 0.0f;
bool VKSamplePool::purgeAtStart_ = false;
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
        std::printf ("setrlimit error %d\n", result);
}

int readInt (const juce::XmlElement& e, const char* name)
{
    return std::atoi (e.getStringAttribute (name).toRawUTF8());
}

int64_t readInt64 (const juce::XmlElement& e, const char* name)
{
    return (int64_t) std::atoll (e.getStringAttribute (name).toRawUTF8());
}

float readReal (const juce::XmlElement& e, const char* name)
{
    auto text = e.getStringAttribute (name).getCharPointer();
    return (float) juce::CharacterFunctions::readDoubleValue (text);
}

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

void VKSamplePool::publishGroups()
{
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
                         const VKInstrument* instrument, const juce::String& libraryFolder)
{
    const juce::ScopedLock sl (loadRemoveSampleCS_);
    if (addUseIfLoaded (name))
        return addOk;

    const juce::File file (descriptorPath.isNotEmpty() && juce::File::isAbsolutePath (descriptorPath) ? descriptorPath
                                                                                                       : juce::String());
    if (descriptorPath.isEmpty() || ! file.existsAsFile())
        return addNoDescriptor;

    return addDBFromText (file.loadFileAsString(), name, headFrames, instrument, libraryFolder);
}

int VKSamplePool::addDBFromText (const juce::String& descriptorText, const juce::String& name, int headFrames,
                                 const VKInstrument* instrument, const juce::String& libraryFolder)
{
    const juce::ScopedLock sl (loadRemoveSampleCS_);
    if (addUseIfLoaded (name))
        return addOk;

    // The XML is parsed straight from the decoded block: no temporary file is written, so the
    // "XML file missing" result cannot occur.
    const auto xml = GrwXml::parseComplete (VKLibraryDescriptor::decodeToXmlText (descriptorText));

    auto folder = libraryFolder;
    if (folder.isEmpty())
        folder = VKProperty::readKey ("inst", juce::String (LocalAppInfo::getInstance().getAppName()), "InstDir").toString();

    // A document that does not parse, or is not a descriptor, lacks every part: a failure, not
    // an empty success.
    const auto groupsBefore = groups.size();
    const auto filesBefore = dbFiles.size();
    const int result = xml == nullptr || ! xml->hasTagName ("DBConfigs") ? addMissingPart
                                                                         : loadDescriptor (xml.get(), headFrames, instrument, folder);
    if (result == addOk)
    {
        publishGroups();
        dbInfos.push_back ({ name, 1 });
        return result;
    }

    // A failed add makes no record, so nothing could ever remove what it built: drop it now.
    // None of it was published.
    groups.resize (groupsBefore);
    dbFiles.resize (filesBefore);
    return result;
}

int VKSamplePool::loadDescriptor (const juce::XmlElement* root, int headFrames, const VKInstrument* instrument,
                                  const juce::String& libraryFolder)
{
    const auto dbName = root->getStringAttribute ("DBName");
    if (dbName.isEmpty())
        return addNoDBName;

    auto* compact = root->getChildByName ("CompactConfigs");
    auto* groupConfigs = root->getChildByName ("GroupConfigs");
    auto* cycleConfigs = root->getChildByName ("CycleConfigs");
    auto* sampleConfigs = root->getChildByName ("SampleConfigs");
    // Tags are matched regardless of case.
    for (auto* child : root->getChildIterator())
    {
        const auto tag = child->getTagName();
        if (compact == nullptr && tag.equalsIgnoreCase ("CompactConfigs")) compact = child;
        if (groupConfigs == nullptr && tag.equalsIgnoreCase ("GroupConfigs")) groupConfigs = child;
        if (cycleConfigs == nullptr && tag.equalsIgnoreCase ("CycleConfigs")) cycleConfigs = child;
        if (sampleConfigs == nullptr && tag.equalsIgnoreCase ("SampleConfigs")) sampleConfigs = child;
    }
    if (compact == nullptr || groupConfigs == nullptr || cycleConfigs == nullptr || sampleConfigs == nullptr)
        return addMissingPart;

    for (int i = 1; i <= compact->getNumAttributes(); ++i)
    {
        auto file = std::make_shared<VKDBFile>();
        file->dbName = dbName.toStdString();
        file->fileName = compact->getStringAttribute ("CompactFileName" + juce::String (i)).toStdString();
        file->path = (libraryFolder + "/" + juce::String (file->fileName)).toStdString();
        dbFiles.push_back (std::move (file));
    }

    return loadGroupConfig (groupConfigs->getFirstChildElement(), cycleConfigs, dbName, sampleConfigs, headFrames, instrument)
               ? addOk
               : addBadOwnerGroup;
}

VKGroup* VKSamplePool::getGroupByName (const juce::String& dbName, const juce::String& groupName) const
{
    for (auto& g : groups)
        if (groupName == g->name.c_str() && dbName == g->dbName.c_str())
            return g.get();
    return nullptr;
}

bool VKSamplePool::loadGroupConfig (const juce::XmlElement* firstGroup, const juce::XmlElement* cycleConfigs,
                                    const juce::String& dbName, const juce::XmlElement* sampleConfigs, int headFrames,
                                    const VKInstrument* instrument)
{
    const auto db = dbName.toStdString();
    bool allSamplesRead = true;

    for (auto* e = firstGroup; e != nullptr; e = e->getNextElement())
    {
        auto group = std::make_unique<VKGroup>();
        group->ID = readInt (*e, "GroupID");
        group->name = e->getStringAttribute ("Name").toStdString();
        group->dbName = db;
        auto& env = group->envelope;
        env.attackTime = std::max (0.001f, readReal (*e, "Attack"));
        env.decayTime = std::max (0.02f, readReal (*e, "Decay"));
        env.sustainDB = readReal (*e, "Sustain");
        env.releaseTime = std::max (0.001f, readReal (*e, "Release"));
        env.fastReleaseTime = 0.05f;
        groups.push_back (std::move (group));
    }

    for (auto* e : cycleConfigs->getChildIterator())
    {
        const int owner = readInt (*e, "OwnerGroupID");
        VKGroup* group = nullptr;
        for (auto& g : groups)
            if (g->ID == owner && g->dbName == db)
            {
                group = g.get();
                break;
            }
        if (group == nullptr)
            return false;

        auto cycleGroup = std::make_unique<VKCycleGroup>();
        cycleGroup->cycleGroupID = readInt (*e, "CycleGroupID");
        cycleGroup->lowestNote = readInt (*e, "NoteRangeL");
        cycleGroup->highestNote = readInt (*e, "NoteRangeR");
        cycleGroup->lowestVelocity = readInt (*e, "VelBottom");
        cycleGroup->highestVelocity = readInt (*e, "VelTop");
        cycleGroup->velocityLayer = readInt (*e, "VelLayer");
        cycleGroup->owner = group;
        group->layerCounts[cycleGroup->lowestNote] += 1;
        group->cycleGroups.push_back (std::move (cycleGroup));
    }

    const bool streaming = instrument != nullptr && instrument->isStreaming();

    for (auto* e : sampleConfigs->getChildIterator())
    {
        auto sample = std::make_unique<VKSample>();
        auto& info = sample->sampleInfo;
        info.sampleID = readInt (*e, "SampleID");
        info.groupName = e->getStringAttribute ("GroupName").toStdString();
        info.rootNote = readInt (*e, "RootNote");
        info.lowestNote = readInt (*e, "NoteRangeLeft");
        info.highestNote = readInt (*e, "NoteRangeRight");
        info.lowestVelocity = readInt (*e, "VelBottom");
        info.highestVelocity = readInt (*e, "VelTop");
        info.velocityLayer = readInt (*e, "VelLayer");
        info.startFrame = readInt64 (*e, "StartSamplePos");
        info.endFrame = readInt64 (*e, "EndSamplePos");
        info.loopMode = readInt (*e, "UseLoop");
        info.loopStart = readInt64 (*e, "LoopStartPos");
        info.loopEnd = readInt64 (*e, "LoopEndPos");
        info.cueStart = std::max<int64_t> (0, readInt64 (*e, "CueStartPos"));
        info.tune = readInt (*e, "Tune");
        info.gain = readReal (*e, "Gain");
        info.cueMode = readInt (*e, "UseCue");
        info.cueOffset = readInt64 (*e, "CueOffset");
        info.cueFrameCount = readInt64 (*e, "CueNumFrames");
        info.cycleIndex = readInt (*e, "Cycle") - 1;
        info.doublingEnabled = readInt (*e, "IsDounblingEnabled") != 0;
        info.dbName = db;

        const auto fileName = e->getStringAttribute ("CompactFileName").toStdString();
        std::shared_ptr<VKDBFile> file;
        for (auto& f : dbFiles)
            if (f->fileName == fileName)
            {
                file = f;
                break;
            }

        auto* group = getGroupByName (dbName, info.groupName);
        if (group == nullptr)
        {
            allSamplesRead = false;
            break;
        }
        info.groupID = group->ID;
        info.tuningEnabled = readInt (*e, "IsTuningEnabled") != 0 || alwaysTuned (group->ID);

        VKCycleGroup* cycleGroup = nullptr;
        const int cycleGroupID = readInt (*e, "CycleGroupID");
        for (auto& cg : group->cycleGroups)
            if (cg->cycleGroupID == cycleGroupID)
            {
                cycleGroup = cg.get();
                break;
            }

        sample->isStreamed = streaming;
        sample->headFrames = headFrames;

        // A negative offset would seek before the file; it cannot name a record.
        const auto offset = readInt64 (*e, "Offset");
        const bool headerOk = file != nullptr && offset >= 0 && info.cueOffset >= 0
                              && sample->wavFile.checkHeader (file, (uint64_t) offset, (uint64_t) info.cueOffset);
        // A sample that joins no cycle group of its group cannot be played; it ends the samples
        // like any other that fails.
        if (! headerOk || cycleGroup == nullptr)
        {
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
            loaded = sample->allocateCounted (sample->memoryBlock, channels * (size_t) frames);
            if (loaded)
                wav.readFrames (sample->memoryBlock.data(), 0, frames, info.loopMode, loopStart, loopEnd, true);
        }
        else if (purgeAtStart_)
        {
            sample->streamPosition = 0;
            sample->headState = 1;
        }
        else
        {
            const auto head = (uint64_t) std::max (0, headFrames);
            const auto start = (uint64_t) std::max<int64_t> (0, info.startFrame);
            loaded = sample->allocateCounted (sample->memoryBlock, channels * head);
            uint64_t p = start;
            if (loaded && head > 0)
            {
                p = wav.readFrames (sample->memoryBlock.data(), start, head, info.loopMode, loopStart, loopEnd, true);
                if (p == start)
                    std::fill (sample->memoryBlock.begin(), sample->memoryBlock.end(), 0.0f);
                float guard[4] {};
                if (wav.readFrames (guard, p, 2, info.loopMode, loopStart, loopEnd, true) != p)
                    std::copy (guard, guard + 4, sample->headGuardFrames);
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
                std::vector<float> block;
                loaded = sample->allocateCounted (block, channels * head);
                if (! loaded)
                    break;
                const auto from = p + (uint64_t) i * head;
                position = wav.readFrames (block.data(), from, head, info.loopMode, loopStart, loopEnd, false);
                if (position == from)
                    std::fill (block.begin(), block.end(), 0.0f);
                std::vector<float> guard (4, 0.0f);
                if (wav.readFrames (guard.data(), position, 2, info.loopMode, loopStart, loopEnd, false) == position)
                    std::fill (guard.begin(), guard.end(), 0.0f);
                sample->cueBlocks.push_back (std::move (block));
                sample->cueGuardFrames.push_back (std::move (guard));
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
            allSamplesRead = false;
            break;
        }
        sample->isLoaded = true;
        cycleGroup->samples.push_back (std::move (sample));
    }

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
    int position = cycleGroup.position;
    if (position < 0 || position >= n)
        position = 0;

    if (n <= 2)
    {
        cycleGroup.position = (position + 1) % n;
        return s[(size_t) position].get();
    }

    int rotation = cycleGroup.rotation;
    if (rotation < 0 || rotation >= n)
        rotation = 0;
    auto* picked = s[(size_t) ((position + rotation) % n)].get();
    cycleGroup.position = (position + 1) % n;
    if (cycleGroup.position == 0)
        cycleGroup.rotation = (rotation + 1) % n;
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
        const int position = cycleGroup->position >= 0 && cycleGroup->position < n ? cycleGroup->position : 0;
        return s[(size_t) position].get();
    }

    if (cycleMode == 1)
    {
        if (! s.front()->sampleInfo.tuningEnabled)
            return standardPick (*cycleGroup);
        const int k = sharedCounter;
        auto* picked = (k >= 0 && k < n) ? s[(size_t) k].get() : s.front().get();
        sharedCounter = ((k + 1) % n + n) % n;
        return picked;
    }

    if (n == 1)
    {
        cycleGroup->position = 0;
        return s.front().get();
    }
    int index = (int) (VKUtility::random() % (uint64_t) n);
    while (index == cycleGroup->position)
        index = (int) (VKUtility::random() % (uint64_t) n);
    cycleGroup->position = index;
    return s[(size_t) index].get();
}
