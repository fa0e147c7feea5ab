/*
 * Builds the sample files in memory. The Guitar Pro songs are GpSong values passed to writeSong,
 * and the GPX song is a GpifSong turned into a score document by writeGpif and packed by makeGpx.
 * Small helpers make notes, beats and rests, and guitarProSong fills one song whose effects and
 * voices vary with the version. sampleFiles builds every file anew on each call, and sampleFile
 * searches that list by name.
 */
#include "SampleSongs.h"

#include "GpWriter.h"
#include "GpifWriter.h"
#include "GpxWriter.h"

namespace GrwTabWriter
{
namespace
{
bool isGP5 (GpVersion v)
{
    // Both 5.00 and 5.10 count, so both GP5 files get the second voice in measure 6.
    return v == GpVersion::v500 || v == GpVersion::v510;
}

GpNote note (int string, int fret)
{
    GpNote n;
    n.string = string;
    n.fret = fret;
    return n;
}

GpBeat beat (int duration, std::vector<GpNote> notes)
{
    GpBeat b;
    b.duration = duration;
    b.notes = std::move (notes);
    return b;
}

GpBeat rest (int duration)
{
    GpBeat b;
    b.duration = duration;
    // A rest is a beat with this status and no notes.
    b.status = 0x02;
    return b;
}

// A note with the effect bytes of its version: two flag bytes from Guitar Pro 4 on, one before.
GpNote withEffect (GpNote n, GpVersion v, int firstFlags, int secondFlags, std::vector<uint8_t> after = {})
{
    // Guitar Pro 3 takes a single flag byte, so secondFlags is dropped there; trailing bytes such
    // as the slide's { 2 } follow the flags in every version.
    if (v == GpVersion::v3)
        n.effects = { (uint8_t) firstFlags };
    else
        n.effects = { (uint8_t) firstFlags, (uint8_t) secondFlags };
    n.effects.insert (n.effects.end(), after.begin(), after.end());
    return n;
}

// Six measures: a repeat over 1-2 with its ending in 2 and a second ending in 3, a marker, a tempo
// change to 140, triplets, dotted notes and effects; Guitar Pro 5 adds a second voice.
GpSong guitarProSong (GpVersion v)
{
    // The code below indexes tracks 0 and 1 of the song this returns.
    auto song = sixAndSevenStringSong ("Grimward Sample");
    song.version = v;
    song.artist = "Vornak Sound";
    song.tempo = 120;
    song.tracks[0].name = "Lead";
    song.tracks[1].name = "Rhythm";

    // There is one header per measure, six in all, matching the six entries of song.measures.
    song.headers.resize (6);
    song.headers[0].numerator = 4;
    song.headers[0].denominator = 4;
    song.headers[0].repeatOpen = true;
    song.headers[0].marker = "Verse";
    song.headers[1].repeatClose = 1;
    song.headers[1].alternative = 1;
    song.headers[2].alternative = 2;
    song.headers[3].marker = "Faster";
    song.headers[4].numerator = 3;
    song.headers[4].denominator = 4;
    song.headers[5].numerator = 4;
    song.headers[5].denominator = 4;

    const bool gp5 = isGP5 (v);
    // Gives one track's bar in a measure as two voices; the second stays empty unless given.
    const auto bar = [] (std::vector<GpBeat> first, std::vector<GpBeat> second = {}) {
        return std::array<std::vector<GpBeat>, 2> { std::move (first), std::move (second) };
    };

    // Bar 1: a named chord (from Guitar Pro 4 on), then eighths with a text.
    auto chord = beat (-1, { note (3, 2), note (4, 2), note (5, 0) });
    // In Guitar Pro 3 the chord's notes carry no chord name.
    if (v != GpVersion::v3)
        chord.chord = namedChord (v, "Am", { 0, 1, 2 });
    const auto eighth = beat (1, { note (6, 0) });
    // This is a copy, so the other eighth beats stay without the text.
    auto said = eighth;
    said.text = "chug";
    // Bar 2 (first ending): hammer-on, slide, let ring.
    auto hammer = beat (0, { withEffect (note (2, 5), v, 0x02, 0x00) });
    // In Guitar Pro 3 the slide is a bit of the single flag byte; from Guitar Pro 4 on it is a bit
    // of the second byte and is followed by the byte 2.
    auto slide = beat (0, { v == GpVersion::v3 ? withEffect (note (2, 7), v, 0x04, 0) : withEffect (note (2, 7), v, 0x00, 0x08, { 2 }) });
    auto ring = beat (-1, { withEffect (note (1, 0), v, 0x08, 0x00) });
    // Bar 3 (second ending): a dead note, a ghost note and an accent.
    GpNote dead = note (6, 0);
    dead.type = 3;
    GpNote ghost = note (5, 3);
    ghost.ghost = true;
    GpNote accent = note (4, 5);
    accent.accent = true;
    accent.dynamic = 8;
    // Bar 4: the tempo changes to 140.
    auto faster = beat (0, { note (3, 4) });
    faster.mixTable = tempoChange (v, 140);
    // Bar 5, in 3/4: triplet eighths and a dotted quarter.
    auto triplet = beat (1, { note (2, 3) });
    triplet.tuplet = 3;
    auto dotted = beat (0, { note (1, 3) });
    dotted.dotted = true;
    // Bar 6: palm mute and vibrato from Guitar Pro 4 on, a whole note in Guitar Pro 3.
    const auto muted = v == GpVersion::v3 ? note (6, 1) : withEffect (note (6, 1), v, 0x00, 0x02);
    const auto shaking = v == GpVersion::v3 ? note (1, 12) : withEffect (note (1, 12), v, 0x00, 0x40);

    // Each entry is one measure: the first track's bar, then the second track's. String 7 appears
    // only in the second track's bars. Only in the Guitar Pro 5 files does the sixth measure give
    // the first track a second voice.
    song.measures = {
        { bar ({ chord, said, eighth, eighth, eighth }), bar ({ beat (-2, { note (7, 0) }) }) },
        { bar ({ hammer, slide, ring }), bar ({ beat (-1, { note (7, 2) }), beat (-1, { note (7, 3) }) }) },
        { bar ({ beat (0, { dead }), beat (0, { ghost }), beat (-1, { accent }) }), bar ({ beat (-2, { note (6, 5) }) }) },
        { bar ({ faster, beat (0, { note (3, 5) }), beat (-1, { note (3, 7) }) }), bar ({ rest (-2) }) },
        { bar ({ triplet, triplet, triplet, dotted, beat (1, { note (1, 0) }) }), bar ({ beat (-1, { note (7, 0) }), beat (0, { note (7, 0) }) }) },
        { bar ({ beat (0, { muted }), beat (0, { muted }), beat (-1, { shaking }) },
              gp5 ? std::vector<GpBeat> { beat (-2, { note (1, 15) }) } : std::vector<GpBeat> {}),
          bar ({ beat (-2, { note (7, 0), note (6, 2) }) }) },
    };
    return song;
}

// Two measures in 4/4 of quarter notes.
GpSong shortSong()
{
    // simpleSong makes a Guitar Pro 3 song from these two bars of beats; the title, tempo and
    // first track's name are set afterwards.
    auto song = simpleSong (GpVersion::v3, { { beat (0, { note (1, 0) }), beat (0, { note (2, 1) }), beat (0, { note (3, 2) }), beat (0, { note (4, 2) }) },
                                             { beat (-2, { note (6, 0), note (5, 2) }) } });
    song.title = "Grimward Short";
    song.tempo = 100;
    song.tracks[0].name = "Guitar";
    return song;
}

// The score document of the GPX files: two tracks, a repeat with two endings, a section, a bend,
// a harmonic, a slide, a trill, grace notes, a tremolo, a brush and triplets.
GpifSong gpifSong()
{
    GpifSong s;
    s.title = "Grimward Sample";
    s.artist = "Vornak Sound";
    s.tabber = "Vornak Sound";
    s.tempo = 96;

    GpifTrack lead;
    lead.name = "Lead";
    auto bent = gpifNote (4, 7);
    GpifBend bend;
    bend.destinationValue = 100;
    bent.bend = bend;
    auto harmonic = gpifNote (3, 12);
    harmonic.harmonicType = "Natural";
    harmonic.harmonicFret = 12;
    auto slid = gpifNote (2, 5);
    slid.slideFlags = 2;
    auto trilled = gpifNote (5, 5);
    trilled.trillPitch = 71;
    auto grace = gpifBeat ("Eighth", { gpifNote (4, 5) });
    // The grace beat opens bar 1; without it the quarter, quarter and half fill the bar's 4/4.
    grace.grace = true;
    auto tremolo = gpifBeat ("Quarter", { gpifNote (5, 3) });
    tremolo.tremolo = "1/8";
    auto triplet = gpifBeat ("Eighth", { gpifNote (4, 2) });
    // Three in the time of two: the three triplet eighths take a quarter, so with the quarter and
    // the half the third bar fills 4/4.
    triplet.tupletNum = 3;
    triplet.tupletDen = 2;
    auto text = gpifBeat ("Half", { gpifNote (5, 0) });
    text.freeText = "let it ring";
    // There are four bars per track, matching the four master bars below.
    lead.bars = { { grace, gpifBeat ("Quarter", { bent }), gpifBeat ("Quarter", { harmonic }), gpifBeat ("Half", { slid }) },
                  { gpifBeat ("Half", { trilled }), tremolo, gpifBeat ("Quarter", {}) },
                  { triplet, triplet, triplet, gpifBeat ("Quarter", { gpifNote (3, 2) }), text },
                  { gpifBeat ("Whole", { gpifNote (0, 0), gpifNote (1, 2) }) } };

    GpifTrack rhythm;
    rhythm.name = "Rhythm";
    // Seven values, one per string of the seven-string track, lowest first.
    rhythm.tuning = { 35, 40, 45, 50, 55, 59, 64 };
    rhythm.instrument = "e-gtr7";
    auto chug = gpifNote (0, 0);
    chug.palmMute = true;
    auto brushed = gpifBeat ("Half", { gpifNote (1, 2), gpifNote (2, 2), gpifNote (3, 1) });
    brushed.brush = "Down";
    auto muted = gpifNote (0, 0);
    muted.muted = true;
    rhythm.bars = { { gpifBeat ("Eighth", { chug }), gpifBeat ("Eighth", { chug }), gpifBeat ("Quarter", { chug }), brushed },
                    { gpifBeat ("Quarter", { muted }), gpifBeat ("Quarter", { chug }), gpifBeat ("Half", { gpifNote (0, 3) }) },
                    { gpifBeat ("Whole", { gpifNote (0, 5) }) },
                    { gpifBeat ("Whole", { gpifNote (0, 0) }) } };
    // Index 2 marks the third bar as having no first voice, though its whole-note beat is still
    // listed above.
    rhythm.barsWithoutVoice = { 2 };

    GpifMasterBar intro;
    intro.repeatStart = true;
    intro.section = "Intro";
    GpifMasterBar firstEnding;
    firstEnding.repeatEnd = true;
    firstEnding.endings = { 1 };
    GpifMasterBar secondEnding;
    secondEnding.endings = { 2 };
    GpifMasterBar last;
    last.time = "4/4";
    // In this order the repeat opens at bar 1 with the "Intro" section, closes at bar 2 under
    // ending 1, and ending 2 follows at bar 3.
    s.masterBars = { intro, firstEnding, secondEnding, last };
    s.tracks = { lead, rhythm };
    return s;
}
} // namespace

std::vector<SampleFile> sampleFiles()
{
    std::vector<SampleFile> files;
    const auto add = [&files] (const char* name, const std::vector<uint8_t>& bytes) { files.push_back ({ name, bytes }); };
    add ("Sample.gp3", writeSong (guitarProSong (GpVersion::v3)).data());
    add ("Short.gp3", writeSong (shortSong()).data());
    add ("Sample.gp4", writeSong (guitarProSong (GpVersion::v4)).data());
    add ("Sample500.gp5", writeSong (guitarProSong (GpVersion::v500)).data());
    add ("Sample.gp5", writeSong (guitarProSong (GpVersion::v510)).data());
    // Both GPX files come from the same document, one compressed and one plain.
    const auto document = writeGpif (gpifSong());
    add ("Sample.gpx", makeGpx (document, true));
    add ("SamplePlain.gpx", makeGpx (document, false));
    return files;
}

SampleFile sampleFile (const juce::String& name)
{
    // Each call rebuilds every sample file before searching.
    for (auto& file : sampleFiles())
        if (file.name == name)
            return file;
    // An unknown name trips a debug assertion and returns an empty SampleFile, with no name and no
    // bytes.
    jassertfalse;
    return {};
}
} // namespace GrwTabWriter
