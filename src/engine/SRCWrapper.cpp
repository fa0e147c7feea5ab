#include "engine/SRCWrapper.h"

#include "engine/VKInstrument.h"
#include "performance/KORLocalCtrlModule.h"

SRCWrapper::SRCWrapper (int rate, VKInstrument& inst)
    : hostRate (rate > 0 ? rate : 44100), instrument (inst)
{
    engineRate = (hostRate % 48000 == 0) ? 48000 : 44100;
    instrument.setSampleRate (hostRate);
}

void SRCWrapper::processAudio (juce::AudioBuffer<float>& buffer)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    instrument.render (left, right, numSamples);

    for (int c = 2; c < numChannels; ++c)
        buffer.clear (c, 0, numSamples);

    if (instrument.controlModule != nullptr)
        instrument.controlModule->advanceSampleCounter (numSamples);
}

void SRCWrapper::processBlockBypassed (int numSamples)
{
    if (instrument.controlModule != nullptr)
        instrument.controlModule->advanceSampleCounter (numSamples);
}
