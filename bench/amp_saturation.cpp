/*
 * Times each saturation model alone on mono blocks, and a two-band MultiBandDist built from two
 * CMModelARSmooth models. benchModelMono passes its extra arguments to the model's constructor, so
 * each one-line function fixes one model's settings.
 */
#include "amp/VKOverDriver.h"

#include "amp_bench_util.h"

namespace
{
template <typename Model, typename... Args>
void benchModelMono (benchmark::State& state, Args... args)
{
    Model m (args...);
    m.setSampleRate (48000.0f);
    // Amplitude 1.5 instead of 0.8: the test signal peaks near 1.5 × 1.3 = 1.95.
    ampbench::runMono (state, [&] (float* x, int n) { m.process (n, x); }, 1.5f);
}

void BM_CMModelMono (benchmark::State& s) { benchModelMono<CMModel> (s, -9.0f, 0.0f); }
void BM_CMModelARSmoothMono (benchmark::State& s) { benchModelMono<CMModelARSmooth> (s, -3.0f, 0.1f, 0.2f, 15000.0f, false, 0.0f); }
void BM_CMHKModelMono (benchmark::State& s) { benchModelMono<CMHKModel> (s, -9.0f); }
void BM_CMHKModelARSmoothMono (benchmark::State& s) { benchModelMono<CMHKModelARSmooth> (s, -18.0f, 0.01f, 0.1f, true, 3000.0f); }
void BM_RovelModelMono (benchmark::State& s) { benchModelMono<RovelModel> (s, 1.0f); }
void BM_ANModelMono (benchmark::State& s) { benchModelMono<ANModel> (s); }
BENCHMARK (BM_CMModelMono);
BENCHMARK (BM_CMModelARSmoothMono);
BENCHMARK (BM_CMHKModelMono);
BENCHMARK (BM_CMHKModelARSmoothMono);
BENCHMARK (BM_RovelModelMono);
BENCHMARK (BM_ANModelMono);

// The two-band split the amp chain's own heads use.
void BM_MultiBandDistTwoBandsMono (benchmark::State& state)
{
    ampbench::labelKernelForms (state);
    // low and high are declared before m, so they outlive the MultiBandDist that keeps their
    // addresses.
    CMModelARSmooth low (-6.0f, 0.12f, 1.2f, 3000.0f), high (-6.0f, 0.15f, 1.5f, 9000.0f);
    MultiBandDist m;
    // The band edges meet at 750, so the two bands adjoin with no gap.
    m.addBandCompressor (&low, 20.0f, 750.0f);
    m.addBandCompressor (&high, 750.0f, 20000.0f);
    m.setSampleRate (48000.0f);
    ampbench::runMono (state, [&] (float* x, int n) { m.process (n, x); }, 1.5f);
}
BENCHMARK (BM_MultiBandDistTwoBandsMono);
} // namespace
