#include "amp/VKGuitarAmpModule.h"
#include "performance/KORParameterIndices.h"
#include "plugin/PluginProcessor.h"

#include "amp_bench_util.h"

namespace
{
// The whole guitar chain per model as a processor plays it: its parameter defaults applied and the
// model chosen through the parameter layer (which builds the circuit-level head and sets the pedal
// stage for the model), at 48 kHz, with denormals flushed as the processor's audio callback has
// them. "full" plays a loud signal; "tail" one that decays by 6 dB per block down to 1e-30, where
// the blocks' states sink towards the denormal range (never exact silence, so the chain keeps
// running instead of resting).
void benchChain (benchmark::State& state, int model, bool tail)
{
    ampbench::ensureHome();
    const juce::ScopedNoDenormals noDenormals;
    auto processor = GrwHeadless::createProcessor (ampbench::sampleRate, ampbench::blockSize);
    processor->getParameters().setParameter (ampTypeParameter, (float) model);
    auto& chain = processor->getAmpModule();
    if (chain.getCurrentModelIndex() != model || ! chain.isModelReady (model))
    {
        state.SkipWithError ("the model did not get ready");
        return;
    }

    const auto source = ampbench::testSignal (ampbench::blockSize, 0.8f);
    std::vector<float> left (source.size()), right (source.size());
    float* ch[] = { left.data(), right.data() };
    const auto refill = [&] (float gain)
    {
        for (size_t i = 0; i < source.size(); ++i)
            left[i] = right[i] = source[i] * gain;
    };

    // Past the model switch, the channel fades and the start-up ramps.
    for (int block = 0; block < 200; ++block)
    {
        refill (1.0f);
        chain.process (ampbench::blockSize, ch);
    }

    float level = 1.0e-3f;
    for (auto _ : state)
    {
        if (tail)
            level = std::max (level * 0.5f, 1.0e-30f);
        refill (tail ? level : 1.0f);
        chain.process (ampbench::blockSize, ch);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * ampbench::blockSize / ampbench::sampleRate,
                                                benchmark::Counter::kIsRate);
}

// Registered at load time, before the chain's own name table is sure to exist.
const bool chainBenchmarksRegistered = []
{
    const char* const models[] = { "57_Tweed", "65_Twang", "Jazz_120", "Lead_800", "Metal_Treble", "Mesa_Double" };
    for (int model = 0; model < 6; ++model)
        for (const bool tail : { false, true })
        {
            const std::string name = std::string ("BM_AmpChain/") + models[model] + (tail ? "/tail" : "/full");
            benchmark::RegisterBenchmark (name.c_str(), [model, tail] (benchmark::State& s) { benchChain (s, model, tail); });
        }
    return true;
}();
} // namespace
