/*
 * Keeps one smoothing coefficient derived from a time constant and a sample rate. Each setter
 * stores its input and then recomputes the coefficient from both.
 */
#include "effects/EnvelopeDetectorV1.h"

#include <cmath>

EnvelopeDetectorV1::EnvelopeDetectorV1 (double tcMs, double rate) noexcept
    : sampleRate (rate), tc (tcMs)
{
    update();
}

double EnvelopeDetectorV1::coefficientFor (double ms, double rate) noexcept
{
    // With 1 ms at 44100 Hz: 1 - exp(-2200/44100) ≈ 0.0487.
    return 1.0 - std::exp (-2200.0 / (ms * rate));
}

void EnvelopeDetectorV1::update() noexcept
{
    coeff.store (coefficientFor (tc.load(), sampleRate.load()), std::memory_order_relaxed);
}

void EnvelopeDetectorV1::setTc (double ms) noexcept
{
    tc.store (ms, std::memory_order_relaxed);
    update();
}

void EnvelopeDetectorV1::setSampleRate (double sr) noexcept
{
    sampleRate.store (sr, std::memory_order_relaxed);
    update();
}

void EnvelopeDetectorV1::setTcSamples (int n) noexcept
{
    // The time constant is derived from n: 441 samples at 44100 Hz give 10 ms. The coefficient 1 -
    // exp(-2.2/n) equals coefficientFor(tc, rate), since ms*rate/1000 = n.
    tc.store (static_cast<double> (static_cast<float> (n * 1000)) / sampleRate.load(), std::memory_order_relaxed);
    coeff.store (1.0 - std::exp (-2.2 / n), std::memory_order_relaxed);
}
