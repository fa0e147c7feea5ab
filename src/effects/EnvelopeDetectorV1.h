#pragma once

#include <atomic>

// One-pole smoothing coefficients with their time constants. The followers hold no signal: the
// user keeps its own envelope and applies the coefficient per sample. Setters run on the
// parameter thread while the audio thread reads the coefficient, which is one atomic value.
class EnvelopeDetectorV1
{
public:
    explicit EnvelopeDetectorV1 (double tcMs = 1.0, double rate = 44100.0) noexcept;
    virtual ~EnvelopeDetectorV1() = default;

    virtual void setTc (double ms) noexcept;
    virtual double getTc() const noexcept { return tc.load (std::memory_order_relaxed); }
    virtual double getCoeff() const noexcept { return coeff.load (std::memory_order_relaxed); }
    virtual void setTcSamples (int n) noexcept;
    virtual void setSampleRate (double sr) noexcept;
    virtual double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    // tc is the 10-to-90 % rise time: 1 - exp(-2200 / (ms * rate)).
    static double coefficientFor (double ms, double rate) noexcept;

private:
    void update() noexcept;

    std::atomic<double> sampleRate;
    std::atomic<double> tc;
    std::atomic<double> coeff { 1.0 };
};

// Release of a peak follower: decays toward zero.
class PeakRelEnvelope : public EnvelopeDetectorV1
{
public:
    using EnvelopeDetectorV1::EnvelopeDetectorV1;
};

// Slow follower of the compressor's automatic make-up gain.
class AutoGainEnvelope : public EnvelopeDetectorV1
{
public:
    using EnvelopeDetectorV1::EnvelopeDetectorV1;
};

// An attack follower and a release follower set up together.
template <typename Release>
class AttRelPair
{
public:
    virtual ~AttRelPair() = default;

    virtual void setAttack (double ms) noexcept { attack.setTc (ms); }
    virtual void setRelease (double ms) noexcept { release.setTc (ms); }
    virtual void setSampleRate (double sr) noexcept
    {
        attack.setSampleRate (sr);
        release.setSampleRate (sr);
    }

    EnvelopeDetectorV1 attack;
    Release release;
};

class AttRelEnvelopeV1 : public AttRelPair<EnvelopeDetectorV1>
{
public:
    // y = c x + (1 - c) y, c the attack coefficient while x rises above y.
    double follow (double y, double x) const noexcept
    {
        const double c = x > y ? attack.getCoeff() : release.getCoeff();
        return c * x + (1.0 - c) * y;
    }
};

class PeakAttRelEnvelope : public AttRelPair<PeakRelEnvelope>
{
public:
    // Rises toward x with the attack; otherwise decays toward zero without looking at x.
    double follow (double y, double x) const noexcept
    {
        if (x > y)
        {
            const double a = attack.getCoeff();
            return a * x + (1.0 - a) * y;
        }
        return (1.0 - release.getCoeff()) * y;
    }

    // follow() with the coefficients read once for a block: the same values, and no branch for
    // the processor to mispredict on every turn of the waveform.
    struct Coefficients
    {
        double attack, keep, decay;
    };

    Coefficients getCoefficients() const noexcept
    {
        const double a = attack.getCoeff();
        return { a, 1.0 - a, 1.0 - release.getCoeff() };
    }

    static double follow (double y, double x, const Coefficients& c) noexcept
    {
        const double rising = c.attack * x + c.keep * y;
        const double falling = c.decay * y;
        return x > y ? rising : falling;
    }
};
