/*
 * Checks GRWConfigurator together with a KORParameterList and a VKFxModuleV1 rack. The tests cover
 * the start positions, envelopes and pick-attack gain divisors it picks by the sample's group
 * code, per-frame voice and instrument gains, sound-mode processing on bus zero, the doubling
 * delay, when the effects rack runs, the cap on releasing voices, the hand-over of changes made
 * off the render thread, and parsing of the pick-attack table. ConfigRig builds one instrument
 * with all three and sets parameters either through the list's dispatch (set) or raw (force). Each
 * test then calls the configurator's hooks directly, without rendering, and most loop over a table
 * of cases with a fresh rig each.
 */
#include "EngineTestSupport.h"
#include "effects/VKFxModuleV1.h"
#include "engine/GRWConfigurator.h"
#include "engine/VKGroup.h"
#include "params/KORParameterList.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

using namespace enginetest;

namespace
{
// Indices into the parameter list, as taken by set and force.
enum : int
{
    mic1 = 0, mic2 = 1, master = 2, pan = 3, pickRatio = 5, pickHum = 6, doublingWid = 8, doublingTog = 9,
    relGain = 10, fxSwitch = 43, compressorSwitch = 44, soundMode = 282, holdPedal = 293, startTime = 307, attackTime = 308,
    decayTime = 309, sustainDB = 310, releaseTime = 311
};

// One instrument with this product's configurator, parameter list and effects rack.
struct ConfigRig
{
    // Members are built in declaration order: the list exists before the configurator and rack
    // that receive it. Every test starts with the rack switched on and a pick ratio of 1.
    explicit ConfigRig (float rate = 44100.0f)
        : instrument (2, false, 0, &pool, nullptr, midiChannels, 0),
          list (nullptr, nullptr, nullptr),
          configurator (instrument, list),
          fx (&instrument, &list)
    {
        instrument.setSampleRate (rate);
        fx.init();
        fx.reInit (false);
        set (fxSwitch, 1.0f);
        set (pickRatio, 1.0f);
    }

    void set (int index, float v) { list.setParameter (index, v); }
    // A value outside the parameter's range, as a stale pointer or future range change could
    // leave it: stored without the dispatch, which would clamp it.
    void force (int index, float v) { list.params[(size_t) index]->storeValue (list.params[(size_t) index]->toStoredValue (v)); }

    // One voice playing a long memory sample of the given group code from startPosition.
    VKMemoryVoice& startVoice (int code, double startPosition = 0.0, int pickAttackPosition = 0,
                               float gainDivisor = 1.0f, bool releasable = true)
    {
        // 100000 frames, so no voice in these tests reaches the end of its sample.
        SampleSpec spec;
        spec.group = code;
        spec.frames = 100000;
        samples.push_back (makeSample (spec));
        samples.back()->sampleInfo.pickAttackPosition = pickAttackPosition;
        // The rig owns samples and voices; samples is declared first, so voices are destroyed
        // before the samples they play.
        voices.push_back (std::make_unique<VKMemoryVoice> (&instrument, nullptr));
        VKVoice::VoiceConfig config;
        config.velocity = 127.0f;
        config.startPosition = startPosition;
        config.gainDivisor = gainDivisor;
        config.releasable = releasable;
        auto envelope = plainEnvelope();
        voices.back()->prepare (samples.back().get(), config, envelope, 0, 0);
        return *voices.back();
    }

    // Runs the sound-mode hook over chunks of constant input; returns the last frame.
    std::pair<float, float> soundMode (float l, float r, int chunks = 8, int frames = 512)
    {
        // One bus of two channels. It is refilled before each chunk because the hook works in
        // place, and running several chunks lets smoothed values settle before the last frame is
        // read.
        std::vector<std::vector<std::vector<float>>> buses (1, std::vector<std::vector<float>> (2));
        for (int n = 0; n < chunks; ++n)
        {
            buses[0][0].assign ((size_t) frames, l);
            buses[0][1].assign ((size_t) frames, r);
            configurator.configSoundMode (buses, frames, &fx, 0);
        }
        return { buses[0][0].back(), buses[0][1].back() };
    }

