#include "GpWriter.h"
#include "RenderToolSupport.h"
#include "ToolProcess.h"
#include "engine/PackedFixture.h"
#include "engine/VKInstrument.h"
#include "plugin/Headless.h"
#include "base/XmlFiles.h"
#include "performance/KORParameterIndices.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
using rendertest::readWav;
using rendertest::runRenderTool;
using rendertest::writeSingleNote;

tooltest::ToolRun runThroughShell (const juce::String& setUp, const juce::StringArray& args)
{
    juce::StringArray command { GRW_RENDER_TOOL };
    command.addArray (args);
    return tooltest::run (setUp, command);
}

// Channels summed to mono over [startSeconds, endSeconds).
std::vector<double> monoSection (const juce::AudioBuffer<float>& audio, double sampleRate, double startSeconds, double endSeconds)
{
    const int start = juce::jlimit (0, audio.getNumSamples(), (int) (startSeconds * sampleRate));
    const int end = juce::jlimit (start, audio.getNumSamples(), (int) (endSeconds * sampleRate));
    std::vector<double> mono ((size_t) (end - start), 0.0);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = start; i < end; ++i)
            mono[(size_t) (i - start)] += audio.getSample (c, i);
    return mono;
}

struct PitchEstimate
{
    double frequency = 0.0;
    double clarity = 0.0; // normalised correlation at the chosen period: 1 for a perfectly periodic signal
};

// Fundamental of a harmonic-rich tone from its normalised autocorrelation
// r(t) = 2 sum x[i] x[i+t] / sum (x[i]^2 + x[i+t]^2), searched between the periods of
// minHz and maxHz. A strong harmonic or a sub-harmonic can come close to the true period's peak,
// so the shortest lag whose peak reaches 90 % of the highest one wins; a parabola through the
// peak and its neighbours gives the fractional period.
PitchEstimate estimatePitch (const std::vector<double>& x, double sampleRate, double minHz, double maxHz)
{
    const int minLag = std::max (2, (int) std::floor (sampleRate / maxHz));
    const int maxLag = (int) std::ceil (sampleRate / minHz);
    const int window = (int) x.size() - maxLag - 1;
    if (window <= maxLag)
        return {};

    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double cross = 0.0, energy = 0.0;
        for (int i = 0; i < window; ++i)
        {
            cross += x[(size_t) i] * x[(size_t) (i + lag)];
            energy += x[(size_t) i] * x[(size_t) i] + x[(size_t) (i + lag)] * x[(size_t) (i + lag)];
        }
        r[(size_t) lag] = energy > 0.0 ? 2.0 * cross / energy : 0.0;
    }

    std::vector<int> peaks;
    double highest = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (r[(size_t) lag] > 0.0 && r[(size_t) lag] >= r[(size_t) lag - 1] && r[(size_t) lag] > r[(size_t) lag + 1])
        {
            peaks.push_back (lag);
            highest = std::max (highest, r[(size_t) lag]);
        }

    for (int lag : peaks)
        if (r[(size_t) lag] >= 0.9 * highest)
        {
            const double a = r[(size_t) lag - 1], b = r[(size_t) lag], c = r[(size_t) lag + 1];
            const double curve = a - 2.0 * b + c;
            const double shift = curve < 0.0 ? 0.5 * (a - c) / curve : 0.0;
            return { sampleRate / (lag + shift), b - 0.25 * (a - c) * shift };
        }
    return {};
}

// Writes a Standard MIDI File of `notes` notes and their ends, all on the first tick.
bool writeBurst (const juce::File& file, int notes)
{
    juce::MidiMessageSequence track;
    for (int i = 0; i < notes; ++i)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, 40 + i % 24, (juce::uint8) 100), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 40 + i % 24), 0.0);
    }
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && midi.writeTo (stream);
}

