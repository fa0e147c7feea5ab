#pragma once

#include "amp/KernelSets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The amp's kernel tests run once per instruction set this processor runs, the kernels held to
// that set, so that the narrower forms are checked on a processor that would choose a wider one.
// KernelSets.ThisProcessorRunsEverySet names, once, the sets left out.
namespace kernelsets
{
inline std::vector<KernelSets::Set> setsRunHere (KernelSets::Set from = KernelSets::Set::baseline)
{
    std::vector<KernelSets::Set> sets;
    for (const auto s : KernelSets::everySet)
        if ((int) s >= (int) from && KernelSets::processorRuns (s))
            sets.push_back (s);
    return sets;
}

inline std::string testName (const testing::TestParamInfo<KernelSets::Set>& info)
{
    return KernelSets::nameOf (info.param);
}

// Holds the kernels to a set while it lives.
class ScopedCeiling
{
public:
    explicit ScopedCeiling (KernelSets::Set set) { KernelSets::setCeiling (set); }
    ~ScopedCeiling() { KernelSets::setCeiling (previous); }

private:
    const KernelSets::Set previous = KernelSets::getCeiling();
};

// A fixture whose tests run with the kernels held to the test's set.
class OnEverySet : public testing::TestWithParam<KernelSets::Set>
{
protected:
    void SetUp() override
    {
        // The set itself in use, nothing wider: otherwise the test would check another form.
        const auto set = GetParam();
        ASSERT_TRUE (KernelSets::use (set)) << KernelSets::nameOf (set);
        for (const auto wider : KernelSets::everySet)
            ASSERT_TRUE ((int) wider <= (int) set || ! KernelSets::use (wider)) << KernelSets::nameOf (wider);
    }

private:
    ScopedCeiling ceiling { GetParam() };
};

// Empty when both hold the same samples bit for bit, otherwise where they first differ.
inline std::string firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return "lengths " + std::to_string (a.size()) + " and " + std::to_string (b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return "sample " + std::to_string (i) + ": " + std::to_string (a[i]) + " against " + std::to_string (b[i]);
    return {};
}
} // namespace kernelsets
