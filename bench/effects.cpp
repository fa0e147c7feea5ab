/*
 * Each unit is set up through its setters before runStereo times it. The rack instead gets an
 * instrument, a parameter list and a module, and switches its units on through parameter indices.
 */
#include "effects/VKFxModuleV1.h"
#include "engine/VKInstrument.h"
#include "engine/VKSamplePool.h"
#include "params/KORParameterList.h"

#include "amp_bench_util.h"
#include "performance/KORParameterIndices.h"

// The effects at 48 kHz stereo, blocks of 512: each unit alone and the whole rack with every
// unit on.
namespace
{
void BM_Compressor (benchmark::State& state)
{
    VKCompressorV1 c;
    c.setSampleRate (48000.0f);
    // Arg 0 turns RMS detection, auto release and auto gain all off, and Arg 1 turns them all on.
    c.setRMSDetection (state.range (0) != 0);
    c.setAutoRelease (state.range (0) != 0);
    c.setAutoGain (state.range (0) != 0);
    ampbench::runStereo (state, [&] (float* const* ch, int n) { c.processChunk (ch, 2, n); });
}
BENCHMARK (BM_Compressor)->Arg (0)->Arg (1);

void BM_EqualiserEightBands (benchmark::State& state)
{
    VKEQV1 eq;
    eq.setSampleRate (48000.0f);
    eq.eqOn = true;
    eq.analysisEnabled = state.range (0) != 0;
    for (int b = 0; b < 8; ++b)
    {
        // b % 5 cycles the filter types 0 to 4 and then 0 to 2. The frequencies double from 50 Hz
        // up to 6400 Hz at b = 7.
        eq.setParam (b, FilterType, (float) (b % 5));
        eq.setParam (b, Freq, 50.0f * (float) (1 << b));
        eq.setParam (b, Gain, 3.0f);
        eq.setParam (b, Activated, 1.0f);
        eq.setParam (b, Enabled, 1.0f);
    }
    ampbench::runStereo (state, [&] (float* const* ch, int n) {
        // The block wraps the same channel pointers. When analysis is on, updateHistory runs
        // before processing with true and after it with false.
        juce::dsp::AudioBlock<float> block (ch, 2, (size_t) n);
        if (eq.analysisEnabled)
            eq.updateHistory (block, true);
        eq.processBlock (ch, 2, n);
        if (eq.analysisEnabled)
            eq.updateHistory (block, false);
    });
}
BENCHMARK (BM_EqualiserEightBands)->Arg (0)->Arg (1);

void BM_DelaySixTaps (benchmark::State& state)
{
    VKDelayV1 d;
    d.setSampleRate (48000.0f);
    d.updateBPM (120.0, 4);
    for (int t = 0; t < 6; ++t)
    {
        // Tap t gets t + 1 slaps, so the six taps take 1 to 6.
        d.setTapSlaps (t, t + 1);
        d.setTapLowCutEnabled (t, true);
        d.setTapHighCutEnabled (t, true);
        d.setTapActivated (t, true);
        d.setTapEnabled (t, true);
    }
    // The wet and send buffers are made once, outside the timed loop, and render writes into them
    // on every block.
    std::vector<float> wl (512), wr (512), sl (512), sr (512);
    float* wet[2] = { wl.data(), wr.data() };
    float* send[2] = { sl.data(), sr.data() };
    ampbench::runStereo (state, [&] (float* const* ch, int n) { d.render (ch, 2, n, wet, send); });
}
BENCHMARK (BM_DelaySixTaps);

void BM_Reverb (benchmark::State& state)
{
    VKReverbV1 r;
    r.setSampleRate (48000.0f);
    r.setEnabled (true);
    r.setIRType ((int) state.range (0));
    std::vector<float> ol (512), orr (512);
    float* out[2] = { ol.data(), orr.data() };
    ampbench::runStereo (state, [&] (float* const* ch, int n) { r.process (ch, out, 2, n); });
}
BENCHMARK (BM_Reverb)->Arg (0)->Arg (3); // Room, Large Hall

void BM_RackEveryUnitOn (benchmark::State& state)
{
    // Nine zeroed channel entries are handed to the instrument.
    int32_t channels[9] {};
    VKSamplePool pool;
    VKInstrument instrument (2, false, 0, &pool, nullptr, channels, 0);
    instrument.setSampleRate (48000.0f);
    KORParameterList list (nullptr, &instrument, nullptr);
    VKFxModuleV1 fx (&instrument, &list);
    // Every parameter first gets its default, so the on switches set next take effect over a known
    // state.
    for (int i = 0; i < KORParameterList::numParams; ++i)
        list.setParameter (i, list.getDefaultValue (i));
    for (int index : { fxBypassParameter, compOnOffParameter, eqOnOffParameter, delayOnOffParameter, reverbOnOffParameter })
        list.setParameter (index, 1.0f);
    // reInit runs only after the parameters are in place, and the tempo is set before timing
    // starts.
    fx.reInit (false);
    fx.updateBPM (120.0, 4);
    ampbench::runStereo (state, [&] (float* const* ch, int n) {
        juce::dsp::AudioBlock<float> block (ch, 2, (size_t) n);
        juce::dsp::ProcessContextReplacing<float> context (block);
        fx.process (context);
    });
}
BENCHMARK (BM_RackEveryUnitOn);
} // namespace
