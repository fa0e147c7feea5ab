#include "amp/VKOverDriver.h"

#include "amp/BandFilterBank.h"
#include "amp/KernelSets.h"
#include "amp/VKFastMath.h"
#include "amp/VKVectorOps.h"

#include <cmath>
#include <limits>
#include <type_traits>

#if GRW_X86_KERNELS && defined(__x86_64__)
 #include <immintrin.h>
 #define GRW_CURVE_AVX2 1
#endif

namespace
{
// The curve's own points stay inside its range: a threshold outside it would sort before the
// first point or past the end of the table.
float curveThreshold (float db) noexcept { return juce::jlimit (-60.0f, 0.0f, db); }
} // namespace

namespace
{
// Samples per pass of the smoothed models: the envelope's recurrence runs over them first, then
// the curve or limiter for each sample, free of the recurrence.
constexpr int envelopeChunk = 64;

void followEnvelope (const float* x, int n, double& e, const PeakAttRelEnvelope::Coefficients& c, double* envelopeOut) noexcept
{
    double y = e;
    for (int i = 0; i < n; ++i)
    {
        y = PeakAttRelEnvelope::follow (y, std::abs (x[i]), c);
        envelopeOut[i] = y;
    }
    e = y;
}

// A smoothed model's block: its envelope over a short pass, then its curve or limiter at each
// sample's envelope value.
template <typename Model>
void shapeInPasses (Model& m, int numSamples, float* const* channels, int numChannels) noexcept
{
    const auto c = m.beginBlock();
    double envL[envelopeChunk], envR[envelopeChunk];
    const double* env[] = { envL, envR };
    for (int pos = 0; pos < numSamples; pos += envelopeChunk)
    {
        const int n = std::min (envelopeChunk, numSamples - pos);
        float* ch[] = { channels[0] + pos, numChannels > 1 ? channels[1] + pos : nullptr };
        if (numChannels == 1)
        {
            followEnvelope (ch[0], n, m.envelopeState (0), c, envL);
        }
        else
        {
            // Both channels' recurrences in one loop, so each waits on the other's latency.
            double l = m.envelopeState (0), r = m.envelopeState (1);
            for (int i = 0; i < n; ++i)
            {
                l = PeakAttRelEnvelope::follow (l, std::abs (ch[0][i]), c);
                r = PeakAttRelEnvelope::follow (r, std::abs (ch[1][i]), c);
                envL[i] = l;
                envR[i] = r;
            }
            m.envelopeState (0) = l;
            m.envelopeState (1) = r;
        }
        m.applyEnvelope (ch, numChannels, n, env);
    }
}

// Up to four envelopes followed together, one per lane, each as PeakAttRelEnvelope::follow
// computes it alone.
struct EnvelopeLanes
{
    double attack[4] {}, keep[4] {}, decay[4] {};
    double state[2][4] {};
    const float* input[2][4] {};
};
} // namespace

#if GRW_CURVE_AVX2
namespace
{
bool hasAvx2() noexcept
{
    return KernelSets::use (KernelSets::Set::avx2);
}

// A curve table as plain values, for the code below (which calls nothing built for the baseline).
struct TableView
{
    const double* values;
    int size;
    double xStart, step, invStep;

    explicit TableView (const LKTable& t) noexcept
        : values (t.values.data()), size ((int) t.values.size()), xStart (t.xStart), step (t.step), invStep (t.invStep)
    {
    }
};
} // namespace

// The curves' table passes four samples per instruction where the processor has AVX2. Each lane
// does the scalar code's arithmetic term for term, without fused multiply-adds, so every sample
// comes out exactly as the scalar loops give it.
 #pragma GCC push_options
 #pragma GCC target("avx2")
namespace
{

// The low 32 bits of each 64-bit lane.
inline __m128i lowHalves (__m256i v) noexcept
{
    return _mm256_castsi256_si128 (_mm256_permutevar8x32_epi32 (v, _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6)));
}

// Four entries of one of the logarithm's span tables (on this processor faster than a gather).
inline __m256d spanValues (const double* table, const int* span) noexcept
{
    return _mm256_set_pd (table[span[3]], table[span[2]], table[span[1]], table[span[0]]);
}

