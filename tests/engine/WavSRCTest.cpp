/*
 * These tests check WavSRC, which chooses an engine rate and a number of resampling stages for a
 * host rate, reports through computeCounts how many engine frames a host block needs, and converts
 * those frames to host frames in process. They cover the table of plans, the carry of half frames
 * across odd blocks, the independence of the output from how the host cuts its stream, the
 * decimator's input pattern, frequency and level kept through every plan, and the DirectForm FIR.
 * In every streaming test computeCounts is called before each process call, and process is then
 * given exactly the count it returned.
 */
#include "engine/WavSRC.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
// Converts a sine rendered at the engine rate in host blocks of the given size, as the wrapper
// does, and returns the host-rate signal.
std::vector<float> convertSine (WavSRC& src, double frequency, int hostBlock, int numBlocks, bool stereo)
{
    std::vector<float> out;
    std::vector<float> engineL (8192), engineR (8192), hostL ((size_t) hostBlock), hostR ((size_t) hostBlock);
    double phase = 0.0;
    // Phase is measured in cycles and keeps running across blocks, so the engine sees one
    // continuous sine.
    const double increment = frequency / src.getEngineRate();
    for (int b = 0; b < numBlocks; ++b)
    {
        const int engineFrames = src.computeCounts (hostBlock, true);
        for (int i = 0; i < engineFrames; ++i)
        {
            engineL[(size_t) i] = engineR[(size_t) i] = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * phase));
            phase += increment;
        }
        const float* in[2] = { engineL.data(), engineR.data() };
        float* host[2] = { hostL.data(), hostR.data() };
        // With no stages the engine runs at the host rate and the count equals the block, so
        // frames are copied straight through.
        if (src.getNumStages() == 0)
            std::copy (engineL.begin(), engineL.begin() + engineFrames, hostL.begin());
        else
            src.process (in, stereo ? 2 : 1, engineFrames, host);
        // Only the left channel is collected; stereo runs exercise the second channel but the
        // checks read only the left.
        out.insert (out.end(), hostL.begin(), hostL.begin() + hostBlock);
    }
    return out;
}

double estimateFrequency (const std::vector<float>& x, double rate, size_t skip)
{
    // Rising zero crossings with linear interpolation, over the settled part.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = skip + 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // The crossing point is interpolated between the two samples that straddle zero.
            const double t = (double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    // Fewer than two crossings give no span, and the function returns 0.
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

double rmsDb (const std::vector<float>& x, size_t skip)
{
    double sum = 0.0;
    for (size_t i = skip; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    // Mean power after skip, in dB; x must hold more samples than skip.
    return 10.0 * std::log10 (sum / (double) (x.size() - skip));
}
} // namespace

TEST (WavSRC, PlansAndEngineFramesPerBlock)
{
    struct Case { int hostRate; int effectiveRate; int engineRate; int stages; int block; int engineFrames; };
    // At 96 kHz the engine runs at 48 kHz with one stage, so 1024 host frames take 512; at 32 kHz
    // they take 1536, and at 64 kHz 768 through two stages. 22050 is treated as 32000 and 384000
    // as 192000. 70000 keeps the 64000 plan's 3/4 ratio, giving 52500.
    const Case cases[] = {
        { 44100, 44100, 44100, 0, 1024, 1024 },
        { 48000, 48000, 48000, 0, 1024, 1024 },
        { 96000, 96000, 48000, 1, 1024, 512 },
        { 88200, 88200, 44100, 1, 1024, 512 },
        { 32000, 32000, 48000, 1, 1024, 1536 },
        { 64000, 64000, 48000, 2, 1024, 768 },
        { 176400, 176400, 44100, 2, 1024, 256 },
        { 192000, 192000, 48000, 2, 1024, 256 },
        { 22050, 32000, 48000, 1, 1024, 1536 },  // below the lowest plan
        { 384000, 192000, 48000, 2, 1024, 256 }, // above the highest
        // No plan of their own: the nearest plan's stages, the engine at the matching rate.
        { 50000, 50000, 50000, 0, 1024, 1024 },
        { 100000, 100000, 50000, 1, 1024, 512 },
        { 70000, 70000, 52500, 2, 1024, 768 },
    };
    for (const auto& c : cases)
    {
        WavSRC src (c.hostRate);
        EXPECT_EQ (src.getHostRate(), c.effectiveRate) << c.hostRate;
        EXPECT_EQ (src.getEngineRate(), c.engineRate) << c.hostRate;
        EXPECT_EQ (src.getNumStages(), c.stages) << c.hostRate;
        EXPECT_EQ (src.computeCounts (c.block, false), c.engineFrames) << c.hostRate;
    }
}

TEST (WavSRC, OddBlocksCarryAPendingSample)
{
    WavSRC src (88200);
    std::vector<float> in (64, 0.25f), out (128);
    const float* ins[2] = { in.data(), in.data() };
    float* outs[2] = { out.data(), out.data() + 0 };
    std::vector<float> outR (128);
    outs[1] = outR.data();

    // At 88200 a block of 101 needs 50.5 engine frames, so the counts go 51, 50, 51 as the half
    // frame is carried over.
    EXPECT_EQ (src.computeCounts (101, true), 51);
    src.process (ins, 2, 51, outs);
    EXPECT_EQ (src.computeCounts (101, true), 50);
    src.process (ins, 2, 50, outs);
    EXPECT_EQ (src.computeCounts (101, true), 51);
}

TEST (WavSRC, AnyBlockSizesGiveTheSameStream)
{
    // Odd blocks leave a doubler's sample pending and a resampler between phases; the next block
    // must go on from there, so that cutting the host's stream into other blocks changes nothing.
    // Each conversion takes the engine frames its counts ask for from one continuous tone.
    struct Stream
    {
        std::vector<float> left, right;
        long long engineFrames = 0;
    };
    const auto convert = [] (int rate, int channels, const std::vector<int>& blocks, int total)
    {
        WavSRC src (rate);
        Stream s;
        std::vector<float> engineL (2048), engineR (2048), hostL (1024), hostR (1024);
        // The block sizes repeat in a cycle until total host frames are collected.
        for (size_t b = 0; (int) s.left.size() < total; ++b)
        {
            // The last block is trimmed so both runs stop at exactly total frames.
            const int host = std::min (blocks[b % blocks.size()], total - (int) s.left.size());
            const int engine = src.computeCounts (host, true);
            for (int i = 0; i < engine; ++i, ++s.engineFrames)
            {
                // The tone is computed from the absolute engine frame index, so both ways of
                // cutting the stream feed identical input.
                const double t = (double) s.engineFrames / src.getEngineRate();
                engineL[(size_t) i] = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t));
                engineR[(size_t) i] = (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 3100.0 * t));
            }
            const float* in[2] = { engineL.data(), engineR.data() };
            float* out[2] = { hostL.data(), hostR.data() };
            src.process (in, channels, engine, out);
            s.left.insert (s.left.end(), hostL.begin(), hostL.begin() + host);
            if (channels == 2)
                s.right.insert (s.right.end(), hostR.begin(), hostR.begin() + host);
        }
        return s;
    };
    // Returns the first index that differs, the shorter length when one stream is a prefix of the
    // other, or -1 when they are equal.
    const auto firstDifference = [] (const std::vector<float>& a, const std::vector<float>& b)
    {
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            if (a[i] != b[i])
                return (int) i;
        return a.size() == b.size() ? -1 : (int) std::min (a.size(), b.size());
    };

    constexpr int total = 6000;
    for (int rate : { 32000, 64000, 88200, 176400, 192000 })
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << channels << " channel(s)");
            const auto whole = convert (rate, channels, { 1024 }, total);
            // Blocks of 1 and 2 make sure that carrying partial state across tiny blocks is
            // exercised.
            const auto cut = convert (rate, channels, { 101, 1, 333, 2, 1024, 7, 50 }, total);
            EXPECT_EQ (cut.engineFrames, whole.engineFrames) << "engine frames taken";
            EXPECT_EQ (firstDifference (cut.left, whole.left), -1);
            EXPECT_EQ (firstDifference (cut.right, whole.right), -1);
        }
}

