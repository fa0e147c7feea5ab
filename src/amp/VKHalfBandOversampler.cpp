#include "amp/VKHalfBandOversampler.h"

#include "amp/CompileTimeCount.h"

#include <juce_dsp/juce_dsp.h>

#if defined(__SSE2__) && ! defined(GRW_PORTABLE_KERNELS)
 #include <emmintrin.h>
 #define GRW_HALF_BAND_SSE2 1
#endif

namespace
{
// The allpass coefficients of one direction of a stage, as the framework's stage collects them:
// the direct path, then the delayed path without its leading delay.
std::vector<float> halfBandCoefficients (float transitionWidth, float stopbandDb)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    std::vector<float> c;
    for (int i = 0; i < structure.directPath.size(); ++i)
        c.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        c.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    return c;
}

// The stages' allpass arithmetic, term for term as the framework writes it: the first
// N - N / 2 coefficients form the direct path, the rest the delayed one. Each section is
// out = c * x + s, s = x - c * out.
//
// With SSE2 the two paths of both channels run side by side in the four lanes of one register,
// { left direct, left delayed, right direct, right delayed }: section k of the direct path
// beside section k of the delayed path. Every lane does the scalar arithmetic (no fused
// multiply-add), so each sample is the same as one channel's path computed alone. With an odd N
// the direct path has one section more; it runs with a coefficient of 0 in the delayed lanes,
// whose result those lanes then discard. A single channel runs in the left lanes, the right ones
// repeating it unstored.
#if GRW_HALF_BAND_SSE2
template <int N>
struct HalfBandLanes
{
    static constexpr int direct = N - N / 2;
    static constexpr int pairs = N / 2;
    static constexpr bool extra = direct > pairs;

    __m128 c[pairs + 1], s[pairs + 1];
    __m128 directLanes;

    HalfBandLanes (const float* coefficients, const float* left, const float* right) noexcept
    {
        for (int k = 0; k < pairs; ++k)
        {
            c[k] = _mm_setr_ps (coefficients[k], coefficients[direct + k], coefficients[k], coefficients[direct + k]);
            s[k] = _mm_setr_ps (left[k], left[direct + k], right[k], right[direct + k]);
        }
        if constexpr (extra)
        {
            c[pairs] = _mm_setr_ps (coefficients[pairs], 0.0f, coefficients[pairs], 0.0f);
            s[pairs] = _mm_setr_ps (left[pairs], 0.0f, right[pairs], 0.0f);
        }
        directLanes = _mm_castsi128_ps (_mm_setr_epi32 (-1, 0, -1, 0));
    }

    void store (float* left, float* right) const noexcept
    {
        alignas (16) float lanes[4];
        for (int k = 0; k < pairs; ++k)
        {
            _mm_store_ps (lanes, s[k]);
            left[k] = lanes[0];
            left[direct + k] = lanes[1];
            if (right != nullptr)
            {
                right[k] = lanes[2];
                right[direct + k] = lanes[3];
            }
        }
        if constexpr (extra)
        {
            _mm_store_ps (lanes, s[pairs]);
            left[pairs] = lanes[0];
            if (right != nullptr)
                right[pairs] = lanes[2];
        }
    }

    __m128 run (__m128 x) noexcept
    {
#pragma GCC unroll 16
        for (int k = 0; k < pairs; ++k)
        {
            const __m128 out = _mm_add_ps (_mm_mul_ps (c[k], x), s[k]);
            s[k] = _mm_sub_ps (x, _mm_mul_ps (c[k], out));
            x = out;
        }
        if constexpr (extra)
        {
            const __m128 out = _mm_add_ps (_mm_mul_ps (c[pairs], x), s[pairs]);
            s[pairs] = _mm_sub_ps (x, _mm_mul_ps (c[pairs], out));
            x = _mm_or_ps (_mm_and_ps (directLanes, out), _mm_andnot_ps (directLanes, x));
        }
        return x;
    }

    // One output sample of a down stage, in the direct lanes: the mean of the direct path's
    // output and the delayed path's previous one, which `delayed` holds.
    __m128 down (__m128 x, __m128& delayed) noexcept
    {
        const __m128 y = run (x);
        const __m128 out = _mm_mul_ps (_mm_add_ps (delayed, y), _mm_set1_ps (0.5f));
        delayed = _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 1, 1));
        return out;
    }
};

