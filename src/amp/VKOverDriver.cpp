#include "amp/VKOverDriver.h"

#include "amp/BandFilterBank.h"
#include "amp/VKVectorOps.h"

#include <cmath>

namespace
{
// The curve's own points stay inside its range: a threshold outside it would sort before the
// first point or past the end of the table.
float curveThreshold (float db) noexcept { return juce::jlimit (-60.0f, 0.0f, db); }
} // namespace

//==============================================================================
CMModel::CMModel (float thresholdDb, float)
{
    const float t = curveThreshold (thresholdDb);
    curve.addPoint ({ -60.0f, -60.0f });
    curve.addPoint ({ t, t });
    curve.addPoint ({ 0.0f, t });

    // Built from 0 dB up too (as an identity curve), so a model that reads the table whatever
    // its threshold always has one.
    active = thresholdDb < 0.0f;
    table = curve.genLKTable();
    thresholdGain = thresholdDb < 0.0f ? vkDbToGain (thresholdDb) : 1.0f;
    pendingThresholdGain = thresholdGain;
}

CMModel::~CMModel()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
}

void CMModel::setThreshold (float db)
{
    // From 0 dB up the curve becomes the identity and the model passes audio; the table is
    // still replaced, so the smoothed model, which reads it whatever the threshold, stays valid.
    const float t = curveThreshold (db);
    curve.movePoint (1, { t, t }, false);
    curve.movePoint (2, { 0.0f, t }, true);
    auto fresh = curve.genLKTable();

    delete retired.exchange (nullptr, std::memory_order_acq_rel);
    pendingThresholdGain.store (db < 0.0f ? vkDbToGain (db) : 1.0f, std::memory_order_release);
    delete pending.exchange (fresh.release(), std::memory_order_acq_rel);
    active = db < 0.0f;
}

void CMModel::takePendingTable() noexcept
{
    // The parked table must have been freed before another can be parked.
    if (pending.load (std::memory_order_acquire) == nullptr || retired.load (std::memory_order_acquire) != nullptr)
        return;

    if (auto* fresh = pending.exchange (nullptr, std::memory_order_acq_rel))
    {
        retired.store (table.release(), std::memory_order_release);
        table.reset (fresh);
        thresholdGain = pendingThresholdGain.load (std::memory_order_acquire);
    }
}

float CMModel::shapeSample (float x) const noexcept
{
    const float a = std::abs (x);
    if (a >= 1.0f)
        return x > 0.0f ? thresholdGain : -thresholdGain;

    float level = a > 0.0f ? 20.0f * std::log10 (a) : -100.0f;
    if (level < -100.0f)
        level = -100.0f;

    if (level > -60.0f)
        return static_cast<float> (x * table->lookup (level));
    return x;
}

void CMModel::process (int numSamples, float* samples)
{
    takePendingTable();
    if (! active.load (std::memory_order_acquire) || numSamples <= 0)
        return;

    for (int i = 0; i < numSamples; ++i)
        samples[i] = shapeSample (samples[i]);
}

void CMModel::process (int numSamples, float* const* channels)
{
    takePendingTable();
    if (! active.load (std::memory_order_acquire) || numSamples <= 0)
        return;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            channels[c][i] = shapeSample (channels[c][i]);
}

//==============================================================================
CMModelARSmooth::CMModelARSmooth (float thresholdDb, float attackMs, float releaseMs, float cutoffHz, bool, float)
    : CMModel (thresholdDb), cutoff (cutoffHz)
{
    envelope.setAttack (attackMs);
    envelope.setRelease (releaseMs);
    envelope.setSampleRate (44100.0);
    lowPass.createLPF (44100.0f, cutoffHz, 0.0f, 2);
}

float CMModelARSmooth::shapeWithEnvelope (float x, double& e, const PeakAttRelEnvelope::Coefficients& c,
                                          const LKTable& t) const noexcept
{
    e = PeakAttRelEnvelope::follow (e, std::abs (x), c);

    if (e >= 1.0)
        return static_cast<float> (x * (thresholdGain / e));
    if (e > minValue_)
    {
        double level = 20.0 * std::log10 (e);
        if (level < -100.0)
            level = -100.0;
        return static_cast<float> (x * t.lookup (level));
    }
    return x;
}

void CMModelARSmooth::process (int numSamples, float* samples)
{
    takePendingTable();
    const auto c = envelope.getCoefficients();
    const auto& t = *table;
    double e = envLeft;
    for (int i = 0; i < numSamples; ++i)
        samples[i] = shapeWithEnvelope (samples[i], e, c, t);
    envLeft = e;

    if (lowPassEnabled)
        lowPass.process (numSamples, samples);
}

void CMModelARSmooth::process (int numSamples, float* const* channels)
{
    takePendingTable();
    const auto c = envelope.getCoefficients();
    const auto& t = *table;
    double l = envLeft, r = envRight;
    float* left = channels[0];
    float* right = channels[1];
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = shapeWithEnvelope (left[i], l, c, t);
        right[i] = shapeWithEnvelope (right[i], r, c, t);
    }
    envLeft = l;
    envRight = r;

    if (lowPassEnabled)
        lowPass.process (numSamples, channels);
}

