// Knob moves of the Lead 800, Jazz 120 and Metal Treble heads: what every block they drive
// must show afterwards (gains, frequencies, Q, drive), at the ends, the middles and between.

#include "amp/AmpTestUtil.h"
#include "amp/models/VKGuitarAmpJC120.h"
#include "amp/models/VKGuitarAmpJCM800.h"
#include "amp/models/VKGuitarAmpTriple.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using amptest::check;
using amptest::db;
using namespace GAMP_MESATRIPLE;

// Checks that knob settings on the Lead 800, Jazz 120 and Metal Treble heads drive each block they
// control to the expected gain, frequency, Q or drive. Most tests are tables: each case builds a
// fresh head, turns its knobs, and hands `check` a list of named lambdas, each paired with the
// expected value at a fixed position of the case's vector. The lambdas are read only after every
// knob is set. `out` and `in` turn a band model's linear gains into dB. Channels 2 and 3 of the
// Metal Treble share `checkModes`, which runs one reading list against each of three modes. The
// last test applies `setParam` steps in order, so each step's expectations depend on the steps
// before it.
float out (VKMultiBandGainStage& g, int band) { return db (g.model (band).getOutputGain()); }
// Same as `out` but reads the band model's input gain, so a case can tell gain applied before a
// band's stage from gain applied after it.
float in (VKMultiBandGainStage& g, int band) { return db (g.model (band).getInputGain()); }

TEST (AmpJCM800, KnobsMoveTheirBlocksAlongTheirMaps)
{
    // The positions in `v` must match the indices used in the check list below, so adding a
    // reading means growing every case's vector. Band 3 and band 4 low-pass share `v[13]`, so both
    // bands must always land on one frequency. In "presence 7.5", 13416.4 Hz is the geometric mean
    // of 9000 and 20000, sqrt(9000 * 20000), which puts it halfway on a log scale rather than a
    // linear one.
    struct Case { const char* setting; float preamp, bass, mid, treble, presence, master; std::vector<float> v; };
    // pre, post, EQ 1 Hz, EQ 1 dB, EQ 2 Hz, EQ 2 dB, EQ 3 Hz, EQ 3 dB, EQ 4 Hz, band 1 out, band 2 in,
    // band 3 out, band 4 out, band 3/4 low-pass Hz, bass-boost out dB, bass-boost drive, middle dB, master dB
    const Case cases[] = {
        { "as built", 2.5f, 5, 5, 5, 5, 5, { 0, -6, 100, -24, 300, -5, 650, 12, 3500, 0, 0, 0, 0, 9000, -31, 1, 0, 0 } },
        { "preamp 10", 10, 5, 5, 5, 5, 5, { 39, -10, 40, -12, 150, 4, 350, 12, 1500, -9, 3, 5, -9, 9000, -16, 2, 0, 0 } },
        { "preamp 0", 0, 5, 5, 5, 5, 5, { -3, -12, 100, -24, 300, -5, 650, 12, 3500, 0, 0, 0, 0, 9000, -37, 1, 0, 0 } },
        { "bass 0", 2.5f, 0, 5, 5, 5, 5, { 0, -6, 100, -48, 300, -9, 650, 12, 3500, 0, 0, 0, 0, 9000, -54, 1, 0, 0 } },
        { "bass 10", 2.5f, 10, 5, 5, 5, 5, { 0, -6, 100, -12, 300, 1, 650, 12, 3500, 0, 0, 0, 0, 9000, -25, 1, 0, 0 } },
        { "treble 10", 2.5f, 5, 5, 10, 5, 5, { 0, -6, 100, -24, 300, -5, 650, 21, 3500, 0, 0, 4, 0, 9000, -31, 1, 0, 0 } },
        { "presence 0, mid 0", 2.5f, 5, 0, 5, 0, 5, { 0, -6, 100, -24, 300, -5, 650, 12, 3500, 0, 0, 0, 0, 2000, -31, 1, -9, 0 } },
        { "presence 7.5: geometric", 2.5f, 5, 10, 5, 7.5f, 10, { 0, -6, 100, -24, 300, -5, 650, 12, 3500, 0, 0, 0, 0, 13416.4f, -31, 1, 12, 9 } },
        { "preamp beyond its range", 12, 5, 5, 5, 5, 0, { 39, -10, 40, -12, 150, 4, 350, 12, 1500, -9, 3, 5, -9, 9000, -16, 2, 0, -18 } },
    };

    for (const auto& c : cases)
    {
        // A fresh head for each case, so no knob position carries over from the case before.
        VKGuitarAmpJCM800 amp;
        amp.preamp.setValue (c.preamp);
        amp.bass.setValue (c.bass);
        amp.middle.setValue (c.mid);
        amp.treble.setValue (c.treble);
        amp.presence.setValue (c.presence);
        amp.master.setValue (c.master);
        // Short names keep the check table on one line per reading.
        const auto& v = c.v;
        auto& p = amp.preamp;
        // The lambdas capture `amp` and `p` by reference, so each reading reflects the head after
        // all six knobs have moved.
        check (c.setting, {
            { "pre gain", [&] { return db (p.preGain.getGainBlock()); }, v[0] },
            { "post gain", [&] { return db (p.postGain.getGainBlock()); }, v[1] },
            { "EQ 1 Hz", [&] { return amp.eq.eq (1).getFrequency(); }, v[2] },
            { "EQ 1 dB", [&] { return amp.eq.eq (1).getGain(); }, v[3] },
            { "EQ 2 Hz", [&] { return amp.eq.eq (2).getFrequency(); }, v[4] },
            { "EQ 2 dB", [&] { return amp.eq.eq (2).getGain(); }, v[5] },
            { "EQ 3 Hz", [&] { return amp.eq.eq (3).getFrequency(); }, v[6] },
            { "EQ 3 dB", [&] { return amp.eq.eq (3).getGain(); }, v[7] },
            { "EQ 4 Hz", [&] { return amp.eq.eq (4).getFrequency(); }, v[8] },
            { "band 1 out", [&] { return out (p, 1); }, v[9] },
            { "band 2 in", [&] { return in (p, 2); }, v[10] },
            { "band 3 out", [&] { return out (p, 3); }, v[11] },
            { "band 4 out", [&] { return out (p, 4); }, v[12] },
            { "band 3 low-pass", [&] { return p.modelLowPass (3).getFrequency(); }, v[13] },
            { "band 4 low-pass", [&] { return p.modelLowPass (4).getFrequency(); }, v[13] },
            { "bass-boost out", [&] { return db (amp.bassBoost.core.model().getOutputGain()); }, v[14] },
            { "bass-boost drive", [&] { return amp.bassBoost.core.model().getDist(); }, v[15] },
            { "middle", [&] { return amp.middle.filter.getGain(); }, v[16] },
            { "master", [&] { return db (amp.master.getGainWrap().getGainBlock()); }, v[17] },
        });
    }

    // Only the preamp knob moves here; the rest stay as constructed. The drive gain is allowed a
    // spread of 5 because it is a large linear value. The post-EQ switch must still be off at full
    // preamp.
    VKGuitarAmpJCM800 loud;
    loud.preamp.setValue (10.0f);
    EXPECT_NEAR (loud.bassBoost.core.model().getDriveGain(), 33638.46f, 5.0f);
    EXPECT_FALSE (loud.postEQSwitch.isEnabled());
}

