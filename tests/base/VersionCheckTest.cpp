/*
 * Tests VKUpdateChecker's update question with the network replaced. FakeServers supplies a
 * fetcher that answers per host and records each request, and the fixture installs it and clears
 * the cached answer around every test. The cases show that the primary host is asked first, and
 * the fallback host only when the primary gives no reply. They also show that the answer is kept
 * for the rest of the process, and that host names come from the product's info settings, with
 * built-in defaults behind them. The asynchronous form fetches on another thread and calls back on
 * the message thread.
 */
#include "base/VKProperty.h"
#include "base/VKUpdateChecker.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
const juce::String checkedProduct ("GRW");

// Stands in for the network: answers per host, records every request and the thread it ran on.
struct FakeServers
{
    // An empty optional stands for a host that cannot be reached; a present string is the reply
    // body.
    std::optional<juce::String> primaryReply, fallbackReply;
    std::mutex lock;
    std::vector<VKUpdateChecker::Request> requests;
    std::thread::id fetchThread;

    VKUpdateChecker::Fetcher fetcher()
    {
        return [this] (const VKUpdateChecker::Request& request) -> std::optional<juce::String> {
            // The fetch may run on a worker thread, so requests and fetchThread are written under
            // the lock.
            const std::lock_guard<std::mutex> sl (lock);
            requests.push_back (request);
            fetchThread = std::this_thread::get_id();
            // Only the default primary domain gets primaryReply; any other host, including a
            // primary renamed through settings, gets fallbackReply.
            return request.url.getDomain() == VKUpdateChecker::defaultPrimaryHost ? primaryReply : fallbackReply;
        };
    }
};

struct VersionCheckFixture : ::testing::Test
{
    void SetUp() override
    {
        // resetCache comes first because a cached answer from an earlier test would make
        // checkNeedUpdate skip the fetcher.
        VKUpdateChecker::resetCache();
        VKUpdateChecker::setFetcher (servers.fetcher());
    }

    void TearDown() override
    {
        // An empty fetcher is installed before servers goes away, since the installed lambda
        // captures this fixture's servers.
        VKUpdateChecker::setFetcher ({});
        VKUpdateChecker::resetCache();
        // The host-name test writes the primary host key into the GRW info settings; this puts the
        // default back for later tests.
        VKProperty::setKey ("info", checkedProduct, VKUpdateChecker::primaryHostKey, VKUpdateChecker::defaultPrimaryHost);
    }

    FakeServers servers;
};
} // namespace

TEST_F (VersionCheckFixture, AnswersFromTheReply)
{
    struct Case
    {
        std::optional<juce::String> primary, fallback;
        bool expected;
        size_t expectedRequests;
    };
    const std::optional<juce::String> down;
    // A reply of 3.5.0, an empty reply or Error means no update, and any other text means one. The
    // fallback is asked, making two requests, only when the primary is down; an empty primary
    // reply does not send the check on to the fallback.
    const Case cases[] = {
        { juce::String ("3.5.0"), down, false, 1 },
        { juce::String ("3.6.0"), down, true, 1 },
        { juce::String ("3.4.9"), down, true, 1 }, // any other text counts, older ones included
        { juce::String (""), down, false, 1 },
        { juce::String ("Error"), down, false, 1 },
        { down, juce::String ("4.0.0"), true, 2 },
        { down, juce::String ("3.5.0"), false, 2 },
        { down, down, false, 2 },
    };

    for (const auto& c : cases)
    {
        // Each case clears the cached answer so that its first call reaches the fake servers.
        VKUpdateChecker::resetCache();
        servers.requests.clear();
        servers.primaryReply = c.primary;
        servers.fallbackReply = c.fallback;
        const auto what = c.primary.value_or ("(down)") + " / " + c.fallback.value_or ("(down)");
        EXPECT_EQ (VKUpdateChecker::checkNeedUpdate(), c.expected) << what;
        EXPECT_EQ (servers.requests.size(), c.expectedRequests) << what;

        // Asked once per process: the second call never goes to the network.
        EXPECT_EQ (VKUpdateChecker::checkNeedUpdate(), c.expected) << what;
        EXPECT_EQ (servers.requests.size(), c.expectedRequests) << what;
    }
}

