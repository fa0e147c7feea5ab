#include "effects/VKDelayV1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// A delay with the given taps in use, send 0 dB, no filters, feedback 50 %.
struct DelayRig
{
    explicit DelayRig (int taps, double bpm = 120.0, int beatUnit = 4, int grid = 4, int slaps = 4)
    {
        delay.updateBPM (bpm, beatUnit);
        delay.setGrid (grid);
        for (int t = 0; t < taps; ++t)
        {
            delay.setTapSlaps (t, slaps);
            delay.setTapActivated (t, true);
            delay.setTapEnabled (t, true);
        }
        delay.setSendLevel (0.0f);
        delay.setReverbSendLevel (-6.0f);
    }

    // An impulse of 1.0 on both channels at frame 0; the wet output of `frames` frames.
    std::vector<float> impulse (int frames, int channel = 0)
    {
        std::vector<float> out;
        std::vector<float> l (512), r (512), wl (512), wr (512), sl (512), sr (512);
        for (int done = 0; done < frames; done += 512)
        {
            std::fill (l.begin(), l.end(), 0.0f);
            std::fill (r.begin(), r.end(), 0.0f);
            if (done == 0)
                l[0] = r[0] = 1.0f;
            const float* in[2] = { l.data(), r.data() };
            float* wet[2] = { wl.data(), wr.data() };
            float* send[2] = { sl.data(), sr.data() };
            delay.render (in, 2, 512, wet, send);
            out.insert (out.end(), (channel == 0 ? wl : wr).begin(), (channel == 0 ? wl : wr).end());
            lastSend = sl[0];
        }
        return out;
    }

    VKDelayV1 delay;
    float lastSend = 0.0f;
};

int firstAbove (const std::vector<float>& x, float threshold, int from = 0)
{
    for (int i = from; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > threshold)
            return i;
    return -1;
}
} // namespace

TEST (Delay, TapLengthFollowsTempoAndNoteValue)
{
    struct Case { double bpm; int beatUnit, grid, slaps, frames; };
    const Case cases[] = {
        { 120.0, 4, 4, 4, 22050 }, { 120.0, 4, 10, 4, 14700 }, { 120.0, 4, 16, 4, 33075 }, // "16", "16T", "16D"
        { 120.0, 8, 3, 1, 22050 },                                                         // 6/8: "8" is one beat
        { 90.0, 4, 4, 4, 29400 }, { 140.0, 4, 4, 4, 18900 },
        { 0.5, 4, 4, 1, 661500 },  // clamped to 1 bpm: 15 s, longer than a line holds
        { 1000.0, 4, 4, 4, 8820 },             // clamped to 300 bpm
        { 120.9, 4, 4, 4, 22050 },             // truncated to 120
        { 120.0, 0, 4, 4, 1 },                 // a host denominator of 0: one frame, never zero
    };
    for (const auto& c : cases)
    {
        DelayRig rig (1, c.bpm, c.beatUnit, c.grid, c.slaps);
        SCOPED_TRACE (testing::Message() << c.bpm << " bpm, unit " << c.beatUnit << ", grid " << c.grid);
        EXPECT_EQ (rig.delay.getTap (0).lengthSamples, std::min (c.frames, (int) (VKDelayCore::maxDelaySeconds * 44100.0f)));
        // Rendering such a line is safe and stays finite.
        const auto out = rig.impulse (2048);
        for (float x : out)
            ASSERT_TRUE (std::isfinite (x));
    }
}

