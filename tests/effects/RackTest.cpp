#include "effects/VKFxModuleV1.h"
#include "engine/VKInstrument.h"
#include "engine/VKSamplePool.h"
#include "params/KORParameterList.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// One instrument's rack with every unit off and the master on.
struct RackRig
{
    RackRig()
        : instrument (2, false, 0, &pool, nullptr, midiChannels, 0), list (nullptr, &instrument, nullptr), fx (&instrument, &list)
    {
        for (int index : { 44, 56, 114, 178 })
            set (index, 0.0f);
        set (43, 1.0f);
        fx.reInit (true);
    }

    void set (int index, float v) { list.setParameter (index, v); }

    // One tap of one sixteenth at 120 bpm, send 0 dB, no filters; the switch on unless asked.
    void delayOn (bool switchOn = true)
    {
        fx.updateBPM (120.0, 4);
        set (115, 4.0f);
        set (130, 1.0f);
        set (118, 1.0f);
        set (124, 1.0f);
        set (119, 0.0f);
        set (154, 0.0f);
        set (160, 0.0f);
        set (116, 0.0f);
        if (switchOn)
            set (114, 1.0f);
    }

    // The rack over `frames` frames of a signal, in host blocks of `block`.
    std::vector<float> run (const std::vector<float>& input, int block)
    {
        std::vector<float> l (input), r (input);
        for (size_t done = 0; done < l.size(); done += (size_t) block)
        {
            const auto n = std::min ((size_t) block, l.size() - done);
            float* ch[2] = { l.data() + done, r.data() + done };
            juce::dsp::AudioBlock<float> b (ch, 2, n);
            juce::dsp::ProcessContextReplacing<float> context (b);
            if (fx.isActive())
                fx.process (context);
        }
        return l;
    }

    int32_t midiChannels[9] {};
    VKSamplePool pool;
    VKInstrument instrument;
    KORParameterList list;
    VKFxModuleV1 fx;
};

std::vector<float> rackSignal (int frames)
{
    std::vector<float> x ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        x[(size_t) i] = 0.3f * std::sin (0.031f * (float) i) + (i == 0 ? 0.5f : 0.0f);
    return x;
}
} // namespace

TEST (EffectsRack, RegistersAndRoutes)
{
    RackRig rig;
    EXPECT_EQ (rig.instrument.fxModule, &rig.fx);
    EXPECT_EQ (rig.list.fxModule, &rig.fx);
    EXPECT_EQ (rig.fx.blockSize, 512);
    EXPECT_EQ (rig.fx.delayWetBuffer.getNumSamples(), 512);

    // Every unit off: the chunk passes unchanged.
    const auto x = rackSignal (1000);
    EXPECT_EQ (rig.run (x, 1000), x);

    // Only the delay: input + the delay's wet return; the reverb's input buffer is not touched.
    rig.delayOn();
    rig.fx.reverbInputBuffer.clear();
    const auto in = rackSignal (12000);
    const auto out = rig.run (in, 1000);
    const int echo = rig.fx.delay.getTap (0).lengthSamples;
    ASSERT_EQ (echo, 5512);
    for (int i = 0; i < echo; ++i)
        ASSERT_EQ (out[(size_t) i], in[(size_t) i]) << i;
    EXPECT_NEAR (out[(size_t) echo] - in[(size_t) echo], 0.5f, 1e-5f);
    EXPECT_EQ (rig.fx.reverbInputBuffer.getMagnitude (0, 512), 0.0f);

    // A block of 0 frames between host blocks changes nothing of what follows.
    {
        RackRig plain, withEmpty;
        plain.delayOn();
        withEmpty.delayOn();
        EXPECT_EQ (plain.run (x, 1000), withEmpty.run (x, 1000));
        float silence[2] {};
        float* channels[2] = { &silence[0], &silence[1] };
        juce::dsp::AudioBlock<float> empty (channels, 2, 0);
        juce::dsp::ProcessContextReplacing<float> context (empty);
        ASSERT_TRUE (withEmpty.fx.isActive());
        withEmpty.fx.process (context);
        EXPECT_EQ (plain.run (in, 512), withEmpty.run (in, 512));
    }

    // Blocks of 1000 frames run as chunks of 512 and 488: the same as host blocks of 512.
    RackRig a, b;
    a.delayOn();
    b.delayOn();
    EXPECT_EQ (a.run (rackSignal (8000), 1000), b.run (rackSignal (8000), 512));
}