    VKVoice::VoiceConfig prepareNote (int code, VKEnvelopeConfig& envelope, int sampleGroup = 0, float startOffset = 0)
    {
        SampleSpec spec;
        spec.group = code;
        // The sample lives only for this call; just the returned config and the envelope written
        // through the reference survive.
        auto sample = makeSample (spec);
        VKCtrlExt note;
        note.sampleGroup = sampleGroup;
        note.startOffset = startOffset;
        VKVoice::VoiceConfig config;
        configurator.configVoicePreparation (config, sample.get(), envelope, note, nullptr, 0);
        return config;
    }

    int32_t midiChannels[9] {};
    VKSamplePool pool;
    VKInstrument instrument;
    KORParameterList list;
    GRWConfigurator configurator;
    VKFxModuleV1 fx;
    std::vector<std::unique_ptr<VKSample>> samples;
    std::vector<std::unique_ptr<VKMemoryVoice>> voices;
};
} // namespace

// Cases with a 40 ms start ignore the knob: code 5 at 48000 gives 0.040 × 48000 = 1920, and codes
// 18 and 46 give 0.040 × 44100 = 1764 with knobs of 0 and 100. The knob applies to others: code 30
// at 45 ms is 1984.5 frames, rounded to 1985; code 83 at 20 ms is 882; code 0 at 10 ms and 48000
// is 480.
TEST (GRWConfiguratorPreparation, StartPositionByGroupCodeAndRate)
{
    struct Case { int code; float rate; int startMs; double frames; };
    const Case cases[] = {
        { 5, 48000.0f, 45, 1920.0 },   // 40 ms, whatever the knob says
        { 18, 44100.0f, 0, 1764.0 },
        { 46, 44100.0f, 100, 1764.0 },
        { 30, 44100.0f, 45, 1985.0 },  // trunc (1984.5 + 0.5)
        { 0, 48000.0f, 10, 480.0 },
        { 150, 44100.0f, 0, 0.0 },
        { 77, 44100.0f, 45, 0.0 },     // release sample
        { 90, 48000.0f, 45, 0.0 },
        { 129, 44100.0f, 45, 0.0 },
        { 83, 44100.0f, 20, 882.0 },
    };
    for (const auto& c : cases)
    {
        ConfigRig rig (c.rate);
        rig.set (startTime, (float) c.startMs);
        VKEnvelopeConfig envelope;
        EXPECT_EQ (rig.prepareNote (c.code, envelope).startPosition, c.frames) << "code " << c.code;
    }
}

// Knobs are in ms and become seconds: the usual 20, 300 and 200 give 0.02, 0.3 and 0.2, as for
// codes 84, 0 and 150. Code 30 adds the note's 0.01 start offset to the attack (0.03), and with
// zero knobs it meets floors of 0.001, 0.02 and 0.001. pedalHold follows the pedal for codes 80,
// 5, 30 and 150, but stays off for 77, 84 and 0.
TEST (GRWConfiguratorPreparation, EnvelopeTable)
{
    struct Knobs { int a, d; float s; int r; };
    struct Case { int code; Knobs knobs; bool pedal; float startOffset; float attack, decay, sustain, release; bool hold; };
    const Knobs usual { 20, 300, -6.0f, 200 };
    const Knobs zero { 0, 0, -3.0f, 0 };
    const Case cases[] = {
        { 77, usual, true, 0.0f, 0.005f, 0.5f, 0.0f, 10.0f, false },    // release sample: fixed, never held
        { 80, usual, true, 0.0f, 0.005f, 0.5f, 0.0f, 10.0f, true },
        { 84, usual, true, 0.0f, 0.02f, 0.3f, -6.0f, 0.2f, false },
        { 85, usual, false, 0.0f, 0.005f, 0.5f, 0.0f, 10.0f, false },
        { 5, usual, true, 0.0f, 0.005f, 0.3f, -6.0f, 0.2f, true },      // fixed attack only
        { 121, zero, false, 0.0f, 0.005f, 0.02f, -3.0f, 0.001f, false },
        { 30, usual, true, 0.01f, 0.03f, 0.3f, -6.0f, 0.2f, true },     // note's start offset joins the attack
        { 30, zero, false, 0.0f, 0.001f, 0.02f, -3.0f, 0.001f, false }, // floors
        { 0, usual, true, 0.0f, 0.02f, 0.3f, -6.0f, 0.2f, false },
        { 150, usual, true, 0.0f, 0.02f, 0.3f, -6.0f, 0.2f, true },
    };
    for (const auto& c : cases)
    {
        ConfigRig rig;
        // force stores values such as the zero knobs as they are, without the dispatch's clamping.
        rig.force (attackTime, (float) c.knobs.a);
        rig.force (decayTime, (float) c.knobs.d);
        rig.force (sustainDB, c.knobs.s);
        rig.force (releaseTime, (float) c.knobs.r);
        rig.set (holdPedal, c.pedal ? 1.0f : 0.0f);
        VKEnvelopeConfig e;
        rig.prepareNote (c.code, e, 0, c.startOffset);
        SCOPED_TRACE (c.code);
        EXPECT_FLOAT_EQ (e.attackTime, c.attack);
        EXPECT_FLOAT_EQ (e.decayTime, c.decay);
        EXPECT_FLOAT_EQ (e.sustainDB, c.sustain);
        EXPECT_FLOAT_EQ (e.releaseTime, c.release);
        EXPECT_FLOAT_EQ (e.fastReleaseTime, 0.05f);
        EXPECT_EQ (e.pedalHold, c.hold);
    }
}

