// Heads at work: the chorus against the library's own, blocks of any length through the heads
// with a parallel path, filter transfers against the cookbook, and level behaviour.

#include "amp/AmpTestUtil.h"
#include "amp/models/VKGuitarAmpJC120.h"
#include "amp/models/VKGuitarAmpJCM800.h"
#include "amp/models/VKGuitarAmpTriple.h"

#include <gtest/gtest.h>
#include <stk/Chorus.h>

#include <complex>
#include <functional>
#include <memory>

namespace
{
using namespace GAMP_MESATRIPLE;

// Linear congruential generator whose state wraps mod 2^32 in uint32_t, so the same seed always
// gives the same samples.
std::vector<float> headNoise (int n, unsigned seed, float amplitude = 0.3f)
{
    std::vector<float> x ((size_t) n);
    uint32_t s = seed;
    for (auto& v : x)
    {
        s = s * 1664525u + 1013904223u;
        // Keeps the top 24 bits: s >> 8 spans 0 to 16777215, and dividing by 8388608 and
        // subtracting 1 gives [-1, 1), so 8388608 maps to 0 before scaling by amplitude.
        v = amplitude * ((float) (s >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

TEST (Chorus, MatchesTheLibraryChorusFedTheLeftInputAtItsOwnRate)
{
    // Two instances at different rates, built before the library's rate is moved elsewhere:
    // each must keep to its own.
    VKChorus at44, at48;
    // Both rates are set before the library's global rate moves to 22050, so each VKChorus must
    // keep its own rate from that point on.
    at44.setSampleRate (44100.0f);
    at48.setSampleRate (48000.0f);
    at44.setModFrequency (VKChorus::speedToFrequency (7.0f));
    at44.setModDepth (VKChorus::depthFromKnob (6.0f));
    at48.setModFrequency (VKChorus::speedToFrequency (10.0f));
    at48.setModDepth (VKChorus::depthFromKnob (10.0f));
    // The library rate is process-wide static state, and it is set back to 44100 at the end so
    // that later tests see that value.
    stk::Stk::setSampleRate (22050.0);

    // Each reference is built at its rate; the library's later rate changes reach ours too.
    struct Run { VKChorus& chorus; double rate; float speed, depth; };
    for (const auto& r : { Run { at44, 44100.0, 7.0f, 6.0f }, Run { at48, 48000.0, 10.0f, 10.0f } })
    {
        stk::Stk::setSampleRate (r.rate);
        stk::Chorus reference (6000.0);
        // With a mix of 1, lastOut is the wet signal alone, so the expected output is the dry
        // input plus half the wet signal.
        reference.setEffectMix (1.0);
        reference.setModDepth (VKChorus::depthFromKnob (r.depth));
        reference.setModFrequency (VKChorus::speedToFrequency (r.speed));

        // Left and right get different seeds, and the reference is fed left only, so the right
        // channel's wet part must also come from the left input.
        auto left = headNoise (20000, 7);
        auto right = headNoise (20000, 8);
        const auto inLeft = left, inRight = right;
        // 40 blocks of 500 samples, processed in place.
        for (size_t pos = 0; pos < left.size(); pos += 500)
        {
            float* ch[] = { left.data() + pos, right.data() + pos };
            r.chorus.process (500, ch);
        }
        for (size_t i = 0; i < left.size(); ++i)
        {
            reference.tick (inLeft[i]);
            // Exact float equality: the chorus must match the reference bit for bit, not just
            // closely.
            ASSERT_EQ (left[i], inLeft[i] + 0.5f * (float) reference.lastOut (0)) << r.rate << " sample " << i;
            ASSERT_EQ (right[i], inRight[i] + 0.5f * (float) reference.lastOut (1)) << r.rate << " sample " << i;
        }
    }
    stk::Stk::setSampleRate (44100.0);
}

// A block longer than the side buffers goes through in pieces: one call of 4096 samples gives
// what eight calls of 512 give.
TEST (HeadsWithParallelPaths, AnyBlockLengthEqualsTheSameSignalIn512SampleCalls)
{
    struct Head { const char* name; std::function<std::unique_ptr<AmpProcessor>()> make; };
    // Each factory sets its head up before returning it, so once and pieces start from identical
    // settings.
    const Head heads[] = {
        { "Lead 800", [] { auto h = std::make_unique<VKGuitarAmpJCM800>(); h->preamp.setValue (10.0f); return h; } },
        { "Triple channel 2 Mod", [] { auto h = std::make_unique<VKGuitarAmpTriple>(); h->setParam (VKGuitarAmpTriple::TripleChannel, 1);
                                       h->setParam (VKGuitarAmpTriple::TripleCh2Mode, 0); return h; } },
        { "Triple channel 3 Vin", [] { auto h = std::make_unique<VKGuitarAmpTriple>(); h->setParam (VKGuitarAmpTriple::TripleCh3Mode, 1); return h; } },
    };

    for (const auto& h : heads)
    {
        auto once = h.make();
        auto pieces = h.make();
        once->setSampleRate (48000.0f);
        pieces->setSampleRate (48000.0f);
        // Past the selectors' hand-over, in the same steps for both.
        auto warm = headNoise (9600, 3);
        for (auto* p : { once.get(), pieces.get() })
        {
            // Copies, so both heads get the same warm-up input; the warm-up output is thrown away.
            auto w = warm, w2 = warm;
            // 20 blocks of 480 samples.
            for (size_t pos = 0; pos < w.size(); pos += 480)
            {
                float* ch[] = { w.data() + pos, w2.data() + pos };
                p->process (480, ch);
            }
        }

        // a and b carry the same left noise, and ar and br the same right noise.
        auto a = headNoise (4096, 5), b = a;
        auto ar = headNoise (4096, 6), br = ar;
        float* big[] = { a.data(), ar.data() };
        once->process (4096, big);
        for (int pos = 0; pos < 4096; pos += 512)
        {
            float* ch[] = { b.data() + pos, br.data() + pos };
            pieces->process (512, ch);
        }
        // Exact equality of whole vectors: splitting the block may not change a single sample.
        EXPECT_EQ (a, b) << h.name;
        EXPECT_EQ (ar, br) << h.name;

        // Mono as well.
        auto m = headNoise (4096, 9), n = m;
        once->process (4096, m.data());
        for (int pos = 0; pos < 4096; pos += 512)
            pieces->process (512, n.data() + pos);
        EXPECT_EQ (m, n) << h.name << " mono";
    }
}

// Cookbook magnitude at f for a shelf or peak as the filters design it (Q' = 0.7071 Q).
double cookbookDb (int kind, double f0, double q, double gainDb, double f, double rate)
{
    // A is the square root of the linear gain: 6 dB gives about 1.413.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = amptest::twoPi * f0 / rate;
    const double cw = std::cos (w0), sw = std::sin (w0);
    const double qq = 0.7071 * q;
    double b0, b1, b2, a0, a1, a2;
    if (kind == VKAmpFilter::peak)
    {
        // The peak uses the bandwidth-in-octaves form of alpha with BW = 1/qq, including the w0 /
        // sin(w0) correction term.
        const double bw = 1.0 / qq;
        const double alpha = sw * std::sinh (std::log (2.0) / 2.0 * bw * w0 / sw);
        // At f = f0 this peak's magnitude is A², so the function returns gainDb there.
        b0 = 1 + alpha * A; b1 = -2 * cw; b2 = 1 - alpha * A;
        a0 = 1 + alpha / A; a1 = -2 * cw; a2 = 1 - alpha / A;
    }
    else
    {
        // Shelf alpha comes from the scaled Q: q = 1 gives qq 0.7071 and alpha = sin(w0) / 1.4142.
        const double alpha = sw / (2.0 * qq);
        const double s = 2.0 * std::sqrt (A) * alpha;
        // Any kind other than peak or lowShelf takes the highShelf branch.
        if (kind == VKAmpFilter::lowShelf)
        {
            b0 = A * ((A + 1) - (A - 1) * cw + s); b1 = 2 * A * ((A - 1) - (A + 1) * cw); b2 = A * ((A + 1) - (A - 1) * cw - s);
            a0 = (A + 1) + (A - 1) * cw + s; a1 = -2 * ((A - 1) + (A + 1) * cw); a2 = (A + 1) + (A - 1) * cw - s;
        }
        else
        {
            b0 = A * ((A + 1) + (A - 1) * cw + s); b1 = -2 * A * ((A - 1) + (A + 1) * cw); b2 = A * ((A + 1) + (A - 1) * cw - s);
            a0 = (A + 1) - (A - 1) * cw + s; a1 = 2 * ((A - 1) - (A + 1) * cw); a2 = (A + 1) - (A - 1) * cw - s;
        }
    }
    // z here is e^{-jω}, i.e. z^-1, so the ratio below is the usual b0 + b1 z^-1 + b2 z^-2 over
    // the a terms, and no division by a0 is needed.
    const std::complex<double> z = std::polar (1.0, -amptest::twoPi * f / rate);
    const auto h = (b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z);
    return 20.0 * std::log10 (std::abs (h));
}

// Every cookbook filter a tone knob moves, measured with sines through the filter block itself
// at the knob's ends and middle.
TEST (HeadTransfers, ToneKnobFiltersMatchTheCookbook)
{
    VKGuitarAmpJCM800 jcm;
    VKGuitarAmpJC120 jc;
    VKGuitarAmpTriple triple;
    struct Knob { const char* name; SingleValueControl* knob; };
    std::vector<Knob> knobs = { { "800 bass", &jcm.bass }, { "800 mid", &jcm.middle }, { "800 treble", &jcm.treble },
                                { "120 bass", &jc.bass }, { "120 mid", &jc.middle }, { "120 treble", &jc.treble } };
    // Names in the same order as modes[].
    const char* modeNames[] = { "ch1 clean", "ch1 pushed", "ch2 mod", "ch2 vin", "ch2 raw", "ch3 raw", "ch3 vin", "ch3 mod" };
    TripleMode* modes[] = { &triple.ch1.clean_, &triple.ch1.pushed_, &triple.ch2.mod_, &triple.ch2.vin_, &triple.ch2.raw_,
                            &triple.ch3.raw_, &triple.ch3.vin_, &triple.ch3.mod_ };
    static std::vector<std::string> labels;
    // 8 modes × 4 knobs = 32 entries, which with the 6 fixed knobs makes 38.
    for (int m = 0; m < 8; ++m)
        for (auto [what, knob] : { std::pair { "bass", &modes[m]->bass }, { "mid", &modes[m]->middle }, { "treble", &modes[m]->treble },
                                   { "presence", &modes[m]->presence } })
        {
            labels.push_back (std::string (modeNames[m]) + " " + what);
            knobs.push_back ({ labels.back().c_str(), knob });
        }

    int measured = 0;
    for (const auto& k : knobs)
        for (float v : { 0.0f, 5.0f, 10.0f })
        {
            k.knob->setValue (v);
            // A knob's targets can include non-filters, which are skipped.
            for (auto* target : k.knob->getTargets())
            {
                auto* filter = dynamic_cast<VKAmpFilter*> (target);
                // Only kinds from lowShelf to highShelf are measured.
                if (filter == nullptr || filter->getKind() < VKAmpFilter::lowShelf || filter->getKind() > VKAmpFilter::highShelf)
                    continue;
                for (double f : { 100.0, 1000.0, 5000.0 })
                {
                    const double got = amptest::sineGainDb ([&] (float* x, int n) { filter->process (n, x); }, f, 44100.0, 16384, 8192);
                    // The design parameters are read back from the filter after the knob moved it,
                    // so the test checks the filter's own realisation, not the knob's mapping.
                    const double want = cookbookDb (filter->getKind(), filter->getFrequency(), filter->getQ(), filter->getGain(), f, 44100.0);
                    EXPECT_NEAR (got, want, 0.1) << k.name << " at " << v << ", " << f << " Hz";
                    ++measured;
                }
            }
        }
    // Each filter target adds 3 frequencies at each knob position, so more than 150 requires many
    // filter targets to be found.
    EXPECT_GT (measured, 150);
}
} // namespace

namespace
{
// A channel change warms the new channel up for 0.1 s while the old one is heard, cross-fades
// over the next 0.1 s, and from then on only the new channel plays; asking for the channel or
// mode already current restarts nothing.
TEST (TripleSwitching, ChannelChangesWarmUpThenCrossFade)
{
    constexpr float r = 44100.0f;
    // warm is 0.1 s at 44.1 kHz, and total is 18030 samples.
    constexpr int before = 4800, warm = 4410, total = 4800 + 3 * 4410;
    const auto input = headNoise (total, 11, 0.2f);

    VKGuitarAmpTriple head;
    // Stand-alone modules for the old and new channel, each run on its own copy as a reference.
    Ch3Module oldAlone;
    Ch1Module newAlone;
    for (AmpProcessor* p : { (AmpProcessor*) &head, (AmpProcessor*) &oldAlone, (AmpProcessor*) &newAlone })
        p->setSampleRate (r);

    auto played = input, oldOut = input, newOut = input;
    // Blocks of 441 samples (10 ms), with the last block shortened if needed.
    const auto run = [] (AmpProcessor& p, std::vector<float>& x, int from, int to) {
        for (int pos = from; pos < to; pos += 441)
            p.process (std::min (441, to - pos), x.data() + pos);
    };
    run (head, played, 0, before);
    // The test expects played to follow oldOut through this block, so this mode and channel
    // request must restart nothing.
    head.setParam (VKGuitarAmpTriple::TripleCh3Mode, 2.0f);
    head.setParam (VKGuitarAmpTriple::TripleChannel, 2.4f);
    run (head, played, before, before + 441);
    // The real change; newAlone, which models the target channel, starts processing at this same
    // sample.
    head.setParam (VKGuitarAmpTriple::TripleChannel, -1.0f);
    run (head, played, before + 441, total);
    run (oldAlone, oldOut, 0, total);
    run (newAlone, newOut, before + 441, total);

    // 5241: the old channel alone until 9651, the fade until 14061, then the new channel alone up
    // to 18030.
    const int switchAt = before + 441;
    // Every 7th sample is compared.
    for (int i = 0; i < switchAt + warm; i += 7)
        ASSERT_EQ (played[(size_t) i], oldOut[(size_t) i]) << "old channel still heard at " << i;
    for (int i = switchAt + 2 * warm; i < total; i += 7)
        ASSERT_EQ (played[(size_t) i], newOut[(size_t) i]) << "new channel alone at " << i;
    double mixed = 0.0;
    // A 100-sample margin at each end of the fade keeps its edges out of the sum.
    for (int i = switchAt + warm + 100; i < switchAt + 2 * warm - 100; ++i)
        mixed += std::abs (played[(size_t) i] - oldOut[(size_t) i]) + std::abs (played[(size_t) i] - newOut[(size_t) i]);
    EXPECT_GT (mixed, 0.0) << "the cross-fade mixes both";
}
} // namespace