TEST (AmpJCM800, TheBassBoostDelayIsHalfAMillisecondAtEveryRate)
{
    // Half a millisecond in samples: 44100 * 0.0005 = 22.05 gives 22, and 48000 gives 24. At 1000
    // Hz the exact value is 0.5, yet the expected count is 1, so a sub-sample delay must not
    // collapse to zero.
    for (auto [rate, samples] : { std::pair { 44100.0f, 22 }, { 48000.0f, 24 }, { 8000.0f, 4 }, { 1000.0f, 1 } })
    {
        // The -31 matches the as-built bass-boost output dB in the Lead 800 table above.
        BassBoostCore core (-31.0f);
        core.setSampleRate (rate);
        EXPECT_EQ (core.getDelaySamples(), samples) << rate;
        // The count the core reports and the count its mono delay holds must agree, or the delay
        // actually applied would differ from the one reported.
        EXPECT_EQ (core.monoDelay.getDelaySamples(), samples) << rate;
        // The model is expected to run at four times the host rate.
        EXPECT_EQ (core.model().getSampleRate(), 4.0f * rate);
    }
}

TEST (AmpJC120, KnobsMoveTheirBlocksAlongTheirMaps)
{
    // `on` is the expected state of the distortion switch. From the table, drive is 0.08 per knob
    // unit and level falls 0.9 dB per unit. The treble cut is 20000 * 2^(-knob / 5): 0.05 gives
    // 20000 * 2^-0.01 = 19861.85, 5 gives 10000 and 10 gives 5000. The switch must stay off at
    // 0.05 but turn on at 0.1.
    struct Case { const char* setting; float distortion, volume, bass, mid, treble, master; bool on; std::vector<float> v; };
    // drive, level dB, treble-cut Hz, pre, post, band 1 out, band 2 in, EQ 1..4 dB, treble filter dB, master
    const Case cases[] = {
        { "as built", 0, 5, 5, 5, 5, 5, false, { 0, 0, 20000, 0, 0, 0, 0, -12, 5, -6, 5, 0, 0 } },
        { "distortion 0.05 stays off", 0.05f, 5, 5, 5, 5, 5, false, { 0.004f, -0.045f, 19861.85f, 0, 0, 0, 0, -12, 5, -6, 5, 0, 0 } },
        { "distortion 0.1 switches on", 0.1f, 5, 5, 5, 5, 5, true, { 0.008f, -0.09f, 19724.65f, 0, 0, 0, 0, -12, 5, -6, 5, 0, 0 } },
        { "distortion 5", 5, 5, 5, 5, 5, 5, true, { 0.4f, -4.5f, 10000, 0, 0, 0, 0, -12, 5, -6, 5, 0, 0 } },
        { "distortion 10", 10, 5, 5, 5, 5, 5, true, { 0.8f, -9, 5000, 0, 0, 0, 0, -12, 5, -6, 5, 0, 0 } },
        { "volume 10", 0, 10, 5, 5, 5, 5, false, { 0, 0, 20000, 12, -9, -3, 3, -12, 5, -6, 5, 0, 0 } },
        { "volume 0", 0, 0, 5, 5, 5, 5, false, { 0, 0, 20000, -12, -6, 0, 0, -12, 5, -6, 5, 0, 0 } },
        { "bass 0, mid 10", 0, 5, 0, 10, 5, 5, false, { 0, 0, 20000, 0, 0, 0, 0, -18, 0, 0, 5, 0, 0 } },
        { "treble 0", 0, 5, 5, 5, 0, 0, false, { 0, 0, 20000, 0, 0, 0, 0, -12, 5, -6, 0, -15, -18 } },
        { "treble 10", 0, 5, 10, 0, 10, 10, false, { 0, 0, 20000, 0, 0, 0, 0, -6, 11, -15, 14, 0, 9 } },
    };

    for (const auto& c : cases)
    {
        VKGuitarAmpJC120 amp;
        // Distortion has its own setter; the other five knobs go through `amptest::turnKnobs` in
        // the order volume, bass, middle, treble, master.
        amp.setDistortion (c.distortion);
        amptest::turnKnobs (amp, c.volume, c.bass, c.mid, c.treble, c.master);
        const auto& v = c.v;
        // The switch state is checked on its own line because it is a bool, not a reading in the
        // table.
        EXPECT_EQ (amp.distortionSwitch.isEnabled(), c.on) << c.setting;
        check (c.setting, {
            { "drive", [&] { return amp.distortion.model.getDist(); }, v[0] },
            { "level", [&] { return db (amp.distortion.level.getGainBlock()); }, v[1] },
            { "treble cut", [&] { return amp.distortion.trebleCut.getFrequency(); }, v[2] },
            { "pre gain", [&] { return db (amp.volume.preGain.getGainBlock()); }, v[3] },
            { "post gain", [&] { return db (amp.volume.postGain.getGainBlock()); }, v[4] },
            { "band 1 out", [&] { return out (amp.volume, 1); }, v[5] },
            { "band 2 in", [&] { return in (amp.volume, 2); }, v[6] },
            { "EQ 1", [&] { return amp.eq.eq (1).getGain(); }, v[7] },
            { "EQ 2", [&] { return amp.eq.eq (2).getGain(); }, v[8] },
            { "EQ 3", [&] { return amp.eq.eq (3).getGain(); }, v[9] },
            { "EQ 4", [&] { return amp.eq.eq (4).getGain(); }, v[10] },
            { "treble filter", [&] { return amp.treble.filter.getGain(); }, v[11] },
            { "master", [&] { return db (amp.master.getGainWrap().getGainBlock()); }, v[12] },
        });
    }
}

