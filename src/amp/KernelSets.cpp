#include "amp/KernelSets.h"

#include <atomic>

namespace KernelSets
{
namespace
{
unsigned bitOf (Set set) noexcept { return 1u << (unsigned) set; }

unsigned setsThisProcessorRuns() noexcept
{
    unsigned runs = bitOf (Set::baseline);
#if GRW_X86_KERNELS
    if (__builtin_cpu_supports ("avx"))
        runs |= bitOf (Set::avx);
    if (__builtin_cpu_supports ("avx2"))
        runs |= bitOf (Set::avx2);
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
        runs |= bitOf (Set::avx512);
#endif
    return runs;
}

unsigned runnable() noexcept
{
    static const unsigned runs = setsThisProcessorRuns();
    return runs;
}

std::atomic<int> ceilingSet { (int) Set::avx512 };
} // namespace

const char* nameOf (Set set) noexcept
{
    switch (set)
    {
        case Set::baseline: return "baseline";
        case Set::avx: return "avx";
        case Set::avx2: return "avx2";
        case Set::avx512: return "avx512";
    }
    return "unknown";
}

bool processorRuns (Set set) noexcept
{
    return (runnable() & bitOf (set)) != 0;
}

bool use (Set set) noexcept
{
    return (int) set <= ceilingSet.load (std::memory_order_relaxed) && processorRuns (set);
}

void setCeiling (Set ceiling) noexcept
{
    ceilingSet.store ((int) ceiling, std::memory_order_relaxed);
}

Set getCeiling() noexcept
{
    return (Set) ceilingSet.load (std::memory_order_relaxed);
}
} // namespace KernelSets
