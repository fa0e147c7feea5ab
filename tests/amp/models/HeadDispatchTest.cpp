// The heads' and the pedal stage's parameters through the parameter list: knobs, switches, the
// pedal each head, channel and mode chooses, and what the rules record.

#include "amp/models/VKGuitarAmpHeads.h"
#include "amp/models/VKGuitarPedalModule.h"
#include "plugin/Headless.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <atomic>

namespace
{
// Each fixture owns a headless processor at 48 kHz with 512-sample blocks. The two references are
// bound from it, which works because the processor member is declared, and so initialised, first.
struct Fixture
{
    std::unique_ptr<GrwAudioProcessor> processor = GrwHeadless::createProcessor (48000.0, 512);
    VKGuitarAmpModule& chain = processor->getAmpModule();
    VKParameterList& params = processor->getParameters();

    // Applies the changes in the order listed, so later entries see the state earlier ones left.
    void set (std::initializer_list<std::pair<int, float>> changes)
    {
        for (auto [index, value] : changes)
            params.setParameter (index, value);
    }
};

TEST (HeadDispatch, EachHeadChannelAndModeChoosesItsPedal)
{
    Fixture f;
    auto& pedal = f.chain.pedal;

    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<int, float>> changes;
        bool on;
        int type;
        std::function<bool()> knobs;
    };
    // The cases run in sequence on one fixture and build on each other. Moving the Twin drive
    // relies on the Twin (head 1) chosen just before, and the 120 case expects type 1 left over
    // from it. The Twin's stored 1 and 5.5 arrive on the Champ as drive 0 and level 5.
    const Case cases[] = {
        { "57 with its switch off", { { 193, -1 }, { 189, 0 } }, false, 0,
          [&] { return pedal.deluxe.drive.getValue() == 5 && pedal.deluxe.level.getValue() == 5; } },
        { "57 switched on", { { 193, 1 } }, true, 0, [] { return true; } },
        { "Twin: its stored pre-overdrive knobs, mapped", { { 199, 1 }, { 200, 5.5f }, { 202, 1 }, { 189, 1 } }, true, 1,
          [&] { return pedal.champ.drive.getValue() == 0 && std::abs (pedal.champ.level.getValue() - 5) < 1e-5f; } },
        { "Twin drive moves the Champ", { { 199, 10 } }, true, 1, [&] { return pedal.champ.drive.getValue() == 10; } },
        { "120 forces the pedal off", { { 343, 1 }, { 189, 2 } }, false, 1, [&] { return f.params.getParameter (343) < 0.5f; } },
        { "800: TS808 lead", { { 219, 1 }, { 189, 3 } }, true, 2,
          [&] { return pedal.ts808.tone.getValue() == 5 && pedal.ts808.drive.getValue() == 10 && pedal.ts808.level.getValue() == 7.5f
                       && f.params.getParameter (357) == 7.5f; } },
        { "Triple channel 1 pushed: TS808 boost", { { 241, 0 }, { 220, 0 }, { 189, 4 } }, true, 2,
          [&] { return pedal.ts808.level.getValue() == 5 && f.params.getParameter (357) == 5 && f.params.getParameter (346) > 0.5f
                       && f.params.getParameter (347) == 2; } },
        { "Triple channel 1 clean: off", { { 241, 1 } }, false, 2, [&] { return f.params.getParameter (346) < 0.5f; } },
        { "Triple channel 2 modern: HM2", { { 240, 0 }, { 220, 1 } }, true, 3,
          [&] { return pedal.bossHM2.dist.getValue() == 10 && f.params.getParameter (358) == 10 && f.params.getParameter (359) == 5
                       && f.params.getParameter (360) == 0 && f.params.getParameter (361) == 0 && f.params.getParameter (347) == 3; } },
        { "Triple channel 2 vintage: TS808 boost", { { 240, 1 } }, true, 2, [] { return true; } },
        { "Triple channel 2 raw: off", { { 240, 2 } }, false, 2, [] { return true; } },
        { "Triple channel 3 modern", { { 239, 0 }, { 220, 2 } }, true, 3, [] { return true; } },
        { "Triple channel 3 raw", { { 239, 2 } }, false, 3, [] { return true; } },
        { "Triple type picks the pedal directly", { { 346, 1 }, { 347, 2 } }, true, 2, [] { return true; } },
        { "Double channel 1 clean: off", { { 263, 1 }, { 242, 0 }, { 189, 5 } }, false, 2,
          [&] { return f.params.getParameter (348) < 0.5f; } },
        { "Double channel 2 modern: HM2", { { 262, 0 }, { 242, 1 } }, true, 3, [] { return true; } },
        { "the 57 again, with its switch on; the Double's switch only acts while it plays", { { 189, 0 }, { 348, -1 } }, true, 0, [] { return true; } },
    };

