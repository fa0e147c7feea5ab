/*
 * Streams one voice's sample: the first blocks play from memory (the head and cue blocks), and the
 * rest from two buffers of n frames that the disk thread refills in turn. locate maps the audio
 * thread's position to a region, either a memory block or a buffer, and leaving a buffer posts a
 * refill of it. fillBuffer reads the file unlocked into scratch and copies it in under sampleLock,
 * dropping data whose serial belongs to an earlier note. Stored neighbour frames let four-point
 * interpolation cross region edges, and offline renders wait for data.
 */
#include "engine/VKDSVoice.h"

#include "base/VKPluginExtAPI.h"
#include "engine/VKDSHelper.h"
#include "engine/VKInstrument.h"
#include "engine/VKSample.h"
#include "engine/VKVoiceSpan.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// The disk thread reads a block here first and copies it into the voice's buffer under the
// voice's lock, so the audio thread never waits for a disk read.
std::vector<float>& readScratch (size_t floats)
{
    // One per thread and only ever grown, so once it is large enough the disk thread reads without
    // allocating.
    thread_local std::vector<float> scratch;
    if (scratch.size() < floats)
        scratch.resize (floats);
    return scratch;
}
} // namespace

VKDSVoice::VKDSVoice (VKInstrument* inst, Listener* voiceListener, int bufferFrames, int channelsPerFrame, float* storage)
    : VKVoice (inst, voiceListener), owner (inst), n (std::max (1, bufferFrames)),
      bufferChannels (std::clamp (channelsPerFrame, 1, maxChannels))
{
    const size_t each = (size_t) n * (size_t) bufferChannels;
    if (storage == nullptr)
    {
        ownStorage.reset (new float[2 * each]);
        storage = ownStorage.get();
    }
    buffers[0] = storage;
    buffers[1] = storage + each;
    // Example: n 32768 with two channels is 2 × 32768 × 2 × 4 bytes, or 0.5 MB, added to the
    // instrument's total here and taken off by the destructor.
    allocatedMegabytes = (float) (2.0 * n * bufferChannels * sizeof (float) / 1048576.0);
    if (owner != nullptr)
        owner->streamingMemory += allocatedMegabytes;
}

VKDSVoice::~VKDSVoice()
{
    if (owner != nullptr)
        owner->streamingMemory -= allocatedMegabytes;
}

int VKDSVoice::getPendingRefills() const
{
    const juce::ScopedLock sl (sampleLock);
    return pendingRefills;
}

bool VKDSVoice::prepare (VKSample* newSample, VoiceConfig& newConfig, VKEnvelopeConfig& newEnvelope, int newSide, int newBus)
{
    // The buffers were sized for the loaded databases; a wider sample cannot be streamed.
    if (newSample != nullptr && newSample->wavFile.numChannels > bufferChannels)
        return false;
    if (! VKVoice::prepare (newSample, newConfig, newEnvelope, newSide, newBus))
        return false;

    // A head loaded by the note before is now an ordinary memory head.
    int state = sample->headState.load (std::memory_order_acquire);
    if (state == 2)
    {
        sample->headState.store (3, std::memory_order_release);
        state = 3;
    }
    const bool withoutHead = state == 1;
    // Example: a head and three cue blocks are four memory blocks; with n 1024 the streamed part
    // starts at voice position 4096.
    memoryBlocks = withoutHead ? 0 : 1 + (int) sample->cueBlocks.size();
    streamStart = (uint64_t) memoryBlocks * (uint64_t) n;

    {
        const juce::ScopedLock sl (sampleLock);
        // Fills started for the previous note compare this serial and throw their data away.
        ++serial;
        channels = sample->wavFile.numChannels == 2 ? 2 : 1;
        pendingRefills = 0;
        filePosition = sample->streamPosition;
        bufferedEnd = streamStart;
        streamFailed = false;
        // The buffers keep what the last note left; they count as silent until refilled.
        bufferFilled[0] = false;
        bufferFilled[1] = false;
        std::memset (previousFrames, 0, sizeof (previousFrames));
        std::memset (nextFrames, 0, sizeof (nextFrames));
        // Buffer 0 follows the last frame held in memory.
        for (int ch = 0; ch < channels; ++ch)
            previousFrames[0][ch] = withoutHead ? 0.0f : memoryFrame (memoryBlocks - 1, (uint64_t) n - 1, ch);
        std::copy (previousFrames[0], previousFrames[0] + maxChannels, lastStreamed);
    }

    config.headEnd = streamStart;
    regionStart = regionEnd = 0;
    locate (position);
    // -1 asks for both buffers, since nothing has been streamed for this note yet.
    postRefill (-1);

    // A note that starts in a streaming buffer (a sample without memory head) reads it at once:
    // offline, its first frame waits for the data like every later one.
    if (isOffline())
        waitForDataOffline();
    return true;
}

