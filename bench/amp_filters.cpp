#include "amp/DspFilter.h"
#include "amp/VKAmpFilter.h"
#include "amp/VKRBJBiquad.h"

#include "amp_bench_util.h"

namespace
{
void BM_BiquadPeakMono (benchmark::State& state)
{
    BiquadFilter f (2);
    f.prepare (RBJPeak, 48000.0f, 1000.0f, 1.0f, 6.0f);
    ampbench::runMono (state, [&] (float* x, int n) { f.processMono (n, x); });
}
BENCHMARK (BM_BiquadPeakMono);

void BM_ButterworthLowPassMono (benchmark::State& state)
{
    VKAmpFilter f;
    f.createLPF (44100.0f, 2000.0f, 0.0f, (int) state.range (0));
    f.setSampleRate (48000.0f);
    ampbench::runMono (state, [&] (float* x, int n) { f.process (n, x); });
}
BENCHMARK (BM_ButterworthLowPassMono)->Arg (2)->Arg (6);

// A knob glide: one full redesign per sample for 2048 samples.
void BM_ButterworthLowPassGlidingMono (benchmark::State& state)
{
    Dsp::SmoothedFilterDesign<Dsp::Butterworth::Design::LowPass<6>, 2, Dsp::DirectFormII> f;
    auto p = f.getDefaultParams();
    p[0] = 48000.0;
    p[1] = 6;
    f.applyParams (p);
    int k = 0;
    ampbench::runMono (state, [&] (float* x, int n) {
        p[2] = (++k % 2) ? 1000.0 : 3000.0;
        f.applyParams (p);
        f.processMono (n, x);
    });
}
BENCHMARK (BM_ButterworthLowPassGlidingMono);

void BM_ButterworthBandPassStereo (benchmark::State& state)
{
    VKAmpFilter f;
    f.createBPF (44100.0f, 200.0f, 3000.0f, 6);
    f.setSampleRate (48000.0f);
    ampbench::runStereo (state, [&] (float* const* ch, int n) { f.process (n, ch); });
}
BENCHMARK (BM_ButterworthBandPassStereo);
} // namespace
