/*
 * Checks VKAmpFilter's design rules and knob bindings. It covers frequency clamping, knob maps
 * that shift the base frequency and gain, redesign that takes effect on the next processed block,
 * Butterworth corners, and stability while another thread moves the knobs. SingleValueControl
 * knobs are attached through addFreqControl, addGainControl and addQControl with breakpoint maps,
 * and setting a knob re-derives the filter's parameters. The results are read back with
 * getFrequency and getGain, or measured with amptest::sineGainDb. VKAmpCompressorWrap's knob
 * forwarding and a node's shared biquad runs are checked too; the node must match its children run
 * one by one, sample for sample.
 */
#include "amp/VKAmpFilter.h"
#include "amp/VKOverDriver.h"

#include "AmpTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// createLPF keeps a 25000 Hz corner as asked, but changeFreq limits the design to 20..20000 Hz: 10
// Hz becomes 20, 25000 becomes 20000, and 440 passes unchanged.
TEST (VKAmpFilter, FrequencyIsClampedOnChangeButNotOnCreation)
{
    VKAmpFilter f;
    f.createLPF (44100.0f, 25000.0f, 0.0f, 2);
    EXPECT_EQ (f.getFrequency(), 25000.0f);

    const struct { float asked, designed; } cases[] = { { 10.0f, 20.0f }, { 25000.0f, 20000.0f }, { 440.0f, 440.0f } };
    for (const auto& c : cases)
    {
        f.changeFreq (c.asked);
        EXPECT_EQ (f.getFrequency(), c.designed);
    }
}

TEST (VKAmpFilter, KnobsDriveFrequencyGainAndAddUp)
{
    SingleValueControl freqKnob (5.0f), gainKnob (5.0f), second (5.0f);
    VKAmpFilter f (VKAmpFilter::lowShelf, 1000.0f, 1.0f, 0.0f);
    f.addFreqControl (&freqKnob, { 0, 300, 5, 750, 10, 3000 });
    f.addGainControl (&gainKnob, { 0, -9, 5, 0, 10, 12 });

    // The expected values equal the filter's own 1000 Hz or 0 dB plus the map's value at the knob
    // minus its value at 5. Frequency knob 10 gives 1000 + 3000 − 750 = 3250 and knob 0 gives 1000
    // + 300 − 750 = 550; gain knob 0 gives −9 dB and 10 gives +12 dB.
    const struct { float freqKnob, gainKnob, hz, db; } cases[] = {
        { 5.0f, 5.0f, 1000.0f, 0.0f }, { 10.0f, 0.0f, 3250.0f, -9.0f }, { 0.0f, 10.0f, 550.0f, 12.0f },
    };
    for (const auto& c : cases)
    {
        freqKnob.setValue (c.freqKnob);
        gainKnob.setValue (c.gainKnob);
        EXPECT_NEAR (f.getFrequency(), c.hz, 0.01f);
        EXPECT_NEAR (f.getGain(), c.db, 1e-4f);
    }

    // A second knob on the same frequency adds its contribution; moving either re-derives both.
    f.addFreqControl (&second, { 0, 300, 5, 750, 10, 3000 });
    second.setValue (10.0f);
    // freqKnob was left at 0 by the last case (550 Hz), and the second knob at 10 adds 3000 − 750
    // = 2250.
    EXPECT_NEAR (f.getFrequency(), 550.0f + 2250.0f, 0.05f);

    // The same knob attached twice counts twice but lists the block once.
    VKAmpFilter g (VKAmpFilter::peak, 1000.0f, 1.0f, 0.0f);
    SingleValueControl twice (10.0f);
    g.addGainControl (&twice, { 0, -6, 5, 0, 10, 6 });
    g.addGainControl (&twice, { 0, -6, 5, 0, 10, 6 });
    // Each attachment at knob 10 adds +6 dB to the 0 dB base, giving 12, while the knob's target
    // list holds the filter only once.
    EXPECT_NEAR (g.getGain(), 12.0f, 1e-4f);
    EXPECT_EQ (twice.getTargets().size(), 1);
}

