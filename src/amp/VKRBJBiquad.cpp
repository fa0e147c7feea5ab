#include "amp/VKRBJBiquad.h"

#include "amp/CompileTimeCount.h"
#include "amp/KernelSets.h"
#include "amp/StagePipeline.h"
#include "amp/StereoDouble.h"

#include <algorithm>
#include <cmath>
#include <complex>

#if GRW_X86_KERNELS && defined(__x86_64__)
 #include <immintrin.h>
 // Defined only for x86-64 builds with the x86 kernels enabled; it turns on both the wideSeries
 // code and its runtime dispatch in processInSeries.
 #define GRW_BIQUAD_SERIES_WIDE 1
#endif

void RBJBiquad::reset()
{
    // Only the history is cleared; the coefficients stay, so the filter can be reused without
    // calling prepare again.
    y1 = y2 = x1 = x2 = 0.0;
}

double RBJBiquad::filter (double x)
{
    // The coefficients were already divided by a0 in prepare, so no a0 term appears. x2 and y2
    // must take the old x1 and y1 before those are overwritten.
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

//==============================================================================
BiquadFilter::BiquadFilter (int numChannels_)
    : RBJFilter (numChannels_)
{
    for (int c = 0; c < numChannels_; ++c)
        sections.push_back (std::make_unique<RBJBiquad>());
}

void BiquadFilter::prepare (RBJFilterType type, float sampleRate, float frequency, float q, float gainDb)
{
    // Any invalid argument returns early, so the previous design and state stay in place. A q
    // below 1e-6 would make alpha divide by almost zero.
    if (sampleRate <= 0.0f || frequency < 0.0f || static_cast<double> (q) < 0.000001)
        return;

    // convertQ is virtual; for BiquadFilter it scales by 0.7071, so q = 1 gives Q ≈ 0.7071, the
    // Butterworth value for low and high pass.
    const double Q = convertQ (q);
    // Normalised angular frequency in radians per sample, for example 1000 Hz at 48000 Hz gives w0
    // ≈ 0.1309.
    const double w0 = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    const double cs = std::cos (w0), sn = std::sin (w0);

    double b0, b1, b2, a0, a1, a2;
    bool designed = true;

    // Switching on the int means a value outside the enum reaches default instead of matching no
    // case.
    switch (static_cast<int> (type))
    {
        case RBJHighPass:
        case RBJLowPass:
        {
            const double alpha = sn / (2.0 * Q);
            // The two responses differ only in k (1 + cos for high pass, 1 − cos for low pass) and
            // in the sign of b1; b0 = b2 = k/2 in both.
            const double k = type == RBJHighPass ? 1.0 + cs : 1.0 - cs;
            b0 = k / 2.0;
            b1 = type == RBJHighPass ? -k : k;
            b2 = k / 2.0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cs;
            a2 = 1.0 - alpha;
            break;
        }
        case RBJPeak:
        {
            // A is the square root of the linear gain, for example +6 dB gives A ≈ 1.413.
            const double A = std::pow (10.0, gainDb / 40.0);
            // This is the bandwidth form of alpha, with 1/Q used as the bandwidth in octaves.
            const double alpha = sn * std::sinh ((std::log (2.0) / (2.0 * Q)) * w0 / sn);
            b0 = 1.0 + alpha * A;
            b1 = -2.0 * cs;
            b2 = 1.0 - alpha * A;
            a0 = 1.0 + alpha / A;
            a1 = -2.0 * cs;
            a2 = 1.0 - alpha / A;
            break;
        }
        case RBJLowShelf:
        {
            const double A = std::pow (10.0, gainDb / 40.0);
            // beta equals 2·sqrt(A)·alpha, where alpha is sn/(2Q).
            const double beta = std::sqrt (A) * sn / Q;
            b0 = A * ((A + 1) - (A - 1) * cs + beta);
            b1 = 2 * A * ((A - 1) - (A + 1) * cs);
            b2 = A * ((A + 1) - (A - 1) * cs - beta);
            a0 = (A + 1) + (A - 1) * cs + beta;
            a1 = -2 * ((A - 1) + (A + 1) * cs);
            a2 = (A + 1) + (A - 1) * cs - beta;
            break;
        }
        case RBJHighShelf:
        {
            const double A = std::pow (10.0, gainDb / 40.0);
            const double beta = std::sqrt (A) * sn / Q;
            b0 = A * ((A + 1) + (A - 1) * cs + beta);
            b1 = -2 * A * ((A - 1) + (A + 1) * cs);
            b2 = A * ((A + 1) + (A - 1) * cs - beta);
            a0 = (A + 1) - (A - 1) * cs + beta;
            a1 = 2 * ((A - 1) - (A + 1) * cs);
            a2 = (A + 1) - (A - 1) * cs - beta;
            break;
        }
        default:
            // An unknown type designs nothing. Section 0 keeps its old coefficients, but the copy
            // loop below still runs.
            designed = false;
            b0 = b1 = b2 = a1 = a2 = 0.0;
            a0 = 1.0;
            break;
    }

    // Section 0 holds the design and the other sections are copies, so at least one channel is
    // required.
    auto& s0 = *sections.front();

    if (designed)
    {
        // Every coefficient is divided by a0, which filter() then treats as 1.
        const double c[] = { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };

        // A peak at 0 Hz divides 0 by 0; such a design would fill the state with NaN for good.
        for (auto v : c)
            if (! std::isfinite (v))
                return;

        s0.sampleRate = sampleRate;
        s0.b0 = c[0]; s0.b1 = c[1]; s0.b2 = c[2]; s0.a1 = c[3]; s0.a2 = c[4];
    }

    // Only coefficients are copied and the channel histories are untouched, so audio already in
    // flight continues without clearing.
    for (size_t i = 1; i < sections.size(); ++i)
    {
        auto& s = *sections[i];
        s.b0 = s0.b0; s.b1 = s0.b1; s.b2 = s0.b2; s.a1 = s0.a1; s.a2 = s0.a2;
    }
}

namespace
{
// RBJBiquad::filter over a block, with the section's coefficients and state in registers.
void runBiquadMono (RBJBiquad& s, const float* input, float* output, int numSamples) noexcept
{
    // Copying the coefficients and state into locals lets them stay in registers even though
    // stores to output might alias the section. The state is written back at the end so the next
    // block continues from it.
    const double b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
    double x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = static_cast<double> (input[i]);
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        output[i] = static_cast<float> (y);
    }
    s.x1 = x1; s.x2 = x2; s.y1 = y1; s.y2 = y2;
}

// Two sections with the same coefficients, one per channel, in one pass.
void runBiquadStereo (RBJBiquad& l, RBJBiquad& r, float* left, float* right, int numSamples) noexcept
{
    using namespace StereoDouble;
    // Left goes in one lane and right in the other. The expression tree matches runBiquadMono's
    // left-to-right order, so each lane gives the same doubles as the mono path.
    const Pair b0 = make (l.b0, r.b0), b1 = make (l.b1, r.b1), b2 = make (l.b2, r.b2);
    const Pair a1 = make (l.a1, r.a1), a2 = make (l.a2, r.a2);
    Pair x1 = make (l.x1, r.x1), x2 = make (l.x2, r.x2), y1 = make (l.y1, r.y1), y2 = make (l.y2, r.y2);
    for (int i = 0; i < numSamples; ++i)
    {
        const Pair x = make ((double) left[i], (double) right[i]);
        const Pair y = sub (sub (add (add (mul (b0, x), mul (b1, x1)), mul (b2, x2)), mul (a1, y1)), mul (a2, y2));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        toFloats (y, left[i], right[i]);
    }
    l.x1 = StereoDouble::left (x1); l.x2 = StereoDouble::left (x2); l.y1 = StereoDouble::left (y1); l.y2 = StereoDouble::left (y2);
    r.x1 = StereoDouble::right (x1); r.x2 = StereoDouble::right (x2); r.y1 = StereoDouble::right (y1); r.y2 = StereoDouble::right (y2);
}

// N stereo sections (left, right) in series, stage s on sample t - 2 s at step t (see
// StagePipeline.h); each stage is runBiquadStereo's arithmetic on the float-rounded output of
// the stage before.
template <int N>
void runBiquadsStereoInSeries (RBJBiquad* const* l, RBJBiquad* const* r, float* left, float* right, int numSamples) noexcept
{
    using namespace StereoDouble;
    Pair b0[N], b1[N], b2[N], a1[N], a2[N], x1[N], x2[N], y1[N], y2[N];
    for (int s = 0; s < N; ++s)
    {
        b0[s] = make (l[s]->b0, r[s]->b0); b1[s] = make (l[s]->b1, r[s]->b1); b2[s] = make (l[s]->b2, r[s]->b2);
        a1[s] = make (l[s]->a1, r[s]->a1); a2[s] = make (l[s]->a2, r[s]->a2);
        x1[s] = make (l[s]->x1, r[s]->x1); x2[s] = make (l[s]->x2, r[s]->x2);
        y1[s] = make (l[s]->y1, r[s]->y1); y2[s] = make (l[s]->y2, r[s]->y2);
    }

    // Uses a skew of 2: at step t, stage s works on sample t − 2s. For example, with N = 3 at step
    // 4, stage 0 is on sample 4, stage 1 on sample 2 and stage 2 on sample 0.
    runStagesPipelined<N, Pair, 2> (
        numSamples,
        [&] (int i) noexcept { return make ((double) left[i], (double) right[i]); },
        [&] (int s, Pair in) noexcept __attribute__ ((always_inline))
        {
            // Later stages round their input to float, which reproduces the buffer store and
            // reload that running process() one filter after another would perform.
            const Pair x = s == 0 ? in : roundedToFloats (in);
            const Pair y = sub (sub (add (add (mul (b0[s], x), mul (b1[s], x1[s])), mul (b2[s], x2[s])), mul (a1[s], y1[s])), mul (a2[s], y2[s]));
            x2[s] = x1[s];
            x1[s] = x;
            y2[s] = y1[s];
            y1[s] = y;
            return y;
        },
        [&] (int i, Pair y) noexcept { toFloats (y, left[i], right[i]); });

    for (int s = 0; s < N; ++s)
    {
        l[s]->x1 = StereoDouble::left (x1[s]); l[s]->x2 = StereoDouble::left (x2[s]);
        l[s]->y1 = StereoDouble::left (y1[s]); l[s]->y2 = StereoDouble::left (y2[s]);
        r[s]->x1 = StereoDouble::right (x1[s]); r[s]->x2 = StereoDouble::right (x2[s]);
        r[s]->y1 = StereoDouble::right (y1[s]); r[s]->y2 = StereoDouble::right (y2[s]);
    }
}
#if GRW_BIQUAD_SERIES_WIDE
// The same series compiled for AVX-512's larger register file (32 registers of two doubles), where
// every stage's state and the values in flight between the stages stay in registers; the same
// two-lane arithmetic, no fused multiply-adds.
 #pragma GCC push_options
 #pragma GCC target("avx512f,avx512vl")
 #pragma GCC optimize("fp-contract=off")
namespace wideSeries
{
template <int N>
void run (RBJBiquad* const* l, RBJBiquad* const* r, float* left, float* right, int numSamples) noexcept
{
    constexpr int skew = 2;
    // pipe[k][slot] holds stage k's output until stage k+1 reads it two turns later. Sample i from
    // turn j lands in slot j % 2, and stage k+1 reads that same slot at turn j + 2.
    __m128d b0[N], b1[N], b2[N], a1[N], a2[N], x1[N], x2[N], y1[N], y2[N], pipe[N][skew];
    for (int s = 0; s < N; ++s)
    {
        b0[s] = _mm_set_pd (r[s]->b0, l[s]->b0); b1[s] = _mm_set_pd (r[s]->b1, l[s]->b1); b2[s] = _mm_set_pd (r[s]->b2, l[s]->b2);
        a1[s] = _mm_set_pd (r[s]->a1, l[s]->a1); a2[s] = _mm_set_pd (r[s]->a2, l[s]->a2);
        x1[s] = _mm_set_pd (r[s]->x1, l[s]->x1); x2[s] = _mm_set_pd (r[s]->x2, l[s]->x2);
        y1[s] = _mm_set_pd (r[s]->y1, l[s]->y1); y2[s] = _mm_set_pd (r[s]->y2, l[s]->y2);
        // Edge turns skip out-of-range stages, so a pipe slot is always written before it is read;
        // zeroing it only gives it a defined value.
        pipe[s][0] = pipe[s][1] = _mm_setzero_pd();
    }

    // Turn j: stage s on sample j - 2 s, the last stage first (as runStagesPipelined<N, Pair, 2>).
    const auto turn = [&] (int j, int slot, bool atEdge) __attribute__ ((always_inline))
    {
#pragma GCC unroll 8
        // Running the last stage first lets each stage read its predecessor's slot before the
        // predecessor overwrites it with a newer sample in the same turn.
        for (int k = N - 1; k >= 0; --k)
        {
            const int i = j - k * skew;
            if (atEdge && (i < 0 || i >= numSamples))
                continue;
            // _mm_set_pd puts its first argument in the high lane, so left sits in lane 0.
            // Converting to ps and back rounds to float, as roundedToFloats does.
            const __m128d x = k == 0 ? _mm_set_pd ((double) right[i], (double) left[i]) : _mm_cvtps_pd (_mm_cvtpd_ps (pipe[k - 1][slot]));
            const __m128d y = _mm_sub_pd (_mm_sub_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (b0[k], x), _mm_mul_pd (b1[k], x1[k])), _mm_mul_pd (b2[k], x2[k])),
                                                      _mm_mul_pd (a1[k], y1[k])),
                                          _mm_mul_pd (a2[k], y2[k]));
            x2[k] = x1[k];
            x1[k] = x;
            y2[k] = y1[k];
            y1[k] = y;
            if (k == N - 1)
            {
                const __m128 f = _mm_cvtpd_ps (y);
                left[i] = _mm_cvtss_f32 (f);
                // The shuffle brings lane 1, the right channel, down to the low float.
                right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (f, f, 1));
            }
            else
                pipe[k][slot] = y;
        }
    };

    // Example: N = 3 and 10 samples give 14 turns. Turns 0–3 fill the pipeline with checks, pairs
    // at j = 4, 6 and 8 run unchecked, and turns 10–13 drain with checks. j enters the middle loop
    // at 2(N − 1), which is even, so the fixed slots 0 and 1 equal j % 2.
    const int turns = numSamples + (N - 1) * skew;
    int j = 0;
    for (; j < std::min ((N - 1) * skew, turns); ++j)
        turn (j, j % skew, true);
    for (; j + skew <= numSamples; j += skew)
    {
        turn (j, 0, false);
        turn (j + 1, 1, false);
    }
    for (; j < turns; ++j)
        turn (j, j % skew, true);

    // The array must be 16-byte aligned for _mm_store_pd; v[0] is the left lane and v[1] the
    // right.
    alignas (16) double v[2];
    for (int s = 0; s < N; ++s)
    {
        _mm_store_pd (v, x1[s]); l[s]->x1 = v[0]; r[s]->x1 = v[1];
        _mm_store_pd (v, x2[s]); l[s]->x2 = v[0]; r[s]->x2 = v[1];
        _mm_store_pd (v, y1[s]); l[s]->y1 = v[0]; r[s]->y1 = v[1];
        _mm_store_pd (v, y2[s]); l[s]->y2 = v[0]; r[s]->y2 = v[1];
    }
}
} // namespace wideSeries
 #pragma GCC pop_options
