// grw-render: plays a MIDI file (or a short built-in phrase) through the instrument exactly as a
// host would, and writes the result to a WAV file.

#include "CommandLine.h"
#include "TabFile.h"

#include "base/AtomicFile.h"
#include "base/GrwLog.h"
#include "plugin/Headless.h"
#include "base/Installation.h"
#include "base/XmlFiles.h"
#include "engine/VKAudioModule.h"
#include "engine/VKInstrument.h"
#include "engine/VKVoiceLog.h"
#include "performance/KORParameterIndices.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char* toolName = "grw-render";

// A song, from a tab or a MIDI file, plays for at most an hour before its tail.
constexpr double maxSongSeconds = 3600.0;
// The MIDI reader pairs each note-on with its note-off by a search through the rest of its track,
// a time that grows with the square of the events: a file with more is refused before it is read.
// That many is a long, dense song (28 a second for an hour), and reads in under a second.
constexpr juce::int64 maxMidiEvents = 100000;

struct Options
{
    juce::File midiFile;
    juce::File stateFile;
    juce::File riffFile;
    juce::File outFile { juce::File::getCurrentWorkingDirectory().getChildFile ("grimward-demo.wav") };
    juce::File voiceLogFile;
    juce::File tabFile;
    int tabTrack = -1;
    bool tabFollow = false;
    int sampleRate = 48000;
    int blockSize = 512;
    double tempo = -1.0;    // not given: 120, or the tab's tempo
    double tailSeconds = 2.0;
    bool allowSilence = false;
    bool verbose = false;
};

GrwTool::CommandLine::Outcome parseArguments (int argc, char* argv[], Options& o)
{
    GrwTool::CommandLine commandLine (toolName, "Plays a Standard MIDI File (or a built-in phrase) through the instrument as a host\n"
                                                "would, offline, and writes the result to a 24-bit stereo WAV file.");
    commandLine.addFile ("--midi", "FILE", o.midiFile, "Standard MIDI File to play (default: a built-in phrase)");
    commandLine.addFile ("--state", "FILE", o.stateFile, "whole-state file to load before playing");
    commandLine.addFile ("--riff", "FILE", o.riffFile, "riff (.griff) to load as the edited riff and play from the first block");
    commandLine.addFile ("--out", "FILE", o.outFile, "WAV file to write (default: grimward-demo.wav)");
    commandLine.addInteger ("--rate", "HZ", o.sampleRate, 8000, 384000, "host sample rate (default 48000)");
    commandLine.addInteger ("--block", "N", o.blockSize, 1, 8192, "host block size (default 512)");
    commandLine.addNumber ("--tempo", "BPM", o.tempo, 10.0, 999.0,
                           "tempo of the built-in phrase and the simulated transport (default 120, or the tab's)");
    commandLine.addFile ("--tab", "FILE", o.tabFile,
                         "tablature file (.gp3, .gp4, .gp5, .gpx) to play instead of MIDI, until it ends");
    commandLine.addInteger ("--track", "N", o.tabTrack, 0, 1000, "track of the tab to play (default: its first guitar track)");
    commandLine.addFlag ("--tab-follow", o.tabFollow, "start the tab by following the simulated host from its first beat");
    commandLine.addNumber ("--tail", "SECONDS", o.tailSeconds, 0.0, 600.0, "time rendered after the last note (default 2)");
    commandLine.addFile ("--voice-log", "FILE", o.voiceLogFile,
                         "write every message the voices were handed as tab-separated text");
    commandLine.addFlag ("--allow-silence", o.allowSilence,
                         "render even when the sample library is missing or incomplete");
    commandLine.addFlag ("--verbose", o.verbose, "print the instrument's diagnostic lines on stderr");
    const auto outcome = commandLine.parse (argc, argv);
    if (outcome != GrwTool::CommandLine::Outcome::run)
        return outcome;
    // The tab's options mean nothing without a tab: taken and ignored, they would pass for played.
    const bool tab = o.tabFile != juce::File();
    if (! tab && o.tabTrack >= 0)
        return commandLine.usageError ("--track needs --tab");
    if (! tab && o.tabFollow)
        return commandLine.usageError ("--tab-follow needs --tab");
    if (tab && o.midiFile != juce::File())
        return commandLine.usageError ("--tab and --midi cannot be used together");
    return outcome;
}

