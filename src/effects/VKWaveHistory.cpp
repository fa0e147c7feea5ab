/*
 * The writer folds each sample into a running value and calls insert whenever checkAndInsert or
 * tick reports a point due; insert stores that value in dB and resets it. Both due-checks advance
 * the same samplesSinceLast, so they agree on where points fall. At most three points wait at
 * once, because one slot always stays empty. When a point is dropped its running value is kept, so
 * its peak carries into the next point.
 */
#include "effects/VKWaveHistory.h"

#include <cmath>

// A point falls due every rate / pps samples, truncated: 44100 / 75 gives 588. The data starts
// filled with the floor.
VKWaveSimple::VKWaveSimple (float rate, float floor, float pps)
    : samplesPerPoint (static_cast<int> (rate / pps)),
      sampleRate (rate),
      floorValue (floor),
      pointsPerSecond (pps),
      data ((size_t) capacity, floor)
{
}

float VKWaveSimple::toDb (float v) noexcept
{
    // The negated test also sends NaN to -100, which a test of v <= 0 would let through.
    if (! (v > 0.0f))
        return -100.0f;
    const float db = 20.0f * std::log10 (v);
    return db > -100.0f ? db : -100.0f;
}

int VKWaveSimple::getSize() const noexcept
{
    int size = writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_acquire);
    if (size < 0)
        size += capacity;
    return size;
}

int VKWaveSimple::writeSlot() const noexcept
{
    const int r = readIndex.load (std::memory_order_acquire);
    const int w = writeIndex.load (std::memory_order_relaxed);
    int free = r - w;
    if (free <= 0)
        free += capacity;
    // With w three ahead of r, free is 4 - 3 = 1 and the write is refused: a fourth point would
    // bring w back onto r, and the full ring would then read as empty.
    return free - 1 >= 1 ? w : -1;
}

void VKWaveSimple::publishWrite (int written) noexcept
{
    int w = writeIndex.load (std::memory_order_relaxed) + written;
    if (w >= capacity)
        w -= capacity;
    writeIndex.exchange (w);
}

int VKWaveSimple::readSlot() const noexcept
{
    const int w = writeIndex.load (std::memory_order_acquire);
    const int r = readIndex.load (std::memory_order_relaxed);
    int ready = w - r;
    if (ready < 0)
        ready += capacity;
    return ready > 0 ? r : -1;
}

void VKWaveSimple::publishRead() noexcept
{
    int r = readIndex.load (std::memory_order_relaxed) + 1;
    if (r >= capacity)
        r -= capacity;
    readIndex.exchange (r);
}

float VKWaveSimple::getValue() noexcept
{
    const int slot = readSlot();
    if (slot < 0)
        return floorValue;

    const float v = data[(size_t) slot];
    publishRead();
    return v;
}

void VKWaveSimple::clear() noexcept
{
    writeIndex.exchange (0);
    readIndex.exchange (0);
}

void VKWaveSimple::checkAndInsert (int n, std::vector<int>& positions)
{
    positions.clear();
    const int c = samplesSinceLast, p = samplesPerPoint;
    // The next point falls on index first. With p = 588 and c = 512 that is 75; a 512-sample block
    // then leaves 512 - 1 - 75 = 436 counted, so the next block's point falls at 588 - 436 - 1 =
    // 151, which is 588 samples after the last.
    int first = p - c - 1;
    if (first >= n)
    {
        samplesSinceLast = c + n;
        return;
    }

    int last = first;
    for (int i = first; i < n; i += p)
    {
        positions.push_back (i);
        last = i;
    }
    samplesSinceLast = n - 1 - last;
}

bool VKWaveSimple::tick() noexcept
{
    if (samplesSinceLast + 1 < samplesPerPoint)
    {
        ++samplesSinceLast;
        return false;
    }
    samplesSinceLast = 0;
    return true;
}

//==============================================================================
VKWaveHistory::VKWaveHistory (float floorDb_, float pps)
    : VKWaveSimple (44100.0f, floorDb_, pps),
      floorDb (floorDb_),
      resetPeak (floorDb_ > -100.0f ? std::pow (10.0f, floorDb_ / 20.0f) : 0.0f),
      runningPeak (resetPeak)
{
}

void VKWaveHistory::insert() noexcept
{
    const int slot = writeSlot();
    if (slot >= 0)
    {
        data[(size_t) slot] = toDb (runningPeak);
        runningPeak = resetPeak;
    }
    publishWrite (slot >= 0 ? 1 : 0);
}

VKGRHistory::VKGRHistory() : VKWaveSimple (44100.0f, 1.0f, 75.0f) {}

void VKGRHistory::insert() noexcept
{
    const int slot = writeSlot();
    if (slot >= 0)
    {
        data[(size_t) slot] = toDb (runningMin);
        runningMin = 1.0f;
    }
    publishWrite (slot >= 0 ? 1 : 0);
}

VKWaveSend::VKWaveSend()
    : VKWaveSimple (44100.0f, -200.0f, 50.0f),
      pairs ((size_t) capacity, { -200.0f, -200.0f })
{
}

void VKWaveSend::insert() noexcept
{
    const int slot = writeSlot();
    if (slot >= 0)
    {
        pairs[(size_t) slot] = { toDb (runningFirst), toDb (runningSecond) };
        runningFirst = resetFirst;
        runningSecond = 1.0f;
    }
    publishWrite (slot >= 0 ? 1 : 0);
}

void VKWaveSend::getValue (std::pair<float, float>& pair) noexcept
{
    const int slot = readSlot();
    if (slot < 0)
    {
        pair = { pairFloor, pairFloor };
        return;
    }
    pair = pairs[(size_t) slot];
    publishRead();
}