#endif
} // namespace

void BiquadFilter::processInSeries (BiquadFilter* const* filters, int count, int numSamples, float* const* channels) noexcept
{
    // More than six filters are handled in further passes over the same buffers, and each pass
    // reads the previous pass's float output.
    constexpr int maxPerPass = 6;
    for (int first = 0; first < count; first += maxPerPass)
    {
        const int n = std::min (maxPerPass, count - first);
        RBJBiquad* l[maxPerPass];
        RBJBiquad* r[maxPerPass];
        for (int k = 0; k < n; ++k)
        {
            // sections[0] is the left channel and sections[1] the right, so every filter must have
            // at least two channels.
            l[k] = filters[first + k]->sections[0].get();
            r[k] = filters[first + k]->sections[1].get();
        }
#if GRW_BIQUAD_SERIES_WIDE
        if (KernelSets::use (KernelSets::Set::avx512))
        {
            // Turns the runtime n in [1, 6] into a compile-time constant, so the fixed-size
            // template for that stage count is used; continue skips the generic path.
            withCompileTimeCount<1, maxPerPass> (n, [&] (auto stages) {
                wideSeries::run<decltype (stages)::value> (l, r, channels[0], channels[1], numSamples);
            });
            continue;
        }
#endif
        withCompileTimeCount<1, maxPerPass> (n, [&] (auto stages) {
            runBiquadsStereoInSeries<decltype (stages)::value> (l, r, channels[0], channels[1], numSamples);
        });
    }
}

