#pragma once

#include "amp/KernelSets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The amp's kernels run the widest forms the processor executes, as the C library reports them;
// ctest runs the kernel tests once more per narrower form, with those switched off through
// GLIBC_TUNABLES (tests/CMakeLists.txt, "KernelForms.*"). The run of the baseline forms records a
// digest of each output checked here (GRW_KERNEL_FORM_MODE=record), the other runs compare theirs
// with it (compare): every form must give the baseline's samples bit for bit. A run outside those
// (no GRW_KERNEL_FORM_DIGESTS) checks each kernel against its reference alone.
namespace kernelforms
{
// The features switched off through the C library's switch in this process's environment
// (GLIBC_TUNABLES=...:glibc.cpu.hwcaps=-AVX2,-AVX,...), read from the text itself.
inline std::set<std::string> featuresSwitchedOff()
{
    std::set<std::string> off;
    const char* tunables = std::getenv ("GLIBC_TUNABLES");
    if (tunables == nullptr)
        return off;
    const std::string hwcaps = "glibc.cpu.hwcaps=";
    std::istringstream items (tunables);
    for (std::string item; std::getline (items, item, ':');)
    {
        if (item.compare (0, hwcaps.size(), hwcaps) != 0)
            continue;
        std::istringstream names (item.substr (hwcaps.size()));
        for (std::string name; std::getline (names, name, ',');)
            if (name.size() > 1 && name[0] == '-')
                off.insert (name.substr (1));
    }
    return off;
}

// Whether the kernels may run their forms for `set` here: the processor has the instructions
// (asked of the processor directly) and none of them is switched off in the environment. Built
// without the x86 forms, only the baseline runs.
inline bool allowedHere (KernelSets::Set set)
{
    using KernelSets::Set;
    if (set == Set::baseline)
        return true;
#if GRW_X86_KERNELS
    const auto off = featuresSwitchedOff();
    const auto usable = [&off] (const char* feature, bool present) { return present && off.count (feature) == 0; };
    switch (set)
    {
        case Set::avx: return usable ("AVX", __builtin_cpu_supports ("avx"));
        case Set::avx2: return usable ("AVX2", __builtin_cpu_supports ("avx2"));
        case Set::avx512:
            return usable ("AVX512F", __builtin_cpu_supports ("avx512f")) && usable ("AVX512VL", __builtin_cpu_supports ("avx512vl"));
        case Set::baseline: break;
    }
#endif
    return false;
}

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

inline std::string digest (const std::vector<float>& samples)
{
    std::uint64_t h = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*> (samples.data());
    for (size_t i = 0; i < samples.size() * sizeof (float); ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    std::ostringstream text;
    text << std::hex << h << ':' << std::dec << samples.size();
    return text.str();
}

// `what` names the output; the names are unique across the kernel tests.
inline void sameInEveryForm (const std::string& what, const std::vector<float>& samples)
{
    const char* file = std::getenv ("GRW_KERNEL_FORM_DIGESTS");
    const char* mode = std::getenv ("GRW_KERNEL_FORM_MODE");
    if (file == nullptr || mode == nullptr)
        return;
    const char* form = std::getenv ("GRW_KERNEL_FORM");
    const auto ours = digest (samples);

    if (std::strcmp (mode, "record") == 0)
    {
        // The first output of the run starts the file afresh.
        static bool started = false;
        std::ofstream out (file, started ? std::ios::app : std::ios::trunc);
        started = true;
        out << what << '\t' << ours << '\n';
        ASSERT_TRUE (out.good()) << file;
        return;
    }

    static const std::map<std::string, std::string> recorded = [file] {
        std::map<std::string, std::string> digests;
        std::ifstream in (file);
        for (std::string line; std::getline (in, line);)
            if (const auto tab = line.find ('\t'); tab != std::string::npos)
                digests[line.substr (0, tab)] = line.substr (tab + 1);
        return digests;
    }();
    const auto it = recorded.find (what);
    ASSERT_NE (it, recorded.end()) << "the baseline run recorded no \"" << what << "\" in " << file;
    EXPECT_EQ (ours, it->second) << "\"" << what << "\" in the " << (form != nullptr ? form : "?")
                                  << " forms differs from the baseline forms";
}
} // namespace kernelforms
