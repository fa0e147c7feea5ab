#include "engine/VKTuneFile.h"

#include "core/XmlFiles.h"
#include "params/RelaxedAccess.h"

#include <algorithm>

bool VKSortTuneSampleGroup (const VKSample* a, const VKSample* b)
{
    const auto& x = a->sampleInfo;
    const auto& y = b->sampleInfo;
    if (x.groupID != y.groupID)
        return x.groupID > y.groupID;
    if (x.rootNote != y.rootNote)
        return x.rootNote < y.rootNote;
    if (x.velocityLayer != y.velocityLayer)
        return x.velocityLayer < y.velocityLayer;
    return x.cycleIndex < y.cycleIndex;
}

bool VKSamplePool::saveTuning (std::vector<VKSample*> samples, juce::String path, juce::String author)
{
    // A relative path would land wherever the host's working folder happens to be.
    if (! juce::File::isAbsolutePath (path))
        return false;

    auto sampleInfo = std::make_unique<juce::XmlElement> ("SampleInfo");
    {
        const juce::ScopedLock sl (loadRemoveSampleCS_);
        for (auto* sample : samples)
        {
            if (sample == nullptr)
                continue;
            const auto& info = sample->sampleInfo;
            auto* e = sampleInfo->createNewChildElement ("sample");
            e->setAttribute ("ID", info.sampleID);
            // Databases may share group IDs (the common one and the instrument's): the sample's
            // own database wins, else its tuning would be written under the other's name.
            const VKGroup* owner = nullptr;
            for (auto& g : groups)
                if (g->ID == info.groupID && (owner == nullptr || g->dbName == info.dbName))
                {
                    owner = g.get();
                    if (g->dbName == info.dbName)
                        break;
                }
            if (owner != nullptr)
                e->setAttribute ("DBName", juce::String (owner->dbName));
            e->setAttribute ("Articulation", juce::String (info.groupName));
            e->setAttribute ("RootNote", info.rootNote);
            e->setAttribute ("VelLayer", info.velocityLayer);
            e->setAttribute ("Cycle", info.cycleIndex);
            e->setAttribute ("Tune", info.tune);
            e->setAttribute ("Gain", (double) info.gain); // shortest round-trip form
        }
    }

    juce::XmlElement infos ("Infos");
    infos.createNewChildElement ("AuthorInfo")->setAttribute ("Name", author);
    infos.addChildElement (sampleInfo.release());
    return infos.writeTo (juce::File (path));
}

bool VKSamplePool::loadTuning (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return false;
    const auto root = GrwXml::parseComplete (juce::File (path));
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("Infos"))
        return false;

    const juce::XmlElement* sampleInfo = nullptr;
    for (auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("SampleInfo"))
        {
            sampleInfo = child;
            break;
        }
    if (sampleInfo == nullptr)
        return false;

    juce::StringArray loaded;
    {
        const juce::ScopedLock sl (loadRemoveSampleCS_);
        for (auto& info : dbInfos)
            loaded.add (info.name);
    }

    for (auto* e : sampleInfo->getChildIterator())
    {
        const auto dbName = e->getStringAttribute ("DBName");
        const auto groupName = e->getStringAttribute ("Articulation");
        const int note = e->getIntAttribute ("RootNote");
        const int layer = e->getIntAttribute ("VelLayer");
        const int cycle = e->getIntAttribute ("Cycle");
        const int tune = e->getIntAttribute ("Tune");
        // Without "Gain" the element only retunes: a gain of 0 would silence the sample.
        const bool hasGain = e->hasAttribute ("Gain");
        const auto gain = (float) e->getDoubleAttribute ("Gain");

        auto apply = [&] (const juce::String& db)
        {
            if (auto* sample = getSample (db, groupName, note, layer, cycle))
            {
                sample->sampleInfo.tune = tune;
                if (hasGain)
                    sample->sampleInfo.gain = gain;
            }
        };

        apply (dbName);
        // The common database shares the instrument's samples under its own name.
        for (auto& name : loaded)
            if (name.contains (dbName + "Com"))
                apply (name);
    }
    return true;
}

std::vector<VKSample*> VKSamplePool::getTuneEnabledSamples (const juce::StringArray& dbNames) const
{
    std::vector<VKSample*> result;
    if (dbNames.isEmpty())
        return result;
    {
        const juce::ScopedLock sl (loadRemoveSampleCS_);
        for (auto& g : groups)
        {
            if (! dbNames.contains (juce::String (g->dbName), false))
                continue;
            for (auto& cg : g->cycleGroups)
                for (auto& s : cg->samples)
                    if (s->sampleInfo.tuningEnabled)
                        result.push_back (s.get());
        }
    }
    std::sort (result.begin(), result.end(), VKSortTuneSampleGroup);
    return result;
}

void VKSamplePool::resetCycle()
{
    // May run on the parameter thread: walk the published list, as the audio threads do, rather
    // than wait for a loading thread's lock.
    readers.fetch_add (1, std::memory_order_seq_cst);
    if (const auto* list = published.load (std::memory_order_seq_cst))
        for (auto* g : list->groups)
            for (auto& cg : g->cycleGroups)
            {
                relaxedStore (cg->position, (int32_t) 0);
                relaxedStore (cg->rotation, (int32_t) 0);
            }
    readers.fetch_sub (1, std::memory_order_seq_cst);
}