// The divisor is drawn from a set, so each case prepares 300 notes. Every divisor must be in the
// allowed set, and the number of distinct values must equal its size, so each allowed value has to
// turn up. Hum 0 and sample group 5 always give 1.
TEST (GRWConfiguratorPickAttack, DivisorRules)
{
    struct Case { float ratio, hum; int sampleGroup; std::set<float> allowed; };
    const Case cases[] = {
        { 2.0f, 0.0f, 20, { 1.0f } },
        { 3.0f, 0.0f, 137, { 1.0f } },
        { 2.0f, 10.0f, 5, { 1.0f } },                    // no accent outside the picked groups
        { 2.0f, 10.0f, 40, { 2.0f, 1.0f, 2.0f / 3.0f } }, // x clamped to 1..3
        { 1.0f, 20.0f, 19, { 1.0f, 1.0f / 3.0f } },       // x below 1 is raised to 1
    };
    for (const auto& c : cases)
    {
        ConfigRig rig;
        rig.force (pickRatio, c.ratio);
        rig.force (pickHum, c.hum);
        std::set<float> seen;
        for (int i = 0; i < 300; ++i)
        {
            VKEnvelopeConfig e;
            const float d = rig.prepareNote (30, e, c.sampleGroup).gainDivisor;
            bool known = false;
            for (float a : c.allowed)
                known = known || std::abs (a - d) < 1e-6f;
            EXPECT_TRUE (known) << "group " << c.sampleGroup << " divisor " << d;
            // Keyed in thousandths so that float noise in 2/3 cannot create extra entries.
            seen.insert (std::round (d * 1000.0f));
        }
        EXPECT_EQ (seen.size(), c.allowed.size()) << "group " << c.sampleGroup;
    }
}

// With a pick ratio of 2, a voice before its pick position (1000) plays at full level, and one at
// 2000 plays at 1 / 2 = 0.5. Without a position, the divisor of 0.5 alone sets the level. The
// right input of 7 comes out equal to the left, so the output is mono.
TEST (GRWConfiguratorPickAttack, VoiceLevelBeforeAndAfterTheAttack)
{
    // g x divisor: before the attack position the accent, after it the body at 1 / ratio.
    struct Case { int code; int pickPosition; double voicePosition; float divisor; float relGain; float expected; };
    const Case cases[] = {
        { 30, 1000, 0.0, 1.0f, 0.0f, 1.0f },
        { 30, 1000, 2000.0, 1.0f, 0.0f, 0.5f },
        { 30, 0, 0.0, 0.5f, 0.0f, 0.5f },     // no position: body level throughout
        { 77, 0, 0.0, 1.0f, 0.8f, 0.2f },     // release sample: gain x 0.5
    };
    for (const auto& c : cases)
    {
        ConfigRig rig;
        rig.set (pickRatio, 2.0f);
        rig.set (relGain, c.relGain);
        auto& voice = rig.startVoice (c.code, c.voicePosition, c.pickPosition, c.divisor);
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < 4000; ++i) // 90 ms: glide and smoothers settle
        {
            l = 1.0f;
            r = 7.0f;
            rig.configurator.configVoiceSamples1 (l, r, voice.getSample(), &voice);
        }
        SCOPED_TRACE (c.code);
        EXPECT_NEAR (l, c.expected, 1e-4f);
        EXPECT_EQ (l, r); // mono from here on
    }
}

