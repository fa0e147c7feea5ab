/*
 * Replaces every form of the global operator new and delete with functions that report each call
 * before taking memory from malloc or posix_memalign, or giving it back with free. Each report
 * carries the return address of its caller and the name of the function called. Counting is per
 * thread: begin() zeroes the thread's counts and switches counting on, and end() switches it off.
 * A pause depth above zero suppresses counting; it is raised by Pause objects and around the
 * allocator's own malloc, free and observer calls. An optional observer, shared by all threads
 * through an atomic pointer, sees every counted operation.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Plain values with constant initialisers: reading them needs no TLS set-up call, which would
// itself be able to allocate inside operator new. The pause depth is volatile because compilers
// assume malloc reads no program state and would drop the raise and drop around the call.
thread_local bool counting = false;
thread_local volatile int pauseDepth = 0;
thread_local long allocationCount = 0;
thread_local long deallocationCount = 0;

// setObserver stores it, and each counted operation loads it with relaxed order.
std::atomic<AllocationCounter::Observer> observer { nullptr };

// Shares the depth counter with AllocationCounter::Pause, so the two kinds of pause nest with each
// other.
struct InternalPause
{
    InternalPause() noexcept { pauseDepth = pauseDepth + 1; }
    ~InternalPause() { pauseDepth = pauseDepth - 1; }
};

void* allocate (std::size_t size, void* caller, const char* function)
{
    // The call is counted once, before the memory is taken, so a failed attempt counts and a retry
    // through the new handler does not count again.
    AllocationCounter::noteAllocation (size, caller, function);

    // A zero-byte request becomes one byte, so malloc never sees 0, which might answer null and be
    // mistaken for running out of memory.
    if (size == 0)
        size = 1;

    for (;;)
    {
        void* memory;
        {
            // A malloc hook of the program must not count this a second time.
            const InternalPause pause;
            memory = std::malloc (size);
        }

        if (memory != nullptr)
            return memory;

        // Follows the usual new loop: a new handler may free memory, and the allocation is then
        // tried again; with no handler, bad_alloc is thrown.
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* allocateAligned (std::size_t size, std::align_val_t alignment, void* caller, const char* function)
{
    AllocationCounter::noteAllocation (size, caller, function);

    auto align = static_cast<std::size_t> (alignment);
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller requested
    // alignments are raised to pointer size.
    if (align < sizeof (void*))
        align = sizeof (void*);
    if (size == 0)
        size = 1;

    for (;;)
    {
        void* memory = nullptr;
        int result;
        {
            const InternalPause pause;
            result = ::posix_memalign (&memory, align, size);
        }

        // posix_memalign answers 0 on success and an error number otherwise; memory is used only
        // on success.
        if (result == 0)
            return memory;

        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* allocateNoThrow (std::size_t size, void* caller, const char* function) noexcept
{
    // Catches bad_alloc and anything a new handler throws, and answers null, as the nothrow forms
    // must.
    try
    {
        return allocate (size, caller, function);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* allocateAlignedNoThrow (std::size_t size, std::align_val_t alignment, void* caller, const char* function) noexcept
{
    try
    {
        return allocateAligned (size, alignment, caller, function);
    }
    catch (...)
    {
        return nullptr;
    }
}

void release (void* memory, void* caller, const char* function) noexcept
{
    // Deleting null does nothing and is not counted.
    if (memory == nullptr)
        return;

    AllocationCounter::noteDeallocation (caller, function);

    const InternalPause pause;
    std::free (memory);
}
} // namespace

//==============================================================================
void AllocationCounter::begin() noexcept
{
    // The counts are zeroed before counting switches on, so no operation slips in between.
    allocationCount = 0;
    deallocationCount = 0;
    counting = true;
}

long AllocationCounter::end() noexcept
{
    // Only the switch goes off; both counts stay readable through lastCounts until the next
    // begin().
    counting = false;
    return allocationCount;
}

AllocationCounter::Counts AllocationCounter::lastCounts() noexcept
{
    return { allocationCount, deallocationCount };
}

AllocationCounter::Pause::Pause() noexcept { pauseDepth = pauseDepth + 1; }
AllocationCounter::Pause::~Pause() { pauseDepth = pauseDepth - 1; }

void AllocationCounter::setObserver (Observer newObserver) noexcept
{
    observer.store (newObserver);
}

void AllocationCounter::noteAllocation (std::size_t bytes, void* caller, const char* function) noexcept
{
    if (! counting || pauseDepth > 0)
        return;

    ++allocationCount;

    if (auto* current = observer.load (std::memory_order_relaxed))
    {
        // The observer runs inside a pause, so its own allocations are not counted and do not call
        // it again.
        const InternalPause pause;
        current (true, bytes, caller, function);
    }
}

void AllocationCounter::noteDeallocation (void* caller, const char* function) noexcept
{
    if (! counting || pauseDepth > 0)
        return;

    ++deallocationCount;

    if (auto* current = observer.load (std::memory_order_relaxed))
    {
        const InternalPause pause;
        current (false, 0, caller, function);
    }
}

//==============================================================================
// The replaced global allocation functions. noinline keeps __builtin_return_address(0) pointing
// into the code that asked for memory.
#define GRW_CALLER __builtin_return_address (0)

// noinline keeps each operator as its own frame, so GRW_CALLER gives the address in the code that
// called new or delete.
__attribute__ ((noinline)) void* operator new (std::size_t size) { return allocate (size, GRW_CALLER, "operator new"); }
__attribute__ ((noinline)) void* operator new[] (std::size_t size) { return allocate (size, GRW_CALLER, "operator new[]"); }
__attribute__ ((noinline)) void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size, GRW_CALLER, "operator new"); }
__attribute__ ((noinline)) void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size, GRW_CALLER, "operator new[]"); }
__attribute__ ((noinline)) void* operator new (std::size_t size, std::align_val_t al) { return allocateAligned (size, al, GRW_CALLER, "operator new"); }
__attribute__ ((noinline)) void* operator new[] (std::size_t size, std::align_val_t al) { return allocateAligned (size, al, GRW_CALLER, "operator new[]"); }
__attribute__ ((noinline)) void* operator new (std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept { return allocateAlignedNoThrow (size, al, GRW_CALLER, "operator new"); }
__attribute__ ((noinline)) void* operator new[] (std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept { return allocateAlignedNoThrow (size, al, GRW_CALLER, "operator new[]"); }

// The sized and aligned forms ignore size and alignment: free releases both malloc and
// posix_memalign memory.
__attribute__ ((noinline)) void operator delete (void* p) noexcept { release (p, GRW_CALLER, "operator delete"); }
__attribute__ ((noinline)) void operator delete[] (void* p) noexcept { release (p, GRW_CALLER, "operator delete[]"); }
__attribute__ ((noinline)) void operator delete (void* p, const std::nothrow_t&) noexcept { release (p, GRW_CALLER, "operator delete"); }
__attribute__ ((noinline)) void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p, GRW_CALLER, "operator delete[]"); }
__attribute__ ((noinline)) void operator delete (void* p, std::size_t) noexcept { release (p, GRW_CALLER, "operator delete"); }
__attribute__ ((noinline)) void operator delete[] (void* p, std::size_t) noexcept { release (p, GRW_CALLER, "operator delete[]"); }
__attribute__ ((noinline)) void operator delete (void* p, std::align_val_t) noexcept { release (p, GRW_CALLER, "operator delete"); }
__attribute__ ((noinline)) void operator delete[] (void* p, std::align_val_t) noexcept { release (p, GRW_CALLER, "operator delete[]"); }
__attribute__ ((noinline)) void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p, GRW_CALLER, "operator delete"); }
__attribute__ ((noinline)) void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p, GRW_CALLER, "operator delete[]"); }
__attribute__ ((noinline)) void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p, GRW_CALLER, "operator delete"); }
__attribute__ ((noinline)) void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p, GRW_CALLER, "operator delete[]"); }
