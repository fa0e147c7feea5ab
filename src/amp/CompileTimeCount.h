#pragma once

#include <type_traits>
#include <utility>

// Calls fn (std::integral_constant<int, count>()) for a count known only at run time, so that
// loops over filter stages or coefficients can be unrolled with their state in registers.
// Counts from First to Last are dispatched; any other count calls nothing.
template <int First, int Last, typename Fn>
void withCompileTimeCount (int count, Fn&& fn)
{
    if constexpr (First <= Last)
    {
        if (count == First)
            fn (std::integral_constant<int, First>());
        else
            withCompileTimeCount<First + 1, Last> (count, std::forward<Fn> (fn));
    }
}
