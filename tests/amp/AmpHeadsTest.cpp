/*
 * Checks the two amp heads as standalone objects. Tables of knob settings are checked against the
 * values they should set on the heads' filters, saturators and gain blocks, each labelled getter
 * being handed with its expected number to amptest::check. Other tests show that filter redesign
 * waits for the next processed block, and that the Twin's bright switch retunes its input EQ and
 * survives knob moves. The last test shows that a sample-rate change reaches every stage, the gain
 * stage running at four times the host rate.
 */
#include "AmpTestUtil.h"
#include "amp/models/VKGuitarAmp57D.h"
#include "amp/models/VKGuitarAmpTwinReverb.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using amptest::check;
using amptest::db;

TEST (Amp57, KnobsMoveTheirBlocksAlongTheirMaps)
{
    // Gain 7.75 lies halfway between 3.5 and 12. The model input is therefore halfway between 0
    // and 21 dB (10.5), and the low-pass is the geometric mean of 15000 and 9000 Hz (11618.95).
    // Tone -3 gives the same values as tone 1.
    struct Case { const char* setting; float tone, gain, master; std::vector<float> values; };
    // tone 4 kHz shelf, tone 300 Hz shelf, model input dB, model low-pass Hz, post gain dB,
    // EQ 1 dB, EQ 2 Hz, EQ 2 Q, EQ 3 dB, master dB
    const Case cases[] = {
        { "as built", 6.0f, 3.5f, 6.0f, { 0, 0, 0, 15000, -3, -6, 50, 0.35f, 0, 0 } },
        { "tone 1", 1.0f, 3.5f, 6.0f, { -36, 0, 0, 15000, -3, -6, 50, 0.35f, 0, 0 } },
        { "tone below its range", -3.0f, 3.5f, 6.0f, { -36, 0, 0, 15000, -3, -6, 50, 0.35f, 0, 0 } },
        { "tone 12", 12.0f, 3.5f, 6.0f, { 0, 15, 0, 15000, -3, -6, 50, 0.35f, 0, 0 } },
        { "gain 12", 6.0f, 12.0f, 6.0f, { 0, 0, 21, 9000, -9, 0, 60, 0.3f, 5, 0 } },
        { "gain 1", 6.0f, 1.0f, 6.0f, { 0, 0, -3, 20000, -9, -6, 50, 0.35f, 0, 0 } },
        { "gain 7.75: linear in dB, geometric in Hz", 6.0f, 7.75f, 6.0f, { 0, 0, 10.5f, 11618.95f, -6, -3.643f, 53.71f, 0.3294f, 1.964f, 0 } },
        { "master 1", 6.0f, 3.5f, 1.0f, { 0, 0, 0, 15000, -3, -6, 50, 0.35f, 0, -18 } },
        { "master 12", 6.0f, 3.5f, 12.0f, { 0, 0, 0, 15000, -3, -6, 50, 0.35f, 0, 9 } },
    };

    for (const auto& c : cases)
    {
        // A fresh amp for each case, so no setting carries into the next.
        VKGuitarAmp57D amp;
        amp.tone.setValue (c.tone);
        amp.gain.setValue (c.gain);
        amp.master.setValue (c.master);
        const auto& v = c.values;
        check (c.setting, {
            { "tone 4 kHz shelf", [&] { return amp.tone.treble.getGain(); }, v[0] },
            { "tone 300 Hz shelf", [&] { return amp.tone.body.getGain(); }, v[1] },
            { "model input", [&] { return db (amp.gain.saturation->getInputGain()); }, v[2] },
            { "model low-pass", [&] { return amp.gain.saturation->lowPass.getFrequency(); }, v[3] },
            { "post gain", [&] { return db (amp.gain.postGain.getGainBlock()); }, v[4] },
            { "EQ 1 gain", [&] { return amp.eq.lowShelf.getGain(); }, v[5] },
            { "EQ 2 frequency", [&] { return amp.eq.peak.getFrequency(); }, v[6] },
            { "EQ 2 Q", [&] { return amp.eq.peak.getQ(); }, v[7] },
            { "EQ 3 gain", [&] { return amp.eq.highShelf.getGain(); }, v[8] },
            { "master", [&] { return db (amp.master.getGainWrap().getGainBlock()); }, v[9] },
        });
    }
}