TEST (VKAmpFilter, RedesignReachesTheAudioAtTheNextBlock)
{
    VKAmpFilter f (VKAmpFilter::peak, 1000.0f, 1.0f, 0.0f);
    f.setSampleRate (48000.0f);
    SingleValueControl gainKnob (5.0f);
    f.addGainControl (&gainKnob, { 0, -12, 5, 0, 10, 12 });
    gainKnob.setValue (7.5f);   // +6 dB

    // The knob moved before any audio ran. A 1 kHz sine through the peak centred at 1 kHz shows
    // the redesigned gain: 7.5 lies halfway between the map's 0 dB at 5 and 12 dB at 10.
    const double db = amptest::sineGainDb ([&] (float* x, int n) { f.process (n, x); }, 1000.0, 48000.0);
    EXPECT_NEAR (db, 6.0, 0.1);
}

TEST (VKAmpFilter, ButterworthKindsMeasureTheirCorner)
{
    VKAmpFilter lp, hp;
    lp.createLPF (44100.0f, 1000.0f, 0.0f, 1);
    hp.createHPF (44100.0f, 1000.0f, 0.0f, 1);
    // Both filters were designed at 44.1 kHz. Measuring 1 kHz at 48 kHz must still give a
    // Butterworth corner's −3.01 dB, so setSampleRate redesigns them for the new rate.
    lp.setSampleRate (48000.0f);
    hp.setSampleRate (48000.0f);
    EXPECT_NEAR (amptest::sineGainDb ([&] (float* x, int n) { lp.process (n, x); }, 1000.0, 48000.0), -3.01, 0.05);
    EXPECT_NEAR (amptest::sineGainDb ([&] (float* x, int n) { hp.process (n, x); }, 1000.0, 48000.0), -3.01, 0.05);
}

// Knobs turn on another thread while audio runs: the filter must stay finite and bounded.
TEST (VKAmpFilter, KnobChangesFromAnotherThreadNeverTearTheFilter)
{
    SingleValueControl freqKnob (5.0f), qKnob (5.0f);
    VKAmpFilter shelf (VKAmpFilter::highShelf, 2000.0f, 1.0f, 6.0f), lp;
    lp.createLPF (44100.0f, 2000.0f, 0.0f, 4);
    for (auto* f : { &shelf, &lp })
    {
        // Both filters follow the same two knobs, so every knob move redesigns a shelf and a
        // fourth-order low-pass at once.
        f->addFreqControl (&freqKnob, { 0, 100, 5, 2000, 10, 15000 });
        f->addQControl (&qKnob, { 0, 0.3f, 5, 1, 10, 8 });
        f->setSampleRate (48000.0f);
    }

    std::atomic<bool> done { false };
    std::thread control ([&] {
        for (int i = 0; ! done.load(); ++i)
        {
            // Frequency steps through positions 0..10 in order while Q takes them as 0, 7, 3, 10,
            // 6, ..., so many frequency/Q pairs occur.
            freqKnob.setValue ((float) (i % 11));
            qKnob.setValue ((float) ((i * 7) % 11));
        }
    });

    auto x = amptest::sine (440.0, 48000.0, 512);
    double peak = 0.0;
    for (int block = 0; block < 400; ++block)
    {
        // A fresh copy of the same 512-sample sine is used per block; only the filters' state
        // carries over between blocks.
        auto y = x;
        shelf.process (512, y.data());
        lp.process (512, y.data());
        for (auto v : y)
        {
            ASSERT_TRUE (std::isfinite (v));
            peak = std::max (peak, (double) std::abs (v));
        }
    }
    done = true;
    control.join();
    EXPECT_LT (peak, 100.0);
}

