/*
 * Builds one shared 64-entry function table for every ThunkObject. Slot 0 answers any query by
 * handing back the object itself, and slots 1 and 2 return 1. Every other slot appends its own
 * index to thunkCalls and returns 0, so a test can read which slot a wrapper reached.
 */
#include "AAXTestSupport.h"

#include <utility>

namespace aaxtest
{
std::vector<int>& thunkCalls()
{
    static std::vector<int> calls;
    return calls;
}

namespace
{
ACFRESULT thunkQuery (void* self, const acfIID*, void** out)
{
    *out = self;
    return 0;
}

uint32_t thunkCount (void*)
{
    return 1;
}

template <int N>
intptr_t thunkSlot (void*)
{
    thunkCalls().push_back (N);
    return 0;
}

template <int... N>
void fillThunks (void** table, std::integer_sequence<int, N...>)
{
    ((table[N] = (void*) &thunkSlot<N>), ...);
}

void** thunkTable()
{
    static void* table[64];
    static const bool filled = [] {
        fillThunks (table, std::make_integer_sequence<int, 64>());
        table[0] = (void*) &thunkQuery;
        table[1] = (void*) &thunkCount;
        table[2] = (void*) &thunkCount;
        return true;
    }();
    (void) filled;
    return table;
}
} // namespace

ThunkObject::ThunkObject() : vtable (thunkTable()) {}
} // namespace aaxtest