// VKFastMath::decibels of four positive, finite, normal values.
inline __m256d decibelsOf (__m256d x) noexcept
{
    const __m256d one = _mm256_set1_pd (1.0);
    const __m256i bits = _mm256_castpd_si256 (x);
    const __m256d k = _mm256_cvtepi32_pd (_mm_sub_epi32 (lowHalves (_mm256_srli_epi64 (bits, 52)), _mm_set1_epi32 (1023)));
    alignas (16) int span[4];
    _mm_store_si128 ((__m128i*) span, lowHalves (_mm256_and_si256 (_mm256_srli_epi64 (bits, 45), _mm256_set1_epi64x (127))));
    const __m256i zBits = _mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi64x (0x000fffffffffffffll)),
                                           _mm256_set1_epi64x (0x3ff0000000000000ll));
    const auto& spans = VKFastMath::Detail::lnSpans;
    const __m256d r = _mm256_sub_pd (_mm256_mul_pd (_mm256_castsi256_pd (zBits), spanValues (spans.inverse, span)), one);
    __m256d series = _mm256_add_pd (_mm256_set1_pd (-1.0 / 4.0), _mm256_mul_pd (r, _mm256_set1_pd (1.0 / 5.0)));
    series = _mm256_add_pd (_mm256_set1_pd (1.0 / 3.0), _mm256_mul_pd (r, series));
    series = _mm256_add_pd (_mm256_set1_pd (-1.0 / 2.0), _mm256_mul_pd (r, series));
    series = _mm256_mul_pd (r, _mm256_add_pd (one, _mm256_mul_pd (r, series)));
    const __m256d ln = _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (k, _mm256_set1_pd (VKFastMath::ln2)), spanValues (spans.log, span)), series);
    return _mm256_mul_pd (ln, _mm256_set1_pd (VKFastMath::decibelsPerNeper));
}

// LKTable::lookup for four levels; lanes off the grid read entry 0 and take front or back.
struct TableLanes
{
    // The pairs read below need two entries: check `usable` first.
    explicit TableLanes (const TableView& t) noexcept
        : values (t.values), last (t.size - 1), usable (last >= 1),
          xStart (_mm256_set1_pd (t.xStart)), step (_mm256_set1_pd (t.step)), invStep (_mm256_set1_pd (t.invStep)),
          front (_mm256_set1_pd (usable ? values[0] : 0.0)), back (_mm256_set1_pd (usable ? values[last] : 0.0))
    {
    }

    __m256d lookup (__m256d x) const noexcept
    {
        const __m256d pos = _mm256_mul_pd (_mm256_sub_pd (x, xStart), invStep);
        const __m256d onGrid = _mm256_cmp_pd (pos, _mm256_setzero_pd(), _CMP_GE_OQ);
        const __m128i index = _mm256_cvttpd_epi32 (pos);
        const __m128i inside = _mm_and_si128 (lowHalves (_mm256_castpd_si256 (onGrid)), _mm_cmplt_epi32 (index, _mm_set1_epi32 (last)));
        const __m128i safe = _mm_and_si128 (index, inside);
        alignas (16) int at[4];
        _mm_store_si128 ((__m128i*) at, safe);
        // Each lane's two neighbouring entries in one load, then sorted into the two vectors.
        const __m128d p0 = _mm_loadu_pd (values + at[0]), p1 = _mm_loadu_pd (values + at[1]);
        const __m128d p2 = _mm_loadu_pd (values + at[2]), p3 = _mm_loadu_pd (values + at[3]);
        const __m256d v0 = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_unpacklo_pd (p0, p1)), _mm_unpacklo_pd (p2, p3), 1);
        const __m256d v1 = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_unpackhi_pd (p0, p1)), _mm_unpackhi_pd (p2, p3), 1);
        const __m256d xi = _mm256_add_pd (xStart, _mm256_mul_pd (_mm256_cvtepi32_pd (safe), step));
        const __m256d between = _mm256_mul_pd (invStep, _mm256_add_pd (_mm256_mul_pd (_mm256_sub_pd (_mm256_add_pd (xi, step), x), v0),
                                                                      _mm256_mul_pd (_mm256_sub_pd (x, xi), v1)));
        const __m256d g = _mm256_blendv_pd (back, between, _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (inside)));
        return _mm256_blendv_pd (front, g, onGrid);
    }

    const double* values;
    int last;
    bool usable;
    __m256d xStart, step, invStep, front, back;
};