    // Checks read recorded parameters back as well: 357 must equal the TS808 level and 347 the
    // pedal type chosen. So the rules write their choices into the parameter list, not only onto
    // the pedal.
    for (const auto& c : cases)
    {
        f.set (c.changes);
        EXPECT_EQ (pedal.isEnabled(), c.on) << c.what;
        EXPECT_EQ (pedal.getPedalType(), c.type) << c.what;
        // The selector's current pedal must always agree with the type the pedal reports.
        EXPECT_EQ (pedal.getSelector().getCurrent(), c.type) << c.what;
        EXPECT_TRUE (c.knobs()) << c.what;
    }
}

TEST (HeadDispatch, KnobsAndSwitchesReachTheHeads)
{
    Fixture f;
    auto& jc = f.chain.jc120;
    auto& jcm = f.chain.jcm800;
    auto& triple = f.chain.triple;

    struct Case { int index; float value; std::function<bool()> holds; };
    // 209 turns the distortion off at 0.05 and on at 0.1, so its threshold lies between them. 229
    // and 226 move the gain of both modes of a Triple channel together.
    const Case cases[] = {
        { 203, 1, [&] { return jc.isBright() && jc.eq.eq (1).getFrequency() == 50.0f; } },
        { 204, 10, [&] { return jc.volume.getValue() == 10; } },
        { 205, 0, [&] { return jc.treble.filter.getGain() == -15.0f; } },
        { 206, 10, [&] { return jc.eq.eq (3).getGain() == -1.0f; } },
        { 207, 0, [&] { return jc.bass.getValue() == 0; } },
        { 208, 10, [&] { return jc.master.getValue() == 10; } },
        { 209, 0.05f, [&] { return ! jc.distortionSwitch.isEnabled(); } },
        { 209, 0.1f, [&] { return jc.distortionSwitch.isEnabled() && std::abs (jc.distortion.model.getDist() - 0.008f) < 1e-6f; } },
        { 210, 10, [&] { return jc.chorus.getModFrequency() == 0.3f; } },
        { 211, 3.5f, [&] { return std::abs (jc.chorus.getModDepth() - 0.105f) < 1e-6f; } },
        { 212, 1, [&] { return jc.chorusSwitch.isEnabled(); } },
        { 212, 0, [&] { return ! jc.chorusSwitch.isEnabled(); } },
        { 213, 10, [&] { return jcm.presence.getValue() == 10; } },
        { 214, 0, [&] { return jcm.eq.eq (1).getGain() == -48.0f; } },
        { 215, 10, [&] { return jcm.middle.filter.getGain() == 12.0f; } },
        { 216, 10, [&] { return jcm.eq.eq (3).getGain() == 21.0f; } },
        { 217, 0, [&] { return jcm.master.getValue() == 0; } },
        { 218, 10, [&] { return jcm.preamp.getValue() == 10; } },
        // The post EQ switches whichever head plays (head 0 here).
        { 219, 1, [&] { return jcm.postEQSwitch.isEnabled(); } },
        { 219, -1, [&] { return ! jcm.postEQSwitch.isEnabled(); } },
        { 220, 0, [&] { return triple.getChannel() == 0; } },
        { 229, 10, [&] { return triple.ch1.pushed_.gain->getValue() == 10 && triple.ch1.clean_.gain->getValue() == 10; } },
        { 236, 8, [&] { return triple.ch1.pushed_.bass.getValue() == 8; } },
        { 241, 0, [&] { return triple.ch1.getMode() == 0; } },
        { 226, 2, [&] { return triple.ch2.mod_.gain->getValue() == 2 && triple.ch2.raw_.gain->getValue() == 2; } },
        { 225, 10, [&] { return triple.ch2.master.getValue() == 10; } },
        { 240, 1, [&] { return triple.ch2.getMode() == 1; } },
        { 221, 7.5f, [&] { return triple.ch3.vin_.presence.getValue() == 7.5f; } },
        { 232, 0, [&] { return triple.ch3.raw_.treble.getValue() == 0; } },
        { 239, 2, [&] { return triple.ch3.getMode() == 2; } },
    };
    // Head 0 plays throughout. Writing the other heads' parameters moves their circuits but, as
    // the last check shows, leaves the chosen model at 0.
    f.set ({ { 189, 0 } });
    for (const auto& c : cases)
    {
        f.params.setParameter (c.index, c.value);
        EXPECT_TRUE (c.holds()) << "parameter " << c.index << " = " << c.value;
    }
    EXPECT_EQ (f.chain.getCurrentModelIndex(), 0);
}

