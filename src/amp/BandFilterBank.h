#pragma once

#include "amp/Butterworth.h"

// Several Butterworth cascades of the same stage count run over one block in a single pass, four
// of them stepping together in each instruction where the processor has four-lane double
// arithmetic (AVX). Each lane is computed exactly as Dsp::Cascade::process computes it alone.
// The multi-band saturation stages split their input into bands this way.
namespace BandFilterBank
{
struct Lane
{
    const Dsp::Cascade* design = nullptr;
    Dsp::DirectFormII* state = nullptr;
    double* offset = nullptr;
    const float* input = nullptr;
    float* output = nullptr;
};

// Whether process() runs its one-pass forms here (the processor has AVX). Where it does not,
// process() filters each lane alone, as a caller would, and gains the caller nothing.
bool isAvailable() noexcept;

// At most 8 lanes, every design with numStages stages. A lane may write its output over another
// lane's input only if it comes before that lane in a group of four that runs later: lanes run
// in groups of four from the last group to the first, and within a group every lane reads
// sample i before any lane writes sample i.
void process (const Lane* lanes, int numLanes, int numStages, int numSamples) noexcept;
} // namespace BandFilterBank
