#pragma once

#include <atomic>
#include <utility>
#include <vector>

// Four-slot rings of metering points (in dB) from one writer, the audio thread, to one reader,
// an editor timer. Neither side blocks; a full ring drops the new point, an empty one answers
// its floor. The writer publishes a slot by storing its index after the slot; the reader hands
// a slot back the same way.
class VKWaveSimple
{
public:
    static constexpr int capacity = 4;

    VKWaveSimple (float sampleRate, float floorValue, float pointsPerSecond);
    virtual ~VKWaveSimple() = default;

    // Reader.
    virtual int getSize() const noexcept;
    float getValue() noexcept;
    void clear() noexcept;

    // Writer: positions in a block of n at which a point falls due (caller-owned vector).
    void checkAndInsert (int n, std::vector<int>& positions);

    // Writer, per sample: true when a point falls due with this sample.
    bool tick() noexcept;

    virtual void insert() noexcept = 0;

    int getSamplesPerPoint() const noexcept { return samplesPerPoint; }
    int getSamplesSinceLast() const noexcept { return samplesSinceLast; }
    float getFloorValue() const noexcept { return floorValue; }

    // dB of a running value; 0, negatives and -100 dB or below give -100.
    static float toDb (float v) noexcept;

protected:
    // Slot to write, or -1 when the ring is full.
    int writeSlot() const noexcept;
    void publishWrite (int written) noexcept;
    // Slot to read, or -1 when the ring is empty.
    int readSlot() const noexcept;
    void publishRead() noexcept;

    int samplesSinceLast = 0;
    int samplesPerPoint;
    float sampleRate;
    float floorValue;
    float pointsPerSecond;
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    std::vector<float> data;
};

// Level meter: running peak.
class VKWaveHistory : public VKWaveSimple
{
public:
    VKWaveHistory (float floorDb, float pointsPerSecond);

    void fold (float v) noexcept
    {
        if (v > runningPeak)
            runningPeak = v;
    }
    void insert() noexcept override;

    float floorDb;
    float resetPeak;
    float runningPeak;
};

// Gain-reduction meter: running minimum of a gain.
class VKGRHistory : public VKWaveSimple
{
public:
    VKGRHistory();

    void fold (float gain) noexcept
    {
        if (gain < runningMin)
            runningMin = gain;
    }
    void insert() noexcept override;

    float runningMin = 1.0f;
};

// Running peak with a companion value, stored as a pair.
class VKWaveSend : public VKWaveSimple
{
public:
    VKWaveSend();

    void fold (float first, float second) noexcept
    {
        if (first > runningFirst)
        {
            runningFirst = first;
            runningSecond = second;
        }
    }
    void insert() noexcept override;
    void getValue (std::pair<float, float>& pair) noexcept;

    float pairFloor = -200.0f;
    float resetFirst = 0.0f;
    float runningFirst = 0.0f;
    float runningSecond = 1.0f;

private:
    std::vector<std::pair<float, float>> pairs;
};
