/*
 * Builds the amp's filters and compressor bases. VKAmpFilter owns one replaceable RBJFilter:
 * either a cookbook shelf or peak biquad, or a Butterworth low-, high- or band-pass design. Knob
 * changes sum into the atomic frequency, gain and Q and raise designPending. Each process call,
 * finishTransitions and readyStereoBiquad consume that flag once and redesign before audio runs,
 * while setSampleRate designs at once and clears both the flag and the filter state.
 * VKAmpCompressorWrap owns a model and turns its knob lists into targets for the model's input
 * gain, output gain and drive.
 */
#include "amp/VKAmpFilter.h"

#include <algorithm>

namespace
{
// Handed to every Butterworth design's constructor as the glide length for parameter changes.
constexpr int transitionSamples = 2048;

// Starts from every default and overwrites the parameters the design has, by id.
void applyById (Dsp::Filter& f, std::initializer_list<std::pair<int, double>> values)
{
    // Parameters not listed, and listed ids the design lacks (findParamIndex below 0), keep their
    // defaults; for example, an idQ given to a design without Q is skipped.
    auto p = f.getDefaultParams();
    for (const auto& [id, v] : values)
    {
        const int index = f.findParamIndex (id);
        if (index >= 0)
            p[index] = v;
    }
    f.applyParams (p);
}
} // namespace

//==============================================================================
VKAmpDesignedFilter::VKAmpDesignedFilter (std::unique_ptr<Dsp::Filter> d)
    : RBJFilter (2), design (std::move (d))
{
}

void VKAmpLHPFilter::setup (float sampleRate, float frequency, float q, int order)
{
    // Order arrives as an int and is stored in the double parameter set like the other values.
    applyById (*design, { { Dsp::idSampleRate, sampleRate },
                          { Dsp::idFrequency, frequency },
                          { Dsp::idQ, q },
                          { Dsp::idOrder, order } });
}

VKAmpLPF::VKAmpLPF() : VKAmpLHPFilter (std::make_unique<Dsp::LowPass6> (transitionSamples)) {}
VKAmpHPF::VKAmpHPF() : VKAmpLHPFilter (std::make_unique<Dsp::HighPass6> (transitionSamples)) {}

VKAmpBPF::VKAmpBPF() : VKAmpDesignedFilter (std::make_unique<Dsp::BandPass6> (transitionSamples)) {}

void VKAmpBPF::setup (float sampleRate, float lowFrequency, float highFrequency, int order)
{
    // The design takes a centre and a width: low 200 Hz and high 800 Hz give idFrequency 500 and
    // idBandwidthHz 600.
    applyById (*design, { { Dsp::idOrder, order },
                          { Dsp::idSampleRate, sampleRate },
                          { Dsp::idFrequency, (lowFrequency + highFrequency) / 2.0f },
                          { Dsp::idBandwidthHz, highFrequency - lowFrequency } });
}

//==============================================================================
VKAmpFilter::VKAmpFilter (int kind_, float f, float q_, float gainDb)
{
    kind = kind_;
    frequency = f;
    q = q_;
    gain = gainDb;
    order = 2;
    baseFrequency = f;
    baseQ = q_;
    baseGain = gainDb;

    // Prepared at 44100 Hz until setSampleRate redesigns at the real rate; design() later treats
    // this object as a BiquadFilter for kinds 1 to 3.
    auto biquad = std::make_unique<BiquadFilter> (2);
    biquad->prepare (static_cast<RBJFilterType> (kind_), 44100.0f, f, q_, gainDb);
    filter = std::move (biquad);
}

void VKAmpFilter::createLPF (float rate, float f, float, int order_)
{
    // The gain argument is ignored; pass filters get unity Q and no gain from setDesignedFilter.
    createPassFilter (std::make_unique<VKAmpLPF>(), lowPass, rate, f, order_);
}

void VKAmpFilter::createHPF (float rate, float f, float, int order_)
{
    createPassFilter (std::make_unique<VKAmpHPF>(), highPass, rate, f, order_);
}

