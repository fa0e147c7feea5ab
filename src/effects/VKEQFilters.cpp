/*
 * Adapts Dsp filter designs to the equaliser's band-filter interface: parameters are set by id on
 * the design, magnitude responses are read back from it, and each prepare starts from the design's
 * defaults. The constants hold the equaliser's range as log10 of 20 Hz and 20 kHz, and its list of
 * cut slopes.
 */
#include "effects/VKEQFilters.h"

#include <cmath>

const float EQParamsRange::minFreqInLog10 = std::log10 (20.0f);
const float EQParamsRange::maxFreqInLog10 = std::log10 (20000.0f);
const std::vector<int> EQParamsRange::lhpfilterGains_ { 6, 12, 18, 24, 30, 36 };

namespace
{
// Passed to the constructor of every design made in this file.
constexpr int transition = 2048;
} // namespace

MITFilter::MITFilter (std::unique_ptr<Dsp::Filter> d) : RBJFilter (2), design (std::move (d)) {}

void MITFilter::setParameters (std::initializer_list<std::pair<int, double>> values)
{
    // Starts from the design's current values, so only the given ids change; an id the design does
    // not have is skipped.
    auto p = design->getParams();
    for (const auto& [id, v] : values)
    {
        const int index = design->findParamIndex (id);
        if (index >= 0)
            p[index] = v;
    }
    design->applyParams (p);
}

void MITFilter::calculateMagnitudeResponse (const std::vector<float>& omegas, std::vector<float>& magnitudesDb)
{
    magnitudesDb.resize (omegas.size());
    for (size_t i = 0; i < omegas.size(); ++i)
    {
        // 0.15915494 is 1/(2π): the angle in radians per sample becomes cycles per sample, the
        // same division magnitudeResponse makes.
        const double m = std::abs (design->response ((double) omegas[i] * 0.15915494));
        // Zero magnitude and anything under -100 dB read as -100 dB: a magnitude of 1e-6 gives
        // -120 dB, stored as -100.
        const double db = m > 0.0 ? 20.0 * std::log10 (m) : -100.0;
        magnitudesDb[i] = (float) (db > -100.0 ? db : -100.0);
    }
}

float MITFilter::magnitudeResponse (float omega)
{
    return (float) std::abs (design->response ((double) omega / (2.0 * 3.14159265358979323846)));
}

namespace
{
// Every parameter at its default, then the ones given: a fresh set per preparation.
void prepareFresh (Dsp::Filter& d, std::initializer_list<std::pair<int, double>> values)
{
    // Defaults first, so nothing set by an earlier prepare or setParameters call survives.
    auto p = d.getDefaultParams();
    for (const auto& [id, v] : values)
    {
        const int index = d.findParamIndex (id);
        if (index >= 0)
            p[index] = v;
    }
    d.applyParams (p);
}
} // namespace

LowPassFilter::LowPassFilter() : LHPassFilter (std::make_unique<Dsp::LowPass6> (transition)) {}

void LowPassFilter::prepare (float sampleRate, float frequency, int order, float q)
{
    juce::ignoreUnused (convertQ (q)); // the design has no Q
    // The cut frequency never goes below 50 Hz.
    prepareFresh (*design, { { Dsp::idSampleRate, sampleRate }, { Dsp::idFrequency, std::max (frequency, 50.0f) },
                             { Dsp::idOrder, (double) order } });
}

HighPassFilter::HighPassFilter() : LHPassFilter (std::make_unique<Dsp::HighPass6> (transition)) {}

void HighPassFilter::prepare (float sampleRate, float frequency, int order, float q)
{
    juce::ignoreUnused (convertQ (q));
    // The cut frequency is capped 100 Hz below half the rate: at 44100 Hz the limit is 21950 Hz.
    const float limit = (float) ((double) sampleRate * 0.5 - 100.0);
    prepareFresh (*design, { { Dsp::idSampleRate, sampleRate }, { Dsp::idFrequency, limit <= frequency ? limit : frequency },
                             { Dsp::idOrder, (double) order } });
}

BandPassFilter::BandPassFilter() : MITFilter (std::make_unique<Dsp::BandPass6> (transition)) {}

void BandPassFilter::prepare (float sampleRate, float centre, float bandwidth, int order)
{
    prepareFresh (*design, { { Dsp::idOrder, (double) order }, { Dsp::idSampleRate, sampleRate },
                             { Dsp::idFrequency, centre }, { Dsp::idBandwidthHz, bandwidth } });
}
