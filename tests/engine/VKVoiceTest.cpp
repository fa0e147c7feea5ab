/*
 * These tests drive one VKMemoryVoice outside any pool through VoiceRig: each prepares the voice
 * with a generated sample and an envelope, then renders frame by frame to check envelope timing,
 * velocity gain, pitch step, interpolation and the end of the sample. The last test instead sends
 * a note-on through a full Rig and measures the pitch of the rendered audio from its zero
 * crossings. VoiceRig::start must succeed before framesUntil is used, and `last` keeps
 * processFrame's result, which the release test reads as "the voice still sounds".
 */
#include "EngineTestSupport.h"
#include "engine/VKUtility.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace enginetest;

namespace
{
// One memory voice of a 44.1 kHz instrument, outside any pool.
struct VoiceRig
{
    // Members are built in declaration order, so rig exists before voice takes the address of its
    // instrument.
    explicit VoiceRig (SampleSpec spec = {}) : sample (makeSample (spec)), voice (&rig.instrument, nullptr) {}

    bool start (VKEnvelopeConfig envelope = plainEnvelope(), float velocity = 127.0f, int offset = 0)
    {
        VKVoice::VoiceConfig config;
        config.velocity = velocity;
        config.semitoneOffset = offset;
        // prepare fails on a null sample or an already active voice, so callers assert on this
        // result.
        return voice.prepare (sample.get(), config, envelope, 0, 0);
    }

    // Frames rendered until the condition holds (1-based), or -1.
    template <typename Condition>
    int framesUntil (Condition condition, int limit = 100000)
    {
        // n is 1-based: a condition that already holds after the first rendered frame returns 1.
        for (int n = 1; n <= limit; ++n)
        {
            // l and r keep the last frame's output so a test can inspect it after the loop ends.
            last = voice.processFrame (&l, &r);
            if (condition())
                return n;
        }
        // -1 means the condition never held within the limit, as for a looped voice that never
        // ends.
        return -1;
    }

    Rig rig;
    std::unique_ptr<VKSample> sample;
    VKMemoryVoice voice;
    float l = 0.0f, r = 0.0f;
    bool last = false;
};
} // namespace

TEST (Voice, AttackAndReleaseLengths)
{
    struct Case { float attack, release; int attackFrames, releaseFrames; };
    // At 44.1 kHz, 0.001 s gives 44 frames and 0.005 s gives 220 (220.5 truncated); a time of zero
    // still takes one frame.
    const Case cases[] = {
        { 0.001f, 0.005f, 44, 220 },
        { 0.0f, 0.005f, 1, 220 },
        { 0.0f, 0.0f, 1, 1 },
        { 0.01f, 0.001f, 439, 44 },
    };
    for (const auto& c : cases)
    {
        VoiceRig v;
        auto envelope = plainEnvelope();
        envelope.attackTime = c.attack;
        envelope.releaseTime = c.release;
        ASSERT_TRUE (v.start (envelope));
        // The attack counts as finished once isAttacking turns false, and the envelope must then
        // sit at exactly 1.
        EXPECT_EQ (v.framesUntil ([&] { return ! v.voice.isAttacking(); }), c.attackFrames) << c.attack;
        EXPECT_EQ (v.voice.getEnvelopeValue(), 1.0f);

        v.voice.startNormalRelease();
        // The release is counted until processFrame returns false; after that the voice is
        // inactive and its output exactly zero.
        EXPECT_EQ (v.framesUntil ([&] { return ! v.last; }), c.releaseFrames) << c.release;
        EXPECT_FALSE (v.voice.isActive());
        EXPECT_EQ (v.l, 0.0f);
        EXPECT_EQ (v.r, 0.0f);
    }
}

