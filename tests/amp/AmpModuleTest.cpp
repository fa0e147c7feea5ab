#include "amp/VKAmpModule.h"
#include "amp/ChainTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
struct FixedGain : AmpProcessor
{
    explicit FixedGain (float k) : factor (k) {}
    void process (int n, float* const* ch) override
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ch[c][i] *= factor;
    }
    void reset() override { ++resets; }
    float factor;
    int resets = 0;
};

// A stage whose impulse rings on for seconds: y = x + 0.9999 y, per channel.
struct Ringing : AmpProcessor
{
    void process (int n, float* const* ch) override
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ch[c][i] = state[c] = ch[c][i] + 0.9999f * state[c];
    }
    void reset() override { state[0] = state[1] = 0.0f; }
    float state[2] {};
};

// The module's topology with probes: a first stage that doubles, a model that triples, the DI
// channel, and microphone and room channels whose Dirac responses place each contribution at
// its own delay (microphone entry e at e frames, the room at 60).
struct ProbeChain : VKAmpModule
{
    explicit ProbeChain (const amptest::DiracResponses& diracs) : VKAmpModule (nullptr)
    {
        auto ownedDI = std::make_unique<VKDI>();
        diChannel = ownedDI.get();
        di = std::move (ownedDI);
        modelSelector = std::make_unique<SwitchableNodes> (std::vector<AmpProcessor*> { &model, &otherModel });
        auto a = std::make_unique<VKMicCab> (0, 1, convolutionQueue, diracs.table);
        auto b = std::make_unique<VKMicCab> (1, 1, convolutionQueue, diracs.table);
        auto r = std::make_unique<VKRoomEffect> (convolutionQueue, diracs.room);
        micA = a.get();
        micB = b.get();
        roomChannel = r.get();
        mic1 = std::move (a);
        mic2 = std::move (b);
        room = std::move (r);
        for (AmpProcessor* child : { static_cast<AmpProcessor*> (&pedal), static_cast<AmpProcessor*> (modelSelector.get()),
                                     static_cast<AmpProcessor*> (di.get()), static_cast<AmpProcessor*> (mic1.get()),
                                     static_cast<AmpProcessor*> (mic2.get()), static_cast<AmpProcessor*> (room.get()) })
            addSubProcessor (child);
        modelSelector->selectNode (0);
        firstStage = &pedal;
    }

    void updateDB() override {}

    // Renders `input` (both sides) in 512-frame blocks; returns the left side.
    std::vector<float> render (std::vector<float> input, std::vector<float>* rightOut = nullptr)
    {
        std::vector<float> right (input);
        amptest::inChunks ((int) input.size(), input.data(), right.data(), [this] (int n, float* const* ch) { process (n, ch); });
        if (rightOut != nullptr)
            *rightOut = right;
        return input;
    }

    // Every channel at unity volume and past its fades and ramps, the DI without delay.
    void settleChannels()
    {
        std::vector<float> silence (512, 0.0f), scratchL (512), scratchR (512);
        const float* in[] = { silence.data(), silence.data() };
        float* out[] = { scratchL.data(), scratchR.data() };
        for (auto* ch : { mic1.get(), mic2.get(), room.get(), di.get() })
        {
            ch->adjustVolume (1.0f);
            ch->setSampleRate (44100.0f);
            for (int block = 0; block < 12; ++block)
            {
                ch->preprocess (512, in);
                ch->process (512, out);
            }
        }
        diChannel->setDelayMs (0.0f);
    }

    // The first stage rings on after each sound (see Ringing).
    void ringFirst() { firstStage = &ringing; }

    FixedGain pedal { 2.0f }, model { 3.0f }, otherModel { 5.0f };
    Ringing ringing;
    VKDI* diChannel;
    VKMicCab* micA;
    VKMicCab* micB;
    VKRoomEffect* roomChannel;
};

struct AmpModuleFixture : testing::Test
{
    amptest::DiracResponses diracs;
};

using AmpModule = AmpModuleFixture;

std::vector<float> noise (int n, unsigned seed = 7)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = d (rng);
    return x;
}

TEST_F (AmpModule, SwitchedOffPassesItsInputAtTheDirectRoadsLevel)
{
    ProbeChain chain (diracs);
    chain.metering = true;
    for (auto* ch : { chain.getMic (1), chain.getRoom(), chain.getDI() })
        ch->setOn (true);

    const auto x = noise (5000);
    std::vector<float> right;
    const auto left = chain.render (x, &right);
    auto direct = x;
    juce::FloatVectorOperations::multiply (direct.data(), VKAmpModule::directRoadGain, (int) direct.size());
    EXPECT_EQ (left, direct);
    EXPECT_EQ (right, direct);
    EXPECT_EQ (chain.getLevel (2), -70.0f) << "the output meters do not run while off";
    EXPECT_GT (chain.getLevel (0), -70.0f) << "the input meters do";
    EXPECT_EQ (chain.getCurrentModelIndex(), -1);
    EXPECT_EQ (chain.getModelSelector()->getCurrent(), 0);
}