bool VKDSVoice::isOffline() const
{
    auto* services = owner != nullptr ? owner->getServices() : nullptr;
    return services != nullptr && services->isHostNonRealtime();
}

void VKDSVoice::locate (double pos) noexcept
{
    const auto i = pos > 0.0 ? (uint64_t) pos : 0;
    if (i >= regionStart && i < regionEnd)
        return;
    const auto frames = (uint64_t) n;
    blockIndex = (int) std::min<uint64_t> (i / frames, INT_MAX);
    if (i < streamStart)
    {
        currentBuffer = -1;
        regionStart = (i / frames) * frames;
    }
    else
    {
        // Streamed blocks alternate buffers: with streamStart 4096 and n 1024, frame 5200 is block
        // 1, buffer 1, region 5120 to 6144.
        const auto k = (i - streamStart) / frames;
        currentBuffer = (int) (k % 2);
        regionStart = streamStart + k * frames;
    }
    regionEnd = regionStart + frames;
}

void VKDSVoice::moveToPosition() noexcept
{
    const int previous = currentBuffer;
    locate (position);
    // Only leaving a buffer for a region outside it recycles that buffer for the file's next
    // block, unless streaming failed or the file is read to its end.
    if (currentBuffer != previous && previous >= 0 && ! streamFailed.load()
        && filePosition.load() < sample->wavFile.numFrames)
        postRefill (previous);
}

void VKDSVoice::postRefill (int target)
{
    {
        const juce::ScopedLock sl (sampleLock);
        // Requests not served yet are merged: two different buffers mean both.
        refillTarget = (pendingRefills > 0 && refillTarget != target) ? -1 : target;
        ++pendingRefills;
        for (int b = 0; b < 2; ++b)
            if (target < 0 || target == b)
            {
                // Marked empty at once so stale frames read as silence; the asked count lets a
                // fill that is already reading see it was overtaken.
                bufferFilled[b].store (false, std::memory_order_relaxed);
                ++refillsAsked[b];
            }
    }
    // The slot's request makes the next pass visit this voice; the signal wakes that pass.
    if (owner != nullptr)
        owner->requestStreamingService (slot);
    VKDSHelper::signal();
}

void VKDSVoice::updateVoicePos()
{
    position += step;

    if (isOffline())
        waitForDataOffline();

    moveToPosition();
}

// Offline only: blocks while the position lies past the buffered data that is still to come. It
// marks the stream failed after maxOfflineStallMs without the buffered end growing.
void VKDSVoice::waitForDataOffline()
{
    using clock = std::chrono::steady_clock;
    auto lastProgress = clock::now();
    uint64_t seenEnd = bufferedEnd.load();
    for (;;)
    {
        // Taken before the look at the data, so that a fill landing in between still wakes us.
        const auto fills = VKDSHelper::getCompletedFills();
        if (! (position >= (double) bufferedEnd.load() && isStillToStream (position) && ! streamFailed.load()))
            return;

        const auto end = bufferedEnd.load();
        if (end != seenEnd)
        {
            seenEnd = end;
            lastProgress = clock::now();
        }
        else if (clock::now() - lastProgress >= std::chrono::milliseconds (maxOfflineStallMs))
        {
            streamFailed = true;
            return;
        }

        // Signalling each round covers a request the pass may have missed; the 30 ms wait ends
        // early on any voice's fill.
        VKDSHelper::signal();
        VKDSHelper::waitForFill (fills, 30);
    }
}

bool VKDSVoice::isStillToStream (double pos) const noexcept
{
    // Example without a loop: with 10000 frames, the file read to 8000 and the buffered end at
    // 7000, positions below 9000 and below the end position are still to come.
    const auto total = sample->wavFile.numFrames;
    const auto file = filePosition.load();
    if (file >= total)
        return false;
    if (sample->sampleInfo.loopMode != 0)
        return true;
    // The frames left in the file follow the ones already buffered; the voice ends at its end
    // position in any case.
    return pos < (double) (bufferedEnd.load() + (total - file)) && pos < (double) config.endPosition;
}

