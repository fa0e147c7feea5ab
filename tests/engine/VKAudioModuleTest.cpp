/*
 * Tests of the voice pool behind VKAudioModule, run through a Rig from the shared engine test
 * support. Each test loads sample groups with addGroup, sends note messages or queued MIDI bytes,
 * renders frames and then inspects the voices the rig reports as active. The cases cover the
 * velocity-layer boundary for a group code, how doubling splits a note into two sides, which voice
 * is stolen when polyphony runs out and how it hands over to its new note, and how note-off, held
 * note-off, choke, stop-all and release-all pick voices. Envelopes and pending notes move only
 * while frames render, so the checks depend on messages and renders coming in the order written.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>

using namespace enginetest;

namespace
{
// Slot of a voice in the pool itself, or -1 when the pointer is not there; used to tell a voice's
// pool index apart from its place in the active list.
int indexOf (VKAudioModule& pool, VKVoice* voice)
{
    for (int i = 0; i < pool.getVoiceCount(); ++i)
        if (pool.getVoice (i) == voice)
            return i;
    return -1;
}
} // namespace

// Each row gives a group code, the velocity layers passed in and the boundary lookupBoundary must
// return. Group 5 gives 63 with layers 95, 63, 31 but 82 with 100, 50, 20, so for that group the
// boundary depends on the layer values, while codes such as 40 and 135 give 94 and 95 even with an
// empty list.
TEST (VoicePool, LookupBoundaryByGroupCode)
{
    struct Case { int group; std::vector<int> layers; int boundary; };
    const Case cases[] = {
        { 40, { 95, 63, 31 }, 94 },
        { 37, { 95, 63, 31 }, 94 },
        { 45, { 95, 63, 31 }, 94 },
        { 36, { 95, 63, 31 }, 63 },
        { 46, { 95, 63, 31 }, 63 },
        { 135, { 95, 63, 31 }, 95 },
        { 130, { 95, 63, 31 }, 95 },
        { 138, { 95, 63, 31 }, 95 },
        { 129, { 95, 63, 31 }, 63 },
        { 139, { 95, 63, 31 }, 63 },
        { 5, { 95, 63, 31 }, 63 },
        { 5, { 100, 50, 20 }, 82 },
        { 40, {}, 94 },             // short lists take the usual layers for what they lack
        { 40, { 95 }, 94 },
        { 135, {}, 95 },
        { 40, { 95, 1, 31 }, 127 }, // no division by zero
        { 5, { 127, 127, 0 }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VKAudioModule::lookupBoundary (c.group, c.layers), c.boundary) << c.group;
}

// A velocity above the group's boundary from the previous test takes layer 0 and one at the
// boundary takes layer 1: group 40 with boundary 94 gives layer 0 for 95 and layer 1 for 94; group
// 5 with boundary 63 gives layer 0 for 64 and layer 1 for 63.
TEST (VoicePool, VelocityLayerFollowsTheGroupBoundary)
{
    struct Case { int group, velocity, layer; };
    const Case cases[] = { { 40, 95, 0 }, { 40, 94, 1 }, { 5, 64, 0 }, { 5, 63, 1 }, { 135, 96, 0 }, { 135, 95, 1 } };
    for (const auto& c : cases)
    {
        // A fresh rig for each case, so the single note-on always finds an empty pool.
        Rig rig;
        SampleSpec spec;
        spec.group = c.group;
        addGroup (rig.pool, spec, 2);
        VKCtrlMsg msg;
        msg.type = VKCtrlMsgType::NoteOn;
        msg.ext.sampleGroup = c.group;
        msg.ext.note = 50;
        msg.ext.velocity = c.velocity;
        // configVoices gets the message directly, so the group, note and velocity set above are
        // its only inputs.
        rig.instrument.getAudioModule().configVoices (msg);
        ASSERT_EQ (rig.active().size(), 1u);
        EXPECT_EQ (rig.active()[0]->getSample()->sampleInfo.velocityLayer, c.layer) << c.group << " " << c.velocity;
    }
}

TEST (VoicePool, NoSampleStartsNothing)
{
    Rig rig;
    addGroup (rig.pool, {});
    rig.instrument.doubling = true;
    // testGroup + 1 has no samples loaded, so this note-on must start no voice even with doubling
    // on.
    rig.message (VKCtrlMsgType::NoteOn, 50, testGroup + 1);
    EXPECT_TRUE (rig.active().empty());

    rig.message (VKCtrlMsgType::NoteOn, 50);
    EXPECT_EQ (rig.active().size(), 2u) << "doubling: main and companion";
    EXPECT_EQ (rig.active()[0]->getSide(), 0);
    EXPECT_EQ (rig.active()[1]->getSide(), 1);

    rig.message (VKCtrlMsgType::NoteOff, 50);
    EXPECT_TRUE (rig.active()[0]->isReleasing());
    EXPECT_TRUE (rig.active()[1]->isReleasing());

    // Message types given as bare numbers, including -1; after them both voices are still active,
    // so none of them stopped a voice.
    for (int type : { 6, 11, 30, -1 })
        rig.message (type, 50);
    EXPECT_EQ (rig.active().size(), 2u);
}

// Each side of a doubled note takes its sample's left channel, 0.5, and the main side feeds the
// left output while the companion feeds the right. A single voice without doubling plays both
// channels instead, giving 0.5 left and 0.25 right.
TEST (VoicePool, DoublingPutsMainLeftAndCompanionRight)
{
    Rig rig;
    SampleSpec spec;
    spec.channels = 2;
    spec.wave = [] (int, int c) { return c == 0 ? 0.5f : 0.25f; };
    addGroup (rig.pool, spec);
    rig.instrument.doubling = true;
    // Raw MIDI note-on at frame 0: status 0x90, note 50, velocity 127.
    rig.queue (0, 0x90, 50, 127);
    rig.render (16);
    // Each side contributes its left output only.
    EXPECT_FLOAT_EQ (rig.left[8], 0.5f);
    EXPECT_FLOAT_EQ (rig.right[8], 0.5f);

    Rig plain;
    addGroup (plain.pool, spec);
    plain.queue (0, 0x90, 50, 127);
    plain.render (16);
    EXPECT_FLOAT_EQ (plain.left[8], 0.5f);
    EXPECT_FLOAT_EQ (plain.right[8], 0.25f);
}

// With all four voices in use, a fifth note-on steals the voice started earliest. It becomes
// pending on the new note and enters a fast release of 44 frames. Once the fade ends it plays the
// new key in the same place in the active list.
TEST (VoicePool, StealsTheEarliestStartedVoiceAndKeepsItsPlace)
{
    Rig rig;
    addGroup (rig.pool, {});
    rig.instrument.setNumPolyphony (4);
    auto& pool = rig.instrument.getAudioModule();

    for (int n = 40; n < 44; ++n)
        rig.message (VKCtrlMsgType::NoteOn, n);
    ASSERT_EQ (rig.active().size(), 4u);
    // Snapshot of the active voices in start order; every later check names voices through it.
    const std::vector<VKVoice*> order = rig.active();

    rig.message (VKCtrlMsgType::NoteOn, 60);
    EXPECT_TRUE (order[0]->hasPendingNote());
    EXPECT_TRUE (order[0]->isReleasing());
    EXPECT_EQ (order[0]->getEnvelope().fastReleaseLength, 44u);

    // The next steal takes the earliest stamp, not the head of the list.
    rig.message (VKCtrlMsgType::NoteOn, 61);
    EXPECT_TRUE (order[1]->hasPendingNote());
    EXPECT_FALSE (order[2]->hasPendingNote());

    // 100 frames outlast both 44-frame fades, so afterwards the stolen voices play keys 60 and 61,
    // are no longer releasing and still hold their old places.
    rig.render (100);
    EXPECT_EQ (rig.active(), order) << "stolen voices keep their place";
    EXPECT_EQ (order[0]->getConfig().key, 60);
    EXPECT_EQ (order[1]->getConfig().key, 61);
    EXPECT_FALSE (order[0]->isReleasing());

    // A free voice: the lowest-index idle one, appended at the end.
    rig.message (VKCtrlMsgType::NoteOff, 42);
    rig.render (400);
    ASSERT_EQ (rig.active().size(), 3u);
    // Key 42 (order[2]) was released and given 400 frames to finish, leaving three active voices.
    // The next note-on reuses that voice, at pool index 2, and it joins the active list at the
    // end.
    rig.message (VKCtrlMsgType::NoteOn, 70);
    EXPECT_EQ (rig.active().back(), order[2]);
    EXPECT_EQ (indexOf (pool, rig.active().back()), 2);
}

// Two notes fill a two-voice pool at frame 0, and the note at frame 100 steals the first. Each
// voice adds 0.5 at full level, so the sum stays above 0.5 while the stolen voice fades and is
// exactly 0.5 at frame 143, the 44th frame counted from 100, where the fade ends silent. At frame
// 144 the sum is back to 1.0 because the same voice starts its new note at once.
TEST (VoicePool, StolenVoiceStartsItsNewNoteInTheFrameItsFadeEnds)
{
    Rig rig;
    addGroup (rig.pool, {});
    rig.instrument.setNumPolyphony (2);
    rig.queue (0, 0x90, 40, 127);
    rig.queue (0, 0x90, 41, 127);
    rig.queue (100, 0x90, 42, 127);
    rig.render (200);

    const float one = 0.5f; // one voice at full level and velocity
    EXPECT_FLOAT_EQ (rig.left[99], 2 * one);
    EXPECT_GT (rig.left[142], one) << "still fading";
    EXPECT_FLOAT_EQ (rig.left[143], one) << "the fade ends in a silent frame";
    EXPECT_FLOAT_EQ (rig.left[144], 2 * one) << "the new note follows at once";
    EXPECT_EQ (rig.active().size(), 2u);
}

// Two voices on note 50 at the default offset and a third at offset 2. Each note-off releases the
// earliest voice that matches note and offset and is not yet releasing. A note-off for 51 releases
// nothing, and the configurator's release hook records only the two voices actually released.
TEST (VoicePool, NoteOffReleasesTheFirstMatchingVoiceNotYetReleasing)
{
    Rig rig;
    addGroup (rig.pool, {});
    rig.message (VKCtrlMsgType::NoteOn, 50);
    rig.message (VKCtrlMsgType::NoteOn, 50);
    rig.message (VKCtrlMsgType::NoteOn, 50, testGroup, 2); // another offset: not matched
    auto voices = rig.active();

    rig.message (VKCtrlMsgType::NoteOff, 50);
    EXPECT_TRUE (voices[0]->isReleasing());
    EXPECT_FALSE (voices[1]->isReleasing());
    rig.message (VKCtrlMsgType::NoteOff, 50);
    EXPECT_TRUE (voices[1]->isReleasing());
    EXPECT_FALSE (voices[2]->isReleasing());
    rig.message (VKCtrlMsgType::NoteOff, 51); // matches nothing
    EXPECT_EQ (rig.configurator.releaseHooks, (std::vector<VKVoice*> { voices[0], voices[1] }));
}

// NoteOffHeld marks the voice held, leaves it sounding and runs the release hook once. The later
// plain note-off releases the voice without running the hook a second time.
TEST (VoicePool, HeldNoteOffCallsTheHookOnce)
{
    Rig rig;
    addGroup (rig.pool, {});
    rig.message (VKCtrlMsgType::NoteOn, 50);
    auto* voice = rig.active()[0];

    rig.message (VKCtrlMsgType::NoteOffHeld, 50);
    EXPECT_TRUE (voice->getConfig().held);
    EXPECT_FALSE (voice->isReleasing());
    EXPECT_EQ (rig.configurator.releaseHooks.size(), 1u);

    rig.message (VKCtrlMsgType::NoteOff, 50);
    EXPECT_TRUE (voice->isReleasing());
    EXPECT_EQ (rig.configurator.releaseHooks.size(), 1u);
}

// The second group, testGroup + 9, lets the test tell the two sample groups apart.
TEST (VoicePool, ChokeStopAllAndReleaseAll)
{
    Rig rig;
    addGroup (rig.pool, {});
    SampleSpec other;
    other.group = testGroup + 9;
    addGroup (rig.pool, other);

    rig.message (VKCtrlMsgType::NoteOn, 50);
    rig.message (VKCtrlMsgType::NoteOn, 52);
    rig.message (VKCtrlMsgType::NoteOn, 50, testGroup + 9);
    rig.message (VKCtrlMsgType::NoteOn, 55, testGroup, 0, false); // not releasable
    auto v = rig.active();

    rig.message (VKCtrlMsgType::StringChoke, 53); // no voice plays it
    for (auto* voice : v)
        EXPECT_FALSE (voice->isReleasing());

    // Choking 52 requests release of both releasable testGroup voices, notes 50 and 52, at the
    // fast release length. It spares the voice in the other group and the one started as not
    // releasable. StopAll then reaches the other group but still spares the non-releasable voice.
    // Only ReleaseAll releases that one, directly rather than by request.
    rig.message (VKCtrlMsgType::StringChoke, 52);
    EXPECT_TRUE (v[0]->isReleaseRequested());
    EXPECT_TRUE (v[1]->isReleaseRequested());
    EXPECT_FALSE (v[2]->isReleasing()) << "another sample group";
    EXPECT_FALSE (v[3]->isReleasing()) << "not releasable";
    EXPECT_EQ (v[0]->getEnvelope().releaseLength, v[0]->getEnvelope().fastReleaseLength);

    rig.message (VKCtrlMsgType::StopAll, 0);
    EXPECT_TRUE (v[2]->isReleaseRequested());
    EXPECT_FALSE (v[3]->isReleasing());

    rig.message (VKCtrlMsgType::ReleaseAll, 0);
    EXPECT_TRUE (v[3]->isReleasing());
    EXPECT_FALSE (v[3]->isReleaseRequested());

    // 4096 frames let every release run out, after which no voice is active and the instrument's
    // count is back to 0.
    rig.render (4096);
    EXPECT_TRUE (rig.active().empty());
    EXPECT_EQ (rig.instrument.activeVoiceCount, 0);
}

// A release time of 2 s gives 88200 frames at note-off (2 × 44100). StopAll then cuts this running
// release to 2205 frames and switches to the fast coefficient, and 3000 frames later the voice is
// no longer active.
TEST (VoicePool, FastReleaseShortensALongerRunningRelease)
{
    Rig rig;
    auto envelope = plainEnvelope();
    envelope.releaseTime = 2.0f;
    addGroup (rig.pool, {}, 1, envelope);
    rig.message (VKCtrlMsgType::NoteOn, 50);
    auto* voice = rig.active()[0];
    rig.render (10);
    rig.message (VKCtrlMsgType::NoteOff, 50);
    EXPECT_EQ (voice->getEnvelope().releaseLength, 88200u);
    rig.message (VKCtrlMsgType::StopAll, 0);
    EXPECT_EQ (voice->getEnvelope().releaseLength, 2205u);
    EXPECT_FLOAT_EQ (voice->getEnvelope().releaseCoefficient, voice->getEnvelope().fastReleaseCoefficient);
    rig.render (3000);
    EXPECT_FALSE (voice->isActive());
}