void fail (const juce::String& message)
{
    GrwTool::printError (toolName, message);
}

// How to make the library a failed load looked for: the generator beside this tool in the build.
juce::String howToMakeTheLibrary (const juce::String& folder)
{
    if (folder.isEmpty())
        return {};
    const auto generator = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                               .getParentDirectory().getChildFile ("gen-demo-library/grw-gen-library");
    const auto command = generator.existsAsFile() ? generator.getFullPathName().quoted ('\'') : juce::String ("grw-gen-library");
    return " " + GrwAudioProcessor::describeLibraryFix (folder, command);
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

// The events of one track chunk as the MIDI reader parses them, counted up to limit + 1 with no
// event kept.
juce::int64 countTrackEvents (const juce::uint8* data, int size, juce::int64 limit)
{
    juce::int64 events = 0;
    juce::uint8 lastStatusByte = 0;
    while (size > 0 && events <= limit)
    {
        const auto delay = juce::MidiMessage::readVariableLengthValue (data, size);
        if (! delay.isValid() || delay.bytesUsed >= size)
            break;
        data += delay.bytesUsed;
        size -= delay.bytesUsed;
        int used = 0;
        const juce::MidiMessage message (data, size, used, lastStatusByte, 0.0);
        if (used <= 0)
            break;
        data += used;
        size -= used;
        ++events;
        if ((*message.getRawData() & 0xf0) != 0xf0)
            lastStatusByte = *message.getRawData();
    }
    return events;
}

// The events of a Standard MIDI File's bytes, counted up to limit + 1, in the chunks the MIDI
// reader reads: the header's tag comes first, or among the eight words after a RIFF tag; its six
// bytes follow its length field whatever that says; then come as many chunks as the header names,
// back to back, of which the track chunks hold events. Bytes whose header the reader refuses count
// nothing.
juce::int64 countMidiEvents (const juce::uint8* data, size_t size, juce::int64 limit)
{
    size_t at = 0;
    const auto readWord = [&] (juce::uint32& word)
    {
        if (size - at < 4)
            return false;
        word = juce::ByteOrder::bigEndianInt (data + at);
        at += 4;
        return true;
    };
    const auto tag = [] (const char* name) { return juce::ByteOrder::bigEndianInt (name); };

    juce::uint32 word = 0;
    if (! readWord (word))
        return 0;
    if (word == tag ("RIFF"))
        for (int i = 0; i < 8 && word != tag ("MThd"); ++i)
            if (! readWord (word))
                return 0;
    if (word != tag ("MThd") || ! readWord (word) || word > size - at || size - at < 6)
        return 0;
    const auto fileType = juce::ByteOrder::bigEndianShort (data + at);
    const auto tracksNamed = juce::ByteOrder::bigEndianShort (data + at + 2);
    if (fileType > 2 || (fileType == 0 && tracksNamed != 1))
        return 0;
    const auto numberOfTracks = (short) tracksNamed;
    at += 6;

    juce::int64 events = 0;
    for (int track = 0; track < numberOfTracks && events <= limit; ++track)
    {
        juce::uint32 chunkType = 0, chunkSize = 0;
        if (! readWord (chunkType) || ! readWord (chunkSize) || chunkSize > size - at)
            break;
        if (chunkType == tag ("MTrk"))
            events += countTrackEvents (data + at, (int) chunkSize, limit - events);
        at += chunkSize;
    }
    return events;
}

// A read file's tracks as one song in seconds, exactly as MidiFile::convertTimestampTicksToSeconds
// and a merge of the tracks one by one make it, in time n log n: those look through the whole tempo
// map for every event and sort the whole song again for every track, times that grow with the
// square of the events (minutes for a song of 30,000 one-note tracks). Returns when the track that
// ends last ends.
double mergeTracksInSeconds (const juce::MidiFile& midi, juce::MidiMessageSequence& out)
{
    // The tempo map: every track's tempo events, then every track's time signatures, in time order.
    std::vector<const juce::MidiMessage*> map;
    for (const bool tempo : { true, false })
        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* e : *midi.getTrack (t))
                if (tempo ? e->message.isTempoMetaEvent() : e->message.isTimeSignatureMetaEvent())
                    map.push_back (&e->message);
    const auto earlier = [] (const juce::MidiMessage* a, const juce::MidiMessage* b) { return a->getTimeStamp() < b->getTimeStamp(); };
    std::stable_sort (map.begin(), map.end(), earlier);

    // Where the seconds stand at each tick of the map, summed in the same order as the framework
    // sums them, so that every time comes out the same to the bit.
    struct Mark
    {
        double tick, seconds, secondsPerTick;
    };
    const int timeFormat = midi.getTimeFormat();
    const double tickLength = 1.0 / (timeFormat & 0x7fff);
    const Mark start { 0.0, 0.0, 0.5 * tickLength };
    std::vector<Mark> marks;
    for (size_t i = 0; i < map.size();)
    {
        Mark mark = marks.empty() ? start : marks.back();
        const double tick = map[i]->getTimeStamp();
        mark.seconds += (tick - mark.tick) * mark.secondsPerTick;
        mark.tick = tick;
        for (; i < map.size() && map[i]->getTimeStamp() == tick; ++i)
            if (map[i]->isTempoMetaEvent())
                mark.secondsPerTick = tickLength * map[i]->getTempoSecondsPerQuarterNote();
        marks.push_back (mark);
    }
    const auto seconds = [&] (double tick)
    {
        if (timeFormat < 0)
            return tick / (-(timeFormat >> 8) * (timeFormat & 0xff));
        const auto after = std::lower_bound (marks.begin(), marks.end(), tick, [] (const Mark& m, double t) { return m.tick < t; });
        const Mark& m = after == marks.begin() ? start : *(after - 1);
        return m.seconds + (tick - m.tick) * m.secondsPerTick;
    };

    // The tracks one after another, then in time order; equal times keep that order.
    std::vector<std::pair<double, const juce::MidiMessage*>> song;
    double end = 0.0;
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        for (const auto* e : *midi.getTrack (t))
            song.emplace_back (seconds (e->message.getTimeStamp()), &e->message);
        if (midi.getTrack (t)->getNumEvents() > 0)
            end = std::max (end, song.back().first);
    }
    std::stable_sort (song.begin(), song.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    // In time order, each event goes to the end of the sequence at once.
    for (const auto& [time, message] : song)
        out.addEvent (juce::MidiMessage (*message, time));
    return end;
}

