#include "core/Headless.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test process runs under a product home of its own, with a message manager for the
// components and timers the engine creates.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    GrwHeadless::ScopedTemporaryHome home;
    if (! home.isValid())
    {
        std::fprintf (stderr, "cannot set up a product home: %s\n", home.getError().toRawUTF8());
        return 1;
    }
    return RUN_ALL_TESTS();
}