bool VKDSVoice::streamExhausted() const
{
    // Only a failed stream ends the voice, and only once every frame that did arrive has played.
    return streamFailed.load() && position >= (double) bufferedEnd.load();
}

//==============================================================================
void VKDSVoice::refill()
{
    // Disk thread: takes every pending request at once, reading target and serial under the lock
    // so that the file is read outside it.
    int target = -1;
    uint32_t forSerial = 0;
    {
        const juce::ScopedLock sl (sampleLock);
        if (pendingRefills <= 0)
            return;
        // Cleared before the checks, so requests from a voice that went idle are dropped rather
        // than kept.
        pendingRefills = 0;
        if (! active || sample == nullptr)
            return;
        target = refillTarget;
        forSerial = serial;
    }

    if (target < 0)
    {
        fillBuffer (0, forSerial);
        fillBuffer (1, forSerial);
    }
    else
    {
        fillBuffer (target, forSerial);
    }
}

void VKDSVoice::fillDSBuffer (int index)
{
    uint32_t forSerial = 0;
    {
        const juce::ScopedLock sl (sampleLock);
        forSerial = serial;
    }
    fillBuffer (index, forSerial);
}

void VKDSVoice::fillBuffer (int index, uint32_t forSerial)
{
    if (index < 0 || index > 1)
        return;

    VKSample* s = nullptr;
    uint64_t p = 0;
    int ch = 1;
    uint32_t asked = 0;
    {
        const juce::ScopedLock sl (sampleLock);
        if (! active || sample == nullptr || serial != forSerial)
            return;
        s = sample;
        p = filePosition.load();
        ch = channels;
        asked = refillsAsked[index];
    }

    const auto& info = s->sampleInfo;
    const auto loopStart = (int32_t) std::clamp<int64_t> (info.loopStart, 0, INT32_MAX);
    const auto loopEnd = (int32_t) std::clamp<int64_t> (info.loopEnd, 0, INT32_MAX);
    auto& scratch = readScratch ((size_t) n * maxChannels);

    const uint64_t next = s->wavFile.readFrames (scratch.data(), p, (uint64_t) n, info.loopMode, loopStart, loopEnd, true);
    float guard[2 * maxChannels] {};
    // The two frames after the block become the buffer's nextFrames; a guard read that leaves the
    // position where it was counts as no data and is zeroed.
    if (s->wavFile.readFrames (guard, next, 2, info.loopMode, loopStart, loopEnd, true) == next)
        std::fill (std::begin (guard), std::end (guard), 0.0f);

    // A read that wrapped to the loop start read up to the loop end and on from the loop start.
    uint64_t got = 0;
    if (next >= p)
        got = next - p;
    else if ((uint64_t) loopEnd >= p && next >= (uint64_t) loopStart)
        got = ((uint64_t) loopEnd - p) + (next - (uint64_t) loopStart);
    got = std::min<uint64_t> (got, (uint64_t) n);

    {
        const juce::ScopedLock sl (sampleLock);
        // Checked again because the note may have changed during the unlocked read.
        if (! active || sample != s || serial != forSerial)
            return;

        float* buffer = buffers[index];
        const auto used = (size_t) got * (size_t) ch;
        std::copy (scratch.begin(), scratch.begin() + (std::ptrdiff_t) used, buffer);
        std::fill (buffer + used, buffer + (size_t) n * (size_t) ch, 0.0f);
        // Filled only if no new request for this buffer arrived during the read; otherwise the
        // pending fill supplies it.
        bufferFilled[index].store (refillsAsked[index] == asked, std::memory_order_release);

        // Nothing read although the file should go on: the file is truncated or gone. The voice
        // plays what it has and then ends instead of waiting for data that never comes.
        if (got == 0 && p < s->wavFile.numFrames)
            streamFailed = true;

        // Interpolation neighbours: the two frames after this block and the last frame of the
        // block streamed before. lastStreamed then carries this block's last frame on.
        std::copy (std::begin (guard), std::end (guard), nextFrames[index]);
        std::copy (lastStreamed, lastStreamed + maxChannels, previousFrames[index]);
        for (int c = 0; c < ch; ++c)
            lastStreamed[c] = buffer[(size_t) (n - 1) * (size_t) ch + (size_t) c];

        filePosition = next;
        // bufferedEnd starts at streamStart, so it is the voice position up to which streamed data
        // has arrived.
        bufferedEnd = bufferedEnd.load() + got;
    }
    VKDSHelper::notifyFillCompleted();

    // A sample loaded without memory head keeps the first block it streams as its head, so the
    // next note on it starts from memory.
    if (got > 0 && p == 0 && s->headState.load (std::memory_order_acquire) == 1 && s->memoryHead.empty()
        && s->streamPosition == 0)
    {
        std::vector<float> head;
        // If the allocation is refused, the sample keeps state 1 and the next note streams from
        // frame 0 again.
        if (s->allocateCounted (head, (size_t) n * (size_t) ch))
        {
            std::copy (scratch.begin(), scratch.begin() + (std::ptrdiff_t) ((size_t) got * (size_t) ch), head.begin());
            s->holdFrames (std::move (head), ch);
            std::copy (std::begin (guard), std::end (guard), s->headGuardFrames);
            s->streamPosition = next;
            s->headState.store (2, std::memory_order_release);
        }
    }
}

