#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The on-screen keyboard's state, shared by the keyboard component and the audio callback.
class VKMidiKeyboardState : public juce::MidiKeyboardState
{
public:
    VKMidiKeyboardState() = default;
    virtual ~VKMidiKeyboardState() = default;
};