// A RIFF "RMID" file carries its Standard MIDI File as the "data" chunk, and usually an INFO list
// after it, which the MIDI reader would take for bytes after the song's last track. Such a file's
// data chunk replaces its bytes (cut to what is there); other bytes stay as they are. False when
// the RIFF file has no data chunk.
bool unwrapRiffMidi (juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const size_t size = bytes.getSize();
    const auto tag = [] (const char* name) { return juce::ByteOrder::bigEndianInt (name); };
    if (size < 12 || juce::ByteOrder::bigEndianInt (data) != tag ("RIFF") || juce::ByteOrder::bigEndianInt (data + 8) != tag ("RMID"))
        return true;
    for (size_t at = 12; size - at >= 8;)
    {
        const auto id = juce::ByteOrder::bigEndianInt (data + at);
        const size_t length = std::min<size_t> (juce::ByteOrder::littleEndianInt (data + at + 4), size - at - 8);
        if (id == tag ("data"))
        {
            juce::MemoryBlock song (data + at + 8, length);
            bytes.swapWith (song);
            return true;
        }
        // Chunks start on even offsets.
        at += 8 + length + (length & 1);
        if (at > size)
            break;
    }
    return false;
}

// Empty when the file was read, otherwise why not.
juce::String readMidiFile (const juce::File& file, juce::MidiMessageSequence& out)
{
    if (const auto why = GrwTool::whyUnreadable (file); why.isNotEmpty())
        return why;
    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    // The reader's own limit on a file's size.
    if (in.readIntoMemoryBlock (bytes, 200 * 1024 * 1024) != (size_t) file.getSize())
        return "it is larger than the 200 MB a Standard MIDI File may have";
    if (! unwrapRiffMidi (bytes))
        return "it is a RIFF MIDI file without a data chunk";
    if (countMidiEvents (static_cast<const juce::uint8*> (bytes.getData()), bytes.getSize(), maxMidiEvents) > maxMidiEvents)
        return "it holds more than " + juce::String (maxMidiEvents) + " events, more than a render may play";

    juce::MemoryInputStream source (bytes, false);
    juce::MidiFile midi;
    if (! midi.readFrom (source))
        return "it is not a Standard MIDI File";
    // A division of no ticks cannot time a song: every event would lie at the same or no time.
    const int division = midi.getTimeFormat();
    if (division == 0)
        return "its division of 0 ticks per quarter note cannot time the song";
    if (division < 0 && (division & 0xff) == 0)
        return "its division of 0 ticks per frame (SMPTE time, " + juce::String (-(division >> 8)) + " frames a second) cannot time the song";
    juce::MidiMessageSequence song;
    const double seconds = mergeTracksInSeconds (midi, song);
    if (! (seconds <= maxSongSeconds))
        return "its song lasts " + juce::String (seconds / 3600.0, 1) + " hours, longer than the hour a render may play";
    song.updateMatchedPairs();
    out.swapWith (song);
    return {};
}

