/*
 * Tests the switching stages by driving them with a recording gain stage. The tests check bypass,
 * chunking, fade timing and when resets land. They also check that the oversampler passes a tone
 * at unity gain and lowers the aliasing of a hard clipper. toneAmplitude measures one frequency,
 * and aliasEnergy uses it to subtract every harmonic's power from the total.
 */
#include "amp/SwitchableNodes.h"
#include "amp/VKOverDriver.h"

#include "AmpTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Multiplies by g, logs each block length it receives and counts resets, so the tests can see how
// a switch splits, blends and resets its children. The two-channel form touches only channels 0
// and 1.
struct SwitchedGain : AmpProcessor
{
    explicit SwitchedGain (float g_) : g (g_) {}
    float g;
    int resets = 0;
    std::vector<int> blocks;
    void process (int n, float* x) override { blocks.push_back (n); for (int i = 0; i < n; ++i) x[i] *= g; }
    void process (int n, float* const* x) override { blocks.push_back (n); for (int i = 0; i < n; ++i) { x[0][i] *= g; x[1][i] *= g; } }
    void reset() override { ++resets; }
};

TEST (SwitchableAmpProcessor, ChunksAndBitExactBypass)
{
    SwitchableAmpProcessor sw;
    SwitchedGain child (2.0f);
    sw.addSubProcessor (&child);

    auto x = amptest::sine (440.0, 44100.0, 1300);
    const auto dry = x;
    sw.process (1300, x.data());
    EXPECT_EQ (x, dry);
    EXPECT_TRUE (child.blocks.empty());

    sw.setEnabled (true);
    sw.getCrossFade().cancel();
    sw.process (1300, x.data());
    // 1300 samples arrive as chunks of at most 512: 512 + 512 + 276.
    EXPECT_EQ (child.blocks, (std::vector<int> { 512, 512, 276 }));
}

TEST (SwitchableAmpProcessor, SwitchOnBlendsLinearlyThenSwitchOffResetsOnce)
{
    SwitchableAmpProcessor sw;
    SwitchedGain child (0.0f);
    sw.addSubProcessor (&child);
    sw.setSampleRate (48000.0f);
    // Only the last rate counts: at 44100 the blend below takes 4410 samples, so the midpoint
    // falls near sample 2204.
    sw.setSampleRate (44100.0f);

    sw.setEnabled (true);
    std::vector<float> ones (5000, 1.0f);
    float* ch[] = { ones.data(), ones.data() };
    std::vector<float> right (5000, 1.0f);
    ch[1] = right.data();
    sw.process (5000, ch);
    EXPECT_FLOAT_EQ (ones[0], 1.0f);
    EXPECT_NEAR (ones[2204], 0.5f, 1e-3f);
    EXPECT_EQ (ones[4410], 0.0f);
    EXPECT_EQ (ones[4999], 0.0f);

    // Off 1000 samples into a fade-in: restart from entry 0, i.e. from fully processed.
    sw.setEnabled (false);
    std::vector<float> a (4410, 1.0f), b (4410, 1.0f);
    float* ab[] = { a.data(), b.data() };
    sw.process (4410, ab);
    EXPECT_EQ (a[0], 0.0f);
    EXPECT_FLOAT_EQ (a[4409], 1.0f);
    // The reset does not happen in the block where the fade-out ends; it comes only on a later
    // process call.
    EXPECT_EQ (child.resets, 0);
    sw.process (512, ab);
    sw.process (512, ab);
    EXPECT_EQ (child.resets, 1);
}

TEST (SwitchableNodes, SelectorTimeline)
{
    SwitchedGain zero (1.0f), one (-1.0f), two (0.5f);
    SwitchableNodes sel ({ &zero, &one, &two });
    sel.setSampleRate (44100.0f);

    sel.selectNode (0);   // first selection: no switch
    std::vector<float> x (512, 1.0f);
    sel.process (512, x.data());
    EXPECT_EQ (x[0], 1.0f);

    sel.selectNode (1);
    sel.selectNode (1);   // no-op
    // selectNode (1) does not fade at once: these eight blocks, 4096 samples, still play node 0
    // untouched.
    for (int block = 1; block <= 8; ++block)
    {
        std::fill (x.begin(), x.end(), 1.0f);
        sel.process (512, x.data());
        EXPECT_EQ (x[511], 1.0f) << "warm-up block " << block;
    }

    std::fill (x.begin(), x.end(), 1.0f);
    sel.process (512, x.data());
    EXPECT_EQ (x[313], 1.0f);
    // The fade starts 4410 samples after the selection: 8 × 512 + 314. That leaves 512 − 314 = 198
    // faded samples in this block.
    EXPECT_EQ (x[314], 1.0f);                 // first fade entry: old at full
    EXPECT_LT (x[315], 1.0f);
    EXPECT_EQ (sel.getSwitcher().getCrossFade().getPosition(), 512 - 314);

    int faded = 512 - 314;
    while (faded < 4410)
    {
        std::fill (x.begin(), x.end(), 1.0f);
        sel.process (512, x.data());
        faded += 512;
    }
    // After 4410 faded samples only node 1's gain of −1 is heard. The old node is reset on the
    // next block, as above.
    EXPECT_EQ (x[511], -1.0f);
    EXPECT_EQ (zero.resets, 0);

    std::fill (x.begin(), x.end(), 1.0f);
    sel.process (512, x.data());
    EXPECT_EQ (zero.resets, 1);
    EXPECT_EQ (x[0], -1.0f);
}