TEST (AmpJC120, ChorusKnobLaws)
{
    struct Case { float knob, hz, depth; };
    // Speed follows 0.001 + 0.0299 * knob: 2 gives 0.0608, 3.5 gives 0.10565 and 10 gives 0.3.
    // Depth is 0.03 * knob. Both are clamped to the 0..10 knob range, so 20 reads like 10 and -1
    // reads like 0.
    for (const auto c : { Case { 0, 0.001f, 0 }, Case { 2, 0.0608f, 0.06f }, Case { 3.5f, 0.10565f, 0.105f },
                          Case { 10, 0.3f, 0.3f }, Case { 20, 0.3f, 0.3f }, Case { -1, 0.001f, 0 } })
    {
        EXPECT_NEAR (VKChorus::speedToFrequency (c.knob), c.hz, 1e-6f) << c.knob;
        EXPECT_NEAR (VKChorus::depthFromKnob (c.knob), c.depth, 1e-6f) << c.knob;
    }
    // A fresh head's chorus values are read straight from the chorus, not through the knob laws
    // above, and the chorus switch starts off.
    VKGuitarAmpJC120 amp;
    EXPECT_FLOAT_EQ (amp.chorus.getModFrequency(), 0.1f);
    EXPECT_FLOAT_EQ (amp.chorus.getModDepth(), 0.05f);
    EXPECT_FALSE (amp.chorusSwitch.isEnabled());
}

