#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <cmath>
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

// Writes a Standard MIDI File at `bpm` holding one note that starts on the first beat.
inline bool writeSingleNote (const juce::File& file, int note, int velocity, double beats, double bpm)
{
    constexpr int ticksPerBeat = 960;
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60.0e6 / bpm)), 0.0);
    track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, note), beats * ticksPerBeat);
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerBeat);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out);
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
