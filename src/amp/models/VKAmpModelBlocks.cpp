/*
 * Builds the shared blocks: each constructor makes or configures its stages, then registers them
 * with addSubProcessor in the order they should run. A filter chain owns filters made from specs
 * and can register them in a separate running order. The multi-band stage gives each band model to
 * a compressor wrap and to the band splitter between two consecutive edges. The bass-boost core
 * runs its own delay, the model's input gain, the oversampled model and the model's output gain by
 * hand, and the bass-boost path registers the core ahead of a high-pass and a low-pass.
 */
#include "amp/models/VKAmpModelBlocks.h"

#include <cmath>

VKAmpFilterChain::VKAmpFilterChain (std::initializer_list<VKFilterSpec> specs, std::initializer_list<int> runOrder)
{
    for (const auto& s : specs)
    {
        std::unique_ptr<VKAmpFilter> f;
        // Low- and high-pass kinds become Butterworth designs at 44100 Hz with the spec's order;
        // their q and gainDb are not used.
        if (s.kind == VKAmpFilter::lowPass || s.kind == VKAmpFilter::highPass)
        {
            f = std::make_unique<VKAmpFilter>();
            if (s.kind == VKAmpFilter::lowPass)
                f->createLPF (44100.0f, s.frequency, 0.0f, s.order);
            else
                f->createHPF (44100.0f, s.frequency, 0.0f, s.order);
        }
        else
        {
            // Every other kind goes to the shelf/peak constructor, and the spec's order is not
            // used.
            f = std::make_unique<VKAmpFilter> (s.kind, s.frequency, s.q, s.gainDb);
        }
        filters.push_back (std::move (f));
    }

    // With no running order the filters run in spec order; otherwise each listed number goes
    // through the one-based eq(), so {3, 1, 2} runs the third spec first.
    if (runOrder.size() == 0)
        for (auto& f : filters)
            addSubProcessor (f.get());
    else
        for (int k : runOrder)
            addSubProcessor (&eq (k));
}

//==============================================================================
VKMultiBandGainStage::VKMultiBandGainStage (float initialValue, GainHelperV2 preMap, GainHelperV2 postMap,
                                            std::initializer_list<VKBandSpec> bands, std::initializer_list<float> edges)
    : VolumeControl (initialValue),
      preGain (this, preMap),
      postGain (this, postMap)
{
    // The inherited gain pointers are aimed at this stage's own members.
    preGainWrap = &preGain;
    postGainWrap = &postGain;

    // Edges are read in overlapping pairs: band k spans edges[k-1] to edges[k], so N bands need N
    // + 1 edges. With {20, 200, 2000, 20000}, three bands cover 20-200, 200-2000 and 2000-20000
    // Hz.
    const auto* edge = edges.begin();
    for (const auto& band : bands)
    {
        // A 0 dB offset is skipped, which leaves the model's gain as it was constructed.
        if (band.inputDb != 0.0f)
            band.model->setInputGainDb (band.inputDb);
        if (band.outputDb != 0.0f)
            band.model->setOutputGainDb (band.outputDb);
        // Wraps are kept in band order so that wrap(k) and model(k) reach band k later.
        wraps.push_back (std::make_unique<VKAmpCompressorWrap> (band.model));
        multiBand.addBandCompressor (band.model, edge[0], edge[1]);
        ++edge;
    }

    addSubProcessor (&preGain);
    addSubProcessor (&multiBand);
    addSubProcessor (&postGain);
}

//==============================================================================
BassBoostCore::BassBoostCore (float outputGainDb, float, float)
    : wrap (new RovelModel (1.0f)),
      oversampler (wrap.getModel())
{
    // Drive is fixed at 1, and the two unnamed constructor arguments are ignored.
    auto* m = wrap.getModel();
    m->drive = 1.0f;
    m->setOutputGainDb (outputGainDb);
    addSubProcessor (&oversampler);
}

// Mono and stereo blocks each use their own delay line, so their histories never mix.
void BassBoostCore::process (int numSamples, float* samples)
{
    auto* m = wrap.getModel();
    monoDelay.process (numSamples, samples);
    m->getInputGain().process (numSamples, samples);
    oversampler.process (numSamples, samples);
    m->getOutputGain().process (numSamples, samples);
}

void BassBoostCore::process (int numSamples, float* const* channels)
{
    auto* m = wrap.getModel();
    stereoDelay.process (numSamples, channels);
    m->getInputGain().process (numSamples, channels);
    oversampler.process (numSamples, channels);
    m->getOutputGain().process (numSamples, channels);
}

// Both delays take the new rate. At 0.5 ms this is 24 samples at 48000 Hz.
void BassBoostCore::setSampleRate (float rate)
{
    stereoDelay.changeSampleRate (rate);
    monoDelay.changeSampleRate (rate);
    sampleRate = rate;
    oversampler.setSampleRate (rate);
    wrap.getModel()->getInputGain().setSampleRate (rate);
    wrap.getModel()->getOutputGain().setSampleRate (rate);
}

// Only the delays and the oversampler are cleared; the model's gain stages are left as they are.
void BassBoostCore::reset()
{
    stereoDelay.reset();
    monoDelay.reset();
    oversampler.reset();
}

//==============================================================================
VKBassBoostPath::VKBassBoostPath (float outputGainDb, float highPassHz, int highPassOrder, float lowPassHz, int lowPassOrder)
    : core (outputGainDb)
{
    // Both filters are designed at 44100 Hz. Because they run after the core, only the saturated
    // band between highPassHz and lowPassHz is left.
    highPass.createHPF (44100.0f, highPassHz, 0.0f, highPassOrder);
    lowPass.createLPF (44100.0f, lowPassHz, 0.0f, lowPassOrder);
    addSubProcessor (&core);
    addSubProcessor (&highPass);
    addSubProcessor (&lowPass);
}