// CMModel::shapeSample for four samples at a time; returns how many it did (a multiple of four).
int curveFourAtATime (float* x, int n, const TableView& t, double thresholdGain) noexcept
{
    const TableLanes table (t);
    if (! table.usable)
        return 0;

    const __m256d one = _mm256_set1_pd (1.0), zero = _mm256_setzero_pd();
    const __m256d gain = _mm256_set1_pd (thresholdGain), negativeGain = _mm256_set1_pd (-thresholdGain);
    const __m256d smallest = _mm256_set1_pd ((double) std::numeric_limits<float>::min());
    const __m256d floorDb = _mm256_set1_pd (-100.0), kneeStart = _mm256_set1_pd (-60.0);
    const __m256d magnitudeMask = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffll));

    const int count = n & ~3;
    for (int i = 0; i < count; i += 4)
    {
        const __m256d in = _mm256_cvtps_pd (_mm_loadu_ps (x + i));
        const __m256d a = _mm256_and_pd (in, magnitudeMask);
        // The level in float, as the scalar code keeps it.
        const __m256d db = _mm256_cvtps_pd (_mm256_cvtpd_ps (decibelsOf (a)));
        __m256d level = _mm256_blendv_pd (floorDb, db, _mm256_cmp_pd (a, smallest, _CMP_GE_OQ));
        level = _mm256_max_pd (level, floorDb);
        const __m256d shaped = _mm256_mul_pd (in, table.lookup (level));
        __m256d out = _mm256_blendv_pd (in, shaped, _mm256_cmp_pd (level, kneeStart, _CMP_GT_OQ));
        const __m256d limited = _mm256_blendv_pd (negativeGain, gain, _mm256_cmp_pd (in, zero, _CMP_GT_OQ));
        out = _mm256_blendv_pd (out, limited, _mm256_cmp_pd (a, one, _CMP_GE_OQ));
        _mm_storeu_ps (x + i, _mm256_cvtpd_ps (out));
    }
    return count;
}

// CMModelARSmooth::shapeWithEnvelope for four samples at a time, the same way.
int shapeFourAtATime (float* x, int n, const double* env, const TableView& t, double thresholdGain, double minValue) noexcept
{
    const TableLanes table (t);
    if (! table.usable)
        return 0;

    const __m256d one = _mm256_set1_pd (1.0), floorDb = _mm256_set1_pd (-100.0);
    const __m256d gain = _mm256_set1_pd (thresholdGain), quiet = _mm256_set1_pd (minValue);

    const int count = n & ~3;
    for (int i = 0; i < count; i += 4)
    {
        const __m256d e = _mm256_loadu_pd (env + i);
        const __m256d in = _mm256_cvtps_pd (_mm_loadu_ps (x + i));
        const __m256d loud = _mm256_cmp_pd (e, one, _CMP_GE_OQ);
        const int loudLanes = _mm256_movemask_pd (loud);
        // Four samples over the top (a driven stage's usual case) only scale down: their level
        // and table entry would be thrown away.
        if (loudLanes == 0xf)
        {
            _mm_storeu_ps (x + i, _mm256_cvtpd_ps (_mm256_mul_pd (in, _mm256_div_pd (gain, e))));
            continue;
        }
        // Four under the quiet floor (a dying tail) pass as they are.
        if (_mm256_movemask_pd (_mm256_cmp_pd (e, quiet, _CMP_GT_OQ)) == 0)
        {
            _mm_storeu_ps (x + i, _mm256_cvtpd_ps (in));
            continue;
        }
        const __m256d level = _mm256_max_pd (decibelsOf (e), floorDb);
        const __m256d shaped = _mm256_mul_pd (in, table.lookup (level));
        __m256d out = _mm256_blendv_pd (in, shaped, _mm256_cmp_pd (e, quiet, _CMP_GT_OQ));
        if (loudLanes != 0)
            out = _mm256_blendv_pd (out, _mm256_mul_pd (in, _mm256_div_pd (gain, e)), loud);
        _mm_storeu_ps (x + i, _mm256_cvtpd_ps (out));
    }
    return count;
}

