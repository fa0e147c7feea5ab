#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// One point of a note's bend curve.
struct VKBendPoint
{
    double position = 0.0; // fraction of the note's length, 0 = its start, 1 = its end
    int32_t value = 0;     // half-semitones: 4 = two semitones up
};

// One note of a riff, placed on the grid by its first and last step (both inclusive).
struct VKRiffNote
{
    enum Kind : int32_t
    {
        stringNote = 0,
        fxNote = 1,
        chordNote = 2
    };

    // The attributes the riff page edits on the selected notes.
    enum AttributeEnum : int32_t
    {
        attrFret = 0,
        attrVelocity,
        attrOffVelocity,
        attrArticulation,
        attrLegato,
        attrExpressionPosition,
        attrVibrato,
        attrVibratoType,
        attrBendType,
        attrDuration,
        attrStrumDirection,
        attrStrumTime,
        attrChordRoot,
        attrChordType,
        attrChordPosition
    };

    enum Legato : int32_t
    {
        noLegato = 0,
        legatoSlide = 1,
        hammerOnPullOff = 2,
        slideOut = 3
    };

    static const juce::StringArray legatoNames_;
    static const juce::StringArray bendTypeNames_;
    static const juce::StringArray vibratoTypeNames_;

    int32_t kind = stringNote;
    int32_t velocity = 0;
    int32_t offVelocity = 0;
    int32_t begin = 0;
    int32_t end = 0;
    int32_t articulation = 0;  // string and chord notes: articulation index; FX notes: FX index
    int32_t row = 0;           // 0..8 string, 9 FX row, 10 chord row
    int32_t fret = 0;
    int32_t legato = noLegato; // how the note leaves toward the next one on its string
    int32_t expressionPosition = 50; // percent of the length at which a "Slide Out" starts
    int32_t bendType = 0;
    std::vector<VKBendPoint> bendPoints; // ordered by position; empty without a bend
    int32_t vibratoType = 0;   // shown by the riff page; playback does not read it
    int32_t vibrato = 0;       // depth in percent, 0 = none
    int32_t duration = 100;    // sounding part of the note in percent of its length
    bool strumDown = true;
    int32_t strumTime = 12;    // milliseconds
    int32_t chordRoot = 0;
    int32_t chordType = 0;
    int32_t chordPosition = 0;

    int getLengthInSteps() const noexcept { return end - begin + 1; }
    bool covers (int step) const noexcept { return begin <= step && step <= end; }

    // Installs the curve of a bend type. Setting the type a note already has keeps its points,
    // which the user may have edited.
    void setBendType (int type);
};

// A riff: its metadata and twelve note lists. Lists 0..8 are the strings (0 the lowest), 9 the
// FX row, 10 is unused by this instrument and 11 holds the chord row's notes, whose row is 10.
// Notes in a list are ordered by begin step.
struct VKRiff
{
    static constexpr int numLists = 12;
    static constexpr int numStrings = 9;
    static constexpr int fxRow = 9;
    static constexpr int chordRow = 10;
    static constexpr int chordList = 11;
    static constexpr int maxMeasures = 64;
    // The tempo range of the riff page and the riff save window.
    static constexpr int minTempo = 1, maxTempo = 300;
    // Bend points lie within their note; their values (half-semitones) bend at most the two
    // octaves either way that the pitch table spans (the bend editor itself goes to 4).
    static constexpr int maxBendValue = 48;

    static const juce::StringArray typeNames_;

    // The list holding a row's notes, or -1 for a row that does not exist.
    static int listOfRow (int row) noexcept
    {
        if (row >= 0 && row <= fxRow)
            return row;
        return row == chordRow ? chordList : -1;
    }

    juce::String folder;
    juce::String name { "Default_Metal" };
    bool saved = true;
    juce::String author { "Vornak Sound" };
    int32_t category = 0;
    int32_t measures = 1;
    int32_t timeSignature = 2; // "4/4"
    int32_t quantize = 2;      // "1/16"
    int32_t tempo = 120;       // quarter notes per minute
    int32_t key = 0;           // negative: none
    std::array<std::vector<VKRiffNote>, numLists> rows;
    int32_t type = 0;
    int32_t rating = 0;
    juce::String chord;

    // Whether the grid, the tempo and the notes can be played: a riff read from a file may carry
    // no measures, a tempo outside the riff page's range, indices outside the tables, more notes
    // in a row than its cells or bend points outside the bend editor's range, and must be kept
    // away from playback.
    bool isPlayable() const noexcept;
    // Why the riff cannot be played, for the user; empty when it can.
    juce::String describeUnplayable() const;

    // Keeps the trailing "*" of the name in step with the saved flag.
    void setSaveState (bool isSaved);

    // Empties every list; true (and the riff marked unsaved) when any list held a note.
    bool clear();
};
