#include "GuitarTestSupport.h"

#include <gtest/gtest.h>

using namespace guitartest;

TEST (GuitarKeyMap, KeySwitchSequences)
{
    GuitarRig rig;
    struct Step { int status, key; int articulation; };
    const Step steps[] = {
        { 0x90, 14, 153 }, { 0x90, 12, 154 }, // 12 joins the held 14: sustain and palm mute
        { 0x80, 12, 154 }, { 0x90, 12, 151 }, // released and pressed again while 14 stays down
        { 0x80, 12, 151 }, { 0x80, 14, 151 }, { 0x90, 12, 151 }, { 0x90, 14, 154 }, // the other order
        { 0x90, 13, 152 }, { 0x90, 16, 156 }, { 0x90, 17, 157 }, { 0x90, 18, 158 }, { 0x90, 15, 155 },
    };
    for (const auto& s : steps)
    {
        rig.midi (s.status, s.key, s.status == 0x90 ? 100 : 0);
        EXPECT_EQ (rig.articulation(), s.articulation) << std::hex << s.status << std::dec << " key " << s.key;
    }

    // "LS" after "Sus" remembers the articulation to return to; "HP" after "LS" keeps it.
    GuitarRig legato;
    legato.press (14);
    legato.press (16);
    legato.press (17);
    EXPECT_EQ (legato.module.getSavedArticulation(), 153);
    EXPECT_TRUE (legato.module.isLegatoLatched());
}

TEST (GuitarKeyMap, ForcedStringAndPositionKeys)
{
    {
        // A forced string holds for one note only.
        GuitarRig rig;
        rig.press (3 + 2);
        EXPECT_EQ ((int) rig.list.strummerPosition, 2);
        rig.log.clear();
        rig.press (47);
        EXPECT_EQ (rig.noteOns().at (0).string, 2);
        EXPECT_EQ (rig.noteOns().at (0).fret, 12);
        EXPECT_EQ ((int) rig.list.strummerPosition, -1);
        // A key the string cannot reach is refused and still uses up the forced string.
        rig.press (3 + 8);
        rig.log.clear();
        rig.press (40);
        EXPECT_TRUE (rig.noteOns().empty());
        EXPECT_EQ ((int) rig.list.strummerPosition, -1);
    }
    {
        GuitarRig rig;
        rig.set (15, 2.0f);
        rig.press (20);
        EXPECT_TRUE ((bool) rig.list.positionKeyArmed);
        // Outside 25..39 at capo logic 0 the key is ignored and the module keeps waiting.
        rig.tap (40);
        EXPECT_TRUE ((bool) rig.list.positionKeyArmed);
        EXPECT_EQ (rig.position(), 2);
        rig.log.clear();
        rig.press (30, 90);
        EXPECT_FALSE ((bool) rig.list.positionKeyArmed);
        EXPECT_EQ (rig.position(), 7);
        ASSERT_EQ (rig.noteOns().size(), 1u);
        EXPECT_EQ (rig.noteOns()[0].group, 85); // the pick sound of the moving hand
        // The selecting key's note-off releases nothing.
        rig.release (30);
        EXPECT_TRUE (rig.entries (VKCtrlMsgType::NoteOff).empty());
        EXPECT_TRUE (rig.entries (VKCtrlMsgType::StringChoke).empty());
    }
    {
        // Capo logic 1 lets the position key reach further and the hand move higher.
        GuitarRig rig;
        rig.set (306, 1.0f);
        rig.press (20);
        rig.tap (45);
        EXPECT_EQ (rig.position(), 20);
    }
}

TEST (GuitarKeyMap, SoundEffectsAndFunctionKeys)
{
    GuitarRig rig;
    for (int i = 0; i < 3; ++i)
        rig.tap (89);
    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 3u);
    EXPECT_EQ (ons[0].group, 85);
    EXPECT_EQ (ons[1].group, 83);
    EXPECT_EQ (ons[2].group, 85);

    // A note-on of velocity 0 on key 101 is its note-off.
    rig.log.clear();
    rig.midi (0x90, 101, 0);
    const auto offs = rig.entries (VKCtrlMsgType::NoteOff);
    ASSERT_EQ (offs.size(), 1u);
    EXPECT_EQ (offs[0].group, 84);

    // The silent press damps every string first.
    rig.press (45);
    rig.log.clear();
    rig.press (91);
    ASSERT_EQ (rig.log.size(), 3);
    EXPECT_EQ (rig.log[0].kind, VKCtrlMsgType::StringChoke);
    EXPECT_EQ (rig.log[1].kind, VKCtrlMsgType::StopAll);
    EXPECT_EQ (rig.log[2].group, 73);
    EXPECT_TRUE (rig.module.getSoundingNotes().empty());

    struct Function { int key, velocity, parameter; float value; };
    const Function functions[] = { { 99, 64, 295, 2.0f }, { 99, 63, 295, 1.0f }, { 104, 100, 292, 1.0f },
                                   { 105, 10, 314, 0.0f }, { 106, 100, 313, 1.0f }, { 107, 64, 306, 1.0f },
                                   { 107, 63, 306, 0.0f } };
    for (const auto& f : functions)
    {
        rig.services.changes.clear();
        rig.press (f.key, f.velocity);
        EXPECT_TRUE (rig.changed (f.parameter, f.value)) << f.key << " v" << f.velocity;
    }
}

