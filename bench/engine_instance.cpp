// Whole plug-in instances with the demo library: construction to ready, a second instance, the
// resident memory they hold, and a dense 64-voice render with the disk-streaming thread.
#include "plugin/Headless.h"
#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "engine/VKSamplePool.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>

#include "support/SharedTables.h"
#include "performance/KORParameterIndices.h"

namespace
{
// Resident set of this process in MiB.
double residentMiB()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double) resident * (double) ::sysconf (_SC_PAGESIZE) / 1048576.0;
}

// A product home whose sample folder is the demo library built next to the tests.
struct DemoHome
{
    DemoHome()
    {
       #ifdef GRW_DEMO_LIBRARY_DIR
        ok = home.isValid() && juce::File (GRW_DEMO_LIBRARY_DIR).getChildFile ("GRWBg_DBConfig.cf").existsAsFile();
        if (ok)
            VKProperty::setKey ("inst", "GRW", "InstDir", GRW_DEMO_LIBRARY_DIR);
       #endif
        // The amp's valve tables as a product that has run before has them: computed once.
        shareTriodeTables (juce::File (LocalAppInfo::getInstance().getTableCachePath()));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    GrwHeadless::ScopedTemporaryHome home;
    bool ok = false;
};

double secondsSince (std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
}

// CPU time of every thread of the process: on a busy machine a steadier measure of the work
// than the time on the clock.
double processCpuSeconds()
{
    timespec t {};
    ::clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// Construction of one instance until its database is loaded; with Arg 1 a first instance holds
// the database already, as when a second track gets the instrument.
void BM_InstanceReady (benchmark::State& state)
{
    const DemoHome demo;
    if (! demo.ok)
    {
        state.SkipWithError ("the demo library is missing");
        return;
    }
    const bool second = state.range (0) != 0;
    std::unique_ptr<GrwAudioProcessor> first;
    if (second)
        GrwHeadless::waitUntilLoaded (*(first = std::make_unique<GrwAudioProcessor>()));

    const double before = residentMiB();
    double loaded = 0.0, ready = 0.0, cpu = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = processCpuSeconds();
        auto processor = std::make_unique<GrwAudioProcessor>();
        GrwHeadless::waitUntilLoaded (*processor);
        state.SetIterationTime (secondsSince (t0));
        cpu += processCpuSeconds() - cpu0;
        if (processor->getLoadStatus() != "Success")
        {
            state.SkipWithError ("the demo library did not load");
            return;
        }
        ready = residentMiB();
        processor.reset();
        // The most any iteration held: the first one, before the allocator keeps freed pages.
        loaded = std::max (loaded, ready - before);
    }
    state.counters["rss_held_MiB"] = loaded;
    state.counters["cpu_ms"] = 1000.0 * cpu / (double) std::max<int64_t> (1, state.iterations());
    state.counters["rss_after_MiB"] = residentMiB() - before;
}
} // namespace

BENCHMARK (BM_InstanceReady)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (8);

namespace
{
constexpr double instanceRate = 48000.0;

// Notes on every block, cycling over the strings' range; they ring on, so the voice pool stays full.
struct NoteFeeder
{
    void fill (juce::MidiBuffer& midi, int notesPerBlock)
    {
        midi.clear();
        for (int k = 0; k < notesPerBlock; ++k, ++note)
        {
            const int key = 28 + (note * 7) % 48;
            midi.addEvent (juce::MidiMessage::noteOff (1, key), k * 97);
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 110), k * 97 + 1);
        }
    }

    int note = 0;
};

// The high-gain head with the compressor, all eight equaliser bands, the delay and the reverb on.
void switchOnTheWholeChain (GrwAudioProcessor& processor)
{
    auto& params = processor.getParameters();
    params.setParameter (ampTypeParameter, 4.0f); // Metal Treble
    for (int index : { 43, 44, 56, 114, 178 })
        params.setParameter (index, 1.0f);
    for (int band = 0; band < 8; ++band)
    {
        params.setParameter (eqGainFirstParameter + band, 3.0f);
        params.setParameter (eqActivatedFirstParameter + band, 1.0f);
        params.setParameter (eqEnabledFirstParameter + band, 1.0f);
    }
}

