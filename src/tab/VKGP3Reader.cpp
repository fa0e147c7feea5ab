/*
 * Reads a Guitar Pro 3 song from a VKTabByteStream into a VKTabSong, in the stream's order: info,
 * tempo and key, 64 MIDI channels, measure headers, tracks, then one measure per track for each
 * header in turn. Counts are checked against the bytes left, impossible values go to stream.fail,
 * and budget is spent for each header, measure, new beat and note. Two pieces of reader state link
 * the calls: repeatScan caches the walk over headers for alternative endings, and readingBeatStart
 * with readingVoice tell the tie search which beat a note belongs to. Layout positions are
 * computed while beats are read, and the OfLayout methods take Guitar Pro 5 switches that the
 * Guitar Pro 3 entry points turn off.
 */
#include "tab/VKGP3Reader.h"

#include <algorithm>
#include <limits>

namespace
{
// Latest tick a measure or beat may start at: starts are summed in 64 bits and compared with this,
// so the later cast to int32_t does not overflow once the check passes.
constexpr int64_t maxTick = std::numeric_limits<int32_t>::max();
}

VKGP3Reader::VKGP3Reader (const juce::String& versionText, bool fourStringFlag)
    : version (versionText), fourString (fourStringFlag)
{
}

// Turns a count read from the file into a loop bound. Zero or less gives 0; a count whose items,
// at minimumBytesEach bytes at least, could not fit in the remaining bytes goes to stream.fail.
// Dividing the remainder instead of multiplying the count cannot overflow: 10 tracks at 98 bytes
// each are tested as 10 > remaining / 98. minimumBytesEach must not be 0.
int VKGP3Reader::checkedCount (VKTabByteStream& stream, int32_t count, size_t minimumBytesEach, const char* what)
{
    if (count <= 0)
        return 0;
    if ((size_t) count > stream.getRemaining() / minimumBytesEach)
        stream.fail (juce::String (count) + " " + what + " do not fit in the rest of the file");
    return count;
}

void VKGP3Reader::readSong (VKTabByteStream& stream, VKTabSong& song)
{
    readInfo (stream, song);
    // Any positive byte turns triplet feel on, so 1 and 2 both give 1.
    song.tripletFeel = stream.readByte() > 0 ? 1 : 0;
    song.tempo = stream.readInt();
    // Not read from the stream; these are set to defaults here.
    song.hideTempo = false;
    song.key = stream.readInt();
    song.octave = 0;
    readChannelsAndMeasures (stream, song, 0);
}

// Both counts come after the channel table and before the headers; readMeasures runs last because
// it reads one measure per track for each header and so needs every header and track already in
// the song. skippedAfterChannels passes over bytes between the table and the counts.
void VKGP3Reader::readChannelsAndMeasures (VKTabByteStream& stream, VKTabSong& song, size_t skippedAfterChannels)
{
    std::vector<VKTabMidiChannel> channels;
    readMidiChannels (stream, channels);
    stream.skip (skippedAfterChannels);

    const int measureCount = stream.readInt();
    const int trackCount = stream.readInt();
    readMeasureHeaders (stream, song, measureCount);
    readTracks (stream, song, trackCount, channels);
    readMeasures (stream, song);
}

// Eight length-prefixed texts in stream order; music takes the same text as words, since no
// separate field is read for it.
void VKGP3Reader::readInfo (VKTabByteStream& stream, VKTabSong& song)
{
    song.title = stream.readIntText();
    song.subtitle = stream.readIntText();
    song.artist = stream.readIntText();
    song.album = stream.readIntText();
    song.words = stream.readIntText();
    song.music = song.words;
    song.copyright = stream.readIntText();
    song.tabAuthor = stream.readIntText();
    song.instructions = stream.readIntText();

    // The comment lines are read only to move past them, each at least 4 bytes.
    const int comments = checkedCount (stream, stream.readInt(), 4, "comment lines");
    for (int i = 0; i < comments; ++i)
        stream.readIntText();
}

// Always 64 entries of 12 bytes each (an int program, six signed bytes, two skipped), 768 bytes in
// all. channel and effectChannel start as the entry's index; readChannel later copies entries into
// tracks by 1-based number.
void VKGP3Reader::readMidiChannels (VKTabByteStream& stream, std::vector<VKTabMidiChannel>& channels)
{
    channels.assign (64, {});
    for (int i = 0; i < 64; ++i)
    {
        auto& c = channels[(size_t) i];
        c.channel = i;
        c.effectChannel = i;
        c.program = stream.readInt();
        c.volume = stream.readByte();
        c.balance = stream.readByte();
        c.chorus = stream.readByte();
        c.reverb = stream.readByte();
        c.phaser = stream.readByte();
        c.tremolo = stream.readByte();
        stream.skip (2);
    }
}

// running carries the time signature from header to header, so a header that sets neither part
// keeps the last one: 3/4 set on measure 5 holds until another header changes it. Each header
// costs at least its flags byte, hence 1 in checkedCount.
void VKGP3Reader::readMeasureHeaders (VKTabByteStream& stream, VKTabSong& song, int count)
{
    count = checkedCount (stream, count, 1, "measure headers");
    VKTabTimeSignature running;
    for (int k = 0; k < count; ++k)
    {
        budget.spend();
        auto header = readMeasureHeader (stream, k, running, song);
        song.measureHeaders.push_back (std::move (header));
    }
}

