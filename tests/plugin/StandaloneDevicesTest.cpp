// The Standalone plays through the framework's audio devices, as built into every program here.

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

// JACK is offered beside ALSA: on a machine whose sound goes through a JACK server (or PipeWire's
// JACK), ALSA alone finds no device that plays.
TEST (StandaloneDevices, JackIsOfferedBesideAlsa)
{
    juce::AudioDeviceManager devices;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    devices.createAudioDeviceTypes (types);
    juce::StringArray names;
    for (auto* type : types)
        names.add (type->getTypeName());
    EXPECT_EQ (names, juce::StringArray ({ "ALSA", "JACK" }));
}
