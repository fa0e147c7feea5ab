#pragma once

#include "engine/VKEnvelopeConfig.h"
#include "engine/VKSample.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class VKGroup;

// One note range of one velocity layer of a group, with the samples that take turns there.
class VKCycleGroup
{
public:
    std::vector<std::unique_ptr<VKSample>> samples;
    int32_t cycleGroupID = 0;
    int32_t lowestNote = 0;
    int32_t highestNote = 0;
    int32_t lowestVelocity = 0;
    int32_t highestVelocity = 127;
    int32_t velocityLayer = 0;
    int32_t position = 0; // next round-robin pick
    int32_t rotation = 0;
    VKGroup* owner = nullptr;
};

// The samples of one sample-group code (articulation and string).
class VKGroup
{
public:
    ~VKGroup()
    {
        layerCounts.clear();
        while (! cycleGroups.empty())
            cycleGroups.pop_back();
    }

    int32_t ID = 0;
    std::string name;
    std::string dbName;
    std::vector<std::unique_ptr<VKCycleGroup>> cycleGroups;
    std::map<int32_t, int32_t> layerCounts; // lowest note -> number of cycle groups starting there
    VKEnvelopeConfig envelope;
};
