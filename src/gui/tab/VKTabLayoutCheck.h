#pragma once

#include "gui/tab/VKTabInk.h"
#include "gui/tab/VKTabStaffDrawing.h"
#include "gui/tab/VKTabStripLayout.h"
#include "tab/VKTabSong.h"

#include <vector>

// Checks the tablature strip as the tab page draws it: every item drawn for a beat (numbers,
// graces, bends, slides, arcs, strums, let-ring dots, signs, labels, rests) and for a measure
// (bar lines, numbers, markers and their names, endings and their numbers, repeat counts, the
// triplet-feel sign, a picture whose pixels count as its ink) keeps paper between its ink and
// every other item's:
// - at least a pixel; at least 4 columns between two texts on one line (labels, names, amounts,
//   measure, ending and marker numbers, repeat counts, whammy and triplet-feel signs; 10 between
//   two amounts, more than twice the space inside one) and 2 rows
//   between two over each other, the same for the vibrato waves and trill signs among them and
//   between a text and fret digits (numbers, graces, trill frets); a slide's stroke, a tie's and
//   a hammer's arc, a bend's sign and a strum's arrow at least 2 pixels from the digits, the
//   stroke 6 pixels long; a strum's arrow 6 columns from any other beat's marks, so it reads as
//   its own chord's; a text 2 rows from an ending's bracket line; a grace 4 columns from its
//   note's number and 6 from any other on its row, so it reads with its own; two beats' numbers on
//   one row 5 columns, more than the paper inside a number; a tie, arc or stroke keeps its paper
//   from a repeat's dots and a time signature it passes, and a tie that passes one ends at its
//   note's number;
// - chord names, beat texts, marker names and labels stand on the rows over the staff
//   (VKTabLifts), never between two;
// - a box behind an item hides no other item's ink (a string line behind a number is meant to be
//   hidden); no text's ink touches a string line where it shows;
// - a grace stays on its note's row (centred within 2 pixels of the note's number) and left of it.
namespace VKTabLayoutCheck
{
// The paper two items keep: at least `across` columns or `down` rows.
struct Paper
{
    int across = 1, down = 1;
};
constexpr int wordGap = VKTabStaffDrawing::wordGap, amountGap = VKTabStaffDrawing::amountGap, wordRows = VKTabStaffDrawing::wordRows, slideGap = VKTabStaffDrawing::slideGap,
              graceGap = VKTabStaffDrawing::graceGap, strumApart = VKTabStaffDrawing::strumApart, numberGap = 5, widestGap = amountGap;
Paper paperNeeded (const VKTabInkPainter::Item& a, const VKTabInkPainter::Item& b);

struct Problem
{
    VKTabInkPainter::Item item, other;   // other: none for a problem of one item
    int gap = 0;                        // the paper between them, in pixels (negative: overlap)
    juce::String what;                  // what is wrong, in words
};

struct Result
{
    int marks = 0;                      // the items checked
    std::vector<Problem> problems;
};

// The problems among these items.
Result check (const std::vector<VKTabInkPainter::Item>& items);
// A track laid out and drawn as the tab page draws it, checked; or a strip already laid out.
Result checkTrack (const VKTabTrack& track, bool fourStrings = false);
Result checkStrip (const VKTabStripLayout::Strip& strip, bool fourStrings = false);
// One line for a problem: "track T, bar B, beat N, string S: ..." (bars and beats counted from 1
// as the strip numbers them; the track as --track takes it).
juce::String describe (const Problem& problem, int track);
// A mark's place ("bar B, beat N, string S", each where it has one) and its name with its text
// ("chord name \"Am\"").
juce::String placeOf (const VKTabMark& mark);
juce::String nameOf (const VKTabMark& mark);
} // namespace VKTabLayoutCheck
