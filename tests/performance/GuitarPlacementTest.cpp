#include "GuitarTestSupport.h"

#include <gtest/gtest.h>

using namespace guitartest;

namespace
{
constexpr int openNotes[9] = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };

// The first note-on a key press hands the voices.
Entry playKey (GuitarRig& rig, int key, int velocity = 100)
{
    rig.log.clear();
    rig.tap (key, velocity);
    const auto ons = rig.noteOns();
    return ons.empty() ? Entry {} : ons.front();
}
} // namespace

TEST (GuitarPlacement, StringBoundariesAtCapoLogicZeroAndPositionZero)
{
    // The hand prefers lower strings: a higher string is taken only a few frets into the window.
    struct Range { int first, last, string; };
    const Range ranges[] = { { 25, 29, 0 }, { 30, 34, 1 }, { 35, 40, 2 }, { 41, 46, 3 }, { 47, 52, 4 },
                             { 53, 58, 5 }, { 59, 64, 6 }, { 65, 69, 7 }, { 70, 74, 8 } };
    GuitarRig rig;
    for (const auto& r : ranges)
        for (int key = r.first; key <= r.last; ++key)
        {
            const auto on = playKey (rig, key);
            EXPECT_EQ (on.string, r.string) << "key " << key;
            EXPECT_EQ (on.fret, key - openNotes[r.string]) << "key " << key;
            EXPECT_EQ (on.note + on.pitchOffset, key) << "key " << key;
            EXPECT_EQ (rig.position(), 0) << "key " << key;
        }
}

TEST (GuitarPlacement, WindowMovesAndCapoLogicOneStartsEveryStringAtThePosition)
{
    {
        GuitarRig rig;
        // 24 semitones above the highest open string lies past the window: the hand moves up.
        const auto on = playKey (rig, 88);
        EXPECT_EQ (rig.position(), 14);
        EXPECT_EQ (on.string, 8);
        EXPECT_EQ (on.fret, 24);
        // ... and comes back down for a low note.
        const auto low = playKey (rig, 30);
        EXPECT_EQ (rig.position(), 5);
        EXPECT_EQ (low.string, 0);
        EXPECT_EQ (low.fret, 5);
    }
    {
        GuitarRig rig;
        rig.set (306, 1.0f);
        const auto on = playKey (rig, 45);
        EXPECT_EQ (on.string, 4);
        EXPECT_EQ (on.fret, 0);
    }
    {
        // Open string first takes the open string, unless that string's own switch is off.
        GuitarRig rig;
        rig.set (292, 1.0f);
        rig.set (322 + 4, 1.0f);
        EXPECT_EQ (playKey (rig, 45).string, 4);
        rig.set (322 + 4, 0.0f);
        EXPECT_EQ (playKey (rig, 45).string, 3);
    }
}