// The envelopes of four lanes over n samples of each channel; out[c][i] holds sample i's four.
template <int Channels>
void followEnvelopeLanes (EnvelopeLanes& lanes, int n, double (*out)[envelopeChunk][4]) noexcept
{
    const __m256d attack = _mm256_loadu_pd (lanes.attack), keep = _mm256_loadu_pd (lanes.keep);
    const __m256d decay = _mm256_loadu_pd (lanes.decay);
    const __m256d magnitude = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffll));
    __m256d y[Channels];
    for (int c = 0; c < Channels; ++c)
        y[c] = _mm256_loadu_pd (lanes.state[c]);

    for (int i = 0; i < n; ++i)
        for (int c = 0; c < Channels; ++c)
        {
            const float* const* in = lanes.input[c];
            const __m256d x = _mm256_and_pd (_mm256_cvtps_pd (_mm_set_ps (in[3][i], in[2][i], in[1][i], in[0][i])), magnitude);
            const __m256d rising = _mm256_add_pd (_mm256_mul_pd (attack, x), _mm256_mul_pd (keep, y[c]));
            const __m256d falling = _mm256_mul_pd (decay, y[c]);
            y[c] = _mm256_blendv_pd (falling, rising, _mm256_cmp_pd (x, y[c], _CMP_GT_OQ));
            _mm256_storeu_pd (out[c][i], y[c]);
        }

    for (int c = 0; c < Channels; ++c)
        _mm256_storeu_pd (lanes.state[c], y[c]);
}

// limitToThreshold for four samples at a time under one threshold; returns how many it did.
int limitFourAtATime (float* x, const double* e, double t, int n) noexcept
{
    const __m256d threshold = _mm256_set1_pd (t);
    const int count = n & ~3;
    for (int i = 0; i < count; i += 4)
    {
        const __m256d env = _mm256_loadu_pd (e + i);
        const __m256d in = _mm256_cvtps_pd (_mm_loadu_ps (x + i));
        const __m256d limited = _mm256_mul_pd (in, _mm256_div_pd (threshold, env));
        const __m256d out = _mm256_blendv_pd (in, limited, _mm256_cmp_pd (env, threshold, _CMP_GT_OQ));
        _mm_storeu_ps (x + i, _mm256_cvtpd_ps (out));
    }
    return count;
}
} // namespace
 #pragma GCC pop_options
#endif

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

    // Below the normal floats (and at 0) the level is far under the floor; the logarithm wants
    // a normal number.
    float level = a >= std::numeric_limits<float>::min() ? (float) VKFastMath::decibels (a) : -100.0f;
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

    shapeBlock (samples, numSamples);
}

void CMModel::process (int numSamples, float* const* channels)
{
    takePendingTable();
    if (! active.load (std::memory_order_acquire) || numSamples <= 0)
        return;

    shapeBlock (channels[0], numSamples);
    shapeBlock (channels[1], numSamples);
}

void CMModel::shapeBlock (float* x, int n) const noexcept
{
    int i = 0;
#if GRW_CURVE_AVX2
    if (hasAvx2())
        i = curveFourAtATime (x, n, TableView (*table), thresholdGain);
#endif
    for (; i < n; ++i)
        x[i] = shapeSample (x[i]);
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

void CMModelARSmooth::shapeWithEnvelope (float* x, int n, const double* env, const LKTable& t) const noexcept
{
    int i = 0;
#if GRW_CURVE_AVX2
    if (hasAvx2())
        i = shapeFourAtATime (x, n, env, TableView (t), thresholdGain, minValue_);
#endif
    for (; i < n; ++i)
    {
        const double e = env[i];
        if (e >= 1.0)
            x[i] = static_cast<float> (x[i] * (thresholdGain / e));
        else if (e > minValue_)
        {
            double level = VKFastMath::decibels (e);
            if (level < -100.0)
                level = -100.0;
            x[i] = static_cast<float> (x[i] * t.lookup (level));
        }
    }
}

PeakAttRelEnvelope::Coefficients CMModelARSmooth::beginBlock() noexcept
{
    takePendingTable();
    return envelope.getCoefficients();
}

void CMModelARSmooth::applyEnvelope (float* const* channels, int numChannels, int n, const double* const* env) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        shapeWithEnvelope (channels[c], n, env[c], *table);
}

void CMModelARSmooth::shape (int numSamples, float* const* channels, int numChannels) noexcept
{
    shapeInPasses (*this, numSamples, channels, numChannels);
}

void CMModelARSmooth::process (int numSamples, float* samples)
{
    float* ch[] = { samples };
    shape (numSamples, ch, 1);
    if (lowPassEnabled)
        lowPass.process (numSamples, samples);
}

void CMModelARSmooth::process (int numSamples, float* const* channels)
{
    shape (numSamples, channels, 2);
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

namespace
{
// jlimit (-t, t, x) with its comparisons spelled out, so that block loops over it vectorise.
inline float hardClip (float x, float t) noexcept { return x < -t ? -t : (t < x ? t : x); }

// The clip over a block under a steady threshold, in a loop free of the ramp's branch.
void clipBlock (float* x, int n, float t) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = hardClip (x[i], t);
}
} // namespace