// The direct lanes' values (left and, unless it is null, right).
inline void storeDirectLanes (__m128 v, float& left, float* right) noexcept
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, v);
    left = lanes[0];
    if (right != nullptr)
        *right = lanes[2];
}

// Two consecutive samples of each channel, { left i, left i + 1, right i, right i + 1 }.
inline __m128 loadSamplePairs (const float* left, const float* right) noexcept
{
    const __m128 x = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (left));
    return _mm_loadh_pi (x, reinterpret_cast<const __m64*> (right));
}

// Both stages in one pass: the second stage takes the first stage's two outputs of each input
// sample at once (up), or produces the two samples the first stage takes for each output sample
// (down). Each stage keeps its own lanes, so the two stages' allpass recurrences overlap in the
// processor instead of running one block after the other; the arithmetic is the stages' own.
template <int N0, int N1>
void halfBandUpBoth (const float* c0, const float* c1, float* const* state0, float* const* state1, const float* leftIn,
                     const float* rightIn, float* leftOut, float* rightOut, int numSamples) noexcept
{
    const bool stereo = rightOut != nullptr;
    HalfBandLanes<N0> first (c0, state0[0], state0[stereo ? 1 : 0]);
    HalfBandLanes<N1> second (c1, state1[0], state1[stereo ? 1 : 0]);
    if (! stereo)
        rightIn = leftIn;

    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 x = _mm_unpacklo_ps (_mm_set1_ps (leftIn[i]), _mm_set1_ps (rightIn[i]));
        // { left 2i, left 2i + 1, right 2i, right 2i + 1 } at twice the rate.
        const __m128 y = first.run (_mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 0, 0)));
        const __m128 z0 = second.run (_mm_shuffle_ps (y, y, _MM_SHUFFLE (2, 2, 0, 0)));
        const __m128 z1 = second.run (_mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 1, 1)));
        _mm_storeu_ps (leftOut + 4 * i, _mm_movelh_ps (z0, z1));
        if (stereo)
            _mm_storeu_ps (rightOut + 4 * i, _mm_movehl_ps (z1, z0));
    }
    first.store (state0[0], stereo ? state0[1] : nullptr);
    second.store (state1[0], stereo ? state1[1] : nullptr);
}

template <int N0, int N1>
void halfBandDownBoth (const float* c0, const float* c1, float* const* state0, float* const* state1, float* delay0,
                       float* delay1, const float* leftIn, const float* rightIn, float* leftOut, float* rightOut,
                       int numSamples) noexcept
{
    const bool stereo = rightOut != nullptr;
    HalfBandLanes<N0> first (c0, state0[0], state0[stereo ? 1 : 0]);
    HalfBandLanes<N1> second (c1, state1[0], state1[stereo ? 1 : 0]);
    if (! stereo)
        rightIn = leftIn;

    __m128 d0 = _mm_setr_ps (delay0[0], 0.0f, delay0[stereo ? 1 : 0], 0.0f);
    __m128 d1 = _mm_setr_ps (delay1[0], 0.0f, delay1[stereo ? 1 : 0], 0.0f);
    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 v0 = second.down (loadSamplePairs (leftIn + 4 * i, rightIn + 4 * i), d1);
        const __m128 v1 = second.down (loadSamplePairs (leftIn + 4 * i + 2, rightIn + 4 * i + 2), d1);
        // { left 2i, left 2i + 1, right 2i, right 2i + 1 } at twice the rate.
        const __m128 t = _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (2, 0, 2, 0));
        storeDirectLanes (first.down (_mm_shuffle_ps (t, t, _MM_SHUFFLE (3, 1, 2, 0)), d0), leftOut[i], stereo ? rightOut + i : nullptr);
    }

    storeDirectLanes (d0, delay0[0], stereo ? delay0 + 1 : nullptr);
    storeDirectLanes (d1, delay1[0], stereo ? delay1 + 1 : nullptr);
    first.store (state0[0], stereo ? state0[1] : nullptr);
    second.store (state1[0], stereo ? state1[1] : nullptr);
}

