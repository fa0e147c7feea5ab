#pragma once

#include "amp/KernelSets.h"
#include "base/LocalAppInfo.h"
#include "plugin/Headless.h"
#include "support/SharedTables.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Blocks of 512 samples at 48 kHz. "rtf" is seconds of audio processed per second of CPU.
namespace ampbench
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

// Benchmarks run under a product home of their own whose table cache is the tests' one; made once
// per process, before the first head or processor.
inline void ensureHome()
{
    struct Home
    {
        Home() { shareTriodeTables (juce::File (LocalAppInfo::getInstance().getTableCachePath())); }
        GrwHeadless::ScopedTemporaryHome home;
    };
    static Home h;
}

// Holds the amp's kernels to the instruction set given as the benchmark's argument `arg` (a
// KernelSets::Set) while it lives, so that each set's forms report their own figures; a set the
// processor does not run is skipped.
class KernelSetArgument
{
public:
    KernelSetArgument (benchmark::State& state, int arg)
    {
        const auto set = (KernelSets::Set) state.range (arg);
        state.SetLabel (KernelSets::nameOf (set));
        if (! KernelSets::processorRuns (set))
            state.SkipWithError ("this processor does not run these kernels");
        KernelSets::setCeiling (set);
    }
    ~KernelSetArgument() { KernelSets::setCeiling (previous); }

private:
    const KernelSets::Set previous = KernelSets::getCeiling();
};

inline std::vector<float> testSignal (int n, float amplitude = 0.8f)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * (float) (std::sin (0.0577 * i) + 0.3 * std::sin (0.91 * i));
    return x;
}

// Runs `process (float* const* channels, int n)` on fresh copies of a test block per iteration.
template <typename Fn>
void runStereo (benchmark::State& state, Fn&& process, float amplitude = 0.8f)
{
    const auto source = testSignal (blockSize, amplitude);
    auto left = source, right = source;
    float* ch[] = { left.data(), right.data() };

    for (auto _ : state)
    {
        left = source;
        right = source;
        process (ch, blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
}

template <typename Fn>
void runMono (benchmark::State& state, Fn&& process, float amplitude = 0.8f)
{
    const auto source = testSignal (blockSize, amplitude);
    auto x = source;

    for (auto _ : state)
    {
        x = source;
        process (x.data(), blockSize);
        benchmark::DoNotOptimize (x.data());
        benchmark::ClobberMemory();
    }
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace ampbench
