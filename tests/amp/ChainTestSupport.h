#pragma once

#include "amp/VKAmpCabinet.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace amptest
{
// A 24-bit WAV at 44.1 kHz holding a unit impulse `delay` frames in (so the response is
// delay + 1 frames long); the convolution engine normalises it to 0.125.
inline juce::MemoryBlock diracWav (int delay, int numChannels = 1)
{
    juce::MemoryBlock block;
    {
        auto* stream = new juce::MemoryOutputStream (block, false);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 44100.0, (unsigned) numChannels, 24, {}, 0));
        juce::AudioBuffer<float> b (numChannels, delay + 1);
        b.clear();
        for (int c = 0; c < numChannels; ++c)
            b.setSample (c, delay, 1.0f);
        writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
    return block;
}

// The 56 cabinet entries with the embedded table's levels, entry e a Dirac delayed by e frames,
// and a stereo Dirac room delayed by `roomDelay`: each channel's contribution can be told apart by
// where it lands.
struct DiracResponses
{
    static constexpr int roomDelay = 60;

    DiracResponses()
    {
        const auto& embedded = CabinetResponses::cabinetTable();
        for (size_t e = 0; e < embedded.size(); ++e)
            files.push_back (diracWav ((int) e));
        for (size_t e = 0; e < embedded.size(); ++e)
            table.push_back ({ files[e].getData(), (int) files[e].getSize(), embedded[e].levelDb });
        roomFile = diracWav (roomDelay, 2);
        room = { roomFile.getData(), (int) roomFile.getSize(), 0.0f };
    }

    std::vector<juce::MemoryBlock> files;
    juce::MemoryBlock roomFile;
    ImpulseResponseTable table;
    ImpulseResponse room;
};

// Runs `n` frames of a stereo processor in chunks of at most 512.
template <typename Fn>
void inChunks (int n, float* left, float* right, Fn&& process)
{
    for (int pos = 0; pos < n; pos += 512)
    {
        float* ch[] = { left + pos, right + pos };
        process (std::min (512, n - pos), ch);
    }
}
} // namespace amptest
