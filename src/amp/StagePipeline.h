#pragma once

#include <algorithm>
#include <type_traits>

// Runs N stages in series (a filter cascade, each stage with its own state) over a block, stage s
// taking sample t - s at step t: the stages of one step are independent of each other, so the
// processor overlaps them instead of waiting for each stage's output before the next stage of
// the same sample can start. Each stage still takes its samples in order with its own state, so
// every value is the one a sample-by-sample pass computes. `input (i)` is called once per sample,
// in order; `stage (s, x)` runs stage s on x; `output (i, y)` takes the last stage's result for
// sample i.
template <int N, typename Value, typename Input, typename Stage, typename Output>
inline void runStagesPipelined (int numSamples, Input&& input, Stage&& stage, Output&& output) noexcept
{
    Value pending[N] {};
    const auto step = [&] (int t, auto atEdge) noexcept
    {
#pragma GCC unroll 8
        for (int s = N - 1; s >= 0; --s)
        {
            const int i = t - s;
            if constexpr (decltype (atEdge)::value)
                if (i < 0 || i >= numSamples)
                    continue;
            const Value y = stage (s, s == 0 ? input (i) : pending[s]);
            if (s == N - 1)
                output (i, y);
            else
                pending[s + 1] = y;
        }
    };

    // The first and last N - 1 steps run only the stages that have a sample.
    const int steps = numSamples + N - 1;
    int t = 0;
    for (; t < std::min (N - 1, steps); ++t)
        step (t, std::true_type());
    for (; t < numSamples; ++t)
        step (t, std::false_type());
    for (; t < steps; ++t)
        step (t, std::true_type());
}
