#pragma once

#include <atomic>
#include <vector>

// Whole-sample delay line. Delay changes come from the control side; the audio side applies
// them at its next block. Rings only grow inside the capacity reserved outside the audio thread
// (construction and sample-rate set-up), so the audio thread never allocates: a delay longer
// than that capacity is played at the capacity.
class CircularBuffer
{
public:
    virtual ~CircularBuffer() = default;

    // Control side.
    virtual void changeDelayTime (float seconds);
    virtual void changeDelaySamples (int samples);
    // Set-up side (not while audio runs): also reserves room for the longest delay at this rate.
    virtual void changeSampleRate (float rate);

    virtual void reset() = 0;
    virtual unsigned int getActualSize() const = 0;
    virtual void resize() = 0;

    // Set-up side: room for delays up to this many seconds at the current rate.
    void reserveSeconds (float seconds);

    int getDelaySamples() const noexcept { return delaySamples.load (std::memory_order_acquire); }
    float getDelayTime() const noexcept { return delayTime; }
    float getSampleRate() const noexcept { return sampleRate; }
    int getPosition() const noexcept { return position; }
    bool needsResize() const noexcept { return resizePending.load (std::memory_order_acquire); }

protected:
    CircularBuffer (float seconds, float maxSeconds);

    // Delay in use this block: never past the allocated ring.
    int activeDelay (int allocated) const noexcept;
    virtual void reserve (int samples) = 0;

    int position = 0;
    float sampleRate = 44100.0f;
    float delayTime;
    std::atomic<int> delaySamples;
    std::atomic<bool> resizePending { false };
    float maxSeconds;
};

class CircularBufferMono : public CircularBuffer
{
public:
    explicit CircularBufferMono (float seconds = 0.001f, float maxSeconds = 0.05f);

    void reset() override;
    unsigned int getActualSize() const override { return (unsigned int) ring.size(); }
    void resize() override;

    // Audio side: delays the block in place.
    void process (int numSamples, float* samples) noexcept;

    // Audio side: one sample through the ring (for owners that run it sample by sample; they
    // call beginBlock() once per block first).
    void beginBlock() noexcept;
    float processSample (float in) noexcept;

    std::vector<float>& getRing() noexcept { return ring; }

private:
    void reserve (int samples) override;
    std::vector<float> ring;
    int blockDelay = 0;
};

class CircularBufferStereo : public CircularBuffer
{
public:
    explicit CircularBufferStereo (float seconds = 0.001f, float maxSeconds = 0.05f);

    void reset() override;
    unsigned int getActualSize() const override { return (unsigned int) left.size(); }
    void resize() override;

    void process (int numSamples, float* const* channels) noexcept;
    void beginBlock() noexcept;
    void processSample (float& l, float& r) noexcept;

private:
    void reserve (int samples) override;
    std::vector<float> left, right;
    int blockDelay = 0;
};
