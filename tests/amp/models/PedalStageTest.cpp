// The pre-overdrive stage: its pedals' knob maps, the on/off cross-fade and the reset after
// switching off.

#include "amp/AmpTestUtil.h"
#include "amp/models/VKGuitarPedalModule.h"

#include <gtest/gtest.h>

namespace
{
using amptest::check;
using amptest::db;

// Something guitar-like: two partials and a slow swell.
std::vector<float> testSignal (int n, float rate = 44100.0f)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / (double) rate;
        x[(size_t) i] = (float) (0.3 * std::sin (amptest::twoPi * 110.0 * t) + 0.15 * std::sin (amptest::twoPi * 1320.0 * t))
                        * (float) std::min (1.0, t * 20.0);
    }
    return x;
}

// Runs a stereo block through in chunks of `block`, the same signal on both channels.
template <typename P>
std::vector<float> runStereo (P& p, std::vector<float> x, int block = 512)
{
    // The right channel gets its own copy and is thrown away; only the processed left channel is
    // returned. `x` is taken by value, so the caller's vector stays as it was.
    auto r = x;
    for (size_t pos = 0; pos < x.size(); pos += (size_t) block)
    {
        // The last chunk takes whatever is left: 44100 samples in blocks of 512 make 86 full calls
        // and one of 68.
        const int n = (int) std::min ((size_t) block, x.size() - pos);
        float* ch[] = { x.data() + pos, r.data() + pos };
        p.process (n, ch);
    }
    return x;
}

// Counts each reset and still calls the base reset, so the stage clears its pedals exactly as an
// uncounted one would.
struct CountingStage : VKGuitarPedalModule
{
    int resets = 0;
    void reset() override { ++resets; VKGuitarPedalModule::reset(); }
};

TEST (PedalStage, KnobsMoveTheirBlocksAlongTheirMaps)
{
    VKGuitarPedalModule stage;
    auto& champ = stage.champ.drive;
    struct ChampCase { float drive, lowDb, highDb, gainDb, dist, g; };
    // Drive 12 expects the same values as drive 10, so the knob's map is held at its top end past
    // 10.
    for (const auto c : { ChampCase { 0, 0, 0, 18, 0, 0.988592f }, ChampCase { 5, -18, -15, 22.5f, 0.15f, 2.1622f },
                          ChampCase { 10, -36, -30, 27, 0.3f, 4.7292f }, ChampCase { 12, -36, -30, 27, 0.3f, 4.7292f } })
    {
        champ.setValue (c.drive);
        check ("champ drive", {
            { "low shelf", [&] { return champ.lowShelf.getGain(); }, c.lowDb },
            { "high shelf", [&] { return champ.highShelf.getGain(); }, c.highDb },
            { "drive gain", [&] { return db (champ.gain.getGainBlock()); }, c.gainDb },
            { "drive", [&] { return champ.model.getDist(); }, c.dist },
            { "drive factor", [&] { return champ.model.getDriveGain(); }, c.g },
        }, 0.001f);
    }

    auto& tone = stage.ts808.tone;
    struct ToneCase { float tone, shelfHz, lowPassHz; };
    // The 7.5 cases are the geometric means of the 5 and 10 cases: sqrt(50*100) = 70.71 and
    // sqrt(750*3000) = 1500. Above 5, both frequencies therefore move exponentially with the knob.
    for (const auto c : { ToneCase { 0, 50, 300 }, ToneCase { 5, 50, 750 }, ToneCase { 7.5f, 70.71f, 1500 }, ToneCase { 10, 100, 3000 } })
    {
        tone.setValue (c.tone);
        EXPECT_NEAR (tone.lowShelf.getFrequency(), c.shelfHz, 0.01f) << c.tone;
        EXPECT_NEAR (tone.lowPass.getFrequency(), c.lowPassHz, 0.05f) << c.tone;
    }

    // Holds references, so setting `knob` is read back through the very gain block it drives.
    struct GainCase { const char* what; SingleValueControl& knob; VKAmpGain& gain; float at0, at5, at10; };
    const GainCase gains[] = {
        { "deluxe drive", stage.deluxe.drive, stage.deluxe.drive.gain.getGainBlock(), -6, 0, 6 },
        { "deluxe level", stage.deluxe.level, stage.deluxe.level.getGainWrap().getGainBlock(), -6, 0, 6 },
        { "champ level", stage.champ.level, stage.champ.level.getGainWrap().getGainBlock(), -12, -6, 0 },
        { "ts808 drive", stage.ts808.drive, stage.ts808.drive.preGain.getGainBlock(), 6, 12, 18 },
        { "ts808 level", stage.ts808.level, stage.ts808.level.getGainWrap().getGainBlock(), -15, -3, 9 },
        { "hm2 dist", stage.bossHM2.dist, stage.bossHM2.dist.preGain.getGainBlock(), 9, 18, 27 },
        { "hm2 level", stage.bossHM2.level, stage.bossHM2.level.getGainWrap().getGainBlock(), -9, 0, 9 },
    };
    for (const auto& g : gains)
    {
        // This is checked before the knob is touched: each control must be built at the value its
        // map gives for 5.
        EXPECT_NEAR (db (g.gain), g.at5, 0.01f) << g.what << " as built";
        g.knob.setValue (0.0f);
        EXPECT_NEAR (db (g.gain), g.at0, 0.01f) << g.what;
        g.knob.setValue (10.0f);
        EXPECT_NEAR (db (g.gain), g.at10, 0.01f) << g.what;
    }

    // The models' own band gains.
    EXPECT_NEAR (db (stage.ts808.drive.model (1).getInputGain()), 3.0f, 0.001f);
    // The HM2 model's third band has +18 dB in and -18 dB out, so the two cancel across it.
    EXPECT_NEAR (db (stage.bossHM2.dist.model (3).getInputGain()), 18.0f, 0.001f);
    EXPECT_NEAR (db (stage.bossHM2.dist.model (3).getOutputGain()), -18.0f, 0.001f);
}

