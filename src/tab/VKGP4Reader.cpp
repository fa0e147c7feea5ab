/*
 * Reads a Guitar Pro 4 body by overriding the Guitar Pro 3 steps whose bytes differ: the song
 * header with triplet feel and lyrics, beats, chords, beat effects, tremolo bars, mix tables and
 * note effects. readSong reads the header fields in file order, then hands off to
 * readChannelsAndMeasures, which calls back into these virtual steps for each measure, track and
 * beat. The Guitar Pro 5 reader derives from this class and reuses several steps, so isGP4Version
 * and isGP5Version compare the version text exactly where the two formats disagree.
 */
#include "tab/VKGP4Reader.h"

// Only exact matches count, so a Guitar Pro 5 text or any unlisted variant gives false;
// toSlideType depends on this to decide what slide byte 4 means.
bool VKGP4Reader::isGP4Version() const
{
    for (const char* v : { "FICHIER GUITAR PRO v4", "FICHIER GUITAR PRO v4.00", "FICHIER GUITAR PRO v4.06",
                           "FICHIER GUITAR PRO L4.06", "FICHIER GUITAR PRO v4.0", "FICHIER GUITAR PRO v4.00A" })
        if (version == v)
            return true;
    return false;
}

// readBeatEffects uses this test to swap the order of the two stroke bytes when a Guitar Pro 5
// reader runs this shared step.
bool VKGP4Reader::isGP5Version() const
{
    return version == "FICHIER GUITAR PRO v5.00" || version == "FICHIER GUITAR PRO v5.10" || version == "FICHIER GUITAR PRO v5";
}

void VKGP4Reader::readSong (VKTabByteStream& stream, VKTabSong& song)
{
    // The qualified call bypasses virtual dispatch, so a derived readInfo override, such as the
    // one that reads notice lines, is not used here.
    VKGP3Reader::readInfo (stream, song);
    // Any positive byte gives 1; zero or a negative byte gives 0.
    song.tripletFeel = stream.readByte() > 0 ? 1 : 0;
    readLyrics (stream, song);
    song.tempo = stream.readInt();
    song.key = stream.readInt();
    song.octave = stream.readByte();
    // Zero means no bytes are skipped between the channel table and the measure counts, unlike
    // Guitar Pro 5, which skips 42.
    readChannelsAndMeasures (stream, song, 0);
}

void VKGP4Reader::readLyrics (VKTabByteStream& stream, VKTabSong& song)
{
    song.lyricsTrack = stream.readInt();
    // There are always five lines, each a measure int followed by int-prefixed text; they are
    // appended to song.lyrics.
    for (int i = 0; i < 5; ++i)
    {
        VKTabLyricLine line;
        line.fromMeasure = stream.readInt();
        line.text = stream.readIntText();
        song.lyrics.push_back (std::move (line));
    }
}

int VKGP4Reader::readBeat (VKTabByteStream& stream, int start, VKTabMeasure& measure, VKTabTrack& track, int voice)
{
    // No harmonic carry (only Guitar Pro 3 does that) and the non-Guitar Pro 5 beat layout.
    return readBeatOfLayout (stream, start, measure, track, voice, false, false);
}

void VKGP4Reader::readChord (VKTabByteStream& stream, int stringCount, VKTabBeat& beat)
{
    VKTabChord chord (stringCount);
    const int header = stream.readUnsignedByte();
    int fretCount = 0;
    // With bit 0 clear the chord is in its short form, and when the first fret is 0 no fret ints
    // are read at all.
    if ((header & 0x01) == 0)
    {
        stream.readIntText();
        chord.firstFret = stream.readInt();
        fretCount = chord.firstFret != 0 ? 6 : 0;
    }
    else
    {
        // The long form: skip 16 bytes, read and discard a 22-byte name, skip 4 bytes, then read
        // the first fret and seven frets, then skip 32 trailing bytes.
        stream.skip (16);
        stream.readFixedText (22);
        stream.skip (4);
        chord.firstFret = stream.readInt();
        fretCount = 7;
    }

    readChordFrets (stream, fretCount, chord);
    if ((header & 0x01) != 0)
        stream.skip (32);

    // The name is never kept.
    storeChord (beat, chord);
}

void VKGP4Reader::readBeatEffects (VKTabByteStream& stream, VKTabBeat& beat, VKTabNoteEffect&)
{
    // The reads below must follow the byte order: slap type (f1 0x20), tremolo bar (f2 0x04),
    // stroke (f1 0x40), then pick stroke (f2 0x02). Reordering them misaligns the stream.
    const int f1 = stream.readUnsignedByte();
    const int f2 = stream.readUnsignedByte();
    auto& effect = beat.effect;
    effect.fadeIn = (f1 & 0x10) != 0;
    // Vibrato is only ever raised, never cleared, so a vibrato already set on the beat stays set.
    if ((f1 & 0x02) != 0)
        effect.vibrato = true;

    if ((f1 & 0x20) != 0)
    {
        const int type = stream.readByte();
        // The types are OR'd into the existing flags; type 0 or any value above 3 adds nothing.
        effect.tapping = effect.tapping || type == 1;
        effect.slapping = effect.slapping || type == 2;
        effect.popping = effect.popping || type == 3;
    }
    if ((f2 & 0x04) != 0)
        readTremoloBar (stream, effect);

    // Worked example: in Guitar Pro 4 with a=0 and b=3, up is 3, so the direction is 1 and the
    // value is toStrokeValue(3). When both bytes are positive, the upward stroke wins because it
    // is tested first.
    if ((f1 & 0x40) != 0)
    {
        const int a = stream.readByte();
        const int b = stream.readByte();
        // Guitar Pro 5 stores the upward stroke first.
        const int up = isGP5Version() ? a : b;
        const int down = isGP5Version() ? b : a;
        if (up > 0)
        {
            effect.strokeDirection = 1;
            effect.strokeValue = toStrokeValue (up);
        }
        else if (down > 0)
        {
            effect.strokeDirection = 2;
            effect.strokeValue = toStrokeValue (down);
        }
        // A four-string track keeps the stroke value but loses its direction.
        if (fourString)
            effect.strokeDirection = 0;
    }

    effect.rasgueado = (f2 & 0x01) != 0;
    if ((f2 & 0x02) != 0)
    {
        effect.pickStroke = stream.readByte();
        effect.hasPickStroke = true;
    }
}

