#include "amp/VKHalfBandOversampler.h"

#include "amp/CompileTimeCount.h"

#include <juce_dsp/juce_dsp.h>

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
// N - N / 2 coefficients form the direct path, the rest the delayed one.
template <int N>
void halfBandUp (const float* coefficients, float* state, const float* input, float* output, int numSamples) noexcept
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
#pragma GCC unroll 16
        for (int k = 0; k < direct; ++k)
        {
            const float out = c[k] * x + s[k];
            s[k] = x - c[k] * out;
            x = out;
        }
        output[i << 1] = x;

        x = input[i];
#pragma GCC unroll 16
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
void halfBandDown (const float* coefficients, float* state, float& delay, const float* input, float* output, int numSamples) noexcept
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
#pragma GCC unroll 16
        for (int k = 0; k < direct; ++k)
        {
            const float out = c[k] * x + s[k];
            s[k] = x - c[k] * out;
            x = out;
        }
        const float directOut = x;

        x = input[(i << 1) + 1];
#pragma GCC unroll 16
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

void VKHalfBandOversampler::Stage::processUp (int channel, const float* input, int n) noexcept
{
    withCompileTimeCount<1, 16> ((int) up.size(), [&] (auto count) {
        halfBandUp<decltype (count)::value> (up.data(), upState[(size_t) channel].data(), input, buffer[(size_t) channel].data(), n);
    });
}

void VKHalfBandOversampler::Stage::processDown (int channel, float* output, int n) noexcept
{
    withCompileTimeCount<1, 16> ((int) down.size(), [&] (auto count) {
        halfBandDown<decltype (count)::value> (down.data(), downState[(size_t) channel].data(), delay[(size_t) channel],
                                               buffer[(size_t) channel].data(), output, n);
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
    for (int c = 0; c < numChannels; ++c)
        first.processUp (c, channels[c], n);
    first.snapUp();

    for (int c = 0; c < numChannels; ++c)
        second.processUp (c, first.buffer[(size_t) c].data(), 2 * n);
    second.snapUp();
}

void VKHalfBandOversampler::processDown (float* const* channels, int numChannels, int n) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        second.processDown (c, first.buffer[(size_t) c].data(), 2 * n);
    second.snapDown();

    for (int c = 0; c < numChannels; ++c)
        first.processDown (c, channels[c], n);
    first.snapDown();
}