//==============================================================================
const VKMemoryFrames* VKDSVoice::memoryBlock (int b) const noexcept
{
    // Block 0 is the memory head and block b above it is cue block b - 1; past them, the result is
    // null.
    if (sample == nullptr || b < 0)
        return nullptr;
    if (b == 0)
        return &sample->memoryHead;
    if ((size_t) (b - 1) < sample->cueBlocks.size())
        return &sample->cueBlocks[(size_t) (b - 1)];
    return nullptr;
}

float VKDSVoice::memoryFrame (int b, uint64_t f, int ch) const noexcept
{
    const auto* block = memoryBlock (b);
    if (block == nullptr || f >= (uint64_t) n || f >= block->frames)
        return 0.0f;
    return block->at ((size_t) f * (size_t) channels + (size_t) ch);
}

float VKDSVoice::memoryGuard (int b, int k, int ch) const noexcept
{
    if (sample == nullptr || b < 0)
        return 0.0f;
    const auto index = (size_t) (k * channels + ch);
    if (b == 0)
        return index < 4 ? sample->headGuardFrames[index] : 0.0f;
    if ((size_t) (b - 1) < sample->cueGuardFrames.size() && index < sample->cueGuardFrames[(size_t) (b - 1)].size())
        return sample->cueGuardFrames[(size_t) (b - 1)][index];
    return 0.0f;
}

float VKDSVoice::bufferFrame (int b, uint64_t f, int ch) const noexcept
{
    // An unfilled buffer reads as silence.
    if (f >= (uint64_t) n || ! bufferFilled[b].load (std::memory_order_acquire))
        return 0.0f;
    return buffers[b][(size_t) f * (size_t) channels + (size_t) ch];
}

// Point c of the current region for interpolation, with c from -1 to n + 1; columns -1, n and n +
// 1 come from neighbouring data.
float VKDSVoice::point (int64_t c, int ch) const noexcept
{
    if (currentBuffer >= 0)
    {
        if (! bufferFilled[currentBuffer].load (std::memory_order_acquire))
            return 0.0f;
        if (c < 0)
            return previousFrames[currentBuffer][ch];
        if (c >= n)
            return c - n < 2 ? nextFrames[currentBuffer][(c - n) * channels + ch] : 0.0f;
        return buffers[currentBuffer][(size_t) c * (size_t) channels + (size_t) ch];
    }

    const int b = blockIndex;
    // Before memory block 0 its first frame repeats; otherwise the previous block's last frame is
    // used.
    if (c < 0)
        return b > 0 ? memoryFrame (b - 1, (uint64_t) n - 1, ch) : memoryFrame (0, 0, ch);
    if (c >= n)
        return c - n < 2 ? memoryGuard (b, (int) (c - n), ch) : 0.0f;
    return memoryFrame (b, (uint64_t) c, ch);
}

uint64_t VKDSVoice::columnOf (uint64_t i) const noexcept
{
    if (i >= regionStart && i < regionEnd)
        return i - regionStart;
    if (currentBuffer >= 0)
        return (i - streamStart) % (uint64_t) n;
    return i % (uint64_t) n;
}

void VKDSVoice::processFrameHelper (double pos, float* left, float* right)
{
    // Negative and NaN positions render nothing.
    if (! (pos >= 0.0))
        return;
    const auto i = (uint64_t) pos;
    const double f = pos - (double) i;
    const auto c = columnOf (i);
    if (f == 0.0 || std::abs (f) < positionEpsilon)
        getAudioSamples (c, left, right);
    else
        resample (c, (float) f, left, right);
}

void VKDSVoice::getAudioSamples (uint64_t c, float* left, float* right)
{
    if (! active || sample == nullptr || c >= (uint64_t) n)
        return;
    *left = point ((int64_t) c, 0);
    *right = channels == 2 ? point ((int64_t) c, 1) : *left;
}

