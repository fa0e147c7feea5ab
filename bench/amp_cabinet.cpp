#include "amp/VKAmpCabinet.h"

#include "amp_bench_util.h"

// The convolution channels of the amp chain at 48 kHz in blocks of 512: one miked cabinet alone
// (mono and stereo), a whole microphone channel, and the room channel.
namespace
{
struct CabinetRig
{
    juce::dsp::ConvolutionMessageQueue queue;
};

// A mix channel switched on: preprocess() runs it into its buffers, process() adds it to the mix.
template <typename Channel>
void runChannel (benchmark::State& state, Channel& channel)
{
    channel.setSampleRate ((float) ampbench::sampleRate);
    channel.setOn (true);
    std::vector<float> ol (ampbench::blockSize), orr (ampbench::blockSize);
    float* out[] = { ol.data(), orr.data() };
    ampbench::runStereo (state, [&] (float* const* ch, int n) {
        channel.preprocess (n, ch);
        channel.process (n, out);
    });
}

void BM_Cabinet (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    CabinetRig rig;
    AmpCabinet cabinet (CabinetResponses::cabinetTable(), 5, 0, rig.queue);
    cabinet.setSampleRate ((float) ampbench::sampleRate);
    if (state.range (0) == 1)
        ampbench::runMono (state, [&] (float* x, int n) { cabinet.process (n, x); });
    else
        ampbench::runStereo (state, [&] (float* const* ch, int n) { cabinet.process (n, ch); });
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * ampbench::blockSize * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_Cabinet)->ArgName ("channels")->Arg (1)->Arg (2);

void BM_MicrophoneChannel (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    CabinetRig rig;
    VKMicCab mic (5, 0, rig.queue);
    runChannel (state, mic);
}
BENCHMARK (BM_MicrophoneChannel);

void BM_RoomChannel (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    CabinetRig rig;
    VKRoomEffect room (rig.queue);
    runChannel (state, room);
}
BENCHMARK (BM_RoomChannel);
} // namespace