void VKAmpFilter::setDesignedFilter (int kind_, float rate, float f, int order_)
{
    sampleRate = rate;
    order = order_;
    baseFrequency = f;
    frequency = f;
    baseQ = 1.0f;
    q = 1.0f;
    gain = 0.0f;
    kind = kind_;
}

void VKAmpFilter::createPassFilter (std::unique_ptr<VKAmpLHPFilter> pass, int kind_, float rate, float f, int order_)
{
    setDesignedFilter (kind_, rate, f, order_);
    pass->setup (rate, f, 1.0f, order_);
    filter = std::move (pass);
}

void VKAmpFilter::createBPF (float rate, float low, float high, int order_)
{
    // baseFrequency and frequency hold the lower edge and upperFrequency the upper one, the two
    // values design() rebuilds the band from.
    setDesignedFilter (bandPass, rate, low, order_);
    upperFrequency = high;

    auto bpf = std::make_unique<VKAmpBPF>();
    bpf->setup (rate, low, high, order_);
    filter = std::move (bpf);
}

// The casts below trust kind to match the object that the constructor or a create call installed.
void VKAmpFilter::design (float rate, bool includeBandPass)
{
    if (filter == nullptr)
        return;

    switch (kind)
    {
        case lowShelf:
        case peak:
        case highShelf:
            static_cast<BiquadFilter*> (filter.get())->prepare (static_cast<RBJFilterType> (kind), rate, frequency, q, gain);
            break;
        case highPass:
        case lowPass:
            static_cast<VKAmpLHPFilter*> (filter.get())->setup (rate, frequency, q, order);
            break;
        case bandPass:
            // Only setSampleRate passes true; the audio-side redesign leaves a band-pass as it
            // was.
            if (includeBandPass)
                static_cast<VKAmpBPF*> (filter.get())->setup (rate, frequency, upperFrequency, order);
            break;
        default:
            break;
    }
}

void VKAmpFilter::applyPendingDesign()
{
    // The exchange clears the flag as it reads it, so several knob moves between blocks cost one
    // redesign.
    if (designPending.exchange (false, std::memory_order_acq_rel))
        design (sampleRate, false);
}

void VKAmpFilter::changeFreq (float f)
{
    // Clamped to 20 to 20000 Hz: 15 becomes 20, and 25000 becomes 20000.
    f = f < 20.0f ? 20.0f : std::min (f, 20000.0f);
    frequency = f;
    requestDesign();
}

void VKAmpFilter::changeQ (float newQ)
{
    q = newQ;
    requestDesign();
}

void VKAmpFilter::updateGainFromControls()
{
    // Knob offsets in dB add to the base gain; only shelf and peak kinds have a gain to redesign.
    gain = baseGain + vkSumLinear (gainKnobs);
    if (kind >= lowShelf && kind <= highShelf)
        requestDesign();
}

void VKAmpFilter::updateFreqFromControls()
{
    // Frequency knobs add geometric offsets to the base frequency; changeFreq then clamps the sum.
    changeFreq (baseFrequency + vkSumGeometricOffsets (freqKnobs));
}

void VKAmpFilter::setInitFreq (float f)
{
    baseFrequency = f;
    updateFreqFromControls();
}

void VKAmpFilter::addFreqControl (SingleValueControl* knob, GainHelperV2 map)
{
    freqKnobs.push_back ({ knob, map });
    knob->addTarget (this);
    updateFreqFromControls();
}

void VKAmpFilter::addQControl (SingleValueControl* knob, GainHelperV2 map)
{
    qKnobs.push_back ({ knob, map });
    knob->addTarget (this);
    changeQ (baseQ + vkSumGeometricOffsets (qKnobs));
}

void VKAmpFilter::addGainControl (SingleValueControl* knob, GainHelperV2 map)
{
    // Gain maps are rebased before they are stored, unlike the frequency and Q maps.
    gainKnobs.push_back ({ knob, map.rebased() });
    knob->addTarget (this);
    updateGainFromControls();
}

void VKAmpFilter::updateFromControls()
{
    updateFreqFromControls();
    updateGainFromControls();
    changeQ (baseQ + vkSumGeometricOffsets (qKnobs));
}

