#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
// Runs the render tool as a user would, under the test process's product home.
juce::String runRenderTool (const juce::StringArray& args, int& exitCode)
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
    process.waitForProcessToFinish (60000);
    exitCode = (int) process.getExitCode();
    return output;
}
} // namespace

TEST (RenderTool, WritesAValidWavAtHostRates)
{
    const juce::TemporaryFile wavFile (".wav");
    for (int rate : { 44100, 48000 })
    {
        int exitCode = 0;
        const auto output = runRenderTool ({ "--out", wavFile.getFile().getFullPathName(), "--rate", juce::String (rate),
                                             "--block", "333" }, exitCode);
        ASSERT_EQ (exitCode, 0) << output;
        EXPECT_TRUE (output.contains ("real-time factor")) << output;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::FileInputStream (wavFile.getFile()), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->sampleRate, rate);
        EXPECT_EQ (reader->numChannels, 2u);
        // The built-in phrase lasts about five seconds at 120 bpm, plus the tail.
        EXPECT_GT (reader->lengthInSamples, (juce::int64) rate * 5);

        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        const float peak = audio.getMagnitude (0, audio.getNumSamples());
        EXPECT_GT (peak, 0.01f);
        EXPECT_LE (peak, 1.0f);
    }
}

TEST (RenderTool, RefusesBadInputWithAMessage)
{
    const juce::TemporaryFile notMidi (".mid");
    notMidi.getFile().replaceWithText ("this is not a MIDI file");

    struct Case { juce::StringArray args; const char* message; };
    const Case cases[] = {
        { { "--midi", notMidi.getFile().getFullPathName() }, "cannot read the MIDI file" },
        { { "--state", "/nonexistent/state.grwstate" }, "cannot load the state file" },
        { { "--rate", "0" }, "out of range" },
        { { "--bogus" }, "unknown option" },
    };
    for (const auto& c : cases)
    {
        int exitCode = 0;
        const auto output = runRenderTool (c.args, exitCode);
        EXPECT_NE (exitCode, 0) << c.args.joinIntoString (" ");
        EXPECT_TRUE (output.contains (c.message)) << output;
    }
}
