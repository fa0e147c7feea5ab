#pragma once

#include "amp/CompileTimeCount.h"

#include <algorithm>
#include <type_traits>

// Calls fn (std::integral_constant<int, k>()) for k = First .. Last - 1 in order.
template <int First, int Last, typename Fn>
inline void stagePipelineEach (Fn&& fn) noexcept
{
    if constexpr (First < Last)
    {
        fn (std::integral_constant<int, First>());
        stagePipelineEach<First + 1, Last> (fn);
    }
}

// Runs N stages in series (a filter cascade, each stage with its own state) over a block, stage s
// taking sample t - s at step t: the stages of one step are independent of each other, so the
// processor overlaps them instead of waiting for each stage's output before the next stage of
// the same sample can start. Each stage still takes its samples in order with its own state, so
// every value is the one a sample-by-sample pass computes. `input (i)` is called once per sample,
// in order; `stage (s, x)` runs stage s on x; `output (i, y)` takes the last stage's result for
// sample i.
template <int N, typename Value, int Skew = 1, typename Input, typename Stage, typename Output>
inline void runStagesPipelined (int numSamples, Input&& input, Stage&& stage, Output&& output) noexcept
{
    static_assert (Skew >= 1 && Skew <= 8, "a small skew");
    // With a skew above one, stage s takes sample t - s * Skew at step t: a stage's input was made
    // Skew steps before, long enough for it to be ready when the stage wants it, so the
    // processor is not left waiting on the chain through all stages. pending[s][t % Skew] holds
    // what stage s - 1 gave for stage s.
    Value pending[N][Skew] {};
    const auto step = [&] (int t, auto atEdge, auto slotConstant) noexcept
    {
        constexpr int slot = decltype (slotConstant)::value;
#pragma GCC unroll 8
        for (int s = N - 1; s >= 0; --s)
        {
            const int i = t - s * Skew;
            if constexpr (decltype (atEdge)::value)
                if (i < 0 || i >= numSamples)
                    continue;
            const Value y = stage (s, s == 0 ? input (i) : pending[s][slot]);
            if (s == N - 1)
                output (i, y);
            else
                pending[s + 1][slot] = y;
        }
    };
    const auto edgeStep = [&] (int t) noexcept
    {
        withCompileTimeCount<0, Skew - 1> (t % Skew, [&] (auto slot) { step (t, std::true_type(), slot); });
    };

    // The first and last (N - 1) Skew steps run only the stages that have a sample.
    const int steps = numSamples + (N - 1) * Skew;
    int t = 0;
    for (; t < std::min ((N - 1) * Skew, steps); ++t)
        edgeStep (t);
    // Steps in turns of Skew from a multiple of Skew, so each step's slot is known.
    for (; t + Skew <= numSamples; t += Skew)
        stagePipelineEach<0, Skew> ([&] (auto k) { step (t + decltype (k)::value, std::false_type(), k); });
    for (; t < steps; ++t)
        edgeStep (t);
}