void VKGP3Reader::checkedTimeSignatureByte (VKTabByteStream& stream, int32_t& target)
{
    const int value = stream.readByte();
    // A beat unit or beat count of 0 or less has no measure length.
    if (value <= 0)
        stream.fail ("time signature byte " + juce::String (value));
    target = value;
}

VKTabMeasureHeader VKGP3Reader::beginMeasureHeader (VKTabByteStream& stream, int flags, int index, VKTabTimeSignature& running,
                                                    const VKTabSong& song)
{
    // number is 1-based; start stays 0 until readMeasures gives it a tick, and tempo starts as the
    // song's.
    VKTabMeasureHeader header;
    header.number = index + 1;
    header.start = 0;
    header.tempo = song.tempo;
    // Flag 0x01 brings a numerator byte and 0x02 a denominator byte; both update running in place
    // before it is copied into the header.
    if ((flags & 0x01) != 0)
        checkedTimeSignatureByte (stream, running.numerator);
    if ((flags & 0x02) != 0)
        checkedTimeSignatureByte (stream, running.denominator.value);
    header.timeSignature = running;
    return header;
}

// Flag 0x40 brings a key byte and a minor byte; a negative key s is stored as 7 - s, so -1 becomes
// 8 and -3 becomes 10. Without the flag a header after the first inherits the previous header's
// key and minor; the first keeps the defaults.
void VKGP3Reader::readKeyAndDoubleBar (VKTabByteStream& stream, int flags, int index, const VKTabSong& song,
                                       VKTabMeasureHeader& header)
{
    if ((flags & 0x40) != 0)
    {
        const int s = stream.readByte();
        header.keyMinor = stream.readByte();
        header.keySignature = s >= 0 ? s : 7 - s;
    }
    else if (index > 0 && ! song.measureHeaders.empty())
    {
        header.keySignature = song.measureHeaders.back().keySignature;
        header.keyMinor = song.measureHeaders.back().keyMinor;
    }
    header.doubleBar = (flags & 0x80) != 0;
}

// The flags byte decides which fields follow, read in bit order: 0x01 and 0x02 time signature,
// 0x04 repeat open (no byte), 0x08 repeat count, 0x10 alternative ending, 0x20 marker, 0x40 key,
// 0x80 double bar (no byte).
VKTabMeasureHeader VKGP3Reader::readMeasureHeader (VKTabByteStream& stream, int index, VKTabTimeSignature& running, VKTabSong& song)
{
    const int flags = stream.readUnsignedByte();
    auto header = beginMeasureHeader (stream, flags, index, running, song);
    header.tripletFeel = song.tripletFeel;

    header.repeatOpen = (flags & 0x04) != 0;
    if ((flags & 0x08) != 0)
        header.repeatClose = stream.readByte();
    if ((flags & 0x10) != 0)
    {
        // The byte counts endings; parseRepeatAlternative turns it into a bitmask of those not yet
        // used. index + 1 is this header's number, and the header is not yet in
        // song.measureHeaders.
        const int value = stream.readUnsignedByte();
        header.repeatAlternative = parseRepeatAlternative (stream, song, index + 1, value);
    }
    if ((flags & 0x20) != 0)
        readMarker (stream, header);
    readKeyAndDoubleBar (stream, flags, index, song, header);
    return header;
}

// A length-prefixed name followed by four colour bytes.
void VKGP3Reader::readMarker (VKTabByteStream& stream, VKTabMeasureHeader& header)
{
    header.markerName = stream.readIntText();
    header.markerColor = readColor (stream);
}

// Endings are numbered from bit 0: value n asks for endings 1..n, at most 8, and the mask keeps
// only those no earlier header since the last repeat open has taken. Example: a first alternative
// with value 1 gets 0b01; the next with value 2 sees used 0b01 and gets 0b10. repeatScan remembers
// the song, how far it walked and the bits gathered; it starts over for another song or when the
// list is shorter than where it stopped.
int VKGP3Reader::parseRepeatAlternative (VKTabByteStream&, VKTabSong& song, int measureNumber, int value)
{
    // The endings already used in the open repeat. Headers are only ever appended, so the walk
    // goes on from where the previous call stopped instead of starting over for every ending.
    if (repeatScan.song != &song || repeatScan.next > song.measureHeaders.size())
        repeatScan = { &song, 0, 0 };
    for (; repeatScan.next < song.measureHeaders.size(); ++repeatScan.next)
    {
        const auto& h = song.measureHeaders[repeatScan.next];
        if (h.number == measureNumber)
            break;
        // A repeat open clears the gathered endings before its own alternative is added, so each
        // repeat section counts its endings afresh.
        if (h.repeatOpen)
            repeatScan.used = 0;
        repeatScan.used |= h.repeatAlternative;
    }
    const int used = repeatScan.used;

    int mask = 0;
    for (int b = 0; b < 8 && b < value; ++b)
        if ((used & (1 << b)) == 0)
            mask |= 1 << b;
    return mask;
}

void VKGP3Reader::readTracks (VKTabByteStream& stream, VKTabSong& song, int count, std::vector<VKTabMidiChannel>& channels)
{
    // Each track takes at least 98 bytes, the bound for checkedCount; numbers run from 1, and the
    // flags byte comes before the other fields.
    count = checkedCount (stream, count, 98, "tracks");
    for (int t = 1; t <= count; ++t)
    {
        VKTabTrack track;
        setTrackFlags (track, stream.readUnsignedByte());
        track.number = t;
        readTrackFields (stream, track, channels);
        song.tracks.push_back (std::move (track));
    }
}

