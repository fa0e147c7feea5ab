// Voices rendered by the instrument at a 48 kHz engine rate, as a real-time factor: seconds of
// audio rendered per second of CPU time, for a given number of sounding voices.
#include "engine/VKInstrument.h"
#include "engine/VKSamplePool.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int engineRate = 48000;
constexpr int blockFrames = 512;
constexpr int groupCode = 5;
const juce::String database ("BenchDB");

// One group of 30-second mono notes, enough for every voice to sound for many blocks.
void fillPool (VKSamplePool& pool)
{
    auto group = std::make_unique<VKGroup>();
    group->ID = groupCode;
    group->dbName = database.toStdString();
    group->envelope.decayTime = 1.0f;
    group->envelope.releaseTime = 0.1f;
    group->envelope.fastReleaseTime = 0.05f;

    auto cycleGroup = std::make_unique<VKCycleGroup>();
    cycleGroup->lowestNote = 0;
    cycleGroup->highestNote = 127;
    cycleGroup->owner = group.get();

    auto sample = std::make_unique<VKSample>();
    const int frames = 44100 * 30;
    sample->memoryBlock.resize ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        sample->memoryBlock[(size_t) i] = 0.1f * (float) std::sin (0.05 * i) * (float) std::exp (-i / 200000.0);
    sample->wavFile.numChannels = 1;
    sample->wavFile.numFrames = (uint64_t) frames;
    sample->sampleInfo.groupID = groupCode;
    cycleGroup->samples.push_back (std::move (sample));
    group->cycleGroups.push_back (std::move (cycleGroup));
    for (int n = 0; n < 128; ++n)
        group->layerCounts[n] = 1;
    pool.addGroup (std::move (group));
}

void startVoices (VKInstrument& instrument, int count)
{
    instrument.getAudioModule().cutAll();
    for (int i = 0; i < count; ++i)
    {
        VKCtrlMsg msg;
        msg.type = VKCtrlMsgType::NoteOn;
        msg.ext.sampleGroup = groupCode;
        msg.ext.note = 20 + i % 100;
        msg.ext.velocity = 100;
        msg.ext.pitchOffset = i % 7 - 3; // fractional steps: the interpolating read
        instrument.getAudioModule().configVoices (msg);
    }
}

void BM_InstrumentVoices (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    VKSamplePool pool;
    fillPool (pool);
    VKInstrument instrument (2, false, 0, &pool, nullptr, nullptr, 0);
    instrument.setSampleRate (engineRate);
    instrument.currentDBName = database;
    instrument.velocityLayers = { 95, 63, 31 };
    instrument.setNumPolyphony (256);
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
    // Audio seconds per CPU second; the time unit is the process's CPU clock.
    state.counters["realtime_factor"] = benchmark::Counter ((double) frames / engineRate, benchmark::Counter::kIsRate);
    state.counters["voice_seconds_per_second"] =
        benchmark::Counter ((double) frames * voices / engineRate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BM_InstrumentVoices)->Arg (1)->Arg (16)->Arg (64)->Arg (256)->Unit (benchmark::kMicrosecond);