void VKGP4Reader::readTremoloBar (VKTabByteStream& stream, VKTabBeatEffect& effect)
{
    // Type and value are read even when no points follow, which keeps the stream aligned; with no
    // points the effect is left untouched.
    const int type = stream.readByte();
    const int value = stream.readInt();
    std::vector<VKTabBendPoint> points;
    readBendPoints (stream, stream.readInt(), points);
    if (points.empty())
        return;
    effect.tremoloBar = true;
    effect.tremoloBarType = type;
    effect.tremoloBarValue = value;
    effect.tremoloBarPoints = std::move (points);
}

void VKGP4Reader::readMixTableChange (VKTabByteStream& stream, VKTabMeasure& measure, VKTabMixTableChange& change)
{
    // The Guitar Pro 4 layout has neither the 16 unused bytes nor the hide-tempo byte, and its
    // all-tracks byte follows the table.
    readMixTableOfLayout (stream, measure, change, false, false);
    readMixAllTracks (stream, change);
}

// Byte 4 means upward in Guitar Pro 4 and downward otherwise. 16 and -1, and likewise 32 and -2,
// map to the same slide-in. Unlisted bytes give slideNone, while the caller still sets
// effect.slide.
int VKGP4Reader::toSlideType (int slideByte, bool guitarPro4)
{
    switch (slideByte)
    {
        case 1: return slideShift;
        case 2: return slideLegato;
        case 3: return slideOutDownwards;
        case 4: return guitarPro4 ? slideOutUpwards : slideOutDownwards;
        case 8: return slideOutUpwards;
        case 16: case -1: return slideInFromBelow;
        case 32: case -2: return slideInFromAbove;
        default: return slideNone;
    }
}

void VKGP4Reader::readNoteEffects (VKTabByteStream& stream, VKTabNoteEffect& effect)
{
    // Data-bearing flags must be read in this order: bend, grace, tremolo picking, slide,
    // artificial harmonic, trill. The flags that carry no data are applied afterwards.
    const int g1 = stream.readUnsignedByte();
    const int g2 = stream.readUnsignedByte();
    if ((g1 & 0x01) != 0)
        readBend (stream, effect);
    if ((g1 & 0x10) != 0)
        readGrace (stream, effect);
    if ((g2 & 0x04) != 0)
        readTremoloPicking (stream, effect);
    if ((g2 & 0x08) != 0)
    {
        effect.slide = true;
        effect.slideType = toSlideType (stream.readByte(), isGP4Version());
    }
    if ((g2 & 0x10) != 0)
        readArtificialHarmonic (stream, effect);
    if ((g2 & 0x20) != 0)
        readTrill (stream, effect);

    // These flags are assigned outright, so each one overwrites any earlier value; vibrato is the
    // exception and can only be raised.
    effect.letRing = (g1 & 0x08) != 0;
    effect.hammer = (g1 & 0x02) != 0;
    if ((g2 & 0x40) != 0)
        effect.vibrato = true;
    effect.palmMute = (g2 & 0x02) != 0;
    effect.staccato = (g2 & 0x01) != 0;
}

void VKGP4Reader::readTremoloPicking (VKTabByteStream& stream, VKTabNoteEffect& effect)
{
    effect.tremoloPicking = true;
    const int p = stream.readByte();
    // A byte of 2 gives 16, 3 gives 32, and any other value gives 8.
    effect.tremoloPickingDuration.value = p == 2 ? 16 : p == 3 ? 32 : 8;
}

void VKGP4Reader::readArtificialHarmonic (VKTabByteStream& stream, VKTabNoteEffect& effect)
{
    effect.harmonic = true;
    const int h = stream.readByte();
    switch (h)
    {
        // Guitar Pro 4 stores no fret with a tapped harmonic (Guitar Pro 5 does).
        case 3: effect.harmonicType = 2; break;
        case 4: effect.harmonicType = 3; break;
        case 5: effect.harmonicType = 4; break;
        // Harmonic type 1 keeps its interval in harmonicData, here 5, 7 or 12. Unknown codes give
        // type 0 but leave harmonic true.
        case 15: effect.harmonicType = 1; effect.harmonicData = 5; break;
        case 17: effect.harmonicType = 1; effect.harmonicData = 7; break;
        case 22: effect.harmonicType = 1; effect.harmonicData = 12; break;
        default: effect.harmonicType = 0; break;
    }
}

void VKGP4Reader::readTrill (VKTabByteStream& stream, VKTabNoteEffect& effect)
{
    effect.trillFret = stream.readByte();
    const int q = stream.readByte();
    effect.trill = true;
    // The fret byte comes before the duration byte; a duration of 2 gives 32, 3 gives 64, and any
    // other value gives 16.
    effect.trillDuration.value = q == 2 ? 32 : q == 3 ? 64 : 16;
}
