#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace grwtest
{
// Plucks of a low string every half second: decaying harmonics over a short noise burst,
// peaking at `peak`.
inline std::vector<float> plucks (double rate, double seconds, float peak)
{
    const int n = (int) (rate * seconds);
    std::vector<float> x ((size_t) n);
    uint32_t s = 99;
    float largest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const double t = std::fmod (i / rate, 0.5);
        double v = 0.0;
        for (int h = 1; h <= 12; ++h)
            v += std::sin (6.283185307179586 * 82.41 * h * (i / rate)) * std::exp (-t * (3.0 + h)) / h;
        s = s * 1664525u + 1013904223u;
        v += (t < 0.01 ? 0.5 * ((double) (s >> 8) / 8388608.0 - 1.0) : 0.0);
        x[(size_t) i] = (float) v;
        largest = std::max (largest, std::abs ((float) v));
    }
    for (auto& v : x)
        v *= peak / largest;
    return x;
}

} // namespace grwtest