// A render stopped by SIGINT or SIGTERM removes its temporary outputs (the WAV and the voice
// log), then ends as the signal would have ended it. The handler only unlinks the paths stored
// before the files existed.
namespace PendingOutput
{
constexpr int maxFiles = 2;
char paths[maxFiles][PATH_MAX + 1] = {};
volatile std::sig_atomic_t armed = 0; // how many of the paths are there to remove
const int endingSignals[] = { SIGINT, SIGTERM };

// Both signals wait while the handler runs, and its own signal keeps this handler until the file
// is gone: a second signal, from a shell or timeout signalling the process and then its group,
// cannot end the process before the unlink. Only then does the default action come back; the
// signal raised again ends the process as soon as the handler returns.
void onEndingSignal (int signalNumber)
{
    for (int i = 0; i < armed; ++i)
        ::unlink (paths[i]);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset (&byDefault.sa_mask);
    ::sigaction (signalNumber, &byDefault, nullptr);
    ::raise (signalNumber);
}

sigset_t blocked()
{
    sigset_t set;
    sigemptyset (&set);
    for (const int s : endingSignals)
        sigaddset (&set, s);
    return set;
}

// Called with the signals blocked, before the temporary file is made; a signal that a shell set
// to be ignored stays ignored.
void installHandlers()
{
    for (const int s : endingSignals)
    {
        struct sigaction previous {};
        if (::sigaction (s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        action.sa_mask = blocked();
        ::sigaction (s, &action, nullptr);
    }
}

void arm (const juce::String& temporaryPath)
{
    const auto* utf8 = temporaryPath.toRawUTF8();
    if (armed < maxFiles && std::strlen (utf8) < sizeof (paths[0]))
    {
        std::strcpy (paths[armed], utf8);
        armed = armed + 1;
    }
}
} // namespace PendingOutput

// The document of a state or riff file whose root is `tag`; otherwise nothing, with why not.
std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file, const char* tag, juce::String& why)
{
    if (why = GrwTool::whyUnreadable (file); why.isNotEmpty())
        return nullptr;
    auto document = GrwXml::parseComplete (file, {}, &why);
    if (document != nullptr && ! document->hasTagName (tag))
    {
        why = "its root element is <" + document->getTagName() + ">, not <" + tag + ">";
        document.reset();
    }
    return document;
}

// A block's MIDI, filled in time linear in its events. MidiBuffer::addEvent looks for an event's
// place from the first event on, so a block's cost would grow with the square of its events. The
// events come in time order and a buffer's data is its events one after another: each is made
// alone and its bytes appended.
class BlockMidi
{
public:
    explicit BlockMidi (size_t bytes) { buffer.ensureSize (bytes); }

