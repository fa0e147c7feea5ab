#include "RiffMidiTestSupport.h"
#include "plugin/Headless.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace riffmidi;

namespace
{
struct Diced
{
    int string, begin, end, fret, velocity, articulation;
    int pitch() const { return standardOpen[string] + fret; }
    bool operator== (const Diced& o) const
    {
        return string == o.string && begin == o.begin && end == o.end && fret == o.fret && velocity == o.velocity
               && articulation == o.articulation;
    }
};

std::ostream& operator<< (std::ostream& os, const Diced& d)
{
    return os << "{string " << d.string << ", " << d.begin << ".." << d.end << ", fret " << d.fret << ", vel " << d.velocity
              << ", art " << d.articulation << "}";
}

// Every note of the string and FX rows, in row order.
std::vector<Diced> allNotes (const VKRiff& riff)
{
    std::vector<Diced> out;
    for (int row = 0; row <= VKRiff::fxRow; ++row)
        for (const auto& n : riff.rows[(size_t) row])
            out.push_back ({ row, n.begin, n.end, n.fret, n.velocity, n.articulation });
    return out;
}

// The string notes of one measure, by begin step.
std::vector<Diced> measureNotes (const VKRiff& riff, int measure, int steps)
{
    std::vector<Diced> out;
    for (int s = 0; s < 9; ++s)
        for (const auto& n : riff.rows[(size_t) s])
            if (n.begin >= measure * steps && n.begin < (measure + 1) * steps)
                out.push_back ({ s, n.begin - measure * steps, n.end - measure * steps, n.fret, n.velocity, n.articulation });
    std::sort (out.begin(), out.end(), [] (const Diced& a, const Diced& b) { return a.begin < b.begin; });
    return out;
}

void setDice (MidiRig& rig, int numbers, int key, int style, int variation)
{
    rig.riffer.diceNumbers.store (numbers);
    rig.riffer.setDiceScaleKey (key);
    rig.riffer.diceStyle.store (style);
    rig.riffer.diceVelocityVariation.store (variation);
}

constexpr int palmMute = 2;
} // namespace

// Scripted draws pin the order in which the generator draws its values to one exact riff:
// "4/4", 3 notes, key E (root 40), style 0, velocity variation 2, two measures.
TEST (RiffDice, DrawOrderGivesAnExactRiff)
{
    MidiRig rig;
    rig.setGrid (2, 2, 2);
    setDice (rig, 3, 4, 0, 2);
    rig.script ({ 0, 100, 300, // positions: step 0 again (drawn anew), step 5, step 12
                  4,           // step 0: velocity 85 + 4 - 2
                  5, 60, 0,    // step 5: interval 1 (not in the scale, drawn anew), interval 7, velocity 83
                  20, 2,       // step 12: interval 3 (even rank: root all the same), velocity 85
                  20, 7,       // step 0 lasts by weight 3, then 3 + 7 mod 2: to step 4
                  9, 3,        // step 5: the general rule, 5 + 3 mod 7
                  1, 6 });     // step 12: one step; the palm-mute draw misses, the root mutes it
    rig.riffer.dice();

    EXPECT_EQ (rig.overdrawn, 0);
    EXPECT_TRUE (rig.scripted.empty());
    const std::vector<Diced> expected { { 3, 0, 4, 0, 87, palmMute }, { 7, 5, 8, 0, 83, 0 }, { 3, 12, 12, 0, 85, palmMute } };
    EXPECT_EQ (measureNotes (rig.riff, 0, 16), expected);
    EXPECT_EQ (measureNotes (rig.riff, 1, 16), expected);
    EXPECT_EQ (rig.riff.key, 4);
}

