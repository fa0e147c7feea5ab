#pragma once

#include "performance/KORGuitarGeometry.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The in-memory form of one tablature file. Plain value records: copying copies everything, and
// relations between notes (ties) are indices, never pointers. Texts read from a file keep one
// leading character (the length byte of a Guitar Pro text, or a "t" the readers put in front);
// every consumer drops it.
//
// Time is counted in ticks, 960 per quarter note; the first measure starts at tick 960.

// The open notes of the instrument's nine strings (OPEN_STRING_NOTES, lowest first) come from the
// neck's one definition.

struct VKTabDuration
{
    int32_t value = 1;          // note-value denominator: 1 whole, 2 half, 4 quarter ...
    bool dotted = false;
    bool doubleDotted = false;
    int32_t tuplet = 1;
    int32_t tupletEnters = 1;   // notes played in the time of tupletTimes
    int32_t tupletTimes = 1;
    int32_t rhythmId = -1;

    // Length including the tuplet factor. A value of 0 or less has no length (0); a tuplet that
    // enters no notes counts as no tuplet; results beyond 32 bits are clamped.
    int32_t getTicks() const;
    // The same without the tuplet factor.
    int32_t getBaseTicks() const;
};

struct VKTabTimeSignature
{
    VKTabDuration denominator;
    int32_t numerator = 4;

    // numerator x ticks of the denominator, in 64 bits: a file can ask for more than 32 bits hold.
    int64_t getMeasureTicks() const;
};

struct VKTabLyricLine
{
    int32_t fromMeasure = 0;
    juce::String text;
};

struct VKTabMeasureHeader
{
    int32_t number = 0;
    bool doubleBar = false;
    int32_t keySignature = 0;   // 0..7 sharps, 8..14 = 1..7 flats
    int32_t keyMinor = 0;
    int32_t start = 960;
    VKTabTimeSignature timeSignature;
    int32_t tempo = 0;
    juce::String markerName;
    int32_t markerColor = 0;
    bool repeatOpen = false;
    int32_t repeatAlternative = 0;  // bit b: alternative ending b + 1
    int32_t repeatClose = 0;        // repeats closed here; 0 = no repeat end
    int32_t tripletFeel = 0;        // 0 none, 1 eighths, 2 sixteenths
};

struct VKTabString
{
    int32_t number = 1;         // 1 = highest string
    int32_t value = 0;          // open-string MIDI note
};

struct VKTabMidiChannel
{
    int32_t channel = 0;
    int32_t effectChannel = 0;
    int32_t program = 25;
    int32_t volume = 127;
    int32_t balance = 64;
    int32_t chorus = 0;
    int32_t reverb = 0;
    int32_t phaser = 0;
    int32_t tremolo = 0;
};

struct VKTabBendPoint
{
    int32_t position = 0;       // 0 (start) .. 1200 (end)
    int32_t value = 0;
    bool vibrato = false;
};

struct VKTabMixItem
{
    int32_t value = 0;
    int32_t duration = 0;
    bool allTracks = false;
};

struct VKTabMixTableChange
{
    VKTabMixItem volume, balance, chorus, reverb, phaser, tremolo, instrument;
    juce::String tempoName;
    int32_t tempo = 0;
    int32_t tempoDuration = 0;
    bool tempoAllTracks = false;
    bool hideTempo = true;
};

struct VKTabChord
{
    VKTabChord() = default;
    explicit VKTabChord (int stringCount);

    int32_t firstFret = 0;
    std::vector<int32_t> frets;     // one per string, -1 = not played
    juce::String name;
};

struct VKTabBeatEffect
{
    int32_t strokeDirection = 0;    // 0 none, 1 up, 2 down
    int32_t strokeValue = 0;
    bool rasgueado = false;
    int32_t pickStroke = 0;
    bool hasPickStroke = false;
    VKTabChord chord;
    bool fadeIn = false;
    bool vibrato = false;
    bool tremoloBar = false;
    int32_t tremoloBarType = 6;
    int32_t tremoloBarValue = 0;
    std::vector<VKTabBendPoint> tremoloBarPoints;
    VKTabMixTableChange mixTableChange;
    bool tapping = false;
    bool slapping = false;
    bool popping = false;
};

