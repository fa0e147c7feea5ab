#pragma once

#include "effects/EnvelopeDetectorV1.h"

// The compressor's attack/release follower: the knob times are stretched (attack x 4, release
// x 2.5) before they become coefficients, so the knob's range covers the musically useful times.
// A later rate change keeps the stretched times.
class CfAttRelEnvelope : public AttRelEnvelopeV1
{
public:
    static constexpr double attackStretch = 4.0;
    static constexpr double releaseStretch = 2.5;

    void setAttack (double ms) noexcept override { AttRelEnvelopeV1::setAttack (attackStretch * ms); }
    void setRelease (double ms) noexcept override { AttRelEnvelopeV1::setRelease (releaseStretch * ms); }
};