// 0x01 percussion, 0x02 twelve strings, 0x04 banjo; readTrackFields can still set percussion from
// the channel.
void VKGP3Reader::setTrackFlags (VKTabTrack& track, int flags)
{
    track.percussion = (flags & 0x01) != 0;
    track.twelveString = (flags & 0x02) != 0;
    track.banjo = (flags & 0x04) != 0;
}

void VKGP3Reader::readTrackFields (VKTabByteStream& stream, VKTabTrack& track, std::vector<VKTabMidiChannel>& channels)
{
    // The name takes a fixed 41 bytes. Seven tuning ints are always read, and only the first
    // stringCount become strings numbered from 1: with 6 strings the seventh value is read and
    // dropped.
    track.name = stream.readFixedText (41);

    const int stringCount = stream.readInt();
    for (int s = 0; s < 7; ++s)
    {
        const int tuning = stream.readInt();
        if (s < stringCount)
            track.strings.push_back ({ s + 1, tuning });
    }
    track.port = stream.readInt();
    readChannel (stream, track.channel, channels);
    // Channel index 9, MIDI channel 10 in General MIDI, marks the track as percussion whatever its
    // flags said.
    if (track.channel.channel == 9)
        track.percussion = true;
    track.fretCount = stream.readInt();
    // A capo beyond the fretboard would push every note off it.
    track.capo = juce::jlimit (0, 24, stream.readInt());
    track.color = readColor (stream);
}

// Both numbers are 1-based; an index outside the table leaves target as it was. The entry is
// copied from the table, a negative program becomes 0, and on channel 9 effectChannel is the
// second number minus 1.
void VKGP3Reader::readChannel (VKTabByteStream& stream, VKTabMidiChannel& target, std::vector<VKTabMidiChannel>& channels)
{
    const int index = stream.readInt();
    const int effectIndex = stream.readInt();
    if (index >= 1 && index <= (int) channels.size())
    {
        target = channels[(size_t) index - 1];
        if (target.program < 0)
            target.program = 0;
        if (target.channel == 9)
            target.effectChannel = effectIndex - 1;
    }
}

// Walks the headers in order, reading one measure for every track under each. tick gives each
// header its start, the same for all tracks, and advances by the measure's length only after all
// of them; the first measure starts at 960. layout holds each track's running x, starting at 8.
void VKGP3Reader::readMeasures (VKTabByteStream& stream, VKTabSong& song)
{
    int64_t tick = 960;
    std::vector<int> layout (song.tracks.size(), 8);

    for (auto& header : song.measureHeaders)
    {
        if (tick > maxTick)
            stream.fail ("measure " + juce::String (header.number) + " starts beyond the longest song we can play");
        header.start = (int32_t) tick;

        for (size_t j = 0; j < song.tracks.size(); ++j)
        {
            auto& track = song.tracks[j];
            int& x = layout[j];
            budget.spend();
            track.measures.emplace_back();
            auto& measure = track.measures.back();
            measure.header = header;
            measure.layoutX = x;

            // Worked x: the first measure adds 3 (8 with a repeat open) and 40, so without a
            // repeat its beats start at 51. Later ones add 8 for a repeat open and 40 when the
            // time signature changed, else 20. A closing repeat adds 8 after the beats.
            if (track.measures.size() == 1)
            {
                x += header.repeatOpen ? 8 : 3;
                x += 40;
            }
            else
            {
                const auto& previous = track.measures[track.measures.size() - 2].header.timeSignature;
                if (header.repeatOpen)
                    x += 8;
                const bool changed = previous.denominator.value != header.timeSignature.denominator.value
                                     || previous.numerator != header.timeSignature.numerator;
                x += changed ? 40 : 20;
            }

            readMeasure (stream, measure, track, x);
            if (measure.header.repeatClose > 0)
                x += 8;
        }

        tick += header.timeSignature.getMeasureTicks();
    }

    // Each track's width is its final x, plus 3 unless its last measure closes a repeat, plus 8:
    // ending at 300 without a closing repeat gives 311.
    for (size_t j = 0; j < song.tracks.size(); ++j)
    {
        auto& track = song.tracks[j];
        const bool closes = ! track.measures.empty() && track.measures.back().header.repeatClose > 0;
        track.layoutWidth = layout[j] + (closes ? 0 : 3) + 8;
    }
}

void VKGP3Reader::readMeasure (VKTabByteStream& stream, VKTabMeasure& measure, VKTabTrack& track, int& layoutX)
{
    // One voice is read, as voice 0 with layout positions, then the measure's beams are set.
    readVoice (stream, measure, track, 0, &layoutX);
    beamMeasure (measure);
}