// Slide types.
enum VKTabSlideType
{
    slideShift = 0,
    slideLegato = 1,
    slideOutDownwards = 2,
    slideOutUpwards = 3,
    slideInFromBelow = 4,
    slideInFromAbove = 5,
    slideNone = 6
};

struct VKTabNoteEffect
{
    bool bend = false;
    int32_t bendType = 0;
    int32_t bendValue = 0;
    std::vector<VKTabBendPoint> bendPoints;
    bool harmonic = false;
    int32_t harmonicType = 0;       // 0 natural, 1 artificial, 2 tapped, 3 pinch, 4 semi
    int32_t harmonicData = 0;
    bool grace = false;
    bool graceOnBeat = true;
    bool graceDead = false;
    int32_t graceDuration = 1;
    int32_t graceVelocity = 95;
    int32_t graceFret = 0;
    int32_t graceTransition = 0;    // 0 none, 1 slide, 2 bend, 3 hammer
    bool trill = false;
    int32_t trillFret = 0;
    VKTabDuration trillDuration;
    bool tremoloPicking = false;
    VKTabDuration tremoloPickingDuration;
    int32_t leftFinger = 0;
    int32_t rightFinger = 0;
    bool fingering = false;
    bool vibrato = false;
    bool deadNote = false;
    bool slide = false;
    int32_t slideType = slideNone;
    bool hammer = false;
    bool ghost = false;
    bool accentuated = false;
    bool heavyAccentuated = false;
    bool palmMute = false;
    bool staccato = false;
    bool letRing = false;
};

struct VKTabNote
{
    int32_t duration = 0;
    int32_t tuplet = 0;
    int32_t value = -1;             // fret
    int32_t velocity = 95;
    int32_t string = 1;             // 1 = highest string
    bool tiedDestination = false;
    bool tiedOrigin = false;
    int32_t tiedMeasure = -1;
    int32_t tiedBeat = -1;
    int32_t tiedNote = -1;
    // Voice of the beat that holds the continued note: a tie may reach back into either voice,
    // and the note index alone does not say which.
    int32_t tiedVoice = -1;
    VKTabNoteEffect effect;
    int32_t id = -1;
    bool tapped = false;
};

struct VKTabVoice
{
    VKTabDuration duration;
    std::vector<VKTabNote> notes;
    int32_t index = 0;
    bool empty = true;
    // Set when a reader read this voice of the beat from the file. A beat first met in one voice
    // still carries the other voice's default whole-note duration; this tells them apart.
    bool filled = false;
};

struct VKTabBeat
{
    VKTabBeat();

    VKTabMixTableChange mixTableChange;
    juce::String text;
    int32_t start = 960;
    VKTabBeatEffect effect;
    bool beamLeft = false;
    bool beamRight = false;
    int32_t swingPair = 0;          // 1 first, 2 second beat of a swung pair
    int32_t layoutX = 0;
    int32_t beamIndex = -1;
    int32_t hasTie = 0;
    bool hasPalmMute = false;
    bool hasHarmonic = false;
    int32_t harmonicType = 0;
    bool hasStaccato = false;
    bool hasVibrato = false;
    bool hasTremoloPicking = false;
    VKTabDuration tremoloPickingDuration;
    bool hasSlide = false;
    int32_t slideType = slideNone;
    bool hasHammer = false;
    bool hasBend = false;
    bool hasGhost = false;
    bool hasDeadNote = false;
    int32_t deadNoteVelocity = 0;
    bool hasTrill = false;
    bool hasAccent = false;
    std::vector<VKTabVoice> voices;  // always two, index 0 and 1
    int32_t id = -1;
    int32_t dynamic = 0;
    bool graceNotes = false;
};

