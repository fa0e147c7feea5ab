/*
 * Implements the riff model's name tables, the curves a bend type installs, the check that decides
 * whether a riff may reach playback, and the save marker kept on the riff's name. findRiffFault is
 * the one check behind both isPlayable and describeUnplayable, so the yes or no answer and the
 * message the user reads come from the same test.
 */
#include "performance/VKRiff.h"

#include "performance/VKMusicTables.h"

const juce::StringArray VKRiff::typeNames_ { "Riff", "Fill", "ARP", "Strum" };
// Entries line up with VKRiffNote::Legato, so index 2 is hammerOnPullOff.
const juce::StringArray VKRiffNote::legatoNames_ { "No Legato", "Legato Slide", "Hammer-On/Pull-Off", "Slide Out" };
// Indices 1 to 3 are the types setBendType installs curves for; index 0 leaves the points empty.
const juce::StringArray VKRiffNote::bendTypeNames_ { "No Bend", "Bend", "Bend/Release", "Release" };
const juce::StringArray VKRiffNote::vibratoTypeNames_ { "NV", "Vib Rate 1/8", "Vib Rate 1/16", "Vib Rate 1/32",
                                                        "Vib Rate 1/64" };

void VKRiffNote::setBendType (int type)
{
    if (type == bendType)
        return;

    bendType = type;
    // The old curve is dropped before the new one is installed, so a type without a curve ends
    // with no points.
    bendPoints.clear();
    switch (type)
    {
        // Values are half-semitones, so 4 peaks at a whole tone. Type 1 rises from 0 at the start
        // to 4 at the midpoint; type 2 reaches 4 at a quarter, holds to the midpoint and is back
        // at 0 by three quarters; type 3 starts at 4 and falls to 0 at the midpoint.
        case 1: bendPoints = { { 0.0, 0 }, { 0.5, 4 } }; break;
        case 2: bendPoints = { { 0.0, 0 }, { 0.25, 4 }, { 0.5, 4 }, { 0.75, 0 } }; break;
        case 3: bendPoints = { { 0.0, 4 }, { 0.5, 0 } }; break;
        default: break;
    }
}

namespace
{
enum class RiffFault
{
    none,
    measures,
    tempo,
    grid,
    notes,
    bend
};

bool isUsableBendPoint (const VKBendPoint& p) noexcept
{
    // Both ends are inclusive, so a point at position 1.0 with value -48 passes.
    return p.position >= 0.0 && p.position <= 1.0 && p.value >= -VKRiff::maxBendValue && p.value <= VKRiff::maxBendValue;
}

// The first thing that keeps the riff from playing, with the list it was found in.
RiffFault findRiffFault (const VKRiff& riff, int& list) noexcept
{
    // The checks run in a fixed order and stop at the first failure, so only one problem is
    // reported even when several are present.
    if (riff.measures < 1 || riff.measures > VKRiff::maxMeasures)
        return RiffFault::measures;
    if (riff.tempo < VKRiff::minTempo || riff.tempo > VKRiff::maxTempo)
        return RiffFault::tempo;
    if (! VKRiffGrid::isValidTimeSignature (riff.timeSignature) || ! VKRiffGrid::isValidQuantize (riff.quantize))
        return RiffFault::grid;
    // A row holds one note a cell, and a riff is never longer than its longest grid.
    const auto cells = (size_t) VKRiff::maxMeasures * (size_t) VKRiffGrid::stepsPerMeasure (riff.timeSignature);
    for (list = 0; list < VKRiff::numLists; ++list)
    {
        const auto& notes = riff.rows[(size_t) list];
        // With "4/4", 64 measures of 16 steps give 1024 cells, so a list of 1025 notes fails here
        // whatever the riff's own length.
        if (notes.size() > cells)
            return RiffFault::notes;
        for (const auto& n : notes)
            for (const auto& p : n.bendPoints)
                if (! isUsableBendPoint (p))
                    return RiffFault::bend;
    }
    return RiffFault::none;
}
} // namespace

bool VKRiff::isPlayable() const noexcept
{
    int list = 0;
    return findRiffFault (*this, list) == RiffFault::none;
}

juce::String VKRiff::describeUnplayable() const
{
    int list = 0;
    // Lists are named for the user with the strings counted down, so list 0, the lowest, is
    // "string 9"; every list past the FX row is called the chord row.
    const auto row = [&list]
    {
        if (list < numStrings)
            return "string " + juce::String (numStrings - list);
        return juce::String (list == fxRow ? "the effects row" : "the chord row");
    };
    // findRiffFault writes list before any case runs, so row() names the list where the fault was
    // found.
    switch (findRiffFault (*this, list))
    {
        case RiffFault::none: return {};
        case RiffFault::measures: return "its length of " + juce::String (measures) + " measures is not from 1 to " + juce::String (maxMeasures);
        case RiffFault::tempo:
            return "its tempo of " + juce::String (tempo) + " is not from " + juce::String (minTempo) + " to " + juce::String (maxTempo);
        case RiffFault::grid: return "its time signature or quantize value is not one the riff page offers";
        case RiffFault::notes:
            return juce::String ((juce::int64) rows[(size_t) list].size()) + " notes on " + row() + " are more than its grid has cells";
        case RiffFault::bend: return "a bend point on " + row() + " lies outside its note or bends more than two octaves";
    }
    return {};
}

void VKRiff::setSaveState (bool isSaved)
{
    saved = isSaved;
    if (isSaved)
    {
        // Every trailing star is stripped, not just one, so a name ending in "**" loses both.
        while (name.endsWithChar ('*'))
            name = name.dropLastCharacters (1);
    }
    else if (! name.endsWithChar ('*'))
    {
        // A star is added only when none is there, so repeated unsaved marks leave a single star.
        name << "*";
    }
}

bool VKRiff::clear()
{
    // Marking the riff saved first means that clearing a riff that was already empty leaves it
    // saved, whatever its state was before.
    setSaveState (true);

    bool hadNotes = false;
    for (auto& list : rows)
    {
        hadNotes = hadNotes || ! list.empty();
        list.clear();
    }

    if (hadNotes)
        setSaveState (false);
    return hadNotes;
}
