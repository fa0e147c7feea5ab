#pragma once

#include "base/VKCtrlMsg.h"

#include <cassert>
#include <vector>

// An ordered list of notes (oldest first) whose room is made once, when its owner is built: the
// audio thread adds and removes notes without touching the heap. A full list turns new notes away
// and says so; what that means is its owner's decision.
class VKNoteList
{
public:
    explicit VKNoteList (int capacity) : items ((size_t) capacity) {}

    int size() const noexcept { return count; }
    int capacity() const noexcept { return (int) items.size(); }
    bool empty() const noexcept { return count == 0; }
    bool full() const noexcept { return count == capacity(); }

    VKCtrlExt& operator[] (int i) noexcept { assert (i >= 0 && i < count); return items[(size_t) i]; }
    const VKCtrlExt& operator[] (int i) const noexcept { assert (i >= 0 && i < count); return items[(size_t) i]; }
    VKCtrlExt& front() noexcept { return (*this)[0]; }
    VKCtrlExt& back() noexcept { return (*this)[count - 1]; }
    const VKCtrlExt& back() const noexcept { return (*this)[count - 1]; }

    VKCtrlExt* begin() noexcept { return items.data(); }
    VKCtrlExt* end() noexcept { return items.data() + count; }
    const VKCtrlExt* begin() const noexcept { return items.data(); }
    const VKCtrlExt* end() const noexcept { return items.data() + count; }

    bool pushBack (const VKCtrlExt& note) noexcept
    {
        if (full())
            return false;
        items[(size_t) count++] = note;
        return true;
    }

    bool pushFront (const VKCtrlExt& note) noexcept
    {
        if (full())
            return false;
        for (int i = count; i > 0; --i)
            items[(size_t) i] = items[(size_t) i - 1];
        items[0] = note;
        ++count;
        return true;
    }

    void erase (int i) noexcept
    {
        if (i < 0 || i >= count)
            return;
        for (int j = i; j + 1 < count; ++j)
            items[(size_t) j] = items[(size_t) j + 1];
        --count;
    }

    void clear() noexcept { count = 0; }

    // Index of the first note the predicate accepts, or -1.
    template <typename Predicate>
    int findFirst (Predicate&& accepts) const
    {
        for (int i = 0; i < count; ++i)
            if (accepts (items[(size_t) i]))
                return i;
        return -1;
    }

private:
    std::vector<VKCtrlExt> items;
    int count = 0;
};
