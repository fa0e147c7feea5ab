#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <vector>

// The descending thresholds that split key velocities into the velocity layers. The settings
// window rewrites them in place on the message thread while the audio thread reads them when a
// note starts, so each entry is a relaxed atomic: no lock, no allocation, no torn value.
class VKVelocityLayers
{
public:
    static constexpr int capacity = 8;

    VKVelocityLayers() = default;
    VKVelocityLayers (std::initializer_list<int> values) { assign (values.begin(), values.end()); }
    VKVelocityLayers (const std::vector<int>& values) { assign (values.begin(), values.end()); }
    VKVelocityLayers (const VKVelocityLayers&) = delete;

    VKVelocityLayers& operator= (std::initializer_list<int> values)
    {
        assign (values.begin(), values.end());
        return *this;
    }

    int size() const noexcept { return count.load (std::memory_order_relaxed); }
    bool empty() const noexcept { return size() == 0; }
    int operator[] (int i) const noexcept { return entries[(std::size_t) i].load (std::memory_order_relaxed); }
    void set (int i, int value) noexcept { entries[(std::size_t) i].store (value, std::memory_order_relaxed); }

    // Lists longer than the capacity keep their first entries.
    void push_back (int value) noexcept
    {
        const int n = size();
        if (n >= capacity)
            return;
        set (n, value);
        count.store (n + 1, std::memory_order_relaxed);
    }

    std::vector<int> toVector() const
    {
        std::vector<int> values;
        for (int i = 0; i < size(); ++i)
            values.push_back ((*this)[i]);
        return values;
    }

private:
    template <typename Iterator>
    void assign (Iterator first, Iterator last)
    {
        count.store (0, std::memory_order_relaxed);
        for (; first != last; ++first)
            push_back (*first);
    }

    std::array<std::atomic<int>, capacity> entries {};
    std::atomic<int> count { 0 };
};