TEST_F (AmpModule, MixesTheDITapInParallelAndTheChannelsFromTheModel)
{
    ProbeChain chain (diracs);
    for (auto* ch : { chain.getMic (0), chain.getMic (1), chain.getRoom(), chain.getDI() })
        ch->setOn (true);
    chain.setEnabled (true);
    chain.reset(); // no fade: straight on
    chain.settleChannels();

    std::vector<float> impulse (512, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> right;
    const auto out = chain.render (impulse, &right);

    // Pedal x2 then model x3 in series feed the microphones and the room; the DI hears the raw input.
    const float series = 6.0f * 0.125f;
    struct Tap { const char* what; int at; float expected; };
    for (const auto t : { Tap { "DI", 0, 1.0f }, Tap { "microphone 1, entry 1 at 9 dB", 1, series * 2.8183f },
                          Tap { "microphone 2, entry 9 at 6 dB", 9, series * 1.9953f },
                          Tap { "room", amptest::DiracResponses::roomDelay, series } })
    {
        EXPECT_NEAR (out[(size_t) t.at], t.expected, 0.003f) << t.what;
        EXPECT_NEAR (right[(size_t) t.at], t.expected, 0.003f) << t.what;
    }
    EXPECT_NEAR (out[5], 0.0f, 1e-4f);

    // Master pan and gain act on the whole mix.
    struct Master { float pan, gain, left, right; };
    for (const auto m : { Master { -100.0f, 1.0f, 1.0f, 0.0f }, Master { 100.0f, 1.0f, 0.0f, 1.0f }, Master { 0.0f, 2.0f, 2.0f, 2.0f },
                          Master { 0.0f, 5.0f, 2.0f, 2.0f }, Master { -50.0f, -1.0f, 0.0f, 0.0f }, Master { -50.0f, 1.0f, 1.0f, 0.5f } })
    {
        chain.setPan (m.pan);
        chain.adjustVolume (m.gain);
        chain.render (std::vector<float> (5000, 0.0f)); // past the ramps
        const auto l = chain.render (impulse, &right);
        EXPECT_NEAR (l[0], m.left, 1e-5f) << "pan " << m.pan << " gain " << m.gain;
        EXPECT_NEAR (right[0], m.right, 1e-5f) << "pan " << m.pan << " gain " << m.gain;
    }
}

TEST_F (AmpModule, SwitchesOnAndOffWithALinearFadeOfFourTenthsOfASecond)
{
    ProbeChain chain (diracs);
    chain.getDI()->setOn (true);
    chain.settleChannels();
    chain.getDI()->adjustVolume (2.0f);
    chain.getDI()->setSampleRate (44100.0f); // the DI doubles from the start: processed = 2 x dry
    chain.diChannel->setDelayMs (0.0f);
    EXPECT_EQ (chain.getCrossFade().getLength(), 17640);

    const auto& rising = chain.getCrossFade().getGains();
    const auto& falling = chain.getCrossFade().getOutGains();
    const std::vector<float> dry (20000, 0.25f);
    const float direct = 0.25f * VKAmpModule::directRoadGain;

    // Switched on while a note sounds through it: there is something to fade from.
    chain.render (std::vector<float> (100, 0.25f));
    chain.setEnabled (true);
    auto out = chain.render (dry);
    for (int i : { 0, 1, 4410, 8820, 17639 })
        EXPECT_NEAR (out[(size_t) i], direct * falling[(size_t) i] + 0.5f * rising[(size_t) i], 1e-6f) << i;
    EXPECT_FLOAT_EQ (out[17640], 0.5f);
    EXPECT_FLOAT_EQ (out.back(), 0.5f);

    // Off: the reverse, and every child is reset once after the fade.
    const int resets = chain.pedal.resets;
    chain.setEnabled (false);
    out = chain.render (dry);
    for (int i : { 0, 8820, 17639 })
        EXPECT_NEAR (out[(size_t) i], 0.5f * falling[(size_t) i] + direct * rising[(size_t) i], 1e-6f) << i;
    EXPECT_EQ (out.back(), direct);
    chain.render (dry);
    EXPECT_EQ (chain.pedal.resets, resets + 1);

    // Back on halfway through a switch-off: the fade restarts from its beginning.
    chain.setEnabled (true);
    chain.render (std::vector<float> (17640 + 512, 0.25f));
    chain.setEnabled (false);
    chain.render (std::vector<float> (8820, 0.25f));
    chain.setEnabled (true);
    out = chain.render (std::vector<float> (10, 0.25f));
    EXPECT_NEAR (out[0], direct, 1e-6f) << "the fade starts again from the dry input";
}

TEST_F (AmpModule, WithEveryChannelOffTheMixIsSilent)
{
    ProbeChain chain (diracs);
    chain.getMic (0)->setOn (true);
    chain.setEnabled (true);
    chain.reset();
    chain.render (noise (6000));
    chain.getMic (0)->setOn (false);
    chain.render (noise (6000));
    const auto out = chain.render (noise (2048, 3));
    EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.0f);
    EXPECT_EQ (*std::min_element (out.begin(), out.end()), 0.0f);
}

