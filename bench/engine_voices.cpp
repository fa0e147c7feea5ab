// Voices rendered by the instrument at a 48 kHz engine rate, as a real-time factor: seconds of
// audio rendered per second of CPU time, for a given number of sounding voices.
#include "engine_bench_util.h"

#include "engine/VKInstrument.h"
#include "engine/VKSamplePool.h"

#include <benchmark/benchmark.h>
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
} // namespace

BENCHMARK (BM_InstrumentVoices)->Arg (1)->Arg (16)->Arg (64)->Arg (256)->Unit (benchmark::kMicrosecond);
