#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <cstdint>

// Process-wide engine helpers shared by every plug-in instance: the pitch table, the A4 detune
// table, the random generator, note names and the count of live processors.
class VKUtility
{
public:
    VKUtility() = delete;

    // Entry i is the ratio of (i - 2400) cents, -2400..+2400. Zeros until initPitchTable().
    static float PowerOf2_[4801];
    static std::atomic<bool> hasInited;

    // Entry k is round(1200 * log2((420 + k) / 440)): the detune for an A4 of 420 + k Hz.
    static const int32_t MasterDetuneCents[41];

    // Random state. Atomic words so that the audio and message threads may step it at once
    // without a lock; concurrent steps may then repeat or interleave values, which no caller
    // minds. One thread alone sees the exact xorshift sequence. A process starts at randomSeed.
    static constexpr uint64_t randomSeed[3] = { 123456789u, 362436069u, 521288629u };
    static std::atomic<uint64_t> mx_, my_, mz_;

    // Processors that have finished construction and are not yet destroyed.
    static std::atomic<int32_t> instanceCount;

    // Fills PowerOf2_ once per process; safe to call from several threads at once.
    static void initPitchTable();

    // Ratio for a change of the given semitones: a table read within +-24, exp2 beyond.
    // Needs initPitchTable(); no allocation, safe on the audio thread.
    static float pitchRatio (float semitones) noexcept
    {
        if (semitones >= -24.0f && semitones <= 24.0f)
            return PowerOf2_[static_cast<int> (semitones * 100.0f) + 2400];

        return std::exp2 (semitones / 12.0f);
    }

    // Next value of the three-word xorshift generator. Lock-free, no allocation.
    static uint64_t random() noexcept;

    // Name, octave and number, e.g. "C3(60)"; MIDI note 24 is C0.
    static juce::String getNoteName (int note);
};