struct VKTabBeam
{
    int32_t firstBeat = 0;
    int32_t lastBeat = 0;
};

struct VKTabMeasure
{
    int32_t id = 0;
    std::vector<VKTabBeat> beats;
    std::vector<VKTabBeam> beams;
    std::vector<VKTabBeam> tupletGroups;
    VKTabMeasureHeader header;
    int32_t layoutX = 0;
    int32_t voiceId = -1;
};

struct VKTabTrack
{
    int32_t fretCount = 0;
    int32_t number = 0;
    int32_t capo = 0;
    bool percussion = false;
    bool twelveString = false;
    bool banjo = false;
    bool grandStaff = false;
    juce::String name;
    std::vector<VKTabMeasure> measures;
    std::vector<VKTabString> strings;   // string 1 (highest) first
    int32_t port = 0;
    VKTabMidiChannel channel;
    int32_t color = (int32_t) 0xFFFF0000u;
    int32_t layoutWidth = 0;
};

struct VKTabSong
{
    juce::String title, subtitle, artist, album, words, music, copyright, tabAuthor, instructions;
    int32_t lyricsTrack = 0;
    std::vector<VKTabLyricLine> lyrics;
    int32_t pageWidth = 210;
    int32_t pageHeight = 297;
    int32_t marginLeft = 10;
    int32_t marginTop = 15;
    int32_t marginRight = 10;
    int32_t marginBottom = 10;
    float scoreSizeProportion = 1.0f;
    int32_t headerFooterFlags = 0;
    juce::String pageTitle { "%TITLE%" };
    juce::String pageSubtitle { "%SUBTITLE%" };
    juce::String pageArtist { "%ARTIST%" };
    juce::String pageAlbum { "%ALBUM%" };
    juce::String pageWords { "Words by %WORDS%" };
    juce::String pageMusic { "Music by %MUSIC%" };
    juce::String pageWordsAndMusic { "Words & Music by %WORDSMUSIC%" };
    juce::String pageCopyright { "Copyright %COPYRIGHT%\nAll Rights Reserved - International Copyright Secured" };
    juce::String pageNumber { "Page %N%/%P%" };
    juce::String tempoName;
    int32_t tempo = 0;
    bool hideTempo = true;
    int32_t key = 0;
    int32_t octave = 0;
    std::vector<VKTabMeasureHeader> measureHeaders;
    int32_t tripletFeel = 0;
    std::vector<VKTabTrack> tracks;
};

// A song text as shown: without the leading character every stored text carries.
juce::String VKTabShownText (const juce::String& stored);

// The whammy-bar type (6 dip ... 11 release down) the shape of these points makes, as Guitar Pro
// 4 and 5 files state it; for the formats that store only the points (score documents, Guitar
// Pro 3's tremolo bar).
int32_t VKTabWhammyTypeOf (const std::vector<VKTabBendPoint>& points);

// Points whose values are in hundredths of a tone, as the files store them, appended to `points`
// in quarter tones, as the model keeps them (integer division, toward zero).
void VKTabAppendQuarterTones (const std::vector<VKTabBendPoint>& hundredths, std::vector<VKTabBendPoint>& points);

// A bend's type (1 bend, 2 bend and release, 3 bend, release and bend, 4 pre-bend, 5 pre-bend
// and release) and amount in hundredths of a tone (100 = a full tone).
struct VKTabBendTypeAndAmount
{
    int32_t type = 1;
    int32_t amount = 0;
};

// The type and amount of the bend these points make (values in hundredths of a tone, as the files
// store them), so that a bend's sign shows what is played; every reader types its bends here.
// Without points, the stored type and amount are kept.
VKTabBendTypeAndAmount VKTabBendOf (const std::vector<VKTabBendPoint>& points, VKTabBendTypeAndAmount stored);
