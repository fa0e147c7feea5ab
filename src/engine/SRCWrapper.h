#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class VKInstrument;

// Runs the instrument at its engine rate and delivers the host's block. The engine rate is
// 48 kHz for hosts running at multiples of 48 kHz and 44.1 kHz otherwise; until the resampler
// lands, the instrument runs at the host rate itself.
class SRCWrapper
{
public:
    SRCWrapper (int hostRate, VKInstrument& instrument);

    int getEngineRate() const { return engineRate; }
    int getHostRate() const { return hostRate; }

    void processAudio (juce::AudioBuffer<float>& buffer);
    void processBlockBypassed (int numSamples);

private:
    int hostRate;
    int engineRate;
    VKInstrument& instrument;
};
