#include "amp/BandFilterBank.h"

#include "amp/CompileTimeCount.h"
#include "amp/KernelSets.h"

#include <algorithm>

#if GRW_X86_KERNELS
 #include <immintrin.h>
 #define GRW_BAND_BANK_AVX 1
#endif

namespace BandFilterBank
{
namespace
{
// Where the one-pass forms may not run: each lane through its cascade alone, the later lanes
// first, so a lane's input is read whole before an earlier lane may write over it.
void processEachLaneAlone (const Lane* lanes, int numLanes, int numSamples) noexcept
{
    for (int k = numLanes - 1; k >= 0; --k)
    {
        const auto& lane = lanes[k];
        if (lane.output != lane.input)
            std::copy (lane.input, lane.input + numSamples, lane.output);
        lane.design->process (numSamples, lane.output, *lane.offset, lane.state);
    }
}
} // namespace

#if GRW_BAND_BANK_AVX
namespace
{
constexpr int laneChunk = 512;
} // namespace

// The kernels and their helper lambdas compile for AVX, and again for AVX-512's wider register
// file (the same four-lane arithmetic, no fused multiply-adds); only process() calls them, after
// checking the processor.
 #pragma GCC push_options
 #pragma GCC target("avx")
namespace avx
{
namespace
{
 #include "amp/BandFilterBankLanes.inc"
} // namespace
} // namespace avx
 #pragma GCC pop_options

 #pragma GCC push_options
 #pragma GCC target("avx512f,avx512vl")
 #pragma GCC optimize("fp-contract=off")
namespace avx512
{
namespace
{
 #include "amp/BandFilterBankLanes.inc"
} // namespace
} // namespace avx512
 #pragma GCC pop_options

bool isAvailable() noexcept
{
    return KernelSets::use (KernelSets::Set::avx);
}

void process (const Lane* lanes, int numLanes, int numStages, int numSamples) noexcept
{
    if (! isAvailable())
    {
        processEachLaneAlone (lanes, numLanes, numSamples);
        return;
    }
    const bool wide = KernelSets::use (KernelSets::Set::avx512);
    // A short group is filled up with a lane that writes into a scratch of its own.
    Dsp::DirectFormII spareState[6];
    double spareOffset = 1e-8;
    float spareOutput[laneChunk];

    const auto fill = [&] (Lane* group, int first)
    {
        for (int k = 0; k < 4; ++k)
        {
            if (first + k < numLanes)
            {
                group[k] = lanes[first + k];
                continue;
            }
            group[k] = lanes[first];
            group[k].state = spareState;
            group[k].offset = &spareOffset;
            group[k].output = spareOutput;
        }
    };
    const auto advance = [&] (const Lane* group, Lane* chunk, int count, int done)
    {
        for (int k = 0; k < count; ++k)
        {
            chunk[k] = group[k];
            chunk[k].input += done;
            chunk[k].output += chunk[k].output == spareOutput ? 0 : done;
        }
    };

    // Two groups of one stage each step together (every lane's input is read before any output
    // is written, so the order rule above holds too).
    if (numStages == 1 && numLanes > 4)
    {
        Lane pair[8];
        fill (pair, 0);
        fill (pair + 4, 4);
        for (int done = 0; done < numSamples; done += laneChunk)
        {
            const int n = std::min (laneChunk, numSamples - done);
            Lane chunk[8];
            advance (pair, chunk, 8, done);
            if (wide)
                avx512::runGroupsOneStage<2> (chunk, n);
            else
                avx::runGroupsOneStage<2> (chunk, n);
        }
        return;
    }

    for (int first = ((numLanes - 1) / 4) * 4; first >= 0; first -= 4)
    {
        // Two lanes of an even stage count fill a register's four lanes with their two halves.
        if (numLanes - first == 2 && numStages % 2 == 0)
        {
            if (wide)
                withCompileTimeCount<1, 3> (numStages / 2, [&] (auto half) { avx512::runTwoLanesFolded<2 * decltype (half)::value> (lanes + first, numSamples); });
            else
                withCompileTimeCount<1, 3> (numStages / 2, [&] (auto half) { avx::runTwoLanesFolded<2 * decltype (half)::value> (lanes + first, numSamples); });
            continue;
        }

        Lane group[4];
        fill (group, first);

        for (int done = 0; done < numSamples; done += laneChunk)
        {
            const int n = std::min (laneChunk, numSamples - done);
            Lane chunk[4];
            advance (group, chunk, 4, done);
            if (wide)
                withCompileTimeCount<1, 6> (numStages, [&] (auto stages) { avx512::runFourLanes<decltype (stages)::value> (chunk, n); });
            else
                withCompileTimeCount<1, 6> (numStages, [&] (auto stages) { avx::runFourLanes<decltype (stages)::value> (chunk, n); });
        }
    }
}
#else
bool isAvailable() noexcept
{
    return false;
}

void process (const Lane* lanes, int numLanes, int, int numSamples) noexcept
{
    processEachLaneAlone (lanes, numLanes, numSamples);
}
#endif
} // namespace BandFilterBank