TEST (VKAmpCompressorWrap, KnobsSetGainsAndAlwaysPassTheDrive)
{
    // The model's drive is set before the wrap is built, and no drive knob is ever attached.
    auto* model = new RovelModel (0.0f);
    model->drive = 1.0f;
    VKAmpCompressorWrap wrap (model);
    SingleValueControl in (5.0f), out (5.0f);
    wrap.addInputGainControl (&in, { 0, -12, 5, 0, 10, 12 });
    wrap.addOutputGainControl (&out, { 0, -6, 5, 0, 10, 6 });

    in.setValue (10.0f);
    EXPECT_NEAR (vkGainToDb (model->getInputGain().getTarget()), 12.0f, 1e-4f);
    // The output knob stays at 5, where its map gives 0 dB.
    EXPECT_NEAR (vkGainToDb (model->getOutputGain().getTarget()), 0.0f, 1e-4f);
    // No drive knobs: the model still receives its own drive on every knob change.
    EXPECT_EQ (model->getDist(), 1.0f);
    EXPECT_NEAR (model->getDriveGain(), 182.359f, 0.01f);
}
} // namespace

TEST (VKAmpFilter, NeighbouringBiquadsInANodeSoundAsEachRunInTurn)
{
    // A node's default runner lets neighbouring cookbook biquads share one pass; a gain or a
    // Butterworth filter between them ends a run. Knob moves between blocks redesign the filters
    // of a shared run as they do a filter alone.
    struct Twin
    {
        VKAmpFilter shelf { VKAmpFilter::lowShelf, 60.0f, 1.1f, -30.0f }, peak1 { VKAmpFilter::peak, 150.0f, 0.5f, 3.0f };
        VKAmpGain gain;
        VKAmpFilter peak2 { VKAmpFilter::peak, 500.0f, 0.75f, -3.0f }, low;
        VKAmpFilter peak3 { VKAmpFilter::peak, 1500.0f, 0.55f, 6.5f }, high { VKAmpFilter::highShelf, 1300.0f, 1.0f, 4.0f };
        SingleValueControl knob { 5.0f };
        AmpProcessor node;
        // shelf and peak1 form one run and the gain ends it. peak2 is followed by the Butterworth
        // low-pass, which ends its run, and peak3 with the high shelf form the last run.
        std::vector<AmpProcessor*> order { &shelf, &peak1, &gain, &peak2, &low, &peak3, &high };

        Twin()
        {
            low.createLPF (44100.0f, 1900.0f, 0.0f, 2);
            gain.setTarget (0.5f);
            for (auto* f : { &peak1, &high })
                f->addGainControl (&knob, { 0, -12, 5, 0, 10, 12 });
            peak3.addFreqControl (&knob, { 0, 1000, 5, 1500, 10, 2000 });
            for (auto* child : order)
                node.addSubProcessor (child);
            // alone's children also join its own node here, so both twins get the 48 kHz rate the
            // same way; alone.node itself is never processed.
            node.setSampleRate (48000.0f);
        }
    } together, alone;

    auto l = amptest::sine (97.0, 48000.0, 3000, 0.8), r = amptest::sine (1234.0, 48000.0, 3000, 0.5);
    auto al = l, ar = r;
    for (int pos = 0, k = 0; pos < 3000; ++k)
    {
        // Block lengths alternate short and 400: k = 0..4 give 1, 400, 400, 4, 400, so blocks
        // start at 0, 1, 401, 801, 805. The last block is cut to what remains of 3000.
        const int n = std::min (k % 3 == 0 ? 1 + k : 400, 3000 - pos);
        // Both twins' knob moves to 8 between blocks, just before the block starting at sample
        // 805.
        if (k == 4)
            for (auto* t : { &together, &alone })
                t->knob.setValue (8.0f);
        float* ch[] = { l.data() + pos, r.data() + pos };
        together.node.process (n, ch);
        float* ach[] = { al.data() + pos, ar.data() + pos };
        for (auto* child : alone.order)
            child->process (n, ach);
        pos += n;
    }
    // Exact equality: the shared pass must give the very samples that running each child in turn
    // gives.
    EXPECT_EQ (l, al);
    EXPECT_EQ (r, ar);
}
