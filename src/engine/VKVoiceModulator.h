#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class VKInstrument;

// A voice's vibrato and tremolo unit: a unipolar sine that raises the pitch by up to the pitch
// depth and the level by up to the amplitude depth. In timed mode the depths follow a delay,
// attack, hold and decay timeline; otherwise they follow the mod wheel. Its inputs are written
// on the audio thread by the modulation control, so it needs no lock.
class VKVoiceModulator
{
public:
    explicit VKVoiceModulator (const VKInstrument* instrument);

    // Starts from the delay stage; does nothing while running.
    void start();

    // Back to rest: unit gain and pitch, wheel at zero, timed mode.
    void stop();

    bool isRunning() const noexcept { return running; }

    // One engine frame: advances the timeline and oscillator and scales both outputs by the gain.
    // The pitch factor it leaves enters the voice's step of the next frame.
    void processFrame (float& left, float& right);

    float getPitchFactor() const noexcept { return pitchFactor; }
    float getGain() const noexcept { return gain; }

    bool timedMode = true;
    int attackFrames = 0;
    int attackCounter = 0;
    double twoPi = juce::MathConstants<double>::twoPi;
    double oscillatorFrequency = 6.6666665;
    double phase = 0.0;
    double sampleRate = 44100.0;
    double phaseIncrement = 0.0;
    bool running = false;
    double attackFraction = 0.0;
    float nominalRate = 6.6666665f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> manualRate;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> manualPitchDepth;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> manualAmplitudeDepth;
    float delayTime = 200.0f;  // milliseconds
    float attackTime = 300.0f;
    float holdTime = 500.0f;
    float decayTime = 2000.0f;
    float sustain = 1.0f;
    float decayCoefficient = 0.0f;
    float currentAmplitudeDepth = 0.0f; // decibels
    float currentPitchDepth = 0.0f;     // semitones
    float currentRate = 0.0f;           // Hz
    float sustainedAmplitudeDepth = 6.0f;
    float sustainedPitchDepth = 1.0f;
    float sustainedRate = 6.6666665f;
    float gain = 1.0f;
    float pitchFactor = 1.0f;
    float startRateFactor = 0.98f;
    float amplitudeDepth = 6.0f;
    float pitchDepth = 1.0f;
    int delayEnd = 0;
    int frameCounter = 0;
    int attackEnd = 0;
    int holdEnd = 0;
    const VKInstrument* instrument;
    float wheel = 0.0f;
    float wheelTarget = 0.0f;

private:
    void setFrequency (double frequency) noexcept;
    double stepOscillator() noexcept;
};