    void clear()
    {
        buffer.clear();
        lastOffset = 0;
    }

    void add (const juce::MidiMessage& message, int offset)
    {
        if (offset < lastOffset)
        {
            buffer.addEvent (message, offset);
            return;
        }
        lastOffset = offset;
        single.clear();
        single.addEvent (message, offset);
        buffer.data.addArray (single.data);
    }

    juce::MidiBuffer buffer;

private:
    juce::MidiBuffer single;
    int lastOffset = 0;
};

// Frames are engine frames (44.1 or 48 kHz) counted from the first rendered one. A failure is the
// writer's error.
void writeVoiceLog (const VKVoiceLog& log, GrwFiles::AtomicFileWriter& file)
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
        fail ("the voice log kept the first " + juce::String (log.size()) + " messages, "
              + juce::String (log.getDropped()) + " more were left out");
    if (auto stream = file.createStream())
        stream->write (text.toRawUTF8(), text.getNumBytesAsUTF8());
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
    const auto outcome = parseArguments (argc, argv, options);
    if (outcome != GrwTool::CommandLine::Outcome::run)
        return GrwTool::CommandLine::exitCodeFor (outcome);
    if (options.verbose)
        GrwLog::setVerbose (true);
    // A library that does not load is reported below, with the generator beside this tool.
    GrwAudioProcessor::reportsLoadFailure = false;

    // Everything that can be checked before the slow work is checked first. The WAV and the
    // voice log go to temporary files beside their targets, renamed over them only when every
    // byte is on disk. A signal that comes while the files are made waits until the handler knows
    // their paths.
    const auto endingSignals = PendingOutput::blocked();
    ::sigprocmask (SIG_BLOCK, &endingSignals, nullptr);
    PendingOutput::installHandlers();
    GrwFiles::AtomicFileWriter output (options.outFile);
    PendingOutput::arm (output.getTemporaryPath());
    std::unique_ptr<GrwFiles::AtomicFileWriter> voiceLogOutput;
    if (options.voiceLogFile != juce::File())
    {
        voiceLogOutput = std::make_unique<GrwFiles::AtomicFileWriter> (options.voiceLogFile);
        PendingOutput::arm (voiceLogOutput->getTemporaryPath());
    }
    ::sigprocmask (SIG_UNBLOCK, &endingSignals, nullptr);
    auto outputStream = output.createStream();
    if (output.failed() || outputStream == nullptr)
    {
        fail (output.getError());
        return GrwTool::exitFailure;
    }
    if (voiceLogOutput != nullptr && voiceLogOutput->failed())
    {
        fail (voiceLogOutput->getError());
        return GrwTool::exitFailure;
    }

