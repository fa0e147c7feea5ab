// Which kernel forms a run uses: the widest the processor executes, narrowed from outside through
// the C library's switch (GLIBC_TUNABLES), as ctest's "KernelForms.*" runs narrow them and as a
// processor without the wider sets reports itself. A switch that no longer took effect would leave
// those runs checking the widest forms again; forms chosen past what the processor reports would
// stop the program on such a machine.

#include "KernelForms.h"
#include "amp/KernelSets.h"

#include <cstdlib>
#include <cstring>

namespace
{
TEST (KernelForms, ARunUsesTheWidestFormsItIsAllowed)
{
    // The form ctest's run is for, if any: no set above it may run.
    auto ceiling = KernelSets::Set::avx512;
    if (const char* form = std::getenv ("GRW_KERNEL_FORM"))
    {
        bool known = false;
        for (const auto set : KernelSets::everySet)
            if (std::strcmp (form, KernelSets::nameOf (set)) == 0)
            {
                known = true;
                ceiling = set;
            }
        ASSERT_TRUE (known) << form;
    }

    auto expected = KernelSets::Set::baseline;
    for (const auto set : KernelSets::everySet)
    {
        const bool allowed = kernelforms::allowedHere (set) && set <= ceiling;
        EXPECT_EQ (KernelSets::use (set), allowed) << KernelSets::nameOf (set);
        if (allowed)
            expected = set;
    }
    EXPECT_STREQ (KernelSets::nameOf (KernelSets::widest()), KernelSets::nameOf (expected));
}
} // namespace