TEST (AmpJC120, BrightRetunesTheEQAndTheKnobsKeepActingOnTop)
{
    VKGuitarAmpJC120 amp;
    // Bass is set before either tuning is applied, so the expected gains below already include the
    // bass knob's share.
    amp.bass.setValue (10.0f);
    struct Band { float hz, db; };
    // `bands` must hold at least four entries, one for each of EQ 1..4. EQ 5 is checked only for
    // its frequency.
    const auto expectTuning = [&] (const char* what, std::vector<Band> bands, float lowPassHz)
    {
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR (amp.eq.eq (k + 1).getFrequency(), bands[(size_t) k].hz, 0.01f) << what << " EQ " << k + 1;
            EXPECT_NEAR (amp.eq.eq (k + 1).getGain(), bands[(size_t) k].db, 0.01f) << what << " EQ " << k + 1;
        }
        EXPECT_FLOAT_EQ (amp.eq.eq (5).getFrequency(), lowPassHz) << what;
    };

    // Bass 10 adds +6 dB to EQ 1 and +6 dB to EQ 2 in either tuning.
    amp.setBright (true);
    // Bright moves all four EQ frequencies and drops EQ 5 from 20000 to 14000 Hz.
    expectTuning ("bright", { { 50, 5 }, { 80, 7 }, { 550, -7 }, { 6500, 10 } }, 14000.0f);
    amp.setBright (false);
    // Turning bright off must bring back the normal frequencies without losing the bass setting.
    // EQ 1 reads -6 here against -12 at bass 5 in the table above, the same +6 the bright tuning
    // keeps.
    expectTuning ("normal again", { { 125, -6 }, { 200, 11 }, { 600, -6 }, { 4400, 5 } }, 20000.0f);
}

TEST (AmpTriple, ChannelOneModesFollowTheirMaps)
{
    // Each case carries two vectors, one for the clean mode and one for the pushed mode. Both are
    // read from the same head, because the channel 1 knobs write both modes at once. "gain -1 acts
    // as 0" expects the exact gain-0 readings, so the gain knob is clamped at its low end.
    struct Case { const char* setting; float gain, bass, mid, treble, presence; std::vector<float> clean, pushed; };
    // Clean: pre, post, EQ 1 dB, EQ 3 Hz, EQ 3 dB, EQ 2 Hz, band 1 in, band 1 out, band 3 out, EQ 6 dB
    // Pushed: pre, post, EQ 1 dB, EQ 3 Hz, EQ 3 dB, EQ 3 Q, EQ 2 Hz, band 3/4 low-pass Hz
    const Case cases[] = {
        { "as built", 3, 5, 5, 5, 5, { 5.6f, -6.6f, -14.267f, 51.59f, 3.1f, 3695.4f, 0.4f, -0.8f, 0.4f, 0 },
          { 12.6f, -6, -29.267f, 153.88f, 3.4f, 0.4833f, 1986.0f, 9000 } },
        { "gain 10", 10, 5, 5, 5, 5, { 42, -15, -4, 80, 4.5f, 2500, 6, -12, 6, 0 }, { 42, -6, -19, 220, 9, 0.3f, 1800, 9000 } },
        { "gain 0", 0, 5, 5, 5, 5, { -9, -12, -15, 50, 3, 3800, 0, 0, 0, 0 }, { 0, -6, -30, 150, 3, 0.5f, 2000, 9000 } },
        { "gain -1 acts as 0", -1, 5, 5, 5, 5, { -9, -12, -15, 50, 3, 3800, 0, 0, 0, 0 }, { 0, -6, -30, 150, 3, 0.5f, 2000, 9000 } },
        { "gain 10, treble 10", 10, 5, 5, 10, 5, { 42, -15, -4, 80, 4.5f, 4400, 6, -12, 9, 0 }, { 42, -6, -19, 220, 9, 0.3f, 2800, 9000 } },
        { "treble 0", 2.5f, 5, 5, 0, 5, { 3, -6, -15, 50, 3, 2100, 0, 0, -3, 0 }, { 10.5f, -6, -30, 150, 3, 0.5f, 1200, 9000 } },
        { "presence 7.5, bass 0", 2.5f, 0, 5, 5, 7.5f, { 3, -6, -25, 50, 0, 3800, 0, 0, 0, 6 }, { 10.5f, -6, -39, 150, 0, 0.5f, 2000, 13416.4f } },
    };

    for (const auto& c : cases)
    {
        VKGuitarAmpTriple amp;
        amp.setParam (VKGuitarAmpTriple::TripleCh1Gain, c.gain);
        amp.setParam (VKGuitarAmpTriple::TripleCh1Bass, c.bass);
        amp.setParam (VKGuitarAmpTriple::TripleCh1Mid, c.mid);
        amp.setParam (VKGuitarAmpTriple::TripleCh1Treble, c.treble);
        amp.setParam (VKGuitarAmpTriple::TripleCh1Presence, c.presence);
        // Gain 3 marks the as-built case. For that case, a second head that never has `setParam`
        // called must already show the same clean pre gain.
        if (c.gain == 3)
        {
            // Construction values: no setter should be needed to reach them.
            VKGuitarAmpTriple fresh;
            EXPECT_NEAR (db (fresh.ch1.clean_.gain->preGain.getGainBlock()), 5.6f, 0.01f);
        }
        // Both modes are read without selecting either one, which shows knob writes don't depend
        // on the selected mode.
        auto& cl = amp.ch1.clean_;
        auto& pu = amp.ch1.pushed_;
        const auto& v = c.clean;
        const auto& w = c.pushed;
        // This call passes `0.05f` to `check`. The Lead 800 and Jazz 120 tables call it without
        // that argument.
        check (c.setting, {
            { "clean pre", [&] { return db (cl.gain->preGain.getGainBlock()); }, v[0] },
            { "clean post", [&] { return db (cl.gain->postGain.getGainBlock()); }, v[1] },
            { "clean EQ 1 dB", [&] { return cl.preEQ->eq (1).getGain(); }, v[2] },
            { "clean EQ 3 Hz", [&] { return cl.preEQ->eq (3).getFrequency(); }, v[3] },
            { "clean EQ 3 dB", [&] { return cl.preEQ->eq (3).getGain(); }, v[4] },
            { "clean EQ 2 Hz", [&] { return cl.preEQ->eq (2).getFrequency(); }, v[5] },
            { "clean band 1 in", [&] { return in (*cl.gain, 1); }, v[6] },
            { "clean band 1 out", [&] { return out (*cl.gain, 1); }, v[7] },
            { "clean band 3 out", [&] { return out (*cl.gain, 3); }, v[8] },
            { "clean EQ 6 dB", [&] { return cl.preEQ->eq (6).getGain(); }, v[9] },
            { "pushed pre", [&] { return db (pu.gain->preGain.getGainBlock()); }, w[0] },
            { "pushed post", [&] { return db (pu.gain->postGain.getGainBlock()); }, w[1] },
            { "pushed EQ 1 dB", [&] { return pu.preEQ->eq (1).getGain(); }, w[2] },
            { "pushed EQ 3 Hz", [&] { return pu.preEQ->eq (3).getFrequency(); }, w[3] },
            { "pushed EQ 3 dB", [&] { return pu.preEQ->eq (3).getGain(); }, w[4] },
            { "pushed EQ 3 Q", [&] { return pu.preEQ->eq (3).getQ(); }, w[5] },
            { "pushed EQ 2 Hz", [&] { return pu.preEQ->eq (2).getFrequency(); }, w[6] },
            { "pushed band 3 low-pass", [&] { return pu.gain->modelLowPass (3).getFrequency(); }, w[7] },
            { "pushed band 4 low-pass", [&] { return pu.gain->modelLowPass (4).getFrequency(); }, w[7] },
        }, 0.05f);
    }
}

