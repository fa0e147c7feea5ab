#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <optional>

// Asks the maker's server once per process whether a release other than this one exists.
// The answer is cached for the rest of the process; a failed query is never repeated.
class VKUpdateChecker
{
public:
    static constexpr const char* builtInVersion = "3.5.0";

    // Settings (section "info") naming the two servers, and their values when unset.
    static constexpr const char* primaryHostKey = "UpdateHost";
    static constexpr const char* fallbackHostKey = "UpdateFallbackHost";
    static constexpr const char* defaultPrimaryHost = "www.vornaksound.com";
    static constexpr const char* defaultFallbackHost = "update.vornaksound.com";
    static constexpr int connectionTimeoutMs = 1000;

    struct Request
    {
        juce::URL url;
        juce::URL::ParameterHandling parameterHandling; // inAddress: a GET
        int connectionTimeoutMs;
    };

    // The reply text, or nothing when no connection could be opened.
    using Fetcher = std::function<std::optional<juce::String> (const Request&)>;

    // Blocking form: up to two connection time-outs on the calling thread.
    static bool checkNeedUpdate();

    // Runs the query on a background thread and calls onAnswer on the message thread, so that a
    // slow network never freezes the editor. A component passed in the callback must be guarded
    // (e.g. with a SafePointer): it may be gone when the answer arrives.
    static void checkNeedUpdateAsync (std::function<void (bool)> onAnswer);

    // The request for one server; the host comes from the settings.
    static Request buildRequest (const juce::String& host);
    static juce::String getHost (const char* key, const char* defaultHost);

    // True when the reply names a release other than this one.
    static bool isUpdateReply (const juce::String& reply);

    // Whether a finished query reached a server at all: "no newer release" and "no answer" look
    // alike in the answer, not to a user.
    static bool serverReplied();

    // Replaces the network access (tests); an empty function restores it.
    static void setFetcher (Fetcher fetcher);
    // Waits for a running query, then forgets the cached answer (tests).
    static void resetCache();

private:
    static bool query (bool& replied);
};
