/*
 * Pins the in-memory form of the control records: one table checks each field's byte offset in
 * VKMidiEvent, VKCtrlExt and VKCtrlMsg, and two more tests check the values that a
 * default-constructed message and MIDI event start with. A reordered, resized or re-initialised
 * field fails here by name, because every check streams the field's label.
 */
#include "base/VKCtrlMsg.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{
// Records are copied between threads and kept in lists by value, so their layout is fixed:
// these offsets pin the field order, which the size checks alone would not.
TEST (VKCtrlMsg, FieldLayout)
{
    // Each row pairs a field's name with its measured offsetof and its expected byte position. The
    // gaps show padding: spareFlag sits at 13 but spareTag at 16. Also, ext starts at 4 while
    // skipControlModule is at 104, so ext spans bytes 4 to 103, and noteFlagB at 96 is the highest
    // offset checked inside it.
    const struct { const char* field; size_t offset; size_t expected; } cases[] = {
        { "VKMidiEvent::byteCount", offsetof (VKMidiEvent, byteCount), 0 },
        { "VKMidiEvent::status", offsetof (VKMidiEvent, status), 4 },
        { "VKMidiEvent::channel", offsetof (VKMidiEvent, channel), 5 },
        { "VKMidiEvent::data1", offsetof (VKMidiEvent, data1), 6 },
        { "VKMidiEvent::data2", offsetof (VKMidiEvent, data2), 7 },
        { "VKMidiEvent::frame", offsetof (VKMidiEvent, frame), 8 },
        { "VKMidiEvent::fromHost", offsetof (VKMidiEvent, fromHost), 12 },
        { "VKMidiEvent::spareFlag", offsetof (VKMidiEvent, spareFlag), 13 },
        { "VKMidiEvent::spareTag", offsetof (VKMidiEvent, spareTag), 16 },

        { "VKCtrlExt::sampleGroup", offsetof (VKCtrlExt, sampleGroup), 0 },
        { "VKCtrlExt::spareInt1", offsetof (VKCtrlExt, spareInt1), 4 },
        { "VKCtrlExt::note", offsetof (VKCtrlExt, note), 8 },
        { "VKCtrlExt::inputKey", offsetof (VKCtrlExt, inputKey), 12 },
        { "VKCtrlExt::velocity", offsetof (VKCtrlExt, velocity), 16 },
        { "VKCtrlExt::forcedVelocity", offsetof (VKCtrlExt, forcedVelocity), 20 },
        { "VKCtrlExt::pitchOffset", offsetof (VKCtrlExt, pitchOffset), 24 },
        { "VKCtrlExt::string", offsetof (VKCtrlExt, string), 28 },
        { "VKCtrlExt::fret", offsetof (VKCtrlExt, fret), 32 },
        { "VKCtrlExt::playedString", offsetof (VKCtrlExt, playedString), 36 },
        { "VKCtrlExt::playedFret", offsetof (VKCtrlExt, playedFret), 40 },
        { "VKCtrlExt::midiOutNote", offsetof (VKCtrlExt, midiOutNote), 44 },
        { "VKCtrlExt::midiOutExtra", offsetof (VKCtrlExt, midiOutExtra), 45 },
        { "VKCtrlExt::followsBend", offsetof (VKCtrlExt, followsBend), 46 },
        { "VKCtrlExt::vibrato", offsetof (VKCtrlExt, vibrato), 47 },
        { "VKCtrlExt::spareBool2", offsetof (VKCtrlExt, spareBool2), 48 },
        { "VKCtrlExt::spareBool3", offsetof (VKCtrlExt, spareBool3), 49 },
        { "VKCtrlExt::noteFlagA", offsetof (VKCtrlExt, noteFlagA), 50 },
        { "VKCtrlExt::noteFlagA2", offsetof (VKCtrlExt, noteFlagA2), 51 },
        { "VKCtrlExt::startOffset", offsetof (VKCtrlExt, startOffset), 52 },
        { "VKCtrlExt::releasable", offsetof (VKCtrlExt, releasable), 56 },
        { "VKCtrlExt::tabBar", offsetof (VKCtrlExt, tabBar), 60 },
        { "VKCtrlExt::tabBeat", offsetof (VKCtrlExt, tabBeat), 64 },
        { "VKCtrlExt::spareInt2", offsetof (VKCtrlExt, spareInt2), 68 },
        { "VKCtrlExt::spareInt3", offsetof (VKCtrlExt, spareInt3), 72 },
        { "VKCtrlExt::spareFloat1", offsetof (VKCtrlExt, spareFloat1), 76 },
        { "VKCtrlExt::spareBool1", offsetof (VKCtrlExt, spareBool1), 80 },
        { "VKCtrlExt::spareFloat2", offsetof (VKCtrlExt, spareFloat2), 84 },
        { "VKCtrlExt::spareFloat3", offsetof (VKCtrlExt, spareFloat3), 88 },
        { "VKCtrlExt::spareFloat4", offsetof (VKCtrlExt, spareFloat4), 92 },
        { "VKCtrlExt::noteFlagB", offsetof (VKCtrlExt, noteFlagB), 96 },

        { "VKCtrlMsg::type", offsetof (VKCtrlMsg, type), 0 },
        { "VKCtrlMsg::ext", offsetof (VKCtrlMsg, ext), 4 },
        { "VKCtrlMsg::skipControlModule", offsetof (VKCtrlMsg, skipControlModule), 104 },
    };

    // The loop keeps going past a mismatch, so a single run reports every shifted field, each
    // tagged with its name.
    for (const auto& c : cases)
        EXPECT_EQ (c.offset, c.expected) << c.field;
}

