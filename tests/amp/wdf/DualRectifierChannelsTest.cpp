/*
 * Tests the three channel classes. It checks how the Gain, Mid, Treble and Master knobs move their
 * filters and gains, and what Channel 1's mode switch does to its master and bright shelf. It also
 * checks Channel 2's Raw output gain ramp. Circuit state is shown to carry through mode changes,
 * with mono calls leaving the right-hand stages alone. The last test builds a channel-1 triode
 * table at 48000 Hz into an empty folder and checks it against solves at 44100 Hz.
 */
#include "amp/wdf/DualRectifierChannels.h"

#include "amp/wdf/StagePorts.h"

#include "../AmpTestUtil.h"

#include <gtest/gtest.h>

using namespace MesaDouble3CH;

namespace
{
// Reads the target, not the current ramp value, so a knob change is visible without processing.
float masterDb (MasterControl& m) { return vkGainToDb (m.getGainWrap().getGainBlock().getTarget()); }

// Works in place on both vectors in 512-sample blocks; the right vector must be at least as long
// as the left.
void runStereo (AmpProcessor& p, std::vector<float>& left, std::vector<float>& right)
{
    for (size_t pos = 0; pos < left.size(); pos += 512)
    {
        const int n = (int) std::min<size_t> (512, left.size() - pos);
        float* ch[] = { left.data() + pos, right.data() + pos };
        p.process (n, ch);
    }
}
} // namespace

TEST (DualRectifierChannels, Channel1MasterBrightShelfAndTreble)
{
    DualRectifierCh1 ch (48000.0f);
    // Built, the channel is not clean, yet its master and bright shelf differ from the `selectMode
    // (false)` state.
    EXPECT_NEAR (masterDb (ch.master), -43.5f, 1e-3);
    EXPECT_FALSE (ch.postEQ.brightSwitch.isEnabled());
    EXPECT_FALSE (ch.isClean());

    ch.selectMode (false);
    // The pushed mode's master is 1 dB above the clean one's, and only there is the bright shelf
    // on.
    EXPECT_NEAR (masterDb (ch.master), -42.5f, 1e-3);
    EXPECT_TRUE (ch.postEQ.brightSwitch.isEnabled());
    // The shelf fades in over 0.1 s at 44100 Hz whatever the channel's rate.
    EXPECT_EQ (ch.postEQ.brightSwitch.getCrossFade().getLength(), 4410);
    // The shelf's fade starts at position 0 each time the shelf is switched on.
    EXPECT_EQ (ch.postEQ.brightSwitch.getCrossFade().getPosition(), 0);

    ch.selectMode (true);
    EXPECT_TRUE (ch.isClean());
    EXPECT_NEAR (masterDb (ch.master), -43.5f, 1e-3);
    EXPECT_FALSE (ch.postEQ.brightSwitch.isEnabled());

    // Treble is linear at 1.2 dB per knob step, from -6 dB at 0 to +6 dB at 10, with the shelf
    // frequency fixed at 4200 Hz.
    const struct { float knob, db; } treble[] = { { 0.0f, -6.0f }, { 2.5f, -3.0f }, { 5.0f, 0.0f }, { 10.0f, 6.0f } };
    for (const auto& t : treble)
    {
        ch.knobs.treble.setValue (t.knob);
        EXPECT_NEAR (ch.postEQ.treble.getGain(), t.db, 1e-3) << t.knob;
        EXPECT_EQ (ch.postEQ.treble.getFrequency(), 4200.0f);
    }
    for (int k = 0; k < 2; ++k)
        EXPECT_NEAR (vkGainToDb (ch.cleanChain.gain[k]->getGain().getGainBlock().getTarget()), -30.0f, 1e-3);
}

TEST (DualRectifierChannels, MastersOfChannels2And3)
{
    DualRectifierCh3 ch3 (44100.0f);
    DualRectifierCh2 ch2 (44100.0f);
    // Linear at 3.6 dB per step. Channel 2's master is 5 dB below Channel 3's at every setting: 0
    // gives -68 and -73 dB, 10 gives -41 and -46 dB.
    const struct { float knob, ch3Db, ch2Db; } cases[] = { { 0.0f, -68.0f, -73.0f }, { 2.5f, -59.0f, -64.0f }, { 5.0f, -50.0f, -55.0f }, { 10.0f, -41.0f, -46.0f } };
    for (const auto& c : cases)
    {
        ch3.master.setValue (c.knob);
        ch2.master.setValue (c.knob);
        EXPECT_NEAR (masterDb (ch3.master), c.ch3Db, 1e-3) << c.knob;
        EXPECT_NEAR (masterDb (ch2.master), c.ch2Db, 1e-3) << c.knob;
    }
}

