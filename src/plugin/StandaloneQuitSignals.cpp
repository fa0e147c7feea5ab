#include "StandaloneQuitSignals.h"

#include <juce_events/juce_events.h>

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
// The pipe's ends: the handler writes, the message thread reads. One application, one pair.
int signalPipe[2] = { -1, -1 };
struct sigaction earlierActions[std::size (quitSignals)] {};

void onQuitSignal (int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a quit request.
    [[maybe_unused]] const auto written = ::write (signalPipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitOnSignals::QuitOnSignals (std::function<void()> onQuit) : quit (std::move (onQuit))
{
    if (::pipe2 (signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }

    juce::LinuxEventLoop::registerFdCallback (signalPipe[0], [this] (int fd) {
        char bytes[64];
        while (::read (fd, bytes, sizeof (bytes)) > 0)
        {
        }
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
    if (signalPipe[0] < 0)
        return;
    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &earlierActions[i], nullptr);
    juce::LinuxEventLoop::unregisterFdCallback (signalPipe[0]);
    ::close (signalPipe[0]);
    ::close (signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}
} // namespace GrwStandalone