//==============================================================================
// Tone amplitude by correlation with the sine at that frequency.
double toneAmplitude (const std::vector<float>& x, double freq, double rate, int from)
{
    // For a sine of amplitude A over whole cycles, s and c together reach A·n/2, so 2·hypot/n
    // gives back A. `from` skips the opening transient.
    double s = 0.0, c = 0.0;
    const int n = (int) x.size() - from;
    for (int i = from; i < (int) x.size(); ++i)
    {
        s += x[(size_t) i] * std::sin (amptest::twoPi * freq * i / rate);
        c += x[(size_t) i] * std::cos (amptest::twoPi * freq * i / rate);
    }
    return 2.0 * std::hypot (s, c) / n;
}

TEST (VKOverSamplingProcessor, PassesASineAndPassesTheRateOn)
{
    AmpProcessor passThrough;
    VKOverSamplingProcessor os (&passThrough);
    // Before any rate is set, the inner stage runs at 176400, four times 44100. At 48000 it
    // becomes 192000.
    EXPECT_EQ (passThrough.getSampleRate(), 176400.0f);
    os.setSampleRate (48000.0f);
    EXPECT_EQ (passThrough.getSampleRate(), 192000.0f);

    auto x = amptest::sine (1000.0, 48000.0, 48000);
    for (int pos = 0; pos < 48000; pos += 480)
        os.process (480, x.data() + pos);
    // The first 4800 samples are skipped so the oversampling filters have settled.
    const double db = 20.0 * std::log10 (toneAmplitude (x, 1000.0, 48000.0, 4800));
    EXPECT_NEAR (db, 0.0, 0.1);
}

// Energy left at frequencies that are not harmonics of the input: folded-back aliases.
// The signal's power minus the power of DC and of every harmonic below Nyquist.
double aliasEnergy (const std::vector<float>& x, double f0, double rate, int from)
{
    double power = 0.0, dc = 0.0;
    for (int i = from; i < (int) x.size(); ++i)
    {
        power += (double) x[(size_t) i] * x[(size_t) i];
        dc += x[(size_t) i];
    }
    const int n = (int) x.size() - from;
    power /= n;
    dc /= n;

    // A harmonic of amplitude a carries power a²/2. Whatever power is left after DC and the
    // harmonics is counted as alias energy.
    double harmonics = dc * dc;
    for (double f = f0; f < rate / 2.0; f += f0)
    {
        const double a = toneAmplitude (x, f, rate, from);
        harmonics += a * a / 2.0;
    }
    return power - harmonics;
}

TEST (VKOverSamplingProcessor, ClipperAliasesLessInsideTheOversampler)
{
    // A fundamental of 4987 Hz does not divide 48000, so folded-back partials land between the
    // harmonics, where aliasEnergy still sees them.
    const double rate = 48000.0, f0 = 4987.0;
    const int n = 24000;
    auto input = amptest::sine (f0, rate, n, 4.0);

    CMHKModel direct (-9.0f), inner (-9.0f);
    VKOverSamplingProcessor os (&inner);
    os.setSampleRate ((float) rate);
    direct.setSampleRate ((float) rate);

    auto a = input, b = input;
    for (int pos = 0; pos < n; pos += 500)
    {
        direct.process (500, a.data() + pos);
        os.process (500, b.data() + pos);
    }

    const double plain = aliasEnergy (a, f0, rate, 2400);
    const double over = aliasEnergy (b, f0, rate, 2400);
    EXPECT_LT (over, plain * 0.1) << plain << " vs " << over;
}
} // namespace