// Seeded runs over styles, time signatures, note counts and keys: what every generated riff
// must satisfy.
TEST (RiffDice, PropertiesOfGeneratedRiffs)
{
    std::mt19937_64 generator (20261213);
    struct Signature
    {
        int index, steps, maxNotes;
        std::vector<int> unusedSteps;
    };
    const Signature signatures[] = { { 2, 16, 16, {} },        { 6, 20, 18, { 9, 19 } }, { 9, 32, 20, { 1, 2, 4, 7, 8, 13 } },
                                     { 5, 9, 9, {} },          { 10, 24, 19, { 1, 2 } }, { 0, 8, 8, {} } };
    struct Root
    {
        int key, string, fret;
    };
    const Root roots[] = { { 4, 3, 0 }, { 0, 2, 1 }, { 5, 0, 4 }, { 9, 4, 0 } };

    for (const auto& sig : signatures)
        for (int style = 0; style < 4; ++style)
            for (int numbers : { 1, 6, 16, 17 })
                for (const auto& root : roots)
                    for (int run = 0; run < 3; ++run)
                    {
                        SCOPED_TRACE (juce::String ("signature ") + juce::String (sig.index) + ", style " + juce::String (style)
                                      + ", numbers " + juce::String (numbers) + ", key " + juce::String (root.key));
                        MidiRig rig;
                        rig.setGrid (sig.index, 2, 3);
                        setDice (rig, numbers, root.key, style, 3);
                        rig.riffer.setRandomSource ([&generator] { return generator(); });
                        rig.riffer.dice();

                        const auto notes = measureNotes (rig.riff, 0, sig.steps);
                        ASSERT_FALSE (notes.empty());
                        EXPECT_LE ((int) notes.size(), sig.maxNotes);
                        // A share of the measure's steps, at least one, as far as the groove allows.
                        if (numbers != 17)
                        {
                            EXPECT_EQ ((int) notes.size(),
                                       std::min (sig.maxNotes, std::max (1, sig.steps * numbers / 16)));
                        }

                        // The first note: step 0, on the root.
                        EXPECT_EQ (notes[0].begin, 0);
                        EXPECT_EQ (notes[0].string, root.string);
                        EXPECT_EQ (notes[0].fret, root.fret);
                        const int R = standardOpen[root.string] + root.fret;

                        for (size_t j = 0; j < notes.size(); ++j)
                        {
                            const auto& n = notes[j];
                            const int p = n.pitch();
                            for (int unused : sig.unusedSteps)
                                EXPECT_NE (n.begin, unused);
                            // Within the measure and short of the next note.
                            EXPECT_GE (n.end, n.begin);
                            EXPECT_LT (n.end, sig.steps);
                            if (j + 1 < notes.size())
                            {
                                EXPECT_LT (n.end, notes[j + 1].begin) << n;
                            }
                            EXPECT_GE (n.velocity, 85 - 3);
                            EXPECT_LE (n.velocity, 85 + 3);
                            if (style >= 2)
                            {
                                EXPECT_GE (p, R);
                                EXPECT_LE (p, R + 12);
                            }
                            else
                            {
                                if (j % 2 == 0)
                                {
                                    EXPECT_EQ (p, R) << "rank " << j;
                                }
                                if (p == R)
                                {
                                    EXPECT_EQ (n.articulation, palmMute) << n;
                                }
                                else
                                {
                                    // An octave or two above the interval, only one above 44.
                                    EXPECT_TRUE (p - R > 12 && p - R <= 36 && (p - R <= 24 || p - 24 <= 44)) << n;
                                }
                            }
                            if (n.end != n.begin && ! (style < 2 && p == R))
                            {
                                EXPECT_EQ (n.articulation, 0) << n;
                            }
                        }

                        // Later measures repeat the first.
                        for (int m = 1; m < 3; ++m)
                            EXPECT_EQ (measureNotes (rig.riff, m, sig.steps), notes) << "measure " << m;
                        EXPECT_TRUE (rig.riff.rows[VKRiff::fxRow].empty());
                        EXPECT_TRUE (rig.riff.rows[VKRiff::chordList].empty());
                    }
}

// A velocity variation of 0 gives every note the base velocity and still draws once per note, so
// the rest of the riff is the same as with any other variation.
TEST (RiffDice, VelocityVariationZeroStillDraws)
{
    const auto run = [] (int variation, int& draws)
    {
        MidiRig rig;
        setDice (rig, 16, 7, 1, variation);
        std::mt19937_64 generator (99);
        draws = 0;
        rig.riffer.setRandomSource ([&] { ++draws; return generator(); });
        rig.riffer.dice();
        return measureNotes (rig.riff, 0, 16);
    };
    int flatDraws = 0, spreadDraws = 0;
    auto flat = run (0, flatDraws);
    auto spread = run (10, spreadDraws);
    EXPECT_EQ (flatDraws, spreadDraws);
    ASSERT_EQ (flat.size(), 16u);
    ASSERT_EQ (flat.size(), spread.size());
    for (size_t i = 0; i < flat.size(); ++i)
    {
        EXPECT_EQ (flat[i].velocity, 85);
        spread[i].velocity = 85;
        EXPECT_EQ (flat[i], spread[i]);
    }
}