TEST (Voice, SustainAndPedalHold)
{
    VoiceRig v;
    auto envelope = plainEnvelope();
    envelope.sustainDB = -98.0f;
    envelope.decayTime = 0.001f;
    envelope.pedalHold = true;
    ASSERT_TRUE (v.start (envelope));
    // A sustain of -98 dB must yield a sustain level of exactly 0.
    EXPECT_EQ (v.voice.getEnvelope().sustainLevel, 0.0f);
    // With pedalHold the release becomes 90 s, which is 3,969,000 frames at 44.1 kHz.
    EXPECT_EQ (v.voice.getEnvelope().releaseLength, (uint64_t) (44100.0f * 90.0f));
    EXPECT_FLOAT_EQ (v.voice.getEnvelope().releaseCoefficient, 1.0f - std::exp (-1.0f / (44100.0f * 90.0f)));
    // The condition never holds: this only renders 2000 frames, well past the 1 ms decay.
    v.framesUntil ([] { return false; }, 2000);
    EXPECT_TRUE (v.voice.isActive()) << "decaying to silence does not end the voice";
    EXPECT_LT (v.voice.getEnvelopeValue(), 1.0e-6f);
}

TEST (Voice, VelocityIsClampedIntoTheTable)
{
    struct Case { float velocity, gain; };
    // Velocity indexes a gain table: 130 clamps to 1, -3 to 0, and 63.9 reads entry 63, so the
    // gain is 63/127.
    for (auto c : { Case { 130.0f, 1.0f }, Case { -3.0f, 0.0f }, Case { 63.9f, 63.0f / 127.0f }, Case { 127.0f, 1.0f } })
    {
        VoiceRig v;
        ASSERT_TRUE (v.start (plainEnvelope(), c.velocity));
        EXPECT_FLOAT_EQ (v.voice.getConfig().velocity, c.gain) << c.velocity;
    }
}

TEST (Voice, PrepareRefusesANullSampleOrAnActiveVoice)
{
    VoiceRig v;
    VKVoice::VoiceConfig config;
    auto envelope = plainEnvelope();
    EXPECT_FALSE (v.voice.prepare (nullptr, config, envelope, 0, 0));
    EXPECT_FALSE (v.voice.isActive());
    ASSERT_TRUE (v.start());
    const auto stamp = v.voice.getStartStamp();
    // A second start on the active voice fails and leaves the start stamp untouched.
    EXPECT_FALSE (v.start());
    EXPECT_EQ (v.voice.getStartStamp(), stamp);
}

TEST (Voice, PitchFromTuneMasterTuneAndOffset)
{
    struct Case { int tune, masterTune, offset; float rate; double cents; };
    // Master tune turns into whole cents: 445 Hz is 19.56 cents but 20 is expected, and 450 Hz is
    // 38.9 but 39 is expected.
    const Case cases[] = {
        { 0, 440, 0, 44100.0f, 0.0 },
        { 50, 440, 0, 44100.0f, 50.0 },
        { 0, 429, 0, 44100.0f, 0.0 },    // outside 430..450: no detune
        { 0, 451, 0, 44100.0f, 0.0 },
        { 0, 430, 0, 44100.0f, -40.0 },  // an A4 of 430 Hz is 40 cents flat
        { 0, 445, 0, 44100.0f, 20.0 },
        { 0, 450, 0, 44100.0f, 39.0 },
        { 0, 440, 24, 44100.0f, 2400.0 },
        { 0, 440, 30, 44100.0f, 3000.0 }, // beyond the table: computed
        { -120, 440, -5, 48000.0f, -620.0 },
    };
    for (const auto& c : cases)
    {
        SampleSpec spec;
        spec.tune = c.tune;
        VoiceRig v (spec);
        v.rig.instrument.setSampleRate (c.rate);
        v.rig.instrument.masterTune = c.masterTune;
        ASSERT_TRUE (v.start (plainEnvelope(), 100.0f, c.offset));
        // The expected step is the cent ratio times the sample's 44.1 kHz over the output rate;
        // for -620 cents at 48 kHz that is about 0.64.
        const double expected = std::pow (2.0, c.cents / 1200.0) * 44100.0 / c.rate;
        EXPECT_NEAR (v.voice.getStep() / expected, 1.0, 1.0e-5) << c.tune << " " << c.masterTune << " " << c.offset;
    }
}

