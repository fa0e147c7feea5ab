/*
 * Tests the riffer's editing side with no instrument attached. It covers handing the edited riff
 * to the audio thread through a bounded queue that checkAndUpdate empties, keeping unplayable
 * riffs back, building the grid from the riff, undo and redo history, note operations, dice
 * scales, and the guitar's answers for key switches, FX keys and harmonics. Each test builds a
 * fresh EditRig and edits its riff on the calling thread. It calls checkAndUpdate wherever an
 * audio chunk would start and take the waiting copies. Only the stress test makes that call from a
 * real second thread while the main thread keeps publishing.
 */
#include "performance/KRTRiffer.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// A riffer without an instrument: editing, history and hand-over only.
struct EditRig
{
    // Members are built in declaration order (openStrings, riffer, riff), and the constructor body
    // runs after all of them, so the riff's address is valid when the riffer stores it.
    EditRig() { riffer.setEditedRiff (&riff); }

    // Tags the edited riff so that copies of it can be told apart.
    void tag (int n) { riff.rating = n; }
    // -1 means no riff is installed. Tags are never negative in these tests, so -1 cannot be
    // mistaken for a tag.
    int playingTag() const { return riffer.getPlayingRiff() != nullptr ? riffer.getPlayingRiff()->rating : -1; }

    // The nine open-string notes given to the riffer at construction. The harmonics test writes
    // them afterwards and expects getHarmonicNote to see the new values.
    std::atomic<int32_t> openStrings[9] {};
    // All four collaborators are null, so only editing, history and hand-over run, and nothing is
    // rendered.
    KRTRiffer riffer { nullptr, nullptr, nullptr, nullptr, openStrings };
    VKRiff riff;
};
} // namespace

// The queue takes nine pending publications and refuses the tenth. One checkAndUpdate installs the
// newest waiting copy and empties the queue, so a later publication is accepted again.
TEST (RiffHandOver, NineWaitAndTheTenthIsDropped)
{
    EditRig rig;
    for (int i = 1; i <= 10; ++i)
    {
        rig.tag (i);
        // i <= 9 is true for 1 to 9 and false for 10, so the expected result flips exactly at the
        // tenth call.
        EXPECT_EQ (rig.riffer.notifyRiffChanged(), i <= 9) << i;
    }
    rig.riffer.checkAndUpdate();
    EXPECT_EQ (rig.playingTag(), 9);

    // Room again after the chunk took them.
    rig.tag (11);
    EXPECT_TRUE (rig.riffer.notifyRiffChanged());
    rig.riffer.checkAndUpdate();
    EXPECT_EQ (rig.playingTag(), 11);
}

TEST (RiffHandOver, TheNewestOfAChunkWinsAndPlayingCopiesStayUntouched)
{
    EditRig rig;
    for (int i = 1; i <= 3; ++i)
    {
        rig.tag (i);
        rig.riffer.notifyRiffChanged();
    }
    rig.riffer.checkAndUpdate();
    EXPECT_EQ (rig.playingTag(), 3);

    // Edits after the hand-over do not reach the copy being played.
    rig.riff.rows[0].push_back ({});
    // Only the edited riff changes here. The copy installed at the last chunk keeps tag 3, and its
    // row 0 is still empty.
    rig.tag (4);
    EXPECT_EQ (rig.playingTag(), 3);
    EXPECT_TRUE (rig.riffer.getPlayingRiff()->rows[0].empty());

    // A chunk without publications keeps what plays.
    rig.riffer.checkAndUpdate();
    // With nothing pending, checkAndUpdate must leave the installed copy in place rather than
    // clear it.
    EXPECT_EQ (rig.playingTag(), 3);
}

