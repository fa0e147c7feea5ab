// Which kernel forms a run uses: the widest the processor executes, narrowed from outside through
// the C library's switch (GLIBC_TUNABLES), as ctest's "KernelForms.*" runs narrow them. A switch
// that no longer took effect would leave those runs checking the widest forms again.

#include "KernelForms.h"
#include "amp/KernelSets.h"

#include <cstdlib>
#include <cstring>

namespace
{
// The widest set the processor itself has, asked of the processor directly (the C library's
// switch does not reach this question).
KernelSets::Set widestTheProcessorHas()
{
    auto widest = KernelSets::Set::baseline;
#if GRW_X86_KERNELS
    if (__builtin_cpu_supports ("avx"))
        widest = KernelSets::Set::avx;
    if (__builtin_cpu_supports ("avx2"))
        widest = KernelSets::Set::avx2;
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
        widest = KernelSets::Set::avx512;
#endif
    return widest;
}

TEST (KernelForms, ARunUsesTheWidestFormsItIsAllowed)
{
    auto expected = widestTheProcessorHas();
    if (const char* form = std::getenv ("GRW_KERNEL_FORM"))
    {
        bool known = false;
        for (const auto set : KernelSets::everySet)
            if (std::strcmp (form, KernelSets::nameOf (set)) == 0)
            {
                known = true;
                expected = std::min (expected, set);
            }
        ASSERT_TRUE (known) << form;
    }
    EXPECT_STREQ (KernelSets::nameOf (KernelSets::widest()), KernelSets::nameOf (expected));
    for (const auto set : KernelSets::everySet)
        EXPECT_EQ (KernelSets::use (set), set <= expected) << KernelSets::nameOf (set);
}
} // namespace
