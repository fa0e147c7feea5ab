#pragma once

#include "amp/AmpProcessor.h"
#include "support/GuitarSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <functional>
#include <vector>

namespace amptest
{
constexpr double twoPi = 6.283185307179586;

inline std::vector<float> sine (double freq, double rate, int n, double amplitude = 1.0)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (twoPi * freq * i / rate));
    return x;
}

using grwtest::plucks;

inline double rms (const float* x, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += (double) x[i] * x[i];
    return std::sqrt (s / n);
}

// Steady-state gain in dB of a mono processor on a sine: the first `settle` samples are skipped.
inline double sineGainDb (const std::function<void (float*, int)>& process, double freq, double rate,
                          int total = 32768, int settle = 16384, int block = 512)
{
    auto x = sine (freq, rate, total);
    auto ref = x;
    for (int pos = 0; pos < total; pos += block)
        process (x.data() + pos, std::min (block, total - pos));
    return 20.0 * std::log10 (rms (x.data() + settle, total - settle) / rms (ref.data() + settle, total - settle));
}

// The dB a gain block is heading for.
inline float db (VKAmpGain& g) { return vkGainToDb (g.getTarget()); }

// Turns the volume, bass, middle, treble and master knobs of a head, in that order.
template <typename Head>
void turnKnobs (Head& amp, float volume, float bass, float mid, float treble, float master)
{
    amp.volume.setValue (volume);
    amp.bass.setValue (bass);
    amp.middle.setValue (mid);
    amp.treble.setValue (treble);
    amp.master.setValue (master);
}

// One knob setting and what the blocks it drives must show.
struct Expect
{
    const char* what;
    std::function<float()> actual;
    float expected;
};

inline void check (const char* setting, const std::vector<Expect>& expectations, float tolerance = 0.01f)
{
    for (const auto& e : expectations)
        EXPECT_NEAR (e.actual(), e.expected, std::max (tolerance, std::abs (e.expected) * 1e-4f)) << setting << ": " << e.what;
}
} // namespace amptest