TEST (RiffHandOver, RiffsThatCannotBePlayedNeverReachTheAudioThread)
{
    struct Case
    {
        const char* name;
        void (*spoil) (VKRiff&);
    };
    const Case cases[] = {
        { "no measures", [] (VKRiff& r) { r.measures = 0; } },
        { "negative measures", [] (VKRiff& r) { r.measures = -2; } },
        { "no tempo", [] (VKRiff& r) { r.tempo = 0; } },
        { "negative tempo", [] (VKRiff& r) { r.tempo = -120; } },
        { "unknown time signature", [] (VKRiff& r) { r.timeSignature = 40; } },
        { "unknown quantize", [] (VKRiff& r) { r.quantize = 9; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditRig rig;
        // A non-default signature with 2 measures makes the valid grid recognisable. It gives 40
        // steps of 120 ticks, and the final checks require both to survive every spoiled attempt.
        rig.riff.timeSignature = 6; // "5/4"
        rig.riff.measures = 2;
        // The argument becomes the riffer's interval once the grid is applied: 1.0 here. The later
        // 0.5 call must not replace it.
        ASSERT_TRUE (rig.riffer.setupGridFromRiff (1.0));
        rig.riffer.checkAndUpdate();

        c.spoil (rig.riff);
        // Every path that could push or apply the spoiled riff is tried here: direct publication,
        // grid set-up, the signature and quantize setters, and riffModified. None may install a
        // copy or change the grid.
        EXPECT_FALSE (rig.riffer.notifyRiffChanged());
        EXPECT_FALSE (rig.riffer.setupGridFromRiff (0.5));
        rig.riffer.setTimeSignature (2);
        rig.riffer.setQuantize (0);
        rig.riffer.riffModified();
        rig.riffer.checkAndUpdate();

        // The checkAndUpdate before the spoil installed no riff either, so setupGridFromRiff on
        // its own publishes the grid and not a riff copy.
        EXPECT_EQ (rig.riffer.getPlayingRiff(), nullptr);
        EXPECT_EQ (rig.riffer.getRiffLength(), 40);
        EXPECT_EQ (rig.riffer.getStepTicks(), 120);
        // unit is step ticks over 480: 120 / 480 = 0.25, the grid from before the spoil.
        EXPECT_EQ (rig.riffer.unit, 0.25);
        EXPECT_EQ (rig.riffer.interval, 1.0);
    }
}

TEST (RiffGridSetUp, FollowsTheRiffAndRestartsOneStepLater)
{
    EditRig rig;
    rig.riff.quantize = 3;
    rig.riff.measures = 3;
    ASSERT_TRUE (rig.riffer.setupGridFromRiff());
    // The setter recomputes the grid at once: 4/4Tri at quantize 3 gives 160-tick steps, 12 per
    // measure, and 3 measures give 36 steps.
    rig.riffer.setTimeSignature (4); // "4/4Tri"
    EXPECT_EQ (rig.riffer.getTimeSignature(), 4);
    EXPECT_EQ (rig.riffer.getStepTicks(), 160);
    EXPECT_EQ (rig.riffer.getStepsPerMeasure(), 12);
    EXPECT_EQ (rig.riffer.getRiffLength(), 36);

    // The audio side follows at its next chunk: step 1 comes next, from position 0.
    rig.riffer.position = 7.0;
    rig.riffer.nextHit = 9.0;
    rig.riffer.start = 2.0;
    // Position, start and nextHit were set to arbitrary values, so each reset shows. The pending
    // grid is applied at this chunk, and unit becomes 160 / 480.
    rig.riffer.checkAndUpdate();
    EXPECT_DOUBLE_EQ (rig.riffer.unit, 160.0 / 480.0);
    EXPECT_EQ (rig.riffer.position, 0.0);
    EXPECT_EQ (rig.riffer.start, 0.0);
    EXPECT_EQ (rig.riffer.nextHit, 1.0);

    rig.riffer.setQuantize (0);
    // Quantize 0 shortens the step to 20 ticks at once.
    EXPECT_EQ (rig.riffer.getStepTicks(), 20);
    EXPECT_EQ (rig.riffer.getStepsPerMeasure(), 12);
}

TEST (RiffHistory, UndoRedoAndAnEditAfterUndos)
{
    EditRig rig;
    rig.riff.name = "Chug*";
    // riffInital(false) strips the trailing '*' from the name and records a single history entry.
    // It publishes nothing, as the counter shows.
    rig.riffer.riffInital (false);
    EXPECT_EQ (rig.riff.name, "Chug");
    EXPECT_EQ (rig.riffer.getHistorySize(), 1);
    EXPECT_EQ (rig.riffer.riffPublications.load(), 0);

    // A lone entry has nothing to undo.
    EXPECT_FALSE (rig.riffer.undo());
    for (int i = 1; i <= 6; ++i)
    {
        rig.tag (i);
        // Each riffModified appends an entry, moves the index to it and marks the name with '*'
        // again. Six edits give size 7 and index 6.
        rig.riffer.riffModified();
    }
    EXPECT_EQ (rig.riff.name, "Chug*");
    EXPECT_EQ (rig.riffer.getHistorySize(), 7);
    EXPECT_EQ (rig.riffer.getHistoryIndex(), 6);
    EXPECT_FALSE (rig.riffer.redo());
    rig.riffer.checkAndUpdate(); // an engine chunk takes the waiting copies

    // From entry 5, two undos and an edit: the edit lands on entry 4, entries 5 and 6 stay.
    ASSERT_TRUE (rig.riffer.undo());
    ASSERT_TRUE (rig.riffer.undo());
    ASSERT_TRUE (rig.riffer.undo());
    EXPECT_EQ (rig.riffer.getHistoryIndex(), 3);
    EXPECT_EQ (rig.riff.rating, 3);
    rig.tag (40);
    rig.riffer.riffModified();
    EXPECT_EQ (rig.riffer.getHistoryIndex(), 4);
    EXPECT_EQ (rig.riffer.getHistorySize(), 7);

    // Redo walks from 4 to the surviving entries 5 and 6. Two undos then return to entry 4, which
    // now holds tag 40.
    ASSERT_TRUE (rig.riffer.redo());
    EXPECT_EQ (rig.riff.rating, 5);
    ASSERT_TRUE (rig.riffer.redo());
    EXPECT_EQ (rig.riff.rating, 6);
    ASSERT_TRUE (rig.riffer.undo());
    ASSERT_TRUE (rig.riffer.undo());
    EXPECT_EQ (rig.riff.rating, 40);

    // Every step through the history reaches the audio thread.
    rig.riffer.checkAndUpdate();
    // A single chunk after all those steps installs the copy from the last undo, tag 40.
    EXPECT_EQ (rig.playingTag(), 40);
}

TEST (RiffEditing, NoteOperations)
{
    EditRig rig;
    auto& r = rig.riffer;

    // Notes go after every note that begins at the same step.
    r.addNote (4, 2, 1, 90, false);
    r.addNote (4, 2, 2, 90, false);
    r.addNote (0, 2, 3, 90, false);
    r.addNote (4, 2, 7, 90, false);
    ASSERT_EQ (rig.riff.rows[2].size(), 4u);
    EXPECT_EQ (rig.riff.rows[2][0].fret, 3);
    EXPECT_EQ (rig.riff.rows[2][3].fret, 7);
    // 65 is addNote's default off-velocity. The playback tests see it in note-offs.
    EXPECT_EQ (rig.riff.rows[2][3].offVelocity, 65);
    // Rows 11 and -1 are refused with nullptr instead of a note.
    EXPECT_EQ (r.addNote (0, 11, 0, 90, false), nullptr);
    EXPECT_EQ (r.addNote (0, -1, 0, 90, false), nullptr);

    // A note on the FX row gets kind fxNote and articulation 0.
    auto* fx = r.addNote (3, VKRiff::fxRow, 0, 50, false);
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->kind, VKRiffNote::fxNote);
    EXPECT_EQ (fx->articulation, 0);
    // A chord note is stored in the chordList row while its own row field keeps chordRow.
    auto* chord = r.addNote (8, VKRiff::chordRow, 0, 50, false);
    ASSERT_NE (chord, nullptr);
    EXPECT_EQ (rig.riff.rows[VKRiff::chordList].size(), 1u);
    EXPECT_EQ (chord->row, VKRiff::chordRow);

    // A chord taken away with its strings takes the first note covering its step on each.
    r.addNote (8, 0, 5, 90, false)->end = 9;
    r.addNote (9, 0, 6, 90, false);
    r.addNote (8, 5, 5, 90, false);
    // Removing the chord together with its strings deletes the first note covering step 8 on each
    // string: the 8-to-9 note on string 0 and the one on string 5. This leaves the fret-6 note.
    r.removeNote (8, VKRiff::chordRow, true);
    EXPECT_TRUE (rig.riff.rows[VKRiff::chordList].empty());
    ASSERT_EQ (rig.riff.rows[0].size(), 1u);
    EXPECT_EQ (rig.riff.rows[0][0].fret, 6);
    EXPECT_TRUE (rig.riff.rows[5].empty());

    // Copies past the riff's end stop at its last step.
    rig.riff.rows[3].clear();
    // The source spans 12 to 14 with bend type 2, and the copy must keep its four bend points.
    auto* bent = r.addNote (12, 3, 9, 90, false);
    bent->end = 14;
    bent->setBendType (2);
    // The copy would run past the default 16-step riff, so it is placed at step 15, the last step,
    // and its end is clipped to 15.
    r.copyNoteOnString (13, 3, 6);
    ASSERT_EQ (rig.riff.rows[3].size(), 2u);
    EXPECT_EQ (rig.riff.rows[3][1].begin, 15);
    EXPECT_EQ (rig.riff.rows[3][1].end, 15);
    EXPECT_EQ (rig.riff.rows[3][1].bendPoints.size(), 4u);

    // The lookup matches any note covering the step: step 14 finds the note that began at 12.
    const auto found = KRTRiffer::findNote (rig.riff, 14, 3);
    EXPECT_TRUE (found.found);
    EXPECT_EQ (found.note.fret, 9);
    // On a miss, the returned note still carries defaults: duration 100, expression position 50
    // and strum time 0.
    const auto missing = KRTRiffer::findNote (rig.riff, 0, 7);
    EXPECT_FALSE (missing.found);
    EXPECT_EQ (missing.note.duration, 100);
    EXPECT_EQ (missing.note.expressionPosition, 50);
    EXPECT_EQ (missing.note.strumTime, 0);
}

TEST (RiffEditing, CutAtMeasureBorders)
{
    struct Case
    {
        bool keepOutside;
        int begin, end;
    };
    // Two 16-step measures, with measure 1 covering 16 to 31. A note from 10 to 20 cut at measure
    // 1 keeps its part inside (16 to 20) when keepOutside is false, and its part before the border
    // (10 to 15) when it is true.
    for (const auto& c : { Case { false, 16, 20 }, Case { true, 10, 15 } })
    {
        EditRig rig;
        rig.riff.measures = 2;
        rig.riffer.setupGridFromRiff();
        rig.riffer.addNote (10, 4, 0, 90, false)->end = 20;
        rig.riffer.cutInterMeasureNote (1, 4, c.keepOutside);
        EXPECT_EQ (rig.riff.rows[4][0].begin, c.begin);
        EXPECT_EQ (rig.riff.rows[4][0].end, c.end);
    }

    // A note running out of measure 0 into measure 1.
    EditRig rig;
    rig.riff.measures = 2;
    rig.riffer.setupGridFromRiff();
    // The note from 12 to 18 leaves measure 0 (steps 0 to 15). Cutting at measure 0 without
    // keepOutside trims its end to 15.
    rig.riffer.addNote (12, 4, 0, 90, false)->end = 18;
    rig.riffer.cutInterMeasureNote (0, 4, false);
    EXPECT_EQ (rig.riff.rows[4][0].end, 15);
}

TEST (RiffDice, ScaleFollowsTheKey)
{
    EditRig rig;
    const auto classes = [&]
    {
        std::vector<int> out;
        const auto scale = rig.riffer.getDiceScale();
        for (int k = 0; k < 12; ++k)
            if (scale.notes[(size_t) k])
                out.push_back (k);
        return out;
    };
    // Scale 62 is the default, and at key 0 its pitch classes are 0, 2, 3 and 7.
    EXPECT_EQ (rig.riffer.getDiceScale().id, 62);
    EXPECT_EQ (classes(), (std::vector<int> { 0, 2, 3, 7 }));
    // Key 2 moves each class up by 2. Setting key 2 again changes nothing, and key 0 restores the
    // start, so the scale is shifted from its own root and not from the last result.
    rig.riffer.setDiceScaleKey (2);
    EXPECT_EQ (classes(), (std::vector<int> { 2, 4, 5, 9 }));
    rig.riffer.setDiceScaleKey (2);
    EXPECT_EQ (classes(), (std::vector<int> { 2, 4, 5, 9 }));
    rig.riffer.setDiceScaleKey (0);
    EXPECT_EQ (classes(), (std::vector<int> { 0, 2, 3, 7 }));

    rig.riffer.setDiceScaleKey (9);
    // A new scale keeps the key already set, so preset 49 comes out moved up by 9.
    rig.riffer.setDiceScale (VKScale::scalePresets_[49]); // "M"
    EXPECT_EQ (rig.riffer.getDiceKey(), 9);
    EXPECT_EQ (classes(), (std::vector<int> { 1, 4, 9 }));
}

// The message thread publishes while the audio thread installs: every installed riff is a
// complete copy, installs only move forward, the last publication is the one that plays, and the
// audio thread neither allocates nor frees a riff. Also run under ThreadSanitizer (GRW_TSAN).
TEST (RiffHandOver, StressPublishingWhileInstalling)
{
    constexpr int publications = 100000;
    EditRig rig;
    // Four notes on each of the nine rows. The audio side checks row 8's size and row 0's fourth
    // note to detect a torn copy.
    for (int s = 0; s < 9; ++s)
        rig.riff.rows[(size_t) s].resize (4);

    std::atomic<bool> done { false };
    int lastPublished = -1, installs = 0, backwards = 0, torn = 0;
    AllocationCounter::Counts audioHeap;

    std::thread audio ([&]
    {
        // Counts heap traffic on this thread until stop(). The test requires zero allocations and
        // frees there.
        AllocationCounter::Scope counting;
        int previous = -1;
        while (! done.load())
        {
            rig.riffer.checkAndUpdate();
            if (const auto* playing = rig.riffer.getPlayingRiff())
            {
                if (playing->rating != previous)
                    ++installs;
                backwards += playing->rating < previous ? 1 : 0;
                // A copy is torn if row 8 lost its size, or if the velocity, which is written
                // together with the tag before each publication, disagrees with the tag.
                torn += playing->rows[8].size() != 4 || playing->rows[0][3].velocity != playing->rating ? 1 : 0;
                previous = playing->rating;
            }
        }
        audioHeap = counting.stop();
    });

    for (int i = 0; i < publications; ++i)
    {
        rig.tag (i);
        // The velocity mirrors the tag, so a copy taken halfway through a write would show a
        // mismatch.
        rig.riff.rows[0][3].velocity = i;
        // A full queue refuses the publication. Only accepted ones count as lastPublished, and
        // yielding gives the audio thread a chance to drain the queue.
        if (rig.riffer.notifyRiffChanged())
            lastPublished = i;
        else
            std::this_thread::yield();
    }
    done = true;
    audio.join();

    // A last chunk on this thread installs anything published after the audio loop's final pass.
    rig.riffer.checkAndUpdate();
    EXPECT_EQ (rig.playingTag(), lastPublished);
    EXPECT_EQ (backwards, 0);
    EXPECT_EQ (torn, 0);
    // More than one distinct install shows that the two threads really overlapped.
    EXPECT_GT (installs, 1);
    EXPECT_EQ (audioHeap.allocations, 0);
    EXPECT_EQ (audioHeap.deallocations, 0);
}

// The guitar's answers to the riffer's hooks, which the control module and the export share.
TEST (GuitarRiffer, KeysOfArticulationsFxAndHarmonics)
{
    EditRig rig;
    auto& r = rig.riffer;

    const int keySwitches[] = { 12, 13, 14, -1, 18, -1 }; // "Slide In" only when asked first
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ (r.getArticulationKeyswitch (a, false, false), keySwitches[a]) << a;
    // With the third argument true, articulation 3 gives key 15. With it false, the answer is -1.
    EXPECT_EQ (r.getArticulationKeyswitch (3, false, true), 15);
    EXPECT_EQ (r.getArticulationKeyswitch (-1, false, false), -1);

    // FX 0 to 7 map to 89 to 96 and FX 8 to 10 map to 101 to 103. Indices 11 and -1 give -1.
    const int fxKeys[] = { 89, 90, 91, 92, 93, 94, 95, 96, 101, 102, 103 };
    for (int fx = 0; fx < 11; ++fx)
        EXPECT_EQ (r.getFxNote (fx), fxKeys[fx]) << KRTRiffer::fxNames_[fx];
    EXPECT_EQ (r.getFxNote (11), -1);
    EXPECT_EQ (r.getFxNote (-1), -1);
    EXPECT_EQ (KRTRiffer::fxAcronyms_.size(), 11);
    EXPECT_EQ (r.getDefaultFxArticulation(), 0);

    // Harmonics sound from the string's current open note, retuned strings included.
    const int open[9] = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };
    for (int s = 0; s < 9; ++s)
        rig.openStrings[s] = open[s];
    rig.openStrings[0] = 23; // tuned down a whole tone
    struct Case
    {
        int string, fret, key;
    };
    // On string 3 (open 40), frets 12, 7, 5, 3, 9 and 4 are expected to give 40, 47, 52, 59, 56
    // and 28. String 0 at its retuned 23 gives 23 at fret 12, and string 8 (open 64) gives 71 at
    // fret 7.
    for (const auto& c : { Case { 3, 12, 40 }, Case { 3, 7, 47 }, Case { 3, 5, 52 }, Case { 3, 3, 59 },
                           Case { 3, 9, 56 }, Case { 3, 4, 28 }, Case { 0, 12, 23 }, Case { 8, 7, 71 } })
        EXPECT_EQ (r.getHarmonicNote (c.string, c.fret, 0), c.key) << c.string << "/" << c.fret;
    // String 9 lies past the nine strings and gives -1.
    EXPECT_EQ (r.getHarmonicNote (9, 12, 0), -1);
}