void VKAmpFilter::setSampleRate (float rate)
{
    sampleRate = rate;
    if (filter == nullptr)
        return;

    // The full design below covers any pending request, so the flag is dropped first; the state is
    // then cleared for the new rate.
    designPending.store (false, std::memory_order_release);
    design (rate, true);
    filter->reset();
}

void VKAmpFilter::reset()
{
    if (filter != nullptr)
        filter->reset();
}

void VKAmpFilter::finishTransitions() noexcept
{
    if (filter == nullptr)
        return;
    applyPendingDesign();
    // Ends the design's glide so the new coefficients hold at once rather than over 2048 samples.
    filter->finishGlide();
}

void VKAmpFilter::process (int numSamples, float* samples)
{
    if (filter == nullptr)
        return;
    applyPendingDesign();
    filter->processMono (numSamples, samples);
}

void VKAmpFilter::process (int numSamples, float* const* channels)
{
    if (filter == nullptr)
        return;
    applyPendingDesign();
    filter->process (numSamples, channels);
}

BiquadFilter* VKAmpFilter::readyStereoBiquad() noexcept
{
    // Only shelf and peak kinds hold a BiquadFilter; pass kinds, an empty filter and biquads that
    // are not two-channel yield null.
    if (filter == nullptr || kind < lowShelf || kind > highShelf)
        return nullptr;
    applyPendingDesign();
    auto* biquad = static_cast<BiquadFilter*> (filter.get());
    return biquad->getNumChannels() == 2 ? biquad : nullptr;
}

//==============================================================================
VKAmpCompressorBasic::VKAmpCompressorBasic (float thresholdDb, int thresholdRampLength)
    : threshold (vkDbToGain (thresholdDb), thresholdRampLength)
{
}

void VKAmpCompressorBasic::setThreshold (float db)
{
    // The threshold ramps, in linear gain, over the length given at construction.
    threshold.setTarget (vkDbToGain (db));
}

void VKAmpCompressorBasic::finishTransitions() noexcept
{
    threshold.jumpToTarget();
    inputGain.finishTransitions();
    outputGain.finishTransitions();
    // The base class's transitions finish after this class's own ramps.
    AmpProcessor::finishTransitions();
}

void VKAmpCompressorBasic::setInputGainDb (float db)
{
    inputBaseDb = db;
    inputGain.setTarget (vkDbToGain (db));
}

void VKAmpCompressorBasic::setOutputGainDb (float db)
{
    outputBaseDb = db;
    outputGain.setTarget (vkDbToGain (db));
}

//==============================================================================
VKAmpCompressorWrap::VKAmpCompressorWrap (VKAmpCompressorBasic* m) : model (m) {}

void VKAmpCompressorWrap::addInputGainControl (SingleValueControl* knob, GainHelperV2 map)
{
    inputKnobs.push_back ({ knob, map.rebased() });
    knob->addTarget (this);
    updateInputGain();
}

void VKAmpCompressorWrap::addOutputGainControl (SingleValueControl* knob, GainHelperV2 map)
{
    outputKnobs.push_back ({ knob, map.rebased() });
    knob->addTarget (this);
    updateOutputGain();
}

void VKAmpCompressorWrap::addDriveControl (SingleValueControl* knob, GainHelperV2 map)
{
    driveKnobs.push_back ({ knob, map });
    knob->addTarget (this);
    // The knob sum is passed to setDist on top of drive; the drive field itself stays unchanged.
    model->setDist (model->drive + vkSumLinear (driveKnobs));
}

void VKAmpCompressorWrap::updateInputGain()
{
    // The target is base dB plus the knob sum, converted to linear gain: a base of -6 and knobs at
    // +3 give -3 dB.
    model->getInputGain().setTarget (vkDbToGain (model->getInputBaseDb() + vkSumLinear (inputKnobs)));
}

void VKAmpCompressorWrap::updateOutputGain()
{
    model->getOutputGain().setTarget (vkDbToGain (model->getOutputBaseDb() + vkSumLinear (outputKnobs)));
}

void VKAmpCompressorWrap::updateFromControls()
{
    updateInputGain();
    updateOutputGain();
    model->setDist (model->drive + vkSumLinear (driveKnobs));
}
