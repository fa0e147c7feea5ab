/*
 * Times the chain's switching and mixing plumbing on 512-sample blocks at 48000 Hz: a
 * SwitchableNodes selector flipping between two CMHKModel nodes, a stereo CircularBufferStereo,
 * and a MixableChannel whose own processing is empty.
 */
#include "amp/MixableChannel.h"
#include "amp/SwitchableNodes.h"
#include "amp/VKBuffer.h"
#include "amp/VKOverDriver.h"

#include "amp_bench_util.h"

namespace
{
// A selector that switches back and forth, so most blocks run two alternatives and a fade.
void BM_SwitchableNodesSwitchingMono (benchmark::State& state)
{
    CMHKModel a (-9.0f), b (-3.0f);
    SwitchableNodes sel ({ &a, &b });
    sel.setSampleRate (48000.0f);
    sel.selectNode (0);
    int block = 0;
    ampbench::runMono (state, [&] (float* x, int n) {
        // The pre-increment makes blocks 20, 40, 60 and so on each flip the selection to the other
        // node.
        if (++block % 20 == 0)
            sel.selectNode (sel.getCurrent() == 0 ? 1 : 0);
        sel.process (n, x);
    });
}
BENCHMARK (BM_SwitchableNodesSwitchingMono);

void BM_CircularBufferStereo (benchmark::State& state)
{
    CircularBufferStereo d (0.005f);
    d.changeSampleRate (48000.0f);
    ampbench::runStereo (state, [&] (float* const* ch, int n) { d.process (n, ch); });
}
BENCHMARK (BM_CircularBufferStereo);

// Both overrides do nothing, so the timing covers only MixableChannel's preprocess and process.
struct Channel : MixableChannel
{
    void doProcess (int, float*) override {}
    void doProcess (int, float* const*) override {}
};

void BM_MixableChannelStereo (benchmark::State& state)
{
    Channel ch;
    ch.setSampleRate (48000.0f);
    ch.setOn (true);
    // 512 matches the block size that runStereo passes as n.
    std::vector<float> outL (512), outR (512);
    float* out[] = { outL.data(), outR.data() };
    ampbench::runStereo (state, [&] (float* const* in, int n) {
        ch.preprocess (n, in);
        ch.process (n, out);
    });
}
BENCHMARK (BM_MixableChannelStereo);
} // namespace
