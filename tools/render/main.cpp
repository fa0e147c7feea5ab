// grw-render: plays a MIDI file (or a short built-in phrase) through the instrument exactly as a
// host would, and writes the result to a WAV file.

#include "core/Headless.h"
#include "core/Installation.h"
#include "engine/VKAudioModule.h"
#include "engine/VKVoiceLog.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
struct Options
{
    juce::File midiFile;
    juce::File stateFile;
    juce::File outFile { juce::File::getCurrentWorkingDirectory().getChildFile ("grimward-demo.wav") };
    juce::File voiceLogFile;
    double sampleRate = 48000.0;
    int blockSize = 512;
    double tempo = 120.0;
    double tailSeconds = 2.0;
};

void printUsage()
{
    std::puts ("usage: grw-render [options]\n"
               "  --midi FILE     Standard MIDI File to play (default: a built-in phrase)\n"
               "  --state FILE    whole-state file to load before playing\n"
               "  --out FILE      WAV file to write (default: grimward-demo.wav)\n"
               "  --rate HZ       host sample rate (default 48000)\n"
               "  --block N       host block size (default 512)\n"
               "  --tempo BPM     tempo of the built-in phrase and the simulated transport (default 120)\n"
               "  --tail SECONDS  time rendered after the last note (default 2)\n"
               "  --voice-log FILE  write every message the voices were handed (frame, kind, group,\n"
               "                  string, fret, note, pitch offset, velocity, started) as tab-separated text");
}

bool parseArguments (const juce::StringArray& args, Options& o)
{
    for (int i = 1; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const auto next = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };
        const auto file = [&] { return juce::File::getCurrentWorkingDirectory().getChildFile (next()); };

        if (a == "--midi")        o.midiFile = file();
        else if (a == "--state")  o.stateFile = file();
        else if (a == "--out")    o.outFile = file();
        else if (a == "--rate")   o.sampleRate = next().getDoubleValue();
        else if (a == "--block")  o.blockSize = next().getIntValue();
        else if (a == "--tempo")  o.tempo = next().getDoubleValue();
        else if (a == "--tail")   o.tailSeconds = next().getDoubleValue();
        else if (a == "--voice-log") o.voiceLogFile = file();
        else if (a == "--help" || a == "-h") { printUsage(); return false; }
        else
        {
            std::fprintf (stderr, "grw-render: unknown option %s\n", a.toRawUTF8());
            printUsage();
            return false;
        }
    }
    if (o.sampleRate < 8000.0 || o.sampleRate > 384000.0 || o.blockSize < 1 || o.blockSize > 8192
        || o.tempo <= 0.0 || o.tailSeconds < 0.0)
    {
        std::fputs ("grw-render: rate, block, tempo or tail out of range\n", stderr);
        return false;
    }
    return true;
}

// A chugging low-string riff with accents and a held chord at the end, in ticks of 480 per beat.
juce::MidiMessageSequence builtInPhrase (double tempo)
{
    struct Note { int tick, length, note, velocity; };
    static const Note phrase[] = {
        { 0, 200, 30, 112 },    { 240, 200, 30, 96 },   { 480, 200, 30, 100 },  { 720, 200, 37, 118 },
        { 960, 200, 30, 104 },  { 1200, 200, 30, 92 },  { 1440, 420, 36, 120 }, { 1920, 200, 30, 110 },
        { 2160, 200, 30, 94 },  { 2400, 200, 30, 100 }, { 2640, 200, 35, 118 }, { 2880, 420, 34, 120 },
        { 3360, 420, 33, 116 }, { 3840, 1800, 30, 120 }, { 3840, 1800, 37, 114 }, { 3840, 1800, 42, 108 },
    };

    const double secondsPerTick = 60.0 / tempo / 480.0;
    juce::MidiMessageSequence seq;
    for (const auto& n : phrase)
    {
        seq.addEvent (juce::MidiMessage::noteOn (1, n.note, (juce::uint8) n.velocity), n.tick * secondsPerTick);
        seq.addEvent (juce::MidiMessage::noteOff (1, n.note), (n.tick + n.length) * secondsPerTick);
    }
    seq.updateMatchedPairs();
    return seq;
}

bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& out)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    if (! in.openedOk() || ! midi.readFrom (in))
        return false;
    midi.convertTimestampTicksToSeconds();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        out.addSequence (*midi.getTrack (t), 0.0);
    out.sort();
    out.updateMatchedPairs();
    return true;
}

// Frames are engine frames (44.1 or 48 kHz) counted from the first rendered one.
bool writeVoiceLog (const VKVoiceLog& log, const juce::File& file)
{
    juce::String text ("frame\tkind\tgroup\tstring\tfret\tnote\tpitchOffset\tvelocity\tstarted\n");
    text.preallocateBytes ((size_t) log.size() * 48 + 128);
    for (int i = 0; i < log.size(); ++i)
    {
        const auto& e = log[i];
        text << juce::String (e.frame) << '\t' << e.kind << '\t' << e.group << '\t' << e.string << '\t' << e.fret << '\t'
             << e.note << '\t' << e.pitchOffset << '\t' << e.velocity << '\t' << (e.started ? 1 : 0) << '\n';
    }
    if (log.getDropped() > 0)
        std::fprintf (stderr, "grw-render: the voice log kept the first %d messages, %d more were left out\n", log.size(),
                      log.getDropped());
    file.getParentDirectory().createDirectory();
    return file.replaceWithText (text);
}