void VKGP3Reader::readVoice (VKTabByteStream& stream, VKTabMeasure& measure, VKTabTrack& track, int voice, int* layoutX)
{
    // The count is checked against maxBeatsPerVoice before any beat; zero or negative reads none.
    // Each beat starts where the previous ended, counted from the measure's start in 64 bits.
    const int count = stream.readInt();
    if (count > VKTabLimits::maxBeatsPerVoice)
        stream.fail ("a measure with " + juce::String (count) + " beats");

    int64_t start = measure.header.start;
    for (int b = 0; b < count; ++b)
    {
        const int length = readBeat (stream, (int) start, measure, track, voice);
        // With layoutX given, each beat takes the current x and x grows by beatWidth of its ticks
        // plus 6 for a bend, 3 for a ghost note and 10 for a trill: a plain 960-tick beat adds 21.
        // beats[b] is used only when it exists, since getBeat may return a beat with the same
        // start instead of adding one.
        if (layoutX != nullptr && (size_t) b < measure.beats.size())
        {
            auto& beat = measure.beats[(size_t) b];
            beat.layoutX = *layoutX;
            *layoutX += beatWidth (beat.voices[0].duration.getTicks());
            *layoutX += (beat.hasBend ? 6 : 0) + (beat.hasGhost ? 3 : 0) + (beat.hasTrill ? 10 : 0);
        }
        start += length;
        if (start > maxTick)
            stream.fail ("a beat starts beyond the longest song we can play");
    }
}

int VKGP3Reader::readBeat (VKTabByteStream& stream, int start, VKTabMeasure& measure, VKTabTrack& track, int voice)
{
    // Guitar Pro 3 layout: a beat's harmonic passes to its notes, and no Guitar Pro 5 bytes are
    // read.
    return readBeatOfLayout (stream, start, measure, track, voice, true, false);
}

int VKGP3Reader::readBeatOfLayout (VKTabByteStream& stream, int start, VKTabMeasure& measure, VKTabTrack& track, int voice,
                                   bool carryBeatHarmonic, bool guitarPro5)
{
    // Beat flags: 0x01 dotted, 0x02 chord, 0x04 text, 0x08 beat effects, 0x10 mix table change,
    // 0x20 tuplet, 0x40 status byte; the status marks an empty voice only in the Guitar Pro 5
    // layout and is otherwise read and dropped. The duration's ticks are returned so readVoice can
    // place the next beat.
    const int flags = stream.readUnsignedByte();
    auto& beat = getBeat (measure, (unsigned) start);
    auto& v = beat.voices[(size_t) voice];

    if ((flags & 0x40) != 0)
    {
        const int status = stream.readUnsignedByte();
        if (guitarPro5)
            v.empty = (status & 0x02) == 0;
    }
    readDuration (stream, flags, v.duration);
    v.filled = true;
    if ((flags & 0x02) != 0)
        readChord (stream, (int) track.strings.size(), beat);
    if ((flags & 0x04) != 0)
        beat.text = stream.readIntText();

    VKTabNoteEffect beatNoteEffect;
    if ((flags & 0x08) != 0)
        readBeatEffects (stream, beat, beatNoteEffect);
    if ((flags & 0x10) != 0)
        readMixTableChange (stream, measure, beat.mixTableChange);

    // Set before the notes so that a tied note's search in finishNoteValue starts before this beat
    // and looks at this voice.
    readingBeatStart = beat.start;
    readingVoice = voice;
    // Bit 6 stands for string 1 and bit 0 for string 7, so notes are read from the first string
    // down; a bit for a string the track does not have reads no bytes. Example: on a 6-string
    // track 0x41 reads a note for string 1 and skips bit 0.
    const int strings = stream.readUnsignedByte();
    for (int n = 6; n >= 0; --n)
    {
        if ((strings & (1 << n)) == 0 || 6 - n >= (int) track.strings.size())
            continue;

        VKTabNote note;
        // The beat's harmonic goes into note.effect before readNote, which receives that same
        // effect and leaves the harmonic fields as they are.
        if (carryBeatHarmonic && beatNoteEffect.harmonic)
        {
            note.effect.harmonic = true;
            note.effect.harmonicType = beatNoteEffect.harmonicType;
            note.effect.harmonicData = beatNoteEffect.harmonicData;
        }
        readNote (stream, note, track.strings[(size_t) (6 - n)], track, note.effect);
        // Gathered after each note is fully read; findTieOrigin later reads hasTie from the beat,
        // and readVoice reads hasBend, hasGhost and hasTrill.
        sumBeatEffect (note, &beat);
        budget.spend();
        v.notes.push_back (std::move (note));
    }

    // Guitar Pro 5 trailer: one byte skipped, then a flags byte whose 0x08 bit brings one more
    // byte.
    if (guitarPro5)
    {
        stream.skip (1);
        if ((stream.readUnsignedByte() & 0x08) != 0)
            stream.skip (1);
    }
    return v.duration.getTicks();
}

// Looks for a beat with exactly this start, latest first, and reuses it, so another voice's beat
// at the same time shares the entry; otherwise a new beat is appended and only then is budget
// spent. Appending means beats are not always in time order.
VKTabBeat& VKGP3Reader::getBeat (VKTabMeasure& measure, unsigned start)
{
    for (auto it = measure.beats.rbegin(); it != measure.beats.rend(); ++it)
        if ((unsigned) it->start == start)
            return *it;

    budget.spend();
    measure.beats.emplace_back();
    measure.beats.back().start = (int32_t) start;
    return measure.beats.back();
}