    // The tab is read here too, so that a file that does not read and a track it lacks are told
    // before the instrument is made; the player reads it again.
    const bool tabMode = options.tabFile != juce::File();
    if (tabMode)
    {
        VKTabReadResult tab;
        auto why = GrwTool::readTab (options.tabFile, tab);
        if (why.isEmpty() && options.tabTrack < 0 && GrwTool::playableTracks (*tab.song).isEmpty())
            why = "the song has no guitar track of at most nine strings to play";
        if (why.isNotEmpty())
        {
            GrwTool::printCannot (toolName, "load", options.tabFile, why);
            return GrwTool::exitFailure;
        }
        if (const auto problem = options.tabTrack >= 0 ? GrwTool::checkTrack (*tab.song, options.tabTrack) : juce::String();
            problem.isNotEmpty())
        {
            std::fprintf (stderr, "%s\n", GrwTool::usageErrorLine (toolName, problem).toRawUTF8());
            return GrwTool::exitUsage;
        }
    }

    juce::MidiMessageSequence sequence;
    if (options.midiFile != juce::File())
    {
        const auto problem = readMidiFile (options.midiFile, sequence);
        if (problem.isNotEmpty())
        {
            GrwTool::printCannot (toolName, "read", options.midiFile, problem);
            return GrwTool::exitFailure;
        }
    }
    else if (! tabMode)
    {
        sequence = builtInPhrase (options.tempo > 0.0 ? options.tempo : 120.0);
    }

    juce::String why;
    if (options.stateFile != juce::File() && readDocument (options.stateFile, "KRT_STATE", why) == nullptr)
    {
        GrwTool::printCannot (toolName, "load", options.stateFile, why);
        return GrwTool::exitFailure;
    }
    std::unique_ptr<juce::XmlElement> riff;
    if (options.riffFile != juce::File() && (riff = readDocument (options.riffFile, "Riff", why)) == nullptr)
    {
        GrwTool::printCannot (toolName, "load", options.riffFile, why);
        return GrwTool::exitFailure;
    }

    const juce::ScopedJuceInitialiser_GUI juceInit;

    juce::String error;
    if (! GrwInstall::ensureUserFolders (error))
    {
        fail (error);
        return GrwTool::exitFailure;
    }

    auto processor = std::make_unique<GrwAudioProcessor>();
    GrwHeadless::waitUntilLoaded (*processor);

    if (options.stateFile != juce::File())
    {
        if (! processor->loadStateFromFile (options.stateFile.getFullPathName()))
        {
            GrwTool::printCannot (toolName, "load", options.stateFile, "it changed while the instrument started");
            return GrwTool::exitFailure;
        }
        GrwHeadless::waitUntilLoaded (*processor);
    }

    if (riff != nullptr)
    {
        auto& parameters = processor->getParameters();
        parameters.currentRiff.folder = options.riffFile.getParentDirectory().getFullPathName();
        parameters.currentRiff.name = options.riffFile.getFileNameWithoutExtension();
        parameters.loadRiffFromXml (*riff);
        // The instrument keeps a riff it cannot play away from playback: rendering without it
        // would pass for a render of the riff.
        const auto unplayable = parameters.currentRiff.describeUnplayable();
        if (unplayable.isNotEmpty())
        {
            GrwTool::printCannot (toolName, "play", options.riffFile, unplayable);
            return GrwTool::exitFailure;
        }
    }

    if (processor->isThreadRunning())
    {
        fail ("the sample library is still loading after a minute");
        return GrwTool::exitFailure;
    }
    if (processor->getLoadStatus() != "Success")
    {
        if (! options.allowSilence)
        {
            fail (processor->describeLoadFailure() + " Nothing was written (--allow-silence renders anyway)."
                  + howToMakeTheLibrary (processor->getLoadFolder()));
            return GrwTool::exitFailure;
        }
        fail (processor->describeLoadFailure() + " Rendering anyway (--allow-silence).");
    }

    processor->enableAllBuses();
    processor->setNonRealtime (true);
    processor->setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    processor->prepareToPlay (options.sampleRate, options.blockSize);

