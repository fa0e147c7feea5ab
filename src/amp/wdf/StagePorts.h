#pragma once

#include "amp/wdf/TriodeTableCache.h"

#include <array>

// Port resistances (grid, cathode, plate) the six triode stages of the dual-rectifier head show
// their triode at 44100 Hz, the rate their tables are computed at, from the stages' element values.
// The head's table preparation, the tests and the benchmarks of the tables build the stages'
// solvers from them.
namespace StagePorts
{
inline double series (double a, double b) { return a + b; }
inline double parallel (double a, double b) { return a * b / (a + b); }

struct Ports
{
    const TriodeTableCache::FileSpec* table;
    std::array<double, 3> resistances;
};

inline std::array<Ports, 6> all (double sampleRate = 44100.0)
{
    // The channel-1 stages divide the period in single precision for their own capacitors.
    const double Tf = (double) (1.0f / (float) sampleRate);
    const double T = 1.0 / sampleRate;
    const auto cap = [] (double C, double period) { return period / (2.0 * C); };

    // The channel-1 tone stack, whose impedances and capacitors take the double-precision period.
    const auto toneStack = [&] (bool clean)
    {
        const double R = 125000.0, C1 = 1e-7, C2 = 4.7e-8, C = C1 + C2;
        const double za = series (cap (C, T), parallel (cap (-C, T), R * (-C1 * C2 / (C * C))));
        const double zb = parallel (cap (C1, T), R * (C2 / C));
        const double zc = parallel (cap (C2, T), R * (C1 / C));
        const double first = clean ? parallel (series (10e6, cap (2e-9, T)), cap (2.5e-10, T)) : cap (2.25e-9, T);
        return series (parallel (series (150000.0, za), series (first, series (250000.0, zb))), series (zc, 12500.0));
    };

    const double ch1V1aCathode = parallel (1800.0, series (100.0, cap (1e-6, Tf)));
    const auto ch1V1aPlate = [&] (bool clean) { return parallel (parallel (toneStack (clean), cap (1e-9, Tf)), 200000.0); };

    const double ch1V2aCathode = parallel (parallel (series (100.0, cap (1e-6, Tf)), cap (1.5e-5, Tf)), 1800.0);
    const double ppNext = parallel (330000.0, cap (4.7e-11, Tf));
    const double ch1V2aCleanPlate = parallel (100000.0, series (cap (4.7e-8, Tf),
        series (parallel (3.3e6, cap (3.9e-11, Tf)), parallel (series (cap (2e-9, Tf), 20e6), ppNext))));
    const double ch1V2aPushedPlate = parallel (100000.0, series (cap (4.7e-8, Tf),
        parallel (20e6, series (parallel (3.3e6, cap (2.039e-9, Tf)), ppNext))));

    const double ch3Cathode = parallel (1800.0, series (100.0, cap (1e-6, T)));
    const double ro = (double) (0.9f * 250000.0f);
    const double ch3V1aPlate = parallel (220000.0, series (parallel (2.2e6, series (parallel (cap (2.082e-9, T), 519400.0),
        series (parallel (250000.0 - ro, cap (1e-9, T)), parallel (series (475000.0, cap (20e-12, T)), ro)))), cap (20e-9, T)));
    const double ch3V2aPlate = parallel (100000.0, series (1475000.0, cap (20e-9, T)));

    using namespace TriodeTableCache;
    return { {
        { &ch1V1aClean(), { 1.0, ch1V1aCathode, ch1V1aPlate (true) } },
        { &ch1V1aPushed(), { 1.0, ch1V1aCathode, ch1V1aPlate (false) } },
        { &ch1V2aClean(), { 475000.0, ch1V2aCathode, ch1V2aCleanPlate } },
        { &ch1V2aPushed(), { 475000.0, ch1V2aCathode, ch1V2aPushedPlate } },
        { &ch3V1aNonRaw(), { 10000.0, ch3Cathode, ch3V1aPlate } },
        { &ch3V2a(), { 10.0, ch3Cathode, ch3V2aPlate } },
    } };
}
} // namespace StagePorts