double equalTemperedFrequency (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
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

// Every way a user can get the command line or its files wrong: the message names the option,
// its value and what is allowed; usage errors exit 2, failures 1; the output is checked before the
// instrument is even made (no "processor const" in the verbose log), and nothing is left behind.
TEST (RenderTool, CommandLineAndFileErrors)
{
    const auto folder = packedtest::tempFolder ("render");
    const auto notMidi = folder.getChildFile ("not.mid");
    notMidi.replaceWithText ("this is not a MIDI file");
    const auto shortNote = folder.getChildFile ("note.mid");
    ASSERT_TRUE (writeSingleNote (shortNote, 52, 100, 0.5, 120.0));
    // A state document one byte over the limit of what the instrument reads.
    const auto hugeState = folder.getChildFile ("huge.grwstate");
    {
        juce::FileOutputStream stream (hugeState);
        ASSERT_TRUE (stream.openedOk());
        stream.writeText ("<KRT_STATE>", false, false, nullptr);
        stream.writeRepeatedByte (' ', (size_t) GrwXml::Limits().maxBytes - 22);
        stream.writeText ("</KRT_STATE>", false, false, nullptr);
    }
    ASSERT_EQ (hugeState.getSize(), (juce::int64) GrwXml::Limits().maxBytes + 1);
    const auto out = folder.getChildFile ("out").getFullPathName();
    ASSERT_TRUE (juce::File (out).createDirectory());
    const auto wav = out + "/x.wav";

    // A product home whose sample folder is empty, and one whose library lost a packed file.
    const auto emptyHome = folder.getChildFile ("empty-home").getFullPathName();
    const auto brokenHome = folder.getChildFile ("broken-home");
    // The generator beside the render tool in the build folder.
    const juce::String generator (GRW_GEN_LIBRARY_TOOL);
    ASSERT_TRUE (brokenHome.getChildFile ("Samples").createDirectory());
    packedtest::writeSmallLibrary (brokenHome.getChildFile ("Samples"), "GRWBg");
    ASSERT_TRUE (brokenHome.getChildFile ("Samples/GRWBg_2.pack").deleteFile());

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        juce::String message; // expected on stderr, or on stdout for --help
        juce::String setUp = {};
        bool writes = false; // whether x.wav is there afterwards
    };
    const Case cases[] = {
        { { "--help" }, 0, "usage: grw-render [options]" },
        { { "--bogus" }, 2, "grw-render: unknown option --bogus" },
        { { "stray" }, 2, "unexpected argument \"stray\"" },
        { { "--rate", "44.1" }, 2, "--rate 44.1: expected a whole number from 8000 to 384000" },
        { { "--rate", "44100abc" }, 2, "--rate 44100abc: expected a whole number from 8000 to 384000" },
        { { "--rate=0" }, 2, "--rate 0: expected a whole number from 8000 to 384000" },
        { { "--block", "9000" }, 2, "--block 9000: expected a whole number from 1 to 8192" },
        { { "--tempo", "0" }, 2, "--tempo 0: expected a number from 10 to 999" },
        { { "--tail", "-1" }, 2, "--tail -1: expected a number from 0 to 600" },
        { { "--tail", "nan" }, 2, "--tail nan: expected a number from 0 to 600" },
        { { "--midi" }, 2, "--midi needs a value (FILE)" },
        { { "--out" }, 2, "--out needs a value (FILE)" },
        { { "--out", "--rate", "48000" }, 2, "--out needs a value (FILE)" },
        { { "--allow-silence=yes" }, 2, "--allow-silence takes no value" },
        // The tab's options without a tab, and a tab with a MIDI file.
        { { "--track", "2" }, 2, "grw-render: --track needs --tab" },
        { { "--tab-follow" }, 2, "grw-render: --tab-follow needs --tab" },
        { { "--tab", "song.gp5", "--midi", "song.mid" }, 2, "grw-render: --tab and --midi cannot be used together" },
        { { "--out", "/dev/null", "--verbose" }, 1, "cannot write /dev/null: not a regular file" },
        { { "--out", out, "--verbose" }, 1, "grw-render: cannot write " + out + ": it is a folder\n" },
        { { "--out", out + "/missing/x.wav", "--verbose" }, 1, "No such file or directory" },
        { { "--out", wav, "--midi", notMidi.getFullPathName(), "--verbose" }, 1,
          "grw-render: cannot read " + notMidi.getFullPathName() + ": it is not a Standard MIDI File\n" },
        { { "--out", wav, "--midi", "/nonexistent.mid", "--verbose" }, 1, "/nonexistent.mid: no such file" },
        { { "--out", wav, "--state", "/nonexistent/state.grwstate", "--verbose" }, 1, "grw-render: cannot load /nonexistent/state.grwstate: no such file\n" },
        { { "--out", wav, "--state", out, "--verbose" }, 1, "grw-render: cannot load " + out + ": it is a folder\n" },
        { { "--out", wav, "--riff", out, "--verbose" }, 1, "grw-render: cannot load " + out + ": it is a folder\n" },
        { { "--out", wav, "--midi", out, "--verbose" }, 1, "grw-render: cannot read " + out + ": it is a folder\n" },
        // A tab that is not there to read says what is wrong with it.
        { { "--out", wav, "--tab", out, "--verbose" }, 1, "grw-render: cannot load " + out + ": it is a folder\n" },
        { { "--out", wav, "--tab", "/nonexistent.gp5", "--verbose" }, 1, "grw-render: cannot load /nonexistent.gp5: no such file\n" },
        // The voice log is checked with the WAV, and says why it cannot be written.
        { { "--out", wav, "--voice-log", out + "/missing/voices.tsv", "--verbose" }, 1,
          "cannot write " + out + "/missing/voices.tsv: No such file or directory" },
        { { "--out", wav, "--voice-log", "/dev/null", "--verbose" }, 1, "cannot write /dev/null: not a regular file" },
        { { "--out", wav, "--state", hugeState.getFullPathName() }, 1,
          "cannot load " + hugeState.getFullPathName() + ": it is too large: 33554433 bytes, where a document may have at most 33554432" },
        // A write that fails half-way (the file-size limit stands in for a full disk).
        { { "--out", wav, "--midi", shortNote.getFullPathName() }, 1, "cannot write " + wav + ": File too large",
          "ulimit -f 20; trap '' XFSZ" },
        // A library that is not there, or not whole, names the command that makes it.
        { { "--out", wav }, 1, "The sample library in " + emptyHome + "/Samples could not be loaded: \"GRWBg_DBConfig.cf\" is missing. "
                                   "Nothing was written (--allow-silence renders anyway). Make the demo library there with '"
                                   + generator + "' --out '" + emptyHome + "/Samples' (bash '" GRW_MAIN_JOB "' makes it in a new set-up).",
          "GRW_HOME='" + emptyHome + "'; export GRW_HOME" },
        { { "--out", wav }, 1, "The sample library in " + brokenHome.getFullPathName() + "/Samples is incomplete: \"GRWBg_2.pack\" is missing. "
                                   "Nothing was written (--allow-silence renders anyway). Make the demo library there with '"
                                   + generator + "' --out '" + brokenHome.getFullPathName() + "/Samples'",
          "GRW_HOME='" + brokenHome.getFullPathName() + "'; export GRW_HOME" },
        { { "--out", wav, "--allow-silence", "--tail", "0.1" }, 0, "Rendering anyway (--allow-silence)",
          "GRW_HOME='" + emptyHome + "'; export GRW_HOME", true },
    };

    for (const auto& c : cases)
    {
        const auto what = c.args.joinIntoString (" ");
        juce::File (wav).deleteFile();
        const auto run = runThroughShell (c.setUp, c.args);
        EXPECT_EQ (run.exitCode, c.exitCode) << what << "\n" << run.err;
        EXPECT_TRUE ((c.exitCode == 0 && c.args[0] == "--help" ? run.out : run.err).contains (c.message))
            << what << "\nstdout: " << run.out << "\nstderr: " << run.err;
        if (c.exitCode != 0)
        {
            EXPECT_TRUE (run.out.isEmpty()) << what << ": a failure printed on stdout: " << run.out;
        }
        EXPECT_FALSE (run.err.contains ("processor const")) << what << ": the instrument was made before the check";
        EXPECT_EQ (juce::File (wav).existsAsFile(), c.writes) << what;
        // Nothing half-written either: no temporary file beside the target.
        EXPECT_EQ (juce::File (out).getNumberOfChildFiles (juce::File::findFiles), c.writes ? 1 : 0) << what;
    }
}

