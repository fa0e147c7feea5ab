#pragma once

// The inner loop of a voice's run, shared by the memory and the streamed voice. Every frame
// does what processFrame does, in the same order and precision, with the reads, the hook's
// gains and the step taken from values that stay fixed over the run.

#include "engine/VKPackedWavFile.h"
#include "engine/VKSample.h"
#include "engine/VKVoice.h"
#include "params/RelaxedAccess.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace voicespan
{
constexpr double doubleEpsilon = 2.220446e-16;

template <typename Sample>
inline float value (Sample v) noexcept
{
    if constexpr (std::is_same_v<Sample, int16_t>)
        return (float) v * VKPackedWavFile::norm16_;
    else
        return v;
}
} // namespace voicespan

template <typename Sample, int Channels, typename StepFn>
int VKVoice::renderFrames (const Sample* data, uint64_t base, uint64_t firstFrame, uint64_t lastFrame, float* toLeft,
                           float* toRight, int count, const RunSetup& setup, StepFn&& afterStep)
{
    // One loop for each kind of run, so that none carries the work of another.
    if (setup.modulated)
        return setup.gains.scales
                   ? renderFramesAs<Sample, Channels, true, true> (data, base, firstFrame, lastFrame, toLeft, toRight, count, setup, afterStep)
                   : renderFramesAs<Sample, Channels, true, false> (data, base, firstFrame, lastFrame, toLeft, toRight, count, setup, afterStep);
    return setup.gains.scales
               ? renderFramesAs<Sample, Channels, false, true> (data, base, firstFrame, lastFrame, toLeft, toRight, count, setup, afterStep)
               : renderFramesAs<Sample, Channels, false, false> (data, base, firstFrame, lastFrame, toLeft, toRight, count, setup, afterStep);
}

template <typename Sample, int Channels, bool Modulated, bool Scales, typename StepFn>
int VKVoice::renderFramesAs (const Sample* data, uint64_t base, uint64_t firstFrame, uint64_t lastFrame, float* toLeft,
                             float* toRight, int count, const RunSetup& setup, StepFn& afterStep)
{
    using voicespan::value;

    const VKVoiceRunGains gains = setup.gains;
    // Without a pick position the divisor is the ratio throughout: its reciprocal once.
    const float ratioReciprocal = 1.0f / gains.pickRatio;
    const double stepAfterFirst = setup.step;
    const float velocity = config.velocity;
    const float sampleGain = relaxedLoad (sample->sampleInfo.gain);
    // A looping sample is never ended by its end position.
    const double end = sample->sampleInfo.loopMode != 0 ? std::numeric_limits<double>::infinity()
                                                         : (double) config.endPosition;
    const auto stage = EnvelopeStage::of (envelope);
    const bool inRelease = releasing;
    // Positions from which all four points lie in data: trunc (pos) in [firstFrame, lastFrame].
    const double lowest = (double) firstFrame, beyond = (double) lastFrame + 1.0;

    double pos = position;
    double s = step;
    float e = envelopeValue;
    bool attack = attacking;
    double counter = stageCounter;
    float divisor = config.gainDivisor;

    // Written back before anything that may look at the voice: reset, the modulator, the caller.
    const auto store = [&]
    {
        position = pos;
        step = s;
        envelopeValue = e;
        attacking = attack;
        stageCounter = counter;
        config.gainDivisor = divisor;
    };

    int t = 0;
    while (t < count)
    {
        if (! (pos >= lowest && pos < beyond))
            break;
        // Below 2^63 the signed conversions give what the unsigned ones do, with less work.
        const auto i = (int64_t) pos;

        // Reading: a whole frame, or the 4-point interpolator between frame i and i + 1.
        const Sample* p = data + (size_t) ((uint64_t) i - base) * (size_t) Channels;
        const double fraction = pos - (double) i;
        float l, r;
        // The fraction is never negative here: "0 or below epsilon in magnitude" is one test.
        if (fraction < voicespan::doubleEpsilon)
        {
            l = value (p[0]);
            r = Channels == 2 ? value (p[1]) : l;
        }
        else
        {
            const float f = (float) fraction;
            l = interpolate (value (p[-Channels]), value (p[0]), value (p[Channels]), value (p[2 * Channels]), f);
            r = Channels == 2 ? interpolate (value (p[1 - Channels]), value (p[1]), value (p[1 + Channels]),
                                             value (p[1 + 2 * Channels]), f)
                              : l;
        }

        // The configurator's hook.
        if constexpr (Scales)
        {
            float reciprocal = ratioReciprocal;
            if (gains.pickPosition != 0)
            {
                if (pos >= (double) gains.pickPosition)
                    divisor = (1.0f - gains.glide) * gains.pickRatio + gains.glide * divisor;
                reciprocal = 1.0f / divisor;
            }
            l = l * gains.gain * reciprocal;
            if (gains.leftToBoth)
                r = l;
        }

        e = stage.next (e, inRelease, attack, counter);
        if (e <= 0.0f)
        {
            store();
            reset();
            return t + 1;
        }

        const float g = e * velocity * sampleGain;
        float outLeft = l * g;
        float outRight = r * g;

        pos += s;
        if constexpr (Modulated)
            s = stepNow();
        else
            s = stepAfterFirst;
        const AfterStep after = afterStep (pos);

        if (pos >= end || after.exhausted)
        {
            store();
            reset();
            // Copies, so that the loop's own values never need an address.
            float lastLeft = outLeft, lastRight = outRight;
            modulator->processFrame (lastLeft, lastRight);
            if (active)
            {
                if (toLeft != nullptr)
                    toLeft[t] += lastLeft;
                if (toRight != nullptr)
                    toRight[t] += lastRight;
            }
            return t + 1;
        }

        if constexpr (Modulated)
            modulator->processFrame (outLeft, outRight);
        if (toLeft != nullptr)
            toLeft[t] += outLeft;
        if (toRight != nullptr)
            toRight[t] += outRight;
        ++t;

        if (after.leave)
            break;
    }

    store();
    return t;
}
