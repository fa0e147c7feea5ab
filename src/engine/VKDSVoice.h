#pragma once

#include "engine/VKVoice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class VKInstrument;
struct VKMemoryFrames;

// A voice that streams its sample from disk. It plays the memory blocks the sample keeps (its
// memory head and cue blocks) and then two streaming buffers in turn; whenever it leaves a
// buffer it asks the disk-streaming thread to refill that one with the next block of the file
// while it plays the other. The audio thread never reads the disk and never waits for it, except
// while the host renders offline, where a voice that caught up with its data waits until the
// streaming thread has delivered it.
class VKDSVoice : public VKVoice
{
public:
    // bufferFrames: frames per streaming buffer, the same as per memory block of a sample;
    // bufferChannels: the widest sample the voice can play (1 or 2). storage, when given, holds
    // the two buffers (2 * bufferFrames * bufferChannels floats) and outlives the voice; without
    // it the voice allocates its own.
    VKDSVoice (VKInstrument* instrument, Listener* listener, int bufferFrames, int bufferChannels = 2,
               float* storage = nullptr);
    ~VKDSVoice() override;

    // A sample with more channels than the buffers hold is refused like a null one.
    bool prepare (VKSample* sample, VoiceConfig& config, VKEnvelopeConfig& envelope, int side, int bus) override;
    void updateVoicePos() override;
    void processFrameHelper (double position, float* left, float* right) override;
    void getAudioSamples (uint64_t column, float* left, float* right) override;
    void resample (uint64_t column, float fraction, float* left, float* right) override;

    // The k-th frame (0 or 1) after the block being read.
    void getFutureSamples (float* left, float* right, int k);

    // Disk-streaming thread: serves the voice's latest refill request.
    void refill();

    // Disk-streaming thread: reads the next block of the file into buffer index.
    void fillDSBuffer (int index);

    // -1 while the voice reads the sample's memory blocks, else the streaming buffer it reads.
    int getCurrentBuffer() const noexcept { return currentBuffer; }
    int getPendingRefills() const;
    uint64_t getFilePosition() const noexcept { return filePosition.load(); }
    uint64_t getBufferedEnd() const noexcept { return bufferedEnd.load(); }
    // The voice position where its memory blocks end and streaming takes over.
    uint64_t getStreamStart() const noexcept { return streamStart; }
    // A read found nothing where the file should have had frames (a truncated or vanished file).
    bool hasStreamFailed() const noexcept { return streamFailed.load(); }
    int getBufferFrames() const noexcept { return n; }
    int getBufferChannels() const noexcept { return bufferChannels; }

    // Offline, a voice gives up waiting for its data after this long without any progress of
    // the disk thread, so that a render can never hang.
    static constexpr int maxOfflineStallMs = 3000;

protected:
    bool usesSampleFile() const override { return true; }
    bool streamExhausted() const override;
    int renderSpan (float* toLeft, float* toRight, int count, const RunSetup& setup) override;

private:
    static constexpr int maxChannels = 2;

    // Frame column of the block or buffer holding voice frame i.
    uint64_t columnOf (uint64_t i) const noexcept;
    void locate (double pos) noexcept;
    // locate() after the position moved, with the refill of a buffer the voice has just left.
    void moveToPosition() noexcept;
    void postRefill (int target);
    void fillBuffer (int index, uint32_t forSerial);
    bool isOffline() const;
    void waitForDataOffline();
    // Whether the voice's frame at `pos` is still to come from the file: a sample that does not
    // loop has no frames past its end, and nothing is ever waited for there.
    bool isStillToStream (double pos) const noexcept;

    // Memory block b (0: head, b >= 1: cue block b - 1); null when the sample has none.
    const VKMemoryFrames* memoryBlock (int b) const noexcept;
    // Frame f, channel ch of memory block b; 0 outside.
    float memoryFrame (int b, uint64_t f, int ch) const noexcept;
    float memoryGuard (int b, int k, int ch) const noexcept;
    // Frame f, channel ch of streaming buffer b; 0 until this note's first fill of it.
    float bufferFrame (int b, uint64_t f, int ch) const noexcept;
    // Point at column c (may be -1 or reach past the block) of the block being read.
    float point (int64_t c, int ch) const noexcept;

    template <int Channels>
    int renderBufferSpan (float* toLeft, float* toRight, int count, const RunSetup& setup, const float* data, uint64_t held);

    VKInstrument* owner;
    const int n;
    const int bufferChannels;
    int channels = 1;        // of the sample being played
    int currentBuffer = -1;
    uint64_t regionStart = 0, regionEnd = 0; // voice frames of the block or buffer being read
    int memoryBlocks = 1;    // blocks held in memory when the note started
    uint64_t streamStart = 0;
    std::atomic<uint64_t> filePosition { 0 };
    std::atomic<uint64_t> bufferedEnd { 0 };
    int pendingRefills = 0;   // under the sample lock
    int refillTarget = -1;    // under the sample lock; -1 both buffers
    // Under the sample lock: refills asked of each buffer. A fill marks its buffer filled only
    // when no newer one was asked meanwhile (the voice came back to it and left it again).
    uint32_t refillsAsked[2] {};
    // Left as the system hands them out: nothing reads a buffer before its first fill.
    std::unique_ptr<float[]> ownStorage;
    float* buffers[2] {};
    // Set by the disk thread once a buffer holds frames of the current note, cleared by the voice
    // when it asks for a buffer's refill (it has left it); while clear the buffer reads as
    // silence, and only then does the disk thread write it. Starting a note never has to clear
    // the buffers, and a voice that comes back to a buffer before the disk thread has refilled
    // it plays silence, not the frames it played before while they are overwritten.
    std::atomic<bool> bufferFilled[2] {};
    float previousFrames[2][maxChannels] {}; // the frame before each buffer's first frame
    float nextFrames[2][2 * maxChannels] {};  // the two frames after each buffer's last frame
    float lastStreamed[maxChannels] {};       // disk thread: last frame of the newest fill
    uint32_t serial = 0;                      // under the sample lock; a new note renews it
    std::atomic<bool> streamFailed { false };
    float allocatedMegabytes = 0.0f;
};
