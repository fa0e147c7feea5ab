#include "engine/VKTuneFile.h"

#include "base/GrwLog.h"
#include "base/XmlFiles.h"
#include "params/RelaxedAccess.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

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

namespace
{
// The integer at the start of a tune text, saturated rather than wrapped; nothing when the text
// does not start with one.
std::optional<int64_t> leadingTune (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const long long value = std::strtoll (utf8.c_str(), &end, 10);
    if (end == utf8.c_str())
        return {};
    return (int64_t) value;
}

// A gain text that is nothing but a number from the editor's range, or nothing.
std::optional<float> usableGain (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return {};
    auto p = trimmed.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue (p);
    if (! p.isEmpty() || ! VKSampleInfo::isUsableGain (value))
        return {};
    return (float) value;
}

// How a tune-file entry is named in a message: its place in the file and its sample ID.
juce::String describeTuneEntry (int number, const juce::XmlElement& e)
{
    auto text = "entry " + juce::String (number);
    if (e.hasAttribute ("ID"))
        text << " (sample " << e.getStringAttribute ("ID").substring (0, 16) << ")";
    return text;
}

constexpr int namedTuneProblems = 5;
} // namespace

bool VKSamplePool::loadTuning (const juce::String& path, juce::StringArray* problems)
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

    // A damaged entry keeps the values it cannot give; the others still apply.
    juce::StringArray found;
    int number = 0;
    for (auto* e : sampleInfo->getChildIterator())
    {
        ++number;
        const auto dbName = e->getStringAttribute ("DBName");
        const auto groupName = e->getStringAttribute ("Articulation");
        const int note = e->getIntAttribute ("RootNote");
        const int layer = e->getIntAttribute ("VelLayer");
        const int cycle = e->getIntAttribute ("Cycle");

        // A tune without a number counts as 0; one beyond the range is held to it.
        const auto tuneText = e->getStringAttribute ("Tune");
        const auto readTune = leadingTune (tuneText);
        const auto tune = (int32_t) std::clamp<int64_t> (readTune.value_or (0), VKSampleInfo::minTune, VKSampleInfo::maxTune);
        const bool tuneHeld = e->hasAttribute ("Tune") && (! readTune || *readTune != tune);

        // Without "Gain" the element only retunes: a gain of 0 would silence the sample. A gain
        // that is not a number of the editor's range leaves the sample's gain as it is.
        std::optional<float> gain;
        const bool hasGain = e->hasAttribute ("Gain");
        if (hasGain)
            gain = usableGain (e->getStringAttribute ("Gain"));

        // The audio thread reads both when a voice starts.
        bool applied = false;
        auto apply = [&] (const juce::String& db)
        {
            if (auto* sample = getSample (db, groupName, note, layer, cycle))
            {
                relaxedStore (sample->sampleInfo.tune, tune);
                if (gain)
                    relaxedStore (sample->sampleInfo.gain, *gain);
                applied = true;
            }
        };

        apply (dbName);
        // The common database shares the instrument's samples under its own name.
        for (auto& name : loaded)
            if (name.contains (dbName + "Com"))
                apply (name);

        // Told only for entries that reached a sample: the others change nothing.
        if (applied && tuneHeld)
            found.add (describeTuneEntry (number, *e) + ": tune \"" + tuneText.substring (0, 24) + "\" is not a whole number of cents from "
                       + juce::String (VKSampleInfo::minTune) + " to " + juce::String (VKSampleInfo::maxTune) + "; "
                       + juce::String (tune) + " is used");
        if (applied && hasGain && ! gain)
            found.add (describeTuneEntry (number, *e) + ": gain \"" + e->getStringAttribute ("Gain").substring (0, 24)
                       + "\" is not a number from " + juce::String (VKSampleInfo::minGain) + " to "
                       + juce::String (VKSampleInfo::maxGain) + "; the sample keeps its gain");
    }

    if (! found.isEmpty())
    {
        auto line = "The tune file " + path + " has damaged entries: "
                    + juce::StringArray (found.begin(), juce::jmin (found.size(), namedTuneProblems)).joinIntoString ("; ");
        if (found.size() > namedTuneProblems)
            line << "; and " << (found.size() - namedTuneProblems) << " more";
        GrwLog::error (line + ".");
    }
    if (problems != nullptr)
        problems->addArray (found);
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