TEST (GuitarKeyMap, CapoShiftAndTheTopOfTheNeck)
{
    GuitarRig rig;
    rig.set (15, 3.0f);
    EXPECT_EQ (rig.position(), 3); // the hand moves with the capo
    rig.log.clear();
    rig.tap (86); // 89 with the capo: past fret 24 of the highest string
    EXPECT_TRUE (rig.noteOns().empty());
    rig.tap (85);
    ASSERT_EQ (rig.noteOns().size(), 1u);
    EXPECT_EQ (rig.noteOns()[0].note + rig.noteOns()[0].pitchOffset, 88);
    rig.log.clear();
    rig.tap (89); // always a sound effect
    ASSERT_EQ (rig.noteOns().size(), 1u);
    EXPECT_EQ (rig.noteOns()[0].string, -1);
}

TEST (GuitarKeyMap, MidiGuitarChannelsForceStringsForHostMidiOnly)
{
    GuitarRig rig;
    rig.list.midiGuitarMode = true;
    for (int s = 0; s < 9; ++s)
        rig.list.midiOutChannels[s] = 8 - s;

    // Key 47 sits on string 4; sent on string 3's channel it plays string 3, fret 7.
    rig.log.clear();
    rig.midi (0x90, 47, 100, 8 - 3, true);
    ASSERT_EQ (rig.noteOns().size(), 1u);
    EXPECT_EQ (rig.noteOns()[0].string, 3);
    EXPECT_EQ (rig.noteOns()[0].fret, 7);
    rig.midi (0x80, 47, 0, 8 - 3, true);
    EXPECT_TRUE (rig.module.getSoundingNotes().empty());

    // The editor's keys come from no guitar: the hand chooses.
    rig.log.clear();
    rig.midi (0x90, 47, 100, 8 - 3, false);
    ASSERT_EQ (rig.noteOns().size(), 1u);
    EXPECT_EQ (rig.noteOns()[0].string, 4);
}

TEST (GuitarKeyMap, ControllersReachTheirLearnedParameters)
{
    GuitarRig rig;
    const auto normalised = [&] (int index, float v) { return rig.list.params[(size_t) index]->convertFromNormValue (v); };

    // Default bindings: pitch bend to 16, controller 7 to 2.
    rig.midi (0xE0, 0, 64);
    EXPECT_TRUE (rig.changed (16, normalised (16, 8192.0f / 16383.0f)));
    rig.midi (0xB0, 7, 127);
    EXPECT_TRUE (rig.changed (2, normalised (2, 1.0f)));

    // Data entry and the parameter-number controllers never reach the map.
    for (int cc : { 6, 98, 99, 100, 101 })
    {
        rig.list.midiControllerMap[4 + cc] = 2;
        rig.services.changes.clear();
        rig.midi (0xB0, cc, 100);
        EXPECT_TRUE (rig.services.changes.empty()) << "controller " << cc;
    }

    // Learning binds the first source that arrives and changes nothing.
    rig.list.learnParameter = 5;
    rig.services.changes.clear();
    rig.midi (0xB0, 20, 64);
    EXPECT_EQ (rig.list.midiControllerMap[4 + 20], 5);
    EXPECT_EQ (rig.list.learnParameter, -1);
    EXPECT_TRUE (rig.services.changes.empty());
    rig.midi (0xB0, 20, 127);
    EXPECT_TRUE (rig.changed (5, normalised (5, 1.0f)));

    // Velocities are a source too: note-on velocity reaches what source 0 is bound to.
    rig.list.midiControllerMap[0] = 5;
    rig.services.changes.clear();
    rig.press (50, 127);
    EXPECT_TRUE (rig.changed (5, normalised (5, 1.0f)));
}

TEST (GuitarState, StartWindowDispatchAndReset)
{
    GuitarRig rig;
    EXPECT_EQ (rig.articulation(), 151);
    EXPECT_EQ (rig.position(), 0);
    EXPECT_EQ ((int) rig.list.strummerPosition, -1);
    EXPECT_EQ (rig.list.getParameter (15), 0.0f);
    EXPECT_EQ (rig.module.getWindowLowestNote(), 25);
    EXPECT_EQ (rig.module.getWindowHighestNote(), 74);
    rig.set (306, 1.0f);
    EXPECT_EQ (rig.list.capoLogicValue.load(), 1);
    EXPECT_EQ (rig.module.getWindowHighestNote(), 68);

    // Capo logic 1 lets the hand reach fret 20; setting it again brings the hand back to 14,
    // and capo logic 0 never lets it past 14.
    rig.press (20);
    rig.tap (45);
    EXPECT_EQ (rig.position(), 20);
    rig.set (306, 1.0f);
    EXPECT_EQ (rig.position(), 14);
    rig.press (20);
    rig.tap (45);
    rig.set (306, 0.0f);
    EXPECT_EQ (rig.position(), 14);

    // The hand moves with the capo and never stays below it.
    rig.press (20);
    rig.tap (30);
    EXPECT_EQ (rig.position(), 5);
    rig.set (15, 3.0f);
    EXPECT_EQ (rig.position(), 8);
    rig.set (15, 10.0f);
    EXPECT_EQ (rig.position(), 14);

    // Reset forgets the palm-mute key memory; with tab playback off it changes nothing else.
    GuitarRig reset;
    reset.press (14);
    reset.module.reset();
    EXPECT_TRUE (reset.services.changes.empty());
    reset.press (12);
    EXPECT_EQ (reset.articulation(), 151);
    // The toggle shows tab playback running (it cannot start here without a song).
    reset.list.params[314]->storeValue (1.0f);
    reset.module.reset();
    EXPECT_TRUE (reset.changed (314, 0.0f));
}