TEST_F (AmpModule, MetersPublishPerWindowAtTheChainsRate)
{
    struct Case { float rate; int window; };
    for (const auto c : { Case { 44100.0f, 883 }, Case { 48000.0f, 961 } })
    {
        ProbeChain chain (diracs);
        chain.setSampleRate (c.rate);
        chain.setEnabled (true);
        chain.reset();
        chain.metering = true;
        chain.updatesPerSecond = 50.0f;

        std::vector<float> x ((size_t) c.window, 0.0f);
        x[10] = 1.0f;
        x.back() = 0.5f;
        chain.render (std::vector<float> (x.begin(), x.end() - 1));
        EXPECT_EQ (chain.getLevel (0), -70.0f) << "nothing published before the window ends";
        chain.render ({ x.back() });
        EXPECT_NEAR (chain.getLevel (0), 0.0f, 1e-4f) << c.rate;

        chain.render (std::vector<float> ((size_t) c.window, 0.0f));
        EXPECT_NEAR (chain.getLevel (0), -70.0f, 1e-3f) << "a quiet window reads -70 dB, never lower";
    }
}

TEST_F (AmpModule, StoppingTheMetersRestartsTheAudioSidesWindows)
{
    ProbeChain chain (diracs);
    chain.metering = true;
    chain.render (std::vector<float> (500, 1.0f));

    // The editor only asks; the audio side clears its own peaks and counters at its next update.
    chain.stopMetering();
    EXPECT_EQ (chain.getLevel (0), -70.0f);
    chain.metering = true;
    chain.render (std::vector<float> (500, 0.0f));
    EXPECT_EQ (chain.getLevel (0), -70.0f) << "the loud half window before the stop is forgotten";
    chain.render (std::vector<float> (383, 0.0f));
    EXPECT_NEAR (chain.getLevel (0), -70.0f, 1e-3f);
}

TEST_F (AmpModule, SameRateChangesNothingAndANewOneEndsTheFade)
{
    ProbeChain chain (diracs);
    chain.setEnabled (true);
    chain.setSampleRate (44100.0f);
    EXPECT_TRUE (chain.getCrossFade().isRunning()) << "no reset at an unchanged rate";

    chain.setSampleRate (48000.0f);
    EXPECT_FALSE (chain.getCrossFade().isRunning());
    EXPECT_EQ (chain.getCrossFade().getLength(), 19200);
    EXPECT_EQ (chain.period, 960);
    EXPECT_EQ (chain.leftGain.getRampLength(), 2400);
    EXPECT_EQ (chain.gain.getRampLength(), 4410) << "the master gain keeps its ramp";
}

