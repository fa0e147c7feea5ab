/*
 * Lets the instrument render at the engine rate its WavSRC chain picks, then hands the host its
 * block at the host rate. The constructor decides once whether the two rates differ, and sets the
 * instrument's rate and its MIDI time-stamp scale. processAudio then either renders straight into
 * the host buffer, or rescales the queued events and feeds processChunk host chunks of at most
 * blockSize frames through two work buffers. processBlockBypassed keeps the control module's
 * counter moving in engine frames.
 */
#include "engine/SRCWrapper.h"

#include "engine/VKInstrument.h"
#include "performance/VKControlModule.h"

#include <cmath>

SRCWrapper::SRCWrapper (int hostRate, VKInstrument& inst)
    : chain (std::make_unique<WavSRC> (hostRate)), instrument (inst)
{
    converting = chain->getHostRate() != chain->getEngineRate();
    if (! converting)
    {
        instrument.setSampleRate (chain->getHostRate());
        instrument.timeStampScale = 1.0f;
        return;
    }

    // Engine frames per chunk exceed host frames only when the engine runs faster, so the work
    // buffers then get room for one and a half host chunks, 1537 floats for 1024 host frames.
    const size_t size = chain->getEngineRate() > chain->getHostRate() ? (size_t) blockSize * 3 / 2 + 1 : (size_t) blockSize;
    left.assign (size, 0.0f);
    right.assign (size, 0.0f);
    instrument.setSampleRate (chain->getEngineRate());
    // Host 44100 and engine 48000 give a scale of about 1.088, so an event at host frame 441 moves
    // to engine frame 480.
    instrument.timeStampScale = (float) ((double) chain->getEngineRate() / chain->getHostRate());
}

void SRCWrapper::processAudio (juce::AudioBuffer<float>& buffer)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (! converting)
    {
        if (numChannels == 1 || numChannels == 2)
            instrument.processAudio (buffer.getArrayOfWritePointers(), numChannels, numSamples);
        else if (numChannels > 2)
        {
            // A host may hand more channels than the instrument has: it plays on the first two.
            instrument.processAudio (buffer.getArrayOfWritePointers(), 2, numSamples);
            for (int c = 2; c < numChannels; ++c)
                buffer.clear (c, 0, numSamples);
        }
        return;
    }

    for (int i = 0; i < instrument.getNumMidiEvents(); ++i)
        instrument.scaleMidiEventFrame (i, instrument.timeStampScale);

    // Only mono and stereo are converted; any other layout returns with the buffer as the host
    // passed it.
    if (numChannels != 1 && numChannels != 2)
        return;

    // 2500 host frames run as chunks of 1024, 1024 and 452.
    for (int position = 0, remaining = numSamples; remaining > 0;)
    {
        const int hostFrames = remaining >= blockSize ? blockSize : remaining;
        const int engineFrames = chain->computeCounts (hostFrames, true);
        processChunk (buffer, numChannels, position, engineFrames, hostFrames);
        position += hostFrames;
        remaining -= hostFrames;
    }
}

void SRCWrapper::processChunk (juce::AudioBuffer<float>& buffer, int numChannels, int start, int engineFrames, int)
{
    float* work[2] = { left.data(), right.data() };
    instrument.processAudio (work, numChannels, engineFrames);

    const float* in[2] = { left.data(), right.data() };
    float* out[2] = { buffer.getWritePointer (0, start), numChannels > 1 ? buffer.getWritePointer (1, start) : nullptr };

    if (numChannels > 1)
    {
        const juce::ScopedNoDenormals noDenormals;
        chain->process (in, 2, engineFrames, out);
    }
    else
    {
        chain->process (in, 1, engineFrames, out);
    }
}

void SRCWrapper::processBlockBypassed (int numSamples)
{
    // Counted in engine frames, the same amount a rendered block would have advanced the counter.
    const int engineFrames = converting ? chain->computeCounts (numSamples, false) : numSamples;
    if (instrument.controlModule != nullptr)
        instrument.controlModule->advanceSampleCounter (engineFrames);
}
