#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// A record of what the voice pool was asked to do, message by message, for offline renders and
// tests: which sample group, string and fret each note-on asked for, and whether a voice started.
// Its room is made before rendering; the audio thread only fills it. Once full, further messages
// are counted, not kept.
class VKVoiceLog
{
public:
    struct Entry
    {
        int64_t frame = 0;    // engine frames since the instrument started rendering
        int32_t kind = 0;     // message kind 0..5
        int32_t group = -1;   // sample-group code
        int32_t string = -1;  // the sample's string, 0 the lowest; -1 for sound effects
        int32_t fret = -1;    // the sample's fret
        int32_t note = -1;
        int32_t pitchOffset = 0;
        int32_t velocity = -1;
        bool started = false; // a note-on that found a sample and started (or queued) a voice
    };

    explicit VKVoiceLog (int capacity) : entries ((size_t) capacity) {}

    void record (const Entry& entry) noexcept
    {
        const int n = count.load (std::memory_order_relaxed);
        if (n >= (int) entries.size())
        {
            dropped.fetch_add (1, std::memory_order_relaxed);
            return;
        }
        entries[(size_t) n] = entry;
        count.store (n + 1, std::memory_order_release);
    }

    int size() const noexcept { return count.load (std::memory_order_acquire); }
    const Entry& operator[] (int i) const noexcept { return entries[(size_t) i]; }
    int getDropped() const noexcept { return dropped.load (std::memory_order_relaxed); }
    void clear() noexcept
    {
        count.store (0, std::memory_order_release);
        dropped.store (0, std::memory_order_relaxed);
    }

private:
    std::vector<Entry> entries;
    std::atomic<int> count { 0 };
    std::atomic<int> dropped { 0 };
};
