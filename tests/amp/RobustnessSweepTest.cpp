// Every DSP block driven with silence, +-100000 and random input: the output must stay finite, and
// be the same bit for bit whichever instruction set the amp's kernels are held to. Register a new
// block with one line in blocks() below.

#include "KernelForms.h"
#include "amp/DspFilter.h"
#include "amp/MixableChannel.h"
#include "amp/VKGuitarAmpModule.h"
#include "amp/SwitchableNodes.h"
#include "amp/VKAmpFilter.h"
#include "amp/VKBuffer.h"
#include "amp/VKCrossFade.h"
#include "amp/VKOverDriver.h"
#include "amp/VKRBJBiquad.h"
#include "amp/models/VKGuitarAmpHeads.h"
#include "effects/VKCompressorV1.h"
#include "effects/VKDelayV1.h"
#include "effects/VKEQV1.h"
#include "effects/VKReverbV1.h"
#include "effects/VolumeControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace
{
// Processes a stereo block in place.
using Block = std::function<void (int, float* const*)>;

// Each call of make builds a fresh object, so every input kind in driveWithEveryInput starts from
// a clean state and not from what the previous input left behind.
struct SweepEntry
{
    // Used as the test's parameter name and, with "sweep " in front, as the digest key, so it must
    // be unique and a valid gtest name.
    const char* name;
    std::function<Block()> make;
};

// An AmpProcessor, set to 48 kHz, owned by the returned block.
template <typename T, typename... Args>
std::function<Block()> amp (Args... args)
{
    // The arguments are captured by value, so the factory can build again for every input kind.
    return [=] {
        // A shared_ptr lets the copyable std::function carry the processor, which lives as long as
        // the last copy of the block.
        std::shared_ptr<AmpProcessor> p = std::make_shared<T> (args...);
        // The rate is set before the first process call.
        p->setSampleRate (48000.0f);
        return Block ([p] (int n, float* const* ch) { p->process (n, ch); });
    };
}

// Any other object: built and driven by the given lambdas.
template <typename T>
std::function<Block()> obj (std::function<std::shared_ptr<T>()> build, std::function<void (T&, int, float* const*)> run)
{
    // build runs on every call, so each input kind gets a new object; run is copied into the
    // block.
    return [=] {
        auto p = build();
        return Block ([p, run] (int n, float* const* ch) { run (*p, n, ch); });
    };
}

struct FilterBlock : VKAmpFilter
{
    // Any kind other than lowPass or highPass gets the band pass.
    FilterBlock (int kind)
    {
        if (kind == lowPass) createLPF (44100.0f, 2000.0f, 0.0f, 6);
        else if (kind == highPass) createHPF (44100.0f, 200.0f, 0.0f, 4);
        else createBPF (44100.0f, 200.0f, 3000.0f, 6);
    }
};

struct ShelfBlock : VKAmpFilter
{
    ShelfBlock() : VKAmpFilter (highShelf, 3000.0f, 1.0f, 12.0f) {}
};

struct MultiBandBlock : MultiBandDist
{
    // Members, so the addresses handed over below stay valid while the block processes.
    CMModelARSmooth low { -6.0f, 0.12f, 1.2f, 3000.0f }, high { -6.0f, 0.15f, 1.5f, 9000.0f };
    MultiBandBlock()
    {
        // The two bands meet at 750 Hz, so together they cover 20 Hz to 20 kHz.
        addBandCompressor (&low, 20.0f, 750.0f);
        addBandCompressor (&high, 750.0f, 20000.0f);
    }
};

struct OversampledClipper : AmpProcessor
{
    // Declared before os, because os takes its address when it is built and members are built in
    // declaration order.
    RovelModel model { 1.0f };
    VKOverSamplingProcessor os { &model };
    OversampledClipper() { addSubProcessor (&os); }
};

struct SwitchingBlock : SwitchableAmpProcessor
{
    CMHKModel clip { -9.0f };
    // The clipper is added as a sub processor and the switch is enabled, so the sweep drives the
    // enabled path.
    SwitchingBlock() { addSubProcessor (&clip); setEnabled (true); }
};

struct SelectorBlock : AmpProcessor
{
    CMModel a { -9.0f };
    ANModel b;
    // Built after a and b, which it points at, so both exist by then.
    SwitchableNodes sel { { &a, &b } };
    int blocks = 0;
    // Selecting node 0 and then node 1 leaves a change of node under way when processing starts.
    SelectorBlock() { addSubProcessor (&sel); sel.selectNode (0); sel.selectNode (1); }
    // Forwarded only to sel, which holds both models.
    void setSampleRate (float r) override { sel.setSampleRate (r); }
};

struct MasterBlock : MasterControl
{
    MasterBlock() : MasterControl ({ 0, -18, 5, 0, 10, 9 }, 10.0f) { setExtraGain (3.0f); }
};

struct VolumeBlock : VolumeControl
{
    RovelModel model { 0.5f };
    // A single band spanning 20 Hz to 20 kHz feeds the model; the multiband is then added as a sub
    // processor.
    VolumeBlock() { multiBand.addBandCompressor (&model, 20.0f, 20000.0f); addSubProcessor (&multiBand); }
};

struct MixerBlock : MixableChannel, Panning, MixableChannelInversion
{
    // On, panned 30 to the left and inverted, so both the pan ramp and the polarity ramp run.
    MixerBlock() { setOn (true); setPan (-30.0f); setInverted (true); }
    // The mono path is left empty because the sweep drives only stereo.
    void doProcess (int n, float* x) override { (void) n; (void) x; }
    void doProcess (int n, float* const* ch) override { applyPan (n, ch); applySign (n, ch); }
    // Each of the three bases ramps at its own rate, so each needs the rate.
    void setSampleRate (float r) override { MixableChannel::setSampleRate (r); setPanSampleRate (r); setInversionSampleRate (r); }
    void process (int n, float* const* io) override
    {
        // preprocess copies the input into the channel's own buffers; io is then cleared, so
        // process writes only the channel's share onto silence.
        preprocess (n, io);
        for (int c = 0; c < 2; ++c)
            std::fill (io[c], io[c] + n, 0.0f);
        MixableChannel::process (n, io);
    }
};

// A mixer channel as the amp module runs it: filled from the input, then added into silence.
template <typename Channel>
struct ChannelBlock : AmpProcessor
{
    template <typename... Args>
    explicit ChannelBlock (Args&&... args) : channel (std::forward<Args> (args)...)
    {
        channel.setOn (true);
        // if constexpr lets channels without inversion compile; those that have it run with it on.
        if constexpr (std::is_base_of_v<MixableChannelInversion, Channel>)
            channel.setInverted (true);
    }
    void setSampleRate (float r) override { channel.setSampleRate (r); }
    void process (int n, float* const* io) override
    {
        channel.preprocess (n, io);
        for (int c = 0; c < 2; ++c)
            std::fill (io[c], io[c] + n, 0.0f);
        channel.process (n, io);
    }
    Channel channel;
};

// Built before the channel that loads through it.
struct LoaderThread
{
    // As the first base, the queue is built before the ChannelBlock base that takes a reference to
    // it, because bases are built in declaration order.
    juce::dsp::ConvolutionMessageQueue queue;
};

struct MicBlock : LoaderThread, ChannelBlock<VKMicCab>
{
    MicBlock() : ChannelBlock<VKMicCab> (5, 6, queue) { channel.setPan (40.0f); }
};

struct RoomBlock : LoaderThread, ChannelBlock<VKRoomEffect>
{
    RoomBlock() : ChannelBlock<VKRoomEffect> (queue) {}
};

struct DIBlock : ChannelBlock<VKDI>
{
    DIBlock() { channel.setDelayMs (3.0f); }
};

// The whole chain with every channel playing and the model switched while it runs.
struct ChainBlock : VKGuitarAmpModule
{
    explicit ChainBlock (int model) : VKGuitarAmpModule (nullptr, nullptr)
    {
        setEnabled (true);
        // Mic 1, room and DI are all switched on, so every channel path mixes into the output.
        for (auto* ch : { getMic (1), getRoom(), getDI() })
            ch->setOn (true);
        selectModel (model);
        amp57.gain.setValue (12.0f);
        twin.volume.setValue (10.0f);
    }
    void process (int n, float* const* ch) override
    {
        VKGuitarAmpModule::process (n, ch);
        // Only the sixth call switches, so each fresh chain changes model once mid-stream. For
        // ChainBlock (0) the switch from model 0 to model 1 comes after 512 + 1 + 100 + 512 + 333
        // + 512 = 1970 samples, and the 7-sample block is the first one on the new model.
        if (++blocks == 6)
            selectModel ((getCurrentModelIndex() + 1) % 6);
    }
    int blocks = 0;
};

// Heads and pedals with their drive knobs up and every switch on.
struct JC120Block : VKGuitarAmpJC120
{
    JC120Block() { setDistortion (10.0f); chorusSwitch.setEnabled (true); chorus.setModDepth (0.3f); setBright (true); }
};

struct JCM800Block : VKGuitarAmpJCM800
{
    JCM800Block() { preamp.setValue (10.0f); bass.setValue (10.0f); postEQSwitch.setEnabled (true); }
};

struct TripleBlock : VKGuitarAmpTriple
{
    TripleBlock (int channel, int mode)
    {
        // The mode sits at index 1 + 7 * channel. The loop raises every index from 2 upward except
        // those where (k - 1) % 7 is 0, so the mode indices 1, 8, 15 and so on keep their value.
        // For channel 1 the mode is at index 8, and k = 8 is skipped.
        setParam (TripleChannel, (float) channel);
        setParam (1 + 7 * channel, (float) mode);
        for (int k = 2; k < numParamIndices; ++k)
            if ((k - 1) % 7 != 0)
                setParam (k, 10.0f);
    }
};

struct PedalBlock : VKGuitarPedalModule
{
    explicit PedalBlock (int type)
    {
        setPedalType (type);
        setEnabled (true);
        // Both drive knobs are raised whichever type is chosen.
        champ.drive.setValue (10.0f);
        bossHM2.dist.setValue (10.0f);
    }
};

// The delay as the rack runs it: the wet return added to the signal.
void runDelay (VKDelayV1& d, int n, float* const* ch)
{
    // Sized to 512, the longest block in sweepBlockLengths, and reused across calls on the same
    // thread.
    static thread_local std::vector<float> wl (512), wr (512), sl (512), sr (512);
    float* wet[2] = { wl.data(), wr.data() };
    float* send[2] = { sl.data(), sr.data() };
    // render fills both wet and send; only wet is used here.
    d.render (ch, 2, n, wet, send);
    // The wet return is added onto the dry signal in place.
    for (int i = 0; i < n; ++i)
    {
        ch[0][i] += wl[(size_t) i];
        ch[1][i] += wr[(size_t) i];
    }
}

std::shared_ptr<VKDelayV1> makeDelay()
{
    auto d = std::make_shared<VKDelayV1>();
    d->setSampleRate (48000.0f);
    d->updateBPM (133.0, 4);
    d->setSendLevel (6.0f);
    // Six taps, with 1 to 6 slaps, feedback at 95 and the low cut on even taps only, all active
    // and enabled.
    for (int t = 0; t < 6; ++t)
    {
        d->setTapSlaps (t, 1 + t);
        d->setTapFeedback (t, 95.0f);
        d->setTapLowCutEnabled (t, t % 2 == 0);
        d->setTapHighCutEnabled (t, true);
        d->setTapActivated (t, true);
        d->setTapEnabled (t, true);
    }
    return d;
}

std::shared_ptr<VKEQV1> makeEqualiser()
{
    auto e = std::make_shared<VKEQV1>();
    e->setSampleRate (48000.0f);
    e->eqOn = true;
    // Filter types cycle through 0 to 4. The frequency is 40 * (b + 1)^2, from 40 Hz for b = 0 up
    // to 2560 Hz for b = 7, each band with Q 10 and gain 18.
    for (int b = 0; b < 8; ++b)
    {
        e->setParam (b, FilterType, (float) (b % 5));
        e->setParam (b, Freq, 40.0f * (float) (b + 1) * (float) (b + 1));
        e->setParam (b, Q, 10.0f);
        e->setParam (b, Gain, 18.0f);
        e->setParam (b, Activated, 1.0f);
        e->setParam (b, Enabled, 1.0f);
    }
    e->setMakeupGain (18.0f);
    return e;
}

const std::vector<SweepEntry>& blocks()
{
    using Smoothed = Dsp::SmoothedFilterDesign<Dsp::Butterworth::Design::LowPass<6>, 2, Dsp::DirectFormII>;

    // Built once on the first call; the instantiation below reads it for the range and the names,
    // and the test reads it by index.
    static const std::vector<SweepEntry> table = {
        { "VKAmpGain", amp<VKAmpGain>() },
        { "VKCompressorV1", obj<VKCompressorV1> ([] { auto c = std::make_shared<VKCompressorV1>(); c->setSampleRate (48000.0f); c->setRMSDetection (true);
                                                      c->setAutoRelease (true); c->setAutoGain (true); c->historyEnabled = true; return c; },
                                                 [] (VKCompressorV1& c, int n, float* const* ch) { c.processChunk (ch, 2, n); }) },
        { "VKEQV1", obj<VKEQV1> (makeEqualiser, [] (VKEQV1& e, int n, float* const* ch) { e.processBlock (ch, 2, n); }) },
        { "VKDelayV1", obj<VKDelayV1> (makeDelay, runDelay) },
        { "VKReverbV1", obj<VKReverbV1> ([] { auto r = std::make_shared<VKReverbV1>(); r->setSampleRate (48000.0f); r->setEnabled (true);
                                              r->setSendLevel (6.0f); r->setVolumeGain (6.0f); r->setBassEnabled (true); r->setBassGain (12.0f); return r; },
                                         [] (VKReverbV1& r, int n, float* const* ch) { r.process (ch, ch, 2, n); }) },
        { "MasterControl", amp<MasterBlock>() },
        { "VKAmpFilterLowPass", amp<FilterBlock> ((int) VKAmpFilter::lowPass) },
        { "VKAmpFilterHighPass", amp<FilterBlock> ((int) VKAmpFilter::highPass) },
        { "VKAmpFilterBandPass", amp<FilterBlock> ((int) VKAmpFilter::bandPass) },
        { "VKAmpFilterHighShelf", amp<ShelfBlock>() },
        { "CMModel", amp<CMModel> (-9.0f, 0.0f) },
        { "CMModelARSmooth", amp<CMModelARSmooth> (-3.0f, 0.1f, 0.2f, 15000.0f, false, 0.0f) },
        { "CMHKModel", amp<CMHKModel> (-15.0f) },
        { "CMHKModelARSmooth", amp<CMHKModelARSmooth> (-18.0f, 0.01f, 0.1f, true, 3000.0f) },
        { "RovelModel", amp<RovelModel> (1.0f) },
        { "ANModel", amp<ANModel>() },
        { "MultiBandDist", amp<MultiBandBlock>() },
        { "VolumeControl", amp<VolumeBlock>() },
        { "VKOverSamplingProcessor", amp<OversampledClipper>() },
        { "SwitchableAmpProcessor", amp<SwitchingBlock>() },
        { "SwitchableNodes", amp<SelectorBlock>() },
        { "MixableChannel", amp<MixerBlock>() },
        { "BiquadFilterPeak", obj<BiquadFilter> ([] { auto f = std::make_shared<BiquadFilter> (2); f->prepare (RBJPeak, 48000.0f, 1000.0f, 4.0f, 18.0f); return f; },
                                                 [] (BiquadFilter& f, int n, float* const* ch) { f.process (n, ch); }) },
        { "SmoothedRBJBiquadStereo", obj<SmoothedRBJBiquadStereo> ([] { auto f = std::make_shared<SmoothedRBJBiquadStereo>(); f->setTargets (0.2, 0.4, 0.2, -0.5, 0.3, 1.0f); return f; },
                                                                   [] (SmoothedRBJBiquadStereo& f, int n, float* const* ch) { f.process (n, ch); }) },
        { "SmoothedButterworth", obj<Smoothed> ([] { auto f = std::make_shared<Smoothed>(); auto p = f->getDefaultParams(); p[0] = 48000; p[1] = 6; p[2] = 500; f->applyParams (p); p[2] = 8000; p[3] = 8; f->applyParams (p); return f; },
                                                [] (Smoothed& f, int n, float* const* ch) { f.process (n, ch); }) },
        { "VKCrossFade", obj<VKCrossFade> ([] { auto f = std::make_shared<VKCrossFade> (0.1f, Decibel); f->setSampleRate (48000.0f); f->start(); return f; },
                                           [] (VKCrossFade& f, int n, float* const* ch) { std::vector<float> l (ch[0], ch[0] + n), r (ch[1], ch[1] + n); float* in[] = { l.data(), r.data() }; if (f.isRunning()) f.process (n, in, ch); }) },
        { "VKGuitarAmp57D", amp<VKGuitarAmp57D>() },
        { "VKGuitarAmpTwinReverb", amp<VKGuitarAmpTwinReverb>() },
        { "VKGuitarAmpJC120", amp<JC120Block>() },
        { "VKGuitarAmpJCM800", amp<JCM800Block>() },
        { "VKGuitarAmpTripleCh1Pushed", amp<TripleBlock> (0, 0) },
        { "VKGuitarAmpTripleCh1Clean", amp<TripleBlock> (0, 1) },
        { "VKGuitarAmpTripleCh2Mod", amp<TripleBlock> (1, 0) },
        { "VKGuitarAmpTripleCh2Vin", amp<TripleBlock> (1, 1) },
        { "VKGuitarAmpTripleCh2Raw", amp<TripleBlock> (1, 2) },
        { "VKGuitarAmpTripleCh3Mod", amp<TripleBlock> (2, 0) },
        { "VKGuitarAmpTripleCh3Vin", amp<TripleBlock> (2, 1) },
        { "VKGuitarAmpTripleCh3Raw", amp<TripleBlock> (2, 2) },
        { "PedalDeluxe5E3", amp<PedalBlock> (0) },
        { "PedalChamp", amp<PedalBlock> (1) },
        { "PedalTS808", amp<PedalBlock> (2) },
        { "PedalBossHM2", amp<PedalBlock> (3) },
        { "VKMicCab", amp<MicBlock>() },
        { "VKRoomEffect", amp<RoomBlock>() },
        { "VKDI", amp<DIBlock>() },
        { "VKGuitarAmpModule57To65", amp<ChainBlock> (0) },
        { "VKGuitarAmpModule65To120", amp<ChainBlock> (1) },
        { "CircularBufferStereo", obj<CircularBufferStereo> ([] { auto d = std::make_shared<CircularBufferStereo> (0.005f); d->changeSampleRate (48000.0f); return d; },
                                                             [] (CircularBufferStereo& d, int n, float* const* ch) { d.process (n, ch); }) },
    };
    return table;
}

enum class Input { silence, plusHuge, minusHuge, alternatingHuge, random };

// One generator serves both channels and every block, so left and right get different random
// samples, drawn from -1 to 1.
void fill (Input kind, float* x, int n, std::mt19937& rng)
{
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
    {
        switch (kind)
        {
            case Input::silence: x[i] = 0.0f; break;
            case Input::plusHuge: x[i] = 100000.0f; break;
            case Input::minusHuge: x[i] = -100000.0f; break;
            // Alternates sign each sample, driving the largest possible step from one sample to
            // the next.
            case Input::alternatingHuge: x[i] = (i % 2 == 0) ? 100000.0f : -100000.0f; break;
            case Input::random: x[i] = dist (rng); break;
        }
    }
}

// The parameter is an index into blocks().
class RobustnessSweep : public testing::TestWithParam<size_t> {};

// Silence, constant +100000, constant -100000, alternating +-100000 and random input, in that
// order.
const Input everyInput[] = { Input::silence, Input::plusHuge, Input::minusHuge, Input::alternatingHuge, Input::random };
// Block lengths vary, including 1 and the 512 maximum.
const int sweepBlockLengths[] = { 512, 1, 100, 512, 333, 512, 7, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512 };

// Drives a fresh block with each kind of input, in blocks of the lengths above; `look` sees each
// block's output.
template <typename Look>
void driveWithEveryInput (const SweepEntry& entry, Look&& look)
{
    // The fixed seed gives the same random input, and so the same digest, in every run; the record
    // and compare runs depend on that.
    std::mt19937 rng (1234);
    for (auto kind : everyInput)
    {
        auto block = entry.make();
        // Only the first n samples of each buffer are filled and passed on.
        std::vector<float> l (512), r (512);
        float* ch[] = { l.data(), r.data() };
        for (int n : sweepBlockLengths)
        {
            fill (kind, l.data(), n, rng);
            fill (kind, r.data(), n, rng);
            // The block processes in place, so l and r hold its output afterwards.
            block (n, ch);
            look (kind, l.data(), r.data(), n);
        }
    }
}

// Every block, whole heads and chains among them, stays finite whatever it is fed, and gives the
// same samples in every kernel form (KernelForms.h).
TEST_P (RobustnessSweep, OutputStaysFiniteAndTheSameInEveryKernelForm)
{
    // GetParam is an index into the table from Range below.
    const auto& entry = blocks()[GetParam()];
    std::string firstNonFinite;
    std::vector<float> out;
    driveWithEveryInput (entry, [&] (Input kind, const float* l, const float* r, int n) {
        // Only the first non-finite sample is kept; once one is found, later blocks are no longer
        // scanned.
        for (int i = 0; i < n && firstNonFinite.empty(); ++i)
            if (! (std::isfinite (l[i]) && std::isfinite (r[i])))
                firstNonFinite = "input " + std::to_string ((int) kind) + " sample " + std::to_string (i);
        // Every block's left output and then its right output are appended, for all kinds in
        // order, so the digest covers the whole sweep.
        out.insert (out.end(), l, l + n);
        out.insert (out.end(), r, r + n);
    });
    EXPECT_EQ (firstNonFinite, "") << entry.name;
    // The "sweep " prefix keeps these keys apart from those of the other kernel tests in the
    // shared digest file.
    kernelforms::sameInEveryForm (std::string ("sweep ") + entry.name, out);
}

// One test per table entry, named after the entry.
INSTANTIATE_TEST_SUITE_P (AllBlocks, RobustnessSweep, testing::Range<size_t> (0, blocks().size()),
                          [] (const testing::TestParamInfo<size_t>& info) { return std::string (blocks()[info.param].name); });
} // namespace
