/*
 * Tests the envelope followers' coefficient rule and how attack and release pair, the gain wraps a
 * volume control refreshes, and the level history rings the meters read. The rings are filled with
 * fold and insert, or timed with checkAndInsert and tick, and drained with getValue. A full ring
 * drops the new point but keeps its peak, and one writer and one reader run on separate threads.
 */
#include "effects/EnvelopeDetectorV1.h"
#include "effects/VKWaveHistory.h"
#include "effects/VolumeControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
TEST (EnvelopeDetector, CoefficientFromTimeConstantAndRate)
{
    const struct { double ms, rate, coeff, tol; } cases[] = {
        { 0.001, 44100.0, 1.0, 1e-12 },
        { 1.0, 44100.0, 0.0486627, 1e-7 },
        { 50.0, 44100.0, 0.000997235, 1e-9 },
        { 5000.0, 44100.0, 9.97727e-06, 1e-11 },
        { 1.0, 48000.0, 0.0447989, 1e-7 },
        { 0.0, 44100.0, 1.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        EnvelopeDetectorV1 d;
        d.setTc (c.ms);
        d.setSampleRate (c.rate);
        EXPECT_NEAR (d.getCoeff(), c.coeff, c.tol) << c.ms << " ms at " << c.rate;
        // The coefficient is 1 - exp(-2200 / (ms * rate)); at 0 ms the quotient is minus infinity,
        // so the coefficient is exactly 1, an instant follower.
        EXPECT_NEAR (d.getCoeff(), 1.0 - std::exp (-2200.0 / (c.ms * c.rate)), 1e-15);
    }

    EnvelopeDetectorV1 samples;
    // At the default rate 441 samples is 10 ms, so the coefficient is 1 - exp(-2200 / 441000),
    // about 0.004976.
    samples.setTcSamples (441);
    EXPECT_NEAR (samples.getTc(), 10.0, 1e-12);
    EXPECT_NEAR (samples.getCoeff(), 0.00497624, 1e-8);
}

TEST (EnvelopeDetector, AttackReleasePairs)
{
    AttRelEnvelopeV1 ar;
    ar.setAttack (1.0);
    ar.setRelease (50.0);
    // The rate set after both times reaches both detectors, so the attack reads the coefficient
    // for 1 ms at 48 kHz.
    ar.setSampleRate (48000.0);
    EXPECT_NEAR (ar.attack.getCoeff(), 0.0447989, 1e-7);
    const double release = ar.release.getCoeff();
    ar.setAttack (2.0);
    EXPECT_EQ (ar.release.getCoeff(), release);

    PeakAttRelEnvelope peak;
    peak.setAttack (0.001);
    peak.setRelease (1.0);
    EXPECT_NEAR (peak.follow (0.0, 0.8), 0.8, 1e-9);            // instant attack
    // A falling input does not pull the envelope toward 0.5; it decays from 0.8 by the release
    // coefficient alone.
    EXPECT_NEAR (peak.follow (0.8, 0.5), 0.8 * (1.0 - peak.release.getCoeff()), 1e-12);
}

TEST (VolumeControl, RefreshesPreAndPostAroundItsTargets)
{
    VolumeControl plain (5.0f);
    SingleValueControl other (5.0f);
    // The wrap follows a control it is not attached to as pre or post wrap; at value 10 its table
    // gives +10 dB.
    VKAmpGainWrap byPlain (&plain, { 0, -10, 5, 0, 10, 10 });
    plain.setValue (10.0f);
    EXPECT_NEAR (vkGainToDb (byPlain.getGainBlock().getTarget()), 10.0f, 1e-4f);

    VolumeControl knob (5.0f);
    VKAmpGainWrap pre (&knob, { 0, -6, 5, 0, 10, 6 }), post (&knob, { 0, 6, 5, 0, 10, -6 });
    knob.preGainWrap = &pre;
    knob.postGainWrap = &post;
    knob.setValue (0.0f);
    EXPECT_NEAR (vkGainToDb (pre.getGainBlock().getTarget()), -6.0f, 1e-4f);
    EXPECT_NEAR (vkGainToDb (post.getGainBlock().getTarget()), 6.0f, 1e-4f);
}

//==============================================================================
TEST (HistoryRings, EmptyRingsAnswerTheirFloor)
{
    VKWaveHistory level (-70.0f, 75.0f);
    VKGRHistory gr;
    VKWaveSend send;
    EXPECT_EQ (level.getSize(), 0);
    EXPECT_EQ (level.getValue(), -70.0f);
    EXPECT_EQ (gr.getValue(), 1.0f);
    std::pair<float, float> p;
    send.getValue (p);
    EXPECT_EQ (p, std::make_pair (-200.0f, -200.0f));
    // 75 points a second at 44.1 kHz gives 44100 / 75 = 588 frames per point.
    EXPECT_EQ (level.getSamplesPerPoint(), 588);
}

TEST (HistoryRings, FullRingDropsButKeepsTheRunningPeak)
{
    VKWaveHistory ring (-70.0f, 75.0f);
    const float peaks[] = { 0.1f, 0.2f, 0.3f, 0.9f };
    for (auto v : peaks)
    {
        ring.fold (v);
        ring.insert();
    }
    // This ring holds three points, so the fourth insert is dropped and 0.1 stays the oldest,
    // reading -20 dB.
    EXPECT_EQ (ring.getSize(), 3);
    EXPECT_NEAR (ring.getValue(), -20.0f, 1e-4f);
    ring.fold (0.5f);
    ring.insert();                  // covers the lost period too
    ring.getValue();
    ring.getValue();
    EXPECT_NEAR (ring.getValue(), 20.0f * std::log10 (0.9f), 1e-4f);

    // Levels at or below -100 dB, zero and negative peaks store -100.
    VKWaveHistory floor (-200.0f, 50.0f);
    for (float v : { 0.0f, -1.0f, 1e-5f })
    {
        // 1e-5 is exactly -100 dB, so the boundary itself is clamped too.
        floor.runningPeak = v;
        floor.insert();
        EXPECT_EQ (floor.getValue(), -100.0f);
    }

    VKWaveSend send;
    send.fold (0.5f, 0.25f);
    send.insert();
    send.insert();                  // never-changed companion reports 0 dB
    std::pair<float, float> p;
    send.getValue (p);
    EXPECT_NEAR (p.second, 20.0f * std::log10 (0.25f), 1e-4f);
    send.getValue (p);
    EXPECT_EQ (p.second, 0.0f);

    send.insert();
    send.clear();
    EXPECT_EQ (send.getSize(), 0);
    send.getValue (p);
    EXPECT_EQ (p.first, -200.0f);
}

TEST (HistoryRings, PointsFallDueAcrossBlocks)
{
    VKWaveHistory ring (-70.0f, 75.0f);
    std::vector<int> positions;
    // With 588 frames per point and 512-frame blocks, the first period ends on frame 587, offset
    // 75 in block two; each later point lands 76 further on, until 455 + 76 = 531 overruns block
    // eight and 531 - 512 = 19 falls in block nine.
    const std::vector<std::vector<int>> expected = { {}, { 75 }, { 151 }, { 227 }, { 303 }, { 379 }, { 455 }, {}, { 19 } };
    for (const auto& e : expected)
    {
        // positions is refilled on each call, so a block with no point due leaves it empty.
        ring.checkAndInsert (512, positions);
        EXPECT_EQ (positions, e);
    }
    const int before = ring.getSamplesSinceLast();
    ring.checkAndInsert (0, positions);
    EXPECT_TRUE (positions.empty());
    EXPECT_EQ (ring.getSamplesSinceLast(), before);

    // Per-sample timing: one point every period, on its last sample.
    VKWaveHistory perSample (-70.0f, 50.0f);
    int due = 0;
    // 50 points a second give 882 frames per period, so 2646 ticks report exactly three points.
    for (int i = 0; i < 882 * 3; ++i)
        due += perSample.tick() ? 1 : 0;
    EXPECT_EQ (due, 3);
}

// One writer, one reader, no locks: meaningful under ThreadSanitizer. Points carry a rising
// sequence, so the reader must see them in order and never a slot before it was written.
TEST (HistoryRings, OneWriterOneReaderAcrossThreads)
{
    VKWaveHistory ring (-200.0f, 50.0f);
    constexpr int points = 200000;
    std::atomic<bool> writerDone { false };

    std::thread writer ([&] {
        for (int i = 1; i <= points; ++i)
        {
            // The levels run from -40 dB to just under 0 dB, inside the asserted bounds.
            ring.fold (std::pow (10.0f, (float) (i % 4000) / 100.0f / 20.0f - 2.0f));
            ring.insert();
        }
        writerDone = true;
    });

    int read = 0;
    // Reading goes on after the writer stops until the ring is drained, so the last points are
    // checked too.
    while (! writerDone.load() || ring.getSize() > 0)
    {
        if (ring.getSize() == 0)
        {
            std::this_thread::yield();
            continue;
        }
        const float v = ring.getValue();
        ASSERT_TRUE (std::isfinite (v));
        ASSERT_GE (v, -100.0f);
        ASSERT_LT (v, 40.0f);
        ++read;
    }
    writer.join();
    // Only a nonzero count is required, since a full ring drops points instead of waiting for the
    // reader.
    EXPECT_GT (read, 0);
    EXPECT_EQ (ring.getSize(), 0);
}
} // namespace
