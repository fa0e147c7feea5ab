#pragma once

// The instruction sets the amp's block kernels are built for. Every kernel has a baseline form
// (plain C++, with SSE2's two-lane doubles on x86-64) and some have wider ones; a kernel runs the
// widest of its forms that the processor executes. Every form gives the baseline's samples bit
// for bit.
//
// Which sets the processor executes is what the C library reports usable, so its own switch
// chooses narrower forms from outside the program: GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F runs
// the AVX2 forms, -AVX512F,-AVX2 the AVX ones, -AVX512F,-AVX2,-AVX the baseline.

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

// Whether the kernels run their forms for a set: this build has them and the processor executes
// them. Read once per process.
bool use (Set set) noexcept;

// The widest set the kernels run.
Set widest() noexcept;
} // namespace KernelSets