// Songs a render could not finish, or only after hours, are refused with a clear line and exit 1,
// and a tab that never starts fails instead of passing for a render of it; none leaves a file.
TEST (RenderTool, RefusesSongsItCannotFinish)
{
    const auto folder = packedtest::tempFolder ("render-refusals");
    const auto out = folder.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());

    // 44 bytes: a beat of 16.8 s, one tick a beat, and a note held for 2^28 - 1 ticks.
    const auto endless = folder.getChildFile ("endless.mid");
    juce::MemoryBlock bytes;
    bytes.loadFromHexString ("4d546864000000060000000100014d54726b0000001600ff5103ffffff00902864ffffff7f80280000ff2f00");
    ASSERT_EQ (bytes.getSize(), 44u);
    ASSERT_TRUE (endless.replaceWithData (bytes.getData(), bytes.getSize()));

    // 100,000 notes and their ends, all on the first tick: a file of 800 kB.
    const auto burst = folder.getChildFile ("burst.mid");
    ASSERT_TRUE (writeBurst (burst, 100000));

    // The same track behind a header whose length field spans the rest of the file (the reader
    // takes the header's six bytes and the chunks after them, whatever the field says), and that
    // file wrapped in a RIFF "RMID" chunk, which the reader looks into for the header.
    juce::MemoryBlock burstBytes;
    ASSERT_TRUE (burst.loadFileAsData (burstBytes));
    juce::MemoryOutputStream longHeaderBytes;
    longHeaderBytes.write ("MThd", 4);
    longHeaderBytes.writeIntBigEndian ((int) burstBytes.getSize() - 8);
    longHeaderBytes.write (static_cast<const char*> (burstBytes.getData()) + 8, burstBytes.getSize() - 8);
    const auto longHeader = folder.getChildFile ("long-header.mid");
    ASSERT_TRUE (longHeader.replaceWithData (longHeaderBytes.getData(), longHeaderBytes.getDataSize()));
    juce::MemoryOutputStream riffBytes;
    riffBytes.write ("RIFF", 4);
    riffBytes.writeInt ((int) longHeaderBytes.getDataSize() + 12);
    riffBytes.write ("RMIDdata", 8);
    riffBytes.writeInt ((int) longHeaderBytes.getDataSize());
    riffBytes << longHeaderBytes.getMemoryBlock();
    const auto wrapped = folder.getChildFile ("wrapped.rmi");
    ASSERT_TRUE (wrapped.replaceWithData (riffBytes.getData(), riffBytes.getDataSize()));

    // One note under a division of no ticks: SMPTE time at 25 frames a second with 0 ticks a
    // frame (0xE700), and 0 ticks a quarter note. Neither can time the song.
    const auto oneNoteWithDivision = [&] (const char* name, const char* division) {
        const auto file = folder.getChildFile (name);
        juce::MemoryBlock noteBytes;
        noteBytes.loadFromHexString (juce::String ("4d5468640000000600000001") + division
                                     + "4d54726b0000000c009028640080280000ff2f00");
        EXPECT_TRUE (file.replaceWithData (noteBytes.getData(), noteBytes.getSize()));
        return file;
    };
    const auto smpte = oneNoteWithDivision ("smpte.mid", "e700");
    const auto noTicks = oneNoteWithDivision ("no-ticks.mid", "0000");
    // A RIFF MIDI file with only an INFO list.
    const auto listOnly = folder.getChildFile ("list-only.rmi");
    {
        juce::MemoryBlock listBytes;
        listBytes.loadFromHexString ("5249464610000000524d49444c49535404000000494e464f");
        ASSERT_TRUE (listOnly.replaceWithData (listBytes.getData(), listBytes.getSize()));
    }

    // A tab of two bars without a beat in them.
    const auto empty = folder.getChildFile ("empty.gp5");
    {
        const auto tab = GrwTabWriter::writeSong (GrwTabWriter::simpleSong (GrwTabWriter::GpVersion::v510, { {}, {} })).data();
        ASSERT_TRUE (empty.replaceWithData (tab.data(), tab.size()));
    }

    struct Case
    {
        juce::StringArray args;
        juce::String message;
    };
    const auto wav = out.getChildFile ("x.wav").getFullPathName();
    const Case cases[] = {
        { { "--midi", endless.getFullPathName() }, "cannot read " + endless.getFullPathName()
                                                       + ": its song lasts 1250999.8 hours, longer than the hour a render may play" },
        { { "--midi", burst.getFullPathName() }, "cannot read " + burst.getFullPathName()
                                                     + ": it holds more than 100000 events, more than a render may play" },
        { { "--midi", longHeader.getFullPathName() }, "cannot read " + longHeader.getFullPathName()
                                                          + ": it holds more than 100000 events, more than a render may play" },
        { { "--midi", wrapped.getFullPathName() }, "cannot read " + wrapped.getFullPathName()
                                                       + ": it holds more than 100000 events, more than a render may play" },
        { { "--tab", empty.getFullPathName() }, "the tab never started" },
        { { "--midi", smpte.getFullPathName() }, "cannot read " + smpte.getFullPathName()
                                                     + ": its division of 0 ticks per frame (SMPTE time, 25 frames a second) cannot time the song" },
        { { "--midi", noTicks.getFullPathName() }, "its division of 0 ticks per quarter note cannot time the song" },
        { { "--midi", listOnly.getFullPathName() }, "it is a RIFF MIDI file without a data chunk" },
    };
    for (const auto& c : cases)
    {
        auto args = c.args;
        args.addArray ({ "--out", wav, "--allow-silence" });
        const auto run = runThroughShell ({}, args);
        const auto what = c.args.joinIntoString (" ");
        EXPECT_EQ (run.exitCode, 1) << what << "\n" << run.err;
        EXPECT_TRUE (run.err.contains (c.message)) << what << "\nstderr: " << run.err;
        EXPECT_TRUE (run.out.isEmpty()) << what << ": " << run.out;
        EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles), 0) << what << ": a file was left behind";
    }
}

