/*
 * Reads a Guitar Pro 5 body by overriding the Guitar Pro 4 steps whose bytes differ: the song
 * header with page setup and tempo name, notice lines, measure headers, tracks, two-voice
 * measures, chords, mix tables, notes, grace notes and artificial harmonics. isLayout510 adds or
 * skips the bytes that only layout 5.10 has. readSong ends in readChannelsAndMeasures, which calls
 * back into these overrides for each measure, track and beat. Notes convert their harmonic data
 * into an interval once the note's fret value is known.
 */
#include "tab/VKGP5Reader.h"

void VKGP5Reader::readSong (VKTabByteStream& stream, VKTabSong& song)
{
    // This dispatches to the override below, so notice lines are consumed as well.
    readInfo (stream, song);
    readLyrics (stream, song);
    readPageSetup (stream, song);
    song.tempoName = stream.readIntText();
    song.tempo = stream.readInt();
    if (isLayout510())
        song.hideTempo = stream.readByte() > 0;
    // The key is a byte and the octave an int, the reverse of the widths Guitar Pro 4 uses.
    song.key = stream.readByte();
    song.octave = stream.readInt();
    // 42 bytes of musical directions and master reverb follow the channels.
    readChannelsAndMeasures (stream, song, 42);
}

void VKGP5Reader::readInfo (VKTabByteStream& stream, VKTabSong& song)
{
    for (auto* text : { &song.title, &song.subtitle, &song.artist, &song.album, &song.words, &song.music,
                        &song.copyright, &song.tabAuthor, &song.instructions })
        *text = stream.readIntText();

    // checkedCount refuses a count whose 4-byte minimum records cannot fit in the bytes left; the
    // texts themselves are read and discarded.
    const int notices = checkedCount (stream, stream.readInt(), 4, "notice lines");
    for (int i = 0; i < notices; ++i)
        stream.readIntText();
}

void VKGP5Reader::readPageSetup (VKTabByteStream& stream, VKTabSong& song)
{
    if (isLayout510())
        stream.skip (19);
    song.pageWidth = stream.readInt();
    song.pageHeight = stream.readInt();
    song.marginLeft = stream.readInt();
    song.marginRight = stream.readInt();
    song.marginTop = stream.readInt();
    song.marginBottom = stream.readInt();
    // A percentage becomes a fraction, for example 100 becomes 1.0f.
    song.scoreSizeProportion = (float) stream.readInt() / 100.0f;

    const int b1 = stream.readUnsignedByte();
    const int b2 = stream.readUnsignedByte();
    // b1 supplies flags 0x01 through 0x80, and bit 0 of b2 becomes 0x100; for example b1=0x05 and
    // b2=0x01 give 0x105.
    song.headerFooterFlags = b1 | ((b2 & 0x01) != 0 ? 0x100 : 0);

    // The second line of the copyright is read and not kept.
    juce::String secondCopyrightLine;
    for (auto* text : { &song.pageTitle, &song.pageSubtitle, &song.pageArtist, &song.pageAlbum, &song.pageWords, &song.pageMusic,
                        &song.pageWordsAndMusic, &song.pageCopyright, &secondCopyrightLine, &song.pageNumber })
        *text = stream.readIntText();
}

VKTabMeasureHeader VKGP5Reader::readMeasureHeader (VKTabByteStream& stream, int index, VKTabTimeSignature& running, VKTabSong& song)
{
    // Every header except the first is preceded by one byte that is skipped.
    if (index > 0)
        stream.skip (1);

    const int flags = stream.readUnsignedByte();
    auto header = beginMeasureHeader (stream, flags, index, running, song);
    header.repeatOpen = (flags & 0x04) != 0;

    if ((flags & 0x08) != 0)
        header.repeatClose = stream.readByte() - 1;
    if ((flags & 0x20) != 0)
        readMarker (stream, header);
    readKeyAndDoubleBar (stream, flags, index, song, header);

    // Flag 0x01 also brings four beam-group bytes, which come after the key and double bar.
    if ((flags & 0x01) != 0)
        stream.skip (4);
    // The alternative endings follow the beam groups (a zero byte stands there without them):
    // read right after the marker, they would take the key's bytes and the key the beams'.
    const int alternative = stream.readUnsignedByte();
    if ((flags & 0x10) != 0)
        header.repeatAlternative = alternative;
    // A feel of 1 or 2 is kept; anything else becomes 0.
    const int feel = stream.readByte();
    header.tripletFeel = feel == 1 || feel == 2 ? feel : 0;
    return header;
}

void VKGP5Reader::readTracks (VKTabByteStream& stream, VKTabSong& song, int count, std::vector<VKTabMidiChannel>& channels)
{
    // Each track needs at least 142 bytes for its count to be accepted.
    count = checkedCount (stream, count, 142, "tracks");
    for (int i = 0; i < count; ++i)
    {
        VKTabTrack track;
        setTrackFlags (track, stream.readUnsignedByte());
        // Layout 5.00 has a padding byte before every track; 5.10 has one only before the first.
        if (! isLayout510() || i == 0)
            stream.skip (1);
        track.number = i + 1;
        readTrackFields (stream, track, channels);

        // After the shared fields, 44 bytes are skipped, or 49 in 5.10, which also has two texts
        // that are discarded.
        stream.skip (isLayout510() ? 49 : 44);
        if (isLayout510())
        {
            stream.readIntText();
            stream.readIntText();
        }
        song.tracks.push_back (std::move (track));
    }
    // After all tracks, 2 trailing bytes are skipped, or 1 in 5.10.
    stream.skip (isLayout510() ? 1 : 2);
}