// What the Gain knob does to the pre EQs: stage, gain in dB, frequency in Hz (0: not checked).
TEST (DualRectifierChannels, GainKnobMovesThePreEqs)
{
    DualRectifierCh3 ch3 (44100.0f);
    DualRectifierCh2 ch2 (44100.0f);
    // Mode 0 is Modern and mode 1 Vintage, and stage counts 0 to 4. An `hz` of 0 skips the
    // frequency check.
    const struct { const char* what; DualRectifierHighGain* ch; float knob; int mode, stage; float db, hz; } cases[] = {
        { "ch3 Modern 1", &ch3, 10.0f, 0, 0, -27.0f, 0.0f },  { "ch3 Modern 2", &ch3, 10.0f, 0, 1, 4.0f, 0.0f },
        { "ch3 Modern 3", &ch3, 10.0f, 0, 2, -2.5f, 600.0f }, { "ch3 Modern 4", &ch3, 10.0f, 0, 3, 6.5f, 1100.0f },
        { "ch3 Modern 5", &ch3, 10.0f, 0, 4, 0.0f, 1300.0f },
        { "ch3 Vintage 1", &ch3, 10.0f, 1, 0, -18.0f, 0.0f }, { "ch3 Vintage 2", &ch3, 10.0f, 1, 1, 4.0f, 0.0f },
        { "ch3 Vintage 3", &ch3, 10.0f, 1, 2, -4.0f, 600.0f }, { "ch3 Vintage 4", &ch3, 10.0f, 1, 3, 5.0f, 1000.0f },
        { "ch3 Vintage 5", &ch3, 10.0f, 1, 4, 0.0f, 1250.0f },
        { "ch3 Modern 1 at 5.75", &ch3, 5.75f, 0, 0, -28.5f, 0.0f }, { "ch3 Modern 2 at 5.75", &ch3, 5.75f, 0, 1, 2.0f, 0.0f },
        { "ch3 Modern 4 at 5.75", &ch3, 5.75f, 0, 3, 6.5f, 1284.5f }, { "ch3 Modern 5 at 5.75", &ch3, 5.75f, 0, 4, 0.0f, 1571.6f },
        { "ch3 Modern 1 at 1.5", &ch3, 1.5f, 0, 0, -30.0f, 60.0f },
        { "ch2 Modern 1", &ch2, 10.0f, 0, 0, -15.0f, 0.0f },  { "ch2 Modern 2", &ch2, 10.0f, 0, 1, 5.5f, 0.0f },
        { "ch2 Modern 3", &ch2, 10.0f, 0, 2, -3.0f, 600.0f }, { "ch2 Modern 4", &ch2, 10.0f, 0, 3, 6.5f, 1100.0f },
        { "ch2 Modern 5", &ch2, 10.0f, 0, 4, 0.0f, 1300.0f },
        { "ch2 Vintage 1", &ch2, 10.0f, 1, 0, -13.0f, 0.0f }, { "ch2 Vintage 2", &ch2, 10.0f, 1, 1, 5.5f, 170.0f },
        { "ch2 Vintage 3", &ch2, 10.0f, 1, 2, -3.0f, 600.0f }, { "ch2 Vintage 4", &ch2, 10.0f, 1, 3, 4.8f, 1100.0f },
        { "ch2 Vintage 5", &ch2, 10.0f, 1, 4, 0.0f, 1300.0f },
        { "ch2 Modern 5 at 5.75", &ch2, 5.75f, 0, 4, 0.0f, 1529.7f }, { "ch2 Vintage 2 at 5.75", &ch2, 5.75f, 1, 1, 4.25f, 142.8f },
    };
    for (const auto& c : cases)
    {
        c.ch->knobs.gain.setValue (c.knob);
        auto& f = c.ch->preStage (c.mode, c.stage);
        // A low-pass filter's gain is not compared.
        if (f.getKind() != VKAmpFilter::lowPass)
        {
            EXPECT_NEAR (f.getGain(), c.db, 0.01) << c.what;
        }
        if (c.hz > 0.0f)
        {
            EXPECT_NEAR (f.getFrequency(), c.hz, 0.1) << c.what;
        }
    }
    // The last case that sets `ch3`'s knob is 1.5, so the preamp's target here is the value for
    // knob 1.5.
    EXPECT_NEAR (vkGainToDb (ch3.getPreamp().gain.getGainBlock().getTarget()), -51.0f, 1e-3) << "knob 1.5";
}

