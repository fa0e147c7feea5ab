#pragma once

#include "amp/DspFilter.h"
#include "amp/VKRBJBiquad.h"

#include <memory>
#include <vector>

// The equaliser's shared frequency range and cut slopes.
struct EQParamsRange
{
    static const float minFreqInLog10;
    static const float maxFreqInLog10;
    static const std::vector<int> lhpfilterGains_;
};

// A Butterworth design behind the band-filter interface; new parameters glide over 2048 samples.
class MITFilter : public RBJFilter
{
public:
    explicit MITFilter (std::unique_ptr<Dsp::Filter> design);

    void process (int numSamples, float* const* channels) override { design->process (numSamples, channels); }
    void processMono (int numSamples, float* samples) override { design->processMono (numSamples, samples); }
    void process (int, const float*, float*, int) override {}
    void calculateMagnitudeResponse (const std::vector<float>& omegas, std::vector<float>& magnitudesDb) override;
    float magnitudeResponse (float omega) override;
    void reset() override { design->reset(); }
    void finishGlide() noexcept override { design->endTransition(); }

    // Sets some of the design's parameters by id, keeping the others.
    void setParameters (std::initializer_list<std::pair<int, double>> values);
    Dsp::Filter& getDesign() noexcept { return *design; }

protected:
    std::unique_ptr<Dsp::Filter> design;
};

class LHPassFilter : public MITFilter
{
public:
    using MITFilter::MITFilter;
    virtual void prepare (float sampleRate, float frequency, int order, float q) = 0;
};

class LowPassFilter : public LHPassFilter
{
public:
    LowPassFilter();
    void prepare (float sampleRate, float frequency, int order, float q) override;
};

class HighPassFilter : public LHPassFilter
{
public:
    HighPassFilter();
    void prepare (float sampleRate, float frequency, int order, float q) override;
};

class BandPassFilter : public MITFilter
{
public:
    BandPassFilter();
    void prepare (float sampleRate, float centre, float bandwidth, int order);
};

// Runs a list of band filters in series; the list is read at every call.
class SwitchableFilters : public SwitchableFilter
{
public:
    explicit SwitchableFilters (const std::vector<RBJFilter*>* list_) : list (list_) {}

    void process (int numSamples, float* const* channels) override
    {
        for (auto* f : *list)
            f->process (numSamples, channels);
    }
    void processMono (int numSamples, float* samples) override
    {
        for (auto* f : *list)
            f->processMono (numSamples, samples);
    }

private:
    const std::vector<RBJFilter*>* list;
};
