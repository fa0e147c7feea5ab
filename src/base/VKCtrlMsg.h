#pragma once

#include "base/VKMidiEvent.h"

#include <cstdint>
#include <type_traits>

// Message kinds (VKCtrlMsg::type). Kinds 6..10, 13..17 and 27..29 are unused and ignored.
namespace VKCtrlMsgType
{
enum : int32_t
{
    NoteOn = 0,
    NoteOff = 1,
    NoteOffHeld = 2,
    StringChoke = 3,
    ReleaseAll = 4,
    StopAll = 5,
    RiffPlayOn = 11,
    RiffPlayOff = 12,
    TabPlayOn = 18,
    TabPlayOff = 19,
    TabJump = 20,
    TabFirstBar = 21,
    TabPrevMarker = 22,
    TabPrevBar = 23,
    TabNextBar = 24,
    TabNextMarker = 25,
    TabLastBar = 26,
    None = 30
};
} // namespace VKCtrlMsgType

// The note description of a control message, also kept alone in held-note lists. Fields marked
// spare have no consumer here but keep their width, order and default.
struct VKCtrlExt
{
    int32_t sampleGroup = -1;    // articulation code times string; selects the sample, matches note-offs
    int32_t spareInt1 = -1;
    int32_t note = -1;           // sounding MIDI note (open string plus fret)
    int32_t inputKey = -1;       // incoming key after transposition
    int32_t velocity = -1;       // 1..127 for sample choice and gain
    int32_t forcedVelocity = -1; // when >= 0, the MIDI-output velocity instead of velocity
    int32_t pitchOffset = 0;     // semitones of the sample relative to note
    int32_t string = -1;         // sounding string 0..8
    int32_t fret = -1;           // sounding fret 0..24
    int32_t playedString = -1;   // string as played; selects the MIDI-output channel
    int32_t playedFret = -1;     // fret as played
    bool midiOutNote = false;    // sounding and sent to MIDI output
    bool midiOutExtra = false;   // second MIDI-output flag
    bool followsBend = false;
    bool vibrato = false;
    bool spareBool2 = false;
    bool spareBool3 = false;
    bool noteFlagA = false;
    bool noteFlagA2 = false;
    float startOffset = 0.0f;    // seconds added to the voice's attack
    bool releasable = true;      // may take the 1 ms fast release
    int32_t tabBar = -1;         // target of a tablature jump
    int32_t tabBeat = -1;
    int32_t spareInt2 = 0;
    int32_t spareInt3 = 0;
    float spareFloat1 = -1.0f;
    bool spareBool1 = false;
    float spareFloat2 = 1.0f;
    float spareFloat3 = -1.0f;
    float spareFloat4 = -1.0f;
    bool noteFlagB = false;      // auditioned on the fretboard
};

// One control message. A default-constructed message is the fresh "none" message every
// producer starts from.
struct VKCtrlMsg
{
    int32_t type = VKCtrlMsgType::None;
    VKCtrlExt ext;
    bool skipControlModule = false; // produced by the control module itself; bypasses processCtrlMsg
};

static_assert (sizeof (VKCtrlExt) == 100, "VKCtrlExt layout is fixed");
static_assert (sizeof (VKCtrlMsg) == 108, "VKCtrlMsg layout is fixed");
static_assert (std::is_trivially_copyable_v<VKCtrlExt>, "VKCtrlExt is copied by value");
static_assert (std::is_trivially_copyable_v<VKCtrlMsg>, "VKCtrlMsg is copied by value");