// Channels 2 and 3: one knob setting and what each of the channel's three modes must show, the
// modes in the order the test lists them.
struct ModeCase { const char* setting; float gain, bass, mid, treble, presence; std::vector<float> first, second, third; };

// A block of a mode and the place of its expected value in a case's list.
struct ModeReading { const char* what; float (*read) (TripleMode&); size_t index; };

// Each reader takes a mode and returns one value, so `ModeReading` can hold it as a plain function
// pointer.
float preGain (TripleMode& m) { return db (m.gain->preGain.getGainBlock()); }
// `k` is the EQ band number as `eq` takes it, starting at 1 in every use here.
template <int k> float eqDb (TripleMode& m) { return m.preEQ->eq (k).getGain(); }
template <int k> float eqHz (TripleMode& m) { return m.preEQ->eq (k).getFrequency(); }
template <int band> float bandOut (TripleMode& m) { return out (*m.gain, band); }
// Low-pass frequency of a band's model in the mode's gain stage.
template <int band> float bandLowPass (TripleMode& m) { return m.gain->modelLowPass (band).getFrequency(); }
// A mode without a bass boost reads 0, so the raw modes' final 0 in the tables stands for no bass
// boost, not a measured 0 dB.
float bassBoostOut (TripleMode& m) { return m.bassBoost != nullptr ? db (m.bassBoost->core.model().getOutputGain()) : 0.0f; }

// Sets gain, bass, middle, treble and presence (parameter indices `knobs`, in that order) on a
// fresh head for every case and checks the readings of each mode `modesOf` picks.
template <size_t numCases>
void checkModes (const ModeCase (&cases)[numCases], const int (&knobs)[5],
                 std::array<TripleMode*, 3> (*modesOf) (VKGuitarAmpTriple&), const std::vector<ModeReading>& readings)
{
    for (const auto& c : cases)
    {
        VKGuitarAmpTriple amp;
        // The order of `values` must match the order of `knobs`: gain, bass, middle, treble,
        // presence.
        const float values[] = { c.gain, c.bass, c.mid, c.treble, c.presence };
        for (size_t k = 0; k < 5; ++k)
            amp.setParam (knobs[k], values[k]);
        // The three mode pointers map in order to `first`, `second` and `third`, so the `modesOf`
        // lambda and the table comments must list the modes in the same order.
        const auto modes = modesOf (amp);
        const std::vector<float>* expected[] = { &c.first, &c.second, &c.third };
        for (size_t m = 0; m < modes.size(); ++m)
        {
            std::vector<amptest::Expect> expectations;
            for (const auto& r : readings)
                expectations.push_back ({ r.what, [&r, mode = modes[m]] { return r.read (*mode); }, (*expected[m])[r.index] });
            // One `check` per mode, so each mode's readings are compared as a separate group.
            check (c.setting, expectations, 0.05f);
        }
    }
}

