/*
 * Defines and fills the process-wide helpers. The cent-ratio table is built lazily behind a
 * once-flag, the random generator steps three atomic words, and note names come from floor
 * division relative to C0.
 */
#include "engine/VKUtility.h"

#include <cmath>
#include <mutex>

namespace
{
std::once_flag pitchTableOnce;
} // namespace

float VKUtility::PowerOf2_[4801] = {};
std::atomic<bool> VKUtility::hasInited { false };

const int32_t VKUtility::MasterDetuneCents[41] = {
    -81, -76, -72, -68, -64, -60, -56, -52, -48, -44, -40, -36, -32, -28,
    -24, -20, -16, -12,  -8,  -4,   0,   4,   8,  12,  16,  20,  23,  27,
     31,  35,  39,  43,  47,  50,  54,  58,  62,  66,  69,  73,  77,
};

std::atomic<uint64_t> VKUtility::mx_ { randomSeed[0] };
std::atomic<uint64_t> VKUtility::my_ { randomSeed[1] };
std::atomic<uint64_t> VKUtility::mz_ { randomSeed[2] };

std::atomic<int32_t> VKUtility::instanceCount { 0 };

void VKUtility::initPitchTable()
{
    // The acquire load pairs with the release store at the end of the fill, so a true here means
    // every table entry is already visible.
    if (hasInited.load (std::memory_order_acquire))
        return;

    // Two processors may be constructed on two threads at once; only one fills the table and
    // the other waits until it is complete.
    std::call_once (pitchTableOnce, []
    {
        // Entry i is 2^((i - 2400) / 1200): i = 1200 gives 0.5 and i = 2400 gives 1. The last
        // entry, +2400 cents, is set to exactly 4 outside the loop.
        for (int i = 0; i < 4800; ++i)
            PowerOf2_[i] = std::exp2 (static_cast<float> (i - 2400) / 1200.0f);

        PowerOf2_[4800] = 4.0f;
        hasInited.store (true, std::memory_order_release);
    });
}

uint64_t VKUtility::random() noexcept
{
    const auto x = mx_.load (std::memory_order_relaxed);
    const auto y = my_.load (std::memory_order_relaxed);
    const auto z = mz_.load (std::memory_order_relaxed);

    auto t = x ^ (x << 16);
    t ^= t >> 5;
    t ^= t << 1;

    const auto newZ = t ^ y ^ z;
    mx_.store (y, std::memory_order_relaxed);
    my_.store (z, std::memory_order_relaxed);
    mz_.store (newZ, std::memory_order_relaxed);
    return newZ;
}

juce::String VKUtility::getNoteName (int note)
{
    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    const int fromC0 = note - 24;
    // This wraps into 0..11 even below C0: note 23 gives fromC0 -1, index 11 and octave (-1 - 11)
    // / 12 = -1, so "B-1(23)".
    const int index = (fromC0 % 12 + 12) % 12;
    // Floor division, so that the octave steps down at every C below C0.
    const int octave = (fromC0 - index) / 12;

    return juce::String (names[index]) + juce::String (octave) + "(" + juce::String (note) + ")";
}
