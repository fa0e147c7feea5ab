/*
 * Whole-sample delay lines, mono and stereo. The control side stores the delay as an atomic sample
 * count and raises a resize flag; the audio side picks both up at the start of each block in
 * beginBlock. Storage is reserved up front by the constructors, changeSampleRate and
 * reserveSeconds. A ring grows only inside that capacity, and activeDelay caps the delay at the
 * ring's size. Each sample is read from the ring before the input overwrites it, then the position
 * advances and wraps at the block's delay.
 */
#include "amp/VKBuffer.h"

#include <algorithm>

// The rate is not known yet, so the sample count assumes 44100 Hz until changeSampleRate.
// maxSeconds never drops below the initial delay, so that delay is always reserved.
CircularBuffer::CircularBuffer (float seconds, float maxSeconds_)
    : delayTime (seconds),
      delaySamples (static_cast<int> (seconds * 44100.0f)),
      maxSeconds (std::max (seconds, maxSeconds_))
{
}

void CircularBuffer::changeDelayTime (float seconds)
{
    delayTime = seconds;
    // Clamped to at least one sample: 0.00001 s at 44100 Hz truncates to 0 and becomes 1.
    delaySamples.store (std::max (1, static_cast<int> (seconds * sampleRate)), std::memory_order_release);
    resizePending.exchange (true);
}

void CircularBuffer::changeDelaySamples (int samples)
{
    delayTime = static_cast<float> (samples) / sampleRate;
    delaySamples.store (samples, std::memory_order_release);
    resizePending.exchange (true);
}

void CircularBuffer::changeSampleRate (float rate)
{
    sampleRate = rate;
    const int samples = std::max (1, static_cast<int> (rate * delayTime));
    // Reserves for whichever is longer, the current delay or maxSeconds: 0.05 s at 96000 Hz gives
    // 4800 samples.
    reserve (std::max (samples, static_cast<int> (maxSeconds * rate)));
    delaySamples.store (samples, std::memory_order_release);
    resizePending.exchange (true);
}

void CircularBuffer::reserveSeconds (float seconds)
{
    maxSeconds = std::max (maxSeconds, seconds);
    reserve (static_cast<int> (maxSeconds * sampleRate));
}

int CircularBuffer::activeDelay (int allocated) const noexcept
{
    // Example: a delay of 3000 samples over a ring of 2205 entries runs at 2205.
    return std::min (delaySamples.load (std::memory_order_acquire), allocated);
}

//==============================================================================
namespace
{
// Grows a ring up to the delay without reallocating: only inside its reserved capacity.
void growRing (std::vector<float>& ring, int delay)
{
    if (delay > 0 && ring.size() < (size_t) delay)
        ring.resize (std::min ((size_t) delay, ring.capacity()), 0.0f);
}

void reserveRing (std::vector<float>& ring, int samples)
{
    if (samples > 0 && ring.capacity() < (size_t) samples)
        ring.reserve ((size_t) samples);
}
} // namespace

CircularBufferMono::CircularBufferMono (float seconds, float maxSeconds_)
    : CircularBuffer (seconds, maxSeconds_)
{
    // sampleRate is still the default 44100 here. The virtual call resolves to this class's
    // reserve because it is made from this constructor.
    reserve (static_cast<int> (maxSeconds * sampleRate));
    ring.resize ((size_t) std::max (0, delaySamples.load()), 0.0f);
}

void CircularBufferMono::reserve (int samples) { reserveRing (ring, samples); }

void CircularBufferMono::reset()
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    position = 0;
}

void CircularBufferMono::resize()
{
    // Clear the flag before reading the delay, so a change made meanwhile is not lost.
    resizePending.exchange (false);
    // Restarting at zero keeps the position inside a ring whose delay may have shrunk.
    position = 0;
    growRing (ring, delaySamples.load (std::memory_order_acquire));
}

void CircularBufferMono::beginBlock() noexcept
{
    if (resizePending.load (std::memory_order_acquire))
        resize();

    blockDelay = activeDelay ((int) ring.size());
    // Covers a delay cut by the cap or shortened since the last block, so the next read stays
    // inside the ring.
    if (position >= blockDelay)
        position = 0;
}

float CircularBufferMono::processSample (float in) noexcept
{
    if (blockDelay < 1)
        return in;

    // Read before write: with blockDelay 3, the input given at sample 0 comes out at sample 3.
    const float out = ring[(size_t) position];
    ring[(size_t) position] = in;
    if (++position >= blockDelay)
        position = 0;
    return out;
}

void CircularBufferMono::process (int numSamples, float* samples) noexcept
{
    beginBlock();
    if (blockDelay < 1 || numSamples < 1)
        return;

    for (int i = 0; i < numSamples; ++i)
        samples[i] = processSample (samples[i]);
}

//==============================================================================
CircularBufferStereo::CircularBufferStereo (float seconds, float maxSeconds_)
    : CircularBuffer (seconds, maxSeconds_)
{
    reserve (static_cast<int> (maxSeconds * sampleRate));
    left.resize ((size_t) std::max (0, delaySamples.load()), 0.0f);
    right.resize ((size_t) std::max (0, delaySamples.load()), 0.0f);
}

void CircularBufferStereo::reserve (int samples)
{
    reserveRing (left, samples);
    reserveRing (right, samples);
}

void CircularBufferStereo::reset()
{
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    position = 0;
}

void CircularBufferStereo::resize()
{
    resizePending.exchange (false);
    position = 0;
    const int delay = delaySamples.load (std::memory_order_acquire);
    growRing (left, delay);
    growRing (right, delay);
}

void CircularBufferStereo::beginBlock() noexcept
{
    if (resizePending.load (std::memory_order_acquire))
        resize();

    // The shorter of the two rings bounds the delay, so neither is read past its end.
    blockDelay = activeDelay ((int) std::min (left.size(), right.size()));
    if (position >= blockDelay)
        position = 0;
}

void CircularBufferStereo::processSample (float& l, float& r) noexcept
{
    if (blockDelay < 1)
        return;

    const float outL = left[(size_t) position];
    const float outR = right[(size_t) position];
    left[(size_t) position] = l;
    right[(size_t) position] = r;
    l = outL;
    r = outR;
    if (++position >= blockDelay)
        position = 0;
}

void CircularBufferStereo::process (int numSamples, float* const* channels) noexcept
{
    beginBlock();
    if (blockDelay < 1 || numSamples < 1)
        return;

    for (int i = 0; i < numSamples; ++i)
        processSample (channels[0][i], channels[1][i]);
}
