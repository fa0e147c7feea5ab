#include "base/VKUpdateChecker.h"

#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"

#include <juce_events/juce_events.h>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
struct CheckerState
{
    std::mutex lock;
    bool asked = false;
    bool answered = false;
    bool answer = false;
    bool replied = false;
    std::vector<std::function<void (bool)>> waiting;
    VKUpdateChecker::Fetcher fetcher;
    // The running (or finished, not yet joined) query. Joined rather than detached: a detached
    // query could still be posting its answer while the framework shuts down or the library is
    // unloaded.
    std::thread worker;
    bool joinerRegistered = false;
};

// Never destroyed: a query still running when the process ends must not find it gone.
CheckerState& state()
{
    static auto* s = new CheckerState();
    return *s;
}

std::optional<juce::String> fetchFromNetwork (const VKUpdateChecker::Request& request)
{
    auto stream = request.url.createInputStream (juce::URL::InputStreamOptions (request.parameterHandling)
                                                     .withConnectionTimeoutMs (request.connectionTimeoutMs));
    if (stream == nullptr)
        return std::nullopt;
    return stream->readEntireStreamAsString();
}

// A host name only: anything else in the setting could redirect the request to another path.
bool isPlainHostName (const juce::String& host)
{
    return host.isNotEmpty() && host.length() <= 253
           && host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-")
           && ! host.startsWithChar ('.') && ! host.startsWithChar ('-') && ! host.contains ("..");
}

void joinWorker()
{
    std::thread worker;
    {
        const std::lock_guard<std::mutex> sl (state().lock);
        worker = std::move (state().worker);
    }
    if (! worker.joinable())
        return;
    if (worker.get_id() == std::this_thread::get_id())
        worker.detach(); // only reached if a callback ran on the query's own thread
    else
        worker.join();
}

// Waits for a running query when the framework shuts down, before the message queue goes.
struct WorkerJoiner : juce::DeletedAtShutdown
{
    ~WorkerJoiner() override
    {
        joinWorker();
        const std::lock_guard<std::mutex> sl (state().lock);
        state().joinerRegistered = false;
    }
};

void deliver (bool answer, std::vector<std::function<void (bool)>> callbacks)
{
    for (auto& callback : callbacks)
        if (callback)
            juce::MessageManager::callAsync ([callback, answer] { callback (answer); });
}
} // namespace

juce::String VKUpdateChecker::getHost (const char* key, const char* defaultHost)
{
    const auto product = juce::String (LocalAppInfo::getInstance().getAppName());
    const auto value = VKProperty::readKey ("info", product, key).toString().trim();
    if (value == VKProperty::fileNotFound || value == VKProperty::keyNotFound || ! isPlainHostName (value))
        return defaultHost;
    return value;
}

VKUpdateChecker::Request VKUpdateChecker::buildRequest (const juce::String& host)
{
    const auto product = juce::String (LocalAppInfo::getInstance().getAppName());
    return { juce::URL ("https://" + host + "/checkversion.php").withParameter ("zizadize", product),
             juce::URL::ParameterHandling::inAddress, connectionTimeoutMs };
}

bool VKUpdateChecker::isUpdateReply (const juce::String& reply)
{
    // Plain comparison on purpose: any other text, an older version included, counts.
    return reply.isNotEmpty() && reply != "Error" && reply != builtInVersion;
}

bool VKUpdateChecker::query (bool& replied)
{
    Fetcher fetcher;
    {
        const std::lock_guard<std::mutex> sl (state().lock);
        fetcher = state().fetcher;
    }
    if (! fetcher)
        fetcher = fetchFromNetwork;

    auto reply = fetcher (buildRequest (getHost (primaryHostKey, defaultPrimaryHost)));
    if (! reply.has_value())
        reply = fetcher (buildRequest (getHost (fallbackHostKey, defaultFallbackHost)));
    replied = reply.has_value();
    return replied && isUpdateReply (*reply);
}

bool VKUpdateChecker::checkNeedUpdate()
{
    {
        const std::lock_guard<std::mutex> sl (state().lock);
        // Set before asking, so a failed query is not repeated; while another query runs the
        // cached answer (false) stands.
        if (state().asked)
            return state().answer;
        state().asked = true;
    }

    bool replied = false;
    const bool answer = query (replied);

    std::vector<std::function<void (bool)>> waiting;
    {
        const std::lock_guard<std::mutex> sl (state().lock);
        state().answer = answer;
        state().replied = replied;
        state().answered = true;
        waiting.swap (state().waiting);
    }
    deliver (answer, std::move (waiting));
    return answer;
}

void VKUpdateChecker::checkNeedUpdateAsync (std::function<void (bool)> onAnswer)
{
    {
        const std::lock_guard<std::mutex> sl (state().lock);
        if (state().answered)
        {
            deliver (state().answer, { std::move (onAnswer) });
            return;
        }
        state().waiting.push_back (std::move (onAnswer));
        if (state().asked)
            return; // the running query answers every waiting caller
    }

    joinWorker(); // a query that ended before resetCache() (tests)
    std::thread worker ([] { checkNeedUpdate(); });
    bool registerJoiner = false;
    {
        const std::lock_guard<std::mutex> sl (state().lock);
        state().worker = std::move (worker);
        registerJoiner = ! std::exchange (state().joinerRegistered, true);
    }
    if (registerJoiner)
        new WorkerJoiner();
}

bool VKUpdateChecker::serverReplied()
{
    const std::lock_guard<std::mutex> sl (state().lock);
    return state().answered && state().replied;
}

void VKUpdateChecker::setFetcher (Fetcher fetcher)
{
    const std::lock_guard<std::mutex> sl (state().lock);
    state().fetcher = std::move (fetcher);
}

void VKUpdateChecker::resetCache()
{
    joinWorker();
    const std::lock_guard<std::mutex> sl (state().lock);
    state().asked = false;
    state().answered = false;
    state().answer = false;
    state().replied = false;
    state().waiting.clear();
}