TEST (EffectsRack, DelayFeedsTheReverb)
{
    // With delay and reverb on, the reverb hears the dry signal plus the delay's reverb send:
    // an impulse comes back from the reverb a second time one echo later.
    RackRig rig;
    rig.delayOn();
    rig.set (117, 0.0f);
    rig.set (187, 0.0f);
    rig.set (178, 1.0f);
    std::vector<float> x (16384, 0.0f);
    x[0] = 1.0f;
    const auto out = rig.run (x, 512);
    const int echo = rig.fx.delay.getTap (0).lengthSamples;
    float justBefore = 0.0f, justAfter = 0.0f;
    for (int i = echo - 400; i < echo - 10; ++i)
        justBefore = std::max (justBefore, std::abs (out[(size_t) i]));
    for (int i = echo + 1; i < echo + 400; ++i)
        justAfter = std::max (justAfter, std::abs (out[(size_t) i]));
    EXPECT_GT (justAfter, 2.0f * justBefore);
}

TEST (EffectsRack, MasterSwitchAndFades)
{
    RackRig rig;
    rig.set (178, 1.0f);
    rig.set (56, 1.0f);
    EXPECT_TRUE (rig.fx.eq.eqOn.load());
    rig.run (rackSignal (512), 512);

    // Master off while it sounds: the reverb tail and the equaliser fade out, and the rack keeps
    // running until both are done.
    rig.set (43, 0.0f);
    EXPECT_TRUE (rig.fx.isActive());
    EXPECT_TRUE (rig.fx.reverb.isFadingOut());
    EXPECT_TRUE (rig.fx.eq.fadingOut.load());
    rig.run (rackSignal (4608), 512);
    EXPECT_FALSE (rig.fx.reverb.isFadingOut());
    EXPECT_TRUE (rig.fx.isActive()); // the equaliser's switch takes 2205 + 4410 frames
    rig.run (rackSignal (4096), 512);
    EXPECT_FALSE (rig.fx.isActive());

    // Master on again: the equaliser fades in, the reverb starts without its old tail.
    rig.set (43, 1.0f);
    EXPECT_TRUE (rig.fx.isActive());
    EXPECT_EQ (rig.fx.eq.getSwitchState(), 7);

    // The reverb switched off while the master is off makes the rack run for its fade.
    rig.set (43, 0.0f);
    rig.run (rackSignal (16384), 512);
    ASSERT_FALSE (rig.fx.isActive());
    rig.set (178, 0.0f);
    EXPECT_TRUE (rig.fx.isActive());
    rig.run (rackSignal (4608), 512);
    EXPECT_FALSE (rig.fx.isActive());
}

// What is switched before the rack has heard anything since it was cleared has nothing to fade:
// the first block already sounds as the rack does once the fades have run their course. Once it
// has heard sound, the same switches fade on it.
TEST (EffectsRack, SwitchesBeforeTheFirstSoundAreDoneAtOnce)
{
    auto prepare = [] (RackRig& r) {
        r.set (178, 1.0f);
        r.fx.reInit (true);
    };
    auto change = [] (RackRig& r) {
        r.set (44, 1.0f);
        r.set (56, 1.0f);
        r.set (178, 0.0f);
    };
    const auto probe = rackSignal (2048);

    RackRig reference;
    prepare (reference);
    change (reference);
    reference.run (rackSignal (44100), 512);
    reference.fx.reset();
    const auto expected = reference.run (probe, 512);

    RackRig quiet;
    prepare (quiet);
    change (quiet);
    EXPECT_EQ (quiet.fx.eq.getSwitchState(), 7);
    EXPECT_TRUE (quiet.fx.reverb.isFadingOut());
    EXPECT_EQ (quiet.run (probe, 512), expected);
    EXPECT_EQ (quiet.fx.eq.getSwitchState(), 0);
    EXPECT_FALSE (quiet.fx.reverb.isFadingOut());

    RackRig playing;
    prepare (playing);
    playing.run (rackSignal (512), 512);
    change (playing);
    EXPECT_NE (playing.run (probe, 512), expected);
}