void BiquadFilter::process (int numSamples, float* const* channels)
{
    // Two channels share one two-lane pass; any other channel count is filtered one channel at a
    // time.
    if (numChannels == 2)
    {
        runBiquadStereo (*sections[0], *sections[1], channels[0], channels[1], numSamples);
        return;
    }
    for (int c = 0; c < numChannels; ++c)
        process (c, channels[c], channels[c], numSamples);
}

void BiquadFilter::processMono (int numSamples, float* samples)
{
    process (0, samples, samples, numSamples);
}

void BiquadFilter::process (int channel, const float* input, float* output, int numSamples)
{
    runBiquadMono (*sections[(size_t) channel], input, output, numSamples);
}

void BiquadFilter::calculateMagnitudeResponse (const std::vector<float>& angularFrequencies,
                                               std::vector<float>& magnitudesDb)
{
    // The output is resized to one value per requested frequency.
    magnitudesDb.resize (angularFrequencies.size());
    for (size_t i = 0; i < angularFrequencies.size(); ++i)
        magnitudesDb[i] = magnitudeResponse (angularFrequencies[i]);
}

float BiquadFilter::magnitudeResponse (float w)
{
    using cf = std::complex<float>;
    const auto& s = *sections.front();
    // Only section 0 is evaluated, in float; prepare gives every section the same coefficients.
    const auto b0 = (float) s.b0, b1 = (float) s.b1, b2 = (float) s.b2, a1 = (float) s.a1, a2 = (float) s.a2;

    // z1 and z2 are e^(−jw) and e^(−2jw), with w in radians per sample, where pi is Nyquist.
    const cf z1 (std::cos (w), -std::sin (w));
    const cf z2 (std::cos (2.0f * w), -std::sin (2.0f * w));
    const cf h = (b0 + b1 * z1 + b2 * z2) / (1.0f + a1 * z1 + a2 * z2);
    const float m = std::hypot (h.real(), h.imag());

    // The result is floored at −100 dB, and a zero magnitude returns −100 instead of log10(0).
    if (m > 0.0f)
        return std::max (20.0f * std::log10 (m), -100.0f);
    return -100.0f;
}