void CMHKModel::process (int numSamples, float* samples)
{
    threshold.update();
    if (! threshold.isRamping())
    {
        clipBlock (samples, numSamples, threshold.getActiveTarget());
        return;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        const float t = threshold.getNext();
        samples[i] = juce::jlimit (-t, t, samples[i]);
    }
}

void CMHKModel::process (int numSamples, float* const* channels)
{
    threshold.update();
    if (! threshold.isRamping())
    {
        clipBlock (channels[0], numSamples, threshold.getActiveTarget());
        clipBlock (channels[1], numSamples, threshold.getActiveTarget());
        return;
    }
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

void limitAll (float* x, const double* e, double t, int n) noexcept
{
    int i = 0;
#if GRW_CURVE_AVX2
    if (hasAvx2())
        i = limitFourAtATime (x, e, t, n);
#endif
    for (; i < n; ++i)
        x[i] = limitToThreshold (x[i], e[i], t);
}
} // namespace

PeakAttRelEnvelope::Coefficients CMHKModelARSmooth::beginBlock() noexcept
{
    threshold.update();
    return envelope.getCoefficients();
}

void CMHKModelARSmooth::applyEnvelope (float* const* channels, int numChannels, int n, const double* const* env) noexcept
{
    // A steady threshold is the same value for every sample: each channel in one loop the
    // compiler runs several samples per instruction.
    if (! threshold.isRamping())
    {
        const double t = threshold.getNext();
        for (int c = 0; c < numChannels; ++c)
            limitAll (channels[c], env[c], t, n);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const double t = threshold.getNext();
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = limitToThreshold (channels[c][i], env[c][i], t);
    }
}

void CMHKModelARSmooth::shape (int numSamples, float* const* channels, int numChannels) noexcept
{
    shapeInPasses (*this, numSamples, channels, numChannels);
}

void CMHKModelARSmooth::process (int numSamples, float* samples)
{
    float* ch[] = { samples };
    shape (numSamples, ch, 1);
    if (lowPass != nullptr)
        lowPass->process (numSamples, samples);
}