// DI scales each channel by Mic 1: 1 × 0.5 = 0.5 and 0.4 × 0.5 = 0.2. Turning doubling on in mode
// 0 gives the same result, and the unknown mode 2 passes the input through unchanged.
TEST (GRWConfiguratorSoundMode, ModesOnBusZero)
{
    struct Case { const char* name; int mode; bool doubling; float m1, m2; float inL, inR; float outL, outR; };
    const Case cases[] = {
        { "Stereo, Mic 2 at 0", 0, false, 0.8f, 0.0f, 1.0f, 0.3f, 0.8f, 0.8f },
        { "DI", 1, false, 0.5f, 1.0f, 1.0f, 0.4f, 0.5f, 0.2f },
        { "doubling treated as DI", 0, true, 0.5f, 1.0f, 1.0f, 0.4f, 0.5f, 0.2f },
        { "unknown mode", 2, false, 0.5f, 1.0f, 1.0f, 0.4f, 1.0f, 0.4f },
    };
    for (const auto& c : cases)
    {
        ConfigRig rig;
        rig.force (soundMode, (float) c.mode);
        rig.set (doublingTog, c.doubling ? 1.0f : 0.0f);
        rig.set (mic1, c.m1);
        rig.set (mic2, c.m2);
        const auto [l, r] = rig.soundMode (c.inL, c.inR);
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (l, c.outL, 1e-4f);
        EXPECT_NEAR (r, c.outR, 1e-4f);
    }
}

// Left is a constant 0.25 and right a sine. After eleven settling blocks, every frame's left plus
// right stays at 0.5 while their difference still carries more than 0.1.
TEST (GRWConfiguratorSoundMode, StereoSpreadsTheSideAroundTheMid)
{
    ConfigRig rig;
    rig.set (soundMode, 0.0f);
    rig.set (mic1, 1.0f);
    rig.set (mic2, 1.0f);
    std::vector<std::vector<std::vector<float>>> buses (1, std::vector<std::vector<float>> (2));
    float peak = 0.0f;
    for (int n = 0; n < 20; ++n)
    {
        buses[0][0].assign (512, 0.25f);
        buses[0][1].resize (512);
        for (int i = 0; i < 512; ++i)
            buses[0][1][(size_t) i] = std::sin ((float) (n * 512 + i) * 0.142f); // ~1 kHz
        rig.configurator.configSoundMode (buses, 512, &rig.fx, 0);
        if (n > 10)
            for (int i = 0; i < 512; ++i)
            {
                const float l = buses[0][0][(size_t) i], r = buses[0][1][(size_t) i];
                EXPECT_NEAR (l + r, 0.5f, 1e-4f); // mid - d and mid + d
                peak = std::max (peak, std::abs (r - l));
            }
    }
    EXPECT_GT (peak, 0.1f);
}