void VKGP3Reader::readDuration (VKTabByteStream& stream, int beatFlags, VKTabDuration& duration)
{
    // A byte from -2 to 6 gives the note value 1 << (d + 2): -2 gives 1, 0 gives 4, 6 gives 256.
    // With flag 0x20 the tuplet int is kept as read, and its enters:times pair comes from the
    // table, an unknown number falling back to 3:2 while tuplet keeps the number.
    const int d = stream.readByte();
    // -4 and -3 would give the note value 0, which has no length.
    if (d < -2 || d > 6)
        stream.fail ("duration byte " + juce::String (d));

    duration.value = 1 << (d + 2);
    duration.dotted = (beatFlags & 0x01) != 0;

    if ((beatFlags & 0x20) != 0)
    {
        const int t = stream.readInt();
        duration.tuplet = t;
        switch (t)
        {
            case 3:  duration.tupletEnters = 3;  duration.tupletTimes = 2; break;
            case 5:  duration.tupletEnters = 5;  duration.tupletTimes = 4; break;
            case 6:  duration.tupletEnters = 6;  duration.tupletTimes = 4; break;
            case 7:  duration.tupletEnters = 7;  duration.tupletTimes = 4; break;
            case 9:  duration.tupletEnters = 9;  duration.tupletTimes = 8; break;
            case 10: duration.tupletEnters = 10; duration.tupletTimes = 8; break;
            case 11: duration.tupletEnters = 11; duration.tupletTimes = 8; break;
            case 12: duration.tupletEnters = 12; duration.tupletTimes = 8; break;
            default: duration.tupletEnters = 3;  duration.tupletTimes = 2; break;
        }
    }
}

// A chord is kept only when at least one fret is 0 or above; one with every fret negative is
// dropped.
void VKGP3Reader::storeChord (VKTabBeat& beat, const VKTabChord& chord)
{
    if (std::any_of (chord.frets.begin(), chord.frets.end(), [] (int32_t f) { return f >= 0; }))
        beat.effect.chord = chord;
}

void VKGP3Reader::readChordFrets (VKTabByteStream& stream, int count, VKTabChord& chord)
{
    for (int k = 0; k < count; ++k)
    {
        const int fret = stream.readInt();
        if (k < (int) chord.frets.size())
            chord.frets[(size_t) k] = fret;
    }
}

void VKGP3Reader::readChord (VKTabByteStream& stream, int stringCount, VKTabBeat& beat)
{
    VKTabChord chord (stringCount);
    // Header bit 0x01 picks between two layouts. Without it: a length-prefixed name, the first
    // fret, and six fret ints only when the first fret is not 0. With it: 25 bytes skipped, a
    // 35-byte name, the first fret, six frets and 36 bytes skipped, 124 bytes after the header.
    const int header = stream.readUnsignedByte();
    if ((header & 0x01) == 0)
    {
        stream.readIntText();
        chord.firstFret = stream.readInt();
        if (chord.firstFret != 0)
            readChordFrets (stream, 6, chord);
    }
    else
    {
        stream.skip (25);
        stream.readFixedText (35);
        chord.firstFret = stream.readInt();
        readChordFrets (stream, 6, chord);
        stream.skip (36);
    }
    // The name is read but never kept.
    storeChord (beat, chord);
}

void VKGP3Reader::readBeatEffects (VKTabByteStream& stream, VKTabBeat& beat, VKTabNoteEffect& beatNoteEffect)
{
    // Flag bits: 0x02 vibrato, 0x04 and 0x08 harmonics of type 0 and type 1, 0x10 fade in, 0x20
    // tremolo bar or tapping, slapping or popping, 0x40 stroke. The harmonic bits read no bytes
    // and go into beatNoteEffect for readBeatOfLayout to pass to the notes.
    const int flags = stream.readUnsignedByte();
    beat.effect.fadeIn = (flags & 0x10) != 0;
    if ((flags & 0x02) != 0)
        beat.effect.vibrato = true;

    if ((flags & 0x20) != 0)
    {
        const int type = stream.readByte();
        if (type == 0)
        {
            // This type byte is the tremolo bar's own: only its value follows.
            readTremoloBar (stream, beat.effect);
        }
        else
        {
            // Any other type is followed by 4 skipped bytes; types 1, 2 and 3 set tapping,
            // slapping and popping, and a flag already set stays set.
            stream.skip (4);
            beat.effect.tapping = beat.effect.tapping || type == 1;
            beat.effect.slapping = beat.effect.slapping || type == 2;
            beat.effect.popping = beat.effect.popping || type == 3;
        }
    }

    if ((flags & 0x40) != 0)
    {
        const int down = stream.readByte();
        const int up = stream.readByte();
        // An up stroke wins when both bytes are positive: direction 1 for up, 2 for down, and
        // neither leaves the direction unchanged. On a four-string reader the direction is cleared
        // but strokeValue is kept.
        if (up > 0)
        {
            beat.effect.strokeDirection = 1;
            beat.effect.strokeValue = toStrokeValue (up);
        }
        else if (down > 0)
        {
            beat.effect.strokeDirection = 2;
            beat.effect.strokeValue = toStrokeValue (down);
        }
        if (fourString)
            beat.effect.strokeDirection = 0;
    }

    if ((flags & 0x04) != 0)
    {
        beatNoteEffect.harmonic = true;
        beatNoteEffect.harmonicType = 0;
    }
    if ((flags & 0x08) != 0)
    {
        beatNoteEffect.harmonic = true;
        beatNoteEffect.harmonicType = 1;
        beatNoteEffect.harmonicData = 12;
    }
}

void VKGP3Reader::readTremoloBar (VKTabByteStream& stream, VKTabBeatEffect& effect)
{
    effect.tremoloBarValue = stream.readInt();
    // Guitar Pro 3 has one kind of tremolo bar effect, the dip: the value is how far the pitch
    // goes down and comes back. The file stores no type for it; the type is the one its points
    // make, as a score document's is, so that it shows its sign.
    effect.tremoloBarPoints = { { 0, 0, false }, { 600, -(effect.tremoloBarValue / 25), false }, { 1200, 0, false } };
    effect.tremoloBarType = VKTabWhammyTypeOf (effect.tremoloBarPoints);
    effect.tremoloBar = true;
}

