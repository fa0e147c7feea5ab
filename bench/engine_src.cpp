// Cost of the rate-conversion stages per second of host audio, for every planned host rate.
// "rtf" is seconds of host audio produced per second of CPU.

#include "engine/WavSRC.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

static void BM_RateConversion (benchmark::State& state)
{
    const int hostRate = (int) state.range (0);
    WavSRC src (hostRate);
    constexpr int hostBlock = 1024;
    std::vector<float> inL (2048), inR (2048), outL (hostBlock), outR (hostBlock);
    for (size_t i = 0; i < inL.size(); ++i)
        inL[i] = inR[i] = 0.5f * (float) std::sin (0.05 * (double) i);
    const float* in[2] = { inL.data(), inR.data() };
    float* out[2] = { outL.data(), outR.data() };

    for (auto _ : state)
    {
        const int engineFrames = src.computeCounts (hostBlock, true);
        if (src.getNumStages() > 0)
            src.process (in, 2, engineFrames, out);
        benchmark::DoNotOptimize (outL.data());
        benchmark::ClobberMemory();
    }
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * hostBlock / hostRate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_RateConversion)->Arg (32000)->Arg (64000)->Arg (88200)->Arg (96000)->Arg (176400)->Arg (192000);
