#pragma once

#include "engine/VKClock.h"

#include <vector>

class VKInstrument;
class VKPluginExtAPI;

// A triangle vibrato on every voice through the instrument's vibrato ratio. The owner starts and
// stops it; stopping leaves the pitch unmodulated.
class VKAutoModWheel : public VKClock
{
public:
    explicit VKAutoModWheel (VKInstrument* inst = nullptr) : instrument (inst) {}

    bool onHit() override;
    void turnOff() override;
    // Only every eighth hit changes the vibrato ratio.
    bool actsOnVoicesAtNextTick() const override;

    float depth = 0.0f;
    float range = 0.0f;    // semitones
    int cycleLength = 200; // hits per vibrato cycle
    VKInstrument* instrument = nullptr;
};

// Ends the mod-wheel setting of a riff note: one period after its start, whatever the hit
// settings, it finishes and sets the vibrato amount back to zero.
class VKAutoModWheelV1 : public VKClock
{
public:
    explicit VKAutoModWheelV1 (VKPluginExtAPI* api = nullptr) : services (api) {}

    bool tick() override;
    bool onHit() override { return true; }
    void turnOff() override;
    bool actsOnVoicesAtNextTick() const override;

    VKPluginExtAPI* services = nullptr;
};

// A bend curve over 1200 hits through the instrument's bend ratio; the owner sets the period to
// the note's length / 1200. Between two points the bend follows a geometric curve in
// (quarter tones + 1), so a rising bend starts slowly like a real string push.
class VKAutoPitchWheel : public VKClock
{
public:
    static constexpr int hitsPerCurve = 1200;

    struct BendPoint
    {
        double position = 0.0; // 0..1 of the note
        int value = 0;         // quarter tones
    };

    explicit VKAutoPitchWheel (VKInstrument* inst = nullptr) : instrument (inst) {}

    bool onHit() override;
    void turnOff() override;
    // Between two points only every eighth hit moves the bend ratio.
    bool actsOnVoicesAtNextTick() const override;

    std::vector<BendPoint> points; // ordered by position
    VKInstrument* instrument = nullptr;
};