void VKGP5Reader::readMeasure (VKTabByteStream& stream, VKTabMeasure& measure, VKTabTrack& track, int& layoutX)
{
    readVoice (stream, measure, track, 0, &layoutX);
    // The second voice neither moves nor sets drawing positions.
    readVoice (stream, measure, track, 1, nullptr);
    // Beaming runs after both voices have been read, so the grouping sees the beats of both.
    beamMeasure (measure);
    // The line-break byte after a measure is missing after the file's last measure.
    if (! stream.isExhausted())
        stream.skip (1);
}

int VKGP5Reader::readBeat (VKTabByteStream& stream, int start, VKTabMeasure& measure, VKTabTrack& track, int voice)
{
    // true selects the Guitar Pro 5 status byte before the duration and the three bytes after the
    // notes.
    return readBeatOfLayout (stream, start, measure, track, voice, false, true);
}

void VKGP5Reader::readChord (VKTabByteStream& stream, int stringCount, VKTabBeat& beat)
{
    VKTabChord chord (stringCount);
    // Only the long form exists here, and unlike Guitar Pro 4 its 22-byte name is kept in the
    // chord.
    stream.skip (17);
    chord.name = stream.readFixedText (22);
    stream.skip (4);
    chord.firstFret = stream.readInt();
    readChordFrets (stream, 7, chord);
    stream.skip (32);
    storeChord (beat, chord);
}

void VKGP5Reader::readMixTableChange (VKTabByteStream& stream, VKTabMeasure& measure, VKTabMixTableChange& change)
{
    // In 5.10 the hide-tempo byte is read; then come the all-tracks byte, one skipped byte and, in
    // 5.10 only, two discarded texts.
    readMixTableOfLayout (stream, measure, change, true, isLayout510());
    readMixAllTracks (stream, change);
    stream.skip (1);
    if (isLayout510())
    {
        stream.readIntText();
        stream.readIntText();
    }
}

void VKGP5Reader::readNote (VKTabByteStream& stream, VKTabNote& note, VKTabString& string, VKTabTrack& track, VKTabNoteEffect& effect)
{
    // When the caller passes a separate effect it is copied into the note first, so every
    // following read writes into the note's own effect; the check avoids copying an object onto
    // itself.
    if (&effect != &note.effect)
        note.effect = effect;
    readNoteOfLayout (stream, note, string, track, note.effect, true);
    // The interval can only be worked out here, because it needs the note's fret value, which is
    // read inside readNoteOfLayout.
    if (note.effect.harmonic)
        applyHarmonicInterval (note);
}

// Turns the harmonic data (semitone + accidental + 100 × octave) into 5, 7 or 12. Worked example:
// data 106 on note value 0, string 2, gives v = 107; 107 % 100 equals entries[1] = 7, so the
// result is 7. Data 107 gives v = 108, which does not match, so the result is 12.
void VKGP5Reader::applyHarmonicInterval (VKTabNote& note) const
{
    auto& data = note.effect.harmonicData;
    if (data < 100)
    {
        // An artificial harmonic written without an octave mark: its pitch class alone tells
        // the interval, as it does for one written an octave up.
        if (note.effect.harmonicType != 1)
            return;
        // The double modulo keeps negative data in range, for example -1 becomes 11, giving 111.
        data = 100 + (data % 12 + 12) % 12;
    }
    // Any data of 200 or above is fixed to 5.
    if (data >= 200)
    {
        data = 5;
        return;
    }

    static constexpr int entries[] = { 0, 7, 3, 10, 5, 0 };
    const int v = data - note.value + 1;
    // Four-string tracks are shifted by two before indexing the table; any s outside 1..6 gives
    // 12.
    const int s = note.string + (fourString ? 2 : 0);
    data = s >= 1 && s <= 6 && v % 100 == entries[s - 1] ? 7 : 12;
}

void VKGP5Reader::readGrace (VKTabByteStream& stream, VKTabNoteEffect& effect)
{
    effect.graceFret = stream.readUnsignedByte();
    // The velocity byte is scaled by 16 minus 1, for example 8 gives 127 and 0 gives -1.
    effect.graceVelocity = 16 * stream.readUnsignedByte() - 1;
    // The transition byte is read before the duration and flags to follow the byte order, but
    // stored last once its range is checked.
    const int transition = stream.readByte();
    effect.graceDuration = stream.readUnsignedByte();
    const int flags = stream.readUnsignedByte();
    effect.graceDead = (flags & 0x01) != 0;
    effect.graceOnBeat = (flags & 0x02) != 0;
    effect.grace = true;
    // 0 none, 1 slide, 2 bend, 3 hammer, as the model counts them.
    effect.graceTransition = transition >= 0 && transition <= 3 ? transition : 0;
}

void VKGP5Reader::readArtificialHarmonic (VKTabByteStream& stream, VKTabNoteEffect& effect)
{
    effect.harmonic = true;
    // Cleared first, so codes other than 2 leave no stale data behind.
    effect.harmonicData = 0;
    const int h = stream.readByte();
    switch (h)
    {
        case 2:
        {
            const int semitone = stream.readByte();
            const int accidental = stream.readByte();
            const int octave = stream.readByte();
            effect.harmonicType = 1;
            // Three signed bytes are summed, for example semitone 7, accidental 0 and octave 1
            // give 107, which applyHarmonicInterval converts later.
            effect.harmonicData = semitone + accidental + 100 * octave;
            break;
        }
        // Code 3 carries one extra byte, which is skipped.
        case 3: effect.harmonicType = 2; stream.skip (1); break;
        case 4: effect.harmonicType = 3; break;
        case 5: effect.harmonicType = 4; break;
        default: effect.harmonicType = 0; break;
    }
}
