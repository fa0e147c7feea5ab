#pragma once

#include "engine/VKInstrument.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace enginebench
{
constexpr int engineRate = 48000;
constexpr int blockFrames = 512;
constexpr int groupCode = 5;

// A decaying tone of the given length, the material every voice benchmark plays.
inline std::vector<float> wave (int frames)
{
    std::vector<float> v ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        v[(size_t) i] = 0.1f * (float) std::sin (0.05 * i) * (float) std::exp (-i / 200000.0);
    return v;
}

// Cuts every voice and starts count notes of the group, each a few semitones off its sample so
// that the interpolating read is measured.
inline void startVoices (VKInstrument& instrument, int count)
{
    instrument.getAudioModule().cutAll();
    for (int i = 0; i < count; ++i)
    {
        VKCtrlMsg msg;
        msg.type = VKCtrlMsgType::NoteOn;
        msg.ext.sampleGroup = groupCode;
        msg.ext.note = 20 + i % 100;
        msg.ext.velocity = 100;
        msg.ext.pitchOffset = i % 7 - 3;
        instrument.getAudioModule().configVoices (msg);
    }
}

// Renders stereo blocks for the benchmark's iterations, restarting the notes whenever some ended,
// and reports audio seconds per CPU second.
inline void renderVoices (benchmark::State& state, VKInstrument& instrument, int voices)
{
    instrument.setSampleRate (engineRate);
    instrument.velocityLayers = { 95, 63, 31 };
    startVoices (instrument, voices);

    std::vector<float> left (blockFrames), right (blockFrames);
    float* channels[2] = { left.data(), right.data() };
    int64_t frames = 0;

    for (auto _ : state)
    {
        instrument.processAudio (channels, 2, blockFrames);
        benchmark::DoNotOptimize (left.data());
        frames += blockFrames;

        if (instrument.activeVoiceCount < voices)
        {
            state.PauseTiming();
            startVoices (instrument, voices);
            state.ResumeTiming();
        }
    }

    state.counters["voices"] = voices;
    // The time unit is the process's CPU clock.
    state.counters["realtime_factor"] = benchmark::Counter ((double) frames / engineRate, benchmark::Counter::kIsRate);
    state.counters["voice_seconds_per_second"] =
        benchmark::Counter ((double) frames * voices / engineRate, benchmark::Counter::kIsRate);
}
} // namespace enginebench
