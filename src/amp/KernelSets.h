#pragma once

// The instruction sets the amp's block kernels are built for. Every kernel has a baseline form
// (plain C++, with SSE2's two-lane doubles on x86-64) and some have wider ones; a kernel runs the
// widest of its forms that the processor executes, up to a ceiling that tests lower so that the
// narrower forms, the ones most processors run, are checked on any machine. Every form gives the
// baseline's samples bit for bit.

// The x86 forms are compiled where the compiler targets x86; GRW_PORTABLE_KERNELS leaves them out
// and builds the plain C++ forms alone, as for any other processor.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && ! defined(GRW_PORTABLE_KERNELS)
 #define GRW_X86_KERNELS 1
#endif

namespace KernelSets
{
enum class Set : int
{
    baseline,   // every processor
    avx,        // four-lane doubles: the band bank
    avx2,       // four-lane arithmetic on integers too: the curves, limiters, envelopes and band sums
    avx512      // AVX-512's larger register file: the biquad series and the band bank
};

constexpr Set everySet[] = { Set::baseline, Set::avx, Set::avx2, Set::avx512 };

const char* nameOf (Set set) noexcept;

// Whether this processor executes the forms of a set (and this build has them).
bool processorRuns (Set set) noexcept;

// Whether a kernel may run its form for a set: the processor runs it and the ceiling allows it.
bool use (Set set) noexcept;

// Holds the kernels to the sets up to `ceiling` (every set unless a test says otherwise): above
// the widest set the processor runs, they run that one. For tests and benchmarks, while no audio
// runs.
void setCeiling (Set ceiling) noexcept;
Set getCeiling() noexcept;
} // namespace KernelSets