// Songs just under the limit of events render like any other: all the events on the first tick
// fill one block; 30,000 tracks of a note each are merged into one song; 49,000 tempo changes lie
// before every note. Read or played in a time that grows with the square of the events, each takes
// minutes.
TEST (RenderTool, RendersDenseSongsJustUnderTheLimit)
{
    const auto folder = packedtest::tempFolder ("render-dense");
    const auto burst = folder.getChildFile ("burst.mid");
    ASSERT_TRUE (writeBurst (burst, 49500));

    const auto writeSong = [] (const juce::File& file, const std::vector<juce::MidiMessageSequence>& tracks)
    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        for (const auto& track : tracks)
            midi.addTrack (track);
        juce::FileOutputStream stream (file);
        return stream.openedOk() && midi.writeTo (stream);
    };
    const auto manyTracks = folder.getChildFile ("tracks.mid");
    {
        std::vector<juce::MidiMessageSequence> tracks (30000);
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            tracks[i].addEvent (juce::MidiMessage::noteOn (1, 40 + (int) i % 24, (juce::uint8) 100), 0.0);
            tracks[i].addEvent (juce::MidiMessage::noteOff (1, 40 + (int) i % 24), 0.0);
        }
        ASSERT_TRUE (writeSong (manyTracks, tracks));
    }
    const auto manyTempos = folder.getChildFile ("tempos.mid");
    {
        juce::MidiMessageSequence track;
        for (int i = 0; i < 49000; ++i)
            track.addEvent (juce::MidiMessage::tempoMetaEvent (500000 + i % 7), 0.0);
        for (int i = 0; i < 25000; ++i)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, 40 + i % 24, (juce::uint8) 100), 1.0);
            track.addEvent (juce::MidiMessage::noteOff (1, 40 + i % 24), 1.0);
        }
        ASSERT_TRUE (writeSong (manyTempos, { track }));
    }

    for (const auto& song : { burst, manyTracks, manyTempos })
    {
        SCOPED_TRACE (song.getFileName().toStdString());
        const auto wav = folder.getChildFile ("x.wav");
        int exitCode = 0;
        const auto output = runRenderTool ({ "--midi", song.getFullPathName(), "--out", wav.getFullPathName(), "--tail", "0.1" }, exitCode);
        ASSERT_EQ (exitCode, 0) << output;
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        ASSERT_TRUE (readWav (wav, audio, rate));
        EXPECT_GE (audio.getNumSamples(), 4800);
    }
}

// A RIFF "RMID" file plays its data chunk, whatever chunks follow it (an INFO list, as such files
// usually carry): the same samples as the Standard MIDI File it wraps.
TEST (RenderTool, PlaysARiffMidiFileWithAnInfoListAfterItsData)
{
    const auto folder = packedtest::tempFolder ("render-rmid");
    const auto song = folder.getChildFile ("song.mid");
    ASSERT_TRUE (writeSingleNote (song, 52, 100, 1.0, 120.0));
    juce::MemoryBlock songBytes;
    ASSERT_TRUE (song.loadFileAsData (songBytes));

    // An odd-sized data chunk takes a pad byte before the list.
    const bool padded = (songBytes.getSize() & 1) != 0;
    juce::MemoryOutputStream info;
    info.write ("INFOINAM", 8);
    info.writeInt (6);
    info.write ("Chugs\0", 6);
    juce::MemoryOutputStream riff;
    riff.write ("RIFF", 4);
    riff.writeInt ((int) (4 + 8 + songBytes.getSize() + (padded ? 1 : 0) + 8 + info.getDataSize()));
    riff.write ("RMIDdata", 8);
    riff.writeInt ((int) songBytes.getSize());
    riff << songBytes;
    if (padded)
        riff.writeByte (0);
    riff.write ("LIST", 4);
    riff.writeInt ((int) info.getDataSize());
    riff << info.getMemoryBlock();
    const auto wrapped = folder.getChildFile ("song.rmi");
    ASSERT_TRUE (wrapped.replaceWithData (riff.getData(), riff.getDataSize()));

    juce::MemoryBlock rendered[2];
    for (const auto* file : { &song, &wrapped })
    {
        const auto wav = folder.getChildFile (file->getFileName() + ".wav");
        int exitCode = 0;
        const auto output = runRenderTool ({ "--midi", file->getFullPathName(), "--out", wav.getFullPathName(), "--tail", "0.5" }, exitCode);
        ASSERT_EQ (exitCode, 0) << output;
        ASSERT_TRUE (wav.loadFileAsData (rendered[file == &song ? 0 : 1]));
    }
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    ASSERT_TRUE (readWav (folder.getChildFile ("song.rmi.wav"), audio, rate));
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.01f) << "the note did not sound";
    EXPECT_TRUE (rendered[0] == rendered[1]) << "the wrapped song renders differently";
}

// More events at one tick than the instrument plays in a block are played in the blocks after it,
// not dropped: 3,000 notes and their ends on the first tick start 3,000 voices.
TEST (RenderTool, PlaysEveryNoteOfAChordLargerThanABlockTakes)
{
    const auto folder = packedtest::tempFolder ("render-chord");
    const auto chord = folder.getChildFile ("chord.mid");
    constexpr int notes = 3000;
    static_assert (2 * notes > VKInstrument::maxEventsPerBlock);
    ASSERT_TRUE (writeBurst (chord, notes));
    const auto log = folder.getChildFile ("voices.tsv");
    int exitCode = 0;
    const auto output = runRenderTool ({ "--midi", chord.getFullPathName(), "--out", folder.getChildFile ("x.wav").getFullPathName(),
                                         "--tail", "0.2", "--voice-log", log.getFullPathName() }, exitCode);
    ASSERT_EQ (exitCode, 0) << output;

    // frame, kind, group, string, fret, note, pitch offset, velocity, started
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    int started = 0;
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto f = juce::StringArray::fromTokens (lines[i], "\t", "");
        started += f.size() == 9 && f[1].getIntValue() == 0 && f[8].getIntValue() == 1 ? 1 : 0;
    }
    EXPECT_EQ (started, notes);
}

