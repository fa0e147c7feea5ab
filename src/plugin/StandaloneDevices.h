#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace GrwStandalone
{
// With no audio device open, scans the device types again and makes the first one whose default
// device opens the current one: JACK first (a running server is where a JACK user plays; without
// one it opens nothing), then ALSA, then any other. When none opens, ALSA (or the first type there is) stays chosen, so
// that the settings dialog names a type instead of an empty box. An open device is left alone.
void chooseOpenableDeviceType (juce::AudioDeviceManager& devices);
} // namespace GrwStandalone