void CMModelARSmooth::setSampleRate (float rate)
{
    AmpProcessor::setSampleRate (rate);
    if (lowPassEnabled)
    {
        lowPass.setSampleRate (rate);
        lowPass.reset();
    }
    envelope.setSampleRate (rate);
}

void CMModelARSmooth::reset()
{
    AmpProcessor::reset();
    if (lowPassEnabled)
        lowPass.reset();
    envLeft = envRight = 0.0;
}

//==============================================================================
CMHKModel::CMHKModel (float thresholdDb) : VKAmpCompressorBasic (thresholdDb, 8820) {}

void CMHKModel::process (int numSamples, float* samples)
{
    threshold.update();
    for (int i = 0; i < numSamples; ++i)
    {
        const float t = threshold.getNext();
        samples[i] = juce::jlimit (-t, t, samples[i]);
    }
}

void CMHKModel::process (int numSamples, float* const* channels)
{
    threshold.update();
    for (int i = 0; i < numSamples; ++i)
    {
        const float t = threshold.getNext();
        channels[0][i] = juce::jlimit (-t, t, channels[0][i]);
        channels[1][i] = juce::jlimit (-t, t, channels[1][i]);
    }
}

void CMHKModel::setSampleRate (float rate)
{
    threshold.setRampLength (static_cast<int> (std::floor (0.2 * rate)));
}

//==============================================================================
CMHKModelARSmooth::CMHKModelARSmooth (float thresholdDb, float attackMs, float releaseMs, bool withLowPass, float cutoffHz)
    : CMHKModel (0.0f), cutoff (cutoffHz)
{
    setThreshold (thresholdDb);
    envelope.setAttack (attackMs);
    envelope.setRelease (releaseMs);
    envelope.setSampleRate (44100.0);

    if (withLowPass)
    {
        lowPass = std::make_unique<VKAmpFilter>();
        lowPass->createLPF (44100.0f, cutoffHz, 0.0f, 2);
    }
}

namespace
{
// The limiter's gain for one sample: t / e over the threshold, else the sample as it is.
inline float limitToThreshold (float x, double e, double t) noexcept
{
    const float limited = static_cast<float> (x * (t / e));
    return e > t ? limited : x;
}
} // namespace

void CMHKModelARSmooth::process (int numSamples, float* samples)
{
    threshold.update();
    const auto c = envelope.getCoefficients();
    double e = envLeft;
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = threshold.getNext();
        e = PeakAttRelEnvelope::follow (e, std::abs (samples[i]), c);
        samples[i] = limitToThreshold (samples[i], e, t);
    }
    envLeft = e;

    if (lowPass != nullptr)
        lowPass->process (numSamples, samples);
}

void CMHKModelARSmooth::process (int numSamples, float* const* channels)
{
    threshold.update();
    const auto c = envelope.getCoefficients();
    double l = envLeft, r = envRight;
    float* left = channels[0];
    float* right = channels[1];
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = threshold.getNext();
        l = PeakAttRelEnvelope::follow (l, std::abs (left[i]), c);
        left[i] = limitToThreshold (left[i], l, t);
        r = PeakAttRelEnvelope::follow (r, std::abs (right[i]), c);
        right[i] = limitToThreshold (right[i], r, t);
    }
    envLeft = l;
    envRight = r;

    if (lowPass != nullptr)
        lowPass->process (numSamples, channels);
}

void CMHKModelARSmooth::setSampleRate (float rate)
{
    CMHKModel::setSampleRate (rate);
    if (lowPass != nullptr)
    {
        lowPass->setSampleRate (rate);
        lowPass->reset();
    }
    envelope.setSampleRate (rate);
}

void CMHKModelARSmooth::reset()
{
    AmpProcessor::reset();
    if (lowPass != nullptr)
        lowPass->reset();
    envLeft = envRight = 0.0;
}

//==============================================================================
RovelModel::RovelModel (float d) : dist (d), driveGain (0.0f)
{
    setDist (d);
}

void RovelModel::setDist (float d)
{
    dist = d;
    driveGain = std::pow (1.035395f, 150.0f * d) * 0.988592f;
}

namespace
{
void rovelShape (float* x, int n, float drive) noexcept
{
    VKVectorOps::scale (x, drive, n);
    for (int i = 0; i < n; ++i)
    {
        const float y = x[i] / std::pow (std::pow (std::abs (x[i]), 2.505f) + 1.0f, 0.40096232f);
        x[i] = std::abs (y) > 0.9999f ? (y > 0.0f ? 0.9999f : -0.9999f) : y;
    }
}
} // namespace

void RovelModel::process (int numSamples, float* samples)
{
    rovelShape (samples, numSamples, driveGain.load (std::memory_order_relaxed));
}

void RovelModel::process (int numSamples, float* const* channels)
{
    const float g = driveGain.load (std::memory_order_relaxed);
    rovelShape (channels[0], numSamples, g);
    rovelShape (channels[1], numSamples, g);
}