void CMHKModelARSmooth::process (int numSamples, float* const* channels)
{
    shape (numSamples, channels, 2);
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
// The curve in powers of two, with a = 2.505 * 0.40096232 and L = log2 |x|: below |x| = 1,
// x * 2^(-0.40096232 log2 (1 + |x|^2.505)); from 1 up, the same value as
// sign (x) * 2^((1 - a) L - 0.40096232 log2 (1 + |x|^-2.505)), whose exponents stay small, so
// float arithmetic keeps the result within a few float roundings of the float powers'. Below
// 1e-12 the curve is the identity, past 1e30 it holds its value there. Each sample alone and no
// branch: the loops run several samples per instruction. NaN and infinite samples come out NaN.
__attribute__ ((always_inline)) inline void rovelShapeBody (float* x, int n, float drive) noexcept
{
    VKVectorOps::scale (x, drive, n);
    constexpr float power = 2.505f, root = 0.40096232f;
    constexpr auto slope = (float) (1.0 - (double) power * (double) root);
    constexpr std::uint32_t smallest = 0x2b8cbccc, largest = 0x7149f2ca;   // 1e-12f, 1e30f
    // In short runs through separate loops: each loop alone stays free of branches.
    constexpr int run = 64;
    std::uint32_t magnitude[run];
    float level[run], t[run];
    for (int pos = 0; pos < n; pos += run)
    {
        const int m = std::min (run, n - pos);
        float* y = x + pos;
        for (int i = 0; i < m; ++i)
            magnitude[i] = VKFastMath::clampedMagnitudeBits (y[i], smallest, largest);
        for (int i = 0; i < m; ++i)
            level[i] = VKFastMath::log2OfBits (magnitude[i]);
        // -|t|, t = 2.505 L; 1 + 2^-60 is 1 in float.
        for (int i = 0; i < m; ++i)
            t[i] = std::max (-std::abs (power * level[i]), -60.0f);
        for (int i = 0; i < m; ++i)
            t[i] = VKFastMath::log2 (VKFastMath::exp2 (t[i]) + 1.0f);
        for (int i = 0; i < m; ++i)
        {
            const float loud = level[i] > 0.0f ? 1.0f : 0.0f;
            const float base = loud * std::copysign (1.0f, y[i]) + (1.0f - loud) * y[i];
            const float shaped = base * VKFastMath::exp2 (loud * slope * level[i] - root * t[i]);
            y[i] = std::copysign (std::min (std::abs (shaped), 0.9999f), shaped);
        }
    }
}

void rovelShapeBaseline (float* x, int n, float drive) noexcept { rovelShapeBody (x, n, drive); }

#if GRW_CURVE_AVX2
// The same loops eight samples per instruction; no fused multiply-add, so the same results.
__attribute__ ((target ("avx2"))) void rovelShapeAvx2 (float* x, int n, float drive) noexcept { rovelShapeBody (x, n, drive); }
#endif

void rovelShape (float* x, int n, float drive) noexcept
{
#if GRW_CURVE_AVX2
    if (hasAvx2())
        return rovelShapeAvx2 (x, n, drive);
#endif
    rovelShapeBaseline (x, n, drive);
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

    SmoothedBand band;
    band.curve = dynamic_cast<CMModelARSmooth*> (model);
    band.limiter = dynamic_cast<CMHKModelARSmooth*> (model);
    band.lowPass = band.curve != nullptr || band.limiter != nullptr ? model->getLowPass() : nullptr;
    if (band.limiter == nullptr)
        band.clip = dynamic_cast<CMHKModel*> (model);
    if (band.lowPass != nullptr)
        if (auto* pass = dynamic_cast<VKAmpDesignedFilter*> (band.lowPass->getFilter()))
            band.lowPassDesign = dynamic_cast<Dsp::LowPass6*> (&pass->getDesign());
    smoothed.push_back (band);
}

void MultiBandDist::runModels (int n, float* const* const* bandChannels, int numChannels, const bool* done)
{
    const size_t bands = models.size();
    // The low-passes that can share one pass: steady, and all of one stage count.
    BandFilterBank::Lane lanes[8];
    int numLanes = 0, numStages = -1;
    bool banked[4] = {};
    if (bands <= 4 && BandFilterBank::isAvailable())
        for (size_t k = 0; k < bands; ++k)
        {
            auto& band = smoothed[k];
            if (band.lowPassDesign == nullptr)
                continue;
            band.lowPass->applyPendingDesign();
            const int stages = band.lowPassDesign->getCurrentDesign().getNumStages();
            if (! band.lowPassDesign->isSteady() || stages < 1 || (numStages >= 0 && stages != numStages))
                continue;
            numStages = stages;
            banked[k] = true;
            for (int c = 0; c < numChannels; ++c)
            {
                auto& state = band.lowPassDesign->getState (c);
                auto& lane = lanes[numLanes++];
                lane.design = &band.lowPassDesign->getCurrentDesign();
                lane.state = state.stages;
                lane.offset = &state.offset;
                lane.input = bandChannels[k][c];
                lane.output = bandChannels[k][c];
            }
        }
    // One band alone gains nothing from the shared pass.
    if (numLanes <= numChannels)
        std::fill (std::begin (banked), std::end (banked), false);

    const bool together = shapeBandsTogether (n, bandChannels, numChannels);
    for (size_t k = 0; k < bands; ++k)
    {
        auto& band = smoothed[k];
        float* const* ch = bandChannels[k];
        if (together)
        {
            if (! banked[k] && band.lowPass != nullptr)
                vkRun (*band.lowPass, n, ch, numChannels);
        }
        else if (done[k])
            continue;
        else if (! banked[k])
            vkRun (*models[k], n, ch, numChannels);
        else if (band.curve != nullptr)
            band.curve->shape (n, ch, numChannels);
        else
            band.limiter->shape (n, ch, numChannels);
    }

    if (numLanes > numChannels)
        BandFilterBank::process (lanes, numLanes, numStages, n);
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

bool MultiBandDist::shapeBandsTogether (int numSamples, float* const* const* bandChannels, int numChannels) noexcept
{
#if GRW_CURVE_AVX2
    const size_t bands = models.size();
    if (bands < 2 || bands > 4 || ! hasAvx2())
        return false;
    for (size_t k = 0; k < bands; ++k)
        if (smoothed[k].curve == nullptr && smoothed[k].limiter == nullptr)
            return false;

    // Lanes past the last band follow nothing (zero coefficients) over band 1's samples.
    EnvelopeLanes lanes;
    for (size_t k = 0; k < 4; ++k)
    {
        const size_t band = k < bands ? k : 0;
        for (int c = 0; c < numChannels; ++c)
            lanes.input[c][k] = bandChannels[band][c];
        if (k >= bands)
            continue;
        auto& b = smoothed[k];
        const auto co = b.curve != nullptr ? b.curve->beginBlock() : b.limiter->beginBlock();
        lanes.attack[k] = co.attack;
        lanes.keep[k] = co.keep;
        lanes.decay[k] = co.decay;
        for (int c = 0; c < numChannels; ++c)
            lanes.state[c][k] = b.curve != nullptr ? b.curve->envelopeState (c) : b.limiter->envelopeState (c);
    }

    alignas (32) double frames[2][envelopeChunk][4];
    double envelopes[4][2][envelopeChunk];
    for (int pos = 0; pos < numSamples; pos += envelopeChunk)
    {
        const int n = std::min (envelopeChunk, numSamples - pos);
        if (numChannels == 1)
            followEnvelopeLanes<1> (lanes, n, frames);
        else
            followEnvelopeLanes<2> (lanes, n, frames);
        for (int c = 0; c < numChannels; ++c)
            for (int k = 0; k < 4; ++k)
                lanes.input[c][k] += n;

        for (size_t k = 0; k < bands; ++k)
        {
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    envelopes[k][c][i] = frames[c][i][k];
            const double* env[] = { envelopes[k][0], envelopes[k][1] };
            float* ch[] = { bandChannels[k][0] + pos, numChannels > 1 ? bandChannels[k][1] + pos : nullptr };
            auto& b = smoothed[k];
            if (b.curve != nullptr)
                b.curve->applyEnvelope (ch, numChannels, n, env);
            else
                b.limiter->applyEnvelope (ch, numChannels, n, env);
        }
    }

    for (size_t k = 0; k < bands; ++k)
        for (int c = 0; c < numChannels; ++c)
            (smoothed[k].curve != nullptr ? smoothed[k].curve->envelopeState (c) : smoothed[k].limiter->envelopeState (c)) = lanes.state[c][k];
    return true;
#else
    juce::ignoreUnused (numSamples, bandChannels, numChannels);
    return false;
#endif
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

    float* bandBuffers[4][2];
    float* const* bandChannels[4];
    for (size_t k = 0; k < bands; ++k)
    {
        bandBuffers[k][0] = k == 0 ? io[0] : scratchLeft[k - 1].data();
        bandBuffers[k][1] = k == 0 ? (numChannels > 1 ? io[1] : nullptr) : scratchRight[k - 1].data();
        bandChannels[k] = bandBuffers[k];
    }

    if (split && clipAndSumBands (n, io, bandChannels, numChannels))
        return;

    bool done[4] = {};
    for (size_t k = 0; k < bands; ++k)
    {
        if (bands > 1 && ! split)
            vkRun (*bandFilters[k], n, bandChannels[k], numChannels);
        done[k] = applyInputGain (k, n, bandChannels[k], numChannels);
    }

    runModels (n, bandChannels, numChannels, done);
    sumBands (n, io, bandChannels, numChannels);
}

bool MultiBandDist::applyInputGain (size_t k, int n, float* const* ch, int numChannels) noexcept
{
    auto& in = models[k]->getInputGain();
    auto* clip = smoothed[k].clip;
    if (clip != nullptr)
    {
        auto& threshold = clip->getThreshold();
        in.update();
        threshold.update();
        if (! in.isRamping() && ! threshold.isRamping())
        {
            // The gain pass's product (a unity gain leaves the sample as it is), then the clip's jlimit.
            const float g = in.getActiveTarget();
            const float t = threshold.getActiveTarget();
            for (int c = 0; c < numChannels; ++c)
            {
                float* x = ch[c];
                for (int i = 0; i < n; ++i)
                    x[i] = hardClip (x[i] * g, t);
            }
            return true;
        }
    }
    vkRun (in, n, ch, numChannels);
    return false;
}

namespace
{
// io = io g0 + b1 g1 + ..., added in band order as the separate passes do (a unity gain's product
// is the sample itself).
template <size_t Bands>
void sumScaledBands (int n, float* io, const float* const* bands, const float* g) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        float s = io[i] * g[0];
        for (size_t k = 1; k < Bands; ++k)
            s += bands[k][i] * g[k];
        io[i] = s;
    }
}

// io = clip (b0 gi0) go0 + clip (b1 gi1) go1 + ..., where b0 is io itself: per band the input gain's
// product, the clip's jlimit and the output gain's product, added in band order, as the separate
// passes compute them.
template <size_t Bands>
__attribute__ ((always_inline)) inline void clipScaleAndSum (int n, float* io, const float* const* bands, const float* gin,
                                                             const float* t, const float* gout) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        float s = 0.0f;
        for (size_t k = 0; k < Bands; ++k)
        {
            const float x = hardClip (bands[k][i] * gin[k], t[k]);
            s = k == 0 ? x * gout[0] : s + x * gout[k];
        }
        io[i] = s;
    }
}

 #if GRW_CURVE_AVX2