// A render whose samples pass full scale (the file holds full scale there) says so on stderr, and
// still succeeds; one that stays below says nothing of it. The equaliser's make-up gain sets the
// level of a chord of every note on the first tick.
TEST (RenderTool, SaysWhenTheRenderClipped)
{
    const auto folder = packedtest::tempFolder ("render-clip");
    const auto chord = folder.getChildFile ("chord.mid");
    ASSERT_TRUE (writeBurst (chord, 24));
    struct Case
    {
        float makeupGainDb;
        bool clips;
    };
    for (const auto c : { Case { -12.0f, false }, Case { 18.0f, true } })
    {
        SCOPED_TRACE (c.makeupGainDb);
        const auto state = folder.getChildFile ("state.grwstate"), wav = folder.getChildFile ("x.wav");
        {
            auto processor = GrwHeadless::createProcessor (48000.0, 512);
            GrwHeadless::waitUntilLoaded (*processor);
            processor->setParameterFromGUI (eqOnOffParameter, 1.0f, nullptr);
            processor->setParameterFromGUI (eqMakeupGainParameter, c.makeupGainDb, nullptr);
            processor->saveStateToFile (state.getFullPathName());
        }
        const auto run = runThroughShell ({}, { "--midi", chord.getFullPathName(), "--state", state.getFullPathName(),
                                               "--out", wav.getFullPathName(), "--tail", "0.5" });
        EXPECT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.out.startsWith ("grw-render: wrote " + wav.getFullPathName())) << run.out;
        EXPECT_TRUE (wav.existsAsFile());
        EXPECT_EQ (run.err.contains ("grw-render: the render clipped: "), c.clips) << run.out << run.err;
        if (c.clips)
        {
            EXPECT_TRUE (run.err.contains (" samples passed full scale (peak +")) << run.err;
            EXPECT_TRUE (run.err.contains (" dBFS) and were cut to it in " + wav.getFullPathName())) << run.err;
        }
    }
}

// The tempo map of one track times the notes of the others: a beat of 0.5 s to tick 960, of 1 s
// after it (a time signature between changes nothing), so that notes on ticks 480, 1440 and 1920
// of two tracks start at 0.5, 2 and 3 s.
TEST (RenderTool, OneTracksTempoMapTimesTheOthers)
{
    juce::MidiMessageSequence map, first, second;
    map.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    map.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 960.0);
    map.addEvent (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 1200.0);
    const auto note = [] (juce::MidiMessageSequence& track, int key, double tick)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 110), tick);
        track.addEvent (juce::MidiMessage::noteOff (1, key), tick + 240.0);
    };
    note (first, 45, 480.0);
    note (second, 52, 1440.0);
    note (first, 40, 1920.0);

    const juce::TemporaryFile midiFile (".mid"), wavFile (".wav"), logFile (".tsv");
    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        for (const auto* track : { &map, &first, &second })
            midi.addTrack (*track);
        juce::FileOutputStream out (midiFile.getFile());
        ASSERT_TRUE (out.openedOk() && midi.writeTo (out));
    }
    int exitCode = 0;
    const auto output = runRenderTool ({ "--midi", midiFile.getFile().getFullPathName(), "--out", wavFile.getFile().getFullPathName(),
                                         "--rate", "44100", "--tail", "0.1", "--voice-log", logFile.getFile().getFullPathName() },
                                       exitCode);
    ASSERT_EQ (exitCode, 0) << output;

    // frame, kind, group, string, fret, note, pitch offset, velocity, started: where each note first
    // started a voice (its release sounds come later).
    std::map<int, double> started;
    juce::StringArray lines;
    lines.addLines (logFile.getFile().loadFileAsString());
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto f = juce::StringArray::fromTokens (lines[i], "\t", "");
        if (f.size() == 9 && f[1].getIntValue() == 0 && f[8].getIntValue() == 1 && f[5].getIntValue() != 0)
            started.emplace (f[5].getIntValue(), f[0].getDoubleValue() / 44100.0);
    }
    const std::map<int, double> expected { { 45, 0.5 }, { 52, 2.0 }, { 40, 3.0 } };
    ASSERT_EQ (started.size(), expected.size()) << logFile.getFile().loadFileAsString();
    for (const auto& [key, seconds] : expected)
        EXPECT_NEAR (started[key], seconds, 0.001) << "note " << key;
}

// Ended by SIGINT or SIGTERM, a render leaves neither its WAV nor its hidden temporary file, and
// ends as the signal ends a process; so does one signalled twice in a row, as GNU timeout does (the
// process, then its process group), the second signal coming while the first is handled.
TEST (RenderTool, ASignalLeavesNoTemporaryFile)
{
    const auto folder = packedtest::tempFolder ("render-signals");
    const auto wav = folder.getChildFile ("x.wav").getFullPathName();
    // Ten minutes of tail: the render is still at work when the signal comes.
    const char* const argv[] = { GRW_RENDER_TOOL, "--out", wav.toRawUTF8(), "--tail", "600", "--allow-silence", nullptr };

    struct Case
    {
        int signal;
        bool thenToTheGroup;
    };
    for (const auto [signal, thenToTheGroup] : { Case { SIGINT, false }, Case { SIGTERM, false }, Case { SIGTERM, true } })
    {
        SCOPED_TRACE ("signal " + std::to_string (signal) + (thenToTheGroup ? " to the process and its group" : ""));
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init (&files);
        posix_spawn_file_actions_addopen (&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&files, 2, "/dev/null", O_WRONLY, 0);
        // The render starts with both signals' default actions, whatever this process has.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t defaults;
        sigemptyset (&defaults);
        sigaddset (&defaults, SIGINT);
        sigaddset (&defaults, SIGTERM);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        // In a process group of its own, which the second signal goes to.
        posix_spawnattr_setpgroup (&attributes, 0);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        pid_t pid = 0;
        const int spawned = posix_spawn (&pid, GRW_RENDER_TOOL, &files, &attributes, const_cast<char* const*> (argv), environ);
        posix_spawn_file_actions_destroy (&files);
        posix_spawnattr_destroy (&attributes);
        ASSERT_EQ (spawned, 0);

        // The temporary file holds the WAV header once the instrument is up and playing.
        const auto writing = [&] {
            for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, ".x.wav.*"))
                if (f.getSize() > 0)
                    return true;
            return false;
        };
        int status = 0;
        bool ended = false;
        while (! ended && ! writing())
        {
            ended = ::waitpid (pid, &status, WNOHANG) == pid;
            juce::Thread::sleep (10);
        }
        ASSERT_FALSE (ended) << "the render ended before the signal, status " << status;

        ASSERT_EQ (::kill (pid, signal), 0);
        if (thenToTheGroup)
            ::kill (-pid, signal); // the group may be gone already
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signal) << "status " << status;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0) << "a file was left behind";
    }
}