TEST (VKCtrlMsg, FreshMessageIsNoneWithEveryDefault)
{
    // Default construction alone must produce these values, since nothing is assigned before the
    // checks.
    const VKCtrlMsg msg;

    EXPECT_EQ (msg.type, VKCtrlMsgType::None);
    // Both the enumerator and its raw number are checked, so renumbering VKCtrlMsgType fails even
    // if None is still the default.
    EXPECT_EQ (msg.type, 30);
    EXPECT_FALSE (msg.skipControlModule);

    const auto& e = msg.ext;
    // The integer defaults split between -1 and 0: pitchOffset, spareInt2 and spareInt3 are the
    // only ones expected at 0, and every other integer here starts at -1.
    const struct { const char* field; int32_t value; int32_t expected; } ints[] = {
        { "sampleGroup", e.sampleGroup, -1 }, { "spareInt1", e.spareInt1, -1 }, { "note", e.note, -1 },
        { "inputKey", e.inputKey, -1 }, { "velocity", e.velocity, -1 }, { "forcedVelocity", e.forcedVelocity, -1 },
        { "pitchOffset", e.pitchOffset, 0 }, { "string", e.string, -1 }, { "fret", e.fret, -1 },
        { "playedString", e.playedString, -1 }, { "playedFret", e.playedFret, -1 },
        { "tabBar", e.tabBar, -1 }, { "tabBeat", e.tabBeat, -1 },
        { "spareInt2", e.spareInt2, 0 }, { "spareInt3", e.spareInt3, 0 },
    };
    for (const auto& c : ints)
        EXPECT_EQ (c.value, c.expected) << c.field;

    // releasable is the only flag expected to be true on a fresh message.
    const struct { const char* field; bool value; bool expected; } bools[] = {
        { "midiOutNote", e.midiOutNote, false }, { "midiOutExtra", e.midiOutExtra, false },
        { "followsBend", e.followsBend, false }, { "vibrato", e.vibrato, false },
        { "spareBool2", e.spareBool2, false }, { "spareBool3", e.spareBool3, false },
        { "noteFlagA", e.noteFlagA, false }, { "noteFlagA2", e.noteFlagA2, false },
        { "releasable", e.releasable, true }, { "spareBool1", e.spareBool1, false },
        { "noteFlagB", e.noteFlagB, false },
    };
    for (const auto& c : bools)
        EXPECT_EQ (c.value, c.expected) << c.field;

    // The float defaults mix 0, -1 and 1, and EXPECT_EQ compares them exactly, so an initialiser
    // such as 0.999f would fail.
    const struct { const char* field; float value; float expected; } floats[] = {
        { "startOffset", e.startOffset, 0.0f }, { "spareFloat1", e.spareFloat1, -1.0f },
        { "spareFloat2", e.spareFloat2, 1.0f }, { "spareFloat3", e.spareFloat3, -1.0f },
        { "spareFloat4", e.spareFloat4, -1.0f },
    };
    for (const auto& c : floats)
        EXPECT_EQ (c.value, c.expected) << c.field;
}

TEST (VKCtrlMsg, MidiEventSpareFieldsHaveTheirFixedValues)
{
    // Only the trailing fields are checked here; byteCount, status, channel, the data bytes and
    // frame are left unchecked.
    const VKMidiEvent event;

    EXPECT_FALSE (event.fromHost);
    EXPECT_FALSE (event.spareFlag);
    // spareTag starts at -1, unlike the two flags, which start false.
    EXPECT_EQ (event.spareTag, -1);
}
} // namespace
