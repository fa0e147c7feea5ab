#include "engine/VKInstrument.h"

#include <cmath>

VKInstrument::VKInstrument (int channels, bool, int bufferSize, VKSamplePool* pool, VKPluginExtAPI* api,
                            const int32_t* channelTable, int)
    : numChannels (channels), streamBufferSize (bufferSize), samplePool (pool), pluginAPI (api),
      midiChannelTable (channelTable)
{
    events.resize (maxEventsPerBlock);
    midiOutput.ensureSize (3 * 1024);
}

VKInstrument::~VKInstrument()
{
    std::puts ("~VKInstrument out");
}

void VKInstrument::setSampleRate (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
}

void VKInstrument::addMidiEvent (const VKMidiEvent& event)
{
    if (numEvents < maxEventsPerBlock)
        events[(size_t) numEvents++] = event;
}

void VKInstrument::reset()
{
    resetCount.fetch_add (1, std::memory_order_relaxed);
    for (auto& t : tones)
        t = Tone {};
}

void VKInstrument::handleEvent (const VKMidiEvent& e, int frame)
{
    const bool noteOn = e.status == 0x90 && e.byteCount == 3 && e.data2 > 0;
    const bool noteOff = (e.status == 0x80 || (e.status == 0x90 && e.data2 == 0)) && e.byteCount == 3;

    if (noteOn)
    {
        auto& t = tones[nextTone];
        nextTone = (nextTone + 1) % numTones;
        t.note = e.data1;
        t.phase = 0.0f;
        t.increment = (float) (440.0 * std::pow (2.0, (e.data1 - 69) / 12.0) / sampleRate);
        t.level = 0.25f * (float) e.data2 / 127.0f;
        t.decay = (float) std::exp (-1.0 / (1.5 * sampleRate));
        t.releasing = false;
    }
    else if (noteOff)
    {
        for (auto& t : tones)
            if (t.note == e.data1 && ! t.releasing)
            {
                t.releasing = true;
                t.decay = (float) std::exp (-1.0 / (0.08 * sampleRate));
            }
    }
    else
    {
        return;
    }

    const int channel = midiChannelTable != nullptr ? midiChannelTable[0] + 1 : 1;
    const auto status = (uint8_t) ((noteOn ? 0x90 : 0x80) | (juce::jlimit (1, 16, channel) - 1));
    const uint8_t bytes[3] = { status, (uint8_t) (e.data1 & 0x7f), (uint8_t) juce::jmin<int> (e.data2, 127) };
    midiOutput.addEvent (bytes, 3, frame);
}

void VKInstrument::render (float* left, float* right, int numFrames)
{
    for (int frame = 0; frame < numFrames; ++frame)
    {
        for (int i = 0; i < numEvents; ++i)
            if (events[(size_t) i].frame == frame)
                handleEvent (events[(size_t) i], frame);

        float sum = 0.0f;
        for (auto& t : tones)
        {
            if (t.level < 1.0e-5f)
                continue;
            sum += t.level * std::sin (juce::MathConstants<float>::twoPi * t.phase);
            t.phase += t.increment;
            t.phase -= std::floor (t.phase);
            t.level *= t.decay;
        }
        left[frame] = sum;
        if (right != nullptr)
            right[frame] = sum;
    }
}