// A file system that fails the last step of a write (the rename of one of the two files) never
// costs the user both takes: the WAV at the target is the new one or the one it was to replace,
// the failure is told with the file it hit, and the render ends with status 1.
TEST (RenderTool, AFailingCommitLeavesAWavAtTheTarget)
{
    const auto folder = packedtest::tempFolder ("render-commit");
    const auto note = folder.getChildFile ("note.mid");
    ASSERT_TRUE (writeSingleNote (note, 52, 100, 0.5, 120.0));
    const auto wav = folder.getChildFile ("take.wav");
    const auto log = folder.getChildFile ("voices.tsv");
    const juce::String previousTake ("the previous take");

    for (const auto& failing : { log, wav })
    {
        SCOPED_TRACE ("the rename to " + failing.getFileName() + " fails");
        ASSERT_TRUE (wav.replaceWithText (previousTake));
        log.deleteFile();
        const auto run = runThroughShell ("LD_PRELOAD='" GRW_FAILING_RENAME "' GRW_FAIL_RENAME_TO='" + failing.getFullPathName()
                                              + "'; export LD_PRELOAD GRW_FAIL_RENAME_TO",
                                          { "--midi", note.getFullPathName(), "--tail", "0.1", "--out", wav.getFullPathName(),
                                            "--voice-log", log.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << run.err;
        EXPECT_TRUE (run.err.contains ("grw-render: cannot write " + failing.getFullPathName() + ": " + juce::String (std::strerror (EIO)))) << run.err;

        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        ASSERT_TRUE (wav.existsAsFile()) << "neither take is left";
        EXPECT_TRUE (wav.loadFileAsString() == previousTake || (readWav (wav, audio, rate) && audio.getNumSamples() > 0))
            << "the file at the target is neither take";
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "a temporary file was left";
    }
}

// One held note through the whole processor, as hosts at different rates would play it: it must
// last the same time and sound at its own pitch whatever the host rate.
TEST (RenderTool, PlaysANoteAtItsPitchAtEveryHostRate)
{
    // A lone note plays as a sustain; with the hand at the nut and capo logic 1 (the defaults) 52
    // is the second fret of string index 5, 28 the third fret of the lowest string.
    const int notes[] = { 52, 28 };
    const int rates[] = { 44100, 96000 };
    constexpr double bpm = 120.0, beats = 3.0, tailSeconds = 0.5;
    // The demo library's sustains ring for two seconds and more: the steady stretch to measure starts
    // well after the pick attack and runs far past the samples' memory heads, into what is
    // streamed from disk.
    constexpr double steadyFrom = 0.2, steadyTo = 1.0;

    for (int note : notes)
    {
        const juce::TemporaryFile midiFile (".mid"), wavFile (".wav");
        ASSERT_TRUE (writeSingleNote (midiFile.getFile(), note, 100, beats, bpm));
        const double expectedHz = equalTemperedFrequency (note);

        std::vector<double> seconds;
        for (int rate : rates)
        {
            SCOPED_TRACE ("note " + std::to_string (note) + " at " + std::to_string (rate) + " Hz");
            int exitCode = 0;
            const auto output = runRenderTool ({ "--midi", midiFile.getFile().getFullPathName(),
                                                 "--out", wavFile.getFile().getFullPathName(),
                                                 "--rate", juce::String (rate), "--block", "256",
                                                 "--tempo", juce::String (bpm), "--tail", juce::String (tailSeconds) },
                                               exitCode);
            ASSERT_EQ (exitCode, 0) << output;

            juce::AudioBuffer<float> audio;
            double fileRate = 0.0;
            ASSERT_TRUE (readWav (wavFile.getFile(), audio, fileRate));
            ASSERT_EQ ((int) fileRate, rate);
            seconds.push_back (audio.getNumSamples() / fileRate);
            EXPECT_NEAR (seconds.back(), beats * 60.0 / bpm + tailSeconds, 0.005);

            const auto steady = monoSection (audio, fileRate, steadyFrom, steadyTo);
            double sumSquares = 0.0;
            for (auto v : steady)
                sumSquares += v * v;
            ASSERT_GT (std::sqrt (sumSquares / (double) std::max<size_t> (1, steady.size())), 1.0e-3) << "the held note is silent";

            const auto pitch = estimatePitch (steady, fileRate, expectedHz / 2.5, expectedHz * 2.5);
            EXPECT_NEAR (pitch.frequency / expectedHz, 1.0, 0.01)
                << "heard " << pitch.frequency << " Hz for " << expectedHz << " Hz";
            EXPECT_GT (pitch.clarity, 0.5) << "the held note is not periodic";
        }
        EXPECT_NEAR (seconds.front(), seconds.back(), 0.002);
    }
}

// The guitar's performance road end to end with the demo library: a key switch to palm mute, a
// hammer-on pair and the nine open strings as a chord start the sample groups the key map and
// the hand choose, and they sound.
TEST (RenderTool, KeySwitchesLegatoAndChordsReachTheVoices)
{
    constexpr int ticksPerBeat = 480;
    constexpr double bpm = 120.0;
    const auto tick = [] (double seconds) { return seconds * bpm / 60.0 * ticksPerBeat; };
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60.0e6 / bpm)), 0.0);
    const auto note = [&] (int key, int velocity, double on, double off)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), tick (on));
        track.addEvent (juce::MidiMessage::noteOff (1, key), tick (off));
    };
    note (14, 100, 0.00, 0.05);  // palm mute
    note (40, 100, 0.10, 0.40);  // string 3 open, muted
    note (12, 100, 0.50, 0.55);  // sustain
    note (17, 100, 0.60, 0.65);  // hammer-on and pull-off
    note (45, 110, 0.70, 1.00);  // string 4 open, picked
    note (47, 110, 0.80, 1.01);  // hammered to fret 2 while 45 is held
    const int openStrings[9] = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };
    for (int key : openStrings)
        note (key, 110, 1.50, 2.50);
    track.updateMatchedPairs();

    const juce::TemporaryFile midiFile (".mid"), wavFile (".wav"), logFile (".tsv");
    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (ticksPerBeat);
        midi.addTrack (track);
        juce::FileOutputStream out (midiFile.getFile());
        ASSERT_TRUE (out.openedOk() && midi.writeTo (out));
    }

    int exitCode = 0;
    const auto output = runRenderTool ({ "--midi", midiFile.getFile().getFullPathName(), "--out",
                                         wavFile.getFile().getFullPathName(), "--rate", "44100", "--tail", "0.5",
                                         "--voice-log", logFile.getFile().getFullPathName() },
                                       exitCode);
    ASSERT_EQ (exitCode, 0) << output;

    // frame, kind, group, string, fret, note, pitch offset, velocity, started
    struct Started { double seconds; int group, string, fret; };
    std::vector<Started> started;
    juce::StringArray lines;
    lines.addLines (logFile.getFile().loadFileAsString());
    ASSERT_GT (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("frame\tkind\tgroup"));
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto f = juce::StringArray::fromTokens (lines[i], "\t", "");
        if (f.size() == 9 && f[1].getIntValue() == 0 && f[8].getIntValue() == 1)
            started.push_back ({ f[0].getDoubleValue() / 44100.0, f[2].getIntValue(), f[3].getIntValue(), f[4].getIntValue() });
    }
    const auto startedNear = [&] (int group, int string, int fret, double seconds)
    {
        return std::any_of (started.begin(), started.end(), [&] (const Started& s)
                            { return s.group == group && s.string == string && s.fret == fret && std::abs (s.seconds - seconds) < 0.06; });
    };

    EXPECT_TRUE (startedNear (45 - 3, 3, 0, 0.10)) << "the palm-muted open string";
    EXPECT_TRUE (startedNear (138 - 4, 4, 0, 0.70)) << "the picked note";
    EXPECT_TRUE (startedNear (9 - 4, 4, 2, 0.80)) << "the hammer-on";
    for (int s = 0; s < 9; ++s)
        EXPECT_TRUE (startedNear (138 - s, s, 0, 1.50)) << "string " << s << " of the chord";

    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    ASSERT_TRUE (readWav (wavFile.getFile(), audio, rate));
    for (const auto& [from, to] : { std::pair { 0.1, 0.4 }, { 0.8, 1.0 }, { 1.5, 2.5 } })
    {
        const int start = (int) (from * rate), length = (int) ((to - from) * rate);
        EXPECT_GT (audio.getMagnitude (start, length), 0.01f) << "silent from " << from << " s";
    }
}

