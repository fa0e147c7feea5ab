/*
 * Delivers control messages and MIDI events to an instrument, and gives three clocks the work they
 * do on a hit. Every delivery ends in playMessage, which converts the message to MIDI and then
 * configures the voices from the same message. A delayed message and a flag toggle finish after
 * their one hit. A slide returns false while notes remain, after moving its next hit forward, and
 * true once its last note is sent.
 */
#include "engine/VKMessageClocks.h"

#include "engine/VKInstrument.h"
#include "performance/VKControlModule.h"

namespace
{
void playMessage (VKInstrument& instrument, VKCtrlMsg& msg)
{
    // Conversion runs before the audio module configures voices from the same message.
    instrument.convertMessageToMidi (msg);
    instrument.getAudioModule().configVoices (msg);
}
} // namespace

void deliverControlMessage (VKInstrument& instrument, VKCtrlMsg& msg)
{
    // A message flagged skipControlModule bypasses processCtrlMsg but is still played.
    if (instrument.controlModule != nullptr && ! msg.skipControlModule)
        instrument.controlModule->processCtrlMsg (msg);
    playMessage (instrument, msg);
}

void deliverMidiEvent (VKInstrument& instrument, VKMidiEvent& event)
{
    // The message starts default-constructed, so without a control module nothing from the event
    // reaches it.
    VKCtrlMsg msg;
    if (instrument.controlModule != nullptr)
        instrument.controlModule->processMidi (event, msg);
    playMessage (instrument, msg);
}

bool VKCtrlMsgDelay::onHit()
{
    if (instrument == nullptr)
        return true;

    auto* control = instrument->controlModule;
    // A non-negative action code takes precedence over both message and event, and it does nothing
    // when there is no control module.
    if (actionCode >= 0)
    {
        if (control != nullptr)
            control->delayedAction();
    }
    else if (isControlMessage)
    {
        deliverControlMessage (*instrument, message);
    }
    else
    {
        deliverMidiEvent (*instrument, event);
    }
    return true;
}

bool VKStateToggle::onHit()
{
    if (target != nullptr)
        *target = ! *target;
    return true;
}

void VKSlideSmoother::sendMessage (VKCtrlMsg& msg, bool throughControlModule)
{
    if (throughControlModule && instrument->controlModule != nullptr)
        instrument->controlModule->processCtrlMsg (msg);
    playMessage (*instrument, msg);
}

void VKSlideSmoother::sendMidi (uint8_t status, int note)
{
    VKMidiEvent e;
    e.byteCount = 3;
    e.status = status;
    e.data1 = (uint8_t) note; // wraps modulo 256
    e.data2 = (uint8_t) velocity;
    e.frame = -1;
    deliverMidiEvent (*instrument, e);
}

bool VKSlideSmoother::onHit()
{
    // last is fixed before sending, so the final note goes out with finalVelocity.
    const bool last = current == target;
    if (last)
        velocity = finalVelocity;

    if (instrument != nullptr)
    {
        // The note just passed: one below current when sliding up, one above when sliding down.
        const int previous = upward ? current - 1 : current + 1;
        if (string != -1)
        {
            VKCtrlMsg msg;
            msg.type = VKCtrlMsgType::NoteOn;
            msg.ext.string = string;
            msg.ext.fret = current;
            msg.ext.velocity = velocity;
            sendMessage (msg, true);

            if (nextHit > 0.0)
            {
                // The control module's view of the note-on stays in the message it ends.
                msg.type = VKCtrlMsgType::NoteOff;
                // The note-on's message is reused, so string and velocity carry over and only type
                // and fret change.
                msg.ext.fret = previous;
                // The note-off goes through the control module unless that module set
                // skipControlModule while it processed the note-on.
                sendMessage (msg, ! msg.skipControlModule);
            }
        }
        else
        {
            // 0x90 and 0x80 are the MIDI note-on and note-off status bytes for channel 1.
            sendMidi (0x90, current);
            if (nextHit > 0.0)
                sendMidi (0x80, previous);
        }
    }

    if (last)
    {
        // A target of -1 marks the smoother as finished.
        target = -1;
        return true;
    }

    current += upward ? 1 : -1;
    // Steps shrink by 4 per hit until they fall below 20. Starting from 40, the gaps are 36, 32,
    // 28, 24, 20 and 16, and then stay at 16.
    if (stepLength >= 20)
        stepLength -= 4;
    // stepLength counts 1/112 of a period, so a step of 16 adds about 0.143 to nextHit.
    nextHit += (double) stepLength / 112.0;
    return false;
}