// The stage counts of the framework's maximum-quality design, which the fused passes are built for.
constexpr int fusedFirstUpCount = 7, fusedSecondUpCount = 5, fusedFirstDownCount = 6, fusedSecondDownCount = 4;
#endif

// One stage of one channel, for a design of other stage counts (or without SSE2): up, each input
// sample feeds both paths, the direct path's output is the even output sample, the delayed
// path's the odd one; down, the even input sample goes through the direct path, the odd one
// through the delayed path, and the output is the mean of the direct path's output and the
// delayed path's previous one.
template <int N>
void halfBandUpChannel (const float* coefficients, float* state, const float* input, float* output, int numSamples) noexcept
{
    constexpr int direct = N - N / 2;
    float c[N], s[N];
    for (int k = 0; k < N; ++k)
    {
        c[k] = coefficients[k];
        s[k] = state[k];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        float x = input[i];
        for (int k = 0; k < direct; ++k)
        {
            const float out = c[k] * x + s[k];
            s[k] = x - c[k] * out;
            x = out;
        }
        output[i << 1] = x;

        x = input[i];
        for (int k = direct; k < N; ++k)
        {
            const float out = c[k] * x + s[k];
            s[k] = x - c[k] * out;
            x = out;
        }
        output[(i << 1) + 1] = x;
    }

    for (int k = 0; k < N; ++k)
        state[k] = s[k];
}

template <int N>
void halfBandDownChannel (const float* coefficients, float* state, float& delay, const float* input, float* output, int numSamples) noexcept
{
    constexpr int direct = N - N / 2;
    float c[N], s[N];
    for (int k = 0; k < N; ++k)
    {
        c[k] = coefficients[k];
        s[k] = state[k];
    }

    float d = delay;
    for (int i = 0; i < numSamples; ++i)
    {
        float x = input[i << 1];
        for (int k = 0; k < direct; ++k)
        {
            const float out = c[k] * x + s[k];
            s[k] = x - c[k] * out;
            x = out;
        }
        const float directOut = x;

        x = input[(i << 1) + 1];
        for (int k = direct; k < N; ++k)
        {
            const float out = c[k] * x + s[k];
            s[k] = x - c[k] * out;
            x = out;
        }

        output[i] = (d + directOut) * 0.5f;
        d = x;
    }

    delay = d;
    for (int k = 0; k < N; ++k)
        state[k] = s[k];
}

template <int N>
void halfBandUp (const float* coefficients, float* leftState, float* rightState, const float* leftIn, const float* rightIn,
                 float* leftOut, float* rightOut, int numSamples) noexcept
{
    halfBandUpChannel<N> (coefficients, leftState, leftIn, leftOut, numSamples);
    if (rightState != nullptr)
        halfBandUpChannel<N> (coefficients, rightState, rightIn, rightOut, numSamples);
}

template <int N>
void halfBandDown (const float* coefficients, float* leftState, float* rightState, float* leftDelay, float* rightDelay,
                   const float* leftIn, const float* rightIn, float* leftOut, float* rightOut, int numSamples) noexcept
{
    halfBandDownChannel<N> (coefficients, leftState, *leftDelay, leftIn, leftOut, numSamples);
    if (rightState != nullptr)
        halfBandDownChannel<N> (coefficients, rightState, *rightDelay, rightIn, rightOut, numSamples);
}

void snapStates (std::array<std::array<float, 16>, VKHalfBandOversampler::maxChannels>& states, size_t count) noexcept
{
    for (auto& channel : states)
        for (size_t k = 0; k < count; ++k)
            if (! (channel[k] < -1.0e-8f || channel[k] > 1.0e-8f))
                channel[k] = 0.0f;
}
} // namespace

//==============================================================================
void VKHalfBandOversampler::Stage::reset() noexcept
{
    for (auto& s : upState)
        s.fill (0.0f);
    for (auto& s : downState)
        s.fill (0.0f);
    delay.fill (0.0f);
}

void VKHalfBandOversampler::Stage::processUp (const float* const* inputs, int numChannels, int n) noexcept
{
    const bool stereo = numChannels > 1;
    withCompileTimeCount<1, 16> ((int) up.size(), [&] (auto count) {
        halfBandUp<decltype (count)::value> (up.data(), upState[0].data(), stereo ? upState[1].data() : nullptr,
                                             inputs[0], stereo ? inputs[1] : nullptr,
                                             buffer[0].data(), buffer[1].data(), n);
    });
}