TEST (DualRectifierChannels, Channel2RawOutputGainAndMids)
{
    DualRectifierCh2 ch (44100.0f);
    auto* output = ch.outputGain (2);
    ASSERT_NE (output, nullptr);
    // Mode 0 has no such gain; only Raw's (2) exists.
    EXPECT_EQ (ch.outputGain (0), nullptr);

    // Modern plays; the Raw voicing's gain has not moved.
    std::vector<float> l (4410, 0.0f), r (4410, 0.0f);
    runStereo (ch, l, r);
    // Modern plays for 0.1 s, yet Raw's gain stays at exactly 1.
    EXPECT_EQ (output->getCurrent(), 1.0f);

    ch.setMode (2);
    std::vector<float> one (1, 0.0f), two (1, 0.0f);
    runStereo (ch, one, two);
    // Mode 2 ramps the gain linearly over 4410 samples from 1 to 1.1220185 (+1 dB). After one
    // sample it has moved 0.1220185 / 4410 ≈ 2.77e-5.
    EXPECT_NEAR (output->getCurrent(), 1.0f + (1.1220185f - 1.0f) / 4410.0f, 1e-6);
    std::vector<float> rest (4409, 0.0f), rest2 (4409, 0.0f);
    runStereo (ch, rest, rest2);
    // The remaining 4409 samples finish the ramp on its target.
    EXPECT_NEAR (output->getCurrent(), 1.1220185f, 1e-6);

    ch.knobs.mid.setValue (10.0f);
    // Mid at 10 lifts Raw's stage 3 by 9 dB, but Modern's stage 5 and Vintage's stage 4 only by 6
    // dB. At 0 all three are cut by 9 dB.
    EXPECT_NEAR (ch.postStage (2, 3).getGain(), 9.0f, 1e-3);
    EXPECT_NEAR (ch.postStage (0, 5).getGain(), 6.0f, 1e-3);
    EXPECT_NEAR (ch.postStage (1, 4).getGain(), 6.0f, 1e-3);
    ch.knobs.mid.setValue (0.0f);
    for (auto [m, s] : { std::pair { 0, 5 }, std::pair { 1, 4 }, std::pair { 2, 3 } })
        EXPECT_NEAR (ch.postStage (m, s).getGain(), -9.0f, 1e-3) << m;
}

// The circuits run on through a mode change; a mono call touches only the left stages.
TEST (DualRectifierChannels, ModeChangesKeepTheCircuitsAndMonoLeavesTheRightSide)
{
    const auto signal = amptest::plucks (44100.0, 0.3, 0.5f);

    DualRectifierCh3 ch3 (44100.0f);
    // The left preamp's V2a stage, index 0.
    auto& stage = *ch3.getPreamp().v2a[0];
    const double rest = stage.cp->a;
    auto l = signal, r = signal;
    runStereo (ch3, l, r);
    const double driven = stage.cp->a;
    EXPECT_GT (std::abs (driven - rest), 1e-3) << "the signal moved the cathode capacitor";
    ch3.setMode (2);
    float x = 0.0f;
    // A single pointer: one mono sample after the mode change.
    ch3.process (1, &x);
    // The capacitor moves less than a tenth of the way back to its rest value, so Raw does not
    // restart the circuit.
    EXPECT_LT (std::abs (stage.cp->a - driven), 0.1 * std::abs (driven - rest)) << "Raw continues from Modern's state";

    const double rightBefore = ch3.getPreamp().v2a[1]->ck->a;
    auto mono = signal;
    ch3.process ((int) mono.size(), mono.data());
    // The right-hand stage is bit for bit unchanged after the mono call.
    EXPECT_EQ (ch3.getPreamp().v2a[1]->ck->a, rightBefore);

    DualRectifierCh1 ch1 (44100.0f);
    ch1.selectMode (false);
    l = signal;
    r = signal;
    runStereo (ch1, l, r);
    const double pushedState = ch1.pushedChain.v1a[0]->ck1.a;
    ch1.selectMode (true);
    l = signal;
    r = signal;
    runStereo (ch1, l, r);
    // Exact equality: the pushed chain is not run while Clean plays.
    EXPECT_EQ (ch1.pushedChain.v1a[0]->ck1.a, pushedState) << "the pushed chain rests while Clean plays";

    const double cleanRight = ch1.cleanChain.v1a[1]->ck1.a;
    mono = signal;
    ch1.process ((int) mono.size(), mono.data());
    EXPECT_EQ (ch1.cleanChain.v1a[1]->ck1.a, cleanRight);
    // The same mono call did move the left clean stage, so the unchanged right one is not an
    // artefact of a silent run.
    EXPECT_NE (ch1.cleanChain.v1a[0]->ck1.a, cleanRight);
}

