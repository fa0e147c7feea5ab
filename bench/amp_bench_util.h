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

// Labels a benchmark with the widest kernel forms the run uses. The narrower forms report their
// own figures when the C library switches the wider ones off, e.g.
// GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F,-AVX512VL for AVX2 (src/amp/KernelSets.h).
inline void labelKernelForms (benchmark::State& state)
{
    state.SetLabel (KernelSets::nameOf (KernelSets::widest()));
}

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
