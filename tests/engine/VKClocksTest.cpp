/*
 * Tests for the clocks that delay messages, flip a flag, step through a slide and drive the
 * vibrato and bend wheels. A ClockRig swaps the rig's control module for a RecordingControl, so
 * whatever a clock passes on is logged as a Call rather than played, and the tests compare those
 * logs. Some clocks are added to the instrument with addClock and advanced by rendering, which
 * also takes them off the list once they finish. Others are turned on and then ticked, or have
 * onHit called, by hand so that exact hit times and written ratios can be checked.
 */
#include "EngineTestSupport.h"

#include "engine/VKMessageClocks.h"
#include "engine/VKUtility.h"
#include "engine/VKWheelClocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace enginetest;

namespace
{
// Records everything the clocks hand to the control module; leaves the messages as they are.
struct RecordingControl : VKControlModule
{
    // Installs itself as the instrument's control module and clears that pointer in its
    // destructor. The instrument must therefore outlive it, as it does inside ClockRig, where the
    // Rig base is built before this member and destroyed after it.
    explicit RecordingControl (VKInstrument& inst) : VKControlModule (&inst), instrument (inst)
    {
        instrument.controlModule = this;
    }
    ~RecordingControl() override { instrument.controlModule = nullptr; }

    // One logged call. a, b and c hold status and data bytes for 'm', type, fret and velocity for
    // 'c', and zeros for 'a'.
    struct Call
    {
        char kind; // 'm' processMidi, 'c' processCtrlMsg, 'a' delayedAction
        int a, b, c;
        bool operator== (const Call& o) const { return kind == o.kind && a == o.a && b == o.b && c == o.c; }
    };

    void processMidi (VKMidiEvent& e, VKCtrlMsg&) override { calls.push_back ({ 'm', e.status, e.data1, e.data2 }); }
    void processCtrlMsg (VKCtrlMsg& m) override { calls.push_back ({ 'c', m.type, m.ext.fret, m.ext.velocity }); }
    void delayedAction() override { calls.push_back ({ 'a', 0, 0, 0 }); }
    // Riff and pattern updates are stubbed out, so they add nothing to the log.
    void checkAndUpdateRiff() override {}
    void checkAndUpdatePattern() override {}

    VKInstrument& instrument;
    std::vector<Call> calls;
};

struct ClockRig : Rig
{
    ClockRig() : recorder (instrument) { VKUtility::initPitchTable(); }
    RecordingControl recorder; // replaces the rig's control module while it lives
    // The increment every clock here reads through its pointer at each tick; it stays 1
    // throughout.
    double one = 1.0;
};
} // namespace

