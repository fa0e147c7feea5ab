#pragma once

#include "base/VKCtrlMsg.h"
#include "base/VKMidiEvent.h"
#include "engine/VKClock.h"

class VKInstrument;

// Performs a control message as every sender does: through the control module (unless the module
// produced it), then MIDI output, then the voices. Audio thread.
void deliverControlMessage (VKInstrument& instrument, VKCtrlMsg& msg);
// Hands a MIDI event to the control module with a fresh message and performs what comes back.
void deliverMidiEvent (VKInstrument& instrument, VKMidiEvent& event);

// Sends one control message or MIDI event through the control module and the voice pool when
// its hit comes, then finishes. An action code of 0 or more runs the control module's delayed
// action instead.
class VKCtrlMsgDelay : public VKClock
{
public:
    explicit VKCtrlMsgDelay (VKInstrument* inst = nullptr) : instrument (inst) {}

    bool onHit() override;
    bool actsOnVoicesAtNextTick() const override { return ! running || hitDueAtNextTick(); }

    bool isControlMessage = false;
    int actionCode = -1;
    VKCtrlMsg message;
    VKMidiEvent event;
    VKInstrument* instrument = nullptr;
};

// Flips a flag when its hit comes, then finishes.
class VKStateToggle : public VKClock
{
public:
    explicit VKStateToggle (bool* flag = nullptr) : target (flag) {}

    bool onHit() override;
    bool actsOnVoicesAtNextTick() const override { return ! running || hitDueAtNextTick(); }

    bool* target = nullptr;
};

// Plays a slide as a run of notes, one fret (or MIDI note) per hit, each ending the one before.
// The hits come closer together as the slide goes on, so it accelerates like a real slide.
class VKSlideSmoother : public VKClock
{
public:
    explicit VKSlideSmoother (VKInstrument* inst = nullptr) : instrument (inst) {}

    bool onHit() override;
    bool actsOnVoicesAtNextTick() const override { return ! running || hitDueAtNextTick(); }

    int current = 0;
    int target = -1;      // -1 once finished
    int velocity = 0;
    int stepLength = 0;   // in 1/112 of a period
    int string = -1;      // -1: the slide is played as MIDI notes
    bool upward = true;
    int finalVelocity = 0;
    VKInstrument* instrument = nullptr;

private:
    void sendMessage (VKCtrlMsg& msg, bool throughControlModule);
    void sendMidi (uint8_t status, int note);
};
