// Voices rendered by the instrument at a 48 kHz engine rate, as a real-time factor: seconds of
// audio rendered per second of CPU time, for a given number of sounding voices.
#include "engine_bench_util.h"

#include "engine/VKInstrument.h"
#include "engine/VKSamplePool.h"
#include "engine/VKVoice.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace enginebench;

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
    sample->holdFrames (wave (frames), 1);
    sample->wavFile.numChannels = 1;
    sample->wavFile.numFrames = (uint64_t) frames;
    sample->sampleInfo.groupID = groupCode;
    cycleGroup->samples.push_back (std::move (sample));
    group->cycleGroups.push_back (std::move (cycleGroup));
    for (int n = 0; n < 128; ++n)
        group->layerCounts[n] = 1;
    pool.addGroup (std::move (group));
}

void BM_InstrumentVoices (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    VKSamplePool pool;
    fillPool (pool);
    VKInstrument instrument (2, false, 0, &pool, nullptr, nullptr, 0);
    instrument.currentDBName = database;
    instrument.setNumPolyphony (256);
    renderVoices (state, instrument, voices);
}

// The yardstick for the two voice benchmarks: the least a voice can do, written as one tight loop
// per voice over a 512-frame chunk. The same 4-point interpolation of the same material at the
// same steps, a one-pole envelope, velocity and sample gain, summed into two channels.
void BM_ReferenceVoiceLoop (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    const auto material = wave (44100 * 30);

    struct Voice
    {
        double position, step;
        float envelope, coefficient, velocity, gain;
    };
    std::vector<Voice> running ((size_t) voices);
    for (int i = 0; i < voices; ++i)
        running[(size_t) i] = { 1.0, 44100.0 / engineRate * std::pow (2.0, (i % 7 - 3) / 12.0), 0.0f,
                                1.0f - std::exp (-1.0f / engineRate), 100.0f / 127.0f, 1.0f };

    std::vector<float> left (blockFrames), right (blockFrames);
    int64_t frames = 0;
    for (auto _ : state)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        for (auto& v : running)
        {
            // Restarted before it could run past the material.
            if (v.position > (double) material.size() - 4.0 - blockFrames * 2.0)
                v.position = 1.0;
            double position = v.position;
            float e = v.envelope;
            for (int t = 0; t < blockFrames; ++t)
            {
                const auto i = (size_t) position;
                const float* p = material.data() + i;
                const float x = VKVoice::interpolate (p[-1], p[0], p[1], p[2], (float) (position - (double) i));
                e += (0.5f - e) * v.coefficient;
                const float g = e * v.velocity * v.gain;
                left[(size_t) t] += x * g;
                right[(size_t) t] += x * g;
                position += v.step;
            }
            v.position = position;
            v.envelope = e;
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        frames += blockFrames;
    }

    state.counters["voices"] = voices;
    state.counters["realtime_factor"] = benchmark::Counter ((double) frames / engineRate, benchmark::Counter::kIsRate);
    state.counters["voice_seconds_per_second"] =
        benchmark::Counter ((double) frames * voices / engineRate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BM_InstrumentVoices)->Arg (1)->Arg (16)->Arg (64)->Arg (256)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReferenceVoiceLoop)->Arg (1)->Arg (16)->Arg (64)->Arg (256)->Unit (benchmark::kMicrosecond);
