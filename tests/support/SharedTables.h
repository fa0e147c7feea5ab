#pragma once

#include <juce_core/juce_core.h>

// The triode tables of the dual-rectifier head take millions of solves to compute. Every test
// program of a build folder points its product home's table cache at one folder of the build
// (GRW_TEST_TABLE_DIR), so the first one computes them and the rest only read.
inline void shareTriodeTables (const juce::File& tableCache)
{
   #ifdef GRW_TEST_TABLE_DIR
    const juce::File shared (GRW_TEST_TABLE_DIR);
    if (! shared.createDirectory())
        return;
    tableCache.deleteRecursively();
    shared.createSymbolicLink (tableCache, true);
   #else
    juce::ignoreUnused (tableCache);
   #endif
}