// In the "Stereo" mode the side path rests on silence as the amp chain and the rack do: its
// high-pass passes its anti-denormal offset, so silence in gave specks out for good, and the chain
// and the rack after it never rested. A note after the rest, here starting inside a block, sounds
// as on a side path kept running all along (fed specks far below hearing instead of silence).
TEST (GRWConfiguratorSoundMode, StereoSideRestsOnSilenceAndWakesAsIfItNeverStopped)
{
    constexpr int block = 512;
    // Both channels, as voices render them, in blocks; the outputs one after the other.
    auto play = [] (ConfigRig& rig, const std::vector<float>& in) {
        std::vector<std::vector<std::vector<float>>> buses (1, std::vector<std::vector<float>> (2));
        std::vector<float> out;
        for (size_t start = 0; start < in.size(); start += block)
        {
            buses[0][0].assign (in.begin() + (long) start, in.begin() + (long) start + block);
            buses[0][1] = buses[0][0];
            rig.configurator.configSoundMode (buses, block, &rig.fx, 0);
            for (int i = 0; i < block; ++i)
            {
                out.push_back (buses[0][0][(size_t) i]);
                out.push_back (buses[0][1][(size_t) i]);
            }
        }
        return out;
    };
    // Four blocks long: zeros up to silentFrames, then a decaying sine starting there, so burst
    // (100, …) keeps frames 0 to 99 silent.
    auto burst = [] (int silentFrames, float level) {
        std::vector<float> x (4 * block, 0.0f);
        for (int i = silentFrames; i < (int) x.size(); ++i)
            x[(size_t) i] = level * std::sin ((float) i * 0.142f) * std::exp ((float) (silentFrames - i) / 600.0f);
        return x;
    };

    // Both rigs hear the same burst. Afterwards resting gets true silence, while awake gets 1e-30
    // values that keep its side path running for comparison.
    ConfigRig resting, awake;
    for (auto* rig : { &resting, &awake })
    {
        rig->set (soundMode, 0.0f);
        rig->set (mic1, 1.0f);
        rig->set (mic2, 1.0f);
    }
    EXPECT_TRUE (resting.fx.isStereoSideResting()) << "a cleared side path rests";
    play (resting, burst (0, 0.5f));
    play (awake, burst (0, 0.5f));
    EXPECT_FALSE (resting.fx.isStereoSideResting());

    const std::vector<float> silence (block, 0.0f), specks (block, 1.0e-30f);
    int restedAfter = -1;
    bool specksOut = false;
    // Gives up after about three seconds of blocks (258 of 512 frames); restedAfter is counted in
    // frames of silence.
    for (int b = 0; b < 3 * 44100 / block && restedAfter < 0; ++b)
    {
        for (float v : play (resting, silence))
            specksOut = specksOut || v != 0.0f;
        play (awake, specks);
        if (resting.fx.isStereoSideResting())
            restedAfter = (b + 1) * block;
    }
    EXPECT_TRUE (specksOut) << "the high-pass gives specks on silence until it rests";
    // Resting needs more than one second of silence and happens within four blocks after that.
    ASSERT_GT (restedAfter, 44100);
    EXPECT_LE (restedAfter, 44100 + 4 * block);
    EXPECT_FALSE (awake.fx.isStereoSideResting());
    // Once resting, silence in gives exact zeros out.
    for (float v : play (resting, silence))
        ASSERT_EQ (v, 0.0f);

    const auto note = burst (100, 0.25f);
    const auto woken = play (resting, note);
    const auto running = play (awake, note);
    EXPECT_FALSE (resting.fx.isStereoSideResting());
    // 200 interleaved values cover frames 0 to 99, the silent lead-in before the note.
    for (size_t i = 0; i < 200; ++i)
        ASSERT_EQ (woken[i], 0.0f) << "silent until the note, frame " << i / 2;
    // Value 202 is frame 101's left; a clear level there keeps the comparison below from passing
    // on two silences.
    ASSERT_GT (std::abs (running[202]), 0.01f);
    for (size_t i = 0; i < woken.size(); ++i)
        ASSERT_NEAR (woken[i], running[i], 1.0e-5f) << "frame " << i / 2 << ", channel " << i % 2;
}

// Switching the rack off leaves the delay as the only thing acting on the impulse. The lag
// truncates: 15 ms at 44100 is 661.5, so 661; 50 ms gives 2205 frames. The delay therefore has to
// carry across the 512-frame calls.
TEST (GRWConfiguratorDoubling, RightLagsByTheWidth)
{
    struct Case { float rate; float widthMs; };
    const Case cases[] = { { 44100.0f, 15.0f }, { 48000.0f, 10.0f }, { 44100.0f, 50.0f }, { 48000.0f, 32.0f } };
    for (const auto& c : cases)
    {
        ConfigRig rig (c.rate);
        rig.set (doublingTog, 1.0f);
        rig.set (doublingWid, c.widthMs);
        rig.set (fxSwitch, 0.0f);
        const int lag = (int) (c.widthMs / 1000.0f * c.rate);
        std::vector<float> left (4096, 0.0f), right (4096, 0.0f);
        left[0] = right[0] = 1.0f;
        for (int offset = 0; offset < 4096; offset += 512)
        {
            float* channels[2] = { left.data() + offset, right.data() + offset };
            rig.configurator.configInstFX1 (channels, 2, 512, &rig.fx);
        }
        SCOPED_TRACE (c.widthMs);
        EXPECT_EQ (left[0], 1.0f);
        EXPECT_EQ (right[0], 0.0f);
        EXPECT_EQ (right[(size_t) lag], 1.0f);
    }
}