TEST (Amp57, FilterCoefficientsFollowAtTheNextBlock)
{
    VKGuitarAmp57D amp;
    auto& shelf = amp.tone.treble;
    // w is 10 kHz in radians per sample at 44.1 kHz. magnitudeResponse is read in dB, 0 for the
    // flat shelf.
    const float w = juce::MathConstants<float>::twoPi * 10000.0f / 44100.0f;
    EXPECT_NEAR (shelf.getFilter()->magnitudeResponse (w), 0.0f, 0.01f);

    // setValue changes the shelf's gain at once, but the filter keeps its old design until a block
    // is processed.
    amp.tone.setValue (1.0f);
    EXPECT_FLOAT_EQ (shelf.getGain(), -36.0f);
    EXPECT_NEAR (shelf.getFilter()->magnitudeResponse (w), 0.0f, 0.01f) << "the audio side redesigns";

    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    float* ch[] = { l.data(), r.data() };
    // One 64-frame block, even of silence, is enough for the redesign to take effect.
    amp.process (64, ch);
    EXPECT_LT (shelf.getFilter()->magnitudeResponse (w), -20.0f);
}

TEST (AmpTwin, KnobsMoveTheirBlocksAlongTheirMaps)
{
    // Bass 3.25 lies halfway between 1 and 5.5. Its filter is therefore halfway between -3 and 0
    // dB, and EQ 1 is the geometric mean of 300 and 50 Hz (122.47). Bright shifts EQ 1 and EQ 2 at
    // the bass and middle extremes.
    struct Case { const char* setting; bool bright; float volume, bass, mid, treble, master; std::vector<float> values; };
    // model inputs dB (both), post gain dB, bass, middle, treble filters dB, EQ 1 Hz, EQ 2 dB,
    // low-band and high-band low-passes Hz, master dB
    const Case cases[] = {
        { "as built", false, 3.5f, 5.5f, 5.5f, 5.5f, 5.5f, { 0, 0, 0, 0, 0, 50, -13, 3000, 9000, 0 } },
        { "bass 1", false, 3.5f, 1.0f, 5.5f, 5.5f, 5.5f, { 0, 0, -3, 0, 0, 300, -13, 3000, 9000, 0 } },
        { "bass 1, bright", true, 3.5f, 1.0f, 5.5f, 5.5f, 5.5f, { 0, 0, -3, 0, 0, 270, -10, 3000, 9000, 0 } },
        { "bass 3.25: geometric", false, 3.5f, 3.25f, 5.5f, 5.5f, 5.5f, { 0, 0, -1.5f, 0, 0, 122.47f, -13, 3000, 9000, 0 } },
        { "bass 10", false, 3.5f, 10.0f, 5.5f, 5.5f, 5.5f, { 0, 0, 9, 0, 0, 50, -13, 3000, 9000, 0 } },
        { "mid 10", false, 3.5f, 5.5f, 10.0f, 5.5f, 5.5f, { 0, 0, 0, 6, 0, 50, -5, 3000, 9000, 0 } },
        { "mid 10, bright", true, 3.5f, 5.5f, 10.0f, 5.5f, 5.5f, { 0, 0, 0, 6, 0, 20, -2, 3000, 9000, 0 } },
        { "treble 10", false, 3.5f, 5.5f, 5.5f, 10.0f, 5.5f, { 0, 0, 0, 0, 6, 50, -13, 20000, 20000, 0 } },
        { "treble 1", false, 3.5f, 5.5f, 5.5f, 1.0f, 5.5f, { 0, 0, 0, 0, -6, 50, -13, 1000, 2500, 0 } },
        { "volume 10", false, 10.0f, 5.5f, 5.5f, 5.5f, 5.5f, { 24, -8, 0, 0, 0, 50, -13, 3000, 9000, 0 } },
        { "volume 1", false, 1.0f, 5.5f, 5.5f, 5.5f, 5.5f, { -3, -6, 0, 0, 0, 50, -13, 3000, 9000, 0 } },
        { "master 1", false, 3.5f, 5.5f, 5.5f, 5.5f, 1.0f, { 0, 0, 0, 0, 0, 50, -13, 3000, 9000, -18 } },
        { "master 10", false, 3.5f, 5.5f, 5.5f, 5.5f, 10.0f, { 0, 0, 0, 0, 0, 50, -13, 3000, 9000, 9 } },
    };

    for (const auto& c : cases)
    {
        VKGuitarAmpTwinReverb amp;
        // Bright is set before the knobs are turned, so each knob's EQ values are derived from the
        // bright or normal base.
        amp.setBright (c.bright);
        amptest::turnKnobs (amp, c.volume, c.bass, c.mid, c.treble, c.master);
        const auto& v = c.values;
        check (c.setting, {
            { "low-band input", [&] { return db (amp.volume.lowBand->getInputGain()); }, v[0] },
            { "high-band input", [&] { return db (amp.volume.highBand->getInputGain()); }, v[0] },
            { "post gain", [&] { return db (amp.volume.postGain.getGainBlock()); }, v[1] },
            { "bass filter", [&] { return amp.bass.filter.getGain(); }, v[2] },
            { "middle filter", [&] { return amp.middle.filter.getGain(); }, v[3] },
            { "treble filter", [&] { return amp.treble.filter.getGain(); }, v[4] },
            { "EQ 1 frequency", [&] { return amp.eq.lowShelf.getFrequency(); }, v[5] },
            { "EQ 2 gain", [&] { return amp.eq.peak.getGain(); }, v[6] },
            { "low-band low-pass", [&] { return amp.volume.lowBand->lowPass.getFrequency(); }, v[7] },
            { "high-band low-pass", [&] { return amp.volume.highBand->lowPass.getFrequency(); }, v[8] },
            { "master", [&] { return db (amp.master.getGainWrap().getGainBlock()); }, v[9] },
        });
    }
}

