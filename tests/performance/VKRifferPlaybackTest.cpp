/*
 * Plays riffs through a RiffRig, which wires the riffer to an instrument and a recording control
 * module, and checks the events the riffer hands over as the grid advances. These cover note-ons
 * and note-offs per string, key switches sent as key-on/key-off pairs, legato keys held across
 * notes, FX keys, metronome clicks, turning off, velocity scaling, and the per-note clocks for
 * vibrato, bend and delayed note-off. Each test sets a riff up, calls start, renders a number of
 * steps, then compares what the control module received by kind, type, key, fret, velocity and
 * frame. Expectations are written in steps and turned into frames with rig.stepFrame.
 */
#include "RiffTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace rifftest;

namespace
{
// Expected events, placed by step; delayed events may land one frame off the step's frame.
struct Expect
{
    // 'm' is a raw key message carrying a MIDI status byte. 'c' is a control message typed by
    // VKCtrlMsgType.
    char kind;
    // For 'c' events, key holds the string. For 'm' events, fret is -1.
    int type, key, fret, velocity;
    int step;
};

// 0x90 and 0x80 are the MIDI note-on and note-off status bytes. Key switches carry the default
// velocity of 80.
Expect keyOn (int key, int step, int velocity = 80) { return { 'm', 0x90, key, -1, velocity, step }; }
Expect keyOff (int key, int step, int velocity = 80) { return { 'm', 0x80, key, -1, velocity, step }; }
Expect noteOn (int string, int fret, int velocity, int step) { return { 'c', VKCtrlMsgType::NoteOn, string, fret, velocity, step }; }
Expect noteOff (int string, int fret, int velocity, int step) { return { 'c', VKCtrlMsgType::NoteOff, string, fret, velocity, step }; }

// Events are compared in order. ASSERT_EQ returns from this helper on a count mismatch, so a
// missing or extra event is reported before any field checks.
void expectStream (const RiffRig& rig, const std::vector<Handed>& got, const std::vector<Expect>& expected)
{
    ASSERT_EQ (got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        SCOPED_TRACE ("event " + std::to_string (i));
        const auto& g = got[i];
        const auto& e = expected[i];
        EXPECT_EQ (g.kind, e.kind);
        EXPECT_EQ (g.type, e.type);
        EXPECT_EQ (g.key, e.key);
        EXPECT_EQ (g.fret, e.fret);
        EXPECT_EQ (g.velocity, e.velocity);
        EXPECT_NEAR (g.frame, rig.stepFrame (e.step), 1);
    }
}
} // namespace

