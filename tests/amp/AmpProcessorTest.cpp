/*
 * Checks the tree of processors and its gain helpers. With no children a node passes mono and
 * stereo unchanged; added children run in series and get rate changes and resets from their
 * parent. Piecewise gain maps are checked at and between their points, in both the linear and the
 * geometric form, and past their ends. The dB conversions floor at -100 dB. A gain block ramps to
 * a new target, and the master control adds an extra gain to its knob map.
 */
#include "amp/AmpProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Counts what reaches it and scales by 2, so order and presence show in the output.
struct CountingNode : AmpProcessor
{
    int rateCalls = 0, resets = 0, monoCalls = 0, stereoCalls = 0;
    void process (int n, float* x) override { ++monoCalls; for (int i = 0; i < n; ++i) x[i] *= 2.0f; }
    // The stereo form doubles the left and adds one to the right, so a swapped or skipped channel
    // shows in the output.
    void process (int n, float* const* x) override { ++stereoCalls; for (int i = 0; i < n; ++i) { x[0][i] *= 2.0f; x[1][i] += 1.0f; } }
    void setSampleRate (float r) override { ++rateCalls; AmpProcessor::setSampleRate (r); }
    void reset() override { ++resets; }
};

TEST (AmpProcessor, NodeWithoutChildrenPassesMonoAndStereo)
{
    AmpProcessor node;
    std::vector<float> l { 1, -2, 3 }, r { 4, 5, -6 };
    node.process (3, l.data());
    float* ch[] = { l.data(), r.data() };
    node.process (3, ch);
    EXPECT_EQ (l, (std::vector<float> { 1, -2, 3 }));
    EXPECT_EQ (r, (std::vector<float> { 4, 5, -6 }));
}

TEST (AmpProcessor, ChildrenRunInSeriesAndRatesPropagateOnlyOnChange)
{
    AmpProcessor root;
    CountingNode a, b;
    root.addSubProcessor (&a);
    root.addSubProcessor (&b);
    EXPECT_EQ (a.getParent(), &root);

    float x[] = { 1.0f };
    // Each child doubles in turn: 1 becomes 2, then 4.
    root.process (1, x);
    EXPECT_FLOAT_EQ (x[0], 4.0f);

    // No child hears 44100, so the root already counts as running at that rate; only a real change
    // is passed on.
    root.setSampleRate (44100.0f);
    EXPECT_EQ (a.rateCalls + b.rateCalls, 0);
    root.setSampleRate (48000.0f);
    EXPECT_EQ (a.rateCalls, 1);
    EXPECT_EQ (b.rateCalls, 1);
    root.setSampleRate (48000.0f);
    EXPECT_EQ (a.rateCalls, 1);

    // One reset of the root reaches each child once.
    root.reset();
    EXPECT_EQ (a.resets + b.resets, 2);
}

TEST (GainHelperV2, MapsAtTheirPoints)
{
    // Each map reads as three (knob, value) points, e.g. (0,-6), (5,0), (10,6); linear puts knob
    // 2.5 at -3, and knobs past either end clamp (12 gives 6, -1 gives -36). Geometric
    // interpolates ratios: 2.5 between 300 and 750 gives sqrt(300·750) ≈ 474.34.
    const struct { GainHelperV2 map; bool geometric; float knob; float expected; } cases[] = {
        { { 0, -6, 5, 0, 10, 6 }, false, 0.0f, -6.0f },
        { { 0, -6, 5, 0, 10, 6 }, false, 2.5f, -3.0f },
        { { 0, -6, 5, 0, 10, 6 }, false, 5.0f, 0.0f },
        { { 0, -6, 5, 0, 10, 6 }, false, 7.5f, 3.0f },
        { { 0, -6, 5, 0, 10, 6 }, false, 12.0f, 6.0f },
        // Zero-width segments: no division by zero.
        { { 0, 0, 0, 0, 10, 42 }, false, 0.0f, 0.0f },
        { { 0, 0, 0, 0, 10, 42 }, false, 5.0f, 21.0f },
        { { 0, -36, 10, -18, 10, -18 }, false, -1.0f, -36.0f },
        { { 0, -36, 10, -18, 10, -18 }, false, 5.0f, -27.0f },
        { { 0, -36, 10, -18, 10, -18 }, false, 10.0f, -18.0f },
        { { 0, 300, 5, 750, 10, 3000 }, true, 2.5f, 474.34165f },
        { { 0, 300, 5, 750, 10, 3000 }, true, 5.0f, 750.0f },
        { { 0, 300, 5, 750, 10, 3000 }, true, 7.5f, 1500.0f },
        { { 0, 300, 5, 750, 10, 3000 }, true, 0.0f, 300.0f },
    };

    for (const auto& c : cases)
    {
        const float v = c.geometric ? c.map.geometric (c.knob) : c.map.linear (c.knob);
        EXPECT_NEAR (v, c.expected, std::abs (c.expected) * 1e-4 + 1e-4) << "knob " << c.knob;
    }
}

