#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Block arithmetic of the amp chain, the effects and the editors. Thin names over the framework's
// vector routines so the DSP code reads the same on every platform.
namespace VKVectorOps
{
inline void clear (float* dest, int n) noexcept { juce::FloatVectorOperations::clear (dest, n); }
inline void copy (float* dest, const float* src, int n) noexcept { juce::FloatVectorOperations::copy (dest, src, n); }

// dest[i] += src[i]
inline void add (float* dest, const float* src, int n) noexcept { juce::FloatVectorOperations::add (dest, src, n); }

// dest[i] -= src[i]
inline void subtract (float* dest, const float* src, int n) noexcept { juce::FloatVectorOperations::subtract (dest, src, n); }

// dest[i] *= src[i]
inline void multiply (float* dest, const float* src, int n) noexcept { juce::FloatVectorOperations::multiply (dest, src, n); }

// dest[i] = a[i] * b[i]
inline void multiply (float* dest, const float* a, const float* b, int n) noexcept { juce::FloatVectorOperations::multiply (dest, a, b, n); }

// dest[i] *= k
inline void scale (float* dest, float k, int n) noexcept { juce::FloatVectorOperations::multiply (dest, k, n); }

// dest[i] += src[i] * k
inline void addScaled (float* dest, const float* src, float k, int n) noexcept { juce::FloatVectorOperations::addWithMultiply (dest, src, k, n); }

// dest[i] += a[i] * b[i]
inline void addProduct (float* dest, const float* a, const float* b, int n) noexcept { juce::FloatVectorOperations::addWithMultiply (dest, a, b, n); }
} // namespace VKVectorOps
