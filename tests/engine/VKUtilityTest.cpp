/*
 * Tests the engine's utility helpers: MIDI note names with C3 at note 60, the xorshift random
 * generator started from its fixed seed, the master detune table for 420 to 460 Hz, and the
 * power-of-two pitch table with the rule that turns semitones into a ratio.
 */
#include "engine/VKUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
TEST (VKUtility, NoteNames)
{
    // The octave is the floored note / 12 minus 2, and the name is the floored remainder. For
    // example, -13 gives octave -2 - 2 = -4 and remainder -13 + 24 = 11, which is B.
    const struct { int note; const char* name; } cases[] = {
        { 60, "C3(60)" }, { 61, "C#3(61)" }, { 24, "C0(24)" }, { 23, "B-1(23)" }, { 12, "C-1(12)" },
        { 11, "B-2(11)" }, { 0, "C-2(0)" }, { 127, "G8(127)" }, { 69, "A3(69)" }, { -1, "B-3(-1)" },
        { -12, "C-3(-12)" }, { -13, "B-4(-13)" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VKUtility::getNoteName (c.note), juce::String (c.name)) << c.note;
}

TEST (VKUtility, RandomSequenceFromTheInitialState)
{
    // The generator's state words are its own: put at the seed a process starts with, it gives
    // the xorshift sequence.
    const auto startFromSeed = [] {
        // Writing the three state words directly resets the generator, so the sequence below can
        // be compared by value.
        VKUtility::mx_ = VKUtility::randomSeed[0];
        VKUtility::my_ = VKUtility::randomSeed[1];
        VKUtility::mz_ = VKUtility::randomSeed[2];
    };
    startFromSeed();

    const struct { uint64_t value; int spread; } expected[] = {
        { 10596601668567ull, 2 }, { 60441451194812ull, -8 }, { 34516354845907ull, -6 },
    };

    for (const auto& e : expected)
    {
        const auto value = VKUtility::random();
        EXPECT_EQ (value, e.value);
        // Maps a value into -10..10.
        EXPECT_EQ (static_cast<int> (value % 21) - 10, e.spread);
    }

    // Longer runs repeat too: the sequence never depends on anything but the state.
    uint64_t first[100], second[100];
    startFromSeed();
    for (auto& v : first) v = VKUtility::random();
    startFromSeed();
    for (auto& v : second) v = VKUtility::random();
    EXPECT_TRUE (std::equal (std::begin (first), std::end (first), std::begin (second)));
    // Two different neighbours show the generator does not get stuck on one value.
    EXPECT_NE (first[98], first[99]);
}

TEST (VKUtility, MasterDetuneCentsMatchTheirFrequencies)
{
    for (int k = 0; k < 41; ++k)
        EXPECT_EQ (VKUtility::MasterDetuneCents[k], std::lround (1200.0 * std::log2 ((420.0 + k) / 440.0))) << 420 + k << " Hz";

    EXPECT_EQ (VKUtility::MasterDetuneCents[0], -81);
    EXPECT_EQ (VKUtility::MasterDetuneCents[10], -40);
    EXPECT_EQ (VKUtility::MasterDetuneCents[20], 0);
    EXPECT_EQ (VKUtility::MasterDetuneCents[30], 39);
    EXPECT_EQ (VKUtility::MasterDetuneCents[40], 77);
}

TEST (VKUtility, PitchTable)
{
    VKUtility::initPitchTable();
    // A second call must leave the table valid.
    VKUtility::initPitchTable();
    ASSERT_TRUE (VKUtility::hasInited);

    // Entry i is the ratio for i - 2400 cents, so entry 2400 gives 1 and each 1200 steps doubles
    // it.
    const struct { int index; float ratio; } exact[] = {
        { 0, 0.25f }, { 1200, 0.5f }, { 2400, 1.0f }, { 3600, 2.0f }, { 4800, 4.0f },
    };
    for (const auto& e : exact)
        EXPECT_EQ (VKUtility::PowerOf2_[e.index], e.ratio) << "entry " << e.index;

    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (VKUtility::PowerOf2_[i], std::exp2 (static_cast<float> (i - 2400) / 1200.0f)) << "entry " << i;
}

TEST (VKUtility, PitchRatioRule)
{
    VKUtility::initPitchTable();

    // Semitones become cents truncated toward zero and are looked up at 2400 + cents when within
    // ±2400; outside that range the ratio is computed. For example, 0.019 gives 1.9 cents, which
    // becomes 1 and uses entry 2401.
    const struct { float semitones; float ratio; } cases[] = {
        { 0.0f, 1.0f },
        { 12.0f, 2.0f },
        { -24.0f, 0.25f },
        { 24.0f, 4.0f },
        { 0.5f, VKUtility::PowerOf2_[2450] },
        { -0.5f, VKUtility::PowerOf2_[2350] },
        { 0.019f, VKUtility::PowerOf2_[2401] },   // cents are truncated...
        { -0.004f, 1.0f },                         // ...towards zero
        { 24.5f, std::exp2 (24.5f / 12.0f) },      // beyond two octaves: computed
        { -25.0f, std::exp2 (-25.0f / 12.0f) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VKUtility::pitchRatio (c.semitones), c.ratio) << c.semitones << " semitones";

    // 2^(24.5 / 12) ≈ 4.1172.
    EXPECT_NEAR (VKUtility::pitchRatio (24.5f), 4.1172f, 1e-4f);
}
} // namespace
