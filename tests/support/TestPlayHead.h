/*
 * getPosition builds a fresh position from the public fields on every call, so a change made
 * before a block shows in that block; with available false it answers an empty optional.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A play head whose answers the test sets block by block.
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! available)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    bool available = true;
    double bpm = 120.0, ppq = 0.0;
    int numerator = 4, denominator = 4;
    bool playing = false;
};
