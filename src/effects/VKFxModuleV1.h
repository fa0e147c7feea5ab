#pragma once

#include <juce_dsp/juce_dsp.h>
#include <atomic>

class VKInstrument;
class VKParameterList;

// The effects rack. This first version registers itself with the instrument and records what
// the processor asks of it; the compressor, equaliser, delay and reverb replace its insides.
class VKFxModuleV1
{
public:
    VKFxModuleV1 (VKInstrument* instrument, VKParameterList* parameters);
    ~VKFxModuleV1();

    void init() {}
    void reInit (bool useDefaultRate);
    void updateBPM (double bpm, int timeSigDenominator);
    void process (juce::dsp::ProcessContextReplacing<float>&) {}

    std::atomic<int> reInitCount { 0 };
    std::atomic<int> updateBPMCount { 0 };
    double lastBpm = 0.0;
    int lastDenominator = 0;

private:
    VKInstrument* instrument;
    VKParameterList* parameters;
};
