#include "TabDump.h"
#include "TabTestSupport.h"

using namespace TabTest;

namespace
{
std::vector<uint8_t> bytesOf (std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back ((uint8_t) v);
    return out;
}

std::vector<uint8_t> int32Bytes (int32_t v)
{
    GpBytes b;
    b.int32 (v);
    return b.data();
}

std::vector<uint8_t> concat (std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}

GpBeat withEffects (GpBeat beat, std::vector<uint8_t> effects)
{
    beat.effects = std::move (effects);
    return beat;
}

GpBeat withNoteEffects (GpBeat beat, std::vector<uint8_t> effects)
{
    beat.notes[0].effects = std::move (effects);
    return beat;
}

const char* formatOf (GpVersion v)
{
    return v == GpVersion::v3 ? "gp3" : v == GpVersion::v4 ? "gp4" : "gp5";
}
} // namespace

TEST (GuitarProRouting, TheHeaderPicksReaderAndVersionText)
{
    struct Case { const char* header; const char* format; const char* version; };
    const Case cases[] = {
        { "FICHIER GUITAR PRO v3.00", "gp3", "FICHIER GUITAR PRO v3.00" },
        { "FICHIER GUITAR PRO v3.5x", "gp3", "FICHIER GUITAR PRO v3" },
        { "FICHIER GUITAR PRO v4.00", "gp4", "FICHIER GUITAR PRO v4.00" },
        { "FICHIER GUITAR PRO v4.06", "gp4", "FICHIER GUITAR PRO v4.0" },
        { "FICHIER GUITAR PRO L4.06", "gp4", "FICHIER GUITAR PRO L4.06" },
        { "FICHIER GUITAR PRO v4.x", "gp4", "FICHIER GUITAR PRO v4" },
        { "FICHIER GUITAR PRO v5.00", "gp5", "FICHIER GUITAR PRO v5.00" },
        { "FICHIER GUITAR PRO v5.10", "gp5", "FICHIER GUITAR PRO v5.10" },
        { "FICHIER GUITAR PRO v5.00 0", "gp5", "FICHIER GUITAR PRO v5" },
        { "xx FICHIER GUITAR PRO v5.10", "gp5", "FICHIER GUITAR PRO v5.10" },
        { "FICHIER GUITAR PRO v6.00", "", "" },
        { "CLIPBOARD GUITAR PRO v5.00", "", "" },
        { "", "", "" },
    };
    for (const auto& c : cases)
    {
        GpBytes header;
        header.versionHeader (c.header);
        const auto routing = VKTabFileReader::routeHeader (header.data().data(), header.size());
        EXPECT_EQ (routing.format, c.format) << c.header;
        EXPECT_EQ (routing.version, c.version) << c.header;
    }

    // A file shorter than its header is routed on what it has, then fails in the reader.
    const std::string shortFile = "\x18" "FICHIER GUITAR PRO v5.00";
    EXPECT_EQ (VKTabFileReader::routeHeader (shortFile.data(), shortFile.size()).format, "gp5");
    EXPECT_FALSE (read (std::vector<uint8_t> (shortFile.begin(), shortFile.end())));
}

TEST (GuitarProRouting, VersionTextsChooseTheLayout)
{
    auto song = simpleSong (GpVersion::v510, { { quarter (1, 3) } });

    // "v5.00" with a stray " 0" reaches the reader as "v5" and reads in the 5.10 layout.
    song.header = "FICHIER GUITAR PRO v5.00 0";
    const auto stray = readSong (song);
    ASSERT_TRUE (stray) << stray.error;
    EXPECT_EQ (stray.version, "FICHIER GUITAR PRO v5");
    EXPECT_EQ (firstNote (stray).value, 3);
    song.header = "FICHIER GUITAR PRO v5.00";
    EXPECT_FALSE (readSong (song)) << "a 5.10 layout read as 5.00";

    // "v4.06" reads as "v4.0", a Guitar Pro 4 form: slide byte 4 is then an upward slide out.
    auto gp4 = simpleSong (GpVersion::v4, { { withNoteEffects (quarter (1, 3), { 0x00, 0x08, 4 }) } });
    gp4.header = "FICHIER GUITAR PRO v4.06";
    const auto r = readSong (gp4);
    ASSERT_TRUE (r) << r.error;
    EXPECT_EQ (r.version, "FICHIER GUITAR PRO v4.0");
    EXPECT_EQ (firstNote (r).effect.slideType, slideOutUpwards);

    // Only the header decides for files that are not GPX; "gpx" is an exact, lower-case match of
    // the text after the last dot (the whole path when there is none).
    song.header = {};
    const auto plain = writeSong (song).data();
    EXPECT_TRUE (read (plain, "/tabs/Song.gp3"));
    EXPECT_TRUE (read (plain, "/tabs/Song.GPX"));
    EXPECT_FALSE (read (plain, "/tabs/Song.gpx"));
    EXPECT_FALSE (read (plain, "gpx"));
}

