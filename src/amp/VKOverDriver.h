#pragma once

#include "amp/VKAmpFilter.h"
#include "amp/VKLKTable.h"
#include "amp/VKPivotPoint.h"
#include "effects/EnvelopeDetectorV1.h"

#include <atomic>
#include <memory>
#include <vector>

// Runs a block on one or two channels through the matching process().
inline void vkRun (AmpProcessor& p, int n, float* const* ch, int numChannels)
{
    if (numChannels == 1)
        p.process (n, ch[0]);
    else
        p.process (n, ch);
}

// Soft-knee saturation from a curve table indexed by the sample's own level; hard limit at the
// threshold from 0 dBFS up.
//
// A new table (from setThreshold) is built on the caller's thread and handed over without a
// lock: the audio thread takes it at its next block and parks the old one, which the control
// side frees on its next change or at destruction. The audio thread never frees memory.
class CMModel : public VKAmpCompressorBasic
{
public:
    static constexpr float minValue_ = 0.001f;

    explicit CMModel (float thresholdDb, float = 0.0f);
    ~CMModel() override;

    void setThreshold (float db) override;
    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;

    bool isActive() const noexcept { return active.load (std::memory_order_acquire); }
    float getThresholdGain() const noexcept { return thresholdGain; }
    const LKTable* getTable() const noexcept { return table.get(); }
    AmpUtilities::PivotPointCollection& getCurve() noexcept { return curve; }

protected:
    // Takes a pending table up; audio thread, start of a block.
    void takePendingTable() noexcept;
    float shapeSample (float x) const noexcept;
    void shapeBlock (float* x, int n) const noexcept;

    AmpUtilities::PivotPointCollection curve { -60.0f, 0.0f, -60.0f, 0.0f, 1.0f, 0.02f };
    std::unique_ptr<LKTable> table;
    std::atomic<LKTable*> pending { nullptr };
    std::atomic<LKTable*> retired { nullptr };
    std::atomic<float> pendingThresholdGain { 1.0f };
    float thresholdGain = 1.0f;
    std::atomic<bool> active { false };
};

// The same table driven by a fast attack/release envelope, then a second-order low-pass.
class CMModelARSmooth : public CMModel
{
public:
    CMModelARSmooth (float thresholdDb, float attackMs, float releaseMs, float cutoffHz, bool = false, float = 0.0f);

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
    void setSampleRate (float rate) override;
    void reset() override;
    VKAmpFilter* getLowPass() noexcept override { return lowPassEnabled ? &lowPass : nullptr; }

    // process() without the low-pass after it (a caller that runs the low-pass itself).
    void shape (int numSamples, float* const* channels, int numChannels) noexcept;

    // shape() in pieces, for a caller that follows several models' envelopes together: the
    // block's start (returns the envelope's coefficients), each channel's envelope state, and
    // the curve at each sample's envelope value.
    PeakAttRelEnvelope::Coefficients beginBlock() noexcept;
    double& envelopeState (int channel) noexcept { return channel == 0 ? envLeft : envRight; }
    void applyEnvelope (float* const* channels, int numChannels, int n, const double* const* env) noexcept;

    // The smoothing low-pass after the curve; amp models attach knobs to its cutoff.
    VKAmpFilter lowPass;

private:
    void shapeWithEnvelope (float* x, int n, const double* env, const LKTable& t) const noexcept;

    double envLeft = 0.0, envRight = 0.0;
    PeakAttRelEnvelope envelope;
    bool lowPassEnabled = true;
    float cutoff;
};

// Hard clipper at plus and minus the ramped threshold.
class CMHKModel : public VKAmpCompressorBasic
{
public:
    explicit CMHKModel (float thresholdDb);

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
    void setSampleRate (float rate) override;
};

// Envelope peak limiter with an optional low-pass.
class CMHKModelARSmooth : public CMHKModel
{
public:
    CMHKModelARSmooth (float thresholdDb, float attackMs, float releaseMs, bool lowPass, float cutoffHz);

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
    void setSampleRate (float rate) override;
    void reset() override;

