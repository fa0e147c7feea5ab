/*
 * Implements the frame tick, host repositioning and on/off switching of a clock; a hit is due once
 * the position reaches start plus (hitOffset + nextHit) periods of interval times unit.
 */
#include "engine/VKClock.h"

bool VKClock::tick()
{
    if (! running)
        return false;

    if (increment != nullptr)
        position += *increment;

    if (position >= start + (hitOffset + nextHit) * interval * unit)
        return onHit();
    return false;
}

void VKClock::setPpqStart (double ppq)
{
    if (! followHost)
        return;

    // A jump back, for example start 4, position 6, ppq 0, moves start to -2, so the distance of 2
    // covered since the start is kept.
    if (position - ppq > (double) 0.1f)
        start = ppq - (position - start);
    position = ppq;
}

void VKClock::turnOn (double newInterval, double newUnit, double* newIncrement, double newStart, bool fireAtStart,
                      bool deleteWhenDone, bool follow)
{
    interval = newInterval;
    unit = newUnit;
    increment = newIncrement;
    start = newStart;
    position = newStart;
    nextHit = fireAtStart ? 0.0 : 1.0;
    deleteWhenRemoved = deleteWhenDone;
    followHost = follow;
    running = true;
}

void VKClock::turnOff()
{
    running = false;
}
