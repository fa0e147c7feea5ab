#include "performance/KORLocalCtrlModule.h"

// Natural harmonics by pitch above 25 in standard tuning: the string and fret whose harmonic
// sounds there and the semitones its sample is shifted by. Entry 59 ends the tables.
const int32_t KORLocalCtrlModule::nhNoteStrings_[60] = {
    0, 0, 0, 1, 1, 1, 1, 0, 0, 2, 2, 2, 1, 1, 3, 3, 0, 2, 2, 0, 4, 1, 3, 3, 1, 5, 2, 4, 4, 2,
    6, 3, 5, 5, 7, 7, 4, 6, 6, 8, 8, 7, 6, 6, 5, 8, 8, 8, 6, 6, 7, 8, 8, 7, 8, 8, 8, 8, 8, 0
};

const int32_t KORLocalCtrlModule::nhNoteFrets_[60] = {
    12, 12, 12, 12, 12, 12, 12, 7, 7, 12, 12, 12, 7, 7, 12, 12, 9, 7, 7, 3, 12, 9, 7, 7, 3, 12, 9, 7, 7, 3,
    12, 9, 7, 7, 12, 12, 9, 7, 7, 12, 12, 7, 5, 5, 3, 7, 7, 7, 3, 3, 9, 5, 5, 3, 9, 9, 9, 3, 3, 0
};

const int32_t KORLocalCtrlModule::nhNotePitchShifts_[60] = {
    0, 1, 2, -2, -1, 0, 1, 0, 1, -1, 0, 1, 0, 1, -1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,
    0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, -1, 0, 1, -1, 0, 0, 0, 1, 0, -1, 0, 1, -1, 0, 0
};

// The pitches whose harmonic needs no shift: only these are shown on the fretboard.
namespace
{
constexpr int exactHarmonics[] = { 0,  5,  7,  10, 12, 15, 16, 17, 19, 20, 21, 22, 24, 25, 26, 27, 29,
                                   30, 31, 32, 34, 36, 37, 39, 41, 42, 44, 46, 49, 50, 51, 53, 55, 58 };

constexpr std::array<bool, 60> makeExactTable()
{
    std::array<bool, 60> table {};
    for (int i : exactHarmonics)
        table[(size_t) i] = true;
    return table;
}
} // namespace

const std::array<bool, 60> KORLocalCtrlModule::nhNoteExact_ = makeExactTable();

// Harmonics of notes that arrive with a string and a fret, at index string x 5 + (fret - 3) / 2
// for the frets 3, 5, 7, 9 and 12: the sample's string and fret, a row per string.
namespace
{
struct StringFret { int32_t string, fret; };

constexpr StringFret harmonicSamples[45] = {
    { 0, 3 }, { 1, 12 }, { 0, 7 }, { 0, 9 }, { 0, 12 }, //
    { 1, 3 }, { 2, 12 }, { 1, 7 }, { 1, 9 }, { 1, 12 }, //
    { 2, 3 }, { 3, 12 }, { 2, 7 }, { 2, 9 }, { 2, 12 }, //
    { 2, 7 }, { 4, 12 }, { 3, 7 }, { 3, 9 }, { 3, 12 }, //
    { 3, 7 }, { 5, 12 }, { 4, 7 }, { 4, 9 }, { 4, 12 }, //
    { 5, 3 }, { 6, 12 }, { 5, 7 }, { 7, 12 }, { 5, 12 }, //
    { 6, 3 }, { 6, 5 }, { 6, 7 }, { 8, 12 }, { 6, 12 }, //
    { 7, 3 }, { 8, 12 }, { 7, 7 }, { 7, 9 }, { 7, 12 }, //
    { 8, 3 }, { 8, 5 }, { 8, 7 }, { 8, 9 }, { 8, 12 }
};

template <int32_t StringFret::*field>
constexpr std::array<int32_t, 45> harmonicColumn()
{
    std::array<int32_t, 45> column {};
    for (size_t i = 0; i < column.size(); ++i)
        column[i] = harmonicSamples[i].*field;
    return column;
}
} // namespace

const std::array<int32_t, 45> KORLocalCtrlModule::nhStrings_ = harmonicColumn<&StringFret::string>();
const std::array<int32_t, 45> KORLocalCtrlModule::nhFrets_ = harmonicColumn<&StringFret::fret>();

const int32_t KORLocalCtrlModule::soNotePitchShifts_[63] = {
    0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0,
    0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0
};

int KORLocalCtrlModule::harmonicInterval (int fret) noexcept
{
    switch (fret)
    {
        case 3: return 31;
        case 5: return 24;
        case 7: return 19;
        case 9: return 28;
        case 12: return 12;
        default: return 0;
    }
}
