#pragma once

#include "amp/SwitchableNodes.h"

// The pre-overdrive stage in front of the heads. This version has no pedals yet: switched on or
// off it passes the signal unchanged, and it records the pedal the dispatch selects.
class VKGuitarPedalModule : public SwitchableAmpProcessor
{
public:
    static const juce::StringArray pedalTypeStrings_;

    VKGuitarPedalModule() : SwitchableAmpProcessor (false) {}

    // Control side: the pedal, 0..3 ("delux", "champ", "ts808", "bossHm2").
    void setPedalType (int type) noexcept { pedalType = juce::jlimit (0, 3, type); }
    int getPedalType() const noexcept { return pedalType.load(); }

private:
    std::atomic<int> pedalType { 0 };
};