TEST (GuitarProReader, FailureRules)
{
    struct Case { const char* what; GpVersion version; std::vector<GpBeat> beats; bool banjo; bool reads; };
    const std::vector<GpBeat> beats500 (500, quarter (1, 0, 4));
    const std::vector<GpBeat> beats501 (501, quarter (1, 0, 4));
    const Case cases[] = {
        { "500 beats", GpVersion::v3, beats500, false, true },
        { "501 beats", GpVersion::v3, beats501, false, false },
        { "501 beats", GpVersion::v4, beats501, false, false },
        { "500 beats", GpVersion::v510, beats500, false, true },
        { "501 beats", GpVersion::v510, beats501, false, false },
        { "duration byte 6", GpVersion::v3, { quarter (1, 0, 6) }, false, true },
        { "duration byte 7", GpVersion::v3, { quarter (1, 0, 7) }, false, false },
        { "duration byte -2", GpVersion::v4, { quarter (1, 0, -2) }, false, true },
        { "duration byte -3 has no length", GpVersion::v4, { quarter (1, 0, -3) }, false, false },
        { "duration byte -4 has no length", GpVersion::v510, { quarter (1, 0, -4) }, false, false },
        { "fret 30 on a plain track", GpVersion::v3, { quarter (1, 30) }, false, true },
        { "fret 30 on a banjo track", GpVersion::v3, { quarter (1, 30) }, true, true },
        { "fret 100", GpVersion::v510, { quarter (1, 100) }, false, true },
        { "fret 101", GpVersion::v510, { quarter (1, 101) }, true, false },
        { "fret -2", GpVersion::v4, { quarter (1, -2) }, true, false },
    };
    for (const auto& c : cases)
    {
        auto song = simpleSong (c.version, { c.beats });
        song.tracks[0].banjo = c.banjo;
        const auto r = readSong (song);
        EXPECT_EQ ((bool) r, c.reads) << c.what << " in " << formatOf (c.version) << ": " << r.error;
        if (r)
        {
            EXPECT_EQ (beatsOf (r, 0).size(), c.beats.size()) << c.what;
            const int fret = c.beats[0].notes[0].fret;
            EXPECT_EQ (firstNote (r).value, fret >= 0 && fret <= 99 ? fret : 0) << c.what;
        }
        else
        {
            EXPECT_TRUE (r.error.startsWith ("load tab failed: ")) << r.error;
        }
    }

    // The second voice of a Guitar Pro 5 measure has the same limit.
    auto song = simpleSong (GpVersion::v500, { {} });
    song.measures[0][0][1] = beats501;
    EXPECT_FALSE (readSong (song));
}

TEST (GuitarProReader, CountsAndLengthsFromTheFileAreChecked)
{
    struct Case { const char* what; std::function<void (GpSong&)> damage; };
    const Case cases[] = {
        { "numerator byte 0", [] (GpSong& s) { s.headers[0].numerator = 0x100; } },
        { "numerator byte -1", [] (GpSong& s) { s.headers[0].numerator = -1; } },
        { "denominator byte 0", [] (GpSong& s) { s.headers[0].denominator = 0x100; } },
        { "denominator byte -128", [] (GpSong& s) { s.headers[0].denominator = 0x80; } },
    };
    for (const auto& c : cases)
    {
        auto song = simpleSong (GpVersion::v4, { { quarter (1, 1) } });
        c.damage (song);
        const auto r = readSong (song);
        EXPECT_FALSE (r) << c.what;
    }

    // A title announcing 2^31 - 1 bytes, or a measure count beyond the file, fails before reading on.
    auto bytes = writeSong (simpleSong (GpVersion::v510, { { quarter (1, 1) } })).data();
    auto hostile = bytes;
    std::copy_n (int32Bytes (0x7FFFFFFF).begin(), 4, hostile.begin() + 31);
    const auto r = read (hostile);
    EXPECT_FALSE (r);
    EXPECT_TRUE (r.error.contains ("runs past the end")) << r.error;

    // Measures so long that their start ticks leave 32 bits fail instead of wrapping.
    auto longSong = simpleSong (GpVersion::v3, {});
    for (int i = 0; i < 4500; ++i)
    {
        longSong.headers.push_back ({});
        longSong.measures.push_back ({ { std::vector<GpBeat> {}, {} } });
    }
    longSong.headers[0].numerator = 127;
    longSong.headers[0].denominator = 1;
    const auto tooLong = readSong (longSong);
    EXPECT_FALSE (tooLong);
    EXPECT_TRUE (tooLong.error.contains ("longest song")) << tooLong.error;
}

