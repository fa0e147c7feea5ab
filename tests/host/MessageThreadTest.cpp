// The framework's Linux plug-in message thread, compiled from the copy the VST3 and LV2 plug-ins
// compile (grw_fix_message_thread): in a host that gives no run loop it serves the plug-in's
// messages, timers, windows and registered descriptors, sleeps while none of them has anything,
// and ends when asked. Runs on a virtual X display. Every wait here is open-ended: a thread that
// misses a wake-up shows as the test runner's time-out.

// Before the X headers, whose macros (None, Bool) would rename parts of it.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
// The instance's set-up as the wrappers hold it: the framework first, then the shared thread.
struct PluginThreads
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
};

// Runs `task` on the message thread and waits until it has run there.
template <typename Task>
void onMessageThread (Task&& task)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] {
        task();
        done.signal();
    });
    done.wait (-1);
}

long voluntaryContextSwitches (pid_t thread)
{
    std::ifstream status ("/proc/self/task/" + std::to_string (thread) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline (status, line);)
        if (line.rfind (key, 0) == 0)
            return std::stol (line.substr (key.size()));
    return -1;
}

// A window with a timer: says when the timer fired, when it was painted, and when a paint was of
// exactly the area it was told to wait for (set and read on the message thread).
struct Probe : juce::Component, juce::Timer
{
    void timerCallback() override
    {
        stopTimer();
        timerFired.signal();
    }

    void paint (juce::Graphics& g) override
    {
        painted.signal();
        if (! awaitedArea.isEmpty() && g.getClipBounds() == awaitedArea)
            awaitedAreaPainted.signal();
    }

    juce::WaitableEvent timerFired, painted, awaitedAreaPainted;
    juce::Rectangle<int> awaitedArea;
};

TEST (PluginMessageThread, DeliversMessagesTimersXEventsAndRegisteredDescriptorsAndSleepsBetween)
{
    PluginThreads threads;
    ASSERT_TRUE (threads.messageThread->isRunning());

    // An asynchronous message.
    pid_t messageThreadId = 0;
    onMessageThread ([&] { messageThreadId = ::gettid(); });
    EXPECT_NE (messageThreadId, ::gettid());

    // A timer: the framework's timer thread posts its callback as a message.
    std::unique_ptr<Probe> probe;
    onMessageThread ([&] {
        probe = std::make_unique<Probe>();
        probe->startTimer (10);
    });
    probe->timerFired.wait (-1);

    // An X event: another client of the server clears part of the window, and the server asks
    // the window's owner to paint it again. Like a host, the test takes the server's error reports
    // (the framework asks for window-manager atoms a bare server lacks); Xlib's own handler would
    // end the process.
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xSetErrorHandler ([] (::Display*, ::XErrorEvent*) { return 0; });
    ::Window window = 0;
    onMessageThread ([&] {
        probe->setBounds (20, 20, 200, 100);
        probe->addToDesktop (0);
        probe->setVisible (true);
        if (auto* peer = probe->getPeer())
            window = (::Window) peer->getNativeHandle();
    });
    ASSERT_NE (window, 0u) << "needs an X display: the test runs under xvfb-run";
    // The window's first paint, then nothing the framework has pending: what it posted to itself
    // while making and painting the window has run, the server has acted on all it sent, and the
    // events it sent back (the exposures of mapping the window) are served and painted.
    probe->painted.wait (-1);
    onMessageThread ([&] {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            x11->xSync (display, False);
        }
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11->xConnectionNumber (display));
        if (auto* peer = probe->getPeer())
            peer->performAnyPendingRepaintsNow();
    });
    onMessageThread ([] {});
    // The cleared area's own paint: any other would not show that the exposure reached the window.
    const juce::Rectangle<int> cleared (10, 10, 30, 20);
    onMessageThread ([&] { probe->awaitedArea = cleared; });
    ::Display* otherClient = x11->xOpenDisplay (nullptr);
    ASSERT_NE (otherClient, nullptr);
    x11->xClearArea (otherClient, window, cleared.getX(), cleared.getY(), (unsigned) cleared.getWidth(),
                     (unsigned) cleared.getHeight(), True);
    x11->xFlush (otherClient);
    probe->awaitedAreaPainted.wait (-1);
    x11->xCloseDisplay (otherClient);
    onMessageThread ([&] { probe.reset(); });

    // A descriptor another thread registers while the message thread sleeps.
    int pipeEnds[2];
    ASSERT_EQ (::pipe (pipeEnds), 0);
    juce::WaitableEvent readable;
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [&] (int fd) {
        char byte = 0;
        if (::read (fd, &byte, 1) == 1)
            readable.signal();
    });
    const char byte = 1;
    ASSERT_EQ (::write (pipeEnds[1], &byte, 1), 1);
    readable.wait (-1);
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);

    // With nothing to do it sleeps: polling every millisecond, it woke about 900 times a second.
    onMessageThread ([] {});
    const long before = voluntaryContextSwitches (messageThreadId);
    // A window to count wake-ups in, not a wait for anything: a slower machine only lowers the count.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    const long after = voluntaryContextSwitches (messageThreadId);
    ASSERT_GE (before, 0);
    EXPECT_LT (after - before, 30) << "wake-ups of an idle message thread in 0.3 s";
}

// Stopped while it sleeps, it ends; started again (a host that drove the events meanwhile gives
// them back), it serves messages again.
TEST (PluginMessageThread, EndsWhenAskedWhileIdleAndServesAgainWhenRestarted)
{
    PluginThreads threads;
    onMessageThread ([] {});
    threads.messageThread->stop();
    EXPECT_FALSE (threads.messageThread->isRunning());

    threads.messageThread->start();
    ASSERT_TRUE (threads.messageThread->isRunning());
    bool served = false;
    onMessageThread ([&] { served = true; });
    EXPECT_TRUE (served);
}
} // namespace