TEST (Voice, BendAndVibratoRatiosScaleTheStepAtOnce)
{
    VoiceRig v;
    VKVoice::VoiceConfig config;
    config.velocity = 100.0f;
    config.followsPitchBend = true;
    auto envelope = plainEnvelope();
    ASSERT_TRUE (v.voice.prepare (v.sample.get(), config, envelope, 0, 0));
    // The ratios change after prepare and before the first frame is rendered.
    v.rig.instrument.bendRatio = 1.5f;
    v.rig.instrument.vibratoRatio = 1.25f;
    v.voice.processFrame (&v.l, &v.r);
    EXPECT_DOUBLE_EQ (v.voice.getStep(), 1.5 * 1.25);
    // The step is 1.875 once the frame is rendered, but the position shows that frame still
    // advanced by the old step of 1.
    EXPECT_DOUBLE_EQ (v.voice.getPosition(), 1.0) << "the frame advanced by the old step";
}

TEST (Voice, InterpolationNearTheLastFrames)
{
    // y = i * i over ten frames: curved, so linear and cubic readings differ.
    SampleSpec spec;
    spec.frames = 10;
    spec.channels = 2;
    // The right channel is the negated left one, so each case checks both channels.
    spec.wave = [] (int i, int c) { return (float) (i * i) * (c == 0 ? 1.0f : -1.0f); };
    VoiceRig v (spec);
    ASSERT_TRUE (v.start());

    const auto y = [] (int i) { return (float) (i * i); };
    const auto cubic = [&] (int i, float f)
    {
        // Position 0 has no frame before it, so that neighbour is taken as 0.
        const float ym1 = i == 0 ? 0.0f : y (i - 1), y0 = y (i), y1 = y (i + 1), y2 = y (i + 2);
        // The polynomial is evaluated around the centre of the interval, at f - 0.5.
        const float z = f - 0.5f;
        const float c0 = 0.45868972f * (y0 + y1) + 0.04131402f * (ym1 + y2);
        const float c1 = 0.48068026f * (y1 - y0) + 0.17577925f * (y2 - ym1);
        const float c2 = -0.246185f * (y0 + y1) + 0.24614027f * (ym1 + y2);
        const float c3 = -0.36030924f * (y1 - y0) + 0.10174986f * (y2 - ym1);
        return ((c3 * z + c2) * z + c1) * z + c0;
    };

    struct Case { double position; float expected; };
    // At 8.25 the expected value is 64 + 17 × 0.25 = 68.25; at 9.5 the slope of 17 into the last
    // frame continues to give 89.5.
    const Case cases[] = {
        { 8.25, y (8) + (y (9) - y (8)) * 0.25f },  // frame before the last: linear toward it
        { 9.5, y (9) + (y (9) - y (8)) * 0.5f },    // last frame: extrapolated from the previous
        { 4.5, cubic (4, 0.5f) },
        { 0.25, cubic (0, 0.25f) },                  // no frame before the first: 0
        { 3.0, y (3) },                              // whole frames are read as they are
    };
    for (const auto& c : cases)
    {
        float l = 0.0f, r = 0.0f;
        // processFrameHelper reads at any position without advancing the voice.
        v.voice.processFrameHelper (c.position, &l, &r);
        EXPECT_NEAR (l, c.expected, 1.0e-4f) << c.position;
        EXPECT_NEAR (r, -c.expected, 1.0e-4f) << c.position;
    }
    // At 4.5 a linear reading gives 20.5, so the cubic case would catch linear interpolation.
    EXPECT_NE (cubic (4, 0.5f), y (4) + (y (5) - y (4)) * 0.5f);

    // Outside the frames held in memory the outputs stay untouched.
    float l = 7.0f, r = 7.0f;
    // Frame 10 lies past the ten frames 0 to 9, so the 7 in l must survive.
    v.voice.getAudioSamples (10, &l, &r);
    EXPECT_EQ (l, 7.0f);
}

