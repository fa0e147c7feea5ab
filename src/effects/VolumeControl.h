#pragma once

#include "amp/AmpProcessor.h"
#include "amp/VKOverDriver.h"

// An amplifier knob carrying a band-split distortion stage between two optional gain blocks,
// which it refreshes around its own targets when it turns.
class VolumeControl : public SingleValueControl
{
public:
    explicit VolumeControl (float initialValue = 5.0f) : SingleValueControl (initialValue) {}

    void setValue (float v) override;

    // Gain blocks belong to the model that built the knob.
    VKAmpGainWrap* preGainWrap = nullptr;
    VKAmpGainWrap* postGainWrap = nullptr;
    MultiBandDist multiBand;
};