// The rack runs while switched on, and while off only if the EQ or the reverb is fading out. With
// one channel it does not run even when switched on.
TEST (GRWConfiguratorEffects, RackRunsWhileOnOrFading)
{
    struct Case { int channels; bool on, eqFading; int reverbFade; bool runs; };
    const Case cases[] = {
        { 2, true, false, -1, true },  { 2, false, false, -1, false }, { 2, false, true, -1, true },
        { 2, false, false, 0, true },  { 1, true, false, -1, false },
    };
    // The compressor's make-up on a quiet signal shows whether the rack ran.
    constexpr float quiet = 0.001f;
    for (const auto& c : cases)
    {
        ConfigRig rig;
        rig.set (fxSwitch, c.on ? 1.0f : 0.0f);
        rig.set (compressorSwitch, 1.0f);
        rig.fx.compressor.setMakeupGain (12.0f);
        std::vector<float> left (64, quiet), right (64, quiet);
        float* channels[2] = { left.data(), right.data() };
        // The rack has heard sound: a fade that starts now has something to fade.
        rig.fx.noteInput (channels, 2, 64);
        rig.fx.eq.fadingOut = c.eqFading;
        if (c.reverbFade >= 0)
            rig.fx.reverb.startFadeOut();
        rig.configurator.configInstFX1 (channels, c.channels, 64, &rig.fx);
        // Only the make-up gain can lift 0.001 above twice its level, so this shows whether the
        // rack processed the block.
        EXPECT_EQ (left[63] > 2.0f * quiet, c.runs) << left[63];
    }
}

// Pan 50 halves the left on top of master 0.5, giving 0.25 left and 0.5 right; -50 mirrors it.
// 5000 calls let the smoothed values settle.
TEST (GRWConfiguratorOutput, BalanceAndMaster)
{
    struct Case { float pan, master, left, right; };
    const Case cases[] = { { 50.0f, 0.5f, 0.25f, 0.5f }, { -50.0f, 0.5f, 0.5f, 0.25f }, { 0.0f, 1.0f, 1.0f, 1.0f } };
    for (const auto& c : cases)
    {
        ConfigRig rig;
        rig.set (pan, c.pan);
        rig.set (master, c.master);
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < 5000; ++i)
        {
            l = r = 1.0f;
            rig.configurator.configInstSamples1 (l, r);
        }
        EXPECT_NEAR (l, c.left, 1e-4f);
        EXPECT_NEAR (r, c.right, 1e-4f);
    }
}

// 53 voices, all releasable except voice 2. Fifty releases fill the list to its cap, and each
// further release hurries the oldest listed voice that is not hurried yet. Hurrying does not take
// a voice off the list, which grows to 53.
TEST (GRWConfiguratorReleaseList, CapHurriesTheOldestNotYetHurried)
{
    ConfigRig rig;
    for (int i = 0; i < 53; ++i)
        rig.startVoice (30, 0.0, 0, 1.0f, i != 2);
    auto& v = rig.voices;
    for (int i = 0; i < 50; ++i)
        v[(size_t) i]->startNormalRelease();
    ASSERT_EQ (rig.configurator.getReleaseList().size(), 50u);
    EXPECT_FALSE (v[0]->isReleaseRequested());

    v[50]->startNormalRelease();
    EXPECT_TRUE (v[0]->isReleaseRequested());
    EXPECT_FALSE (v[1]->isReleaseRequested());

    v[51]->startNormalRelease(); // passes over voice 0
    EXPECT_TRUE (v[1]->isReleaseRequested());

    v[52]->startNormalRelease(); // voice 2 is not releasable: nothing hurried
    EXPECT_FALSE (v[2]->isReleaseRequested());
    EXPECT_FALSE (v[3]->isReleaseRequested());
    EXPECT_EQ (rig.configurator.getReleaseList().size(), 53u);

    rig.configurator.onVoiceStartRelease (v[10].get()); // listed once only
    EXPECT_EQ (rig.configurator.getReleaseList().size(), 53u);

    rig.configurator.onVoiceReset (v[0].get());
    EXPECT_EQ (rig.configurator.getReleaseList().front(), v[1].get());
    rig.configurator.configuratorInitOrReset();
    EXPECT_TRUE (rig.configurator.getReleaseList().empty());
}