    auto& tabPlayer = processor->getControlModule().getTabPlayer();
    if (tabMode)
    {
        if (! tabPlayer.load (options.tabFile.getFullPathName()))
        {
            GrwTool::printCannot (toolName, "load", options.tabFile, tabPlayer.getLoadStatus().fromFirstOccurrenceOf ("Open Tab Failed: ", false, false));
            return GrwTool::exitFailure;
        }
        auto& parameters = processor->getParameters();
        if (options.tabTrack >= 0 && (int) parameters.getParameter (tabTrackParameter) != options.tabTrack)
        {
            parameters.setParameter (tabTrackParameter, (float) options.tabTrack);
            if ((int) parameters.getParameter (tabTrackParameter) != options.tabTrack)
            {
                GrwTool::printCannot (toolName, "load", options.tabFile, "the song has no guitar track " + juce::String (options.tabTrack) + " to play");
                return GrwTool::exitFailure;
            }
        }
        if (options.tempo <= 0.0)
            options.tempo = tabPlayer.getSongTempo();
        // Following starts the tab at the host's first beat; otherwise it starts at once.
        parameters.setParameter (options.tabFollow ? 315 : 314, 1.0f);
    }
    if (options.tempo <= 0.0)
        options.tempo = 120.0;

    // Made before rendering: the voices only fill it.
    VKVoiceLog voiceLog (1 << 16);
    auto& voices = processor->getInstrument().getAudioModule();
    if (options.voiceLogFile != juce::File())
        voices.voiceLog = &voiceLog;