TEST (AmpTriple, ChannelTwoModesFollowTheirMaps)
{
    // Per mode (Mod, Vin, Raw): pre, EQ 1 dB, EQ 2 dB, EQ 3 dB, EQ 4 Hz, EQ 5 Hz, band 1 out,
    // band 2 out, band 3 out, band 3 low-pass, band 4 low-pass, bass-boost out (raw: none, 0)
    const ModeCase cases[] = {
        { "as built", 0, 5, 5, 5, 5, { 0, -18, 7, -2, 1500, 1800, 0, 0, 12, 9000, 9000, -36 },
          { 0, -18, 7, -2, 1500, 1800, -6, 0, 6, 9000, 9000, -36 }, { 0, -18, 7, -2, 1500, 1800, -3, 0, 10, 6500, 7500, 0 } },
        { "parameter defaults", 10, 5, 5, 5, 5, { 39, -12, 9, 0, 1100, 1300, 0, 0, 12, 9000, 9000, -18 },
          { 42, -12, 9, 0, 1100, 1300, -6, 0, 6, 9000, 9000, -18 }, { 45, -12, 9, 0, 1100, 1300, -3, 0, 10, 6500, 7500, 0 } },
        { "gain 5.75", 5.75f, 5, 5, 5, 5, { 22.425f, -15, 8, -1, 1284.5f, 1529.7f, 0, 0, 12, 9000, 9000, -25.65f },
          { 24.15f, -15, 8, -1, 1284.5f, 1529.7f, -6, 0, 6, 9000, 9000, -25.65f }, { 25.875f, -15, 8, -1, 1284.5f, 1529.7f, -3, 0, 10, 6500, 7500, 0 } },
        { "gain 1.5", 1.5f, 5, 5, 5, 5, { 5.85f, -18, 7, -2, 1500, 1800, 0, 0, 12, 9000, 9000, -33.3f },
          { 6.3f, -18, 7, -2, 1500, 1800, -6, 0, 6, 9000, 9000, -33.3f }, { 6.75f, -18, 7, -2, 1500, 1800, -3, 0, 10, 6500, 7500, 0 } },
        { "tone knobs 0", 0, 0, 0, 0, 0, { 0, -26, -2, -11, 1500, 1800, 0, -9, 8, 3500, 4500, -54 },
          { 0, -26, -2, -11, 1500, 1800, -6, -3, 2, 6000, 6000, -54 }, { 0, -26, -2, -11, 1500, 1800, -6, -3, 6, 3500, 4500, 0 } },
        { "tone knobs 10", 0, 10, 10, 10, 10, { 0, -15, 10, 4, 1500, 1800, 0, 6, 16, 20000, 20000, -30 },
          { 0, -15, 10, 4, 1500, 1800, -6, 3, 10, 11000, 11000, -30 }, { 0, -15, 10, 4, 1500, 1800, 0, 3, 14, 8500, 9500, 0 } },
    };

    // Channel 2 lists its modes as mod, vin, raw. Pre gain is linear per mode at 3.9, 4.2 and 4.5
    // dB per unit: 5.75 gives 22.425, 24.15 and 25.875. The bass boost follows -36 + 1.8 * gain,
    // so 1.5 gives -33.3. EQ 4 Hz holds 1500 through gain 1.5 and then moves geometrically to 1100
    // at 10. At 5.75, the midpoint of 1.5 and 10, it reads sqrt(1500 * 1100) = 1284.5. EQ 5
    // behaves the same way: sqrt(1800 * 1300) = 1529.7.
    checkModes (cases,
        { VKGuitarAmpTriple::TripleCh2Gain, VKGuitarAmpTriple::TripleCh2Bass, VKGuitarAmpTriple::TripleCh2Mid,
          VKGuitarAmpTriple::TripleCh2Treble, VKGuitarAmpTriple::TripleCh2Presence },
        [] (VKGuitarAmpTriple& amp) { return std::array { &amp.ch2.mod_, &amp.ch2.vin_, &amp.ch2.raw_ }; },
        { { "pre", preGain, 0 }, { "EQ 1 dB", eqDb<1>, 1 }, { "EQ 2 dB", eqDb<2>, 2 }, { "EQ 3 dB", eqDb<3>, 3 },
          { "EQ 4 Hz", eqHz<4>, 4 }, { "EQ 5 Hz", eqHz<5>, 5 }, { "band 1 out", bandOut<1>, 6 },
          { "band 2 out", bandOut<2>, 7 }, { "band 3 out", bandOut<3>, 8 }, { "band 3 low-pass", bandLowPass<3>, 9 },
          { "band 4 low-pass", bandLowPass<4>, 10 }, { "bass-boost out", bassBoostOut, 11 } });
}