// Maps the stroke byte to a note value: 3 to 32, 4 to 16, 5 to 8, 6 to 4, and anything else, 1 and
// 2 included, to 64.
int VKGP3Reader::toStrokeValue (int value)
{
    switch (value)
    {
        case 3: return 32;
        case 4: return 16;
        case 5: return 8;
        case 6: return 4;
        default: return 64;
    }
}

void VKGP3Reader::readMixTableOfLayout (VKTabByteStream& stream, VKTabMeasure& measure, VKTabMixTableChange& change,
                                        bool guitarPro5, bool hideTempoByte)
{
    // Six values follow the instrument byte, then the tempo int; an item or tempo below 0 has no
    // duration byte. Durations follow in the same item order, so volume 10 with the rest and the
    // tempo at -1 reads one duration byte. A tempo change also sets this measure's header tempo,
    // and reads a hide byte only with hideTempoByte.
    change.instrument.value = stream.readByte();
    if (guitarPro5)
        stream.skip (16);
    VKTabMixItem* items[] = { &change.volume, &change.balance, &change.chorus, &change.reverb, &change.phaser, &change.tremolo };
    for (auto* item : items)
        item->value = stream.readByte();
    if (guitarPro5)
        change.tempoName = stream.readIntText();
    change.tempo = stream.readInt();

    for (auto* item : items)
        if (item->value >= 0)
            item->duration = stream.readByte();
    if (change.tempo >= 0)
    {
        change.tempoDuration = stream.readByte();
        measure.header.tempo = change.tempo;
        change.hideTempo = hideTempoByte ? stream.readByte() > 0 : false;
    }
}

// One byte whose bits 0 to 5 mark volume, balance, chorus, reverb, phaser and tremolo as applying
// to all tracks; the tempo always does.
void VKGP3Reader::readMixAllTracks (VKTabByteStream& stream, VKTabMixTableChange& change)
{
    const int allTracks = stream.readUnsignedByte();
    VKTabMixItem* items[] = { &change.volume, &change.balance, &change.chorus, &change.reverb, &change.phaser, &change.tremolo };
    for (int i = 0; i < 6; ++i)
        items[i]->allTracks = (allTracks & (1 << i)) != 0;
    change.tempoAllTracks = true;
}

void VKGP3Reader::readMixTableChange (VKTabByteStream& stream, VKTabMeasure& measure, VKTabMixTableChange& change)
{
    readMixTableOfLayout (stream, measure, change, false, false);
}

void VKGP3Reader::readNote (VKTabByteStream& stream, VKTabNote& note, VKTabString& string, VKTabTrack& track, VKTabNoteEffect& effect)
{
    // Guitar Pro 3 layout of a note.
    readNoteOfLayout (stream, note, string, track, effect, false);
}

void VKGP3Reader::readNoteOfLayout (VKTabByteStream& stream, VKTabNote& note, VKTabString& string, VKTabTrack& track,
                                    VKTabNoteEffect& effect, bool guitarPro5)
{
    // Note flags: 0x01 own duration, 0x02 heavy accent (Guitar Pro 5 only), 0x04 ghost, 0x08
    // effects, 0x10 velocity, 0x20 type and fret, 0x40 accent, 0x80 fingering. The type byte comes
    // before the duration and velocity, the fret byte after them. Without 0x20 no fret is read and
    // note.value is left as it was.
    const int flags = stream.readUnsignedByte();
    note.string = string.number;
    effect.ghost = (flags & 0x04) != 0;
    effect.accentuated = (flags & 0x40) != 0;
    effect.heavyAccentuated = guitarPro5 && (flags & 0x02) != 0;

    if ((flags & 0x20) != 0)
    {
        const int type = stream.readByte();
        note.tiedDestination = type == 2;
        effect.deadNote = type == 3;
    }
    if (! guitarPro5 && (flags & 0x01) != 0)
    {
        note.duration = stream.readByte();
        note.tuplet = stream.readByte();
    }
    if ((flags & 0x10) != 0)
        note.velocity = 16 * stream.readByte() - 1;
    if ((flags & 0x20) != 0)
        finishNoteValue (stream, note, track, stream.readByte());
    if ((flags & 0x80) != 0)
    {
        effect.leftFinger = stream.readByte();
        effect.rightFinger = stream.readByte();
        effect.fingering = true;
    }
    if (guitarPro5)
    {
        // The note's own duration, a floating-point number of 8 bytes, then a byte always there.
        if ((flags & 0x01) != 0)
            stream.skip (8);
        stream.skip (1);
    }
    if ((flags & 0x08) != 0)
        readNoteEffects (stream, effect);
}

