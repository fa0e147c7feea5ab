#pragma once

#include <cstdint>
#include <type_traits>

// One MIDI message with its time stamp, copied by value between threads and engine objects.
// The defaults describe an event made inside the plug-in by the GUI.
struct VKMidiEvent
{
    int32_t byteCount = 3;      // 2 or 3
    uint8_t status = 0;         // channel bits cleared: 0x80, 0x90, 0xB0, ...
    uint8_t channel = 0;        // 0..15; 0 for events made inside the plug-in
    uint8_t data1 = 0;          // note or controller number
    uint8_t data2 = 0;          // velocity or value; meaningless when byteCount is 2
    int32_t frame = -1;         // frame within the block; -1 for GUI events, which never fire in the instrument
    bool fromHost = false;      // built from the host's MIDI buffer
    bool spareFlag = false;
    int32_t spareTag = -1;
};

static_assert (sizeof (VKMidiEvent) == 20, "VKMidiEvent layout is fixed");
static_assert (std::is_trivially_copyable_v<VKMidiEvent>, "VKMidiEvent is copied by value across threads");