void BiquadFilter::reset()
{
    for (auto& s : sections)
        s->reset();
}

//==============================================================================
SmoothedRBJBiquad::SmoothedRBJBiquad()
{
    // A ramp of 4410 steps lasts 0.1 s at 44.1 kHz. Every value starts at zero, so with wet at 0
    // the output is fully dry until targets are set.
    wet.reset (4410);
    wet.setCurrentAndTargetValue (0.0f);
    for (auto* c : { &cb0, &cb1, &cb2, &ca1, &ca2 })
    {
        c->reset (4410);
        c->setCurrentAndTargetValue (0.0);
    }
}

// Each value moves on its own and reaches its target after 4410 calls to filter or processFrame.
void SmoothedRBJBiquad::setTargets (double nb0, double nb1, double nb2, double na1, double na2, float newWet)
{
    cb0.setTargetValue (nb0);
    cb1.setTargetValue (nb1);
    cb2.setTargetValue (nb2);
    ca1.setTargetValue (na1);
    ca2.setTargetValue (na2);
    wet.setTargetValue (newWet);
}

void SmoothedRBJBiquad::stepCoefficients (double& vb0, double& vb1, double& vb2, double& va1, double& va2) noexcept
{
    vb0 = cb0.getNextValue();
    vb1 = cb1.getNextValue();
    vb2 = cb2.getNextValue();
    va1 = ca1.getNextValue();
    va2 = ca2.getNextValue();
}