//==============================================================================
void ANModel::process (int numSamples, float* samples)
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = samples[i] / (std::abs (samples[i]) + 1.0f);
}

void ANModel::process (int numSamples, float* const* channels)
{
    process (numSamples, channels[0]);
    process (numSamples, channels[1]);
}

//==============================================================================
void MultiBandDist::addBandCompressor (VKAmpCompressorBasic* model, float lowHz, float highHz)
{
    models.push_back (model);
    if (models.size() > 1)
    {
        scratchLeft.emplace_back ((size_t) maxBlock, 0.0f);
        scratchRight.emplace_back ((size_t) maxBlock, 0.0f);
    }

    auto filter = std::make_unique<VKAmpFilter>();
    filter->createBPF (44100.0f, lowHz, highHz, 6);
    addSubProcessor (filter.get());
    addSubProcessor (model);
    auto* designed = dynamic_cast<VKAmpDesignedFilter*> (filter->getFilter());
    bandDesigns.push_back (designed != nullptr ? dynamic_cast<Dsp::BandPass6*> (&designed->getDesign()) : nullptr);
    bandFilters.push_back (std::move (filter));
}

bool MultiBandDist::filterAllBands (int n, float* const* io, int numChannels)
{
    const size_t bands = models.size();
    if (bands < 2 || bands > 4 || ! BandFilterBank::isAvailable())
        return false;

    int numStages = -1;
    for (size_t k = 0; k < bands; ++k)
    {
        bandFilters[k]->applyPendingDesign();
        auto* design = bandDesigns[k];
        if (design == nullptr || ! design->isSteady())
            return false;
        const int stages = design->getCurrentDesign().getNumStages();
        if (numStages >= 0 && stages != numStages)
            return false;
        numStages = stages;
    }
    if (numStages < 1)
        return false;

    BandFilterBank::Lane lanes[8];
    int numLanes = 0;
    for (size_t k = 0; k < bands; ++k)
        for (int c = 0; c < numChannels; ++c)
        {
            auto& state = bandDesigns[k]->getState (c);
            auto& lane = lanes[numLanes++];
            lane.design = &bandDesigns[k]->getCurrentDesign();
            lane.state = state.stages;
            lane.offset = &state.offset;
            lane.input = io[c];
            lane.output = k == 0 ? io[c] : (c == 0 ? scratchLeft[k - 1].data() : scratchRight[k - 1].data());
        }
    BandFilterBank::process (lanes, numLanes, numStages, n);
    return true;
}

void MultiBandDist::processChunk (int n, float* const* io, int numChannels)
{
    const size_t bands = models.size();
    const bool split = filterAllBands (n, io, numChannels);

    if (! split)
        for (size_t k = 1; k < bands; ++k)
        {
            VKVectorOps::copy (scratchLeft[k - 1].data(), io[0], n);
            if (numChannels > 1)
                VKVectorOps::copy (scratchRight[k - 1].data(), io[1], n);
        }

    auto run = [numChannels] (AmpProcessor& p, int count, float* const* ch) {
        if (numChannels == 1)
            p.process (count, ch[0]);
        else
            p.process (count, ch);
    };

    if (bands > 1 && ! split)
        run (*bandFilters[0], n, io);
    run (models[0]->getInputGain(), n, io);
    run (*models[0], n, io);
    run (models[0]->getOutputGain(), n, io);

    for (size_t k = 1; k < bands; ++k)
    {
        float* band[] = { scratchLeft[k - 1].data(), scratchRight[k - 1].data() };
        auto& model = *models[k];
        if (! split)
            run (*bandFilters[k], n, band);
        run (model.getInputGain(), n, band);
        run (model, n, band);

        auto& out = model.getOutputGain();
        out.update();
        if (out.isRamping())
        {
            run (out, n, band);
            for (int c = 0; c < numChannels; ++c)
                VKVectorOps::add (io[c], band[c], n);
        }
        else
        {
            const float g = out.getActiveTarget();
            for (int c = 0; c < numChannels; ++c)
            {
                if (g == 1.0f)
                    VKVectorOps::add (io[c], band[c], n);
                else
                    VKVectorOps::addScaled (io[c], band[c], g, n);
            }
        }
    }
}

void MultiBandDist::process (int numSamples, float* samples)
{
    if (models.empty())
        return;

    // Scratch buffers hold 512 samples; longer blocks go through in chunks.
    for (int offset = 0; offset < numSamples; offset += maxBlock)
    {
        float* ch[] = { samples + offset };
        processChunk (std::min (maxBlock, numSamples - offset), ch, 1);
    }
}

void MultiBandDist::process (int numSamples, float* const* channels)
{
    if (models.empty())
        return;

    for (int offset = 0; offset < numSamples; offset += maxBlock)
    {
        float* ch[] = { channels[0] + offset, channels[1] + offset };
        processChunk (std::min (maxBlock, numSamples - offset), ch, 2);
    }
}
