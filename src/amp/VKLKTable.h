#pragma once

#include <cstddef>
#include <vector>

// A curve sampled on a uniform grid, read with straight-line interpolation.
struct LKTable
{
    std::vector<double> values;
    double xStart = 0.0;
    double step = 1.0;
    double invStep = 1.0;

    // Inputs below xStart are never looked up by the models.
    double lookup (double x) const noexcept
    {
        const int n = (int) values.size();
        const double pos = (x - xStart) * invStep;
        if (! (pos >= 0.0))
            return values.empty() ? 0.0 : values.front();

        const int i = (int) pos;
        if (i < n - 1)
        {
            const double xi = xStart + i * step;
            return invStep * ((xi + step - x) * values[(std::size_t) i] + (x - xi) * values[(std::size_t) i + 1]);
        }
        return values.empty() ? 0.0 : values.back();
    }
};