void VKGP3Reader::finishNoteValue (VKTabByteStream& stream, VKTabNote& note, VKTabTrack& track, int fretByte)
{
    // A tied note takes its fret from the origin getTiedNoteValue finds, which also fills
    // tiedMeasure, tiedBeat, tiedNote and tiedVoice. Values -1 to 100 pass the check, but only 0
    // to 99 are stored; -1 and 100 both become 0.
    int value = fretByte;
    if (note.tiedDestination)
    {
        value = getTiedNoteValue (note.string, track, readingBeatStart, readingVoice, note.tiedMeasure, note.tiedBeat,
                                  note.tiedNote, note.tiedVoice);
        // A tie whose note no longer sounds starts a new note at the fret the file gives.
        if (note.tiedMeasure < 0)
        {
            note.tiedDestination = false;
            value = fretByte;
        }
    }

    // Frets above 24 are kept: Guitar Pro writes them on any track, and the player leaves out
    // what the instrument cannot play instead of refusing the whole song.
    if (value < -1 || value > 100)
        stream.fail ("fret " + juce::String (value));

    // Let ring, a hammer and a shift or legato slide carry over from the origin to the continuing
    // note.
    if (note.tiedMeasure >= 0)
    {
        // The continued note lies in the voice the search found it in.
        const auto& origin = track.measures[(size_t) note.tiedMeasure].beats[(size_t) note.tiedBeat]
                                 .voices[(size_t) note.tiedVoice].notes[(size_t) note.tiedNote];
        if (origin.effect.letRing)
            note.effect.letRing = true;
        if (origin.effect.hammer)
        {
            note.effect.hammer = true;
        }
        else if (origin.effect.slide && (origin.effect.slideType == slideShift || origin.effect.slideType == slideLegato))
        {
            note.effect.slide = true;
            note.effect.slideType = origin.effect.slideType;
        }
    }
    note.value = value >= 0 && value <= 99 ? value : 0;
}

// Walks back to the latest earlier note on the same string in any voice, checking voices from 0
// and notes last first. It gives up after 1024 beats, at a rest in its own voice not marked as
// tied, at notes on other strings in its own voice beyond this and the previous measure, and on
// reaching an earlier measure after such notes. Beats whose own voice was never filled are passed
// over.
bool VKGP3Reader::findTieOrigin (const VKTabTrack& track, int measureIndex, int beatIndex, int64_t beatStart, int voice,
                                 int stringNumber, TieOrigin& origin)
{
    // Beats looked at before giving up: far more than a tie reaches across in any song.
    constexpr int maxBeatsBack = 1024;
    int looked = 0;
    bool onlyTiedRests = true;

    // A track with no measures gives -1 and the loop does not run, so nothing is found.
    measureIndex = std::min (measureIndex, (int) track.measures.size() - 1);
    for (int m = measureIndex; m >= 0; --m)
    {
        const bool nearby = m >= measureIndex - 1;
        if (! nearby && ! onlyTiedRests)
            return false;

        // Latest first: a measure's beats stand in time order, except that beats a second
        // voice adds between the first voice's stand after them.
        const auto& beats = track.measures[(size_t) m].beats;
        const int from = m == measureIndex ? std::min (beatIndex, (int) beats.size()) : (int) beats.size();
        for (int b = from - 1; b >= 0; --b)
        {
            if (++looked > maxBeatsBack)
                return false;
            const auto& beat = beats[(size_t) b];
            // The beat being read is already in the measure, so it and any later start are
            // skipped.
            if (beat.start >= beatStart)
                continue;
            for (int v = 0; v < (int) beat.voices.size(); ++v)
            {
                const auto& notes = beat.voices[(size_t) v].notes;
                for (int n = (int) notes.size() - 1; n >= 0; --n)
                    if (notes[(size_t) n].string == stringNumber)
                    {
                        origin = { m, b, n, v };
                        return true;
                    }
            }

            if (voice < 0 || voice >= (int) beat.voices.size() || ! beat.voices[(size_t) voice].filled)
                continue;
            if (beat.voices[(size_t) voice].notes.empty())
            {
                // A rest ends the note, unless the file marks it as tied.
                if (beat.hasTie == 0)
                    return false;
            }
            else
            {
                // Notes on other strings: the string may ring on under them, but not for long.
                onlyTiedRests = false;
                if (! nearby)
                    return false;
            }
        }
    }
    return false;
}

int VKGP3Reader::getTiedNoteValue (int stringNumber, VKTabTrack& track, int64_t beatStart, int voice, int& measureIndex,
                                   int& beatIndex, int& noteIndex, int& voiceIndex)
{
    // Searches from the end of what has been read: the last measure, past its last beat. On
    // success the origin note is marked tiedOrigin and the four indexes name it; on failure all
    // four are -1 and the result is -1, which finishNoteValue reads as a tie with nothing to
    // continue.
    TieOrigin origin;
    const int last = (int) track.measures.size() - 1;
    const int beats = last >= 0 ? (int) track.measures[(size_t) last].beats.size() : 0;
    if (! findTieOrigin (track, last, beats, beatStart, voice, stringNumber, origin))
    {
        measureIndex = beatIndex = noteIndex = voiceIndex = -1;
        return -1;
    }
    measureIndex = origin.measure;
    beatIndex = origin.beat;
    noteIndex = origin.note;
    voiceIndex = origin.voice;
    auto& note = track.measures[(size_t) origin.measure].beats[(size_t) origin.beat].voices[(size_t) origin.voice]
                     .notes[(size_t) origin.note];
    note.tiedOrigin = true;
    return note.value;
}

void VKGP3Reader::readNoteEffects (VKTabByteStream& stream, VKTabNoteEffect& effect)
{
    // Flags: 0x01 bend, 0x02 hammer, 0x04 shift slide, 0x08 let ring, 0x10 grace note; the bend's
    // bytes come before the grace note's.
    const int flags = stream.readUnsignedByte();
    if ((flags & 0x01) != 0)
        readBend (stream, effect);
    if ((flags & 0x02) != 0)
        effect.hammer = true;
    if ((flags & 0x04) != 0)
    {
        effect.slide = true;
        effect.slideType = slideShift;
    }
    if ((flags & 0x08) != 0)
        effect.letRing = true;
    if ((flags & 0x10) != 0)
        readGrace (stream, effect);
}