TEST (PedalStage, OffIsBitExactAndOnIsTheSelectedPedalAfterTheFade)
{
    const auto input = testSignal (44100);

    for (int pedal = 0; pedal < VKGuitarPedalModule::numPedals; ++pedal)
    {
        VKGuitarPedalModule off;
        off.setSampleRate (44100.0f);
        off.setPedalType (pedal);
        // Vector equality means that a disabled stage passes every sample through bit for bit,
        // whichever pedal is selected.
        EXPECT_EQ (runStereo (off, input), input) << "off, pedal " << pedal;

        // Switched on from the start: once the 0.1 s fade (and for pedals 1 to 3 the selector's
        // warm-up and hand-over from pedal 0) is over, only the pedal is heard.
        VKGuitarPedalModule on;
        on.setSampleRate (44100.0f);
        on.setPedalType (pedal);
        on.setEnabled (true);
        VKGuitarPedalModule reference;
        reference.setSampleRate (44100.0f);
        // The array's order is the pedal index: 0 is deluxe, 1 champ, 2 ts808, 3 bossHM2. The
        // reference's pedals are run directly, outside the stage's switching.
        AmpProcessor* alone[] = { &reference.deluxe, &reference.champ, &reference.ts808, &reference.bossHM2 };

        const auto staged = runStereo (on, input);
        const auto direct = runStereo (*alone[pedal], input);
        // 4410 samples are the 0.1 s fade at 44100 Hz. 8820 samples (0.2 s) also cover the
        // selector's hand-over from pedal 0.
        const size_t settled = pedal == 0 ? 4410 : 8820;
        // Every 97th sample is checked, and ASSERT stops at the first mismatch instead of
        // reporting thousands.
        for (size_t i = settled; i < input.size(); i += 97)
            ASSERT_EQ (staged[i], direct[i]) << "pedal " << pedal << " sample " << i;
        EXPECT_NE (staged[100], direct[100]) << "the fade mixes the dry signal in first";
        // Keeps the comparison from passing on near-silence: the pedal alone must carry real
        // signal after the fade.
        EXPECT_GT (amptest::rms (direct.data() + 4410, 20000), 0.01);
    }
}

TEST (PedalStage, SwitchingOffResetsEveryPedalOnceAfterTheFade)
{
    CountingStage stage;
    stage.setSampleRate (44100.0f);
    stage.setPedalType (3);
    stage.setEnabled (true);
    const auto input = testSignal (8820);
    runStereo (stage, input);
    // No reset happens while the stage is on, however long it plays.
    EXPECT_EQ (stage.resets, 0);

    stage.setEnabled (false);
    // 4096 samples are shorter than the 4410-sample fade, so the pedal is still being faded out.
    runStereo (stage, std::vector<float> (input.begin(), input.begin() + 4096));
    EXPECT_EQ (stage.resets, 0) << "still fading";
    runStereo (stage, input);
    // Once the fade has finished, the reset comes exactly once.
    EXPECT_EQ (stage.resets, 1);
    runStereo (stage, input);
    // Playing on while off does not reset again.
    EXPECT_EQ (stage.resets, 1);

    // Reset means cleared: switched on again, the pedal plays exactly as a fresh one.
    stage.setEnabled (true);
    VKGuitarPedalModule fresh;
    fresh.setSampleRate (44100.0f);
    fresh.setPedalType (3);
    fresh.setEnabled (true);
    // Compared once the fresh stage's hand-over from pedal 0 is over (its gains still ramp in
    // from unity at first, so the two differ by a rounding-sized tail).
    const auto longer = testSignal (13230);
    const auto again = runStereo (stage, longer);
    const auto first = runStereo (fresh, longer);
    // 13230 samples are 0.3 s. The comparison starts at 8820, past the fresh stage's 0.2 s
    // hand-over.
    for (size_t i = 8820; i < longer.size(); i += 101)
        ASSERT_NEAR (again[i], first[i], 1e-5f) << i;
}

TEST (PedalStage, HM2BassAndTrebleChangeNothing)
{
    const auto input = testSignal (22050);
    const auto render = [&] (float bass, float treble) {
        PedalBossHM2 pedal;
        pedal.setSampleRate (44100.0f);
        pedal.bass.setValue (bass);
        pedal.treble.setValue (treble);
        return runStereo (pedal, input);
    };
    const auto reference = render (0.0f, 0.0f);
    EXPECT_EQ (render (10.0f, 0.0f), reference);
    EXPECT_EQ (render (0.0f, 10.0f), reference);
    // Out-of-range values -5 and 25 must not change the output either.
    EXPECT_EQ (render (-5.0f, 25.0f), reference);
}

TEST (PedalStage, PedalTypeIsClampedAndSelectsOnce)
{
    VKGuitarPedalModule stage;
    EXPECT_EQ (stage.getPedalType(), 0);
    EXPECT_EQ (stage.getSelector().getCurrent(), 0);
    for (auto [asked, held] : { std::pair { 2, 2 }, { 9, 3 }, { -4, 0 }, { 1, 1 } })
    {
        stage.setPedalType (asked);
        // 9 is held at 3 and -4 at 0, so the type is clamped to 0 through 3. The selector must
        // follow each clamped value, not the asked one.
        EXPECT_EQ (stage.getPedalType(), held) << asked;
        EXPECT_EQ (stage.getSelector().getCurrent(), held) << asked;
    }
}
} // namespace
