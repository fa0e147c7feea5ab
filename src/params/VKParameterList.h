#pragma once

#include <cstdint>

// The abstract parameter list: the tempo record, the host-transport fields and the
// MIDI-controller assignment table shared by every instrument's list.
class VKParameterList
{
public:
    static constexpr int numMidiSources = 132;

    VKParameterList();
    virtual ~VKParameterList() = default;

    virtual void setParameter (int index, float value) = 0;
    virtual float getParameter (int index) = 0;

    int32_t preparedState = 0;
    bool isLoadingState = false;

    double bpm = 120.0;
    int32_t timeSigDenominator = 4;
    double sampleRate = 44100.0;
    double secondsPerFrame = 1.0 / 44100.0;
    double beatsPerFrame = 2.0 / 44100.0;
    double beatsPerSecond = 2.0;
    double beatsPerMillisecond = 0.002;

    bool isHostPlaying = false;
    double lastHostPosition = 0.0;

    int32_t midiControllerMap[numMidiSources];
    int32_t learnParameter = -1;
};
