#include "amp/models/VKGuitarAmpHeads.h"
#include "amp/models/VKGuitarPedalModule.h"

#include "amp_bench_util.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace
{
// Each head voicing (Triple per channel and mode) and each pedal alone, at 48 kHz in blocks of
// 512, with denormals flushed as the audio callback has them. Reported per sample of the mono
// process ("ns_per_sample") with the two-channel cost per frame beside it ("ns_per_frame"), in
// CPU time of the benchmark's thread.
// Levels: -12 dBFS, 0 dBFS, and a tail decaying by 6 dB per block.
enum class Level { minus12, full, tail };

// This thread's CPU time: on a shared machine steadier than the time on the clock.
double threadCpuSeconds()
{
    timespec t {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

void benchHead (benchmark::State& state, std::function<std::unique_ptr<AmpProcessor>()> make, Level level)
{
    const juce::ScopedNoDenormals noDenormals;
    auto mono = make();
    auto stereo = make();
    mono->setSampleRate ((float) ampbench::sampleRate);
    stereo->setSampleRate ((float) ampbench::sampleRate);

    const float amplitude = level == Level::minus12 ? 0.25f : 1.0f;
    const auto source = ampbench::testSignal (ampbench::blockSize, amplitude / 1.3f);
    std::vector<float> x (source.size()), left (source.size()), right (source.size());
    float* ch[] = { left.data(), right.data() };
    const auto refill = [&] (float gain)
    {
        for (size_t i = 0; i < source.size(); ++i)
            x[i] = left[i] = right[i] = source[i] * gain;
    };

    // Past the selectors' hand-over and the start-up ramps.
    for (int block = 0; block < 100; ++block)
    {
        refill (1.0f);
        mono->process (ampbench::blockSize, x.data());
        stereo->process (ampbench::blockSize, ch);
    }

    float gain = 1.0f;
    double monoSeconds = 0.0, stereoSeconds = 0.0;
    for (auto _ : state)
    {
        if (level == Level::tail)
            gain = std::max (gain * 0.5f, 1.0e-30f);
        refill (gain);
        const double t0 = threadCpuSeconds();
        mono->process (ampbench::blockSize, x.data());
        const double t1 = threadCpuSeconds();
        stereo->process (ampbench::blockSize, ch);
        const double t2 = threadCpuSeconds();
        monoSeconds += t1 - t0;
        stereoSeconds += t2 - t1;
        benchmark::DoNotOptimize (x.data());
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
    const double samples = (double) state.iterations() * ampbench::blockSize;
    state.counters["ns_per_sample"] = 1.0e9 * monoSeconds / samples;
    state.counters["ns_per_frame"] = 1.0e9 * stereoSeconds / samples;
    state.counters["rtf_mono"] = samples / ampbench::sampleRate / std::max (monoSeconds, 1e-12);
}

std::unique_ptr<AmpProcessor> triple (int channel, int mode)
{
    auto t = std::make_unique<VKGuitarAmpTriple>();
    t->setParam (VKGuitarAmpTriple::TripleChannel, (float) channel);
    t->setParam (1 + 7 * channel, (float) mode);
    return t;
}

std::unique_ptr<AmpProcessor> pedal (int type)
{
    auto p = std::make_unique<VKGuitarPedalModule>();
    p->setPedalType (type);
    p->setEnabled (true);
    return p;
}

const bool headBenchmarksRegistered = []
{
    std::vector<std::pair<std::string, std::function<std::unique_ptr<AmpProcessor>()>>> heads = {
        { "Jazz_120", [] { auto h = std::make_unique<VKGuitarAmpJC120>(); h->setDistortion (5.0f); h->chorusSwitch.setEnabled (true); return std::unique_ptr<AmpProcessor> (std::move (h)); } },
        { "Lead_800", [] { return std::make_unique<VKGuitarAmpJCM800>(); } },
    };
    const char* const modeNames[3][3] = { { "Pushed", "Clean", "" }, { "Mod", "Vin", "Raw" }, { "Mod", "Vin", "Raw" } };
    for (int c = 0; c < 3; ++c)
        for (int m = 0; m < (c == 0 ? 2 : 3); ++m)
            heads.push_back ({ "Triple_ch" + std::to_string (c + 1) + "_" + modeNames[c][m], [c, m] { return triple (c, m); } });
    const char* const pedals[] = { "Deluxe", "Champ", "TS808", "BossHM2" };
    for (int p = 0; p < 4; ++p)
        heads.push_back ({ std::string ("Pedal_") + pedals[p], [p] { return pedal (p); } });

    for (const auto& [name, make] : heads)
        for (auto [level, label] : { std::pair { Level::minus12, "-12dBFS" }, { Level::full, "0dBFS" }, { Level::tail, "tail" } })
        {
            const auto full = "BM_AmpHead/" + name + "/" + label;
            benchmark::RegisterBenchmark (full.c_str(), [make = make, level = level] (benchmark::State& s) { benchHead (s, make, level); });
        }
    return true;
}();
} // namespace