TEST (EffectsRack, FollowsRateAndTempo)
{
    RackRig rig;
    rig.instrument.setSampleRate (48000.0f);
    rig.fx.reInit (false);
    EXPECT_EQ (rig.fx.delay.sampleRate, 48000.0f);
    EXPECT_EQ (rig.fx.eq.sampleRate, 48000.0f);
    EXPECT_EQ (rig.fx.reverb.spec.sampleRate, 48000.0);
    EXPECT_EQ (rig.fx.compressor.sampleRate, 48000.0f);
    EXPECT_EQ (rig.fx.delay.spreadLine.getDelaySamples(), 336);
    EXPECT_EQ (rig.fx.stereoBuffer.getDelaySamples(), 96);
    EXPECT_EQ (rig.fx.doublingBuffer.getDelaySamples(), 720); // 15 ms

    // reInit(true) applies 44100 to the units whatever the engine rate.
    rig.fx.reInit (true);
    EXPECT_EQ (rig.fx.delay.sampleRate, 44100.0f);

    rig.delayOn();
    struct Tempo { double bpm; int unit, frames; };
    for (const Tempo t : { Tempo { 90.0, 4, 7350 }, Tempo { 140.0, 4, 4725 }, Tempo { 120.0, 8, 11025 }, Tempo { 120.0, 0, 1 } })
    {
        rig.fx.updateBPM (t.bpm, t.unit);
        EXPECT_EQ (rig.fx.delay.getTap (0).lengthSamples, t.frames) << t.bpm;
    }
}

// Once nothing came in and nothing above -120 dBFS went out for a second, and for as long again
// as the delay's line and the reverb's response, the rack rests: silence passes untouched. A note
// then starts as on a rack kept running all along (fed specks far below hearing instead of exact
// silence), from its first sample.
TEST (EffectsRack, RestsOnceItsTailsDiedAndWakesAsIfItNeverStopped)
{
    auto setUp = [] (RackRig& r) {
        r.delayOn();
        for (int unit : { 44, 56, 178 })
            r.set (unit, 1.0f);
    };
    RackRig resting, awake;
    setUp (resting);
    setUp (awake);
    const auto note = rackSignal (2048);
    resting.run (note, 512);
    awake.run (note, 512);
    EXPECT_FALSE (resting.fx.isResting());

    int lastLoud = 0, restedAt = -1;
    const std::vector<float> silence (512, 0.0f), specks (512, 1.0e-30f);
    for (int block = 0; block < 30 * 44100 / 512 && restedAt < 0; ++block)
    {
        const auto out = resting.run (silence, 512);
        awake.run (specks, 512);
        for (int i = 0; i < 512; ++i)
            if (std::abs (out[(size_t) i]) > VKFxModuleV1::restLevel)
                lastLoud = 2048 + 512 * block + i;
        if (resting.fx.isResting())
            restedAt = 2048 + 512 * (block + 1);
    }
    ASSERT_GT (restedAt, 0);
    EXPECT_FALSE (awake.fx.isResting());
    const int tails = 44100 + resting.fx.delay.getLongestLine() + resting.fx.reverb.getTailFrames();
    EXPECT_GT (resting.fx.reverb.getTailFrames(), 44100);
    EXPECT_GE (restedAt - lastLoud, tails);
    EXPECT_LE (restedAt - lastLoud, tails + 1024);

    const auto restingOut = resting.run (silence, 512);
    EXPECT_EQ (restingOut, silence);
    EXPECT_TRUE (resting.fx.isQuiet());

    const auto woken = resting.run (note, 512);
    const auto running = awake.run (note, 512);
    EXPECT_FALSE (resting.fx.isResting());
    ASSERT_GT (std::abs (running[0]), 0.1f);
    EXPECT_NEAR (woken[0], running[0], 1.0e-5f) << "the first sample at full level";
    for (size_t i = 0; i < note.size(); ++i)
        ASSERT_NEAR (woken[i], running[i], 1.0e-5f) << i;
}