TEST (GuitarProReader, TiesReachBackToTheLatestNoteOnTheString)
{
    GpNote tied;
    tied.string = 2;
    tied.type = 2;
    tied.fret = 9;   // a tied note takes its origin's fret

    // Tied to nothing: a new note at its own fret.
    {
        GpBeat beat;
        beat.notes = { tied };
        const auto r = readSong (simpleSong (GpVersion::v3, { { beat } }));
        ASSERT_TRUE (r) << r.error;
        EXPECT_EQ (firstNote (r).value, 9);
        EXPECT_FALSE (firstNote (r).tiedDestination);
        EXPECT_EQ (firstNote (r).tiedMeasure, -1);
        EXPECT_EQ (firstNote (r).tiedNote, -1);
        EXPECT_FALSE (beatsOf (r, 0)[0].hasTie);
    }

    // The origin's legato slide or hammer passes on (hammer wins), and the origin is marked.
    struct Case { std::vector<uint8_t> originEffects; bool hammer; bool slide; };
    const Case cases[] = {
        { { 0x04 }, false, true },
        { { 0x06 }, true, false },
        { { 0x08 }, false, false },
    };
    for (const auto& c : cases)
    {
        GpBeat origin = quarter (2, 7);
        origin.notes[0].effects = c.originEffects;
        GpBeat second;
        second.notes = { tied };
        const auto r = readSong (simpleSong (GpVersion::v3, { { quarter (1, 1), origin }, { second } }));
        ASSERT_TRUE (r) << r.error;
        const auto& note = firstNote (r, 1);
        EXPECT_EQ (note.value, 7);
        EXPECT_EQ (note.tiedMeasure, 0);
        EXPECT_EQ (note.tiedBeat, 1);
        EXPECT_EQ (note.tiedNote, 0);
        EXPECT_EQ (note.tiedVoice, 0);
        EXPECT_EQ (note.effect.hammer, c.hammer);
        EXPECT_EQ (note.effect.slide, c.slide);
        EXPECT_EQ (note.effect.letRing, (c.originEffects[0] & 0x08) != 0);
        EXPECT_TRUE (firstNote (r, 0, 1).tiedOrigin);
        EXPECT_TRUE (beatsOf (r, 1)[0].hasTie);
    }
}

TEST (GuitarProReader, ATieFoundInTheSecondVoiceInheritsFromThatVoice)
{
    // Measure 1: voice 0 plays string 1 with a hammer-on; voice 1, at the same tick, string 2
    // with let ring. Measure 2 ties string 2: the origin is note 0 of voice 1, not of voice 0.
    auto song = simpleSong (GpVersion::v510, { { withNoteEffects (quarter (1, 5), { 0x02, 0x00 }) }, {} });
    song.measures[0][0][1] = { withNoteEffects (quarter (2, 6), { 0x08, 0x00 }) };
    GpBeat tie;
    GpNote tied;
    tied.string = 2;
    tied.type = 2;
    tie.notes = { tied };
    song.measures[1][0][0] = { tie };

    const auto r = readSong (song);
    ASSERT_TRUE (r) << r.error;
    const auto& note = firstNote (r, 1);
    EXPECT_EQ (note.value, 6);
    EXPECT_EQ (note.tiedVoice, 1);
    EXPECT_EQ (note.tiedNote, 0);
    EXPECT_TRUE (note.effect.letRing);
    EXPECT_FALSE (note.effect.hammer);
    EXPECT_TRUE (beatsOf (r, 0)[0].voices[1].notes[0].tiedOrigin);
}

TEST (GuitarProReader, GuitarPro3Fields)
{
    // A title keeps its length byte as its first character.
    auto song = simpleSong (GpVersion::v3, { { quarter (1, 1) } });
    song.title = "Hello";
    auto r = readSong (song);
    ASSERT_TRUE (r) << r.error;
    EXPECT_EQ (r.song->title.length(), 6);
    EXPECT_EQ (r.song->title[0], 5);
    EXPECT_EQ (VKTabShownText (r.song->title), "Hello");
    EXPECT_EQ (r.song->music, r.song->words);

    // Chords in the newer layout: kept (without a name) only when a string is played.
    const auto chord = [] (int firstString)
    {
        GpBytes b;
        b.byte (0x01).zeros (25).fixedText ("C", 35).int32 (1);
        for (int k = 0; k < 6; ++k)
            b.int32 (k == firstString ? 0 : -1);
        b.zeros (36);
        return b.data();
    };
    GpBeat none = quarter (1, 1), played = quarter (1, 1);
    none.chord = chord (-1);
    played.chord = chord (2);

    // A stroke down 5, up 0 is a downward stroke at eighths; a tremolo bar's type byte is the
    // effect's own and only its value follows.
    const auto stroke = withEffects (quarter (1, 1), { 0x40, 5, 0 });
    const auto tremoloBar = withEffects (quarter (1, 1), concat ({ bytesOf ({ 0x20, 0 }), int32Bytes (100) }));

    song = simpleSong (GpVersion::v3, { { none, played, stroke, tremoloBar } });
    song.headers[0].numerator = 3;
    song.headers.push_back ({});    // no signature: keeps 3
    song.measures.push_back ({ { std::vector<GpBeat> { quarter (1, 1) }, {} } });
    r = readSong (song);
    ASSERT_TRUE (r) << r.error;
    const auto& beats = beatsOf (r, 0);
    EXPECT_TRUE (beats[0].effect.chord.frets.empty());
    EXPECT_EQ (beats[1].effect.chord.frets, (std::vector<int32_t> { -1, -1, 0, -1, -1, -1 }));
    EXPECT_TRUE (beats[1].effect.chord.name.isEmpty());
    EXPECT_EQ (beats[2].effect.strokeDirection, 2);
    EXPECT_EQ (beats[2].effect.strokeValue, 8);
    EXPECT_TRUE (beats[3].effect.tremoloBar);
    // Guitar Pro 3's tremolo bar is a dip: the pitch goes down by the value and back.
    ASSERT_EQ (beats[3].effect.tremoloBarPoints.size(), 3u);
    EXPECT_EQ (beats[3].effect.tremoloBarPoints[1].value, -4);
    EXPECT_EQ (r.song->measureHeaders[1].timeSignature.numerator, 3);

    // The four-string flag drops stroke directions.
    const auto bytes = writeSong (song).data();
    const auto four = VKTabFileReader::readData (bytes.data(), bytes.size(), "/x.gp3", true);
    EXPECT_EQ (beatsOf (four, 0)[2].effect.strokeDirection, 0);
}