// A state saved with the delay on, played at two tempos: the difference from the same state with
// the delay off is the echo alone, which starts one beat after the note (the default taps repeat
// four sixteenths), and again a beat later.
TEST (RenderTool, DelayRepeatsFollowTheTempo)
{
    const juce::TemporaryFile stateOn (".xml"), stateOff (".xml"), midiFile (".mid"), wavOn (".wav"), wavOff (".wav");
    {
        auto processor = GrwHeadless::createProcessor (44100.0, 512);
        GrwHeadless::waitUntilLoaded (*processor);
        processor->setParameterFromGUI (178, 0.0f, nullptr); // no reverb: the echoes alone
        for (int cutSwitch : { 154, 155, 160, 161 }) // the taps' filters off: the echoes repeat the note as it is
            processor->setParameterFromGUI (cutSwitch, 0.0f, nullptr);
        processor->setParameterFromGUI (114, 1.0f, nullptr);
        processor->saveStateToFile (stateOn.getFile().getFullPathName());
        processor->setParameterFromGUI (114, 0.0f, nullptr);
        processor->saveStateToFile (stateOff.getFile().getFullPathName());
    }

    for (double bpm : { 90.0, 140.0 })
    {
        SCOPED_TRACE (bpm);
        ASSERT_TRUE (writeSingleNote (midiFile.getFile(), 52, 110, 0.25, bpm));
        juce::AudioBuffer<float> on, off;
        double rate = 0.0;
        for (auto [state, wav, audio] : { std::tuple (&stateOn, &wavOn, &on), std::tuple (&stateOff, &wavOff, &off) })
        {
            int exitCode = 0;
            const auto output = runRenderTool ({ "--midi", midiFile.getFile().getFullPathName(), "--state", state->getFile().getFullPathName(),
                                                 "--out", wav->getFile().getFullPathName(), "--rate", "44100",
                                                 "--tempo", juce::String (bpm), "--tail", "2" }, exitCode);
            ASSERT_EQ (exitCode, 0) << output;
            ASSERT_TRUE (readWav (wav->getFile(), *audio, rate));
        }
        ASSERT_EQ (on.getNumSamples(), off.getNumSamples());

        // The taps' length at the host's 44.1 kHz: four sixteenths, one beat.
        const int beat = (int) ((float) (60.0 / bpm) * 44100.0f);
        ASSERT_GT (on.getNumSamples(), 3 * beat);
        const auto d = [&] (int i) { return (double) on.getSample (0, i) - (double) off.getSample (0, i); };
        const auto x = [&] (int i) { return (double) off.getSample (0, i); };

        // Nothing but the dry note before the first repeat.
        double before = 0.0, dry = 0.0;
        for (int i = 0; i < beat - 64; ++i)
        {
            before = std::max (before, std::abs (d (i)));
            dry = std::max (dry, std::abs (x (i)));
        }
        ASSERT_GT (dry, 1e-3);
        EXPECT_LT (before, 1e-4 * dry);

        // Repeats a beat apart, each half the one before (feedback 50 %): the echo e obeys
        // e(t + beat) - e(t) / 2 = G x(t) for the dry note x.
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (int i = 0; i < 2 * beat; ++i)
        {
            const double y = d (i + beat) - 0.5 * d (i);
            xy += x (i) * y;
            xx += x (i) * x (i);
            yy += y * y;
        }
        ASSERT_GT (yy, 0.0) << "no echo";
        EXPECT_GT (xy / std::sqrt (xx * yy), 0.99);

        // With the delay off nothing comes back a beat later.
        double echo = 0.0, rest = 0.0;
        for (int i = beat; i < beat + beat / 4; ++i)
        {
            echo += d (i) * d (i);
            rest += x (i) * x (i);
        }
        EXPECT_LT (rest, 0.01 * echo);
    }
}

