#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// The real Guitar Pro files of the collection kept beside the project (GRW_FIXTURES_DIR). A clone
// alone has none: ctest leaves the tests that read it out (tests/CMakeLists.txt), and a test
// program run directly skips them, naming the folder they looked in.
namespace GuitarProCollection
{
inline juce::File folder()
{
    return juce::File (GRW_FIXTURES_DIR).getChildFile ("guitarpro");
}
} // namespace GuitarProCollection

// Ends the test (or the fixture's SetUp, and with it the test) as skipped when the collection is
// not there.
#define GRW_SKIP_WITHOUT_GUITAR_PRO_COLLECTION()                                                                      \
    if (! GuitarProCollection::folder().isDirectory())                                                                \
    GTEST_SKIP() << "no Guitar Pro collection in " << GuitarProCollection::folder().getFullPathName()                 \
                 << " (GRW_FIXTURES_DIR names the folder that holds its guitarpro folder)"