// A state load asks the reverb to start over from silence. On a rack where a tail rings the
// request is dropped and the tail runs on as if nothing had been asked; on a rack that nothing has
// reached since it was cleared, or that rests, the reverb starts over: exactly a new rack's sound.
TEST (EffectsRack, AReverbRestartWaitsForQuietAndNeverCutsATail)
{
    const auto reverbOn = [] (RackRig& r) { r.set (178, 1.0f); };
    const auto note = rackSignal (2048);
    const std::vector<float> silence (512, 0.0f);

    RackRig asked, left;
    for (auto* r : { &asked, &left })
    {
        reverbOn (*r);
        r->run (note, 512);
    }
    asked.fx.requestReverbRestart();
    const auto tail = asked.run (std::vector<float> (8192, 0.0f), 512);
    EXPECT_EQ (tail, left.run (std::vector<float> (8192, 0.0f), 512)) << "a ringing tail runs on";
    float level = 0.0f;
    for (float x : tail)
        level = std::max (level, std::abs (x));
    EXPECT_GT (level, 1.0e-3f) << "the reverb rings after the note";

    RackRig fresh;
    reverbOn (fresh);
    const auto newRack = fresh.run (note, 512);
    int blocks = 0;
    while (! asked.fx.isResting() && blocks++ < 60 * 44100 / 512)
        asked.run (silence, 512);
    ASSERT_TRUE (asked.fx.isResting());
    asked.fx.requestReverbRestart();
    EXPECT_EQ (asked.run (note, 512), newRack) << "a resting rack starts the reverb over";
}

// A delay or reverb that is off holds none of its large buffers (twelve-second lines, the
// convolution engine). Offline or from a state it builds them as it is switched on, and sounds
// exactly as a unit switched on at that point; on a live audio thread the switch allocates
// nothing and leaves the building to the message thread, the rack playing on as it was until then.
TEST (EffectsRack, UnitsThatAreOffHoldNoBuffersAndBuildThemWhenSwitchedOn)
{
    struct Unit { const char* name; int switchIndex; };
    const Unit units[] = { { "delay", VKFxModuleV1::delaySwitch }, { "reverb", VKFxModuleV1::reverbSwitch } };
    const auto holds = [] (RackRig& r, int index) {
        return index == VKFxModuleV1::delaySwitch ? r.fx.delay.getTap (0).hasLines()
                                                  : r.fx.reverb.getEngineIRSize (r.fx.reverb.getActiveEngine()) > 0;
    };
    const auto x = rackSignal (16384);
    const std::vector<float> head (x.begin(), x.begin() + 4096), tail (x.begin() + 4096, x.end());
    for (const auto& u : units)
    {
        SCOPED_TRACE (u.name);
        RackRig late, fresh, live;
        for (auto* r : { &late, &fresh, &live })
        {
            r->delayOn (false);
            r->set (187, 0.0f);
            EXPECT_FALSE (holds (*r, u.switchIndex));
        }
        fresh.set (u.switchIndex, 1.0f);
        const auto switchedOnFresh = fresh.run (tail, 512);
        ASSERT_NE (switchedOnFresh, tail);

        // Offline: built at the switch, then the same sound as a unit switched on fresh.
        EXPECT_EQ (late.run (head, 512), head);
        late.set (u.switchIndex, 1.0f);
        EXPECT_TRUE (holds (late, u.switchIndex));
        EXPECT_EQ (late.run (tail, 512), switchedOnFresh);

        // Live: nothing allocated on the audio thread; the input passes until the message thread
        // has built the unit, which then sounds from its first block.
        live.list.preparedState = 1; // a host prepares before it renders
        live.list.noteAudioThread();
        AllocationCounter::Scope counting;
        live.set (u.switchIndex, 1.0f);
        EXPECT_EQ (counting.stop().allocations, 0);
        EXPECT_EQ (live.list.getParameter (u.switchIndex), 1.0f);
        EXPECT_FALSE (holds (live, u.switchIndex));
        EXPECT_EQ (live.run (head, 512), head);
        ASSERT_TRUE (live.list.hasDeferredWork());
        live.list.applyDeferredWork();
        EXPECT_TRUE (holds (live, u.switchIndex));
        EXPECT_EQ (live.run (tail, 512), switchedOnFresh);
    }
}