// Non-default values in every subsystem survive a save by a fresh instance that loaded them:
// both states render the same bits, unlike the defaults. One process per render.
TEST (RenderTool, StateSavedByAFreshInstanceRendersTheSame)
{
    const juce::TemporaryFile stateA (".grwstate"), stateB (".grwstate"), wavA (".wav"), wavB (".wav"), wavPlain (".wav");
    {
        auto processor = GrwHeadless::createProcessor (44100.0, 512);
        GrwHeadless::waitUntilLoaded (*processor);
        const std::pair<int, float> settings[] = { { 2, 1.4f }, { 5, 2.0f }, { 3, -30.0f }, { 44, 1.0f }, { 48, -30.0f },
                                                   { 82, 6.0f }, { 114, 1.0f }, { 186, -3.0f }, { 189, 3.0f },
                                                   { 216, 8.0f }, { 266, 4.0f }, { 272, 1.4f }, { 282, 0.0f }, { 319, 70.0f } };
        for (const auto& [index, value] : settings)
            processor->setParameterFromGUI (index, value, nullptr);
        processor->saveStateToFile (stateA.getFile().getFullPathName());
    }
    {
        auto processor = GrwHeadless::createProcessor (44100.0, 512);
        GrwHeadless::waitUntilLoaded (*processor);
        ASSERT_TRUE (processor->loadStateFromFile (stateA.getFile().getFullPathName()));
        GrwHeadless::waitUntilLoaded (*processor);
        processor->saveStateToFile (stateB.getFile().getFullPathName());
    }

    for (auto [state, wav] : { std::pair (&stateA, &wavA), std::pair (&stateB, &wavB), std::pair<const juce::TemporaryFile*, const juce::TemporaryFile*> (nullptr, &wavPlain) })
    {
        juce::StringArray args { "--out", wav->getFile().getFullPathName(), "--tail", "1" };
        if (state != nullptr)
            args.addArray ({ "--state", state->getFile().getFullPathName() });
        int exitCode = 0;
        const auto output = runRenderTool (args, exitCode);
        ASSERT_EQ (exitCode, 0) << output;
    }
    juce::MemoryBlock a, b, plain;
    ASSERT_TRUE (wavA.getFile().loadFileAsData (a));
    ASSERT_TRUE (wavB.getFile().loadFileAsData (b));
    ASSERT_TRUE (wavPlain.getFile().loadFileAsData (plain));
    EXPECT_TRUE (a == b) << "the saved state renders differently";
    EXPECT_FALSE (a == plain) << "the state made no difference";
}

TEST (RenderTool, PlaysARiffFile)
{
    const juce::TemporaryFile riff (".griff"), wav (".wav"), plain (".wav");
    ASSERT_TRUE (riff.getFile().replaceWithText ("<Riff Measures=\"1\" Time-Signature=\"4/4\" Quantize=\"1/16\" Tempo=\"120\">"
                                                 "<String ID=\"6\"><Note Velocity=\"110\" Begin=\"1\" End=\"241\" Fret=\"2\"/></String>"
                                                 "</Riff>"));
    int exitCode = 0;
    auto output = runRenderTool ({ "--riff", riff.getFile().getFullPathName(), "--out", wav.getFile().getFullPathName(), "--tail", "1" }, exitCode);
    ASSERT_EQ (exitCode, 0) << output;
    output = runRenderTool ({ "--out", plain.getFile().getFullPathName(), "--tail", "1" }, exitCode);
    ASSERT_EQ (exitCode, 0) << output;
    juce::MemoryBlock withRiff, without;
    ASSERT_TRUE (wav.getFile().loadFileAsData (withRiff));
    ASSERT_TRUE (plain.getFile().loadFileAsData (without));
    EXPECT_FALSE (withRiff == without) << "the riff did not play";

    // A riff that does not load, and riffs the instrument refuses to play: rendering without them
    // would pass for a render of the riff.
    struct Refused
    {
        juce::String text, message;
    };
    const Refused refused[] = {
        { "<Riff><String", "cannot load " + riff.getFile().getFullPathName() + ": an unfinished start tag" },
        { "<Riff Measures=\"1\" Time-Signature=\"4/4\" Quantize=\"1/16\" Tempo=\"0\"/>", "cannot play " + riff.getFile().getFullPathName() + ": its tempo of 0 is not from 1 to 300" },
        { "<Riff Measures=\"1\" Time-Signature=\"4/4\" Quantize=\"1/16\" Tempo=\"120\"><String ID=\"6\">"
          "<Note Velocity=\"110\" Begin=\"1\" End=\"241\" Fret=\"2\" Bend-Type=\"Bend\"><P Position=\"NaN\" Value=\"4\"/></Note>"
          "</String></Riff>",
          "cannot play " + riff.getFile().getFullPathName() + ": a bend point on string 6 lies outside its note or bends more than two octaves" },
    };
    for (const auto& r : refused)
    {
        ASSERT_TRUE (riff.getFile().replaceWithText (r.text));
        output = runRenderTool ({ "--riff", riff.getFile().getFullPathName(), "--out", wav.getFile().getFullPathName() }, exitCode);
        EXPECT_EQ (exitCode, 1) << output;
        EXPECT_TRUE (output.contains (r.message)) << output;
    }
}
