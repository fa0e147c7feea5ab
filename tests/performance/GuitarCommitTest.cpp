#include "GuitarTestSupport.h"

#include <gtest/gtest.h>

using namespace guitartest;

namespace
{
constexpr int framesPerMs = 44; // 44.1 frames: clock hits land within a frame of ms x 44.1

Entry onlyNoteOn (const GuitarRig& rig)
{
    const auto ons = rig.noteOns();
    EXPECT_EQ (ons.size(), 1u);
    return ons.empty() ? Entry {} : ons.front();
}
} // namespace

TEST (GuitarCommit, RetunedStringsPlayTheStandardSamples)
{
    // String 4 tuned through the dispatch; the samples stay those of the standard tuning.
    struct Case { int tuning, forced, key; int outputFret, fret, pitchOffset, note; };
    const Case cases[] = {
        { -1, -1, 47, 3, 2, 0, 47 }, // above fret 2: the standard sample of the same pitch
        { -1, 4, 45, 1, 1, -1, 46 }, // below: the sample of the same fret, shifted down
        { -2, 4, 45, 2, 1, -1, 46 }, // at fret 2 with two semitones down
        { 0, 4, 47, 2, 2, 0, 47 },
    };
    for (const auto& c : cases)
    {
        GuitarRig rig;
        rig.set (283 + 4, (float) c.tuning);
        EXPECT_EQ (rig.module.openStringNotes[4].load(), 45 + c.tuning);
        if (c.forced >= 0)
            rig.press (3 + c.forced);
        rig.log.clear();
        rig.press (c.key);
        const auto on = onlyNoteOn (rig);
        const auto& sounding = rig.module.getSoundingNotes();
        ASSERT_EQ (sounding.size(), 1);
        EXPECT_EQ (sounding[0].playedString, 4) << c.key << " tuned " << c.tuning;
        EXPECT_EQ (sounding[0].playedFret, c.outputFret) << c.key << " tuned " << c.tuning;
        EXPECT_EQ (on.fret, c.fret) << c.key << " tuned " << c.tuning;
        EXPECT_EQ (on.pitchOffset, c.pitchOffset) << c.key << " tuned " << c.tuning;
        EXPECT_EQ (on.note, c.note) << c.key << " tuned " << c.tuning;
    }
}

TEST (GuitarCommit, SameStringReplacementAndAutomaticLegato)
{
    {
        // Slides: key 48 (string 4, fret 3) held, then key 51 (fret 6).
        GuitarRig rig;
        rig.set (295, 2.0f);
        rig.press (48, 90);
        rig.log.clear();
        rig.press (51, 110);
        ASSERT_EQ (rig.log.size(), 2);
        EXPECT_EQ (rig.log[0].kind, VKCtrlMsgType::StringChoke);
        EXPECT_EQ (rig.log[0].fret, 3);
        EXPECT_EQ (rig.log[1].group, 129 - 4);
        EXPECT_EQ (rig.log[1].velocity, 90);
        EXPECT_EQ (rig.position(), 3);
        EXPECT_EQ (rig.module.getSoundingNotes().size(), 1);
    }
    {
        // Hammer-on after a palm-muted note takes the after-mute samples.
        GuitarRig rig;
        rig.set (295, 1.0f);
        rig.press (14);
        rig.press (55);
        EXPECT_EQ (rig.module.getSoundingNotes()[0].sampleGroup, 45 - 5);
        rig.log.clear();
        rig.press (56);
        EXPECT_EQ (rig.noteOns().at (0).group, 18 - 5);
    }
    {
        // From an open string there is no slide: a new picked note ends the open one normally.
        GuitarRig rig;
        rig.set (295, 2.0f);
        rig.press (3 + 4);
        rig.press (45);
        rig.press (3 + 4);
        rig.log.clear();
        rig.press (48);
        ASSERT_EQ (rig.log.size(), 2);
        EXPECT_EQ (rig.log[0].kind, VKCtrlMsgType::NoteOff);
        EXPECT_EQ (rig.log[1].group, 138 - 4);
    }
    {
        // Without automatic legato a new note on the string ends the old one, a chord rings.
        GuitarRig rig;
        for (int key : { 40, 45, 50 })
            rig.press (key);
        EXPECT_EQ (rig.module.getSoundingNotes().size(), 3);
        rig.log.clear();
        rig.press (52); // string 4 again
        EXPECT_EQ (rig.entries (VKCtrlMsgType::NoteOff).size(), 1u);
        EXPECT_EQ (rig.module.getSoundingNotes().size(), 3);
    }
    {
        // Keyboard mode lets two notes share a string; solo mode ends every earlier note.
        GuitarRig keyboard;
        keyboard.set (294, 1.0f);
        keyboard.press (48);
        keyboard.press (50);
        EXPECT_EQ (keyboard.module.getSoundingNotes().size(), 2);
        GuitarRig solo;
        solo.set (294, 2.0f);
        solo.press (30);
        solo.press (60);
        EXPECT_EQ (solo.module.getSoundingNotes().size(), 1);
    }
}

