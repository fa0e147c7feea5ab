#include "engine/VKClock.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Records the position of every hit and moves on by one period.
struct HitRecorder : VKClock
{
    bool onHit() override
    {
        hits.push_back (position);
        nextHit += 1.0;
        return false;
    }
    std::vector<double> hits;
};

std::vector<double> run (HitRecorder& clock, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        clock.tick();
    return clock.hits;
}
} // namespace

TEST (Clock, HitTimes)
{
    struct Case
    {
        bool fireAtStart;
        double hitOffset, step;
        int ticks;
        std::vector<double> hits;
    };
    const Case cases[] = {
        { true, 0.0, 50.0, 5, { 50, 100, 200 } },     // first tick hits; then every period
        { false, 0.0, 50.0, 5, { 100, 200 } },        // first hit one period after the start
        { false, 0.25, 25.0, 10, { 125, 225 } },      // offset by a quarter period
        { true, 0.25, 25.0, 10, { 25, 125, 225 } },
        { true, 0.0, 350.0, 3, { 350, 700, 1050 } },  // one hit per tick, however far it jumps
    };
    for (const auto& c : cases)
    {
        HitRecorder clock;
        clock.hitOffset = c.hitOffset;
        double step = c.step;
        clock.turnOn (10.0, 10.0, &step, 0.0, c.fireAtStart, false, false);
        EXPECT_EQ (clock.hitOffset, c.hitOffset) << "turnOn keeps the offset";
        EXPECT_EQ (run (clock, c.ticks), c.hits) << c.fireAtStart << " " << c.hitOffset << " " << c.step;
    }

    // The owner's increment is read at every tick; a clock that is off does not move.
    HitRecorder clock;
    double step = 0.0;
    clock.turnOn (1.0, 100.0, &step, 0.0, false, false, false);
    run (clock, 3);
    EXPECT_EQ (clock.position, 0.0);
    step = 60.0;
    EXPECT_EQ (run (clock, 2), (std::vector<double> { 120 }));
    clock.turnOff();
    EXPECT_FALSE (clock.tick());
    EXPECT_EQ (clock.position, 120.0);
}

TEST (Clock, FollowingTheHostPosition)
{
    struct Case { bool follows; double position, target, startAfter, positionAfter; };
    const Case cases[] = {
        { true, 10.05, 10.0, 2.0, 10.0 },  // small jump back: the start stays
        { true, 10.2, 10.0, 1.8, 10.0 },   // larger jump back: the progress since the start is kept
        { true, 10.0, 14.0, 2.0, 14.0 },   // forward
        { false, 10.2, 10.0, 2.0, 10.2 },  // not following: nothing moves
    };
    for (const auto& c : cases)
    {
        HitRecorder clock;
        double step = 0.0;
        clock.turnOn (1.0, 1.0, &step, 2.0, false, false, c.follows);
        clock.position = c.position;
        clock.setPpqStart (c.target);
        EXPECT_NEAR (clock.start, c.startAfter, 1e-12) << c.position << " -> " << c.target;
        EXPECT_EQ (clock.position, c.positionAfter);
    }
}