TEST (GuitarProReader, AGuitarPro3TremoloBarIsTypedByTheShapeOfItsPoints)
{
    // The file stores only the bar's value (its type byte is the effect's own): the type is the
    // one the points make, as a score document's is, so that the bar shows its sign.
    struct Case { const char* shape; int value; int type; };
    const Case cases[] = {
        { "down a tone and back: a dip", 100, 6 },
        { "down a quarter tone and back: a dip", 25, 6 },
        { "up a tone and back: an inverted dip", -100, 9 },
    };
    std::vector<GpBeat> bar;
    for (const auto& c : cases)
        bar.push_back (withEffects (quarter (1, 1), concat ({ bytesOf ({ 0x20, 0 }), int32Bytes (c.value) })));
    const auto r = readSong (simpleSong (GpVersion::v3, { bar }));
    ASSERT_TRUE (r) << r.error;
    const auto& beats = beatsOf (r, 0);
    ASSERT_EQ (beats.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_TRUE (beats[i].effect.tremoloBar) << cases[i].shape;
        EXPECT_EQ (beats[i].effect.tremoloBarType, cases[i].type) << cases[i].shape;
        EXPECT_EQ (beats[i].effect.tremoloBarValue, cases[i].value) << cases[i].shape;
    }
}

TEST (GuitarProReader, AlternativeEndingsSkipEndingsAlreadyUsed)
{
    const std::vector<GpBeat> bar { quarter (1, 1) };
    auto song = simpleSong (GpVersion::v3, { bar, bar, bar, bar, bar });
    song.headers[0].repeatOpen = true;
    song.headers[1].alternative = 1;
    song.headers[1].repeatClose = 1;
    song.headers[2].alternative = 2;
    song.headers[3].repeatOpen = true;
    song.headers[4].alternative = 2;
    const auto r = readSong (song);
    ASSERT_TRUE (r) << r.error;
    EXPECT_EQ (r.song->measureHeaders[1].repeatAlternative, 1);
    EXPECT_EQ (r.song->measureHeaders[2].repeatAlternative, 2);
    EXPECT_EQ (r.song->measureHeaders[4].repeatAlternative, 3) << "a new repeat starts with no ending used";
}

TEST (GuitarProReader, GuitarPro4And5SharedSteps)
{
    for (const auto version : { GpVersion::v4, GpVersion::v510 })
    {
        const bool gp5 = version != GpVersion::v4;
        // Stroke bytes A = 0, B = 4: up at sixteenths in Guitar Pro 4, down in Guitar Pro 5.
        const auto stroke = withEffects (quarter (1, 1), { 0x40, 0x00, 0, 4 });
        // A tremolo bar without points is dropped, its bytes consumed.
        const auto noBar = withEffects (quarter (1, 1), concat ({ bytesOf ({ 0x00, 0x04, 1 }), int32Bytes (50), int32Bytes (0) }));
        const auto slide4 = withNoteEffects (quarter (1, 1), { 0x00, 0x08, 4 });
        // A tapped harmonic: Guitar Pro 5 stores a fret after it, Guitar Pro 4 does not.
        const auto tapped = withNoteEffects (quarter (1, 1), gp5 ? bytesOf ({ 0x00, 0x10, 3, 12 }) : bytesOf ({ 0x00, 0x10, 3 }));
        const auto picking = withNoteEffects (quarter (1, 1), { 0x00, 0x04, 2 });
        const auto trill = withNoteEffects (quarter (1, 1), { 0x00, 0x20, 3, 3 });

        const auto r = readSong (simpleSong (version, { { stroke, noBar, slide4, tapped, picking, trill } }));
        ASSERT_TRUE (r) << formatOf (version) << ": " << r.error;
        const auto& beats = beatsOf (r, 0);
        EXPECT_EQ (beats[0].effect.strokeDirection, gp5 ? 2 : 1);
        EXPECT_EQ (beats[0].effect.strokeValue, 16);
        EXPECT_FALSE (beats[1].effect.tremoloBar);
        EXPECT_EQ (beats[2].voices[0].notes[0].effect.slideType, gp5 ? slideOutDownwards : slideOutUpwards);
        EXPECT_EQ (beats[3].voices[0].notes[0].effect.harmonicType, 2);
        EXPECT_TRUE (beats[4].hasTremoloPicking);
        EXPECT_EQ (beats[4].tremoloPickingDuration.value, 16);
        EXPECT_EQ (beats[5].voices[0].notes[0].effect.trillFret, 3);
        EXPECT_EQ (beats[5].voices[0].notes[0].effect.trillDuration.value, 64);
    }
}