TEST (GuitarCommit, CyclePlusTakesTurnsOnNeighbouringFrets)
{
    struct Case { int forced, key; std::vector<std::pair<int, int>> fretsAndOffsets; };
    const Case cases[] = {
        { -1, 55, { { 5, 0 }, { 4, 1 }, { 6, -1 }, { 5, 0 }, { 4, 1 } } },
        { 5, 51, { { 1, 0 }, { 2, -1 }, { 1, 0 }, { 2, -1 } } },
    };
    for (const auto& c : cases)
    {
        GuitarRig rig;
        rig.set (304, 1.0f);
        for (size_t i = 0; i < c.fretsAndOffsets.size(); ++i)
        {
            if (c.forced >= 0)
                rig.press (3 + c.forced);
            rig.log.clear();
            rig.tap (c.key);
            const auto on = onlyNoteOn (rig);
            EXPECT_EQ (on.fret, c.fretsAndOffsets[i].first) << c.key << " repeat " << i;
            EXPECT_EQ (on.pitchOffset, c.fretsAndOffsets[i].second) << c.key << " repeat " << i;
            EXPECT_EQ (on.note + on.pitchOffset, c.key) << c.key << " repeat " << i;
        }
    }
}

TEST (GuitarCommit, HammerOnsStartWithTheSampleStartTime)
{
    // Start time 20 ms: the hammer-on and the stop of the note it replaces wait 30 ms; a picked
    // note does not.
    GuitarRig rig;
    rig.set (307, 20.0f);
    rig.set (295, 1.0f);
    rig.log.clear();
    const auto picked = rig.now();
    rig.press (55);
    ASSERT_EQ (rig.noteOns().size(), 1u);
    EXPECT_EQ (rig.noteOns()[0].frame, picked);

    rig.log.clear();
    const auto hammered = rig.now();
    rig.press (57);
    EXPECT_EQ (rig.log.size(), 0);
    rig.waitMs (40);
    const auto stops = rig.entries (VKCtrlMsgType::StringChoke);
    const auto ons = rig.group (9 - 5);
    ASSERT_EQ (stops.size(), 1u);
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_NEAR ((double) (ons[0].frame - hammered), 30 * 44.1, 2.0);
    EXPECT_NEAR ((double) (stops[0].frame - hammered), 30 * 44.1, 2.0);
}

TEST (GuitarCommit, StrokeNoiseOnFastDoubleStrokes)
{
    GuitarRig rig;
    rig.set (296, 1.0f);
    const int expected[] = { 116, 119, 117, 120, 116 };
    for (int round = 0; round < 5; ++round)
    {
        rig.log.clear();
        rig.press (40);
        rig.press (50); // a frame later: well within 9 ms
        std::vector<int> noises;
        for (const auto& e : rig.noteOns())
            if (e.string < 0)
                noises.push_back (e.group);
        ASSERT_EQ (noises.size(), 1u) << "round " << round;
        EXPECT_EQ (noises[0], expected[round]) << "round " << round;
        rig.release (40);
        rig.release (50);
        rig.waitMs (20);
    }
    EXPECT_EQ (rig.module.getStrokeNoiseCounter(), 1);

    // Strokes further apart than 9 ms make no noise.
    rig.log.clear();
    rig.press (40);
    rig.waitMs (10);
    rig.press (50);
    for (const auto& e : rig.noteOns())
        EXPECT_GE (e.string, 0);
}

