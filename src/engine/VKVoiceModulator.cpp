/*
 * Drives a per-voice sine that raises the level in decibels and yields a pitch factor through
 * VKUtility::pitchRatio. The depths come either from a frame-counted delay, attack, hold and decay
 * timeline or from smoothed manual values. processFrame does nothing until start sets running, and
 * start fixes the stage boundaries from the engine's rate.
 */
#include "engine/VKVoiceModulator.h"

#include "engine/VKInstrument.h"
#include "engine/VKUtility.h"

#include <cmath>

namespace
{
// Converts decibels to linear amplitude and treats -100 dB and below as silence: 6 dB gives about
// 1.995 and 0 dB gives 1.
float levelGain (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, 0.05f * db);
}

double engineRate (const VKInstrument* instrument) noexcept
{
    // A missing instrument or a non-positive rate falls back to 44.1 kHz, so the divisions by the
    // rate never see zero.
    const double rate = instrument != nullptr ? (double) instrument->sampleRate : 44100.0;
    return rate > 0.0 ? rate : 44100.0;
}
} // namespace

VKVoiceModulator::VKVoiceModulator (const VKInstrument* inst) : instrument (inst)
{
    sampleRate = engineRate (instrument);
    phaseIncrement = twoPi * oscillatorFrequency / sampleRate;
    // This is a one-pole coefficient that covers about 63% of the distance in decayTime ms: at
    // 44.1 kHz and 2000 ms it is 1 - exp(-1/88200), about 1.13e-5 per frame.
    decayCoefficient = (float) (1.0 - std::exp (-1.0 / (sampleRate * decayTime * 0.001)));

    // The manual rate glides over 0.1 s (4410 frames at 44.1 kHz), while the two depths have no
    // ramp and jump straight to new targets.
    manualRate.reset ((int) std::floor (0.1 * sampleRate));
    manualRate.setCurrentAndTargetValue (nominalRate);
    manualPitchDepth.reset (0);
    manualPitchDepth.setCurrentAndTargetValue (pitchDepth);
    manualAmplitudeDepth.reset (0);
    manualAmplitudeDepth.setCurrentAndTargetValue (amplitudeDepth);
}

void VKVoiceModulator::setFrequency (double frequency) noexcept
{
    oscillatorFrequency = frequency;
    phaseIncrement = twoPi * oscillatorFrequency / sampleRate;
}

double VKVoiceModulator::stepOscillator() noexcept
{
    // The sine is read before the phase advances and is mapped to 0..1, so the modulation only
    // ever raises pitch and level.
    const double lfo = (std::sin (phase) + 1.0) * 0.5;
    phase += phaseIncrement;
    while (phase >= twoPi)
        phase -= twoPi;
    return lfo;
}

void VKVoiceModulator::start()
{
    if (running)
        return;

    const double r = engineRate (instrument);
    running = true;
    // Stage ends are cumulative frame counts: with the defaults at 44.1 kHz the delay ends at
    // 8820, the attack at 22050 and the hold at 44100.
    delayEnd = (int) (delayTime * 0.001 * r);
    attackEnd = (int) (delayEnd + r * attackTime * 0.001);
    holdEnd = (int) (attackEnd + holdTime * 0.001 * r);
    frameCounter = 0;
    currentAmplitudeDepth = 0.0f;
    currentPitchDepth = 0.0f;
    gain = 1.0f;
    pitchFactor = 1.0f;
    attackFraction = 0.0;
    attackFrames = (int) (std::trunc (r) * attackTime * 0.001);
    decayCoefficient = (float) (1.0 - std::exp (-1.0 / (r * decayTime * 0.001)));
    phase = 0.0;
    sampleRate = r;
    currentRate = startRateFactor * nominalRate;
    setFrequency (currentRate);
}

void VKVoiceModulator::stop()
{
    if (! running)
        return;
    running = false;
    timedMode = true;
    wheel = 0.0f;
    wheelTarget = 0.0f;
    gain = 1.0f;
    pitchFactor = 1.0f;
    attackCounter = 0;
}

void VKVoiceModulator::processFrame (float& left, float& right)
{
    if (! running)
        return;

    if (timedMode)
    {
        const int n = frameCounter;
        // During the delay only the counter moves, and the wheel, phase, gain and pitch factor
        // stay as start left them.
        if (n < delayEnd)
        {
            ++frameCounter;
        }
        else
        {
            // The wheel follows its target with a one-pole step of 0.005 per frame, a time
            // constant of about 200 frames.
            wheel = 0.995f * wheel + 0.005f * wheelTarget;
            const double lfo = stepOscillator();

            if (n < attackEnd)
            {
                if (attackCounter < attackFrames)
                    ++attackCounter;
                // The fraction ramps from 0 to 1 over attackFrames frames, and a zero-length
                // attack jumps straight to 1.
                attackFraction = attackFrames > 0 ? (double) attackCounter / attackFrames : 1.0;
                const float a = wheel * (float) attackFraction;
                currentPitchDepth = pitchDepth * a;
                currentAmplitudeDepth = a * amplitudeDepth;
            }
            else if (n < holdEnd)
            {
                const float a = wheel * (float) attackFraction;
                currentPitchDepth = pitchDepth * a;
                currentAmplitudeDepth = a * amplitudeDepth;
            }
            else
            {
                // After the hold, the depths and the rate glide toward their sustained values, and
                // the wheel no longer scales them.
                currentAmplitudeDepth += (sustainedAmplitudeDepth - currentAmplitudeDepth) * decayCoefficient;
                currentPitchDepth += (sustainedPitchDepth - currentPitchDepth) * decayCoefficient;
                currentRate += (sustainedRate - currentRate) * decayCoefficient;
                if ((double) currentRate != oscillatorFrequency)
                    setFrequency (currentRate);
            }

            pitchFactor = VKUtility::pitchRatio (currentPitchDepth * (float) lfo);
            gain = levelGain ((float) lfo * currentAmplitudeDepth);
            ++frameCounter;
        }
    }
    else
    {
        const float rate = manualRate.getNextValue();
        if ((double) rate != oscillatorFrequency)
            setFrequency (rate);
        wheel = 0.995f * wheel + 0.005f * wheelTarget;
        const double lfo = stepOscillator();
        currentPitchDepth = manualPitchDepth.getNextValue() * wheel;
        currentAmplitudeDepth = wheel * manualAmplitudeDepth.getNextValue();
        pitchFactor = VKUtility::pitchRatio (currentPitchDepth * (float) lfo);
        gain = levelGain ((float) lfo * currentAmplitudeDepth);
    }

    left *= gain;
    right *= gain;
}