TEST (AmpTriple, ChannelThreeModesFollowTheirMaps)
{
    // Per mode (Raw, Vin, Mod): pre, EQ 1 dB, EQ 2 dB, EQ 3 dB, EQ 4 Hz, EQ 4 dB, EQ 5 Hz, band 1 out,
    // band 2 out, band 3 out, band 3/4 low-pass, bass-boost out (raw: none, 0)
    const ModeCase cases[] = {
        { "as built", 10, 5, 5, 5, 5, { 51, -15, 12, -4, 900, 4, 1200, 0, 0, 10, 9000, 0 },
          { 45, -20, 8.5f, -3, 1100, 4, 1200, -3, 3, 9, 9000, -18 }, { 42, -26, 8.5f, -4, 900, 3, 1200, -6, 3, 10, 9000, -18 } },
        { "gain 0", 0, 5, 5, 5, 5, { 0, -15, 12, -2.5f, 1300, 7.5f, 2200, 0, 0, 10, 9000, 0 },
          { 0, -20, 8.5f, -3, 1300, 8, 2200, -3, 3, 9, 9000, -36 }, { 0, -26, 8.5f, -2.5f, 1300, 6, 2000, -6, 3, 10, 9000, -36 } },
        { "gain 0.75", 0.75f, 5, 5, 5, 5, { 3.825f, -15, 12, -2.5f, 1300, 7.5f, 2200, 0, 0, 10, 9000, 0 },
          { 3.375f, -20, 8.5f, -3, 1300, 8, 2200, -3, 3, 9, 9000, -34.65f }, { 3, -26, 8.5f, -2.5f, 1300, 6, 2000, -6, 3, 10, 9000, -34.65f } },
        { "gain 5.75", 5.75f, 5, 5, 5, 5, { 29.325f, -15, 12, -3.25f, 1081.7f, 5.75f, 1624.8f, 0, 0, 10, 9000, 0 },
          { 25.875f, -20, 8.5f, -3, 1195.8f, 6, 1624.8f, -3, 3, 9, 9000, -25.65f }, { 24, -26, 8.5f, -3.25f, 1081.7f, 4.5f, 1549.2f, -6, 3, 10, 9000, -25.65f } },
        { "tone knobs 0", 10, 0, 0, 0, 2.5f, { 51, -25, 15.5f, -7, 900, 1, 1200, -9, -9, 4, 5196.2f, 0 },
          { 45, -30, 12, -6, 1100, 1, 1200, -3, -6, 3, 5196.2f, -36 }, { 42, -36, 12, -7, 900, 0, 1200, -6, -6, 4, 5196.2f, -36 } },
        { "tone knobs 10", 10, 10, 10, 10, 10, { 51, -7, 11, 0, 900, 7, 1200, 6, 6, 13, 20000, 0 },
          { 45, -12, 7.5f, 1, 1100, 7, 1200, -3, 6, 12, 20000, -12 }, { 42, -18, 7.5f, 0, 900, 6, 1200, -6, 6, 13, 20000, -12 } },
    };

    // Channel 3 lists its modes in the reverse order, raw, vin, mod. Raw pre gain is 5.1 dB per
    // unit: 0.75 gives 3.825 and 5.75 gives 29.325. The bass boost keeps the -36 + 1.8 * gain law,
    // so 0.75 gives -34.65. At gain 5.75, raw EQ 4 Hz is the geometric mean of its gain-0 and
    // gain-10 values, sqrt(1300 * 900) = 1081.7, and EQ 5 Hz is sqrt(2200 * 1200) = 1624.8. Bands
    // 3 and 4 share index 10, so they must agree.
    checkModes (cases,
        { VKGuitarAmpTriple::TripleCh3Gain, VKGuitarAmpTriple::TripleCh3Bass, VKGuitarAmpTriple::TripleCh3Mid,
          VKGuitarAmpTriple::TripleCh3Treble, VKGuitarAmpTriple::TripleCh3Presence },
        [] (VKGuitarAmpTriple& amp) { return std::array { &amp.ch3.raw_, &amp.ch3.vin_, &amp.ch3.mod_ }; },
        { { "pre", preGain, 0 }, { "EQ 1 dB", eqDb<1>, 1 }, { "EQ 2 dB", eqDb<2>, 2 }, { "EQ 3 dB", eqDb<3>, 3 },
          { "EQ 4 Hz", eqHz<4>, 4 }, { "EQ 4 dB", eqDb<4>, 5 }, { "EQ 5 Hz", eqHz<5>, 6 },
          { "band 1 out", bandOut<1>, 7 }, { "band 2 out", bandOut<2>, 8 }, { "band 3 out", bandOut<3>, 9 },
          { "band 3 low-pass", bandLowPass<3>, 10 }, { "band 4 low-pass", bandLowPass<4>, 10 },
          { "bass-boost out", bassBoostOut, 11 } });
}