TEST (GuitarRelease, ReleaseNoiseAndFretSoundTimings)
{
    {
        GuitarRig rig;
        rig.press (55); // string 5, fret 5
        rig.log.clear();
        const auto released = rig.now();
        rig.release (55);
        rig.waitMs (20);
        const auto noise = rig.group (82 - 5);
        ASSERT_EQ (noise.size(), 1u);
        EXPECT_NEAR ((double) (noise[0].frame - released), 10 * 44.1, 2.0);
    }
    {
        // An open string makes no release noise; a new note on the string cancels a pending one.
        GuitarRig rig;
        rig.tap (25);
        rig.tap (55);
        rig.render (5 * framesPerMs);
        rig.press (56);
        rig.waitMs (30);
        EXPECT_TRUE (rig.group (82 - 0).empty());
        EXPECT_TRUE (rig.group (82 - 5).empty());
    }
    {
        // The fret sound follows the last release by 50 ms, unless the hold pedal is down.
        for (bool hold : { false, true })
        {
            GuitarRig rig;
            rig.set (13, 1.0f);
            rig.set (293, hold ? 1.0f : 0.0f);
            rig.press (45);
            rig.press (55);
            rig.release (45);
            rig.log.clear();
            const auto released = rig.now();
            rig.release (55);
            rig.waitMs (80);
            const auto fret = rig.group (0);
            if (hold)
            {
                EXPECT_TRUE (fret.empty());
                EXPECT_TRUE (rig.group (82 - 5).empty());
                continue;
            }
            ASSERT_EQ (fret.size(), 1u);
            EXPECT_NEAR ((double) (fret[0].frame - released), 50 * 44.1, 2.0);
        }
    }
}

TEST (GuitarRelease, ControlMessagesPlaceAndReleaseByStringAndFret)
{
    {
        // A fretboard click with capo 2 plays fret 7; its own release (string 3, fret 5) ends it.
        GuitarRig rig;
        rig.set (15, 2.0f);
        rig.message (VKCtrlMsgType::NoteOn, 3, 5);
        ASSERT_EQ (rig.module.getSoundingNotes().size(), 1);
        EXPECT_EQ (rig.module.getSoundingNotes()[0].playedFret, 7);
        EXPECT_EQ (rig.noteOns().at (0).note, 47);
        rig.message (VKCtrlMsgType::NoteOff, 3, 5);
        EXPECT_TRUE (rig.module.getSoundingNotes().empty());
        EXPECT_EQ (rig.entries (VKCtrlMsgType::NoteOff).size(), 1u);
        // Past the neck is refused.
        rig.log.clear();
        rig.message (VKCtrlMsgType::NoteOn, 3, 23);
        EXPECT_TRUE (rig.noteOns().empty());
    }
    {
        // With "NH" only harmonic frets play.
        GuitarRig rig;
        rig.press (13);
        rig.message (VKCtrlMsgType::NoteOn, 2, 4);
        EXPECT_TRUE (rig.noteOns().empty());
        rig.message (VKCtrlMsgType::NoteOn, 2, 7);
        ASSERT_EQ (rig.noteOns().size(), 1u);
        EXPECT_EQ (rig.noteOns()[0].string, 2);
        EXPECT_EQ (rig.noteOns()[0].fret, 7);
        EXPECT_EQ (rig.noteOns()[0].note, 19 + 35 - 12);
        rig.message (VKCtrlMsgType::NoteOff, 2, 7);
        EXPECT_TRUE (rig.module.getHarmonicNotes().empty());
    }
    {
        // Stop all ends every note and empties every list.
        GuitarRig rig;
        rig.press (13);
        rig.press (30);
        rig.press (12);
        rig.press (45);
        rig.press (50);
        rig.log.clear();
        rig.message (VKCtrlMsgType::StopAll, -1, -1);
        EXPECT_EQ (rig.entries (VKCtrlMsgType::StringChoke).size(), 3u);
        EXPECT_EQ (rig.entries (VKCtrlMsgType::StopAll).size(), 1u);
        EXPECT_TRUE (rig.module.getSoundingNotes().empty());
        EXPECT_TRUE (rig.module.getHarmonicNotes().empty());
        for (int s = 0; s < 9; ++s)
            EXPECT_TRUE (rig.module.getHeldNotes (s).empty());
    }
}

