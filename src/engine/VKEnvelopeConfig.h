#pragma once

#include <cstdint>

// A note's envelope. Groups carry a template, the configurator sets the times, and the voice
// derives the coefficients and lengths at prepare for its engine rate. Times are in seconds.
struct VKEnvelopeConfig
{
    // Which envelope value a live update changes on sounding voices.
    enum EnvType : int32_t
    {
        ReleaseAndPedalHold = 0
    };

    float attackCoefficient = 0.0f;
    float decayCoefficient = 0.0f;
    float sustainLevel = 0.0f;
    float releaseCoefficient = 0.0f;
    float fastReleaseCoefficient = 0.0f;
    float attackTime = 0.0f;
    float decayTime = 0.0f;
    float sustainDB = 0.0f;
    float releaseTime = 0.0f;
    float fastReleaseTime = 0.0f;
    uint64_t holdCounter = 0;
    uint64_t holdLength = 0;
    float holdTime = 0.0f;
    bool pedalHold = false;
    int32_t shape = 0;
    uint64_t attackLength = 0;
    uint64_t releaseLength = 0;
    uint64_t fastReleaseLength = 0;
    float attackCurvature = 2.0f;
};