// The recursion runs even when wet is 0, so the state stays current and raising wet brings in the
// filtered signal without a jump.
double SmoothedRBJBiquad::filter (double x)
{
    double vb0, vb1, vb2, va1, va2;
    stepCoefficients (vb0, vb1, vb2, va1, va2);

    const double y = vb0 * x + vb1 * x1 + vb2 * x2 - va1 * y1 - va2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;

    const float w = wet.getNextValue();
    return (1.0f - w) * x + w * y;
}

// wet snaps to 0 and both channels' histories are cleared; the coefficient smoothers keep their
// current values.
void SmoothedRBJBiquadStereo::reset()
{
    wet.setCurrentAndTargetValue (0.0f);
    for (int c = 0; c < 2; ++c)
        sx1[c] = sx2[c] = sy1[c] = sy2[c] = 0.0;
}

void SmoothedRBJBiquadStereo::processFrame (float& left, float& right) noexcept
{
    double vb0, vb1, vb2, va1, va2;
    // A single coefficient step is shared by both channels, so left and right glide together.
    stepCoefficients (vb0, vb1, vb2, va1, va2);

    double y[2];
    float* io[] = { &left, &right };
    for (int c = 0; c < 2; ++c)
    {
        // Each channel's dry input is read before any write, and the mix loop below still sees the
        // dry value because each channel is written only after it is read.
        const double x = *io[c];
        y[c] = vb0 * x + vb1 * sx1[c] + vb2 * sx2[c] - va1 * sy1[c] - va2 * sy2[c];
        sx2[c] = sx1[c];
        sx1[c] = x;
        sy2[c] = sy1[c];
        sy1[c] = y[c];
    }

    const float w = wet.getNextValue();
    for (int c = 0; c < 2; ++c)
        *io[c] = static_cast<float> ((1.0f - w) * (double) *io[c] + w * y[c]);
}

void SmoothedRBJBiquadStereo::process (int numSamples, float* const* channels) noexcept
{
    // Coefficients and wet advance once per frame, so the glide length is counted in frames.
    for (int i = 0; i < numSamples; ++i)
        processFrame (channels[0][i], channels[1][i]);
}
