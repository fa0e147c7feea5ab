#include "amp/VKHalfBandOversampler.h"

#include "amp/CompileTimeCount.h"

#include <juce_dsp/juce_dsp.h>

#if defined(__SSE2__)
 #include <emmintrin.h>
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
#if defined(__SSE2__)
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
};

// Up: each input sample feeds both paths, the direct path's output is the even output sample,
// the delayed path's the odd one.
template <int N>
void halfBandUp (const float* coefficients, float* leftState, float* rightState, const float* leftIn, const float* rightIn,
                 float* leftOut, float* rightOut, int numSamples) noexcept
{
    const bool stereo = rightState != nullptr;
    HalfBandLanes<N> lanes (coefficients, leftState, stereo ? rightState : leftState);
    if (! stereo)
        rightIn = leftIn;

    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 x = _mm_unpacklo_ps (_mm_set1_ps (leftIn[i]), _mm_set1_ps (rightIn[i]));
        const __m128 y = lanes.run (_mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 0, 0)));
        _mm_storel_pi (reinterpret_cast<__m64*> (leftOut + 2 * i), y);
        if (stereo)
            _mm_storeh_pi (reinterpret_cast<__m64*> (rightOut + 2 * i), y);
    }
    lanes.store (leftState, stereo ? rightState : nullptr);
}

// Down: the even input sample goes through the direct path, the odd one through the delayed
// path; the output is the mean of the direct path's output and the delayed path's previous one.
template <int N>
void halfBandDown (const float* coefficients, float* leftState, float* rightState, float* leftDelay, float* rightDelay,
                   const float* leftIn, const float* rightIn, float* leftOut, float* rightOut, int numSamples) noexcept
{
    const bool stereo = rightState != nullptr;
    HalfBandLanes<N> lanes (coefficients, leftState, stereo ? rightState : leftState);
    if (! stereo)
        rightIn = leftIn;

    const __m128 half = _mm_set1_ps (0.5f);
    __m128 d = _mm_setr_ps (*leftDelay, 0.0f, stereo ? *rightDelay : *leftDelay, 0.0f);
    alignas (16) float result[4];
    for (int i = 0; i < numSamples; ++i)
    {
        __m128 x = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (leftIn + 2 * i));
        x = _mm_loadh_pi (x, reinterpret_cast<const __m64*> (rightIn + 2 * i));
        const __m128 y = lanes.run (x);
        _mm_store_ps (result, _mm_mul_ps (_mm_add_ps (d, y), half));
        leftOut[i] = result[0];
        if (stereo)
            rightOut[i] = result[2];
        d = _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 1, 1));
    }

    _mm_store_ps (result, d);
    *leftDelay = result[0];
    if (stereo)
        *rightDelay = result[2];
    lanes.store (leftState, stereo ? rightState : nullptr);
}
#else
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
#endif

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
}

void VKHalfBandOversampler::reset() noexcept
{
    first.reset();
    second.reset();
}

void VKHalfBandOversampler::processUp (const float* const* channels, int numChannels, int n) noexcept
{
    first.processUp (channels, numChannels, n);
    first.snapUp();

    const float* firstOut[] = { first.buffer[0].data(), first.buffer[1].data() };
    second.processUp (firstOut, numChannels, 2 * n);
    second.snapUp();
}

void VKHalfBandOversampler::processDown (float* const* channels, int numChannels, int n) noexcept
{
    float* firstIn[] = { first.buffer[0].data(), first.buffer[1].data() };
    second.processDown (firstIn, numChannels, 2 * n);
    second.snapDown();

    first.processDown (channels, numChannels, n);
    first.snapDown();
}