TEST (AmpTriple, SetParamSelectsChannelsAndModesAndWritesEveryMode)
{
    // Defaults checked here: channel 2 selected, channel 1 in mode 1, channels 2 and 3 in mode 2.
    VKGuitarAmpTriple amp;
    EXPECT_EQ (amp.getChannel(), 2);
    EXPECT_EQ (amp.ch1.getMode(), 1);
    EXPECT_EQ (amp.ch2.getMode(), 2);
    EXPECT_EQ (amp.ch3.getMode(), 2);

    struct Step { int index; float value; int channel, ch1Mode, ch2Mode, ch3Mode; };
    // The steps run in order and each one keeps what the earlier steps set. Channel values
    // truncate and clamp to 0..2: 2.9 gives 2, -1 gives 0, 7 gives 2 and 1.5 gives 1. Channel 1
    // modes clamp to 0..1, so 5 gives 1. Channels 2 and 3 clamp to 0..2: -3 gives 0 and 9 gives 2.
    // Indices 22 and -1 must change nothing.
    const Step steps[] = {
        { VKGuitarAmpTriple::TripleChannel, 2.0f, 2, 1, 2, 2 },
        { VKGuitarAmpTriple::TripleChannel, 2.9f, 2, 1, 2, 2 },
        { VKGuitarAmpTriple::TripleChannel, -1.0f, 0, 1, 2, 2 },
        { VKGuitarAmpTriple::TripleChannel, 7.0f, 2, 1, 2, 2 },
        { VKGuitarAmpTriple::TripleChannel, 1.5f, 1, 1, 2, 2 },
        { VKGuitarAmpTriple::TripleCh1Mode, 0.0f, 1, 0, 2, 2 },
        { VKGuitarAmpTriple::TripleCh1Mode, 5.0f, 1, 1, 2, 2 },
        { VKGuitarAmpTriple::TripleCh2Mode, -3.0f, 1, 1, 0, 2 },
        { VKGuitarAmpTriple::TripleCh3Mode, 9.0f, 1, 1, 0, 2 },
        { VKGuitarAmpTriple::TripleCh3Mode, 1.0f, 1, 1, 0, 1 },
        { 22, 5.0f, 1, 1, 0, 1 },
        { -1, 0.0f, 1, 1, 0, 1 },
    };
    for (const auto& s : steps)
    {
        // The failure message names the step by its index and value, since step rows carry no
        // label.
        amp.setParam (s.index, s.value);
        EXPECT_EQ (amp.getChannel(), s.channel) << s.index << " = " << s.value;
        EXPECT_EQ (amp.ch1.getMode(), s.ch1Mode) << s.index << " = " << s.value;
        EXPECT_EQ (amp.ch2.getMode(), s.ch2Mode) << s.index << " = " << s.value;
        EXPECT_EQ (amp.ch3.getMode(), s.ch3Mode) << s.index << " = " << s.value;
    }

    // Valid selector indices only: a clamped mode is a node the selector has.
    EXPECT_EQ (amp.ch1.getSelector().getCurrent(), 1);
    // Channel 2's mode was clamped from -3, and its selector must point at node 0, the clamped
    // value.
    EXPECT_EQ (amp.ch2.getSelector().getCurrent(), 0);

    // Each write targets a single parameter. The checks below show it reaching every mode of that
    // channel and no other channel.
    amp.setParam (VKGuitarAmpTriple::TripleCh1Bass, 8.0f);
    amp.setParam (VKGuitarAmpTriple::TripleCh2Gain, 10.0f);
    amp.setParam (VKGuitarAmpTriple::TripleCh3Master, 10.0f);
    EXPECT_EQ (amp.ch1.clean_.bass.getValue(), 8.0f);
    EXPECT_EQ (amp.ch1.pushed_.bass.getValue(), 8.0f);
    // The channel 2 gain write must reach all three modes, not only the selected one.
    for (auto* m : { &amp.ch2.mod_, &amp.ch2.vin_, &amp.ch2.raw_ })
        EXPECT_EQ (m->gain->getValue(), 10.0f);
    EXPECT_EQ (amp.ch3.mod_.gain->getValue(), 10.0f);
    // Master 10 gives +9 dB, as in the Lead 800 table. Channel 1's master was never written and
    // stays at 0 dB, so the channel 3 master write did not leak across channels.
    EXPECT_NEAR (db (amp.ch3.master.getGainWrap().getGainBlock()), 9.0f, 0.01f);
    EXPECT_NEAR (db (amp.ch1.master.getGainWrap().getGainBlock()), 0.0f, 0.01f);
}
} // namespace
