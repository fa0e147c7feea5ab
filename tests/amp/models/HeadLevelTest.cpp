// Whole heads at 1 kHz: the middle knob and the master at low level, and the level sweep from
// -60 to +6 dBFS with the gain at both ends.

#include "amp/AmpTestUtil.h"
#include "amp/models/VKGuitarAmpJC120.h"
#include "amp/models/VKGuitarAmpJCM800.h"
#include "amp/models/VKGuitarAmpTriple.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <memory>

namespace
{
using namespace GAMP_MESATRIPLE;
// Every head runs at this rate and every filter response is evaluated at it, so levelDb's sample
// count and filterDbAt's normalised frequency both depend on it.
constexpr float headRate = 48000.0f;

// One head set to one channel and mode, and how to reach its knobs.
struct Voicing
{
    // Printed after each failing expectation so the voicings can be told apart.
    const char* name;
    // Builds a new head on each call, so a test can compare several heads of one voicing that
    // start from the same state.
    std::function<std::unique_ptr<AmpProcessor>()> make;
    // Each setter casts the AmpProcessor back to the voicing's own head type, so it works only on
    // a head that this voicing's make built.
    std::function<void (AmpProcessor&, float)> gain, mid, master;
    // The cookbook filters the middle knob moves.
    std::function<std::vector<VKAmpFilter*> (AmpProcessor&)> midFilters;
};

// Selects the channel first, then writes the mode to index 1 + 7 * channel, the same per-channel
// layout that levelVoicings uses for the other knobs.
std::unique_ptr<AmpProcessor> triple (int channel, int mode)
{
    auto t = std::make_unique<VKGuitarAmpTriple>();
    t->setParam (VKGuitarAmpTriple::TripleChannel, (float) channel);
    t->setParam (1 + 7 * channel, (float) mode);
    return t;
}

// Unchecked downcast: callers pass only heads built by triple.
VKGuitarAmpTriple& asTriple (AmpProcessor& p) { return static_cast<VKGuitarAmpTriple&> (p); }

// Two fixed heads plus eight Triple channel and mode pairs, ten voicings in all.
std::vector<Voicing> levelVoicings()
{
    std::vector<Voicing> v;
    v.push_back ({ "Lead 800", [] { return std::make_unique<VKGuitarAmpJCM800>(); },
                   [] (AmpProcessor& p, float x) { static_cast<VKGuitarAmpJCM800&> (p).preamp.setValue (x); },
                   [] (AmpProcessor& p, float x) { static_cast<VKGuitarAmpJCM800&> (p).middle.setValue (x); },
                   [] (AmpProcessor& p, float x) { static_cast<VKGuitarAmpJCM800&> (p).master.setValue (x); },
                   [] (AmpProcessor& p) { return std::vector<VKAmpFilter*> { &static_cast<VKGuitarAmpJCM800&> (p).middle.filter }; } });
    v.push_back ({ "Jazz 120", [] { return std::make_unique<VKGuitarAmpJC120>(); },
                   [] (AmpProcessor& p, float x) { static_cast<VKGuitarAmpJC120&> (p).volume.setValue (x); },
                   [] (AmpProcessor& p, float x) { static_cast<VKGuitarAmpJC120&> (p).middle.setValue (x); },
                   [] (AmpProcessor& p, float x) { static_cast<VKGuitarAmpJC120&> (p).master.setValue (x); },
                   [] (AmpProcessor& p) { return std::vector<VKAmpFilter*> { &static_cast<VKGuitarAmpJC120&> (p).eq.eq (3) }; } });

    // midEQ is the index of the preEQ band that the middle knob moves in that channel's modes.
    struct Mode { const char* name; int channel, mode; int midEQ; };
    for (const auto m : { Mode { "Triple 1 Pushed", 0, 0, 4 }, Mode { "Triple 1 Clean", 0, 1, 4 }, Mode { "Triple 2 Mod", 1, 0, 3 },
                          Mode { "Triple 2 Vin", 1, 1, 3 }, Mode { "Triple 2 Raw", 1, 2, 3 }, Mode { "Triple 3 Mod", 2, 0, 2 },
                          Mode { "Triple 3 Vin", 2, 1, 2 }, Mode { "Triple 3 Raw", 2, 2, 2 } })
    {
        // The knobs sit at fixed offsets from base: channel 1 gives base 8, so gain, master and
        // middle are indices 11, 10 and 13.
        const int base = 1 + 7 * m.channel;
        // m and base are captured by value, so each lambda keeps its own channel and mode after
        // the loop moves on.
        v.push_back ({ m.name, [m] { return triple (m.channel, m.mode); },
                       [base] (AmpProcessor& p, float x) { asTriple (p).setParam (base + 3, x); },
                       [base] (AmpProcessor& p, float x) { asTriple (p).setParam (base + 5, x); },
                       [base] (AmpProcessor& p, float x) { asTriple (p).setParam (base + 2, x); },
                       [m] (AmpProcessor& p) {
                           // The filters come from the mode this voicing selects, inside the head
                           // passed in, so the low and high heads each report their own settings.
                           auto& mode = asTriple (p).getChannelModule (m.channel).mode (m.mode);
                           std::vector<VKAmpFilter*> f { &mode.preEQ->eq (m.midEQ) };
                           // On the third channel the middle knob also moves band 3, and the test
                           // sums both responses.
                           if (m.channel == 2)
                               f.push_back (&mode.preEQ->eq (3));
                           return f;
                       } });
    }
    return v;
}

// Output level in dB of a 1 kHz sine at `dbfs`, over the last quarter of half a second (past
// the selectors' hand-over and the ramps).
double levelDb (AmpProcessor& head, double dbfs)
{
    // 24000 samples, half a second at 48 kHz.
    const int n = (int) headRate / 2;
    // Amplitude from dBFS: -40 gives 0.01.
    auto x = amptest::sine (1000.0, headRate, n, std::pow (10.0, dbfs / 20.0));
    // 46 blocks of 512 and a last block of 448; the head overwrites x in place.
    for (int pos = 0; pos < n; pos += 512)
        head.process (std::min (512, n - pos), x.data() + pos);
    double peak = 0.0;
    for (float s : x)
    {
        // Returns the 1000 dB marker, which the sweep test's 20 dB limit rejects.
        if (! std::isfinite (s))
            return 1000.0;
        peak = std::max (peak, (double) std::abs (s));
    }
    // A peak above 8 counts as a runaway, the same as a non-finite sample.
    if (peak > 8.0)
        return 1000.0;
    // Uses the last quarter, samples 18000 to 23999, which is 125 whole cycles at 1 kHz; the 1e-30
    // keeps log10 finite on silence, so silence gives -600 dB.
    return 20.0 * std::log10 (amptest::rms (x.data() + 3 * n / 4, n / 4) + 1e-30);
}

// The designed response in dB.
double filterDbAt (VKAmpFilter& f, double hz)
{
    // Normalised angular frequency: 1 kHz at 48 kHz is about 0.131 rad/sample.
    return f.getFilter()->magnitudeResponse ((float) (amptest::twoPi * hz / headRate));
}

TEST (HeadLevels, MidMovesTheOutputByItsFiltersAndMasterByItsMap)
{
    for (const auto& v : levelVoicings())
    {
        // Three heads of one voicing: low and high differ only in the middle knob, and quiet
        // differs only in the master.
        auto low = v.make(), high = v.make(), quiet = v.make();
        for (auto* h : { low.get(), high.get(), quiet.get() })
        {
            h->setSampleRate (headRate);
            // All three heads have gain 0, so only the knob under test sets them apart.
            v.gain (*h, 0.0f);
        }
        v.mid (*low, 0.0f);
        v.mid (*high, 10.0f);
        v.master (*quiet, 0.0f);

        // Both heads are measured at -40 dBFS, an amplitude of 0.01.
        const double lowDb = levelDb (*low, -40.0), highDb = levelDb (*high, -40.0);
        double expected = 0.0;
        auto lowFilters = v.midFilters (*low), highFilters = v.midFilters (*high);
        // The k-th filters of low and high are the same band, because midFilters lists them in the
        // same order for every head.
        for (size_t k = 0; k < lowFilters.size(); ++k)
            expected += filterDbAt (*highFilters[k], 1000.0) - filterDbAt (*lowFilters[k], 1000.0);
        // The measured change must equal the summed designed change at 1 kHz, within 0.3 dB.
        EXPECT_NEAR (highDb - lowDb, expected, 0.3) << v.name;
        // Prevents the comparison from passing trivially when both sides are near 0 dB.
        EXPECT_GT (std::abs (expected), 1.0) << v.name << ": the middle knob must reach 1 kHz";

        // A new head left at its default master, with the same gain 0.
        auto reference = v.make();
        reference->setSampleRate (headRate);
        v.gain (*reference, 0.0f);
        // Master at 0 must put the output 18 dB below the default master, within 0.1 dB.
        EXPECT_NEAR (levelDb (*quiet, -40.0) - levelDb (*reference, -40.0), -18.0, 0.1) << v.name << " master 0";
    }
}

TEST (HeadLevels, LevelSweepGrowsOneForOneAtTheBottomAndStaysBounded)
{
    for (const auto& v : levelVoicings())
        for (float gain : { 0.0f, 10.0f })
        {
            std::vector<double> out;
            // Each input level gets a new head, so a louder run leaves nothing behind for the
            // next.
            for (double in : { -60.0, -50.0, -20.0, 0.0, 6.0 })
            {
                auto head = v.make();
                head->setSampleRate (headRate);
                v.gain (*head, gain);
                out.push_back (levelDb (*head, in));
                // levelDb's 1000 dB marker for non-finite or runaway output fails here.
                ASSERT_LT (out.back(), 20.0) << v.name << " gain " << gain << " at " << in << " dBFS: not finite or above 8";
            }
            // out[1] - out[0] compares -50 with -60 dBFS: at gain 0 a 10 dB input step must give
            // 10 ± 0.5 dB at the output.
            if (gain == 0.0f)
                EXPECT_NEAR (out[1] - out[0], 10.0, 0.5) << v.name << " gain 0";
            else
                EXPECT_GT (out[1] - out[0], 0.0) << v.name << " gain 10: still rising at the bottom";
            // out[4] - out[3] compares +6 with 0 dBFS: the output may rise at most 6.5 dB.
            EXPECT_LT (out[4] - out[3], 6.0 + 0.5) << v.name << " gain " << gain;
        }
}

// Channel 3 Mod's lowest band is a hard clipper between -9 and -6 dB: whatever comes in, it adds
// at most -24 dBFS once its gains have settled.
TEST (HeadLevels, TripleChannel3ModLowBandStaysBelowMinus24dBFS)
{
    VKGuitarAmpTriple head;
    head.setSampleRate (headRate);
    // Band 1 of the gain model, driven directly with its own input and output gains around it and
    // no other part of the head.
    auto& model = head.ch3.mod_.gain->model (1);
    // 9600 zeros, 0.2 s at 48 kHz, go through both gain stages so their ramps settle before
    // anything is measured.
    std::vector<float> x (9600, 0.0f);
    for (auto* g : { &model.getInputGain(), &model.getOutputGain() })
        g->process (9600, x.data());

    // Small, unity, large and large negative constants, so both sides of the clipper are tested.
    for (float level : { 0.01f, 1.0f, 30.0f, -1000.0f })
    {
        // Each constant block passes through input gain, model and output gain, in that order.
        std::vector<float> y (512, level);
        model.getInputGain().process (512, y.data());
        model.process (512, y.data());
        model.getOutputGain().process (512, y.data());
        for (float s : y)
            ASSERT_LE (std::abs (s), std::pow (10.0f, -24.0f / 20.0f) * 1.0001f) << level;
        // Of the four levels, only 0.01 is below 0.011, so only it is checked for plain scaling.
        if (std::abs (level) < 0.01f * 1.1f)
        {
            // 0.01 × 10^(-15/20) ≈ 0.00178.
            EXPECT_NEAR (y[0], level * std::pow (10.0f, -15.0f / 20.0f), 1e-6f) << "below the threshold it only scales";
        }
    }
}
} // namespace
