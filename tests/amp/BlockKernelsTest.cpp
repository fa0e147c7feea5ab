// The block kernels behind the amp chain's filters, oversampling and convolution give what the
// plain per-sample forms give: stereo passes and four-lane band splits bit for bit what each
// channel or band gives alone (in the form of every instruction set the processor runs), the
// oversampler what the framework's oversampler gives, and the FFT convolution what a direct
// convolution gives (to float rounding).

#include "KernelForms.h"
#include "amp/KernelSets.h"
#include "amp/BandFilterBank.h"
#include "amp/DspFilter.h"
#include "amp/VKHalfBandOversampler.h"
#include "amp/VKRBJBiquad.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

namespace
{
std::vector<float> kernelSignal (int n, int seed)
{
    std::vector<float> x ((size_t) n);
    uint32_t s = (uint32_t) seed * 2654435761u + 1u;
    for (int i = 0; i < n; ++i)
    {
        s = s * 1664525u + 1013904223u;
        x[(size_t) i] = 0.6f * (float) std::sin (0.037 * i * (seed + 1)) + 0.3f * ((float) (s >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

template <typename Design>
Design& kernelDesign (Design& f, double rate, double frequency, double width, int order = 6)
{
    auto p = f.getDefaultParams();
    p[0] = rate;
    p[1] = order;
    p[2] = frequency;
    p[3] = width;
    f.applyParams (p);
    return f;
}

// The block passes run a cascade's stages overlapped across samples (stage s on sample t - s);
// every block length, also those shorter than the cascade, must give what a filter stepped one
// sample at a time gives.
template <typename Design>
void expectBlocksMatchSampleBySample (double frequency, double width)
{
    const auto left = kernelSignal (900, 3), right = kernelSignal (900, 4);
    Design stereo, mono, reference;
    kernelDesign (stereo, 48000.0, frequency, width);
    kernelDesign (mono, 48000.0, frequency, width);
    kernelDesign (reference, 48000.0, frequency, width);

    auto l = left, r = right, m = left, refL = left, refR = right;
    for (size_t i = 0; i < refL.size(); ++i)
        reference.process (refL[i], refR[i]);

    const int sizes[] = { 1, 2, 3, 4, 5, 6, 7, 11, 64, 300, 512 };
    for (int pos = 0, k = 0; pos < 900; ++k)
    {
        const int n = std::min (sizes[k % 11], 900 - pos);
        float* ch[] = { l.data() + pos, r.data() + pos };
        stereo.process (n, ch);
        mono.processMono (n, m.data() + pos);
        pos += n;
    }
    EXPECT_EQ (l, refL);
    EXPECT_EQ (r, refR);
    EXPECT_EQ (m, refL);
}

TEST (BlockKernels, CascadeBlocksMatchTheFilterSteppedSampleBySample)
{
    expectBlocksMatchSampleBySample<Dsp::BandPass6> (1000.0, 800.0);
    expectBlocksMatchSampleBySample<Dsp::LowPass6> (3000.0, 1.0);
    expectBlocksMatchSampleBySample<Dsp::HighPass6> (60.0, 1.0);
}

TEST (BlockKernels, StereoPassesMatchEachChannelFilteredAlone)
{
    const auto left = kernelSignal (700, 1), right = kernelSignal (700, 2);

    // Butterworth band-pass (six stages) and a cookbook peak, in uneven block sizes.
    Dsp::BandPass6 stereo, monoLeft, monoRight;
    kernelDesign (stereo, 48000.0, 1000.0, 800.0);
    kernelDesign (monoLeft, 48000.0, 1000.0, 800.0);
    kernelDesign (monoRight, 48000.0, 1000.0, 800.0);
    BiquadFilter pair (2), aloneLeft (2), aloneRight (2);
    for (auto* f : { &pair, &aloneLeft, &aloneRight })
        f->prepare (RBJPeak, 48000.0f, 700.0f, 1.0f, 6.0f);

    auto l = left, r = right, ml = left, mr = right, bl = left, br = right, al = left, ar = right;
    for (int pos = 0, n = 1; pos < 700; pos += n, n = std::min (700 - pos, n * 3 + 1))
    {
        float* ch[] = { l.data() + pos, r.data() + pos };
        stereo.process (n, ch);
        monoLeft.processMono (n, ml.data() + pos);
        monoRight.processMono (n, mr.data() + pos);

        float* pch[] = { bl.data() + pos, br.data() + pos };
        pair.process (n, pch);
        aloneLeft.processMono (n, al.data() + pos);
        aloneRight.processMono (n, ar.data() + pos);
    }
    EXPECT_EQ (l, ml);
    EXPECT_EQ (r, mr);
    EXPECT_EQ (bl, al);
    EXPECT_EQ (br, ar);
}

TEST (BlockKernels, BiquadsInSeriesMatchEachFilterRunInTurn)
{
    // Up to nine different cookbook designs in series (more than one pass holds), through blocks
    // of changing size, some shorter than the series.
    const RBJFilterType types[] = { RBJLowShelf, RBJPeak, RBJHighShelf, RBJPeak, RBJHighPass, RBJLowPass, RBJPeak, RBJLowShelf, RBJPeak };
    const float frequencies[] = { 60.0f, 150.0f, 1300.0f, 3300.0f, 40.0f, 9000.0f, 500.0f, 300.0f, 1500.0f };
    const float gains[] = { -30.0f, 4.0f, -6.0f, 6.5f, 0.0f, 0.0f, -3.0f, 9.0f, 12.0f };
    for (const int count : { 2, 3, 5, 6, 7, 9 })
    {
        std::vector<std::unique_ptr<BiquadFilter>> series, inTurn;
        std::vector<BiquadFilter*> run;
        for (int k = 0; k < count; ++k)
            for (auto* list : { &series, &inTurn })
            {
                list->push_back (std::make_unique<BiquadFilter> (2));
                list->back()->prepare (types[k], 48000.0f, frequencies[k], 0.7f + 0.1f * (float) k, gains[k]);
                if (list == &series)
                    run.push_back (list->back().get());
            }

        auto l = kernelSignal (1300, 8), r = kernelSignal (1300, 9);
        auto refL = l, refR = r;
        const int sizes[] = { 1, 2, 3, 5, 8, 64, 300, 512 };
        for (int pos = 0, k = 0; pos < 1300; ++k)
        {
            const int n = std::min (sizes[k % 8], 1300 - pos);
            float* ch[] = { l.data() + pos, r.data() + pos };
            BiquadFilter::processInSeries (run.data(), count, n, ch);
            float* refCh[] = { refL.data() + pos, refR.data() + pos };
            for (auto& f : inTurn)
                f->process (n, refCh);
            pos += n;
        }
        EXPECT_EQ (l, refL) << count << " filters";
        EXPECT_EQ (r, refR) << count << " filters";
    }
}

namespace
{
// Each lane of the bank through numStages stages, against the same design stepping alone.
template <typename Design>
void expectBankMatchesEachLaneAlone (int order, int numStages, std::initializer_list<int> laneCounts)
{
    const double edges[] = { 20.0, 150.0, 400.0, 3000.0, 20000.0 };
    const auto input = kernelSignal (1000, 3);

    for (const int numLanes : laneCounts)
    {
        std::vector<std::unique_ptr<Design>> bank, alone;
        std::vector<std::vector<float>> bankOut, aloneOut;
        std::vector<BandFilterBank::Lane> lanes;
        for (int k = 0; k < numLanes; ++k)
        {
            const double lo = edges[k % 4], hi = edges[k % 4 + 1];
            bank.push_back (std::make_unique<Design>());
            alone.push_back (std::make_unique<Design>());
            kernelDesign (*bank.back(), 176400.0, (lo + hi) / 2.0, hi - lo, order);
            kernelDesign (*alone.back(), 176400.0, (lo + hi) / 2.0, hi - lo, order);
            bankOut.push_back (std::vector<float> (input.size()));
            aloneOut.push_back (input);
        }
        for (int k = 0; k < numLanes; ++k)
        {
            auto& state = bank[(size_t) k]->getState (0);
            ASSERT_EQ (bank[(size_t) k]->getCurrentDesign().getNumStages(), numStages);
            lanes.push_back ({ &bank[(size_t) k]->getCurrentDesign(), state.stages, &state.offset, input.data(), bankOut[(size_t) k].data() });
            alone[(size_t) k]->processMono ((int) input.size(), aloneOut[(size_t) k].data());
        }
        // A block shorter than the stages, between two long ones.
        for (const int n : { 600, 3, 397 })
        {
            BandFilterBank::process (lanes.data(), numLanes, numStages, n);
            for (auto& lane : lanes)
            {
                lane.input += n;
                lane.output += n;
            }
        }

        for (int k = 0; k < numLanes; ++k)
            EXPECT_EQ (bankOut[(size_t) k], aloneOut[(size_t) k]) << numStages << " stages, " << numLanes << " lanes, lane " << k;
    }
}
} // namespace

// The bank's one-pass forms need AVX. Where they may not run (a processor without AVX, or AVX
// switched off) it must say so, and it filters each lane alone; in every form it runs here, each
// lane must come out as the lane alone.
TEST (BlockKernels, BandSplitInOnePassMatchesEachBandAlone)
{
    ASSERT_EQ (BandFilterBank::isAvailable(), kernelforms::allowedHere (KernelSets::Set::avx));

    // Short groups, full groups, and single stages, whose two groups run in one loop; a group of
    // two lanes with an even stage count folds its stages into one register's four lanes.
    expectBankMatchesEachLaneAlone<Dsp::BandPass6> (6, 6, { 2, 3, 6, 8 });
    expectBankMatchesEachLaneAlone<Dsp::LowPass6> (2, 1, { 3, 6, 8 });
    expectBankMatchesEachLaneAlone<Dsp::LowPass6> (4, 2, { 2, 6 });
    expectBankMatchesEachLaneAlone<Dsp::BandPass6> (4, 4, { 2 });
}

TEST (BlockKernels, OversamplerMatchesTheFrameworksSampleForSample)
{
    // Both channels run side by side in one pass, one channel alone in the same lanes: either
    // must be the framework's arithmetic for each channel, through a saturating inner node and
    // blocks of changing size.
    for (const int numChannels : { 1, 2 })
    {
        VKHalfBandOversampler ours;
        juce::dsp::Oversampling<float> framework ((size_t) numChannels, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        framework.initProcessing (512);

        auto left = kernelSignal (1500, 4), right = kernelSignal (1500, 5);
        auto fl = left, fr = right;
        for (int pos = 0, n = 7; pos < 1500; pos += n, n = std::min (1500 - pos, 512))
        {
            float* ch[] = { left.data() + pos, right.data() + pos };
            ours.processUp (ch, numChannels, n);
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < 4 * n; ++i)
                    ours.getUpsampled (c)[i] = std::tanh (3.0f * ours.getUpsampled (c)[i]);
            ours.processDown (ch, numChannels, n);

            float* fch[] = { fl.data() + pos, fr.data() + pos };
            juce::dsp::AudioBlock<float> block (fch, (size_t) numChannels, (size_t) n);
            auto up = framework.processSamplesUp (block);
            for (size_t c = 0; c < (size_t) numChannels; ++c)
                for (size_t i = 0; i < up.getNumSamples(); ++i)
                    up.getChannelPointer (c)[i] = std::tanh (3.0f * up.getChannelPointer (c)[i]);
            framework.processSamplesDown (block);
        }
        EXPECT_EQ (left, fl) << numChannels << " channels";
        EXPECT_EQ (right, fr) << numChannels << " channels";
    }
}

TEST (BlockKernels, ConvolutionMatchesADirectConvolution)
{
    // A decaying noise response longer than one partition; zero latency, one partition size and
    // two, fed in blocks of changing size up to the prepared one.
    const int irLength = 3000;
    juce::AudioBuffer<float> ir (1, irLength);
    const auto noise = kernelSignal (irLength, 6);
    for (int i = 0; i < irLength; ++i)
        ir.setSample (0, i, noise[(size_t) i] * (float) std::exp (-i / 600.0));
    const auto input = kernelSignal (5000, 7);

    std::vector<double> direct (input.size(), 0.0);
    for (size_t n = 0; n < input.size(); ++n)
        for (int k = 0; k < irLength && k <= (int) n; ++k)
            direct[n] += (double) ir.getSample (0, k) * input[n - (size_t) k];

    for (const int headSize : { 0, 1024 })
    {
        juce::dsp::Convolution convolution { juce::dsp::Convolution::NonUniform { headSize } };
        convolution.loadImpulseResponse (juce::AudioBuffer<float> (ir), 48000.0, juce::dsp::Convolution::Stereo::no,
                                         juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        convolution.prepare ({ 48000.0, 512, 1 });

        auto x = input;
        for (int pos = 0, n = 1; pos < (int) x.size(); pos += n, n = std::min ((int) x.size() - pos, (n * 7) % 512 + 1))
        {
            float* ch[] = { x.data() + pos };
            juce::dsp::AudioBlock<float> block (ch, 1, (size_t) n);
            convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
        }

        double worst = 0.0;
        for (size_t n = 0; n < x.size(); ++n)
            worst = std::max (worst, std::abs (x[n] - direct[n]));
        EXPECT_LT (worst, 1.0e-5) << "head size " << headSize;
    }
}
} // namespace
