/*
 * Works out once per process which kernel instruction sets the processor runs, as a bit mask
 * indexed by Set. The functions use, widest and nameOf answer from that mask.
 */
#include "amp/KernelSets.h"

#if GRW_X86_KERNELS && defined(__has_include)
 #if __has_include(<sys/platform/x86.h>)
  #include <sys/platform/x86.h>
  #define GRW_C_LIBRARY_CPU_FEATURES 1
 #endif
#endif

namespace KernelSets
{
namespace
{
// One bit per Set value: baseline 1, avx 2, avx2 4, avx512 8.
unsigned bitOf (Set set) noexcept { return 1u << (unsigned) set; }

unsigned setsTheProcessorRuns() noexcept
{
    unsigned runs = bitOf (Set::baseline);
#if GRW_C_LIBRARY_CPU_FEATURES
    // Usable as the C library sees them: present, enabled by the system, and not switched off
    // through GLIBC_TUNABLES.
    if (CPU_FEATURE_ACTIVE (AVX))
        runs |= bitOf (Set::avx);
    if (CPU_FEATURE_ACTIVE (AVX2))
        runs |= bitOf (Set::avx2);
    // The AVX-512 forms need both the foundation and the vector-length extensions.
    if (CPU_FEATURE_ACTIVE (AVX512F) && CPU_FEATURE_ACTIVE (AVX512VL))
        runs |= bitOf (Set::avx512);
#elif GRW_X86_KERNELS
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
    // A function-local static, so the probe runs on the first call and concurrent first calls wait
    // for a single initialisation.
    static const unsigned runs = setsTheProcessorRuns();
    return runs;
}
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

bool use (Set set) noexcept
{
    return (runnable() & bitOf (set)) != 0;
}

Set widest() noexcept
{
    Set widest = Set::baseline;
    // everySet runs from narrowest to widest, so the last usable set wins; the baseline bit is
    // always set.
    for (const auto set : everySet)
        if (use (set))
            widest = set;
    return widest;
}
} // namespace KernelSets