// The circuit-level head holds no circuits or valve tables until it is first chosen. A live host
// choosing it on the audio thread leaves the build to the message thread and keeps the old head
// until then; knobs set meanwhile are kept. Offline, and off the audio thread, it is built and
// chosen at once.
TEST (HeadDispatch, TheCircuitHeadIsBuiltWhenFirstChosenNeverOnALiveAudioThread)
{
    // live true runs as a realtime host and false as offline rendering, each on a fresh fixture so
    // the head starts unbuilt.
    for (const bool live : { true, false })
    {
        Fixture f;
        EXPECT_FALSE (f.chain.mesaDouble.isBuilt()) << "a fresh instance";
        f.processor->setNonRealtime (! live);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        buffer.clear();
        f.processor->processBlock (buffer, midi); // this thread is now the audio thread

        // The knob is written before the head is chosen, so in the live case it arrives while the
        // head has no circuits.
        f.set ({ { 251, 3.0f }, { 189, 5.0f } });
        // Live, choosing on the audio thread neither builds nor switches heads; offline, both
        // happen inside this call. Either way the parameter keeps the chosen 5.
        EXPECT_EQ (f.chain.mesaDouble.isBuilt(), ! live) << live;
        EXPECT_EQ (f.chain.getCurrentModelIndex() == 5, ! live) << live;
        EXPECT_EQ (f.params.getParameter (189), 5.0f);
        buffer.clear();
        // In the live case this block still plays through the old head.
        f.processor->processBlock (buffer, midi);

        auto& list = f.processor->getParameters();
        // applyDeferredWork is called in both cases, and afterwards the head must be built and
        // chosen either way.
        EXPECT_EQ (list.hasDeferredWork(), live);
        list.applyDeferredWork();
        ASSERT_TRUE (f.chain.mesaDouble.isBuilt()) << live;
        EXPECT_EQ (f.chain.getCurrentModelIndex(), 5);
        EXPECT_EQ (f.chain.mesaDouble.getChannels().ch1->knobs.gain.getValue(), 3.0f) << "a knob set before the build";
    }
}

// A 48 kHz host's user chooses the circuit head for the first time while the instrument plays:
// notes wake the chain and silences put it to rest, and each wake and rest walks every head,
// chosen or not. The head is built on the message thread meanwhile, at the host's rate, and
// appears whole; nothing the audio thread can reach is freed under it (the race checker's build
// runs this too).
TEST (HeadDispatch, TheCircuitHeadFirstChosenWhileTheChainRestsAndWakesAppearsWhole)
{
    Fixture f;
    // The wake and rest checks below depend on this mode.
    f.set ({ { 282, 1.0f } }); // the DI sound mode: nothing runs ahead of the chain in silence
    f.processor->setNonRealtime (false);
    ASSERT_FALSE (f.chain.mesaDouble.isBuilt());

    std::atomic<bool> stop { false };
    std::atomic<int> rests { 0 }, restsWhileBuilt { 0 };
    std::atomic<bool> finite { true };
    // The audio thread renders silent blocks with MIDI notes and records every move from playing
    // into rest, and whether the head was built by then.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        bool wasResting = false;
        for (int block = 0; ! stop.load(); ++block)
        {
            // A short note every 300 blocks (3.2 s): its tail dies away and a second of silence rests the chain.
            midi.clear();
            // The note rises by one every 300 blocks, cycling through 40..51. It is held for 8
            // blocks, about 85 ms at 512 samples and 48 kHz.
            const int note = 40 + block / 300 % 12;
            if (block % 300 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
            if (block % 300 == 8)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            buffer.clear();
            f.processor->processBlock (buffer, midi);
            // A non-finite magnitude of channel 0 in any block marks the whole run as failed.
            if (! std::isfinite (buffer.getMagnitude (0, 512)))
                finite = false;
            const bool resting = f.chain.isResting();
            // Counts only the step from playing into rest, not each resting block.
            if (resting && ! wasResting)
            {
                rests.fetch_add (1);
                if (f.chain.mesaDouble.isBuilt())
                    restsWhileBuilt.fetch_add (1);
            }
            wasResting = resting;
        }
    });

    // Polls every millisecond until the count reaches atLeast; there is no timeout.
    const auto waitFor = [] (const std::atomic<int>& count, int atLeast) {
        while (count.load() < atLeast)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    };
    // The head is chosen only after the chain has rested once, so the build overlaps the rest and
    // wake cycle.
    waitFor (rests, 1);
    // The message thread: chosen here, the head is built at once.
    f.set ({ { 189, 5.0f }, { 251, 4.0f } });
    EXPECT_TRUE (f.chain.mesaDouble.isBuilt());
    EXPECT_EQ (f.chain.getCurrentModelIndex(), 5);
    // Two rests counted while built mean the chain woke and rested again at least once with the
    // new head in place.
    waitFor (restsWhileBuilt, 2);
    stop = true;
    audio.join();

    EXPECT_TRUE (finite.load());
    // The head took the host's 48 kHz, though nothing here set its rate directly.
    EXPECT_EQ (f.chain.mesaDouble.getSampleRate(), 48000.0f);
    EXPECT_EQ (f.chain.mesaDouble.getChannels().rate, 48000.0f) << "the circuits' own rate";
    EXPECT_EQ (f.chain.mesaDouble.getChannels().ch1->knobs.gain.getValue(), 4.0f);
}