// The transport of a host that plays from the start at a fixed tempo.
struct RenderPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (tempo);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        info.setPpqPosition ((double) samplePosition / sampleRate * tempo / 60.0);
        info.setIsPlaying (true);
        return info;
    }

    double tempo = 120.0, sampleRate = 48000.0;
    juce::int64 samplePosition = 0;
};
} // namespace

int main (int argc, char* argv[])
{
    Options options;
    if (! parseArguments (juce::StringArray (argv, argc), options))
        return 2;

    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::String error;
    if (! GrwInstall::ensureUserFolders (error))
    {
        std::fprintf (stderr, "grw-render: %s\n", error.toRawUTF8());
        return 1;
    }

    juce::MidiMessageSequence sequence;
    if (options.midiFile != juce::File())
    {
        if (! readMidiFile (options.midiFile, sequence))
        {
            std::fprintf (stderr, "grw-render: cannot read the MIDI file %s\n", options.midiFile.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    else
    {
        sequence = builtInPhrase (options.tempo);
    }

    auto processor = std::make_unique<GrwAudioProcessor>();
    GrwHeadless::waitUntilLoaded (*processor);

    if (options.stateFile != juce::File())
    {
        if (! processor->loadStateFromFile (options.stateFile.getFullPathName()))
        {
            std::fprintf (stderr, "grw-render: cannot load the state file %s\n", options.stateFile.getFullPathName().toRawUTF8());
            return 1;
        }
        GrwHeadless::waitUntilLoaded (*processor);
    }

    if (processor->getLoadStatus() != "Success")
        std::fprintf (stderr, "grw-render: sample library: %s\n", processor->getLoadStatus().toRawUTF8());

    processor->enableAllBuses();
    processor->setNonRealtime (true);
    processor->setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    processor->prepareToPlay (options.sampleRate, options.blockSize);

    // Made before rendering: the voices only fill it.
    VKVoiceLog voiceLog (1 << 16);
    auto& voices = processor->getInstrument().getAudioModule();
    if (options.voiceLogFile != juce::File())
        voices.voiceLog = &voiceLog;

    RenderPlayHead playHead;
    playHead.tempo = options.tempo;
    playHead.sampleRate = options.sampleRate;
    processor->setPlayHead (&playHead);

    const double endSeconds = sequence.getEndTime() + options.tailSeconds;
    const auto totalFrames = (juce::int64) std::ceil (endSeconds * options.sampleRate);

    juce::AudioBuffer<float> block (2, options.blockSize);
    juce::AudioBuffer<float> result (2, (int) totalFrames);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    int nextEvent = 0;
    double cpuSeconds = 0.0;
    for (juce::int64 start = 0; start < totalFrames; start += options.blockSize)
    {
        const int frames = (int) std::min<juce::int64> (options.blockSize, totalFrames - start);
        const double blockEnd = (double) (start + frames) / options.sampleRate;

        midi.clear();
        while (nextEvent < sequence.getNumEvents())
        {
            const auto& m = sequence.getEventPointer (nextEvent)->message;
            if (m.getTimeStamp() >= blockEnd)
                break;
            const int offset = juce::jlimit (0, frames - 1, (int) (m.getTimeStamp() * options.sampleRate - (double) start));
            if (! m.isMetaEvent())
                midi.addEvent (m, offset);
            ++nextEvent;
        }

        block.setSize (2, frames, false, false, true);
        block.clear();
        playHead.samplePosition = start;

        const auto t0 = std::chrono::steady_clock::now();
        processor->processBlock (block, midi);
        cpuSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();

        for (int c = 0; c < 2; ++c)
            result.copyFrom (c, (int) start, block, c, 0, frames);
    }
    processor->setPlayHead (nullptr);
    voices.voiceLog = nullptr;

    if (options.voiceLogFile != juce::File() && ! writeVoiceLog (voiceLog, options.voiceLogFile))
    {
        std::fprintf (stderr, "grw-render: cannot write %s\n", options.voiceLogFile.getFullPathName().toRawUTF8());
        return 1;
    }

    float peak = 0.0f;
    double sumSquares = 0.0;
    bool finite = true;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < result.getNumSamples(); ++i)
        {
            const float v = result.getSample (c, i);
            finite = finite && std::isfinite (v);
            peak = std::max (peak, std::abs (v));
            sumSquares += (double) v * v;
        }
    const double rms = std::sqrt (sumSquares / std::max<double> (1.0, 2.0 * (double) result.getNumSamples()));

    options.outFile.deleteFile();
    options.outFile.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (options.outFile), options.sampleRate, 2, 24, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (result, 0, result.getNumSamples()))
    {
        std::fprintf (stderr, "grw-render: cannot write %s\n", options.outFile.getFullPathName().toRawUTF8());
        return 1;
    }
    writer.reset();

    const double audioSeconds = (double) totalFrames / options.sampleRate;
    std::printf ("grw-render: wrote %s: %lld frames at %d Hz, peak %.2f dBFS, RMS %.2f dBFS, real-time factor %.1f%s\n",
                 options.outFile.getFullPathName().toRawUTF8(), (long long) totalFrames, (int) options.sampleRate,
                 juce::Decibels::gainToDecibels (peak, -100.0f), juce::Decibels::gainToDecibels ((float) rms, -100.0f),
                 cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0, finite ? "" : " (non-finite samples!)");
    processor.reset();
    return finite ? 0 : 1;
}