TEST (GuitarProReader, GuitarPro4MixTablesAndChords)
{
    // All values "no change" and no tempo: the all-tracks byte still follows.
    const auto mix = concat ({ bytesOf ({ -1, -1, -1, -1, -1, -1, -1 }), int32Bytes (-1), bytesOf ({ 0x3F }) });
    GpBeat changes = quarter (1, 1);
    changes.mixTable = mix;

    // The newer chord layout has seven frets.
    GpBytes chord;
    chord.byte (0x01).zeros (16).fixedText ("Em", 22).zeros (4).int32 (0);
    for (int k = 0; k < 7; ++k)
        chord.int32 (k);
    chord.zeros (32);
    GpBeat chordBeat = quarter (1, 1);
    chordBeat.chord = chord.data();

    auto song = simpleSong (GpVersion::v4, { { changes, chordBeat } });
    song.tracks[0].tuning = { 64, 59, 55, 50, 45, 40, 35 };
    const auto r = readSong (song);
    ASSERT_TRUE (r) << r.error;
    const auto& change = beatsOf (r, 0)[0].mixTableChange;
    EXPECT_TRUE (change.tempoAllTracks);
    EXPECT_TRUE (change.volume.allTracks && change.tremolo.allTracks);
    EXPECT_EQ (change.volume.value, -1);
    EXPECT_EQ (beatsOf (r, 0)[1].effect.chord.frets, (std::vector<int32_t> { 0, 1, 2, 3, 4, 5, 6 }));
}

TEST (GuitarProReader, GuitarPro5Layouts)
{
    // A tempo change: in 5.00 it hides nothing and reads no hide byte; in 5.10 it does.
    for (const auto version : { GpVersion::v500, GpVersion::v510 })
    {
        const bool v510 = version == GpVersion::v510;
        GpBytes mix;
        mix.byte (-1).zeros (16).bytes ({ 100, -1, -1, -1, -1, -1 }).intText ("Fast").int32 (140).byte (0).byte (0);
        if (v510)
            mix.byte (1);
        mix.byte (0x01).byte (0);
        if (v510)
            mix.intText ({}).intText ({});
        GpBeat change = quarter (1, 1);
        change.mixTable = mix.data();

        // A tempo of -1 reads no tempo duration and no hide byte.
        GpBytes still;
        still.byte (-1).zeros (16).bytes ({ -1, -1, -1, -1, -1, -1 }).intText ({}).int32 (-1).byte (0).byte (0);
        if (v510)
            still.intText ({}).intText ({});
        GpBeat unchanged = quarter (1, 1);
        unchanged.mixTable = still.data();

        auto song = simpleSong (version, { { change }, { unchanged } });
        for (int t = 0; t < 2; ++t)
        {
            song.tracks.push_back ({});
            for (auto& bar : song.measures)
                bar.push_back ({ std::vector<GpBeat> { quarter (1, 2) }, {} });
        }
        const auto r = readSong (song);
        ASSERT_TRUE (r) << r.error;
        EXPECT_EQ (r.song->tracks.size(), 3u);
        EXPECT_EQ (r.song->hideTempo, ! v510) << "5.10 stores it (0 here), 5.00 does not";
        EXPECT_EQ (r.song->tracks[0].measures[0].header.tempo, 140);
        EXPECT_EQ (r.song->measureHeaders[0].tempo, 120);
        EXPECT_EQ (beatsOf (r, 0)[0].mixTableChange.hideTempo, v510 ? true : false);
        EXPECT_EQ (beatsOf (r, 0)[0].mixTableChange.volume.allTracks, true);
        EXPECT_EQ (r.song->tracks[0].measures[1].header.tempo, 120);
        EXPECT_EQ (firstNote (r, 1, 0, 2).value, 2);
    }
}

TEST (GuitarProReader, GuitarPro5MeasureHeaders)
{
    auto song = simpleSong (GpVersion::v510, { { quarter (1, 1) }, { quarter (1, 1) }, { quarter (1, 1) }, { quarter (1, 1) } });
    song.headers[0] = {};
    song.headers[0].denominator = 8;              // denominator only: no beam bytes
    song.headers[0].key = std::make_pair (-2, 1);
    song.headers[0].tripletFeel = 2;
    song.headers[1].numerator = 6;                // numerator: four beam bytes
    song.headers[1].repeatClose = 2;              // stored as 3
    song.headers[1].tripletFeel = 3;
    // Marker, key, beam groups and endings in one header: the endings come after the beams.
    song.headers[2].alternative = 0x05;
    song.headers[2].marker = "Solo";
    song.headers[2].key = std::make_pair (3, 1);
    song.headers[2].numerator = 3;
    const auto r = readSong (song);
    ASSERT_TRUE (r) << r.error;
    const auto& h = r.song->measureHeaders;
    EXPECT_EQ (h[0].timeSignature.denominator.value, 8);
    EXPECT_EQ (h[0].timeSignature.numerator, 4);
    EXPECT_EQ (h[0].keySignature, 9);
    EXPECT_EQ (h[0].tripletFeel, 2);
    EXPECT_EQ (h[1].timeSignature.numerator, 6);
    EXPECT_EQ (h[1].keySignature, 9);
    EXPECT_EQ (h[1].keyMinor, 1);
    EXPECT_EQ (h[1].repeatClose, 2);
    EXPECT_EQ (h[1].tripletFeel, 0);
    EXPECT_EQ (h[2].repeatAlternative, 5);
    EXPECT_EQ (VKTabShownText (h[2].markerName), "Solo");
    EXPECT_EQ (h[2].keySignature, 3);
    EXPECT_EQ (h[2].keyMinor, 1);
    EXPECT_EQ (h[2].timeSignature.numerator, 3);
    EXPECT_EQ (h[3].keySignature, 3);
    EXPECT_EQ (h[3].start, 960 + 4 * 480 + 6 * 480 + 3 * 480);
}