std::vector<VKTabBendPoint> VKGP3Reader::readBendPointsInHundredths (VKTabByteStream& stream, int count)
{
    // Each point is an int position, an int value and a vibrato byte, 9 bytes at least. Positions
    // are scaled by 20 in 64 bits and held to 0..1200: 30 gives 600, 60 and above give 1200. The
    // value is kept as read.
    count = checkedCount (stream, count, 9, "bend points");
    std::vector<VKTabBendPoint> points;
    points.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        VKTabBendPoint point;
        // Positions run 0..1200; a file's wilder numbers are held to that range.
        point.position = (int32_t) std::clamp<int64_t> ((int64_t) stream.readInt() * 20, 0, 1200);
        point.value = stream.readInt();
        point.vibrato = stream.readByte() > 0;
        points.push_back (point);
    }
    return points;
}

void VKGP3Reader::readBendPoints (VKTabByteStream& stream, int count, std::vector<VKTabBendPoint>& points)
{
    VKTabAppendQuarterTones (readBendPointsInHundredths (stream, count), points);
}

// A bend: the type byte and amount the file stores, then the points. The points are what is
// played, so the bend takes the type and amount they make (the stored ones where it has none).
void VKGP3Reader::readBend (VKTabByteStream& stream, VKTabNoteEffect& effect)
{
    effect.bend = true;
    VKTabBendTypeAndAmount stored;
    stored.type = stream.readByte();
    stored.amount = stream.readInt();
    // The point count is the int after the amount; checkedCount limits it to what the remaining
    // bytes can hold.
    const auto points = readBendPointsInHundredths (stream, stream.readInt());
    const auto bend = VKTabBendOf (points, stored);
    effect.bendType = bend.type;
    effect.bendValue = bend.amount;
    VKTabAppendQuarterTones (points, effect.bendPoints);
}

void VKGP3Reader::readGrace (VKTabByteStream& stream, VKTabNoteEffect& effect)
{
    // Four unsigned bytes: fret, velocity (16 times the byte minus 1), transition and duration. A
    // transition of 4 or more becomes 0, and fret 255 marks a dead grace note.
    effect.grace = true;
    effect.graceFret = stream.readUnsignedByte();
    effect.graceVelocity = 16 * stream.readUnsignedByte() - 1;
    const int transition = stream.readUnsignedByte();
    effect.graceTransition = transition < 4 ? transition : 0;
    effect.graceDuration = stream.readUnsignedByte();
    effect.graceDead = effect.graceFret == 255;
    // Guitar Pro 3 and 4 grace notes sound before the beat: the format has no on-beat flag.
    effect.graceOnBeat = false;
}

int VKGP3Reader::readColor (VKTabByteStream& stream)
{
    // Four bytes, the first three red, green and blue and the fourth unused; alpha is always 0xFF,
    // so 255, 0, 0 gives 0xFFFF0000.
    const auto* rgb = stream.take (4);
    return (int) (0xFF000000u + ((uint32_t) rgb[0] << 16) + ((uint32_t) rgb[1] << 8) + rgb[2]);
}

// ORs each note's effects into the beat's summary flags and never clears one; the type fields set
// with them take the value of the last note that has the effect. beat must not be null.
void VKGP3Reader::sumBeatEffect (VKTabNote& note, VKTabBeat* beat)
{
    const auto& e = note.effect;
    if (e.tremoloPicking)
    {
        beat->hasTremoloPicking = true;
        beat->tremoloPickingDuration = e.tremoloPickingDuration;
    }
    if (e.palmMute)
        beat->hasPalmMute = true;
    if (e.harmonic)
    {
        beat->hasHarmonic = true;
        beat->harmonicType = e.harmonicType;
    }
    if (e.staccato)
        beat->hasStaccato = true;
    if (note.tiedDestination)
        beat->hasTie = 1;
    if (e.vibrato)
        beat->hasVibrato = true;
    if (e.slide)
    {
        beat->hasSlide = true;
        beat->slideType = e.slideType;
    }
    if (e.hammer)
        beat->hasHammer = true;
    if (e.bend)
        beat->hasBend = true;
    if (e.ghost)
        beat->hasGhost = true;
    if (e.deadNote)
    {
        beat->hasDeadNote = true;
        beat->deadNoteVelocity = note.velocity;
    }
    if (e.trill)
        beat->hasTrill = true;
    if (e.accentuated || e.heavyAccentuated)
        beat->hasAccent = true;
}

// The first threshold the ticks exceed gives the width: 961 ticks give 22, exactly 960 gives 21,
// and 60 or fewer give 13.
int VKGP3Reader::beatWidth (int ticks)
{
    struct Step { int above, width; };
    static constexpr Step steps[] = { { 2880, 25 }, { 1960, 24 }, { 1440, 23 }, { 960, 22 }, { 720, 21 }, { 480, 20 },
                                      { 360, 19 },  { 240, 18 },  { 180, 17 },  { 120, 16 }, { 90, 15 },  { 60, 14 } };
    for (const auto& s : steps)
        if (ticks > s.above)
            return s.width;
    return 13;
}
