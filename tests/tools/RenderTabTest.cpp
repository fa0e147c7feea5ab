/*
 * Renders tab files through the grw-render tool and checks both the WAV it writes and its voice
 * log. readTabWav turns a WAV into its length in seconds, its rate and its peak. startedNotes
 * pulls from the tab-separated voice log the frames at which notes started. The tests play the
 * demo tab at 48 kHz and check its length and note onsets, play a sample .gp5 with and without
 * --tab-follow, and check that an unreadable or absent tab exits 1 with a "cannot load" line.
 */
#include "DemoTab.h"
#include "RenderToolSupport.h"
#include "SampleSongs.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
juce::String runRender (const juce::StringArray& args, int& exitCode)
{
    return rendertest::runRenderTool (args, exitCode);
}

struct Wav
{
    double seconds = 0.0, rate = 0.0;
    float peak = 0.0f;
};

// When the read fails, seconds and peak stay at zero, so the length and peak checks fail instead
// of passing.
Wav readTabWav (const juce::File& file)
{
    juce::AudioBuffer<float> audio;
    Wav w;
    if (! rendertest::readWav (file, audio, w.rate))
        return w;
    // Length is samples over rate; for example, 480000 samples at 48000 Hz is 10 s. The peak is
    // taken over all channels.
    w.seconds = (double) audio.getNumSamples() / w.rate;
    w.peak = audio.getMagnitude (0, audio.getNumSamples());
    return w;
}

// Frames of the notes the voices started, from the voice log.
std::vector<int> startedNotes (const juce::File& log)
{
    std::vector<int> frames;
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    // Starts at 1 to skip the header row.
    for (int i = 1; i < lines.size(); ++i)
    {
        juce::StringArray fields;
        fields.addTokens (lines[i], "\t", "");
        // Keeps only rows with all nine fields where the kind (field 1) is 0 and the started flag
        // (field 8) is 1; field 0 is the frame.
        if (fields.size() >= 9 && fields[1] == "0" && fields[8] == "1")
            frames.push_back (fields[0].getIntValue());
    }
    return frames;
}
} // namespace

TEST (RenderTab, PlaysTheWelcomeSongToItsEnd)
{
    const juce::TemporaryFile tab (".gpx"), wav (".wav"), log (".tsv");
    const auto bytes = GrwDemoTab::gpxBytes();
    ASSERT_TRUE (tab.getFile().replaceWithData (bytes.data(), bytes.size()));

    int exitCode = 0;
    const auto output = runRender ({ "--tab", tab.getFile().getFullPathName(), "--out", wav.getFile().getFullPathName(),
                                     "--rate", "48000", "--tail", "1", "--voice-log", log.getFile().getFullPathName() },
                                   exitCode);
    ASSERT_EQ (exitCode, 0) << output;

    // Five measures of four quarter notes at the song's 112 bpm (1, 2, 1 again, 3, 4), then the tail.
    const double quarter = 60.0 / 112.0;
    const auto w = readTabWav (wav.getFile());
    // 20 quarters come to about 10.71 s; adding the 1 s tail gives about 11.71 s, allowed to be
    // off by 0.1 s.
    EXPECT_NEAR (w.seconds, 20 * quarter + 1.0, 0.1);
    EXPECT_GT (w.peak, 0.01f);

    // Notes start on the beats the durations put them on: the eighths of the first bar, the
    // second measure at 4 quarter notes, the last one at 16.
    const auto frames = startedNotes (log.getFile());
    ASSERT_FALSE (frames.empty()) << output;
    const auto startsNear = [&] (double quarters) {
        // Converts quarters to frames at 48 kHz; 4 quarters gives 4 × 0.536 × 48000, about 102857
        // frames, and the 48-frame tolerance is 1 ms.
        const double at = quarters * quarter * 48000.0;
        return std::any_of (frames.begin(), frames.end(), [at] (int f) { return std::abs (f - at) <= 48.0; });
    };
    for (double q : { 0.0, 0.5, 1.0, 1.5, 2.0, 4.0, 8.0, 16.0 })
        EXPECT_TRUE (startsNear (q)) << q << " quarter notes";
    // No note may start at 3.5 quarters, so onsets must follow the durations rather than fall on
    // every eighth.
    EXPECT_FALSE (startsNear (3.5));
}

TEST (RenderTab, FixturesEndAndBadFilesFail)
{
    const juce::TemporaryFile wav (".wav"), song (".gp5");
    int exitCode = 0;
    const auto bytes = GrwTabWriter::sampleFile ("Sample.gp5").bytes;
    ASSERT_TRUE (song.getFile().replaceWithData (bytes.data(), bytes.size()));
    const auto fixture = song.getFile();
    auto output = runRender ({ "--tab", fixture.getFullPathName(), "--out", wav.getFile().getFullPathName(), "--tempo", "480",
                               "--tail", "0.5" },
                             exitCode);
    ASSERT_EQ (exitCode, 0) << output;
    const auto w = readTabWav (wav.getFile());
    EXPECT_GT (w.peak, 0.01f);
    // At --tempo 480 the sample song must end in under 20 s.
    EXPECT_LT (w.seconds, 20.0);

    // With following on, the simulated host starts the tab at its first beat.
    output = runRender ({ "--tab", fixture.getFullPathName(), "--out", wav.getFile().getFullPathName(), "--tempo", "480",
                          "--tail", "0.5", "--tab-follow" },
                        exitCode);
    ASSERT_EQ (exitCode, 0) << output;
    // Following the host must not change the length by more than 0.1 s.
    EXPECT_NEAR (readTabWav (wav.getFile()).seconds, w.seconds, 0.1);

    const juce::TemporaryFile broken (".gp5");
    ASSERT_TRUE (broken.getFile().replaceWithText ("FICHIER GUITAR PRO v5.00 but nothing after it"));
    // A file with only a header, and a path that does not exist, must both fail in the same way.
    for (const auto& path : { broken.getFile().getFullPathName(), juce::String ("/no/such/tab.gp5") })
    {
        output = runRender ({ "--tab", path, "--out", wav.getFile().getFullPathName() }, exitCode);
        EXPECT_EQ (exitCode, 1) << output;
        EXPECT_TRUE (output.startsWith ("grw-render: cannot load " + path + ": ")) << output;
        EXPECT_FALSE (output.containsIgnoreCase ("failed")) << "the reader's and the player's leads repeat the line's: " << output;
    }
}
