#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <cstdint>
#include <vector>

class VKInstrument;

// The process-wide disk-streaming service. One thread serves every registered instrument of
// every plug-in instance: each signal of its semaphore makes it serve, once, the voices that
// asked since its last pass (VKAudioModule::requestService), refilling the streaming buffers
// they asked for and closing the sample files they let go. The audio threads only post requests
// and signal; they never read the disk.
struct VKDSHelper
{
    // Registers an instrument once; a second call for the same instrument changes nothing.
    static void addInst (VKInstrument* instrument);
    static void removeInst (VKInstrument* instrument);
    static bool contains (VKInstrument* instrument);

    // Starts the thread unless it runs. Called by the first use of the shared sample pool.
    static void startThread();

    // Tells the thread to leave, wakes it and waits until it has ended. Nothing is refilled
    // afterwards until startThread() runs again.
    static void stopThread();
    static bool isThreadRunning();

    // One more pass of the thread. Safe on the audio thread: no lock, no allocation.
    static void signal() noexcept;

    // Passes that found streaming suspended do nothing; the others are counted here.
    static uint64_t getCompletedPasses() noexcept;
    static uint64_t getSuspendedPasses() noexcept;

    // Streaming thread: a buffer fill has ended; wakes the voices waiting for data offline.
    static void notifyFillCompleted();
    static uint64_t getCompletedFills() noexcept;

    // Offline audio thread: waits until a fill after the `seen`-th has ended, or the time is up.
    static void waitForFill (uint64_t seen, int milliseconds);

    // Holds off the streaming thread for its lifetime: a pass under way finishes first, and
    // none starts until the guard goes. Voices may be rebuilt or samples freed meanwhile. Taken
    // after the engine-work and callback locks (the engine's lock order, plugin/PluginProcessor.h).
    struct ScopedPassBlock
    {
        ScopedPassBlock() : lock (dsThreadLock_) {}
        const juce::ScopedLock lock;
    };

    static juce::CriticalSection dsThreadLock_;
    static std::vector<VKInstrument*> insts_;
    static std::atomic<bool> isSuspended_;
    static std::atomic<bool> shouldExit_;
};

// The thread's body; returns once the exit flag is set.
void* VKDiskStreamCallback (void*);
