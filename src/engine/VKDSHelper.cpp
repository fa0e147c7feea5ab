/*
 * Runs the shared streaming thread and the counters other threads watch it by. Audio threads post
 * a POSIX counting semaphore, and each post wakes one pass. Under dsThreadLock_, the pass asks
 * each registered instrument's audio module to refill its voices. Offline voices sleep on a
 * condition variable until the fill count moves, and start and stop share their own mutex.
 */
#include "engine/VKDSHelper.h"

#include "base/GrwLog.h"
#include "engine/VKInstrument.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <semaphore.h>
#include <thread>

juce::CriticalSection VKDSHelper::dsThreadLock_;
std::vector<VKInstrument*> VKDSHelper::insts_;
std::atomic<bool> VKDSHelper::isSuspended_ { false };
std::atomic<bool> VKDSHelper::shouldExit_ { false };

namespace
{
// The counting semaphore the audio threads signal: sem_post neither blocks nor allocates.
struct DiskEvent
{
    DiskEvent() { ::sem_init (&handle, 0, 0); }
    ~DiskEvent() { ::sem_destroy (&handle); }

    void post() noexcept { ::sem_post (&handle); }

    void wait() noexcept
    {
        // Retries only after an interrupting signal; any other failure returns as if a post had
        // arrived.
        while (::sem_wait (&handle) != 0 && errno == EINTR)
        {
        }
    }

    // Spends the signals left over from a previous run of the thread.
    void drain() noexcept
    {
        while (::sem_trywait (&handle) == 0)
        {
        }
    }

    sem_t handle {};
};

DiskEvent diskEvent_;

// Fills ended, and the condition offline voices wait on until the next one.
std::atomic<uint64_t> completedFills { 0 };
std::mutex fillMutex;
std::condition_variable fillEnded;
std::mutex threadMutex;
std::thread threadHandle_;
std::atomic<uint64_t> completedPasses { 0 }, suspendedPasses { 0 };

void runPass()
{
    // This is the lock ScopedPassBlock takes, so a pass never overlaps a rebuild and insts_ cannot
    // change during the loop.
    const juce::ScopedLock sl (VKDSHelper::dsThreadLock_);
    // A suspended pass serves nothing and spends the post that woke it; only the suspended counter
    // moves.
    if (VKDSHelper::isSuspended_.load())
    {
        suspendedPasses.fetch_add (1, std::memory_order_release);
        return;
    }
    for (auto* instrument : VKDSHelper::insts_)
        if (instrument != nullptr)
            instrument->getAudioModule().refillVoiceBuffers();
    completedPasses.fetch_add (1, std::memory_order_release);
}
} // namespace

void* VKDiskStreamCallback (void*)
{
    GrwLog::info ("diskStreamCallback started");
    while (! VKDSHelper::shouldExit_.load())
    {
        diskEvent_.wait();
        // stopThread sets the flag before posting, so the wake it causes ends the thread with no
        // last pass.
        if (VKDSHelper::shouldExit_.load())
            break;
        runPass();
    }
    GrwLog::info ("diskStreamCallback exiting");
    return nullptr;
}

void VKDSHelper::addInst (VKInstrument* instrument)
{
    const juce::ScopedLock sl (dsThreadLock_);
    if (std::find (insts_.begin(), insts_.end(), instrument) == insts_.end())
        insts_.push_back (instrument);
}

void VKDSHelper::removeInst (VKInstrument* instrument)
{
    const juce::ScopedLock sl (dsThreadLock_);
    insts_.erase (std::remove (insts_.begin(), insts_.end(), instrument), insts_.end());
}

bool VKDSHelper::contains (VKInstrument* instrument)
{
    const juce::ScopedLock sl (dsThreadLock_);
    return std::find (insts_.begin(), insts_.end(), instrument) != insts_.end();
}

void VKDSHelper::startThread()
{
    const std::lock_guard<std::mutex> guard (threadMutex);
    // While the thread runs, a second call does nothing and leaves the semaphore alone.
    if (threadHandle_.joinable())
        return;
    shouldExit_ = false;
    diskEvent_.drain();
    threadHandle_ = std::thread ([] { VKDiskStreamCallback (nullptr); });
}

void VKDSHelper::stopThread()
{
    const std::lock_guard<std::mutex> guard (threadMutex);
    if (! threadHandle_.joinable())
        return;
    shouldExit_ = true;
    // The post wakes the thread if it is waiting; join returns after any pass under way has
    // finished.
    diskEvent_.post();
    threadHandle_.join();
}

bool VKDSHelper::isThreadRunning()
{
    const std::lock_guard<std::mutex> guard (threadMutex);
    return threadHandle_.joinable();
}

void VKDSHelper::signal() noexcept
{
    diskEvent_.post();
}

uint64_t VKDSHelper::getCompletedPasses() noexcept
{
    return completedPasses.load (std::memory_order_acquire);
}

uint64_t VKDSHelper::getSuspendedPasses() noexcept
{
    return suspendedPasses.load (std::memory_order_acquire);
}

void VKDSHelper::notifyFillCompleted()
{
    {
        // Incremented under fillMutex so a waiter between its predicate check and its sleep cannot
        // miss the notify.
        const std::lock_guard<std::mutex> guard (fillMutex);
        completedFills.fetch_add (1, std::memory_order_release);
    }
    fillEnded.notify_all();
}

uint64_t VKDSHelper::getCompletedFills() noexcept
{
    return completedFills.load (std::memory_order_acquire);
}

void VKDSHelper::waitForFill (uint64_t seen, int milliseconds)
{
    std::unique_lock<std::mutex> lock (fillMutex);
    // Returns once the count differs from seen, which the caller read before looking at the data,
    // or after the timeout, with no result either way.
    fillEnded.wait_for (lock, std::chrono::milliseconds (milliseconds),
                        [seen] { return completedFills.load (std::memory_order_acquire) != seen; });
}