// The table files hold the currents of stages at the tables' rate and serve every rate, so a
// channel built at another rate that finds a file missing must not compute it with its own
// stages' solvers (whose ports move with the rate). A small block of channel 1's first-stage grid
// keeps the solves few.
TEST (DualRectifierChannels, Channel1TablesComputedAtAnotherRateHoldTheTableRatesCurrents)
{
    // A new, empty folder, so no table file exists and the channel must compute it.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ch1tables", "");
    ASSERT_TRUE (folder.createDirectory());
    const TriodeTableRanges ranges { { 1.6f, 1.68f, 0.04f, 200.0f, 201.0f, 0.5f, 0.0f, 0.04f, 0.02f } };

    Ch1V1aCln left (48000.0f), right (48000.0f);
    // The stages are built at 48000 Hz; the file must still come out in the table's own rate.
    const auto result = prepareCh1Table (left, right, 48000.0f, folder.getChildFile ("v1a.dat"), ranges);
    ASSERT_TRUE (result.computed);
    ASSERT_EQ (result.blocksLoaded, 1);
    ASSERT_EQ (right.table.getNumBlocks(), 1);

    const auto ports = [] (double rate) { return StagePorts::all (rate)[0]; };
    // Ties the first entry of the ports list to this cache's Channel 1 clean table.
    ASSERT_EQ (ports (44100.0).table, &TriodeTableCache::ch1V1aClean());
    // Each call builds a fresh solver with the ports for `rate`, so the stored values are compared
    // against independent solves.
    const auto solve = [&] (double rate, float x0, float x1, float x2)
    {
        triodecc_ip_solver solver (params_triodek_model::used(), nullptr, ports (rate).resistances, "direct");
        return solver.solveForTable (x2, x0, x1);
    };

    // The only leaf block, reached through three levels of children.
    const auto& block = *left.table.getChildren()[0]->getChildren()[0]->getChildren()[0]->getBlock();
    double furthestFromOwnRate = 0.0;
    for (int j0 = 0; j0 < block.size (0); ++j0)
        for (int j1 = 0; j1 < block.size (1); ++j1)
            for (int j2 = 0; j2 < block.size (2); ++j2)
            {
                const float x0 = triodeTableGridPoint (j0, block.step (0), block.minimum (0));
                const float x1 = triodeTableGridPoint (j1, block.step (1), block.minimum (1));
                const float x2 = triodeTableGridPoint (j2, block.step (2), block.minimum (2));
                const double stored = block.value (j0, j1, j2), atTableRate = solve (44100.0, x0, x1, x2);
                // Within the solver's stopping tolerance of a solve from another start.
                EXPECT_NEAR (stored, atTableRate, 2e-5 * std::abs (atTableRate)) << j0 << " " << j1 << " " << j2;
                // This records how far the stored currents lie from solves at the channel's own
                // 48000 Hz.
                furthestFromOwnRate = std::max (furthestFromOwnRate, std::abs (stored - solve (48000.0, x0, x1, x2)) / std::abs (stored));
            }
    // The check above tells the rates apart.
    EXPECT_GT (furthestFromOwnRate, 1e-3);
    EXPECT_TRUE (folder.deleteRecursively());
}