// Knob, channel, mode, switch and pedal changes between blocks: the heads and the pedal stage
// allocate nothing while they process.
TEST (HeadDispatch, ProcessingNeverAllocatesWhileEverythingMoves)
{
    // The heads and pedal stage are used directly, without a processor, each set to 48 kHz.
    VKGuitarPedalModule pedal;
    VKGuitarAmpJC120 jc;
    VKGuitarAmpJCM800 jcm;
    VKGuitarAmpTriple triple;
    AmpProcessor* blocks[] = { &pedal, &jc, &jcm, &triple };
    for (auto* b : blocks)
        b->setSampleRate (48000.0f);

    // Each entry moves one group of controls, deriving every value from the block number k.
    const std::function<void (int)> changes[] = {
        [&] (int k) { pedal.setEnabled (k % 3 != 0); pedal.setPedalType (k % 4); pedal.champ.drive.setValue ((float) (k % 11)); },
        [&] (int k) { pedal.ts808.tone.setValue ((float) (k % 7)); pedal.bossHM2.dist.setValue ((float) (k % 10)); },
        [&] (int k) { jc.setDistortion ((float) (k % 5)); jc.chorusSwitch.setEnabled (k % 2 == 0); jc.setBright (k % 4 < 2); },
        [&] (int k) { jc.chorus.setModFrequency (0.01f * (float) (k % 30)); jc.chorus.setModDepth (0.01f * (float) (k % 30)); jc.volume.setValue ((float) (k % 10)); },
        [&] (int k) { jcm.preamp.setValue ((float) (k % 10)); jcm.presence.setValue ((float) (k % 9)); jcm.postEQSwitch.setEnabled (k % 2 == 1); },
        [&] (int k) { triple.setParam (VKGuitarAmpTriple::TripleChannel, (float) (k % 3)); triple.setParam (1 + 7 * (k % 3), (float) (k % 3)); },
        [&] (int k) { triple.setParam (4 + 7 * (k % 3), (float) (k % 10)); triple.setParam (2 + (k % 20), (float) (k % 10)); },
    };

    std::vector<float> l (512), r (512);
    long allocations = 0;
    for (int block = 0; block < 600; ++block)
    {
        {
            // Filling the input and applying changes happen under Pause, so allocations there are
            // not counted.
            const AllocationCounter::Pause pause;
            for (size_t i = 0; i < l.size(); ++i)
                l[i] = r[i] = 0.4f * (float) std::sin (0.05 * (double) (block * 512 + (int) i));
            // From block 40 on, every third block applies one entry in turn. Block 42 picks entry
            // 14 % 7 = 0, which turns the pedal off (42 % 3 == 0), selects type 2 and sets the
            // Champ drive to 42 % 11 = 9.
            if (block >= 40 && block % 3 == 0)
                changes[(size_t) (block / 3) % std::size (changes)] (block);
        }
        // Counting starts here and covers each block's stereo pass through every block and the
        // Triple's extra mono pass.
        AllocationCounter::Scope scope;
        for (auto* b : blocks)
        {
            float* ch[] = { l.data(), r.data() };
            b->process (512, ch);
        }
        triple.process (256, l.data());
        // The first 40 blocks are warm-up and not counted; after that, each block's allocations
        // and deallocations are summed.
        if (block >= 40)
            allocations += scope.stop().allocations + AllocationCounter::lastCounts().deallocations;
    }
    EXPECT_EQ (allocations, 0);
    // Sample 100 of the last output must still be a finite number.
    EXPECT_TRUE (std::isfinite (l[100]));
}
} // namespace