TEST (Delay, EchoesFeedbackAndNormalisation)
{
    for (int taps : { 1, 2 })
    {
        DelayRig rig (taps, 120.0, 4, 4, 1); // one sixteenth: 5512 frames
        rig.delay.setTapSlaps (1, 8);         // the second tap's echoes come later
        const int length = rig.delay.getTap (0).lengthSamples;
        ASSERT_EQ (length, 5512);
        const auto out = rig.impulse (3 * length + 512);
        const float first = taps == 1 ? 1.0f : 0.5f;
        EXPECT_EQ (firstAbove (out, 1e-6f), length);
        EXPECT_NEAR (out[(size_t) length], first, 1e-6f);
        EXPECT_NEAR (out[(size_t) (2 * length)], first * 0.5f, 1e-6f);
        EXPECT_NEAR (out[(size_t) (3 * length)], first * 0.25f, 1e-6f);
    }
    // A third tap renormalises the others at once.
    DelayRig rig (2);
    rig.delay.setTapActivated (2, true);
    rig.delay.setTapEnabled (2, true);
    EXPECT_NEAR (rig.delay.getSendGain(), 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR (rig.delay.getReverbSendGain(), VKDelayV1::linear (-6.0f) / 3.0f, 1e-6f);
    // The send lock keeps the levels but not the renormalisation.
    rig.delay.setSendLocked (true);
    rig.delay.setSendLevel (-60.0f);
    EXPECT_NEAR (rig.delay.getSendGain(), 1.0f / 3.0f, 1e-6f);
    rig.delay.setTapEnabled (2, false);
    EXPECT_NEAR (rig.delay.getSendGain(), 0.5f, 1e-6f);
}

// Clearing skips lines nothing ran through since they were made or cleared; lines that held
// echoes, whether their tap is in use now or was switched off after it played, come back silent.
TEST (Delay, ClearedLinesHoldNoEcho)
{
    DelayRig rig (2, 120.0, 4, 4, 1);
    const int length = rig.delay.getTap (0).lengthSamples;
    for (bool tapOffBeforeClear : { false, true })
    {
        SCOPED_TRACE (tapOffBeforeClear ? "tap switched off, then cleared" : "cleared in use");
        const auto echoes = rig.impulse (length + 1024);
        ASSERT_GT (std::abs (echoes[(size_t) length]), 0.1f);
        rig.impulse (512); // more echoes left in the lines
        if (tapOffBeforeClear)
            rig.delay.setTapEnabled (1, false);
        rig.delay.clearLines();
        rig.delay.clearLines(); // a second clear finds nothing to do
        rig.delay.setTapEnabled (1, true);
        std::vector<float> silence (512, 0.0f), wl (512), wr (512), sl (512), sr (512);
        const float* in[2] = { silence.data(), silence.data() };
        float* wet[2] = { wl.data(), wr.data() };
        float* send[2] = { sl.data(), sr.data() };
        float peak = 0.0f;
        for (int done = 0; done < 4 * length; done += 512)
        {
            rig.delay.render (in, 2, 512, wet, send);
            for (int i = 0; i < 512; ++i)
                peak = std::max ({ peak, std::abs (wl[(size_t) i]), std::abs (wr[(size_t) i]) });
        }
        EXPECT_EQ (peak, 0.0f);
    }
}

TEST (Delay, PansSpreadAndSend)
{
    struct Pan { float percent, left, right; };
    for (const Pan p : { Pan { 100.0f, 0.0f, 1.0f }, Pan { -20.0f, 1.0f, 0.8f }, Pan { 0.0f, 1.0f, 1.0f } })
    {
        VKDelayCore tap;
        tap.setPan (p.percent);
        EXPECT_FLOAT_EQ (tap.panGainL.load(), p.left);
        EXPECT_FLOAT_EQ (tap.panGainR.load(), p.right);
    }

    // With two taps in use the right input reaches them 7 ms (308 frames) late.
    for (int taps : { 1, 2 })
    {
        DelayRig rig (taps, 120.0, 4, 4, 1);
        const auto left = rig.impulse (6144, 0);
        DelayRig again (taps, 120.0, 4, 4, 1);
        const auto right = again.impulse (6144, 1);
        EXPECT_EQ (firstAbove (right, 1e-6f) - firstAbove (left, 1e-6f), taps == 2 ? 308 : 0);
    }

    // The reverb send carries the tap sum at its own level.
    DelayRig rig (1, 120.0, 4, 4, 1);
    std::vector<float> l (6144, 0.0f), r (6144, 0.0f), wl (6144), wr (6144), sl (6144), sr (6144);
    l[0] = r[0] = 1.0f;
    for (int done = 0; done + 512 <= 6144; done += 512)
    {
        const float* in[2] = { l.data() + done, r.data() + done };
        float* wet[2] = { wl.data() + done, wr.data() + done };
        float* send[2] = { sl.data() + done, sr.data() + done };
        rig.delay.render (in, 2, 512, wet, send);
    }
    EXPECT_NEAR (sl[5512], VKDelayV1::linear (-6.0f), 1e-6f);
    EXPECT_NEAR (wl[5512], 1.0f, 1e-6f);
}

TEST (Delay, FiltersShapeOnlyWhatLeaves)
{
    // A high cut at 1200 Hz darkens each echo of a 10 kHz tone equally: the line keeps its
    // spectrum, so the repeats keep their level ratio of 0.5.
    DelayRig rig (1, 120.0, 4, 4, 1);
    rig.delay.setTapHighCutFrequency (0, 1200.0f);
    rig.delay.setTapHighCutEnabled (0, true);
    const int length = rig.delay.getTap (0).lengthSamples;
    std::vector<float> l (4 * length), r (4 * length), wl (l.size()), wr (l.size()), sl (l.size()), sr (l.size());
    for (int i = 0; i < 1024; ++i)
        l[(size_t) i] = r[(size_t) i] = std::sin (2.0f * 3.14159265f * 10000.0f * (float) i / 44100.0f);
    for (size_t done = 0; done + 512 <= l.size(); done += 512)
    {
        const float* in[2] = { l.data() + done, r.data() + done };
        float* wet[2] = { wl.data() + done, wr.data() + done };
        float* send[2] = { sl.data() + done, sr.data() + done };
        rig.delay.render (in, 2, 512, wet, send);
    }
    const auto peakOf = [&] (int from) {
        float p = 0.0f;
        for (int i = from + 200; i < from + 1000; ++i)
            p = std::max (p, std::abs (wl[(size_t) i]));
        return p;
    };
    EXPECT_LT (peakOf (length), 0.1f);
    EXPECT_NEAR (peakOf (2 * length) / peakOf (length), 0.5f, 0.02f);
}

// Filter designs and tempo changes from other threads while the audio thread renders: the taps
// never see freed coefficients or a line shorter than their position.
TEST (Delay, SettingsChangeWhileRendering)
{
    DelayRig rig (6, 120.0, 4, 4, 1);
    for (int t = 0; t < 6; ++t)
    {
        rig.delay.setTapLowCutEnabled (t, true);
        rig.delay.setTapHighCutEnabled (t, true);
    }
    std::atomic<bool> done { false };
    std::thread knobs ([&] {
        for (int i = 0; i < 300; ++i)
        {
            const int t = i % 6;
            rig.delay.setTapLowCutFrequency (t, 20.0f + (float) (i % 700));
            rig.delay.setTapHighCutFrequency (t, 1200.0f + (float) (i * 37 % 18000));
            rig.delay.setTapSlaps (t, 1 + i % 8);
            rig.delay.setGrid (i % 18);
            rig.delay.setTapEnabled (t, i % 5 != 0);
        }
        done = true;
    });
    std::vector<float> l (512), r (512), wl (512), wr (512), sl (512), sr (512);
    bool finite = true;
    for (int block = 0; ! done.load() || block < 20; ++block)
    {
        for (int i = 0; i < 512; ++i)
            l[(size_t) i] = r[(size_t) i] = std::sin (0.01f * (float) (block * 512 + i));
        if (block % 7 == 0)
            rig.delay.updateBPM (60.0 + block % 200, block % 3 == 0 ? 0 : 4);
        const float* in[2] = { l.data(), r.data() };
        float* wet[2] = { wl.data(), wr.data() };
        float* send[2] = { sl.data(), sr.data() };
        rig.delay.render (in, 2, 512, wet, send);
        for (float x : wl)
            finite = finite && std::isfinite (x);
    }
    knobs.join();
    EXPECT_TRUE (finite);
}

// Automation moves the send level on one thread while the set-up side switches a tap on and off
// on another, both at once: after every round the gains the render uses are the latest send and
// reverb-send levels over the taps in use, never a level with an old tap count or the reverse.
TEST (Delay, SendGainsFollowTheLatestLevelsAndTapsWhateverTheInterleaving)
{
    DelayRig rig (3, 120.0, 4, 4, 1);
    constexpr int rounds = 20000;
    // Both threads leave each meeting together, so their writes overlap as closely as they can.
    std::atomic<int> arrived { 0 };
    const auto meet = [&arrived] (int meeting) {
        arrived.fetch_add (1);
        while (arrived.load() < 2 * (meeting + 1))
        {
        }
    };
    const auto sendOf = [] (int round) { return -(float) (round % 24); };
    const auto tapOn = [] (int round) { return round % 3 != 0; };

    std::thread setUp ([&] {
        for (int round = 0; round < rounds; ++round)
        {
            meet (2 * round);
            rig.delay.setTapEnabled (2, tapOn (round));
            meet (2 * round + 1);
        }
    });
    int wrong = 0, firstWrong = -1;
    for (int round = 0; round < rounds; ++round)
    {
        meet (2 * round);
        rig.delay.setSendLevel (sendOf (round));
        rig.delay.setReverbSendLevel (sendOf (round) - 3.0f);
        meet (2 * round + 1);
        const float taps = tapOn (round) ? 3.0f : 2.0f;
        const bool right = std::abs (rig.delay.getSendGain() - VKDelayV1::linear (sendOf (round)) / taps) < 1e-6f
                           && std::abs (rig.delay.getReverbSendGain() - VKDelayV1::linear (sendOf (round) - 3.0f) / taps) < 1e-6f;
        if (! right && wrong++ == 0)
            firstWrong = round;
    }
    setUp.join();
    EXPECT_EQ (wrong, 0) << "first in round " << firstWrong;

    // What the render hears: the taps in use echo an impulse together at the last round's send.
    const int length = rig.delay.getTap (0).lengthSamples;
    const auto out = rig.impulse (length + 512);
    EXPECT_NEAR (out[(size_t) length], VKDelayV1::linear (sendOf (rounds - 1)), 1e-5f);
}

// Switching the delay on makes the lines its activated taps lack, one tap after another, while
// the audio thread renders: after every tap that joins, the taps that run sum to the level of
// one (k taps at 1/k each), never k taps at the level meant for fewer.
TEST (Delay, TheLevelMatchesTheTapsThatRunWhileTapsJoin)
{
    for (int inUse : { 0, 1 })
    {
        SCOPED_TRACE (testing::Message() << inUse << " tap(s) in use before the switch");
        DelayRig rig (inUse, 120.0, 4, 4, 1);
        rig.delay.setSwitchedOn (false);
        constexpr int joining = 2;
        for (int t = inUse; t < inUse + joining; ++t)
        {
            rig.delay.setTapSlaps (t, 1);
            rig.delay.setTapActivated (t, true);
            rig.delay.setTapEnabled (t, true);
            ASSERT_FALSE (rig.delay.getTap (t).hasLines()) << "a delay that is off makes no lines";
        }
        // The steps of setSwitchedOn (true), with a block rendered after each.
        for (int t = inUse; t < inUse + joining; ++t)
        {
            rig.delay.makeLines (rig.delay.getTap (t));
            rig.delay.clearLines();
            const int length = rig.delay.getTap (0).lengthSamples;
            const auto out = rig.impulse (length + 512);
            EXPECT_NEAR (out[(size_t) length], 1.0f, 1e-5f) << "with " << t + 1 << " taps running";
        }
        rig.delay.setSwitchedOn (true);
        EXPECT_EQ (rig.delay.getInUseCount(), inUse + joining);
        EXPECT_NEAR (rig.delay.getSendGain(), 1.0f / (float) (inUse + joining), 1e-6f);
    }
}
