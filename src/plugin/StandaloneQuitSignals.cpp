#include "StandaloneQuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace GrwStandalone
{
namespace
{
const int quitSignals[] = { SIGTERM, SIGINT };

// The pipe's ends: the handler writes, the message thread reads. Made by the first instance and
// never closed, so that a handler still running on another thread when its instance goes writes
// into this pipe and not into whatever the process opened since under the same number.
int signalPipe[2] = { -1, -1 };
std::atomic<int> pipeWriteEnd { -1 };

// The instance the signals reach; the others made while it lives do nothing (message thread).
QuitOnSignals* inCharge = nullptr;
struct sigaction earlierActions[std::size (quitSignals)] {};

void onQuitSignal (int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a quit request.
    [[maybe_unused]] const auto written = ::write (pipeWriteEnd.load (std::memory_order_relaxed), &byte, 1);
    errno = savedErrno;
}

void emptyPipe()
{
    char bytes[64];
    while (::read (signalPipe[0], bytes, sizeof (bytes)) > 0)
    {
    }
}
} // namespace

QuitOnSignals::QuitOnSignals (std::function<void()> onQuit) : quit (std::move (onQuit))
{
    if (inCharge != nullptr)
        return;
    if (signalPipe[0] < 0)
    {
        if (::pipe2 (signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        {
            signalPipe[0] = signalPipe[1] = -1;
            return;
        }
        pipeWriteEnd = signalPipe[1];
    }
    // A request a late handler left after the previous instance went is not one for this one.
    emptyPipe();
    inCharge = this;

    juce::LinuxEventLoop::registerFdCallback (signalPipe[0], [this] (int) {
        emptyPipe();
        quit();
    });

    for (size_t i = 0; i < std::size (quitSignals); ++i)
    {
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction (quitSignals[i], &action, &earlierActions[i]);
    }
}

QuitOnSignals::~QuitOnSignals()
{
    if (inCharge != this)
        return;
    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &earlierActions[i], nullptr);
    juce::LinuxEventLoop::unregisterFdCallback (signalPipe[0]);
    inCharge = nullptr;
}
} // namespace GrwStandalone