// A whole instance rendering the demo library at 48 kHz while notes keep coming: the processor's
// callback with the control module, the configurator's hooks, the amp chain and effects, and the
// disk-streaming thread (CPU time of the whole process). "core_percent" is the share of one core
// the instance needs in real time.
void renderInstance (benchmark::State& state, bool wholeChain)
{
    const DemoHome demo;
    if (! demo.ok)
    {
        state.SkipWithError ("the demo library is missing");
        return;
    }
    constexpr int block = 512;
    auto processor = GrwHeadless::createProcessor (instanceRate, block);
    if (wholeChain)
        switchOnTheWholeChain (*processor);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    NoteFeeder notes;
    const int notesPerBlock = (int) state.range (0);
    const auto playBlock = [&]
    {
        notes.fill (midi, notesPerBlock);
        buffer.clear();
        processor->processBlock (buffer, midi);
    };
    for (int i = 0; i < 400; ++i)
        playBlock();

    int64_t frames = 0;
    double voiceFrames = 0.0;
    const double cpu0 = processCpuSeconds();
    for (auto _ : state)
    {
        playBlock();
        frames += block;
        voiceFrames += (double) block * processor->getInstrument().activeVoiceCount;
    }
    const double cpu = processCpuSeconds() - cpu0;
    state.counters["voices"] = frames > 0 ? voiceFrames / (double) frames : 0.0;
    state.counters["realtime_factor"] = benchmark::Counter ((double) frames / instanceRate, benchmark::Counter::kIsRate);
    state.counters["core_percent"] = frames > 0 ? 100.0 * cpu / ((double) frames / instanceRate) : 0.0;
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter (voiceFrames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_InstanceVoices (benchmark::State& state)
{
    renderInstance (state, false);
}

// The same with the chain the heaviest preset uses: Metal Treble and all four effects.
void BM_InstanceWholeChain (benchmark::State& state)
{
    renderInstance (state, true);
}

// The default state after one short note, in the sound mode of the third argument (0 "Stereo",
// 1 "DI"): seconds of silence offline in blocks of the first argument's size (a bounce), and live
// at 1,024 frames, as a host that keeps the track running plays it: the instance flagged realtime
// and played on an audio thread of its own in real time, while the main thread serves the
// instance's messages and timers as a host's message thread does. Live, the process's other
// threads count too: the five seconds right after the note (second argument 1), and five seconds
// once the tails have died (2: ten seconds rendered untimed first). "core_percent": process CPU
// time per second of audio; "resting": 1 when the amp chain and the effects rack both rest at the
// end.
void BM_InstanceIdle (benchmark::State& state)
{
    const DemoHome demo;
    if (! demo.ok)
    {
        state.SkipWithError ("the demo library is missing");
        return;
    }
    const int block = (int) state.range (0);
    const bool live = state.range (1) != 0;
    auto processor = GrwHeadless::createProcessor (instanceRate, block,
                                                   live ? GrwHeadless::Playback::live : GrwHeadless::Playback::offline);
    processor->getParameters().setParameter (soundModeParameter, (float) state.range (2));
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    const int seconds = live ? 5 : 30;
    const int blocks = (int) (seconds * instanceRate) / block;
    double cpu = 0.0;
    const auto play = [&]
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 40), block / 2);
        buffer.clear();
        processor->processBlock (buffer, midi);
        midi.clear();
        if (state.range (1) == 2)
            for (int b = 0; b < (int) (10 * instanceRate) / block; ++b)
            {
                buffer.clear();
                processor->processBlock (buffer, midi);
            }

        const double cpu0 = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            if (live)
                std::this_thread::sleep_until (start + std::chrono::duration<double> ((b + 1) * block / instanceRate));
        }
        cpu += processCpuSeconds() - cpu0;
    };
    for (auto _ : state)
    {
        if (! live)
        {
            play();
            continue;
        }
        auto* messages = juce::MessageManager::getInstance();
        std::thread audio ([&] {
            play();
            messages->stopDispatchLoop();
        });
        messages->runDispatchLoop();
        audio.join();
    }
    const double audioSeconds = (double) state.iterations() * blocks * block / instanceRate;
    state.counters["core_percent"] = 100.0 * cpu / audioSeconds;
    state.counters["peak_out"] = buffer.getMagnitude (0, block);
    state.counters["resting"] = processor->getAmpModule().isResting() && processor->getFxModule().isResting() ? 1.0 : 0.0;
}
} // namespace

BENCHMARK (BM_InstanceVoices)->Arg (1)->Arg (2)->Arg (4)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_InstanceWholeChain)->Arg (2)->Arg (16)->MeasureProcessCPUTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_InstanceIdle)->ArgsProduct ({ { 512 }, { 0 }, { 1, 0 } })->ArgsProduct ({ { 1024 }, { 1, 2 }, { 1, 0 } })
    ->ArgNames ({ "block", "live", "sound_mode" })->Iterations (1)->Unit (benchmark::kMillisecond);
