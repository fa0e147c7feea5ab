#pragma once

#include "GpBytes.h"

#include <array>
#include <optional>
#include <utility>

namespace GrwTabWriter
{
enum class GpVersion
{
    v3,
    v4,
    v500,
    v510
};

// The version text a file of that version carries.
juce::String versionText (GpVersion version);

struct GpNote
{
    int string = 1;                 // 1 = the track's highest string
    int fret = 0;
    int type = 1;                   // 1 normal, 2 tied, 3 dead
    int dynamic = 0;                // the dynamic byte (velocity 16 d - 1); 0 writes none
    bool ghost = false;
    bool accent = false;
    bool heavyAccent = false;       // Guitar Pro 5
    std::vector<uint8_t> effects;   // note-effect bytes, flags first; written when not empty
};

struct GpBeat
{
    int duration = 0;               // -2 whole, -1 half, 0 quarter, 1 eighth ... 4 sixty-fourth
    bool dotted = false;
    int tuplet = 0;                 // 0 none
    int status = -1;                // the status byte; -1 writes none
    juce::String text;
    std::vector<uint8_t> chord;     // chord bytes, beat effects and mix table as the file holds
    std::vector<uint8_t> effects;   // them, each written with its flag when not empty
    std::vector<uint8_t> mixTable;
    std::vector<GpNote> notes;
};

struct GpMeasureHeader
{
    int numerator = 0;              // 0: the signature does not change here
    int denominator = 0;
    bool repeatOpen = false;
    int repeatClose = 0;            // repeats closed here; 0 none
    int alternative = 0;            // the alternative-ending byte as the format stores it; 0 none
    juce::String marker;
    std::optional<std::pair<int, int>> key;     // key byte and minor byte
    bool doubleBar = false;
    int tripletFeel = 0;            // Guitar Pro 5 only
};

struct GpTrack
{
    juce::String name { "Track" };
    juce::String staleName;         // an earlier name left in the name field after the name
    std::vector<int> tuning { 64, 59, 55, 50, 45, 40 };  // string 1 first
    bool percussion = false;
    bool twelveString = false;
    bool banjo = false;
    int channel = 1;                // 1-based index into the channel table
    int effectChannel = 2;
    int frets = 24;
    int capo = 0;
};

struct GpSong
{
    GpVersion version = GpVersion::v510;
    juce::String header;            // a version header to write instead of the version's own
    juce::String title, artist;
    int tempo = 120;
    int tripletFeel = 0;            // the Guitar Pro 3/4 song flag
    std::vector<GpMeasureHeader> headers;
    std::vector<GpTrack> tracks;
    // measures[bar][track] holds the beats of voices 0 and 1 (Guitar Pro 3 and 4 have voice 0 only).
    std::vector<std::vector<std::array<std::vector<GpBeat>, 2>>> measures;
};

GpBytes writeSong (const GpSong& song);

// The duration byte of a beat given in sixty-fourths: 64 (a whole note) is -2, 1 is 4.
int durationByte (int sixtyFourths);

// The bytes of a mix table change that sets the tempo only (every other item -1), for
// GpBeat::mixTable.
std::vector<uint8_t> tempoChange (GpVersion version, int tempo);

// The beat-effect bytes of a whammy bar alone (Guitar Pro 4 and 5), for GpBeat::effects: the
// type byte (6 dip ... 11 release down), the amount in hundredths of a tone and the points, each
// a position 0..60 and a value in hundredths of a tone.
std::vector<uint8_t> whammyEffect (int type, int amount, const std::vector<std::pair<int, int>>& points);

// A bend's or a whammy bar's type byte, amount and points (each a position 0..60 and a value in
// hundredths of a tone), without vibrato.
void writeBendShape (GpBytes& out, int type, int amount, const std::vector<std::pair<int, int>>& points);

// The note-effect bytes of a bend alone, for GpNote::effects: the type byte (1 bend ... 5 pre-bend
// and release) and the amount in hundredths of a tone as the file states them, which need not be
// the ones the points make, and the points, each a position 0..60 and a value in hundredths of a
// tone.
std::vector<uint8_t> bendEffect (GpVersion version, int type, int amount, const std::vector<std::pair<int, int>>& points);

// The chord bytes of a named chord diagram (Guitar Pro 4 and 5), for GpBeat::chord: the name
// (up to 21 bytes) and the frets of strings 1 to 7, string 1 first (-1 or none: not played). The
// readers keep a diagram only when it plays at least one string.
std::vector<uint8_t> namedChord (GpVersion version, const juce::String& name, const std::vector<int>& frets);

// The beat-effect bytes of a stroke alone (Guitar Pro 4 and 5), for GpBeat::effects: up or down,
// at a speed byte 1 to 6 (3 sweeps the strings in a thirty-second note).
std::vector<uint8_t> strokeEffect (GpVersion version, bool up, int speed = 3);

// Single records, for files assembled by hand.
void writeBeat (GpBytes& out, GpVersion version, const GpBeat& beat);
void writeNote (GpBytes& out, GpVersion version, const GpNote& note);
void writeMeasureHeader (GpBytes& out, GpVersion version, int index, const GpMeasureHeader& header);
void writeTrack (GpBytes& out, GpVersion version, int index, const GpTrack& track);

// A Guitar Pro 5.10 song of a six-string track "Six" and a seven-string track "Seven", with no
// measures yet: the project's own sample songs and the generated songs of the tab page's layout
// check are written on it.
GpSong sixAndSevenStringSong (const juce::String& title);

// A song of one six-string track whose measures hold the given beats in voice 0, in 4/4.
GpSong simpleSong (GpVersion version, const std::vector<std::vector<GpBeat>>& bars);
} // namespace GrwTabWriter