TEST (Voice, EndOfSampleEndsOnlyUnloopedVoices)
{
    for (int loopMode : { 0, 1 })
    {
        SampleSpec spec;
        spec.frames = 100;
        spec.loopMode = loopMode;
        VoiceRig v (spec);
        ASSERT_TRUE (v.start());
        const int frames = v.framesUntil ([&] { return ! v.voice.isActive(); }, 500);
        // An unlooped voice ends after exactly its 100 frames; a looped one is still active after
        // 500.
        EXPECT_EQ (frames, loopMode == 0 ? 100 : -1) << loopMode;
        if (loopMode == 0)
        {
            EXPECT_NE (v.l, 0.0f) << "the last frame still sounds";
        }
    }
}

TEST (Voice, ResetQueuesNothingForMemorySamples)
{
    VoiceRig v;
    ASSERT_TRUE (v.start());
    v.voice.reset();
    EXPECT_FALSE (v.voice.isActive());
    // A memory sample leaves the close queue empty after reset.
    EXPECT_EQ (v.voice.getCloseQueueSize(), 0);
    EXPECT_EQ (v.voice.getSample(), v.sample.get()) << "the sample pointer stays";
}

TEST (Voice, PitchOfRenderedAudio)
{
    // A 440 Hz sine recorded at 44.1 kHz, played at 48 kHz with a tune, a master tune and an offset.
    constexpr double source = 440.0;
    struct Case { int tune, masterTune, offset; float rate; };
    const Case cases[] = {
        { 0, 440, 0, 44100.0f },
        { 50, 445, 3, 48000.0f },
        { -30, 432, -7, 44100.0f },
        { 0, 450, 12, 48000.0f },
    };
    for (const auto& c : cases)
    {
        Rig rig (2, c.rate);
        rig.instrument.masterTune = c.masterTune;
        SampleSpec spec;
        spec.frames = 44100;
        spec.tune = c.tune;
        spec.wave = [] (int i, int) { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * source * i / 44100.0); };
        addGroup (rig.pool, spec);
        rig.message (VKCtrlMsgType::NoteOn, 60, testGroup, c.offset);
        rig.render (8192);

        // Rising zero crossings, placed between frames by linear interpolation.
        double first = -1.0, last = -1.0;
        int crossings = 0;
        // The first 1000 frames are skipped so the note's attack does not count.
        for (int i = 1000; i < 8192; ++i)
            if (rig.left[(size_t) i - 1] < 0.0f && rig.left[(size_t) i] >= 0.0f)
            {
                // The crossing is placed linearly: -0.1 followed by 0.3 puts it 0.25 of a frame
                // after i - 1.
                const double t = i - 1 + rig.left[(size_t) i - 1] / (rig.left[(size_t) i - 1] - rig.left[(size_t) i]);
                if (first < 0.0)
                    first = t;
                else
                    ++crossings;
                last = t;
            }
        ASSERT_GT (crossings, 10);
        // Periods divided by the span in frames, times the output rate, gives hertz.
        const double measured = crossings / (last - first) * c.rate;

        // Detune is continuous here; the 0.5 % tolerance (about 8.6 cents) covers the voice's
        // whole-cent rounding.
        const double detune = 1200.0 * std::log2 (c.masterTune / 440.0);
        const double expected = source * std::pow (2.0, (c.tune + detune) / 1200.0 + c.offset / 12.0);
        EXPECT_NEAR (measured / expected, 1.0, 0.005) << c.tune << " " << c.masterTune << " " << c.offset;
    }
}