void VKHalfBandOversampler::Stage::processDown (float* const* outputs, int numChannels, int n) noexcept
{
    const bool stereo = numChannels > 1;
    withCompileTimeCount<1, 16> ((int) down.size(), [&] (auto count) {
        halfBandDown<decltype (count)::value> (down.data(), downState[0].data(), stereo ? downState[1].data() : nullptr,
                                               &delay[0], &delay[1], buffer[0].data(), buffer[1].data(),
                                               outputs[0], stereo ? outputs[1] : nullptr, n);
    });
}

void VKHalfBandOversampler::Stage::snapUp() noexcept
{
    snapStates (upState, up.size());
}

void VKHalfBandOversampler::Stage::snapDown() noexcept
{
    snapStates (downState, down.size());
}

//==============================================================================
VKHalfBandOversampler::VKHalfBandOversampler()
{
    // The framework's maximum-quality settings for stage n: transition widths 0.10 and 0.12
    // (halved for the first stage), stop bands -90 + 10n dB up and -75 + 10n dB down.
    Stage* stages[] = { &first, &second };
    for (int n = 0; n < 2; ++n)
    {
        auto& stage = *stages[n];
        stage.up = halfBandCoefficients (0.10f * (n == 0 ? 0.5f : 1.0f), -90.0f + 10.0f * (float) n);
        stage.down = halfBandCoefficients (0.12f * (n == 0 ? 0.5f : 1.0f), -75.0f + 10.0f * (float) n);
        jassert (stage.up.size() <= 16 && stage.down.size() <= 16);
        for (auto& b : stage.buffer)
            b.assign ((size_t) (maxBlock * 2 << n), 0.0f);
    }
#if GRW_HALF_BAND_SSE2
    fusedStages = first.up.size() == fusedFirstUpCount && second.up.size() == fusedSecondUpCount
                  && first.down.size() == fusedFirstDownCount && second.down.size() == fusedSecondDownCount;
#endif
}

void VKHalfBandOversampler::reset() noexcept
{
    first.reset();
    second.reset();
}

void VKHalfBandOversampler::processUp (const float* const* channels, int numChannels, int n) noexcept
{
#if GRW_HALF_BAND_SSE2
    if (fusedStages)
    {
        float* state0[] = { first.upState[0].data(), first.upState[1].data() };
        float* state1[] = { second.upState[0].data(), second.upState[1].data() };
        const bool stereo = numChannels > 1;
        halfBandUpBoth<fusedFirstUpCount, fusedSecondUpCount> (first.up.data(), second.up.data(), state0, state1, channels[0],
                                                     stereo ? channels[1] : nullptr, second.buffer[0].data(),
                                                     stereo ? second.buffer[1].data() : nullptr, n);
        first.snapUp();
        second.snapUp();
        return;
    }
#endif
    first.processUp (channels, numChannels, n);
    first.snapUp();

    const float* firstOut[] = { first.buffer[0].data(), first.buffer[1].data() };
    second.processUp (firstOut, numChannels, 2 * n);
    second.snapUp();
}

void VKHalfBandOversampler::processDown (float* const* channels, int numChannels, int n) noexcept
{
#if GRW_HALF_BAND_SSE2
    if (fusedStages)
    {
        float* state0[] = { first.downState[0].data(), first.downState[1].data() };
        float* state1[] = { second.downState[0].data(), second.downState[1].data() };
        const bool stereo = numChannels > 1;
        halfBandDownBoth<fusedFirstDownCount, fusedSecondDownCount> (first.down.data(), second.down.data(), state0, state1,
                                                           first.delay.data(), second.delay.data(), second.buffer[0].data(),
                                                           stereo ? second.buffer[1].data() : nullptr, channels[0],
                                                           stereo ? channels[1] : nullptr, n);
        second.snapDown();
        first.snapDown();
        return;
    }
#endif
    float* firstIn[] = { first.buffer[0].data(), first.buffer[1].data() };
    second.processDown (firstIn, numChannels, 2 * n);
    second.snapDown();

    first.processDown (channels, numChannels, n);
    first.snapDown();
}