TEST_F (AmpModule, ChangesMadeAtRestAreFinishedBeforeTheFirstSound)
{
    // Everything that warms up, fades or ramps: the chain's own switch-on, a model switch, channel
    // fades, a polarity flip, channel, pan and master gains.
    auto change = [] (ProbeChain& c) {
        c.setEnabled (true);
        c.selectModel (1);
        c.getDI()->setOn (true);
        c.getDI()->adjustVolume (2.0f);
        c.micB->setOn (false);
        c.micA->setInverted (true);
        c.setPan (-50.0f);
        c.adjustVolume (1.5f);
    };
    auto prepare = [] (ProbeChain& c) {
        c.micA->setOn (true);
        c.micB->setOn (true);
        c.settleChannels();
        c.reset();
    };
    std::vector<float> note (3000, 0.0f);
    note[300] = 0.5f;
    note[301] = -0.25f;
    const auto loud = noise (44100);

    // The reference: the same changes after they ran their course on sound, the chain then cleared.
    ProbeChain reference (diracs);
    prepare (reference);
    change (reference);
    reference.render (loud);
    reference.reset();
    std::vector<float> referenceRight;
    const auto expected = reference.render (note, &referenceRight);

    ProbeChain chain (diracs);
    prepare (chain);
    ASSERT_TRUE (chain.isResting());
    change (chain);
    std::vector<float> right;
    const auto out = chain.render (note, &right);
    EXPECT_EQ (out, expected);
    EXPECT_EQ (right, referenceRight);
    EXPECT_NE (*std::max_element (out.begin(), out.end()), 0.0f);

    // Made while the chain runs, the same changes warm up and fade on the sound itself.
    ProbeChain running (diracs);
    prepare (running);
    running.setEnabled (true);
    running.render (loud);
    change (running);
    EXPECT_NE (running.render (note), expected);
}

TEST_F (AmpModule, RestsOnSilenceAndWakesAtTheFirstSound)
{
    ProbeChain chain (diracs);
    chain.getDI()->setOn (true);
    chain.settleChannels();
    chain.setEnabled (true);
    chain.reset();
    EXPECT_TRUE (chain.isResting()) << "a cleared chain rests";

    // Sound wakes it exactly where it starts; a second of silence sends it to rest again.
    std::vector<float> x (2048, 0.0f);
    x[300] = 0.5f;
    auto out = chain.render (x);
    EXPECT_FALSE (chain.isResting());
    EXPECT_EQ (*std::max_element (out.begin(), out.begin() + 300), 0.0f);
    EXPECT_FLOAT_EQ (out[300], 0.5f);

    chain.render (std::vector<float> (44100 - 2048, 0.0f));
    EXPECT_FALSE (chain.isResting());
    chain.render (std::vector<float> (4096, 0.0f));
    EXPECT_TRUE (chain.isResting());
    out = chain.render (std::vector<float> (4096, 0.0f));
    EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.0f);
    EXPECT_EQ (*std::min_element (out.begin(), out.end()), 0.0f);
}

// The chain rests only once its own tail has been below -120 dBFS for a second; a note after the
// rest starts as it does on a chain kept running all along (fed specks far below hearing instead
// of exact silence).
TEST_F (AmpModule, RestsOnlyOnceItsTailDiedAndWakesAsIfItNeverStopped)
{
    auto make = [this] {
        auto chain = std::make_unique<ProbeChain> (diracs);
        chain->ringFirst();
        chain->getMic (0)->setOn (true);
        chain->settleChannels();
        chain->setEnabled (true);
        chain->reset();
        return chain;
    };
    auto resting = make(), awake = make();
    constexpr float speck = 1.0e-30f;
    std::vector<float> note (512, 0.0f);
    note[0] = 0.5f;
    auto firstFrames = resting->render (note);
    awake->render (note);

    // Six seconds of silence in blocks: the tail stays above -120 dBFS for about three.
    int lastLoud = 0, restedAt = -1;
    for (int block = 0; block < 6 * 44100 / 512; ++block)
    {
        const auto out = resting->render (std::vector<float> (512, 0.0f));
        awake->render (std::vector<float> (512, speck));
        for (int i = 0; i < 512; ++i)
            if (std::abs (out[(size_t) i]) > VKAmpModule::restLevel)
                lastLoud = 512 * (block + 1) + i;
        if (restedAt < 0 && resting->isResting())
            restedAt = 512 * (block + 1);
        EXPECT_FALSE (awake->isResting());
    }
    ASSERT_GT (lastLoud, 2 * 44100) << "the tail outlasts the second of silence";
    ASSERT_GT (restedAt, 0);
    EXPECT_GE (restedAt - lastLoud, 44100);
    EXPECT_LE (restedAt - lastLoud, 44100 + 1024);

    note[0] = 0.25f;
    const auto woken = resting->render (note);
    const auto running = awake->render (note);
    EXPECT_FALSE (resting->isResting());
    const auto first = (size_t) std::distance (running.begin(), std::find_if (running.begin(), running.end(), [] (float v) { return std::abs (v) > 0.1f; }));
    ASSERT_LT (first, 8u);
    EXPECT_NEAR (woken[first], running[first], 1.0e-5f) << "the first sample at full level";
    EXPECT_NEAR (woken[first], 0.5f * firstFrames[first], 1.0e-5f);
    for (size_t i = 0; i < note.size(); ++i)
        ASSERT_NEAR (woken[i], running[i], 1.0e-5f) << i;
}
} // namespace
