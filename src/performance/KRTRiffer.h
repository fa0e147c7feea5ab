#pragma once

#include "performance/VKRiffer.h"

// The guitar's riffer: riff articulations become its key switches 12..18 and FX indices its FX
// keys 89..96 and 101..103.
class KRTRiffer : public VKRiffer
{
public:
    using VKRiffer::VKRiffer;

    static const juce::StringArray articulationNames_;
    static const juce::StringArray articulationAcronyms_;
    static const juce::StringArray fxNames_;
    static const juce::StringArray fxAcronyms_;
    static const juce::StringArray metronomeSoundNames_;

    int getArticulationKeyswitch (int articulation, bool first, bool third) override;
    int getFxNote (int fx) override;
    int getDefaultFxArticulation() override { return 0; }
    const juce::StringArray& getArticulationAcronyms() const override { return articulationAcronyms_; }
};
