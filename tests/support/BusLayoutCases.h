#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The bus layouts a host may offer the instrument, and whether it takes them: it fills one stereo
// output (its amp chain works in two channels; a mono output crashed it), and its input, which
// shares the host's buffer and is never read, may be off, mono or stereo. The processor's own
// tests and the plug-in host test go through the same table.
namespace BusLayoutCases
{
struct Case
{
    const char* name;
    juce::AudioChannelSet input, output;
    bool accepted;
};

inline std::vector<Case> all()
{
    using Set = juce::AudioChannelSet;
    return {
        { "stereo out, input off", Set::disabled(), Set::stereo(), true },
        { "stereo in and out", Set::stereo(), Set::stereo(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), true },
        { "mono out, input off", Set::disabled(), Set::mono(), false },
        { "mono in and out", Set::mono(), Set::mono(), false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "5.1 out", Set::disabled(), Set::create5point1(), false },
        { "7.1 out", Set::stereo(), Set::create7point1(), false },
        { "two discrete channels out", Set::disabled(), Set::discreteChannels (2), false },
        { "LCR in", Set::createLCR(), Set::stereo(), false },
        { "two discrete channels in", Set::discreteChannels (2), Set::stereo(), false },
        { "output off", Set::stereo(), Set::disabled(), false },
    };
}
} // namespace BusLayoutCases