TEST (GuitarProReader, GuitarPro5Beats)
{
    // Velocity bytes; the note's own duration (8 bytes) behind bit 0; status bytes; grace notes
    // and artificial harmonics.
    GpBeat loud = quarter (1, 1), medium = quarter (1, 1);
    loud.notes[0].dynamic = 8;
    medium.notes[0].dynamic = 6;
    GpBeat rest;
    rest.status = 0x02;
    GpBeat empty;
    empty.status = 0x00;
    const auto grace = withNoteEffects (quarter (1, 1), { 0x10, 0x00, 3, 6, 0, 1, 1 });

    // The harmonic's pitch and octave mark give the interval above the fretted note: B over E
    // (string 2, fret 5) a fifth, 7; E an octave, 12; two octaves up, 5. Without an octave mark
    // the pitch alone tells it, as with one.
    struct Harmonic { int string, fret, semitone, accidental, octave, data; };
    const Harmonic harmonics[] = {
        { 2, 5, 11, 0, 1, 7 }, { 2, 12, 11, 0, 1, 12 }, { 2, 5, 4, 0, 2, 5 },
        { 2, 5, 11, 0, 0, 7 }, { 2, 5, 4, 0, 0, 12 }, { 2, 5, 7, 1, 0, 12 },
    };
    std::vector<GpBeat> beats { loud, medium, rest, empty, grace };
    for (const auto& h : harmonics)
        beats.push_back (withNoteEffects (quarter (h.string, h.fret), bytesOf ({ 0x00, 0x10, 2, h.semitone, h.accidental, h.octave })));

    auto song = simpleSong (GpVersion::v510, { beats });
    auto bytes = writeSong (song).data();
    // Set bit 0 of the first note's flags and put its 8 duration bytes after its fret.
    const std::vector<uint8_t> firstNoteBytes { 0x30, 1, 8, 1, 0 };
    const auto at = std::search (bytes.begin(), bytes.end(), firstNoteBytes.begin(), firstNoteBytes.end());
    ASSERT_NE (at, bytes.end());
    *at = 0x31;
    bytes.insert (at + 4, 8, 0x40);

    const auto r = read (bytes);
    ASSERT_TRUE (r) << r.error;
    const auto& b = beatsOf (r, 0);
    EXPECT_EQ (b[0].voices[0].notes[0].velocity, 127);
    EXPECT_EQ (b[1].voices[0].notes[0].velocity, 95);
    EXPECT_FALSE (b[2].voices[0].empty);
    EXPECT_TRUE (b[3].voices[0].empty);
    const auto& g = b[4].voices[0].notes[0].effect;
    EXPECT_TRUE (g.grace);
    EXPECT_EQ (g.graceFret, 3);
    EXPECT_EQ (g.graceVelocity, 95);
    EXPECT_EQ (g.graceTransition, 0);
    EXPECT_TRUE (g.graceDead);
    for (size_t i = 0; i < std::size (harmonics); ++i)
    {
        const auto& e = b[5 + i].voices[0].notes[0].effect;
        EXPECT_EQ (e.harmonicType, 1);
        EXPECT_EQ (e.harmonicData, harmonics[i].data) << "harmonic " << i;
    }
}

TEST (GuitarProReader, GuitarPro5SecondVoiceBeatsJoinTheMeasure)
{
    // Voice 1 plays eighths: the one at the first voice's tick shares its beat; the one between
    // the first voice's beats is appended at the end, without a drawing position.
    auto song = simpleSong (GpVersion::v510, { { quarter (1, 1), quarter (1, 2) } });
    song.measures[0][0][1] = { quarter (3, 5, 1), quarter (3, 6, 1) };
    const auto r = readSong (song);
    ASSERT_TRUE (r) << r.error;
    const auto& beats = beatsOf (r, 0);
    ASSERT_EQ (beats.size(), 3u);
    EXPECT_EQ (beats[0].voices[1].notes[0].value, 5);
    EXPECT_TRUE (beats[0].voices[0].filled && beats[0].voices[1].filled);
    EXPECT_EQ (beats[2].start, 960 + 480);
    EXPECT_EQ (beats[2].layoutX, 0);
    EXPECT_EQ (beats[2].voices[1].notes[0].value, 6);
    EXPECT_FALSE (beats[2].voices[0].filled);
    EXPECT_TRUE (beats[2].voices[1].filled);
    EXPECT_NE (beats[1].layoutX, 0);
}