TEST (GuitarLegato, HammerOnChainAndItsReverse)
{
    GuitarRig rig;
    rig.press (17);
    rig.press (55); // string 5, fret 5, picked
    EXPECT_EQ (rig.noteOns().back().group, 138 - 5);
    rig.waitMs (50); // the latch lets go after 45 ms
    EXPECT_FALSE (rig.module.isLegatoLatched());

    rig.log.clear();
    rig.press (57);
    auto on = onlyNoteOn (rig);
    EXPECT_EQ (on.string, 5);
    EXPECT_EQ (on.fret, 7);
    EXPECT_EQ (on.group, 9 - 5);

    // Lifting the hammering finger pulls off to the fret still held.
    rig.log.clear();
    rig.release (57);
    on = onlyNoteOn (rig);
    EXPECT_EQ (on.fret, 5);
    EXPECT_EQ (on.group, 54 - 5);
    EXPECT_EQ (rig.entries (VKCtrlMsgType::StringChoke).size(), 1u);

    // A key inside the chain's range is not played; the last key let go returns to "Sus".
    rig.log.clear();
    rig.press (55);
    EXPECT_TRUE (rig.noteOns().empty());
    rig.release (55);
    EXPECT_EQ (rig.articulation(), 151);
}

TEST (GuitarLegato, ChordStruckWithinTheLatchMovesTogether)
{
    GuitarRig rig;
    rig.press (17);
    rig.press (45); // string 3, fret 5
    rig.press (50); // string 4, fret 5
    EXPECT_EQ (rig.module.getLegatoNotes().size(), 2);
    rig.waitMs (50);

    rig.log.clear();
    rig.press (52); // two above the chain's highest pitch
    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0].string, 3);
    EXPECT_EQ (ons[0].fret, 7);
    EXPECT_EQ (ons[1].string, 4);
    EXPECT_EQ (ons[1].fret, 7);
    for (const auto& e : ons)
        EXPECT_EQ (e.group, 9 - e.string);

    // A move past fret 24 is dropped.
    rig.log.clear();
    rig.press (52 + 20);
    EXPECT_TRUE (rig.noteOns().empty());
}

TEST (GuitarLegato, SlideChainFromAnOpenStringPlaysOrdinaryNotes)
{
    // A slide needs a fretted note to leave: from an open string every later key is picked.
    GuitarRig rig;
    rig.press (16);
    rig.press (25); // string 0, open
    rig.waitMs (50);
    ASSERT_EQ (rig.module.getLegatoNotes().size(), 1);

    for (const int key : { 27, 29 })
    {
        rig.log.clear();
        rig.press (key);
        const auto on = onlyNoteOn (rig);
        EXPECT_EQ (on.string, 0) << key;
        EXPECT_EQ (on.fret, key - 25) << key;
        EXPECT_EQ (on.group, 138) << key; // sustain, not a slide
        EXPECT_TRUE (rig.entries (VKCtrlMsgType::StringChoke).empty()) << key;
        EXPECT_EQ (rig.module.getLegatoNotes().size(), 1) << key; // the chain stays where it was
        EXPECT_EQ (rig.module.getLegatoNotes()[0].playedFret, 0) << key;
    }

    // The same keys over a fretted chain slide it.
    GuitarRig fretted;
    fretted.press (16);
    fretted.press (27); // string 0, fret 2
    fretted.waitMs (50);
    fretted.log.clear();
    fretted.press (29);
    EXPECT_EQ (onlyNoteOn (fretted).group, 129);
}

TEST (GuitarLegato, SlideWalksKeyByKeyAndAccelerates)
{
    GuitarRig rig;
    rig.press (16);
    rig.press (55, 100); // string 5, fret 5
    rig.waitMs (50);

    rig.log.clear();
    const auto start = rig.now();
    rig.press (62, 100);
    rig.waitMs (400);

    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 7u);
    // The first key sounds at once; the step starts at 143 - velocity ms and each hit shortens
    // it by 4 ms, while it exceeds 19, before waiting it.
    double expectedAt = 0.0, step = 143 - 100;
    for (size_t i = 0; i < ons.size(); ++i)
    {
        EXPECT_EQ (ons[i].string, 5) << i;
        EXPECT_EQ (ons[i].fret, 6 + (int) i) << i;
        EXPECT_EQ (ons[i].group, 129 - 5) << i;
        EXPECT_NEAR ((double) (ons[i].frame - start), expectedAt * 44.1, 3.0) << i;
        if (step > 19)
            step -= 4;
        expectedAt += step;
    }
    EXPECT_EQ (rig.module.getSoundingNotes().size(), 1);
    EXPECT_EQ (rig.position(), 7);
}

