#pragma once

#include "engine/WavSRC.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>
#include <vector>

class VKInstrument;

// Runs the instrument at its engine rate (44.1 or 48 kHz) and delivers the host's block at the
// host's rate, rescaling the queued MIDI time stamps. When the host runs at the engine rate the
// instrument renders straight into the host buffer.
class SRCWrapper
{
public:
    static constexpr int blockSize = 1024;

    SRCWrapper (int hostRate, VKInstrument& instrument);

    int getEngineRate() const { return chain->getEngineRate(); }
    int getHostRate() const { return chain->getHostRate(); }
    bool isConverting() const { return converting; }

    void processAudio (juce::AudioBuffer<float>& buffer);
    void processBlockBypassed (int numSamples);

private:
    void processChunk (juce::AudioBuffer<float>& buffer, int numChannels, int start, int engineFrames, int hostFrames);

    std::unique_ptr<WavSRC> chain;
    VKInstrument& instrument;
    std::vector<float> left, right;
    bool converting;
};