    RenderPlayHead playHead;
    playHead.tempo = options.tempo;
    playHead.sampleRate = options.sampleRate;
    processor->setPlayHead (&playHead);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (outputStream.get(), options.sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
    {
        fail ("cannot write " + options.outFile.getFullPathName() + ": " + output.getError());
        return GrwTool::exitFailure;
    }
    outputStream.release(); // the WAV writer owns it now

    // A tab renders until the player stops at the song's end (at most an hour), then the tail.
    constexpr double tabStartGraceSeconds = 3.0;
    const double endSeconds = (tabMode ? maxSongSeconds : sequence.getEndTime()) + options.tailSeconds;
    auto totalFrames = (juce::int64) std::ceil (endSeconds * options.sampleRate);
    const auto tailFrames = (juce::int64) std::ceil (options.tailSeconds * options.sampleRate);
    bool tabStarted = false, tabEnded = false;

    juce::AudioBuffer<float> block (2, options.blockSize);
    BlockMidi midi (4096);

    int nextEvent = 0;
    double cpuSeconds = 0.0, sumSquares = 0.0;
    float peak = 0.0f;
    juce::int64 clippedSamples = 0;
    bool finite = true, written = true;
    for (juce::int64 start = 0; start < totalFrames && written; start += options.blockSize)
    {
        const int frames = (int) std::min<juce::int64> (options.blockSize, totalFrames - start);
        const double blockEnd = (double) (start + frames) / options.sampleRate;

        // A block takes as many events as the instrument plays in one; those due beyond that
        // start at the next block (the song, and its tail, last that much longer).
        midi.clear();
        int taken = 0;
        while (nextEvent < sequence.getNumEvents())
        {
            const auto& m = sequence.getEventPointer (nextEvent)->message;
            if (m.getTimeStamp() >= blockEnd)
                break;
            if (! m.isMetaEvent())
            {
                if (taken == VKInstrument::maxEventsPerBlock)
                {
                    totalFrames = std::max (totalFrames, start + frames + options.blockSize + tailFrames);
                    break;
                }
                const int offset = juce::jlimit (0, frames - 1, (int) (m.getTimeStamp() * options.sampleRate - (double) start));
                midi.add (m, offset);
                ++taken;
            }
            ++nextEvent;
        }

        block.setSize (2, frames, false, false, true);
        block.clear();
        playHead.samplePosition = start;

        const auto t0 = std::chrono::steady_clock::now();
        processor->processBlock (block, midi.buffer);
        // The riff starts once the engine has run a block, as the riff page's play button would.
        if (start == 0 && options.riffFile != juce::File())
            processor->setParameterFromGUI (riffPlayParameter, 1.0f, nullptr);
        cpuSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        GrwLog::drain();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
            {
                const float v = block.getSample (c, i);
                finite = finite && std::isfinite (v);
                peak = std::max (peak, std::abs (v));
                clippedSamples += std::abs (v) > 1.0f ? 1 : 0;
                sumSquares += (double) v * v;
            }
        written = writer->writeFromAudioSampleBuffer (block, 0, frames);

        if (tabMode && ! tabEnded)
        {
            tabStarted = tabStarted || tabPlayer.isPlaying();
            // A tab starts with the first blocks (the player is switched on, or follows the
            // transport from its start): one that has not after a few seconds never will.
            if (! tabStarted && blockEnd >= tabStartGraceSeconds)
                break;
            if (tabStarted && ! tabPlayer.isPlaying())
            {
                tabEnded = true;
                totalFrames = start + frames + tailFrames;
            }
        }
    }
    processor->setPlayHead (nullptr);
    voices.voiceLog = nullptr;
    if (tabMode && ! tabEnded)
    {
        fail (tabStarted ? "the tab was still playing after an hour" : "the tab never started");
        return GrwTool::exitFailure;
    }

    // The header is written when the WAV writer goes; commit() then flushes, closes and renames,
    // and reports the first error of any of these. The voice log's bytes are written before and
    // it is committed first: a log that fails leaves the WAV that was there, and the WAV's own
    // commit, the last step, leaves either the new WAV or the old one.
    writer.reset();
    if (! written)
    {
        fail (output.getError().isNotEmpty() ? output.getError() : "cannot write " + options.outFile.getFullPathName());
        return GrwTool::exitFailure;
    }
    if (voiceLogOutput != nullptr)
        writeVoiceLog (voiceLog, *voiceLogOutput);
    if (voiceLogOutput != nullptr && voiceLogOutput->failed())
    {
        fail (voiceLogOutput->getError());
        return GrwTool::exitFailure;
    }
    if (voiceLogOutput != nullptr)
    {
        if (const auto logError = voiceLogOutput->commit(); logError.isNotEmpty())
        {
            fail (logError);
            return GrwTool::exitFailure;
        }
    }
    if (const auto writeError = output.commit(); writeError.isNotEmpty())
    {
        fail (writeError);
        return GrwTool::exitFailure;
    }
    PendingOutput::armed = 0;

    const double rms = std::sqrt (sumSquares / std::max<double> (1.0, 2.0 * (double) totalFrames));
    const double audioSeconds = (double) totalFrames / options.sampleRate;
    std::printf ("grw-render: wrote %s: %lld frames at %d Hz, peak %.2f dBFS, RMS %.2f dBFS, real-time factor %.1f\n",
                 options.outFile.getFullPathName().toRawUTF8(), (long long) totalFrames, options.sampleRate,
                 juce::Decibels::gainToDecibels (peak, -100.0f), juce::Decibels::gainToDecibels ((float) rms, -100.0f),
                 cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0);
    std::fflush (stdout);
    // The file holds full scale where the instrument went past it.
    if (clippedSamples > 0)
        fail ("the render clipped: " + juce::String (clippedSamples) + " samples passed full scale (peak "
              + juce::String::formatted ("%+.2f", (double) juce::Decibels::gainToDecibels (peak)) + " dBFS) and were cut to it in "
              + options.outFile.getFullPathName());
    processor.reset();
    GrwLog::drain();
    if (! finite)
    {
        fail ("the instrument produced non-finite samples; " + options.outFile.getFullPathName() + " holds them as written");
        return GrwTool::exitFailure;
    }
    return GrwTool::exitOk;
}