TEST (GRWConfiguratorHandOver, OtherThreadsChangesReachVoicesAtTheNextChunk)
{
    ConfigRig rig;
    auto& releasing = rig.startVoice (30);
    auto& endsBeforeChunk = rig.startVoice (30);
    auto& held = rig.startVoice (30);
    rig.soundMode (0.0f, 0.0f, 1); // the render thread is known from here on
    rig.set (holdPedal, 1.0f);

    // These calls come from a thread other than the one that ran the sound mode, so their effects
    // wait for the next chunk there.
    std::thread dispatch ([&] {
        releasing.startNormalRelease();
        endsBeforeChunk.startNormalRelease();
        rig.configurator.configLiveVoiceEnvelope (&held, VKEnvelopeConfig::ReleaseAndPedalHold, -1.0f, -1, -1);
    });
    dispatch.join();

    EXPECT_TRUE (rig.configurator.getReleaseList().empty());
    EXPECT_FALSE (held.getEnvelope().pedalHold);

    // Reset before the chunk, this voice's queued release is dropped rather than listed.
    endsBeforeChunk.reset();
    rig.soundMode (0.0f, 0.0f, 1);
    ASSERT_EQ (rig.configurator.getReleaseList().size(), 1u);
    EXPECT_EQ (rig.configurator.getReleaseList()[0], &releasing);
    EXPECT_TRUE (held.getEnvelope().pedalHold);
    // A 90 s release at 44100.
    EXPECT_EQ (held.getEnvelope().releaseLength, (uint64_t) (44100.0f * 90.0f));
}

// Each line is a group name, note, layer and cycle joined by '-', then '|' and the position; layer
// and cycle count from 1, so layer 1 is velocityLayer 0. Lines apply in order until the first bad
// one. That line makes the result false while earlier lines keep their effect. Text after a
// number, as in "-4x", is ignored.
TEST (GRWConfiguratorPickAttackTable, LinesApplyUntilTheFirstBadOne)
{
    struct Case { const char* text; bool result; int layer1, layer2; };
    const Case cases[] = {
        { "Pick-60-1-1|123\nPick-60-2-1|77", true, 123, 77 },
        { "Pick-60-1-1|11\r\nPick-64-2-1|22\r\n", false, 11, 22 }, // the empty last line ends it
        { "Pick-60-1|5\nPick-60-2-1|7", false, 0, 0 },             // three-field key
        { "Pick-60-1-1|9|1", false, 0, 0 },
        { "Pick-60-1-1|33\nPick-60-3-1|7\nPick-60-2-1|8", false, 33, 0 }, // no such layer
        { "Pick-61-1-1|abc\nPick-60-2-2|8", false, 0, 0 },          // no second cycle
        { "Pick-60-1-1|-4x", true, -4, 0 },
    };
    for (const auto& c : cases)
    {
        VKSamplePool pool;
        auto group = std::make_unique<VKGroup>();
        group->ID = 30;
        group->name = "Pick";
        group->dbName = testDB.toStdString();
        for (int layer = 0; layer < 2; ++layer)
        {
            auto cg = std::make_unique<VKCycleGroup>();
            cg->lowestNote = 60;
            cg->highestNote = 64;
            cg->velocityLayer = layer;
            cg->samples.push_back (makeSample ({}));
            group->cycleGroups.push_back (std::move (cg));
        }
        auto* first = group->cycleGroups[0]->samples[0].get();
        auto* second = group->cycleGroups[1]->samples[0].get();
        pool.addGroup (std::move (group));

        SCOPED_TRACE (c.text);
        EXPECT_EQ (GRWConfigurator::applyPickAttackTable (pool, testDB, c.text), c.result);
        EXPECT_EQ (first->sampleInfo.pickAttackPosition, c.layer1);
        EXPECT_EQ (second->sampleInfo.pickAttackPosition, c.layer2);
    }
}

// Without a table for the library, loading still succeeds and no sample gets a position.
TEST (GRWConfiguratorPickAttackTable, MissingTableLoadsNothing)
{
    ConfigRig rig;
    EXPECT_TRUE (rig.configurator.loadSampleHelper1 ("NoSuchLibrary-0d1f"));
}
