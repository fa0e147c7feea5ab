#include "engine/VKSamplePool.h"

#include "engine/VKUtility.h"

#include <algorithm>
#include <cmath>

bool VKSamplePool::purgeAtStart_ = false;

VKSamplePool* VKSamplePool::getInstance()
{
    static VKSamplePool* const pool = []
    {
        static VKSamplePool instance;
        instance.addBuiltInTones();
        return &instance;
    }();
    return pool;
}

void VKSamplePool::addBuiltInTones()
{
    constexpr int lowestNote = 12, highestNote = 108;
    constexpr double rate = 44100.0;
    constexpr int frames = 22050;
    constexpr int harmonics = 6;

    auto group = std::make_unique<VKGroup>();
    group->name = "Built-in tone";
    group->ID = builtInToneGroup;
    group->envelope.attackTime = 0.003f;
    group->envelope.decayTime = 0.3f;
    group->envelope.sustainDB = -12.0f;
    group->envelope.releaseTime = 0.15f;
    group->envelope.fastReleaseTime = 0.05f;

    for (int note = lowestNote; note <= highestNote; ++note)
    {
        const double frequency = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        auto sample = std::make_unique<VKSample>();
        sample->memoryBlock.assign ((size_t) frames, 0.0f);

        // Each harmonic is a rotating phasor with its own decay: brighter at the pluck, darker later.
        for (int h = 1; h <= harmonics && frequency * h < 18000.0; ++h)
        {
            const double w = juce::MathConstants<double>::twoPi * frequency * h / rate;
            const double cw = std::cos (w), sw = std::sin (w);
            const double decay = std::exp (-(2.0 + 1.5 * h) / rate);
            double re = 0.0, im = 0.2 / h;
            for (int i = 0; i < frames; ++i)
            {
                sample->memoryBlock[(size_t) i] += (float) im;
                const double nextRe = (re * cw - im * sw) * decay;
                im = (re * sw + im * cw) * decay;
                re = nextRe;
            }
        }

        sample->wavFile.numChannels = 1;
        sample->wavFile.numFrames = frames;
        sample->sampleInfo.groupID = builtInToneGroup;
        sample->sampleInfo.rootNote = note;
        sample->sampleInfo.lowestNote = sample->sampleInfo.highestNote = note;
        sample->sampleInfo.highestVelocity = 127;
        sample->isLoaded = true;

        auto cycleGroup = std::make_unique<VKCycleGroup>();
        cycleGroup->lowestNote = cycleGroup->highestNote = note;
        cycleGroup->owner = group.get();
        cycleGroup->samples.push_back (std::move (sample));
        group->cycleGroups.push_back (std::move (cycleGroup));
        group->layerCounts[note] = 1;
    }
    builtInTones = std::move (group);
}

bool VKSamplePool::holdsDatabase (const juce::String& dbName) const
{
    for (auto& g : groups)
        if (dbName == g->dbName.c_str())
            return true;
    return false;
}

void VKSamplePool::removeDB (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    databases.removeString (name);
}

void VKSamplePool::addGroup (std::unique_ptr<VKGroup> group)
{
    if (group == nullptr)
        return;
    const juce::ScopedLock sl (lock);
    for (auto& cycleGroup : group->cycleGroups)
        cycleGroup->owner = group.get();
    groups.push_back (std::move (group));
}

void VKSamplePool::removeGroups (const juce::String& dbName)
{
    const juce::ScopedLock sl (lock);
    groups.erase (std::remove_if (groups.begin(), groups.end(),
                                  [&] (const std::unique_ptr<VKGroup>& g) { return dbName == g->dbName.c_str(); }),
                  groups.end());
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
    VKGroup* group = nullptr;
    for (auto& g : groups)
        if (g->ID == groupID && dbName == g->dbName.c_str())
        {
            group = g.get();
            break;
        }
    if (group == nullptr && groupID == builtInToneGroup && builtInTones != nullptr && ! holdsDatabase (dbName))
        group = builtInTones.get();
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
