#pragma once

#include <functional>

namespace GrwStandalone
{
// While one exists, SIGTERM and SIGINT (kill, a service manager, a desktop logout, Ctrl+C) ask the
// application to quit on the message thread, through the same path as closing its window: the
// settings are written and the audio device is closed before the process ends with status 0.
//
// The handler only writes a byte to a pipe, the one thing a signal handler may safely do here;
// the framework's event loop wakes on the pipe's other end and calls `quit` on the message thread.
// The pipe is made once and lives as long as the process. Made and destroyed on the message
// thread; destroying it gives both signals back their earlier actions, so that a second signal
// during a shutdown that hangs still ends the process. One instance at a time is in charge: another
// made while it lives does nothing, and going, gives nothing back.
class QuitOnSignals
{
public:
    explicit QuitOnSignals (std::function<void()> quit);
    ~QuitOnSignals();

    QuitOnSignals (const QuitOnSignals&) = delete;
    QuitOnSignals& operator= (const QuitOnSignals&) = delete;

private:
    std::function<void()> quit;
};
} // namespace GrwStandalone