TEST_F (VersionCheckFixture, RequestsAreHttpsGetsOfCheckversionWithTheProductName)
{
    servers.primaryReply.reset();
    servers.fallbackReply.reset();
    VKUpdateChecker::checkNeedUpdate();
    // With both hosts down there are exactly two requests, primary then fallback, and the loop
    // below relies on that order by index.
    ASSERT_EQ (servers.requests.size(), 2u);

    const juce::String hosts[] = { VKUpdateChecker::defaultPrimaryHost, VKUpdateChecker::defaultFallbackHost };
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& r = servers.requests[i];
        EXPECT_EQ (r.url.toString (true), "https://" + hosts[i] + "/checkversion.php?zizadize=" + checkedProduct);
        EXPECT_EQ (r.url.getParameterNames(), juce::StringArray ("zizadize"));
        EXPECT_FALSE (r.url.isLocalFile());
        EXPECT_TRUE (r.url.getPostData().isEmpty());
        EXPECT_EQ (r.parameterHandling, juce::URL::ParameterHandling::inAddress); // GET, not POST
        // Each request carries a one-second connection timeout.
        EXPECT_EQ (r.connectionTimeoutMs, 1000);
    }
}

TEST_F (VersionCheckFixture, ServerNamesComeFromTheSettings)
{
    struct Case
    {
        const char* setting;
        const char* expectedHost;
    };
    // Only a host name is taken: anything that would change the request's path is refused.
    const Case cases[] = {
        { "versions.example.org", "versions.example.org" },
        { "  mirror-2.example.org ", "mirror-2.example.org" },
        { "evil.example.org/other.php?x=", VKUpdateChecker::defaultPrimaryHost },
        { "user@evil.example.org", VKUpdateChecker::defaultPrimaryHost },
        { "", VKUpdateChecker::defaultPrimaryHost },
        { "..", VKUpdateChecker::defaultPrimaryHost },
    };

    for (const auto& c : cases)
    {
        VKProperty::setKey ("info", checkedProduct, VKUpdateChecker::primaryHostKey, c.setting);
        // Surrounding blanks are trimmed. A value holding a slash, a query, a user part, nothing
        // at all or ".." gives the default host instead.
        EXPECT_EQ (VKUpdateChecker::getHost (VKUpdateChecker::primaryHostKey, VKUpdateChecker::defaultPrimaryHost),
                   c.expectedHost) << c.setting;
    }
    // An unset key gives the built-in default.
    EXPECT_EQ (VKUpdateChecker::getHost ("NoSuchHostKey", VKUpdateChecker::defaultFallbackHost),
               VKUpdateChecker::defaultFallbackHost);

    VKProperty::setKey ("info", checkedProduct, VKUpdateChecker::primaryHostKey, "versions.example.org");
    servers.primaryReply.reset();
    VKUpdateChecker::checkNeedUpdate();
    ASSERT_FALSE (servers.requests.empty());
    // The host read from settings is the first one asked.
    EXPECT_EQ (servers.requests.front().url.getDomain(), "versions.example.org");
}

TEST_F (VersionCheckFixture, AsyncQueryRunsOffTheMessageThreadAndAnswersOnIt)
{
    auto* mm = juce::MessageManager::getInstance();
    // The test must run on the message thread, because it pumps the dispatch loop itself to
    // deliver the callbacks.
    ASSERT_TRUE (mm->isThisTheMessageThread());
    servers.primaryReply = juce::String ("9.9.9");

    std::vector<bool> answers;
    bool answeredOnMessageThread = true;
    auto onAnswer = [&] (bool needUpdate) {
        answeredOnMessageThread = answeredOnMessageThread && mm->isThisTheMessageThread();
        answers.push_back (needUpdate);
    };

    // Two callers before the answer: one query, both answered, never synchronously.
    VKUpdateChecker::checkNeedUpdateAsync (onAnswer);
    VKUpdateChecker::checkNeedUpdateAsync (onAnswer);
    EXPECT_TRUE (answers.empty());
    // Callbacks arrive only while the dispatch loop runs, so it is pumped in 10 ms slices until
    // both have come.
    while (answers.size() < 2)
        mm->runDispatchLoopUntil (10);

    EXPECT_EQ (answers, (std::vector<bool> { true, true }));
    EXPECT_TRUE (answeredOnMessageThread);
    EXPECT_EQ (servers.requests.size(), 1u);
    // The fetch ran on a thread other than the test's, and the test's thread is the message
    // thread.
    EXPECT_NE (servers.fetchThread, std::this_thread::get_id());

    // A later caller gets the cached answer, still asynchronously.
    VKUpdateChecker::checkNeedUpdateAsync (onAnswer);
    // Right after the third call no callback has run yet, even though the answer is already
    // cached.
    EXPECT_EQ (answers.size(), 2u);
    while (answers.size() < 3)
        mm->runDispatchLoopUntil (10);
    EXPECT_EQ (answers.size(), 3u);
    EXPECT_EQ (servers.requests.size(), 1u);
}
