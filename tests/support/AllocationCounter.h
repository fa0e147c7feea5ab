#pragma once

#include <cstddef>

// Counts the heap operations a thread makes while it has counting switched on, so a test can
// prove that an audio callback neither allocates nor frees. Only the calling thread's own
// operations count: the loading thread, timers and the test framework's threads stay out.
//
// AllocationCounter.cpp replaces the program's global operator new and delete (every form), which
// is allowed with AddressSanitizer too. A program may add further hooks (the host test also wraps
// malloc and friends) and report through noteAllocation() and noteDeallocation(). Without such
// hooks, memory taken with malloc directly (JUCE's HeapBlock, so AudioBuffer, MidiBuffer and
// Array growth) is not seen. Compilers may also drop a new/delete pair they can see whole, so
// count calls into code of other translation units, as audio callbacks are.
class AllocationCounter
{
public:
    struct Counts
    {
        long allocations = 0;
        long deallocations = 0;
    };

    // Starts counting on the calling thread, from zero.
    static void begin() noexcept;

    // Stops counting on the calling thread and returns the number of allocations since begin().
    // The deallocations stay available from lastCounts() until the next begin().
    static long end() noexcept;

    // The counts of the calling thread's running or last window.
    static Counts lastCounts() noexcept;

    // Counts for the lifetime of the object, or up to stop().
    class Scope
    {
    public:
        Scope() noexcept { begin(); }
        ~Scope() { stop(); }

        Counts stop() noexcept
        {
            if (running)
            {
                running = false;
                end();
            }
            return lastCounts();
        }

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        bool running = true;
    };

    // Inside a Pause the calling thread's operations don't count, e.g. a test's own bookkeeping
    // between two calls of the code under test.
    class Pause
    {
    public:
        Pause() noexcept;
        ~Pause();

        Pause (const Pause&) = delete;
        Pause& operator= (const Pause&) = delete;
    };

    // Sees every counted operation, with the return address into the code that asked for or
    // released the memory and the name of the allocation function it called; runs inside a Pause.
    // The host test uses it to tell the plug-in's allocations from the hosting framework's.
    using Observer = void (*) (bool isAllocation, std::size_t bytes, void* caller, const char* function);
    static void setObserver (Observer observer) noexcept;

    // Entry points for allocation hooks: count one operation if the calling thread is counting.
    static void noteAllocation (std::size_t bytes, void* caller, const char* function) noexcept;
    static void noteDeallocation (void* caller, const char* function) noexcept;
};