// The same loop eight samples per instruction; each lane's arithmetic as above, no fused multiply-adds.
template <size_t Bands>
__attribute__ ((target ("avx2"))) void clipScaleAndSumAvx2 (int n, float* io, const float* const* bands, const float* gin,
                                                            const float* t, const float* gout) noexcept
{
    clipScaleAndSum<Bands> (n, io, bands, gin, t, gout);
}
 #endif

template <size_t Bands>
void clipScaleAndSumHere (int n, float* io, const float* const* bands, const float* gin, const float* t, const float* gout) noexcept
{
 #if GRW_CURVE_AVX2
    if (hasAvx2())
    {
        clipScaleAndSumAvx2<Bands> (n, io, bands, gin, t, gout);
        return;
    }
 #endif
    clipScaleAndSum<Bands> (n, io, bands, gin, t, gout);
}

// Calls kernel (count, out, bands) for each channel, count a std::integral_constant of the band count
// (2 to 4) and bands that channel's band buffers, band 0 being the output buffer itself.
template <typename Kernel>
void runOverBands (size_t bands, int numChannels, float* const* io, float* const* const* bandChannels, Kernel&& kernel) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const float* b[] = { io[c], bandChannels[1][c], bands > 2 ? bandChannels[2][c] : nullptr,
                             bands > 3 ? bandChannels[3][c] : nullptr };
        if (bands == 2)
            kernel (std::integral_constant<size_t, 2>(), io[c], b);
        else if (bands == 3)
            kernel (std::integral_constant<size_t, 3>(), io[c], b);
        else
            kernel (std::integral_constant<size_t, 4>(), io[c], b);
    }
}
} // namespace

