/*
 * Builds Butterworth filters as cascades of second-order stages. An analog low-pass prototype is
 * designed with its first pole pair moved by the resonance control, then mapped pole by pole into
 * the z-plane by a low-, high- or band-pass transform. The result becomes stage coefficients whose
 * gain is normalised at one frequency. The same cascades then filter audio in place, one or two
 * channels per pass, with the stage count fixed at compile time so coefficients and state stay in
 * locals for the block. setup() must run before processing, and the caller owns each channel's
 * offset and delay state; a Laguerre root finder for complex polynomials sits alongside.
 */
#include "amp/Butterworth.h"

#include "amp/CompileTimeCount.h"
#include "amp/StagePipeline.h"
#include "amp/StereoDouble.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Dsp
{
namespace
{
constexpr double pi = 3.1415926535897932384626433832795028841971;
constexpr double doubleLn2 = 0.69314718055994530941723212145818;
constexpr double threePi4 = 2.356194490192345;
constexpr double ninePi40 = 0.7068583470577035;

// Orders beyond a design's storage (or below 1) would overrun it; they design the nearest order.
int clampOrder (int order, int maxOrder) noexcept
{
    return std::clamp (order, 1, maxOrder);
}
} // namespace

const complex_t& infinity() noexcept
{
    // One shared value with real part +∞. Layouts use it as a zero at infinity, and isInfinite()
    // recognises it by either part being infinite.
    static const complex_t inf (std::numeric_limits<double>::infinity(), 0.0);
    return inf;
}

bool isInfinite (const complex_t& c) noexcept
{
    return std::isinf (c.real()) || std::isinf (c.imag());
}

//==============================================================================
void LayoutBase::add (const complex_t& pole, const complex_t& zero) noexcept
{
    // A full layout drops the pole silently, so a design that overflows its storage ends up with
    // fewer poles.
    if (numPoles + 1 > maxPoles)
        return;

    // The pole goes into the pair at index numPoles / 2 with the second slot zeroed, which
    // isSinglePole() then reports as a first-order entry.
    auto& p = pairs[numPoles / 2];
    p.poles[0] = pole;
    p.zeros[0] = zero;
    p.poles[1] = 0.0;
    p.zeros[1] = 0.0;
    ++numPoles;
}

void LayoutBase::addPoleZeroConjugatePairs (const complex_t& pole, const complex_t& zero) noexcept
{
    // Poles and zeros are stored with their conjugates, so the stage built from them has real
    // coefficients. For example, pole -1 + j gives -1 ± j.
    PoleZeroPair p;
    p.poles[0] = pole;
    p.poles[1] = std::conj (pole);
    p.zeros[0] = zero;
    p.zeros[1] = std::conj (zero);
    add (p);
}

void LayoutBase::add (const PoleZeroPair& pair) noexcept
{
    // Pairs start on an even pole index; a single pole may only be the last entry.
    if (numPoles % 2 != 0 || numPoles + 2 > maxPoles)
        return;

    pairs[numPoles / 2] = pair;
    numPoles += 2;
}

//==============================================================================
void Cascade::setLayout (const LayoutBase& layout) noexcept
{
    // Stages are pole pairs rounded up and capped at maxStages: 5 poles give 3 stages, the last of
    // them first-order.
    numStages = std::min ((layout.getNumPoles() + 1) / 2, maxStages);

    for (int i = 0; i < numStages; ++i)
    {
        const auto& pair = layout[i];
        auto& st = stages[i];
        st.a0 = 1.0;

        if (pair.isSinglePole())
        {
            // First order: the denominator 1 - p z^-1 gives a1 = -p. The numerator b0 + b1 z^-1
            // has b0 = -zero and b1 = 1, so a zero at -1 gives 1 + z^-1.
            st.a1 = -pair.poles[0].real();
            st.a2 = 0.0;
            st.b0 = -pair.zeros[0].real();
            st.b1 = 1.0;
            st.b2 = 0.0;
            continue;
        }

        const auto& p1 = pair.poles[0];
        const auto& p2 = pair.poles[1];
        // A complex pole implies its conjugate partner: (1 - p z^-1)(1 - p* z^-1) = 1 - 2 Re(p)
        // z^-1 + |p|^2 z^-2, with std::norm giving |p|^2. Two real poles are multiplied out
        // directly.
        if (p1.imag() != 0.0)
        {
            st.a1 = -2.0 * p1.real();
            st.a2 = std::norm (p1);
        }
        else
        {
            st.a1 = -(p1.real() + p2.real());
            st.a2 = p1.real() * p2.real();
        }

        const auto& z1 = pair.zeros[0];
        const auto& z2 = pair.zeros[1];
        st.b0 = 1.0;
        if (z1.imag() != 0.0)
        {
            st.b1 = -2.0 * z1.real();
            st.b2 = isInfinite (z1) ? std::numeric_limits<double>::infinity() : std::norm (z1);
        }
        else
        {
            st.b1 = -(z1.real() + z2.real());
            st.b2 = z1.real() * z2.real();
        }
    }

    // Unity gain at the normalisation frequency, spread evenly over the stages.
    stageGain = 1.0;
    if (numStages == 0)
        return;

    // response() takes cycles per sample, hence normalW / 2π. Example: with two stages, |H| = 0.25
    // at normalW and normalGain 1, scale is 4 and stageGain is 2 on each stage's numerator.
    const double scale = layout.normalGain / std::abs (response (layout.normalW / (2.0 * pi)));
    stageGain = std::pow (scale, 1.0 / numStages);

    for (int i = 0; i < numStages; ++i)
    {
        stages[i].b0 *= stageGain;
        stages[i].b1 *= stageGain;
        stages[i].b2 *= stageGain;
    }
}

namespace
{
// The cascade with its stage count fixed at compile time: coefficients and state live in
// registers for the block. The arithmetic is processSample()'s, term for term.
template <int N, typename Sample>
void runCascadeMono (const Stage* st, int numSamples, Sample* x, double& offset, DirectFormII* state) noexcept
{
    // N + 1 keeps the arrays non-empty when N is 0, where a zero-length array would not compile.
    double a1[N + 1], a2[N + 1], b0[N + 1], b1[N + 1], b2[N + 1], d1[N + 1], d2[N + 1];
    for (int s = 0; s < N; ++s)
    {
        a1[s] = st[s].a1; a2[s] = st[s].a2;
        b0[s] = st[s].b0; b1[s] = st[s].b1; b2[s] = st[s].b2;
        d1[s] = state[s].d1; d2[s] = state[s].d2;
    }

    // The offset flips sign before every sample and is added to it, so a ±offset alternation
    // enters the cascade. The last sign is written back so the next block continues the
    // alternation.
    double off = offset;
    const auto input = [&] (int i) noexcept
    {
        off = -off;
        return static_cast<double> (x[i]) + off;
    };
    const auto stage = [&] (int s, double in) noexcept
    {
        // Direct form II: w is the input less the fed-back delays, and y is the numerator applied
        // to w and the delays. d1 takes the newest w and d2 the one before.
        const double w = in - a1[s] * d1[s] - a2[s] * d2[s];
        const double y = b0[s] * w + b1[s] * d1[s] + b2[s] * d2[s];
        d2[s] = d1[s];
        d1[s] = w;
        return y;
    };
    const auto output = [&] (int i, double y) noexcept { x[i] = static_cast<Sample> (y); };

    // Stages two samples apart: each stage's input is ready when it runs (the stereo form below
    // keeps one apart, its twice as many values fitting the registers better).
    if constexpr (N >= 2)
        runStagesPipelined<N, double, 2> (numSamples, input, stage, output);
    else
        for (int i = 0; i < numSamples; ++i)
            output (i, N == 1 ? stage (0, input (i)) : input (i));

    // State returns to the caller's arrays only here, after the whole block, so the next call
    // resumes exactly where this one stopped.
    offset = off;
    for (int s = 0; s < N; ++s)
    {
        state[s].d1 = d1[s];
        state[s].d2 = d2[s];
    }
}

template <int N>
void runCascadeStereo (const Stage* st, int numSamples, float* left, float* right, double& offsetLeft,
                       DirectFormII* stateLeft, double& offsetRight, DirectFormII* stateRight) noexcept
{
    using namespace StereoDouble;
    // Each Pair holds the left value and the right. The coefficients are the same in both halves
    // because one design drives both channels, while delays and offsets are kept per channel.
    Pair a1[N + 1], a2[N + 1], b0[N + 1], b1[N + 1], b2[N + 1], d1[N + 1], d2[N + 1];
    for (int s = 0; s < N; ++s)
    {
        a1[s] = splat (st[s].a1); a2[s] = splat (st[s].a2);
        b0[s] = splat (st[s].b0); b1[s] = splat (st[s].b1); b2[s] = splat (st[s].b2);
        d1[s] = make (stateLeft[s].d1, stateRight[s].d1);
        d2[s] = make (stateLeft[s].d2, stateRight[s].d2);
    }

    Pair off = make (offsetLeft, offsetRight);
    const auto input = [&] (int i) noexcept
    {
        off = neg (off);
        return add (make ((double) left[i], (double) right[i]), off);
    };
    const auto stage = [&] (int s, Pair in) noexcept
    {
        const Pair w = sub (sub (in, mul (a1[s], d1[s])), mul (a2[s], d2[s]));
        const Pair y = add (add (mul (b0[s], w), mul (b1[s], d1[s])), mul (b2[s], d2[s]));
        d2[s] = d1[s];
        d1[s] = w;
        return y;
    };
    const auto output = [&] (int i, Pair y) noexcept { toFloats (y, left[i], right[i]); };

    if constexpr (N >= 2)
        runStagesPipelined<N, Pair> (numSamples, input, stage, output);
    else
        for (int i = 0; i < numSamples; ++i)
            output (i, N == 1 ? stage (0, input (i)) : input (i));

    offsetLeft = StereoDouble::left (off);
    offsetRight = StereoDouble::right (off);
    for (int s = 0; s < N; ++s)
    {
        stateLeft[s].d1 = StereoDouble::left (d1[s]);
        stateLeft[s].d2 = StereoDouble::left (d2[s]);
        stateRight[s].d1 = StereoDouble::right (d1[s]);
        stateRight[s].d2 = StereoDouble::right (d2[s]);
    }
}

} // namespace

void Cascade::process (int numSamples, float* samples, double& offset, DirectFormII* state) const noexcept
{
    // The runtime stage count, 0 to 6, selects the runner instantiated with that N; the overloads
    // below do the same.
    withCompileTimeCount<0, 6> (numStages, [&] (auto n) { runCascadeMono<decltype (n)::value> (stages, numSamples, samples, offset, state); });
}

void Cascade::process (int numSamples, double* samples, double& offset, DirectFormII* state) const noexcept
{
    withCompileTimeCount<0, 6> (numStages, [&] (auto n) { runCascadeMono<decltype (n)::value> (stages, numSamples, samples, offset, state); });
}

void Cascade::processStereo (int numSamples, float* left, float* right, double& offsetLeft, DirectFormII* stateLeft,
                             double& offsetRight, DirectFormII* stateRight) const noexcept
{
    withCompileTimeCount<0, 6> (numStages, [&] (auto n) {
        runCascadeStereo<decltype (n)::value> (stages, numSamples, left, right, offsetLeft, stateLeft, offsetRight, stateRight);
    });
}

complex_t Cascade::response (double normalizedFrequency) const noexcept
{
    // The product of numerator over denominator polynomials at z^-1 = e^{-jw}. For example,
    // normalizedFrequency 0.5 gives w = π and z^-1 = -1, the response at Nyquist.
    const double w = 2.0 * pi * normalizedFrequency;
    const complex_t czn1 = std::polar (1.0, -w);
    const complex_t czn2 = std::polar (1.0, -2.0 * w);
    complex_t ch (1.0), cbot (1.0);

    for (int i = 0; i < numStages; ++i)
    {
        const auto& st = stages[i];
        ch *= st.b0 + st.b1 * czn1 + st.b2 * czn2;
        cbot *= 1.0 + st.a1 * czn1 + st.a2 * czn2;
    }
    return ch / cbot;
}

//==============================================================================
namespace Butterworth
{
void AnalogLowPass::design (int order, double q) noexcept
{
    // reset() clears only the pole count. normalW keeps its default 0, so the low pass normalises
    // at DC and the high pass, via π - normalW, at Nyquist.
    reset();

    if (order == 1)
    {
        add (-1.0, infinity());
        return;
    }

    // pi4 is π/4. At q = 1 the first pair is -1 ± j. A q above 1 moves its real part toward 0,
    // nearer the jω axis; a q below 1 keeps the real part at -1 and shrinks the imaginary part.
    const double pi4 = pi - threePi4;
    complex_t pole;
    if (q >= 1.0)
    {
        const double x = pi4 + (q - 1.0) / 39.0 * ninePi40;
        pole = complex_t (-1.0 / std::tan (x), 1.0);
    }
    else
    {
        const double x = pi4 - (1.0 / q - 1.0) / 49.0 * ninePi40;
        pole = complex_t (-1.0, std::tan (x));
    }
    addPoleZeroConjugatePairs (pole, infinity());

    // The remaining pairs sit on the circle of radius √2. Order 5 gives the q pair, the pair for k
    // = 1 and, below, a real pole at -1: five poles in all.
    for (int k = 1; k <= order / 2 - 1; ++k)
    {
        const double theta = pi / 2.0 + (2 * k + 1) * pi / (2.0 * order);
        addPoleZeroConjugatePairs (std::polar (std::sqrt (2.0), theta), infinity());
    }

    if (order % 2 == 1)
        add (-1.0, infinity());
}

std::vector<PoleZeroPair> PoleFilterBase2::getPoleZeros() const
{
    // One entry per stage, a trailing single pole included; building the vector allocates.
    std::vector<PoleZeroPair> result;
    const int numPairs = (digitalProto.getNumPoles() + 1) / 2;
    for (int i = 0; i < numPairs; ++i)
        result.push_back (digitalProto[i]);
    return result;
}

namespace
{
// Bilinear transform of every analog pair into the digital layout.
template <typename Map>
void transformPairs (const LayoutBase& analog, LayoutBase& digital, Map map)
{
    // Only the first pole and zero of a two-pole entry are mapped, and the second is rebuilt as
    // its conjugate. This matches design(), whose two-pole entries are all conjugate pairs.
    digital.reset();
    const int numPairs = (analog.getNumPoles() + 1) / 2;

    for (int i = 0; i < numPairs; ++i)
    {
        const auto& pair = analog[i];
        if (pair.isSinglePole())
            digital.add (map (pair.poles[0]), map (pair.zeros[0]));
        else
            digital.addPoleZeroConjugatePairs (map (pair.poles[0]), map (pair.zeros[0]));
    }
}
} // namespace

void LowPassBase::setup (int order, double sampleRate, double cutoffFrequency, double q) noexcept
{
    analogProto.design (clampOrder (order, analogProto.getMaxPoles()), q);

    // Bilinear map z = (1 + t·s) / (1 - t·s), with t = tan(π fc / fs). Example: fc = fs / 4 gives
    // t = 1, so the real pole -1 lands at z = 0, while zeros at infinity land at -1, Nyquist.
    const double t = std::tan (pi * cutoffFrequency / sampleRate);
    transformPairs (analogProto, digitalProto, [t] (const complex_t& c) -> complex_t {
        if (isInfinite (c))
            return -1.0;
        return (1.0 + t * c) / (1.0 - t * c);
    });

    digitalProto.normalW = analogProto.normalW;
    digitalProto.normalGain = analogProto.normalGain;
    setLayout (digitalProto);
}

void HighPassBase::setup (int order, double sampleRate, double cutoffFrequency, double q) noexcept
{
    analogProto.design (clampOrder (order, analogProto.getMaxPoles()), q);

    // e = cot(π fc / fs) and the sign flip turn the prototype into a high pass. fc = fs / 4 again
    // puts pole -1 at z = 0, zeros at infinity go to z = 1 (DC), and the normalisation moves to π.
    const double e = 1.0 / std::tan (pi * cutoffFrequency / sampleRate);
    transformPairs (analogProto, digitalProto, [e] (const complex_t& c) -> complex_t {
        if (isInfinite (c))
            return 1.0;
        return -(1.0 + e * c) / (1.0 - e * c);
    });

    digitalProto.normalW = pi - analogProto.normalW;
    digitalProto.normalGain = analogProto.normalGain;
    setLayout (digitalProto);
}

void BandPassBase::setup (int order, double sampleRate, double centerFrequency, double widthFrequency) noexcept
{
    // The prototype runs at a fixed q of 0.7071; the band's shape comes from its edges. Example at
    // 48 kHz with centre 1000 Hz and width 500 Hz: the edges are 750 and 1250 Hz, i.e.
    // 2π·750/48000 and 2π·1250/48000 rad.
    analogProto.design (clampOrder (order, analogProto.getMaxPoles()), 0.7071);

    const double wc = 2.0 * pi * centerFrequency / sampleRate;
    const double ww = 2.0 * pi * widthFrequency / sampleRate;
    double w1 = wc - ww / 2.0;
    double w2 = wc + ww / 2.0;
    // Edges are clamped 1e-8 inside 0 and π, so a band reaching past DC or Nyquist is cut off
    // there.
    if (w1 < 1e-8)
        w1 = 1e-8;
    if (w2 > pi - 1e-8)
        w2 = pi - 1e-8;

    const BandPassTransform bpt (w1, w2);
    digitalProto.reset();
    const int numPairs = (analogProto.getNumPoles() + 1) / 2;

    for (int i = 0; i < numPairs; ++i)
    {
        const auto& pair = analogProto[i];
        const auto p = bpt.transform (pair.poles[0]);
        const auto z = bpt.transform (pair.zeros[0]);

        // Each analog pole gives two digital ones. A first-order entry becomes one two-pole entry
        // holding both results, which are not conjugates of each other. A conjugate pair becomes
        // two conjugate pairs, so order 3 yields 6 poles and 3 stages.
        if (pair.isSinglePole())
        {
            PoleZeroPair pz;
            pz.poles[0] = p.first;
            pz.poles[1] = p.second;
            pz.zeros[0] = z.first;
            pz.zeros[1] = z.second;
            digitalProto.add (pz);
        }
        else
        {
            digitalProto.addPoleZeroConjugatePairs (p.first, z.first);
            digitalProto.addPoleZeroConjugatePairs (p.second, z.second);
        }
    }

    const double wn = analogProto.normalW;
    // Normalises at the band's centre, found in the tangent domain. With wn = 0 this is
    // 2·atan(√(tan(w1/2)·tan(w2/2))).
    digitalProto.normalW = 2.0 * std::atan (std::sqrt (std::tan ((w1 + wn) * 0.5) * std::tan ((w2 + wn) * 0.5)));
    digitalProto.normalGain = analogProto.normalGain;
    setLayout (digitalProto);
}
} // namespace Butterworth

//==============================================================================
BandPassTransform::BandPassTransform (double w1, double w2) noexcept
{
    // a and b depend only on the band edges; their squares and products are kept for transform().
    a = std::cos ((w2 + w1) * 0.5) / std::cos ((w2 - w1) * 0.5);
    b = 1.0 / std::tan ((w2 - w1) * 0.5);
    a2 = a * a;
    b2 = b * b;
    ab = a * b;
    ab_2 = 2.0 * ab;
}

std::pair<complex_t, complex_t> BandPassTransform::transform (complex_t c) const noexcept
{
    // A zero at infinity becomes a zero at z = -1 and one at z = 1.
    if (isInfinite (c))
        return { complex_t (-1.0), complex_t (1.0) };

    // After a unit bilinear step, v is built Horner-style as the square root of a quadratic in c.
    // The two results are (2ab(c + 1) ∓ v) / d, the sign of the root choosing between them.
    c = (1.0 + c) / (1.0 - c);

    complex_t v = 0.0;
    v = v + 4.0 * (b2 * (a2 - 1.0) + 1.0);
    v = v * c;
    v = v + 8.0 * (b2 * (a2 - 1.0) - 1.0);
    v = v * c;
    v = v + 4.0 * (b2 * (a2 - 1.0) + 1.0);
    v = std::sqrt (v);

    complex_t u = -v;
    u = u + ab_2 * c;
    u = u + ab_2;

    v = v + ab_2 * c;
    v = v + ab_2;

    complex_t d = 0.0;
    d = d + 2.0 * (b - 1.0) * c;
    d = d + 2.0 * (1.0 + b);

    return { u / d, v / d };
}

//==============================================================================
void RootFinderBase::laguerre (int m, const complex_t* a, complex_t& x, int& its)
{
    // m is the degree, and a holds m + 1 coefficients with a[m] leading.
    constexpr int maxIterations = 80;
    constexpr double eps = std::numeric_limits<double>::epsilon();
    static const double frac[] = { 0.0, 0.5, 0.25, 0.75, 0.13, 0.38, 0.62, 0.88, 1.0 };

    for (int iter = 1; iter <= maxIterations; ++iter)
    {
        its = iter;
        complex_t b = a[m], d = 0.0, f = 0.0;
        double err = std::abs (b);
        const double abx = std::abs (x);

        // One Horner pass gives b = P(x), d = P'(x) and f = P''(x)/2, with err accumulating a
        // bound on the rounding in b.
        for (int j = m - 1; j >= 0; --j)
        {
            f = x * f + d;
            d = x * d + b;
            b = x * b + a[j];
            err = std::abs (b) + abx * err;
        }

        err *= eps;
        // Converged when |P(x)| lies within the rounding bound of 0.
        if (std::abs (b) <= err)
            return;

        const complex_t g = d / b;
        const complex_t g2 = g * g;
        const complex_t h = g2 - 2.0 * f / b;
        const complex_t sq = std::sqrt (double (m - 1) * (double (m) * h - g2));
        complex_t gp = g + sq;
        const complex_t gm = g - sq;
        const double abp = std::abs (gp);
        const double abm = std::abs (gm);
        // The larger of g ± sq is used as the denominator, giving the smaller step. If both are 0,
        // the step has length 1 + |x| in a direction that turns with iter.
        if (abp < abm)
            gp = gm;

        const complex_t dx = std::max (abp, abm) > 0.0 ? double (m) / gp
                                                       : std::polar (1.0 + abx, double (iter));
        const complex_t x1 = x - dx;
        // A step too small to change x ends the search with x as the root.
        if (x == x1)
            return;

        // Every tenth iteration takes only a fraction of the step: frac[1] = 0.5 at iteration 10,
        // frac[2] = 0.25 at 20. This varies the iterates, so a repeating sequence is broken.
        if (iter % 10 != 0)
            x = x1;
        else
            x -= frac[iter / 10] * dx;
    }

    // Reached after 80 iterations without convergence; x and its keep their last values.
    throw std::logic_error ("laguerre failed");
}
} // namespace Dsp