void VKDSVoice::getFutureSamples (float* left, float* right, int k)
{
    if (k < 0 || k > 1)
        return;
    *left = point ((int64_t) n + k, 0);
    *right = channels == 2 ? point ((int64_t) n + k, 1) : *left;
}

void VKDSVoice::resample (uint64_t column, float f, float* left, float* right)
{
    if (! active || sample == nullptr)
        return;

    const auto c = (int64_t) column;
    float out[maxChannels] {};
    for (int ch = 0; ch < channels; ++ch)
        out[ch] = interpolate (point (c - 1, ch), point (c, ch), point (c + 1, ch), point (c + 2, ch), f);
    *left = out[0];
    *right = channels == 2 ? out[1] : out[0];
}

//==============================================================================
int VKDSVoice::renderSpan (float* toLeft, float* toRight, int count, const RunSetup& setup)
{
    // Renders up to count frames of the current region in one loop and returns how many; returns 0
    // when the region has no usable data or fewer than four frames.
    if (! active || sample == nullptr || ! (position >= 0.0))
        return 0;

    // The block or buffer being read, and how many of its frames it holds.
    const VKMemoryFrames* block = nullptr;
    const float* buffer = nullptr;
    uint64_t held = 0;
    if (currentBuffer >= 0)
    {
        if (! bufferFilled[currentBuffer].load (std::memory_order_acquire))
            return 0;
        buffer = buffers[currentBuffer];
        held = (uint64_t) n;
    }
    else if ((block = memoryBlock (blockIndex)) != nullptr)
    {
        held = std::min<uint64_t> (block->frames, (uint64_t) n);
    }
    // Frames whose four points all lie in it: not its first, not its last three.
    if (held < 4)
        return 0;

    // Below both the end of the block being read and a buffered end seen before, a step needs
    // nothing more: no wait, no switch, and the voice cannot have run out of data (the buffered
    // end only grows while a note plays). One comparison per frame.
    const bool offline = isOffline();
    uint64_t knownEnd = bufferedEnd.load();
    double quietBelow = std::min ((double) regionEnd, (double) knownEnd);
    const auto afterStep = [this, offline, &knownEnd, &quietBelow] (double moved)
    {
        // A step still below quietBelow needs none of the work below.
        if (moved < quietBelow)
            return AfterStep {};
        position = moved;
        AfterStep after;
        // Offline, a step past the known end waits for data, then rereads the end.
        if (offline && position >= (double) knownEnd)
        {
            waitForDataOffline();
            knownEnd = bufferedEnd.load();
        }
        const auto i = (uint64_t) position;
        // Outside the region the voice is located again, possibly posting a refill, and leave is
        // set, since the data and bounds renderFrames holds belong to the old region.
        if (i < regionStart || i >= regionEnd)
        {
            moveToPosition();
            after.leave = true;
        }
        if (position >= (double) knownEnd)
        {
            knownEnd = bufferedEnd.load();
            // Exhausted only when streaming failed and no newer data covers the position.
            after.exhausted = streamFailed.load() && position >= (double) knownEnd;
        }
        quietBelow = std::min ((double) regionEnd, (double) knownEnd);
        return after;
    };

    // Example: regionStart 4096 with 1024 frames held gives frames 4097 to 5117, whose points c -
    // 1 to c + 2 all lie in the block.
    const uint64_t first = regionStart + 1, last = regionStart + held - 3;
    if (buffer != nullptr)
        return channels == 2
                   ? renderFrames<float, 2> (buffer, regionStart, first, last, toLeft, toRight, count, setup, afterStep)
                   : renderFrames<float, 1> (buffer, regionStart, first, last, toLeft, toRight, count, setup, afterStep);
    // Memory blocks hold 16-bit or float frames; buffers are always float.
    if (block->shorts != nullptr)
        return channels == 2
                   ? renderFrames<int16_t, 2> (block->shorts, regionStart, first, last, toLeft, toRight, count, setup, afterStep)
                   : renderFrames<int16_t, 1> (block->shorts, regionStart, first, last, toLeft, toRight, count, setup, afterStep);
    return channels == 2
               ? renderFrames<float, 2> (block->floats, regionStart, first, last, toLeft, toRight, count, setup, afterStep)
               : renderFrames<float, 1> (block->floats, regionStart, first, last, toLeft, toRight, count, setup, afterStep);
}