// Each kind of delay hands its payload to a different handler once due. A control message goes to
// processCtrlMsg, a MIDI event to processMidi, and actionCode 0 to delayedAction. A control
// message flagged to skip the control module reaches no handler at all. Nothing arrives after 99
// frames, the call arrives on frame 100, and the delay is then gone from the list.
TEST (MessageDelay, EachKindReachesItsHandlerAtItsHit)
{
    struct Case
    {
        const char* name;
        bool isControlMessage;
        int actionCode;
        bool skipControlModule;
        std::vector<RecordingControl::Call> expected;
    };
    const Case cases[] = {
        { "control message", true, -1, false, { { 'c', VKCtrlMsgType::StopAll, 7, -1 } } },
        { "control message from the control module", true, -1, true, {} },
        { "MIDI event", false, -1, false, { { 'm', 0x90, 64, 99 } } },
        { "delayed action", true, 0, false, { { 'a', 0, 0, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClockRig rig;
        // Heap-allocated because the check at the end expects the clock list to delete it once
        // finished.
        auto* delay = new VKCtrlMsgDelay (&rig.instrument);
        delay->isControlMessage = c.isControlMessage;
        delay->actionCode = c.actionCode;
        delay->message.type = VKCtrlMsgType::StopAll;
        delay->message.ext.fret = 7;
        delay->message.skipControlModule = c.skipControlModule;
        delay->event.status = 0x90;
        delay->event.data1 = 64;
        delay->event.data2 = 99;

        // Period 100 frames, not at the start: due once the position passes 100.
        ASSERT_TRUE (rig.instrument.addClock (delay, 1.0, 100.0, &rig.one, 0.0, false, true, false));
        rig.render (99);
        EXPECT_TRUE (rig.recorder.calls.empty());
        rig.render (1);
        EXPECT_EQ (rig.recorder.calls, c.expected);
        EXPECT_EQ (rig.instrument.getNumClocks(), 0); // finished and deleted by the list
    }
}

// A toggle on a 10-frame period has not fired after 9 frames. It has set the flag by frame 29 and
// has left the clock list.
TEST (StateToggle, FlipsItsFlagOnceAndFinishes)
{
    ClockRig rig;
    bool flag = false;
    VKStateToggle toggle (&flag);
    rig.instrument.addClock (&toggle, 1.0, 10.0, &rig.one, 0.0, false, false, false);
    rig.render (9);
    EXPECT_FALSE (flag);
    rig.render (20);
    EXPECT_TRUE (flag);
    EXPECT_EQ (rig.instrument.getNumClocks(), 0);
}

// A slide from fret 3 up to 6 sends a note-on for every fret, and from the second on it follows it
// with a note-off for the fret before. The last step switches to finalVelocity. With string 2 the
// calls reach processCtrlMsg as types 0 and 1 with the fret. With string -1 they reach processMidi
// as 0x90 and 0x80 with the fret as note number.
TEST (SlideSmoother, PlaysEveryFretAndAccelerates)
{
    using Call = RecordingControl::Call;
    struct Case
    {
        const char* name;
        int string;
        std::vector<Call> expected;
    };
    // 3 -> 6 upward: each note-on after the first ends the note before; the last uses the final velocity.
    const Case cases[] = {
        { "string and fret", 2,
          { { 'c', 0, 3, 80 }, { 'c', 0, 4, 80 }, { 'c', 1, 3, 80 }, { 'c', 0, 5, 80 }, { 'c', 1, 4, 80 },
            { 'c', 0, 6, 50 }, { 'c', 1, 5, 50 } } },
        { "MIDI notes", -1,
          { { 'm', 0x90, 3, 80 }, { 'm', 0x90, 4, 80 }, { 'm', 0x80, 3, 80 }, { 'm', 0x90, 5, 80 },
            { 'm', 0x80, 4, 80 }, { 'm', 0x90, 6, 50 }, { 'm', 0x80, 5, 50 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClockRig rig;
        VKSlideSmoother slide (&rig.instrument);
        slide.current = 3;
        slide.target = 6;
        slide.upward = true;
        slide.velocity = 80;
        slide.finalVelocity = 50;
        slide.stepLength = 40;
        slide.string = c.string;

        // Period 112 frames, so a step of n/112 periods is n frames.
        slide.turnOn (1.0, 112.0, &rig.one, 0.0, true, false, false);
        std::vector<int> hitTicks;
        bool finished = false;
        // Ticked by hand, up to 200 times, noting each tick on which new calls appear, until tick
        // reports the slide finished.
        for (int t = 1; t <= 200 && ! finished; ++t)
        {
            const auto before = rig.recorder.calls.size();
            finished = slide.tick();
            if (rig.recorder.calls.size() != before)
                hitTicks.push_back (t);
        }

        EXPECT_TRUE (finished);
        EXPECT_EQ (slide.target, -1);
        EXPECT_EQ (rig.recorder.calls, c.expected);
        // Due at 0 (reached by the first step), then 36, 32 and 28 frames apart.
        EXPECT_EQ (hitTicks, (std::vector<int> { 1, 36, 68, 96 }));
    }
}

// onHit is called by hand with nextHit set to each hit from 0 to 200, and the vibrato ratio is
// read after each. The ratio is written only on every eighth hit, so hit 100, the top of the
// 200-hit triangle, still holds the value from hit 96. That value is 0.96 of the 2-semitone range,
// and hit 104 on the way down writes 0.96 again. No hit goes above it, and hit 200 is back at
// ratio 1.
TEST (AutoModWheel, TriangleWrittenEveryEighthHit)
{
    ClockRig rig;
    VKAutoModWheel wheel (&rig.instrument);
    wheel.depth = 1.0f;
    wheel.range = 2.0f;
    wheel.cycleLength = 200;
    wheel.turnOn (1.0, 1.0, &rig.one, 0.0, true, false, false);

    std::vector<float> after (201);
    for (int hit = 0; hit <= 200; ++hit)
    {
        wheel.nextHit = hit;
        wheel.onHit();
        after[(size_t) hit] = rig.instrument.vibratoRatio;
    }

    const float peak = VKUtility::pitchRatio (0.96f * 2.0f);
    EXPECT_FLOAT_EQ (after[96], peak);
    EXPECT_FLOAT_EQ (after[100], peak); // the true peak at 100 falls between writes
    EXPECT_FLOAT_EQ (after[104], peak);
    EXPECT_FLOAT_EQ (after[88], VKUtility::pitchRatio (0.88f * 2.0f));
    EXPECT_FLOAT_EQ (after[200], 1.0f);
    for (float r : after)
        EXPECT_LE (r, peak);

    wheel.turnOff();
    EXPECT_FLOAT_EQ (rig.instrument.vibratoRatio, 1.0f);
}

// A hit on a one-hit cycle leaves vibratoRatio at its rest value of 1.
TEST (AutoModWheel, OneHitCycleStaysAtRest)
{
    ClockRig rig;
    VKAutoModWheel wheel (&rig.instrument);
    wheel.depth = 1.0f;
    wheel.range = 2.0f;
    wheel.cycleLength = 1;
    wheel.onHit();
    EXPECT_FLOAT_EQ (rig.instrument.vibratoRatio, 1.0f);
}

// Built on FakeServices rather than the instrument. It is still on the list after 9 frames with no
// change made. On frame 10 it finishes and leaves the list, after making exactly one change
// through the services: the pair (17, 0).
TEST (AutoModWheelV1, EndsAfterOnePeriodAndResetsTheVibratoAmount)
{
    ClockRig rig;
    FakeServices services;
    VKAutoModWheelV1 timer (&services);
    // One period after a start away from 0, whether or not it was to fire at the start.
    rig.instrument.addClock (&timer, 2.0, 5.0, &rig.one, 500.0, true, false, true);
    rig.render (9);
    EXPECT_EQ (rig.instrument.getNumClocks(), 1);
    EXPECT_TRUE (services.changes.empty());
    rig.render (1);
    EXPECT_EQ (rig.instrument.getNumClocks(), 0);
    ASSERT_EQ (services.changes.size(), 1u);
    EXPECT_EQ (services.changes[0].first, 17);
    EXPECT_EQ (services.changes[0].second, 0.0f);
}

// Each case sets nextHit, calls onHit once and checks bendRatio against pitchRatio of the expected
// semitones, or against the 0.5 it started at when nothing should be written. Points are position
// and semitones. Hit 601 writes nothing, while hits before the first point or after the last are
// written even off the eighth-hit grid.
TEST (AutoPitchWheel, BendCurveValues)
{
    using Points = std::vector<VKAutoPitchWheel::BendPoint>;
    struct Case
    {
        const char* name;
        Points points;
        int hit;
        float expectedSemitones; // NAN: the ratio is left as it was
    };
    const float golden = (std::sqrt (5.0f) - 1.0f) * 0.5f;
    const Case cases[] = {
        { "middle of a rising curve", { { 0, 0 }, { 1, 4 } }, 600, golden },
        { "start of the curve", { { 0, 0 }, { 1, 4 } }, 0, 0.0f },
        { "between eighth hits", { { 0, 0 }, { 1, 4 } }, 601, NAN },
        { "before the first point", { { 0.25, 2 }, { 1, 4 } }, 3, 1.0f },
        { "after the last point, any hit", { { 0, 0 }, { 0.5, 6 } }, 901, 3.0f },
        { "through -1 quarter tone goes straight", { { 0, -2 }, { 1, 2 } }, 600, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClockRig rig;
        VKAutoPitchWheel bend (&rig.instrument);
        bend.points = c.points;
        // Started away from 1, so a hit that writes nothing shows as 0.5 left in place.
        rig.instrument.bendRatio = 0.5f;
        bend.nextHit = c.hit;
        EXPECT_FALSE (bend.onHit());
        EXPECT_EQ (bend.nextHit, c.hit + 1.0);
        const float expected = std::isnan (c.expectedSemitones) ? 0.5f : VKUtility::pitchRatio (c.expectedSemitones);
        EXPECT_FLOAT_EQ (rig.instrument.bendRatio, expected);
    }
}

// With one hit per frame and hit 0 on the first frame, 601 frames reach hit 600 and give the same
// value as the direct case. 700 frames more take the bend past its end, where it finishes, leaves
// the list and puts bendRatio back to 1.
TEST (AutoPitchWheel, RunsOnTheClockListAndLeavesThePitchUnbent)
{
    ClockRig rig;
    auto* bend = new VKAutoPitchWheel (&rig.instrument);
    bend->points = { { 0, 0 }, { 1, 4 } };
    // One hit per frame, hit 0 at the first frame.
    rig.instrument.addClock (bend, 1.0, 1.0, &rig.one, 0.0, true, true, true);
    rig.render (601);
    EXPECT_FLOAT_EQ (rig.instrument.bendRatio, VKUtility::pitchRatio ((std::sqrt (5.0f) - 1.0f) * 0.5f));
    rig.render (700);
    EXPECT_EQ (rig.instrument.getNumClocks(), 0);
    EXPECT_FLOAT_EQ (rig.instrument.bendRatio, 1.0f);
}

// Without points the bend finishes within its first frame and leaves bendRatio at 1.
TEST (AutoPitchWheel, WithoutPointsFinishesUnbent)
{
    ClockRig rig;
    VKAutoPitchWheel bend (&rig.instrument);
    rig.instrument.addClock (&bend, 1.0, 1.0, &rig.one, 0.0, true, false, false);
    rig.render (1);
    EXPECT_EQ (rig.instrument.getNumClocks(), 0);
    EXPECT_FLOAT_EQ (rig.instrument.bendRatio, 1.0f);
}

TEST (WheelClocks, SayWhenTheirNextTickMovesAVoiceRatio)
{
    // The instrument renders voices in runs between the ticks a clock says act on them: a tick
    // that moves a ratio unannounced would bend a whole run late.
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<VKClock> (VKInstrument&)> make;
        double interval;
        int quietTicks; // at least this many ticks leave the voices alone
    };
    const Case cases[] = {
        { "automatic vibrato", [] (VKInstrument& i) {
              auto w = std::make_unique<VKAutoModWheel> (&i);
              w->depth = 1.0f;
              w->range = 1.0f;
              w->cycleLength = 96;
              return std::unique_ptr<VKClock> (std::move (w)); }, 3.0, 1000 },
        { "bend through three points", [] (VKInstrument& i) {
              auto b = std::make_unique<VKAutoPitchWheel> (&i);
              b->points = { { 0.1, 0 }, { 0.5, 4 }, { 0.8, -1 } };
              return std::unique_ptr<VKClock> (std::move (b)); }, 0.5, 100 },
        { "bend without points", [] (VKInstrument& i) { return std::unique_ptr<VKClock> (std::make_unique<VKAutoPitchWheel> (&i)); }, 2.0, 0 },
    };
    // One tick per frame, comparing both ratios before and after each tick. A tick not announced
    // by actsOnVoicesAtNextTick must change neither ratio, and quietTicks requires enough
    // unannounced ticks that a clock announcing every tick would fail.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClockRig rig;
        auto clock = c.make (rig.instrument);
        clock->turnOn (c.interval, 1.0, &rig.one, 0.0, true, false, false);
        int quiet = 0;
        // Stops after 4000 frames, or as soon as the clock has been turned off.
        for (int frame = 0; frame < 4000 && clock->running; ++frame)
        {
            const bool announced = clock->actsOnVoicesAtNextTick();
            const float vibrato = rig.instrument.vibratoRatio, bend = rig.instrument.bendRatio;
            if (clock->tick())
                clock->turnOff(); // what the instrument does with a finished clock
            const bool moved = vibrato != rig.instrument.vibratoRatio || bend != rig.instrument.bendRatio;
            EXPECT_TRUE (announced || ! moved) << "frame " << frame;
            quiet += announced ? 0 : 1;
        }
        EXPECT_GE (quiet, c.quietTicks);
    }
}
