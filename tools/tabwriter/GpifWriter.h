#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace GrwTabWriter
{
// A score document described part by part. Strings are counted the document's way: 0 is the
// lowest string. Every beat gets a rhythm, a voice, a beat and its notes of its own.
struct GpifBend
{
    int originValue = 0, originOffset = 0;
    int middleValue = 0, middleOffset1 = 50, middleOffset2 = 50;
    int destinationValue = 0, destinationOffset = 100;  // values in hundredths of a semitone x 50
};

// A whammy bar's points, named as a bend's (prefix "WhammyBar" instead of "Bend").
using GpifWhammy = GpifBend;

struct GpifNote
{
    int string = 0;
    int fret = 0;
    bool tieOrigin = false, tieDestination = false;
    bool letRing = false, palmMute = false, muted = false, hammer = false, vibrato = false, ghost = false, tapped = false;
    int slideFlags = 0;             // 0: no slide
    int accent = 0;                 // 1 staccato, 4 heavy accent, 8 accent
    std::optional<GpifBend> bend;
    juce::String harmonicType;      // "Natural", "Artificial" ...; empty for none
    int harmonicFret = 0;
    int trillPitch = 0;             // 0: no trill
};

struct GpifBeat
{
    juce::String noteValue { "Quarter" };
    bool dotted = false;
    int tupletNum = 0, tupletDen = 0;   // 0: no tuplet
    juce::String dynamic { "MF" };
    bool grace = false;
    bool graceOnBeat = false;           // a grace beat played on the beat rather than before it
    juce::String freeText;
    juce::String tremolo;               // "1/2", "1/4", "1/8"; empty for none
    juce::String brush;                 // "Up" or "Down"; empty for none
    std::optional<GpifWhammy> whammy;
    std::vector<GpifNote> notes;        // none: a rest
};

struct GpifMasterBar
{
    juce::String time { "4/4" };
    bool repeatStart = false, repeatEnd = false;
    int repeatCount = 2;
    std::vector<int> endings;
    juce::String section;
    juce::String tripletFeel;
};

struct GpifTrack
{
    juce::String name { "Track" };
    std::vector<int> tuning { 40, 45, 50, 55, 59, 64 };    // lowest string first, as the document lists them
    int capo = 0;
    bool percussion = false;
    juce::String instrument { "e-gtr6" };
    std::vector<std::vector<GpifBeat>> bars;               // voice 0 of each bar
    std::vector<int> barsWithoutVoice;                     // bars whose first voice is -1
};

struct GpifSong
{
    juce::String title, artist, tabber;
    int tempo = 120;
    std::vector<GpifMasterBar> masterBars;
    std::vector<GpifTrack> tracks;
};

juce::String writeGpif (const GpifSong& song);

// A bend's or a whammy bar's points as Guitar Pro 3 to 5 files store them: each a position
// 0..60 and a value in hundredths of a tone.
std::vector<std::pair<int, int>> guitarProPoints (const GpifBend& shape);

// The note value of a beat given in sixty-fourths, as the document names it: 64 "Whole" ... 1 "64th".
juce::String noteValueName (int sixtyFourths);

// A nine-string guitar track "Nine" with no bars yet.
GpifTrack nineStringTrack();

// A note at a fret of a string (0 the lowest), and a beat of a note value and its notes.
GpifNote gpifNote (int string, int fret);
GpifBeat gpifBeat (const juce::String& noteValue, std::vector<GpifNote> notes);
} // namespace GrwTabWriter