TEST (AmpTwin, BrightRetunesTheInputEQOnceAndKeepsItThroughKnobMoves)
{
    VKGuitarAmpTwinReverb amp;
    amp.setBright (false);
    EXPECT_FLOAT_EQ (amp.eq.highShelf.getFrequency(), 1800.0f) << "false after construction changes nothing";

    struct Tuning { float lowShelfHz, lowShelfDb, peakHz, peakDb, peakQ, highShelfHz, highShelfDb, lowPassHz; };
    // Compares nine EQ values against one tuning. The low shelf's Q is 0.75 in both tunings.
    const auto expectTuning = [&] (const char* what, const Tuning& t)
    {
        check (what, {
            { "EQ 1 Hz", [&] { return amp.eq.lowShelf.getFrequency(); }, t.lowShelfHz },
            { "EQ 1 dB", [&] { return amp.eq.lowShelf.getGain(); }, t.lowShelfDb },
            { "EQ 1 Q", [&] { return amp.eq.lowShelf.getQ(); }, 0.75f },
            { "EQ 2 Hz", [&] { return amp.eq.peak.getFrequency(); }, t.peakHz },
            { "EQ 2 dB", [&] { return amp.eq.peak.getGain(); }, t.peakDb },
            { "EQ 2 Q", [&] { return amp.eq.peak.getQ(); }, t.peakQ },
            { "EQ 3 Hz", [&] { return amp.eq.highShelf.getFrequency(); }, t.highShelfHz },
            { "EQ 3 dB", [&] { return amp.eq.highShelf.getGain(); }, t.highShelfDb },
            { "EQ 4 Hz", [&] { return amp.eq.lowPass.getFrequency(); }, t.lowPassHz },
        });
    };

    // Setting bright twice must leave the same tuning as setting it once.
    amp.setBright (true);
    amp.setBright (true);
    expectTuning ("bright", { 20, -21, 600, -10, 0.5f, 4600, 18, 15000 });

    // A knob that reaches the peak re-derives it from its base: the bright Q stays.
    amp.middle.setValue (7.0f);
    // Returning middle to 5.5 and turning bass must leave every bright value in place.
    amp.middle.setValue (5.5f);
    amp.bass.setValue (5.5f);
    expectTuning ("bright after knob moves", { 20, -21, 600, -10, 0.5f, 4600, 18, 15000 });

    // Switching back restores the whole normal tuning, including the 1800 Hz high shelf seen after
    // construction.
    amp.setBright (false);
    expectTuning ("normal", { 50, -18, 450, -13, 0.6f, 1800, 9, 13000 });
}

TEST (AmpHeads, RateChangesReachEveryFilterAndTheOversampledStage)
{
    VKGuitarAmp57D amp;
    // The gain stage and its saturator and low-pass run at four times the host rate: 44100 becomes
    // 176400 and 48000 becomes 192000. The EQ, tone and treble filters take the host rate itself.
    amp.setSampleRate (44100.0f);
    EXPECT_EQ (amp.gain.getSampleRate(), 176400.0f);
    amp.setSampleRate (48000.0f);
    EXPECT_EQ (amp.eq.peak.getSampleRate(), 48000.0f);
    EXPECT_EQ (amp.tone.body.getSampleRate(), 48000.0f);
    EXPECT_EQ (amp.gain.saturation->getSampleRate(), 192000.0f);
    EXPECT_EQ (amp.gain.saturation->lowPass.getSampleRate(), 192000.0f);

    VKGuitarAmpTwinReverb twin;
    twin.setSampleRate (48000.0f);
    EXPECT_EQ (twin.volume.highBand->getSampleRate(), 192000.0f);
    EXPECT_EQ (twin.treble.filter.getSampleRate(), 48000.0f);
}
} // namespace
