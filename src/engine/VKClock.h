#pragma once

// A time-driven engine object. While on its instrument's clock list it is ticked once per
// rendered frame; each tick advances the position by the owner's increment, and when the
// position reaches the next hit time onHit() runs and says whether the clock is finished.
// Ticks and hits run on the audio thread under the instrument's clock lock.
class VKClock
{
public:
    virtual ~VKClock() = default;

    // Advances one frame; at most one hit per tick. True when the clock is finished.
    virtual bool tick();

    // Moves a host-following clock to a host position. A jump back by more than a tenth keeps
    // the progress made since the start.
    virtual void setPpqStart (double ppq);

    // Normally called by VKInstrument::addClock.
    virtual void turnOn (double interval, double unit, double* increment, double start, bool fireAtStart,
                         bool deleteWhenRemoved, bool followHost);

    // Does not take the clock off the list: the instrument drops it at its next visit.
    virtual void turnOff();

    // The hit at nextHit is due; true when the clock is finished.
    virtual bool onHit() = 0;

    // Whether the next tick may change what sounding voices play: start, end or release notes,
    // change a ratio or gain they read, or leave the list with a turnOff() that does. The
    // instrument renders each voice in runs between such frames, so a clock that says no must
    // leave the voices alone in that tick. The default says yes at every tick; the engine's own
    // clocks narrow it to their hits.
    virtual bool actsOnVoicesAtNextTick() const { return true; }

    // The next tick of the standard tick() reaches a hit.
    bool hitDueAtNextTick() const noexcept
    {
        const double next = increment != nullptr ? position + *increment : position;
        return next >= start + (hitOffset + nextHit) * interval * unit;
    }

    double getPeriod() const noexcept { return interval * unit; }

    double position = 0.0;
    double interval = 0.0;
    double unit = 0.0;
    double* increment = nullptr;
    double start = 0.0;
    double hitOffset = 0.0;
    double nextHit = 0.0;
    bool running = false;
    bool deleteWhenRemoved = false;
    bool followHost = false;
};
