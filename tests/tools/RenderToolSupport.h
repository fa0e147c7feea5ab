#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <memory>

namespace rendertest
{
// Runs the render tool as a user would, under the test process's product home; its output and
// exit code (-1 when it could not start).
inline juce::String runRenderTool (const juce::StringArray& args, int& exitCode)
{
    juce::ChildProcess process;
    juce::StringArray command { GRW_RENDER_TOOL };
    command.addArray (args);
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        exitCode = -1;
        return {};
    }
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (-1);
    exitCode = (int) process.getExitCode();
    return output;
}

inline bool readWav (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr || reader->numChannels == 0)
        return false;
    sampleRate = reader->sampleRate;
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    return reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
}
} // namespace rendertest