TEST (GuitarPlacement, GroupCodesByArticulationAndVelocity)
{
    // Key 45 plays string 3 at fret 5 (string 3 at the slide-in position too); key 25 is string 0 open.
    struct Case
    {
        std::vector<int> switches; // key-switch keys pressed (and held) first
        int key, velocity, accentMode;
        int group, velocityToVoices, forcedVelocity;
    };
    const Case cases[] = {
        { {}, 45, 100, 0, 138 - 3, 100, 100 },
        { {}, 45, 127, 0, 72 - 3, 127, -1 },      // accent
        { {}, 45, 127, 1, 36 - 3, 127, -1 },      // artificial harmonic instead
        { {}, 45, 40, 0, 45 - 3, 40 * 65 / 62 + 62, 40 }, // soft sustain plays the palm-mute samples
        { { 14 }, 45, 100, 0, 45 - 3, 100, -1 },
        { { 14, 12 }, 45, 50, 0, 45 - 3, 50, -1 },
        { { 14, 12 }, 45, 100, 0, 138 - 3, 100, 100 },
        { { 15 }, 45, 100, 0, 105 - 3, 100, -1 }, // slide in
        { { 18 }, 45, 100, 0, 147 - 3, 100, -1 },
        { { 18 }, 25, 100, 0, 54 - 0, 100, -1 },  // tap on an open string
        { { 13 }, 45, 127, 0, 36 - 3, 127, -1 },  // NH at full velocity is placed like any note
    };
    for (const auto& c : cases)
    {
        GuitarRig rig;
        rig.set (4, (float) c.accentMode);
        for (int k : c.switches)
            rig.press (k);
        rig.log.clear();
        rig.press (c.key, c.velocity);
        const auto ons = rig.noteOns();
        ASSERT_EQ (ons.size(), 1u) << c.key << " v" << c.velocity;
        EXPECT_EQ (ons[0].group, c.group) << c.key << " v" << c.velocity << " after " << c.switches.size() << " switches";
        EXPECT_EQ (ons[0].velocity, c.velocityToVoices) << c.key << " v" << c.velocity;
        ASSERT_FALSE (rig.module.getSoundingNotes().empty());
        EXPECT_EQ (rig.module.getSoundingNotes().back().forcedVelocity, c.forcedVelocity) << c.key << " v" << c.velocity;
    }
}

TEST (GuitarPlacement, NaturalHarmonicsFromKeys)
{
    struct Case { int key, string, fret, pitchOffset; bool shown; };
    const Case cases[] = {
        { 30, 1, 12, 0, true },   // the harmonic of string 1 at fret 12
        { 31, 1, 12, 1, false },  // the same harmonic shifted a semitone up: not shown on the fretboard
        { 32, 0, 7, 0, true },
    };
    for (const auto& c : cases)
    {
        GuitarRig rig;
        rig.press (13);
        rig.log.clear();
        rig.press (c.key, 100);
        const auto ons = rig.noteOns();
        ASSERT_EQ (ons.size(), 1u) << c.key;
        EXPECT_EQ (ons[0].string, c.string) << c.key;
        EXPECT_EQ (ons[0].fret, c.fret) << c.key;
        EXPECT_EQ (ons[0].pitchOffset, c.pitchOffset) << c.key;
        EXPECT_EQ (ons[0].group, 27 - c.string) << c.key;
        ASSERT_EQ (rig.module.getHarmonicNotes().size(), 1);
        EXPECT_EQ (rig.module.getHarmonicNotes()[0].midiOutNote, c.shown) << c.key;

        // Its note-off finds it by pitch.
        rig.log.clear();
        rig.release (c.key);
        EXPECT_EQ (rig.entries (VKCtrlMsgType::NoteOff).size(), 1u) << c.key;
        EXPECT_TRUE (rig.module.getHarmonicNotes().empty()) << c.key;
    }
}

TEST (GuitarPlacement, HarmonicsOnRetunedStringsStayInsideTheirTables)
{
    // With the highest string tuned down, the keys at the top of the harmonic range ask for the
    // table's terminator (index 59) and one past its end (60): the nearest harmonic plays, moved so
    // that the key still sounds its own pitch.
    for (int tuning : { -1, -2 })
        for (int key = 76; key <= 83; ++key)
        {
            GuitarRig rig;
            rig.set (291, (float) tuning);
            EXPECT_EQ (rig.module.openStringNotes[8].load(), 64 + tuning);
            rig.press (13);
            rig.log.clear();
            rig.press (key, 100);
            const auto ons = rig.noteOns();
            ASSERT_EQ (ons.size(), 1u) << key << " tuning " << tuning;
            EXPECT_EQ (ons[0].note + ons[0].pitchOffset, key) << key << " tuning " << tuning;
            EXPECT_GE (ons[0].string, 0);
            EXPECT_LE (ons[0].string, 8);
            EXPECT_GT (ons[0].fret, 0) << key << " tuning " << tuning;
        }
}