// The key parameter may change from any thread; the scale turns on the message thread, and a
// scale without the key's pitch class (an edited one) still ends its draws.
TEST (RiffDice, KeyFromTheParametersAndScalesWithoutTheRoot)
{
    MidiRig rig;
    std::thread host ([&] { rig.riffer.requestDiceKey (2); });
    host.join();
    EXPECT_EQ (rig.riffer.getDiceKey(), 2);
    const auto scale = rig.riffer.getDiceScale();
    std::vector<int> classes;
    for (int k = 0; k < 12; ++k)
        if (scale.notes[(size_t) k])
            classes.push_back (k);
    EXPECT_EQ (classes, (std::vector<int> { 2, 4, 5, 9 })); // "madd9" in D
    rig.riffer.dice();
    EXPECT_EQ (rig.riff.key, 2);
    EXPECT_EQ (measureNotes (rig.riff, 0, 16).at (0).pitch(), 26);

    VKScale empty;
    empty.id = 121;
    rig.riffer.setDiceScale (empty);
    setDice (rig, 16, 2, 2, 0);
    rig.riffer.dice();
    for (const auto& n : measureNotes (rig.riff, 0, 16))
        EXPECT_TRUE (n.pitch() == 26 || n.pitch() == 38) << n;
}

// Dice is one edit: the name shows it unsaved, the grid and tempo stay, one undo brings the old
// notes back.
TEST (RiffDice, OneUndoRestoresTheOldNotes)
{
    MidiRig rig;
    rig.setGrid (1, 3, 2);
    rig.riff.tempo = 97;
    rig.riff.name = "Mine";
    rig.addString (2, 7, 3, 5);
    rig.riffer.addNote (1, VKRiff::fxRow, 0, 70, false);
    rig.riffer.riffInital (false);
    const auto before = allNotes (rig.riff);

    rig.riffer.dice();
    EXPECT_NE (allNotes (rig.riff), before);
    EXPECT_EQ (rig.riff.name, "Mine*");
    EXPECT_EQ (rig.riff.measures, 2);
    EXPECT_EQ (rig.riff.timeSignature, 1);
    EXPECT_EQ (rig.riff.quantize, 3);
    EXPECT_EQ (rig.riff.tempo, 97);

    EXPECT_TRUE (rig.riffer.undo());
    EXPECT_EQ (allNotes (rig.riff), before);
    EXPECT_EQ (rig.riff.name, "Mine");
    EXPECT_FALSE (rig.riffer.undo());
}

// Dice while the riff plays starts playback over on the new notes: the new first note sounds at
// once instead of at the next measure.
TEST (RiffDice, DiceWhilePlayingRestartsPlayback)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    auto processor = GrwHeadless::createProcessor (rate, blockSize);
    ASSERT_NE (processor, nullptr);
    auto& params = processor->getParameters();
    params.midiOutEnabled = true;
    TestPlayHead head;
    head.playing = true;
    head.bpm = 120.0;
    processor->setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    auto& riffer = processor->getControlModule().getRiffer();
    auto& riff = params.currentRiff;
    riff.clear();
    riff.measures = 4;
    riffer.setupGridFromRiff();
    riffer.addNote (0, 8, 5, 100, false); // key 69
    riffer.riffInital (true);
    processor->setParameterFromGUI (25, 1.0f, nullptr);
    processor->setParameterFromGUI (313, 1.0f, nullptr);

    // "1/16" at 120 bpm: 5512.5 frames a step. Play into step 3.
    const auto render = [&] (int blocks)
    {
        std::vector<int> keys;
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            processor->processBlock (buffer, midi);
            for (const auto m : midi)
                if (m.getMessage().isNoteOn())
                    keys.push_back (m.getMessage().getNoteNumber());
        }
        return keys;
    };
    const auto before = render (35);
    EXPECT_NE (std::find (before.begin(), before.end(), 69), before.end()) << "the riff plays";
    ASSERT_TRUE (riffer.isPlaying());

    riffer.diceNumbers.store (1);
    riffer.setDiceScaleKey (4); // root 40, at step 0 only
    riffer.dice();
    const auto heard = render (4);
    EXPECT_NE (std::find (heard.begin(), heard.end(), 40), heard.end());
    EXPECT_TRUE (riffer.isPlaying());
    processor->setParameterFromGUI (313, 0.0f, nullptr);
    render (1);
    processor->setPlayHead (nullptr);
}
