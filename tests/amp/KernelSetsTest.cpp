// The amp's kernel tests run under every instruction set the processor runs (KernelSetCases.h);
// the sets it does not run are named here, once.

#include "KernelSetCases.h"

#include <string>

namespace
{
TEST (KernelSets, ThisProcessorRunsEverySet)
{
    std::string missing;
    for (const auto s : KernelSets::everySet)
        if (! KernelSets::processorRuns (s))
            missing += std::string (missing.empty() ? "" : ", ") + KernelSets::nameOf (s);
    if (! missing.empty())
        GTEST_SKIP() << "this processor (or this build) does not run " << missing << ": those kernel forms are not tested here";
}
} // namespace