    bool hasLowPass() const noexcept { return lowPass != nullptr; }
    VKAmpFilter* getLowPass() noexcept override { return lowPass.get(); }

    // process() without the low-pass after it (a caller that runs the low-pass itself).
    void shape (int numSamples, float* const* channels, int numChannels) noexcept;

    // shape() in pieces, as CMModelARSmooth has them.
    PeakAttRelEnvelope::Coefficients beginBlock() noexcept;
    double& envelopeState (int channel) noexcept { return channel == 0 ? envLeft : envRight; }
    void applyEnvelope (float* const* channels, int numChannels, int n, const double* const* env) noexcept;

    // The optional smoothing low-pass; amp models attach knobs to its cutoff.
    std::unique_ptr<VKAmpFilter> lowPass;

private:
    double envLeft = 0.0, envRight = 0.0;
    PeakAttRelEnvelope envelope;
    float cutoff;
};

// Drive gain, then x / (|x|^2.505 + 1)^0.40096232, clamped to +-0.9999.
class RovelModel : public VKAmpCompressorBasic
{
public:
    explicit RovelModel (float dist);

    void setDist (float dist) override;
    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;

    float getDist() const noexcept { return dist.load(); }
    float getDriveGain() const noexcept { return driveGain.load(); }

private:
    std::atomic<float> dist;
    std::atomic<float> driveGain;
};

// x / (|x| + 1)
class ANModel : public AmpProcessor
{
public:
    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
};

// Band-pass bands, one model each, summed.
class MultiBandDist : public AmpProcessor
{
public:
    static constexpr int maxBlock = 512;

    MultiBandDist() = default;

    // The model is not owned.
    void addBandCompressor (VKAmpCompressorBasic* model, float lowHz, float highHz);

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;

    int getNumBands() const noexcept { return (int) models.size(); }
    VKAmpFilter& getBandFilter (int band) noexcept { return *bandFilters[(size_t) band]; }

private:
    // A band whose model is a smoothed curve or limiter: its curve runs alone, and its low-pass
    // with the other bands' in one pass where they are steady.
    struct SmoothedBand
    {
        CMModelARSmooth* curve = nullptr;
        CMHKModelARSmooth* limiter = nullptr;
        VKAmpFilter* lowPass = nullptr;
        Dsp::LowPass6* lowPassDesign = nullptr;
        // A plain hard clip (no envelope): its input gain and clip can share one pass.
        CMHKModel* clip = nullptr;
    };

    void processChunk (int n, float* const* channels, int numChannels);
    // Every band a smoothed curve or limiter: their envelopes followed together, four bands per
    // instruction; false when that cannot run here.
    bool shapeBandsTogether (int n, float* const* const* bandChannels, int numChannels) noexcept;
    // Every band's model on its own buffer; the smoothing low-passes in one pass where they can.
    // Bands marked in `done` already ran their model.
    void runModels (int n, float* const* const* bandChannels, int numChannels, const bool* done);
    // Band k's input gain, and with a plain clip under steady gain and threshold its model in the
    // same pass (true then).
    bool applyInputGain (size_t k, int n, float* const* ch, int numChannels) noexcept;
    // Every band a plain clip with its gains and threshold steady: each band's input gain, clip and
    // output gain and the sum over the bands in one pass (false: nothing done).
    bool clipAndSumBands (int n, float* const* io, float* const* const* bandChannels, int numChannels) noexcept;
    // Band 1's output gain on the sum and the other bands' added, in one pass when every output
    // gain is steady.
    void sumBands (int n, float* const* io, float* const* const* bandChannels, int numChannels);
    // All bands' filters in one pass (band 1 in place, the others into the scratch buffers) when
    // the processor allows it and no band filter glides; false: each band filters on its own.
    bool filterAllBands (int n, float* const* io, int numChannels);

    std::vector<std::unique_ptr<VKAmpFilter>> bandFilters;
    // The band filters' designs, for the one-pass split.
    std::vector<Dsp::BandPass6*> bandDesigns;
    std::vector<VKAmpCompressorBasic*> models;
    std::vector<SmoothedBand> smoothed;
    std::vector<std::vector<float>> scratchLeft, scratchRight;
};