bool MultiBandDist::clipAndSumBands (int n, float* const* io, float* const* const* bandChannels, int numChannels) noexcept
{
    const size_t bands = models.size();
    if (bands < 2 || bands > 4)
        return false;
    float gin[4], t[4], gout[4];
    for (size_t k = 0; k < bands; ++k)
    {
        auto* clip = smoothed[k].clip;
        if (clip == nullptr)
            return false;
        auto& in = clip->getInputGain();
        auto& threshold = clip->getThreshold();
        auto& out = clip->getOutputGain();
        in.update();
        threshold.update();
        out.update();
        if (in.isRamping() || threshold.isRamping() || out.isRamping())
            return false;
        gin[k] = in.getActiveTarget();
        t[k] = threshold.getActiveTarget();
        gout[k] = out.getActiveTarget();
    }
    runOverBands (bands, numChannels, io, bandChannels, [&] (auto count, float* out, const float* const* b) noexcept
    {
        clipScaleAndSumHere<decltype (count)::value> (n, out, b, gin, t, gout);
    });
    return true;
}

void MultiBandDist::sumBands (int n, float* const* io, float* const* const* bandChannels, int numChannels)
{
    const size_t bands = models.size();
    bool steady = bands >= 2 && bands <= 4;
    float g[4] = {};
    for (size_t k = 0; k < bands && steady; ++k)
    {
        auto& out = models[k]->getOutputGain();
        out.update();
        steady = ! out.isRamping();
        g[k] = out.getActiveTarget();
    }
    if (steady)
    {
        runOverBands (bands, numChannels, io, bandChannels, [&] (auto count, float* out, const float* const* b) noexcept
        {
            sumScaledBands<decltype (count)::value> (n, out, b, g);
        });
        return;
    }

    vkRun (models[0]->getOutputGain(), n, io, numChannels);
    for (size_t k = 1; k < bands; ++k)
    {
        float* const* band = bandChannels[k];
        auto& out = models[k]->getOutputGain();
        out.update();
        if (out.isRamping())
        {
            vkRun (out, n, band, numChannels);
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