TEST (WavSRC, DecimatorTakesTwoThenOneInputs)
{
    PolyphaseDecimator d (2, 3, WavSRC::coefficients2x_, std::make_shared<SRCFilter> (96000.0));
    EXPECT_EQ (d.getInputsPerOutput (0), 2);
    // Phases alternate between two inputs and one, so 3 inputs give 2 outputs: 1024 outputs need
    // 1536 inputs, and a single output needs 2.
    EXPECT_EQ (d.getInputsPerOutput (1), 1);
    EXPECT_EQ (d.getExpectedInputNumber (1024), 1536);
    EXPECT_EQ (d.getExpectedInputNumber (1), 2);

    std::vector<float> in (3, 1.0f), out (2);
    d.interpolate (in.data(), 3, out.data(), 2);
    // Three inputs and two outputs complete the cycle, so the phase is back at 0.
    EXPECT_EQ (d.getPhaseIndex(), 0);
}

TEST (WavSRC, SineKeepsFrequencyAndLevelThroughEveryPlan)
{
    for (int rate : { 32000, 64000, 88200, 96000, 176400, 192000, 100000, 70000 })
        for (bool stereo : { false, true })
        {
            WavSRC src (rate);
            const auto out = convertSine (src, 1000.0, 1000, 40, stereo);
            // One twentieth of a second is skipped (3200 samples at 64 kHz) so the filters can
            // settle before measuring.
            const size_t skip = (size_t) rate / 20;
            EXPECT_NEAR (estimateFrequency (out, rate, skip), 1000.0, 1.0) << rate;
            // 0.5 amplitude sine: -9.03 dB RMS.
            EXPECT_NEAR (rmsDb (out, skip), 20.0 * std::log10 (0.5 / std::sqrt (2.0)), 0.5) << rate;
        }
}

TEST (WavSRC, DirectFormIsAnFir)
{
    // An impulse of 1 reproduces the four taps; the 2 at index 5 gives 2 × 0.5 = 1, and at index 4
    // the first impulse has already left the four-tap window, so the output is 0.
    DirectForm f ({ 0.5f, 0.25f, 0.125f, 0.0625f });
    const float input[] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f };
    const float expected[] = { 0.5f, 0.25f, 0.125f, 0.0625f, 0.0f, 1.0f };
    for (int i = 0; i < 6; ++i)
    {
        f.process (input[i]);
        EXPECT_FLOAT_EQ (f.getOutput(), expected[i]) << i;
    }
}