TEST (GuitarLegato, ControlMessageSlideSmoothsFretByFret)
{
    GuitarRig rig;
    rig.press (16);
    rig.message (VKCtrlMsgType::NoteOn, 2, 3);
    rig.log.clear();
    rig.message (VKCtrlMsgType::NoteOn, 2, 8);
    rig.waitMs (300);
    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 5u);
    for (size_t i = 0; i < ons.size(); ++i)
    {
        EXPECT_EQ (ons[i].fret, 4 + (int) i);
        EXPECT_EQ (ons[i].group, 129 - 2);
    }
    // Releasing the slide's target ends the fret it reached.
    rig.message (VKCtrlMsgType::NoteOff, 2, 8);
    EXPECT_TRUE (rig.module.getSoundingNotes().empty());
}

TEST (GuitarCommit, LateStartsBeyondTheClockPoolPlayAtOnce)
{
    // Fast trills with a 30 ms start delay ask for two pooled clocks per note (the start and the
    // stop of the note it replaces); once the pool is used up, notes play at once, none is lost.
    GuitarRig rig;
    rig.set (307, 20.0f);
    rig.set (295, 1.0f);
    constexpr int notes = 3 * KORLocalCtrlModule::delayPoolSize;
    for (int i = 0; i < notes; ++i)
        rig.press (i % 2 == 0 ? 55 : 57);
    rig.waitMs (60);
    int started = 0;
    for (const auto& e : rig.noteOns())
        started += e.string == 5 ? 1 : 0;
    EXPECT_EQ (started, notes);
    EXPECT_EQ (rig.module.getSoundingNotes().size(), 1);
}

TEST (GuitarRiffs, ARiffPlaysThroughTheModule)
{
    // The riffer hands key switches and string-and-fret messages to the module that owns it.
    GuitarRig rig;
    auto& riffer = rig.module.getRiffer();
    VKRiff riff;
    riffer.setEditedRiff (&riff);
    const auto add = [&] (int begin, int end, int string, int fret) -> VKRiffNote&
    {
        auto& n = *riffer.addNote (begin, string, fret, 100, false);
        n.end = end;
        return n;
    };
    add (0, 1, 0, 0).articulation = 2; // palm mute, string 0 open
    add (2, 3, 4, 2).legato = VKRiffNote::hammerOnPullOff;
    add (4, 5, 4, 4);

    constexpr int framesPerStep = 2205; // 50 ms
    riffer.setupGridFromRiff (1.0);
    riffer.notifyRiffChanged();
    riffer.checkAndUpdate();
    const double unit = riffer.getStepTicks() / 480.0;
    double increment = unit / framesPerStep;
    ASSERT_TRUE (rig.instrument.addClock (&riffer, 1.0, unit, &increment, 0.0, true, false, true));
    rig.render (7 * framesPerStep);
    rig.instrument.removeClock (&riffer);

    struct Expected { int group, string, fret; };
    const Expected expected[] = { { 45 - 0, 0, 0 }, { 138 - 4, 4, 2 }, { 9 - 4, 4, 4 } };
    std::vector<Entry> played;
    for (const auto& e : rig.noteOns())
        if (e.string >= 0 && e.group != 82 - e.string)
            played.push_back (e);
    ASSERT_EQ (played.size(), std::size (expected));
    for (size_t i = 0; i < played.size(); ++i)
    {
        EXPECT_EQ (played[i].group, expected[i].group) << i;
        EXPECT_EQ (played[i].string, expected[i].string) << i;
        EXPECT_EQ (played[i].fret, expected[i].fret) << i;
    }
    EXPECT_TRUE (rig.module.getSoundingNotes().empty());
}
