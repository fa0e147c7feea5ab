// The C allocation functions of the host test, wrapped so that the plug-in's direct malloc calls
// (JUCE's HeapBlock, C libraries) count as well as its operator new. The wrappers forward to
// glibc's own allocator, so memory from either side may be freed by the other.
//
// Sanitizer runtimes own malloc themselves; with them only operator new is counted.

#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <malloc.h>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
  #define GRW_SANITIZED_ALLOCATOR 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define GRW_SANITIZED_ALLOCATOR 1
#endif

#if defined(__GLIBC__) && ! defined(GRW_SANITIZED_ALLOCATOR)

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

#define GRW_CALLER __builtin_return_address (0)
// Exported whatever the target's default visibility: the plug-ins must bind to these.
#define GRW_HOOK __attribute__ ((noinline, visibility ("default")))

GRW_HOOK void* malloc (size_t size) noexcept
{
    AllocationCounter::noteAllocation (size, GRW_CALLER, "malloc");
    return __libc_malloc (size);
}

GRW_HOOK void* calloc (size_t count, size_t size) noexcept
{
    AllocationCounter::noteAllocation (count * size, GRW_CALLER, "calloc");
    return __libc_calloc (count, size);
}

GRW_HOOK void* realloc (void* memory, size_t size) noexcept
{
    // Growing, shrinking and freeing through realloc are all heap operations.
    if (size == 0 && memory != nullptr)
        AllocationCounter::noteDeallocation (GRW_CALLER, "realloc");
    else
        AllocationCounter::noteAllocation (size, GRW_CALLER, "realloc");

    return __libc_realloc (memory, size);
}

GRW_HOOK void free (void* memory) noexcept
{
    if (memory != nullptr)
        AllocationCounter::noteDeallocation (GRW_CALLER, "free");

    __libc_free (memory);
}

GRW_HOOK int posix_memalign (void** result, size_t alignment, size_t size) noexcept
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    AllocationCounter::noteAllocation (size, GRW_CALLER, "posix_memalign");
    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : ENOMEM;
}

GRW_HOOK void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    AllocationCounter::noteAllocation (size, GRW_CALLER, "aligned_alloc");
    return __libc_memalign (alignment, size);
}

GRW_HOOK void* memalign (size_t alignment, size_t size) noexcept
{
    AllocationCounter::noteAllocation (size, GRW_CALLER, "memalign");
    return __libc_memalign (alignment, size);
}
} // extern "C"

#endif

bool cAllocatorIsCounted()
{
#if defined(__GLIBC__) && ! defined(GRW_SANITIZED_ALLOCATOR)
    return true;
#else
    return false;
#endif
}