TEST (GainHelperV2, DecibelsToGain)
{
    // -100 dB is exact silence, and silence reads back as -100 dB; -99.9 dB still gives
    // 10^(-99.9/20) ≈ 1.0116e-5.
    EXPECT_EQ (vkDbToGain (-100.0f), 0.0f);
    EXPECT_NEAR (vkDbToGain (-99.9f), 1.0116e-5f, 1e-8f);
    EXPECT_FLOAT_EQ (vkDbToGain (0.0f), 1.0f);
    EXPECT_EQ (vkGainToDb (0.0f), -100.0f);
}

TEST (VKAmpGain, UnityIsUntouchedAndRampIsExactAtItsLastSample)
{
    VKAmpGain g;
    g.setSampleRate (44100.0f);
    std::vector<float> x (512, 0.3f);
    g.process (512, x.data());
    EXPECT_EQ (x, std::vector<float> (512, 0.3f));

    // The ramp lasts 4410 samples at 44100 Hz and 4800 at 48000, a tenth of a second. It is
    // linear, so it is near 0.75 halfway and exactly 0.5 on its last sample.
    g.setTarget (0.5f);
    std::vector<float> ones (4410, 1.0f);
    g.process (4410, ones.data());
    EXPECT_GT (ones[4408], 0.5f);
    EXPECT_EQ (ones[4409], 0.5f);
    EXPECT_NEAR (ones[2204], 0.75f, 1e-3f);

    g.setSampleRate (48000.0f);
    EXPECT_EQ (g.getRampLength(), 4800);
}

TEST (MasterControl, GainFollowsMapPlusExtraGain)
{
    // The extra gain adds its dB to the map: knob 10 maps to 9 dB, plus 3 gives 12.
    MasterControl master ({ 0, -18, 5, 0, 10, 9 }, 5.0f);
    auto db = [&] { return vkGainToDb (master.getGainWrap().getGainBlock().getTarget()); };

    const struct { float extra; float knob; float expectedDb; } steps[] = {
        { 0.0f, 5.0f, 0.0f }, { 3.0f, 5.0f, 3.0f }, { 3.0f, 10.0f, 12.0f }, { 0.0f, 10.0f, 9.0f }, { 0.0f, 0.0f, -18.0f },
    };
    for (const auto& s : steps)
    {
        master.setExtraGain (s.extra);
        master.setValue (s.knob);
        EXPECT_NEAR (db(), s.expectedDb, 1e-4) << s.extra << " " << s.knob;
    }

    // Processing the knob applies the master gain.
    master.getGainWrap().getGainBlock().setSampleRate (48000.0f);
    float x[] = { 1.0f };
    // The last step left the knob at 0, so this sample must carry the full -18 dB.
    master.process (1, x);
    EXPECT_NEAR (x[0], vkDbToGain (-18.0f), 1e-6f);
}
} // namespace