// What the riffer hands the control module, step by step, for single features of a riff
// ("4/4" at "1/16", one measure, string 2 unless said otherwise).
TEST (RiffPlayback, EventStreams)
{
    struct Case
    {
        const char* name;
        std::function<void (RiffRig&)> setUp;
        int steps;
        std::vector<Expect> expected;
    };

    const Case cases[] = {
        { "a note sounds at its first step and stops at the step after its last; the loop restarts at 16",
          [] (RiffRig& r) { r.addString (2, 5, 0, 3); },
          17,
          { keyOn (12, 0), keyOff (12, 0), noteOn (2, 5, 100, 0), noteOff (2, 5, 65, 4), keyOn (12, 16), keyOff (12, 16),
            noteOn (2, 5, 100, 16) } },

        { "a note of half duration stops two steps after its start, with nothing at its end",
          [] (RiffRig& r) { r.addString (2, 5, 0, 3).duration = 50; },
          8,
          { keyOn (12, 0), keyOff (12, 0), noteOn (2, 5, 100, 0), noteOff (2, 5, 100, 2) } },

        { "the same fret struck again ties: the first note sends no note-off",
          [] (RiffRig& r) {
              // The second fret-5 note starts at step 4, exactly where the first would be
              // released, so the first note's note-off is dropped.
              r.addString (2, 5, 0, 3);
              r.addString (2, 5, 4, 7);
          },
          9,
          { keyOn (12, 0), keyOff (12, 0), noteOn (2, 5, 100, 0), keyOn (12, 4), keyOff (12, 4), noteOn (2, 5, 100, 4),
            noteOff (2, 5, 65, 8) } },

        { "a legato slide: key 16 held, no key switch for the next note, the old fret let go after the new one",
          [] (RiffRig& r) {
              // The slide key goes on right after the first note-on at step 0, not when the slide
              // begins. The fret-5 note-off comes after the fret-7 note-on.
              r.addString (2, 5, 0, 3).legato = VKRiffNote::legatoSlide;
              r.addString (2, 7, 4, 7);
          },
          9,
          { keyOn (12, 0), keyOff (12, 0), noteOn (2, 5, 100, 0), keyOn (16, 0), noteOn (2, 7, 100, 4),
            noteOff (2, 5, 65, 4), noteOff (2, 7, 65, 8) } },

        { "hammer-on and pull-off hold key 17",
          [] (RiffRig& r) {
              // Two-step notes, 0 to 1 and 2 to 3, on string 4. As with the slide, key 17 gets no
              // key-off within the five rendered steps.
              r.addString (4, 2, 0, 1).legato = VKRiffNote::hammerOnPullOff;
              r.addString (4, 4, 2, 3);
          },
          5,
          { keyOn (12, 0), keyOff (12, 0), noteOn (4, 2, 100, 0), keyOn (17, 0), noteOn (4, 4, 100, 2),
            noteOff (4, 2, 65, 2), noteOff (4, 4, 65, 4) } },

        { "a slide out starts at its expression position with the note's velocity",
          [] (RiffRig& r) {
              // Velocity 90 is given explicitly. The note-on and the slide-out key carry 90, while
              // the note-off keeps the default 65.
              auto& n = r.addString (2, 5, 0, 3, 90);
              n.legato = VKRiffNote::slideOut;
              // Position 50 on a note from 0 to 3 places key 15 at step 2, half of its four steps.
              n.expressionPosition = 50;
          },
          5,
          { keyOn (12, 0), keyOff (12, 0), noteOn (2, 5, 90, 0), keyOn (15, 2, 90), noteOff (2, 5, 65, 4) } },

        { "three slide-ins at one step: one release-all, one key switch",
          [] (RiffRig& r) {
              // Articulation 3 on three strings at step 0 produces one ReleaseAll (all fields -1),
              // then a single key-15 pair ahead of the three note-ons. Their note-offs fall at
              // step 2, beyond the rendered steps.
              for (int s = 0; s < 3; ++s)
                  r.addString (s, 3, 0, 1).articulation = 3;
          },
          2,
          { { 'c', VKCtrlMsgType::ReleaseAll, -1, -1, -1, 0 }, keyOn (15, 0), keyOff (15, 0), noteOn (0, 3, 100, 0),
            noteOn (1, 3, 100, 0), noteOn (2, 3, 100, 0) } },

        { "palm mute and tap select their key switches",
          [] (RiffRig& r) {
              // Articulation 2 selects key 14 and articulation 4 selects key 18, matching
              // getArticulationKeyswitch. Each switch is sent right before its own note.
              r.addString (0, 0, 0, 0).articulation = 2;
              r.addString (8, 12, 1, 1).articulation = 4;
          },
          2,
          { keyOn (14, 0), keyOff (14, 0), noteOn (0, 0, 100, 0), keyOn (18, 1), keyOff (18, 1), noteOn (8, 12, 100, 1),
            noteOff (0, 0, 65, 1) } },

        { "an FX note reaching past the riff's end stops when the loop wraps",
          [] (RiffRig& r) {
              // The FX note runs from step 14 to 17, past the 16-step riff. Articulation 1 sounds
              // key 90, and its key-off comes at step 16, where the loop wraps.
              auto& n = *r.riffer.addNote (14, VKRiff::fxRow, 0, 70, false);
              n.end = 17;
              n.articulation = 1;
          },
          17,
          { keyOn (90, 14, 70), keyOff (90, 16, 70) } },

        { "FX 8 to 10 skip keys 97 to 100",
          [] (RiffRig& r) { r.riffer.addNote (0, VKRiff::fxRow, 0, 60, false)->articulation = 8; },
          2,
          { keyOn (101, 0, 60), keyOff (101, 1, 60) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh rig per case, so no held key or note state carries over between cases.
        RiffRig rig;
        c.setUp (rig);
        rig.start();
        rig.renderSteps (c.steps);
        expectStream (rig, rig.control.handed, c.expected);
    }
}

TEST (RiffPlayback, MetronomeClicksOnlyWhereTheGridSays)
{
    struct Case
    {
        int timeSignature, quantize;
        std::vector<int> clicks; // steps of one measure
    };
    // Clicks are given per measure, each as key 90 at velocity 77. The riff has no notes, so
    // nothing else is sent. The last two grids produce no clicks at all.
    const Case cases[] = {
        { 2, 2, { 4, 12 } },                       // "4/4" at "1/16"
        { 6, 3, { 2, 6, 10, 12, 14, 16 } },        // "5/4" at "1/8"
        { 8, 0, { 16 } },                          // "7/4" at "1/64"
        { 4, 5, { 3, 9 } },                        // "4/4Tri" at "1/2"
        { 5, 1, {} },                              // "3/4Tri" at "1/32"
        { 1, 3, {} },                              // "3/4" at "1/8"
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (TIME_SIGNATURES[c.timeSignature]) + " at " + QUANTIZES[c.quantize]);
        RiffRig rig;
        rig.riff.timeSignature = c.timeSignature;
        rig.riff.quantize = c.quantize;
        rig.riffer.metronomeOn = true;
        rig.riffer.metronomeVelocity = 77;
        rig.start();
        // Two measures of the signature's step count are rendered. The expected list repeats the
        // clicks, shifted by one measure's steps the second time.
        const int steps = VKRiffGrid::stepsPerMeasure (c.timeSignature);
        rig.renderSteps (2 * steps);

        std::vector<Expect> expected;
        for (int measure = 0; measure < 2; ++measure)
            for (int step : c.clicks)
                expected.push_back (keyOn (90, measure * steps + step, 77));
        expectStream (rig, rig.control.handed, expected);
    }
}

TEST (RiffPlayback, TurnOffStopsEverythingAndReturnsToSustain)
{
    RiffRig rig;
    rig.addString (2, 5, 0, 7);
    rig.start();
    rig.renderSteps (2);
    EXPECT_TRUE (rig.riffer.isPlaying());

    const size_t before = rig.control.handed.size();
    // Removing the riffer's clock turns it off. It stops playing and sends three events: StopAll,
    // then a key-12 pair.
    rig.instrument.removeClock (&rig.riffer);
    EXPECT_FALSE (rig.riffer.isPlaying());

    const std::vector<Handed> tail (rig.control.handed.begin() + (long) before, rig.control.handed.end());
    ASSERT_EQ (tail.size(), 3u);
    EXPECT_EQ (tail[0].kind, 'c');
    EXPECT_EQ (tail[0].type, VKCtrlMsgType::StopAll);
    EXPECT_EQ (tail[1].type, 0x90);
    EXPECT_EQ (tail[1].key, 12);
    EXPECT_EQ (tail[2].type, 0x80);
    EXPECT_EQ (tail[2].key, 12);

    // Turned off once is enough.
    rig.riffer.turnOff();
    // A second turnOff adds nothing to the stream.
    EXPECT_EQ (rig.control.handed.size(), before + 3);
}

TEST (RiffPlayback, VelocityFollowsProportionAndHumanisation)
{
    {
        RiffRig rig;
        // Proportion 50 scales the default note-on velocity of 100 down to 50.
        rig.riffer.velocityProportion = 50;
        rig.addString (2, 5, 0, 0);
        rig.start();
        rig.renderSteps (1);
        // messages() holds only the control messages, so the key-switch pair is not counted. The
        // note-off at step 1 lies past the one rendered step.
        ASSERT_EQ (rig.messages().size(), 1u);
        EXPECT_EQ (rig.messages()[0].velocity, 50);
    }
    {
        RiffRig rig;
        // With humanise 50, note-on velocities stay within 50 to 127 yet vary. Over 16 notes, more
        // than three distinct values are required.
        rig.riffer.velocityHumanise = 50;
        for (int step = 0; step < 16; ++step)
            rig.addString (step % 9, 0, step, step);
        rig.start();
        rig.renderSteps (16);
        std::set<int> seen;
        for (const auto& m : rig.messages())
            if (m.type == VKCtrlMsgType::NoteOn)
            {
                EXPECT_GE (m.velocity, 50);
                EXPECT_LE (m.velocity, 127);
                seen.insert (m.velocity);
            }
        EXPECT_GT (seen.size(), 3u);
    }
}

TEST (RiffPlayback, NothingPlaysBeforeARiffIsHandedOver)
{
    RiffRig rig;
    rig.addString (2, 5, 0, 3);
    const double unit = rig.riffer.getStepTicks() / 480.0;
    rig.increment = unit / rig.framesPerStep;
    // The clock is added by hand instead of through start, so no riff copy is published. Over 400
    // frames nothing is handed over and nextHit stays 0.
    rig.instrument.addClock (&rig.riffer, 1.0, unit, &rig.increment, 0.0, true, false, true);
    rig.render (400);
    EXPECT_TRUE (rig.control.handed.empty());
    EXPECT_EQ (rig.riffer.nextHit, 0.0);

    // Handed over now, it plays from its first step.
    rig.riffer.notifyRiffChanged();
    // One frame after the publication is enough: the next chunk installs it and step 0 sounds.
    rig.render (1);
    ASSERT_EQ (rig.messages().size(), 1u);
    EXPECT_EQ (rig.messages()[0].type, VKCtrlMsgType::NoteOn);
}

// The clocks a riff note adds: vibrato, bend curve and delayed note-off each act while the note
// lasts and leave the instrument's list afterwards.
TEST (RiffPlayback, NoteClocksFireAndLeaveTheList)
{
    RiffRig rig (2048); // a bend walks 1200 hits; notes must outlast them
    // Bend type 1 on string 1, a half-duration note on string 5 and vibrato 40 on string 8, all
    // spanning steps 0 to 3.
    rig.addString (1, 7, 0, 3).setBendType (1);
    rig.addString (5, 2, 0, 3).duration = 50;
    // Each note start takes the one vibrato clock back, so the vibrato note starts last.
    rig.addString (8, 3, 0, 3).vibrato = 40;
    rig.start();

    // One frame past step 0: the riffer, plus one clock each for the vibrato, the bend and the
    // half note's delayed note-off.
    rig.render (rig.stepFrame (0) + 1);
    EXPECT_EQ (rig.instrument.getNumClocks(), 4); // riffer, vibrato, bend, delayed note-off
    ASSERT_EQ (rig.services.changes.size(), 2u);
    EXPECT_EQ (rig.services.changes[0], (std::pair<int, float> { 295, 0.0f }));
    // The pair carrying 0.4 follows vibrato 40 / 100. It is set back to 0.0 once the notes are
    // over.
    EXPECT_EQ (rig.services.changes[1], (std::pair<int, float> { 17, 0.4f }));
    const auto on = rig.messages();
    ASSERT_EQ (on.size(), 3u);
    // The messages come in note-start order: bend note, half note, vibrato note. Each flag belongs
    // to its own note only.
    EXPECT_TRUE (on[0].bend);
    EXPECT_FALSE (on[0].vibrato);
    EXPECT_FALSE (on[1].bend || on[1].vibrato);
    EXPECT_TRUE (on[2].vibrato);
    EXPECT_FALSE (on[2].bend);

    // A quarter into the bend it rises; from halfway it holds two semitones.
    rig.renderSteps (1);
    EXPECT_GT (rig.instrument.bendRatio, 1.0f);
    EXPECT_LT (rig.instrument.bendRatio, VKUtility::pitchRatio (2.0f));
    rig.renderSteps (3);
    EXPECT_FLOAT_EQ (rig.instrument.bendRatio, VKUtility::pitchRatio (2.0f));
    const auto atThree = rig.messages();
    ASSERT_EQ (atThree.size(), 4u);
    EXPECT_EQ (atThree[3].type, VKCtrlMsgType::NoteOff);
    EXPECT_EQ (atThree[3].key, 5);
    // Duration 50 on a four-step note ends it at step 2, through the delayed note-off clock.
    EXPECT_NEAR (atThree[3].frame, rig.stepFrame (2), 1);

    rig.renderSteps (5);
    // By this point every note clock has removed itself, leaving only the riffer, and the bend
    // ratio is back to 1.
    EXPECT_EQ (rig.instrument.getNumClocks(), 1);
    EXPECT_EQ (rig.instrument.bendRatio, 1.0f);
    EXPECT_EQ (rig.services.changes.back(), (std::pair<int, float> { 17, 0.0f }));
}

// A clock list with no room left: the riff still plays, its notes still end.
TEST (RiffPlayback, AFullClockListStillEndsEveryNote)
{
    struct Idle : VKClock
    {
        // Does nothing on a hit. It exists only to take up a slot in the list.
        bool onHit() override { return false; }
    };

    RiffRig rig;
    auto& n = rig.addString (2, 5, 0, 3);
    n.duration = 50;
    n.vibrato = 30;
    n.setBendType (3);
    auto& slide = rig.addString (3, 5, 0, 1);
    slide.legato = VKRiffNote::legatoSlide;
    rig.addString (3, 7, 2, 3);
    rig.start();

    // maxClocks - 1 fillers plus the riffer fill the list, so no note can add a clock of its own.
    std::vector<Idle> fillers (VKInstrument::maxClocks - 1);
    double never = 0.0;
    for (auto& f : fillers)
        ASSERT_TRUE (rig.instrument.addClock (&f, 1.0, 1.0, &never, 0.0, false, false, false));
    ASSERT_EQ (rig.instrument.getNumClocks(), VKInstrument::maxClocks);

    rig.renderSteps (5);
    const auto m = rig.messages();
    // Six events. With no clocks, the first note-on carries neither bend nor vibrato, yet the
    // vibrato value is still set back to 0.
    ASSERT_EQ (m.size(), 6u);
    EXPECT_EQ (m[0].type, VKCtrlMsgType::NoteOn);
    EXPECT_FALSE (m[0].bend);
    EXPECT_FALSE (m[0].vibrato);
    EXPECT_EQ (rig.services.changes.back(), (std::pair<int, float> { 17, 0.0f }));
    // The legato slide lets go at once, after the new fret sounds.
    EXPECT_EQ (m[2].type, VKCtrlMsgType::NoteOn);
    EXPECT_EQ (m[2].fret, 7);
    EXPECT_EQ (m[3].type, VKCtrlMsgType::NoteOff);
    EXPECT_EQ (m[3].fret, 5);
    EXPECT_NEAR (m[3].frame, rig.stepFrame (2), 1);
    // The short note without a clock for its delayed note-off ends at its last step instead.
    EXPECT_EQ (m[4].type, VKCtrlMsgType::NoteOff);
    EXPECT_EQ (m[4].key, 2);
    EXPECT_NEAR (m[4].frame, rig.stepFrame (4), 1);
    // The last event is string 3's fret-7 note-off.
    EXPECT_EQ (m[5].key, 3);

    // The fillers live in a local vector, so they are removed from the instrument before the
    // vector destroys them.
    for (auto& f : fillers)
        rig.instrument.removeClock (&f);
}
