// The circuit-level head: ns per stereo sample of each channel and mode at 48 kHz with its tables
// loaded (silence, -12 and 0 dBFS plucks), with the share of samples each triode stage had to
// solve off its table; and what the first start (table export), a construction and a rebuild
// for a new rate cost.

#include "amp/models/VKGuitarAmpDouble.h"
#include "support/GuitarSignal.h"

#include "amp_bench_util.h"

#include <chrono>
#include <cmath>

namespace
{
// Whether the triode's last waves lie off its table (the sample was solved by Newton).
template <typename Stage>
bool offTable (Stage& stage)
{
    const auto& w = stage.triode->ascendingWaves;
    double current = 0.0;
    return ! stage.table.lookup (w[1], w[2], w[0], current);
}

void BM_DoubleHead (benchmark::State& state)
{
    ampbench::ensureHome();
    const int channel = (int) state.range (0) / 3, mode = (int) state.range (0) % 3;
    const float dbfs = (float) state.range (1);

    VKGuitarAmpDouble head;
    head.setSampleRate ((float) ampbench::sampleRate);
    head.setChannelIndex (channel);
    head.setMode (channel, mode);

    const int n = (int) ampbench::sampleRate;   // one second, played block by block
    const auto source = dbfs <= -100.0f ? std::vector<float> ((size_t) n, 0.0f) : grwtest::plucks (ampbench::sampleRate, 1.0, std::pow (10.0f, dbfs / 20.0f));
    std::vector<float> l (ampbench::blockSize), r (ampbench::blockSize);
    float* ch[] = { l.data(), r.data() };

    // Per triode stage of the playing channel, samples off the table over one pass.
    auto& c = head.getChannels();
    long offV1a = 0, offV2a = 0, samples = 0;
    for (int pos = 0; pos + ampbench::blockSize <= n; pos += ampbench::blockSize)
    {
        std::copy_n (source.begin() + pos, ampbench::blockSize, l.begin());
        std::copy_n (source.begin() + pos, ampbench::blockSize, r.begin());
        for (int k = 0; k < ampbench::blockSize; ++k)
        {
            float x[] = { l[(size_t) k] };
            float y[] = { r[(size_t) k] };
            float* one[] = { x, y };
            head.process (1, one);
            ++samples;
            if (channel == 0)
            {
                const bool clean = c.ch1->isClean();
                offV1a += clean ? offTable (*c.ch1->cleanChain.v1a[0]) : offTable (*c.ch1->pushedChain.v1a[0]);
                offV2a += clean ? offTable (*c.ch1->cleanChain.v2a[0]) : offTable (*c.ch1->pushedChain.v2a[0]);
            }
            else
            {
                auto& preamp = (channel == 1 ? static_cast<MesaDouble3CH::DualRectifierHighGain&> (*c.ch2) : *c.ch3).getPreamp();
                offV1a += offTable (*preamp.v1a[0]);
                offV2a += offTable (*preamp.v2a[0]);
            }
        }
    }

    long processed = 0;
    int pos = 0;
    for (auto _ : state)
    {
        std::copy_n (source.begin() + pos, ampbench::blockSize, l.begin());
        std::copy_n (source.begin() + pos, ampbench::blockSize, r.begin());
        head.process (ampbench::blockSize, ch);
        benchmark::DoNotOptimize (l.data());
        pos = (pos + ampbench::blockSize) % (n - ampbench::blockSize);
        processed += ampbench::blockSize;
    }
    state.counters["ns/sample"] = benchmark::Counter ((double) processed * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["rtf"] = benchmark::Counter ((double) processed / ampbench::sampleRate, benchmark::Counter::kIsRate);
    state.counters["V1a off-table %"] = 100.0 * (double) offV1a / (double) samples;
    state.counters["V2a off-table %"] = 100.0 * (double) offV2a / (double) samples;
}
// Argument 0: channel * 3 + mode; argument 1: input level in dBFS (-120: silence).
BENCHMARK (BM_DoubleHead)
    ->ArgsProduct ({ { 0, 1, 3, 4, 5, 6, 7, 8 }, { -120, -12, 0 } })
    ->Unit (benchmark::kMicrosecond);

// A construction with every table in the cache, and a rebuild for a new rate.
void BM_DoubleHeadConstruction (benchmark::State& state)
{
    ampbench::ensureHome();
    for (auto _ : state)
        benchmark::DoNotOptimize (std::make_unique<VKGuitarAmpDouble>());
}
BENCHMARK (BM_DoubleHeadConstruction)->Unit (benchmark::kMillisecond)->Iterations (5);

void BM_DoubleHeadRebuild (benchmark::State& state)
{
    ampbench::ensureHome();
    VKGuitarAmpDouble head;
    float rate = 48000.0f;
    for (auto _ : state)
    {
        head.setSampleRate (rate);
        rate = rate == 48000.0f ? 44100.0f : 48000.0f;
    }
}
BENCHMARK (BM_DoubleHeadRebuild)->Unit (benchmark::kMillisecond)->Iterations (6);

// The first start: all six table files computed into an empty cache.
void BM_DoubleHeadFirstStart (benchmark::State& state)
{
    for (auto _ : state)
    {
        GrwHeadless::ScopedTemporaryHome empty;
        benchmark::DoNotOptimize (std::make_unique<VKGuitarAmpDouble>());
    }
}
BENCHMARK (BM_DoubleHeadFirstStart)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
