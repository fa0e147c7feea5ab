#pragma once

#include "../engine/EngineTestSupport.h"

#include "engine/VKAudioModule.h"
#include "engine/VKMessageClocks.h"
#include "engine/VKVoiceLog.h"
#include "params/KORParameterList.h"
#include "performance/KORLocalCtrlModule.h"

#include <algorithm>
#include <vector>

namespace guitartest
{
using Entry = VKVoiceLog::Entry;

// The guitar's control module on an instrument without samples, at 44.1 kHz and the default
// tempo (one millisecond of clock time is 44.1 frames). Every message the module hands the voices
// lands in the voice log, with its frame. Settings that would blur what a test looks at start off:
// capo logic 0, no fret sound, no automatic legato, no stroke noise, no cycle plus, and a start
// time of 50 ms, so that hammer-ons start at once.
struct GuitarRig
{
    GuitarRig()
        : instrument (2, false, 0, &pool, nullptr, midiChannels, 0), list (&services, nullptr, nullptr),
          module (&services, &instrument, &list, nullptr, true)
    {
        instrument.setSampleRate (44100.0f);
        instrument.currentDBName = enginetest::testDB;
        instrument.velocityLayers = { 95, 63, 31 };
        instrument.getAudioModule().voiceLog = &log;
        left.assign (8192, 0.0f);
        right.assign (8192, 0.0f);
        services.changes.reserve (1024);

        for (const auto& [index, value] : { std::pair { 306, 0.0f }, { 13, 0.0f }, { 295, 0.0f }, { 296, 0.0f },
                                            { 304, 0.0f }, { 307, 50.0f }, { 292, 0.0f }, { 4, 0.0f }, { 293, 0.0f },
                                            { 294, 0.0f }, { 321, 0.0f }, { 298, 0.0f } })
            set (index, value);
    }

    ~GuitarRig() { instrument.getAudioModule().voiceLog = nullptr; }

    void set (int index, float value) { list.doSetParameter (index, value); }

    void render (int frames)
    {
        for (; frames > 0; frames -= 4096)
        {
            float* channels[2] = { left.data(), right.data() };
            instrument.processAudio (channels, 2, std::min (frames, 4096));
            instrument.clearMidiEvents();
        }
    }

    void waitMs (double ms) { render ((int) (ms * 44.1) + 1); }

    // One MIDI event at the next frame.
    void midi (int status, int data1, int data2, int channel = 0, bool fromHost = false)
    {
        VKMidiEvent e;
        e.status = (uint8_t) status;
        e.channel = (uint8_t) channel;
        e.data1 = (uint8_t) data1;
        e.data2 = (uint8_t) data2;
        e.frame = 0;
        e.fromHost = fromHost;
        instrument.addMidiEvent (e);
        render (1);
    }

    void press (int key, int velocity = 100) { midi (0x90, key, velocity); }
    void release (int key, int velocity = 64) { midi (0x80, key, velocity); }
    void tap (int key, int velocity = 100)
    {
        press (key, velocity);
        release (key);
    }

    // A string-and-fret message as the fretboard, the riffer or the tab player sends it.
    void message (int type, int string, int fret, int velocity = 100)
    {
        VKCtrlMsg msg;
        msg.type = type;
        msg.ext.string = string;
        msg.ext.fret = fret;
        msg.ext.velocity = velocity;
        deliverControlMessage (instrument, msg);
    }

    // Frames rendered so far; the next event sounds here.
    int64_t now() const { return module.sampleCounter; }

    std::vector<Entry> entries (int kind) const
    {
        std::vector<Entry> out;
        for (int i = 0; i < log.size(); ++i)
            if (log[i].kind == kind)
                out.push_back (log[i]);
        return out;
    }
    std::vector<Entry> noteOns() const { return entries (VKCtrlMsgType::NoteOn); }
    // Note-ons of one sample group.
    std::vector<Entry> group (int code) const
    {
        std::vector<Entry> out;
        for (const auto& e : noteOns())
            if (e.group == code)
                out.push_back (e);
        return out;
    }
    bool changed (int index, float value) const
    {
        return std::find (services.changes.begin(), services.changes.end(), std::pair { index, value }) != services.changes.end();
    }

    int articulation() const { return list.articulationCode; }
    int position() const { return list.handPosition; }

    int32_t midiChannels[9] { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    VKSamplePool pool;
    VKInstrument instrument;
    enginetest::FakeServices services;
    KORParameterList list;
    KORLocalCtrlModule module;
    VKVoiceLog log { 4096 };
    std::vector<float> left, right;
};
} // namespace guitartest
