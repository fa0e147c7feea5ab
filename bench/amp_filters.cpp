/*
 * Times the amp chain's filter classes on 512-sample blocks through runMono and runStereo: one
 * peak biquad, Butterworth low- and band-passes, a low-pass redesigned on every block, the
 * band-filter bank over 2 to 8 lanes, and peak biquads in series. Each filter is built and set up
 * once before the timed loop. Only the gliding case also pays a redesign inside the loop.
 */
#include "amp/BandFilterBank.h"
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
    // The filter is created at 44100 and set to 48000 afterwards; the last argument comes from the
    // registered Arg, 2 or 6.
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
    // The first two parameters must be set before the first applyParams, which the loop then calls
    // again with only the third changed.
    p[0] = 48000.0;
    p[1] = 6;
    f.applyParams (p);
    // Because k is incremented before the test, calls alternate 1000, 3000, 1000, and so on, so
    // every applyParams gets a changed value.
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

// A multi-band stage's split: Arg lanes (bands times channels) of six-stage band-passes in one
// pass over a block; rtf counts blocks, not lanes.
void BM_BandFilterBank (benchmark::State& state)
{
    ampbench::labelKernelForms (state);
    const int numLanes = (int) state.range (0);
    // The designs sit behind unique_ptr, so the design, stage and offset pointers stored in lanes
    // stay valid when the vector grows.
    std::vector<std::unique_ptr<Dsp::BandPass6>> designs;
    std::vector<std::vector<float>> outputs;
    std::vector<BandFilterBank::Lane> lanes;
    const auto input = ampbench::testSignal (ampbench::blockSize);
    for (int k = 0; k < numLanes; ++k)
    {
        designs.push_back (std::make_unique<Dsp::BandPass6>());
        auto p = designs.back()->getDefaultParams();
        p[0] = 2 * ampbench::sampleRate;
        p[1] = 6;
        // Lanes come in pairs: k = 0 and 1 get 300 and 200, k = 2 and 3 get 600 and 400, and the
        // pair's members use state 0 and 1.
        p[2] = 300.0 * (k / 2 + 1);
        p[3] = 200.0 * (k / 2 + 1);
        designs.back()->applyParams (p);
        outputs.emplace_back ((size_t) ampbench::blockSize);
        auto& st = designs.back()->getState (k % 2);
        lanes.push_back ({ &designs.back()->getCurrentDesign(), st.stages, &st.offset, input.data(), outputs.back().data() });
    }
    // The channel pointers are ignored. Every lane reads the same unchanging input and writes its
    // own output.
    ampbench::runStereo (state, [&] (float* const*, int n) { BandFilterBank::process (lanes.data(), numLanes, 6, n); });
}
BENCHMARK (BM_BandFilterBank)->Arg (2)->Arg (4)->Arg (6)->Arg (8);

// Arg cookbook filters in series on a stereo block, as a head's equaliser runs them.
void BM_BiquadsInSeriesStereo (benchmark::State& state)
{
    ampbench::labelKernelForms (state);
    const int count = (int) state.range (0);
    std::vector<std::unique_ptr<BiquadFilter>> filters;
    std::vector<BiquadFilter*> run;
    for (int k = 0; k < count; ++k)
    {
        filters.push_back (std::make_unique<BiquadFilter> (2));
        // Peaks sit at 150 Hz steps, so five filters give 150, 300, 450, 600 and 750 Hz.
        filters.back()->prepare (RBJPeak, 48000.0f, 150.0f * (float) (k + 1), 0.7f, 3.0f);
        run.push_back (filters.back().get());
    }
    ampbench::runStereo (state, [&] (float* const* ch, int n) { BiquadFilter::processInSeries (run.data(), count, n, ch); });
}
BENCHMARK (BM_BiquadsInSeriesStereo)->Arg (1)->Arg (4)->Arg (5);
} // namespace