TEST (GuitarProReader, GraceNotesSoundBeforeOrOnTheBeatWithTheirTransition)
{
    // Guitar Pro 3 and 4 grace notes (fret, dynamic, transition, duration) come before the beat;
    // Guitar Pro 5 adds a flags byte whose bit 0x02 puts the grace on the beat. Transitions:
    // 0 none, 1 slide, 2 bend, 3 hammer, in every version.
    struct Case { GpVersion version; std::vector<uint8_t> effects; bool onBeat; int transition; int duration; };
    const Case cases[] = {
        { GpVersion::v3, { 0x10, 3, 6, 0, 2 }, false, 0, 2 },
        { GpVersion::v3, { 0x10, 3, 6, 3, 1 }, false, 3, 1 },
        { GpVersion::v4, { 0x10, 0x00, 3, 6, 1, 3 }, false, 1, 3 },
        { GpVersion::v510, { 0x10, 0x00, 3, 6, 0, 2, 0x00 }, false, 0, 2 },
        { GpVersion::v510, { 0x10, 0x00, 3, 6, 0, 2, 0x02 }, true, 0, 2 },
        { GpVersion::v510, { 0x10, 0x00, 3, 6, 2, 1, 0x02 }, true, 2, 1 },
        { GpVersion::v510, { 0x10, 0x00, 3, 6, 3, 3, 0x00 }, false, 3, 3 },
        { GpVersion::v500, { 0x10, 0x00, 3, 6, 1, 3, 0x03 }, true, 1, 3 },
    };
    for (const auto& c : cases)
    {
        const auto r = readSong (simpleSong (c.version, { { quarter (1, 1), withNoteEffects (quarter (4, 5), c.effects) } }));
        ASSERT_TRUE (r) << formatOf (c.version) << ": " << r.error;
        const auto& e = firstNote (r, 0, 1).effect;
        const auto what = std::string (formatOf (c.version)) + " transition " + std::to_string (c.transition);
        EXPECT_TRUE (e.grace) << what;
        EXPECT_EQ (e.graceFret, 3) << what;
        EXPECT_EQ (e.graceOnBeat, c.onBeat) << what;
        EXPECT_EQ (e.graceTransition, c.transition) << what;
        EXPECT_EQ (e.graceDuration, c.duration) << what;
    }
}

TEST (GuitarProReader, ABendTakesTheTypeAndAmountItsPointsMakeNotTheStoredOnes)
{
    // A file stores a bend's type byte and amount beside its points, and they can disagree; the
    // points are what is played, so the bend shows the type and amount they make. A bend without
    // points keeps what the file stores. Types: 1 bend, 2 bend and release, 4 pre-bend, 5 pre-bend
    // and release; points at positions 0..60 with values in hundredths of a tone.
    struct Case { const char* what; int storedType, storedAmount; std::vector<std::pair<int, int>> points; const char* dumped; };
    const Case cases[] = {
        { "stored as a full bend, up a half tone and back", 1, 100, { { 0, 0 }, { 30, 50 }, { 60, 0 } },
          "\"bend\": [[0, 0], [600, 2], [1200, 0]], \"bendType\": 2, \"bendValue\": 50" },
        { "stored as bend, release and bend, up a tone and back", 3, 100, { { 0, 0 }, { 15, 100 }, { 30, 100 }, { 60, 0 } },
          "\"bend\": [[0, 0], [300, 4], [600, 4], [1200, 0]], \"bendType\": 2, \"bendValue\": 100" },
        { "stored as a full bend, up a tone and a quarter", 1, 100, { { 0, 0 }, { 30, 125 }, { 60, 125 } },
          "\"bend\": [[0, 0], [600, 5], [1200, 5]], \"bendType\": 1, \"bendValue\": 125" },
        { "stored as a pre-bend held, released by a quarter tone", 4, 100, { { 0, 100 }, { 30, 100 }, { 60, 75 } },
          "\"bend\": [[0, 4], [600, 4], [1200, 3]], \"bendType\": 5, \"bendValue\": 100" },
        { "stored as the points make it", 1, 100, { { 0, 0 }, { 30, 100 }, { 60, 100 } },
          "\"bend\": [[0, 0], [600, 4], [1200, 4]], \"bendType\": 1, \"bendValue\": 100" },
        { "without points", 2, 150, {}, "\"bend\": [], \"bendType\": 2, \"bendValue\": 150" },
    };
    for (const auto version : { GpVersion::v3, GpVersion::v4, GpVersion::v510 })
    {
        std::vector<std::vector<GpBeat>> bars;
        for (const auto& c : cases)
            bars.push_back ({ withNoteEffects (quarter (3, 7), bendEffect (version, c.storedType, c.storedAmount, c.points)) });
        const auto r = readSong (simpleSong (version, bars));
        ASSERT_TRUE (r) << formatOf (version) << ": " << r.error;

        juce::StringArray played;
        for (const auto& line : juce::StringArray::fromLines (GrwTabDump::toJson (r)))
            if (line.contains ("\"voice\": 0,") && line.contains ("\"rest\": false"))
                played.add (line);
        ASSERT_EQ (played.size(), (int) std::size (cases)) << formatOf (version);
        for (int i = 0; i < played.size(); ++i)
            EXPECT_TRUE (played[i].contains (cases[i].dumped)) << formatOf (version) << ", " << cases[i].what << ":\n  " << played[i];
    }
}

