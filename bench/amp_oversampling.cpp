/*
 * Times VKOverSamplingProcessor at 48000 Hz on 512-sample blocks, mono and stereo, once around a
 * plain AmpProcessor (the wrapper's own cost) and once around a RovelModel.
 */
#include "amp/SwitchableNodes.h"
#include "amp/VKOverDriver.h"

#include "amp_bench_util.h"

namespace
{
void BM_OverSampling4xPassThroughMono (benchmark::State& state)
{
    // inner is declared before os, so it is destroyed after the wrapper that holds its address.
    AmpProcessor inner;
    VKOverSamplingProcessor os (&inner);
    os.setSampleRate (48000.0f);
    ampbench::runMono (state, [&] (float* x, int n) { os.process (n, x); });
}
BENCHMARK (BM_OverSampling4xPassThroughMono);

// Both channels, as the chain runs its heads.
void BM_OverSampling4xPassThroughStereo (benchmark::State& state)
{
    AmpProcessor inner;
    VKOverSamplingProcessor os (&inner);
    os.setSampleRate (48000.0f);
    ampbench::runStereo (state, [&] (float* const* ch, int n) { os.process (n, ch); });
}
BENCHMARK (BM_OverSampling4xPassThroughStereo);

void BM_OverSampling4xRovelMono (benchmark::State& state)
{
    RovelModel inner (1.0f);
    VKOverSamplingProcessor os (&inner);
    os.setSampleRate (48000.0f);
    ampbench::runMono (state, [&] (float* x, int n) { os.process (n, x); });
}
BENCHMARK (BM_OverSampling4xRovelMono);

void BM_OverSampling4xRovelStereo (benchmark::State& state)
{
    RovelModel inner (1.0f);
    VKOverSamplingProcessor os (&inner);
    os.setSampleRate (48000.0f);
    ampbench::runStereo (state, [&] (float* const* ch, int n) { os.process (n, ch); });
}
BENCHMARK (BM_OverSampling4xRovelStereo);
} // namespace
