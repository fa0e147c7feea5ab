// SIGTERM and SIGINT ask the Standalone to quit through its message loop while a QuitOnSignals
// lives, and get their earlier actions back when it goes.

#include "plugin/StandaloneQuitSignals.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>
#include <iterator>
#include <memory>

namespace
{
volatile std::sig_atomic_t earlierActionRuns = 0;

void earlierAction (int)
{
    earlierActionRuns = earlierActionRuns + 1;
}

// The actions the signals had before a QuitOnSignals came: one that counts, for the test's life.
struct CountingEarlierActions
{
    static constexpr int signals[] = { SIGTERM, SIGINT };
    struct sigaction saved[std::size (signals)] {};

    CountingEarlierActions()
    {
        earlierActionRuns = 0;
        for (size_t i = 0; i < std::size (signals); ++i)
        {
            struct sigaction action {};
            action.sa_handler = earlierAction;
            sigemptyset (&action.sa_mask);
            ::sigaction (signals[i], &action, &saved[i]);
        }
    }
    ~CountingEarlierActions()
    {
        for (size_t i = 0; i < std::size (signals); ++i)
            ::sigaction (signals[i], &saved[i], nullptr);
    }
};

// Runs the message loop until `done` holds; false when it still does not after a long while, so
// that a request that never arrives fails the test instead of hanging it.
bool runLoopUntil (const std::function<bool()>& done)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 10000;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// Lets the loop deliver what is waiting: the pipe is read in the same pass as a posted message.
void runLoopOnce()
{
    auto arrived = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([arrived] { *arrived = true; });
    runLoopUntil ([arrived] { return *arrived; });
}

int openDescriptors()
{
    return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}
} // namespace

// One instance at a time is in charge. A second one made meanwhile takes no pipe and no signal,
// and when it goes the first still gets both; when the first goes the earlier actions are back.
TEST (StandaloneQuitSignals, ASecondInstanceLeavesTheFirstInCharge)
{
    const CountingEarlierActions earlier;
    int firstQuits = 0, secondQuits = 0;
    {
        const GrwStandalone::QuitOnSignals first ([&] { ++firstQuits; });
        const int descriptors = openDescriptors();
        {
            const GrwStandalone::QuitOnSignals second ([&] { ++secondQuits; });
            EXPECT_EQ (openDescriptors(), descriptors) << "the second instance made a pipe of its own";
            ::raise (SIGINT);
            EXPECT_TRUE (runLoopUntil ([&] { return firstQuits == 1; })) << "the first instance was not asked to quit";
        }
        EXPECT_EQ (openDescriptors(), descriptors);
        ::raise (SIGTERM);
        EXPECT_TRUE (runLoopUntil ([&] { return firstQuits == 2; })) << "the first instance lost the signal to the second";
        runLoopOnce();
        EXPECT_EQ (secondQuits, 0);
        EXPECT_EQ (earlierActionRuns, 0);
    }

    ::raise (SIGTERM);
    ::raise (SIGINT);
    EXPECT_EQ (earlierActionRuns, 2) << "the signals did not get their earlier actions back";
    runLoopOnce();
    EXPECT_EQ (firstQuits, 2);
}

// A handler already running when its instance goes may still write its request after that. The
// pipe it writes to stays open for the process, so the byte lands there and nowhere else, and an
// instance made later does not take that old request for its own.
TEST (StandaloneQuitSignals, ALateRequestNeitherLeaksNorQuitsALaterInstance)
{
    const CountingEarlierActions earlier;
    void (*handler) (int) = nullptr;
    const int descriptors = openDescriptors();
    {
        const GrwStandalone::QuitOnSignals instance ([] {});
        struct sigaction current {};
        ::sigaction (SIGTERM, nullptr, &current);
        handler = current.sa_handler;
    }
    ASSERT_NE (handler, earlierAction);
    handler (SIGTERM);

    int laterQuits = 0;
    for (int round = 0; round < 3; ++round)
    {
        const GrwStandalone::QuitOnSignals later ([&] { ++laterQuits; });
        runLoopOnce();
        EXPECT_EQ (laterQuits, round) << "an old request quit a later instance";
        ::raise (SIGTERM);
        EXPECT_TRUE (runLoopUntil ([&] { return laterQuits == round + 1; }));
    }
    // The process keeps at most the one pipe, however many instances came and went.
    EXPECT_LE (openDescriptors(), descriptors + 2);
    EXPECT_EQ (earlierActionRuns, 0);
}