TEST (GuitarProReader, FixedWidthTextsEndAtTheirLengthByte)
{
    // A track renamed from "Redr 1" to "Red" keeps the old name's tail in its field.
    for (const auto version : { GpVersion::v3, GpVersion::v4, GpVersion::v500, GpVersion::v510 })
    {
        auto song = simpleSong (version, { { quarter (1, 1) } });
        song.tracks[0].name = "Red";
        song.tracks[0].staleName = "Redr 1";
        const auto r = readSong (song);
        ASSERT_TRUE (r) << formatOf (version) << ": " << r.error;
        EXPECT_EQ (VKTabShownText (r.song->tracks[0].name), "Red") << formatOf (version);
    }

    // The same in a Guitar Pro 5 chord name; an empty name stays empty.
    const auto chordNamed = [] (const juce::String& name, const juce::String& earlier)
    {
        GpBytes b;
        b.zeros (17).fixedTextOver (name, earlier, 22).zeros (4).int32 (0);
        for (int k = 0; k < 7; ++k)
            b.int32 (k == 0 ? 0 : -1);
        b.zeros (32);
        GpBeat beat = quarter (1, 0);
        beat.chord = b.data();
        return beat;
    };
    const auto r = readSong (simpleSong (GpVersion::v510, { { chordNamed ("Am", "Am7b5"), chordNamed ({}, "E") } }));
    ASSERT_TRUE (r) << r.error;
    EXPECT_EQ (VKTabShownText (beatsOf (r, 0)[0].effect.chord.name), "Am");
    EXPECT_EQ (beatsOf (r, 0)[1].effect.chord.name, "");
}

TEST (GuitarProReader, TiesContinueOnlyNotesThatStillSound)
{
    // A tie on string 2 (stored fret 12) after an earlier fret-10 note on that string.
    GpNote tied;
    tied.string = 2;
    tied.type = 2;
    tied.fret = 12;
    GpBeat tie;
    tie.notes = { tied };
    GpBeat rest;
    rest.status = 0x02;
    const auto origin = quarter (2, 10);
    const auto other = quarter (1, 3);

    struct Case
    {
        const char* what;
        std::vector<std::vector<GpBeat>> bars;   // the tie is the first beat of the last bar
        bool continues;
    };
    const Case cases[] = {
        { "origin right before", { { other, origin }, { tie } }, true },
        { "other strings between, in the bar before", { { origin, other, other }, { tie } }, true },
        { "other strings between, in the tie's bar", { { origin, other, tie } }, true },
        { "a rest between", { { origin, rest }, { tie } }, false },
        { "two bars back", { { origin }, { other }, { tie } }, false },
        { "eleven bars back", { { origin }, { other }, { other }, { other }, { other }, { other }, { other }, { other },
                                { other }, { other }, { other }, { tie } }, false },
        { "no earlier note on the string", { { other }, { tie } }, false },
    };
    for (const auto& c : cases)
    {
        const auto r = readSong (simpleSong (GpVersion::v510, c.bars));
        ASSERT_TRUE (r) << c.what << ": " << r.error;
        const auto& measures = r.song->tracks[0].measures;
        const auto& beats = measures.back().beats;
        const auto& note = c.bars.back().size() == 1 ? beats[0].voices[0].notes[0] : beats.back().voices[0].notes[0];
        EXPECT_EQ (note.tiedDestination, c.continues) << c.what;
        EXPECT_EQ (note.value, c.continues ? 10 : 12) << c.what;
        // The earlier note is held on only for a tie that continues it.
        for (const auto& beat : measures[0].beats)
            for (const auto& n : beat.voices[0].notes)
                if (n.value == 10 && ! n.tiedDestination)
                {
                    EXPECT_EQ (n.tiedOrigin, c.continues) << c.what;
                }
    }

    // A rest the file marks as tied (another voice ties there) lets the note ring on, also from
    // two bars back.
    auto song = simpleSong (GpVersion::v510, { { origin }, { rest }, { tie } });
    song.measures[0][0][1] = { quarter (4, 5) };
    GpNote voiceTie;
    voiceTie.string = 4;
    voiceTie.type = 2;
    GpBeat voiceTieBeat;
    voiceTieBeat.notes = { voiceTie };
    song.measures[1][0][1] = { voiceTieBeat };
    const auto r = readSong (song);
    ASSERT_TRUE (r) << r.error;
    ASSERT_TRUE (beatsOf (r, 1)[0].hasTie);
    EXPECT_TRUE (firstNote (r, 2).tiedDestination);
    EXPECT_EQ (firstNote (r, 2).value, 10);
    EXPECT_EQ (firstNote (r, 2).tiedMeasure, 0);
}
