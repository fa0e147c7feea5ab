#include "TabPlayerTestSupport.h"
#include "TabTestSupport.h"

#include "DemoTab.h"
#include "SampleSongs.h"

#include <algorithm>
#include <functional>
#include <thread>

using namespace tabplay;

namespace
{
constexpr int fpq = PlayerRig::framesPerQuarter;

// The clock steps before it compares: the first beat sounds at frame 0, a beat q quarter notes
// later at the frame before q x fpq.
constexpr int beatFrame (double q)
{
    return q == 0.0 ? 0 : (int) (q * fpq) - 1;
}

SongBuilder repeatTwiceOverTwoToFour()
{
    auto s = SongBuilder::plain (5);
    s.track().measures[1].header.repeatOpen = true;
    s.track().measures[3].header.repeatClose = 2;
    return s;
}

SongBuilder twoEndings()
{
    auto s = SongBuilder::plain (4);
    s.track().measures[0].header.repeatOpen = true;
    s.track().measures[1].header.repeatAlternative = 1;
    s.track().measures[1].header.repeatClose = 1;
    s.track().measures[2].header.repeatAlternative = 2;
    return s;
}

SongBuilder trailingEmptyMeasures()
{
    auto s = SongBuilder::plain (2);
    s.measure();
    s.measure();
    return s;
}

SongBuilder repeatFromTheFirstMeasure()
{
    auto s = SongBuilder::plain (3);
    s.track().measures[0].header.repeatOpen = true;
    s.track().measures[1].header.repeatClose = 1;
    return s;
}
} // namespace

TEST (TabPlayerStepping, PlaysMeasuresInRepeatAndEndingOrder)
{
    struct Case
    {
        const char* name;
        std::function<SongBuilder()> make;
        bool loop;
        int maxHits;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { "repeat 2-4 twice", repeatTwiceOverTwoToFour, false, 64, { 1, 2, 3, 4, 2, 3, 4, 2, 3, 4, 5 } },
        { "two endings", twoEndings, false, 64, { 1, 2, 1, 3, 4 } },
        { "repeat from the first measure", repeatFromTheFirstMeasure, false, 64, { 1, 2, 1, 2, 3 } },
        { "loop on", [] { return SongBuilder::plain (2); }, true, 5, { 1, 2, 1, 2, 1 } },
        { "loop off", [] { return SongBuilder::plain (2); }, false, 64, { 1, 2 } },
        { "trailing measures without beats", trailingEmptyMeasures, false, 64, { 1, 2 } },
    };
    for (const auto& c : cases)
    {
        PlayerRig rig;
        rig.list.setParameter (38, c.loop ? 1.0f : 0.0f);
        auto song = c.make();
        rig.install (song);
        rig.start();
        EXPECT_EQ (rig.playedMeasures (c.maxHits), c.expected) << c.name;
        if (! c.loop)
        {
            EXPECT_FALSE (rig.player.isPlaying()) << c.name;
            // The end of the song asks for the play toggle to go off.
            EXPECT_EQ (rig.valuesOf (314), std::vector<float> { 0.0f }) << c.name;
        }
    }
}

// A jump that a reload asks to restore the repeat counters for plays on in that pass; a request
// for another measure is left for its own jump.
TEST (TabPlayerStepping, AJumpTakesTheRepeatCountersRestoredForItsMeasure)
{
    struct Case
    {
        const char* name;
        std::function<SongBuilder()> make;
        int jumpTo, restoreAt, pass, ending;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { "nothing restored", repeatTwiceOverTwoToFour, 2, -1, 0, 0, { 3, 4, 2, 3, 4, 2, 3, 4, 5 } },
        { "second pass", repeatTwiceOverTwoToFour, 2, 2, 1, 0, { 3, 4, 2, 3, 4, 5 } },
        { "last pass", repeatTwiceOverTwoToFour, 2, 2, 2, 0, { 3, 4, 5 } },
        { "for another measure", repeatTwiceOverTwoToFour, 2, 3, 2, 0, { 3, 4, 2, 3, 4, 2, 3, 4, 5 } },
        { "second ending", twoEndings, 0, 0, 1, 1, { 1, 3, 4 } },
    };
    for (const auto& c : cases)
    {
        PlayerRig rig;
        rig.list.setParameter (38, 0.0f);
        auto song = c.make();
        rig.install (song);
        if (c.restoreAt >= 0)
            rig.player.restoreRepeatsAtJump (c.restoreAt, c.pass, c.ending);
        ASSERT_TRUE (rig.player.jumpToBeat (c.jumpTo, 0)) << c.name;
        rig.start();
        EXPECT_EQ (rig.playedMeasures(), c.expected) << c.name;
    }
}

TEST (TabPlayerStepping, RepeatFixturesPlayInTheStepperOrder)
{
    GRW_SKIP_WITHOUT_GUITAR_PRO_COLLECTION();
    for (const char* name : { "Repeat.gp5", "Repeat.gp4" })
    {
        PlayerRig rig;
        ASSERT_TRUE (rig.player.load (TabTest::fixtureFolder().getChildFile (name).getFullPathName())) << name;
        rig.start();
        EXPECT_EQ (rig.playedMeasures(), (std::vector<int> { 1, 2, 1, 2, 4, 5, 6, 5, 6, 8, 8, 8, 8 })) << name;
        EXPECT_FALSE (rig.player.isPlaying()) << name;
    }
}

// The same from the files of the project's own sample songs, in every format.
TEST (TabPlayerStepping, SampleSongsPlayInTheStepperOrder)
{
    for (const auto& file : GrwTabWriter::sampleFiles())
    {
        if (file.name.startsWith ("Short"))
            continue;
        SCOPED_TRACE (file.name);
        const juce::TemporaryFile tab (file.name);
        ASSERT_TRUE (tab.getFile().replaceWithData (file.bytes.data(), file.bytes.size()));
        PlayerRig rig;
        ASSERT_TRUE (rig.player.load (tab.getFile().getFullPathName())) << rig.player.getLoadStatus();
        rig.start();
        // The measure of every beat played, each run of one measure's beats as one entry.
        auto played = rig.playedMeasures();
        played.erase (std::unique (played.begin(), played.end()), played.end());
        const auto expected = file.name.endsWith (".gpx") ? std::vector<int> { 1, 2, 1, 3, 4 } : std::vector<int> { 1, 2, 1, 3, 4, 5, 6 };
        EXPECT_EQ (played, expected);
        EXPECT_FALSE (rig.player.isPlaying());
    }
}

TEST (TabPlayerStepping, StopAndJumpPositions)
{
    // Four measures of four quarter notes.
    SongBuilder s;
    for (int m = 0; m < 4; ++m)
    {
        auto& measure = s.measure();
        for (int b = 0; b < 4; ++b)
            SongBuilder::note (SongBuilder::beat (measure), 1, m * 4 + b);
    }
    PlayerRig rig;
    rig.install (s);
    rig.start();

    // Ten beats: the last one played is measure 3, beat 2.
    rig.render (9 * fpq + 1);
    EXPECT_EQ (rig.player.getPreviousBar(), 2);
    EXPECT_EQ (rig.player.getPreviousBeat(), 1);

    // A stop and a start play that beat again.
    rig.instrument.removeClock (&rig.player);
    rig.control.handed.clear();
    rig.start();
    rig.render (1);
    EXPECT_EQ (rig.player.getPreviousBar(), 2);
    EXPECT_EQ (rig.player.getPreviousBeat(), 1);
    ASSERT_FALSE (rig.noteOns().empty());
    EXPECT_EQ (rig.noteOns().front().fret, 9);

    // Outside the song nothing moves; a jump while playing plays the new beat at the next frame.
    EXPECT_FALSE (rig.player.jumpToBeat (5, 0));
    EXPECT_FALSE (rig.player.jumpToBeat (1, 4));
    EXPECT_FALSE (rig.player.jumpToBeat (-1, 0));
    rig.render (fpq / 2);
    ASSERT_TRUE (rig.player.jumpToBeat (3, 2));
    rig.control.handed.clear();
    rig.render (1);
    EXPECT_EQ (rig.player.getPreviousBar(), 3);
    EXPECT_EQ (rig.player.getPreviousBeat(), 2);
    ASSERT_FALSE (rig.noteOns().empty());
    EXPECT_EQ (rig.noteOns().front().fret, 14);
}

TEST (TabPlayerStepping, SwingPairLastsThreeQuartersAndAQuarter)
{
    SongBuilder s;
    auto& m = s.measure();
    for (int pair : { 1, 2 })
    {
        auto& b = SongBuilder::beat (m, 8);
        b.swingPair = pair;
        SongBuilder::note (b, 1, pair);
    }
    SongBuilder::note (SongBuilder::beat (m), 1, 3);
    PlayerRig rig;
    const auto ons = rig.playFor (s, 1.5);
    ASSERT_EQ (ons.size(), 3u);
    EXPECT_EQ (ons[0].frame, 0);
    EXPECT_EQ (ons[1].frame, beatFrame (0.75));
    EXPECT_EQ (ons[2].frame, beatFrame (1.0));
}

//==============================================================================
TEST (TabBeatPlayback, VelocitiesFollowTheTabSettings)
{
    struct Case
    {
        int velocity;
        float proportion;
        bool accent;
        int played;
    };
    const Case cases[] = {
        { 79, 50.0f, false, 40 }, { 95, 100.0f, false, 95 }, { 127, 100.0f, false, 125 }, { 95, 100.0f, true, 126 },
        { 127, 200.0f, false, 126 },
    };
    for (const auto& c : cases)
    {
        SongBuilder s;
        SongBuilder::note (SongBuilder::beat (s.measure()), 1, 5, c.velocity).effect.accentuated = c.accent;
        PlayerRig rig;
        rig.list.params[39]->storeValue (c.proportion);
        rig.install (s);
        rig.start();
        rig.render (1);
        ASSERT_EQ (rig.noteOns().size(), 1u);
        EXPECT_EQ (rig.noteOns()[0].velocity, c.played) << c.velocity << " at " << c.proportion;
    }
}

TEST (TabBeatPlayback, TunersFollowTheTrackTuning)
{
    struct Case
    {
        int shift;
        float tuner;
    };
    for (const auto& c : { Case { -2, -2.0f }, Case { -4, 0.0f } })
    {
        std::vector<int> open;
        for (int n : { 64, 59, 55, 50, 45, 40 })
            open.push_back (n + c.shift);
        SongBuilder s (open);
        SongBuilder::note (SongBuilder::beat (s.measure()), 1, 0);
        PlayerRig rig;
        rig.install (s);
        rig.start();
        for (int j = 1; j <= 6; ++j)
            EXPECT_EQ (rig.valuesOf (292 - j), std::vector<float> { c.tuner }) << "shift " << c.shift << " string " << j;
        EXPECT_TRUE (rig.valuesOf (283).empty());
    }
}

TEST (TabBeatPlayback, HarmonicsSlidesAndGraceNotes)
{
    // Beat 1: natural harmonics at frets 4 (silent) and 12; beat 2: slides out upwards from 19,
    // 21 and 24; beat 3: an on-beat grace note of duration 2 before fret 5.
    SongBuilder s;
    auto& m = s.measure();
    auto& harmonics = SongBuilder::beat (m);
    harmonics.hasHarmonic = true;
    for (auto [string, fret] : { std::pair { 1, 4 }, std::pair { 2, 12 } })
    {
        auto& n = SongBuilder::note (harmonics, string, fret);
        n.effect.harmonic = true;
        n.effect.harmonicType = 0;
    }
    auto& slides = SongBuilder::beat (m);
    for (auto [string, fret] : { std::pair { 1, 19 }, std::pair { 2, 21 }, std::pair { 3, 24 } })
    {
        auto& n = SongBuilder::note (slides, string, fret);
        n.effect.slide = true;
        n.effect.slideType = slideOutUpwards;
    }
    auto& grace = SongBuilder::beat (m);
    auto& g = SongBuilder::note (grace, 4, 5).effect;
    g.grace = true;
    g.graceOnBeat = true;
    g.graceDuration = 2;
    g.graceFret = 3;
    g.graceTransition = 3;

    PlayerRig rig;
    rig.install (s);
    rig.start();
    rig.renderQuarters (2.9);

    std::vector<std::tuple<int, int, int, int>> ons; // frame, string, fret, group
    for (const auto& h : rig.noteOns())
        ons.emplace_back (h.frame, h.key, h.fret, h.group);
    // Effect clocks start counting at the frame after the beat.
    const int slideOn = beatFrame (1) + (int) std::ceil (0.6 * fpq); // half the beat, then 0.1
    const std::vector<std::tuple<int, int, int, int>> expected {
        { 0, 7, 12, -1 },                                  // the fret-12 harmonic only
        { beatFrame (1), 8, 19, -1 }, { beatFrame (1), 7, 21, -1 }, { beatFrame (1), 6, 24, -1 },
        { slideOn, 8, 23, 121 }, { slideOn, 7, 24, 122 },  // no target from fret 24
        { beatFrame (2), 5, 3, -1 },                       // the grace fret at the beat
        { beatFrame (2) + fpq / 8, 5, 5, 4 },              // the note 0.125 later, hammered: group s
    };
    EXPECT_EQ (ons, expected);

    // Key 13 came with the harmonic beat.
    bool harmonicKey = false;
    for (const auto& k : rig.keys())
        harmonicKey |= k.key == 13 && k.frame == 0;
    EXPECT_TRUE (harmonicKey);
}

TEST (TabBeatPlayback, LetRingJoinedByAHammerOnStaysUntilTheNextPlainNote)
{
    SongBuilder s;
    auto& m = s.measure();
    auto& first = SongBuilder::note (SongBuilder::beat (m), 1, 5);
    first.effect.letRing = true;
    first.effect.hammer = true;
    SongBuilder::note (SongBuilder::beat (m), 1, 7).effect.letRing = true;
    SongBuilder::note (SongBuilder::beat (m), 1, 3);
    PlayerRig rig;
    rig.install (s);
    rig.start();
    rig.renderQuarters (2.5);

    std::vector<std::tuple<int, int, int>> offs; // type, fret, frame
    for (const auto& h : rig.control.handed)
        if (h.kind == 'c' && (h.type == VKCtrlMsgType::NoteOff || h.type == VKCtrlMsgType::StringChoke))
            offs.emplace_back (h.type, h.fret, h.frame);
    // Nothing ends at the hammer-on; at the third beat one string choke for the first of the two
    // let-ring notes, then the release of the second.
    EXPECT_EQ (offs, (std::vector<std::tuple<int, int, int>> { { VKCtrlMsgType::StringChoke, 5, beatFrame (2) },
                                                                { VKCtrlMsgType::NoteOff, 7, beatFrame (2) } }));
    bool hammerKey = false;
    for (const auto& k : rig.keys())
        hammerKey |= k.key == 17 && k.frame == beatFrame (1);
    EXPECT_TRUE (hammerKey);
}

TEST (TabEffectModules, TrillTremoloAndBendTranscripts)
{
    // A half-note trill from fret 5 to 7 in 32nds, two quarter notes, then tremolo picking in
    // 32nds over a whole note.
    SongBuilder s;
    auto& m1 = s.measure();
    auto& trill = SongBuilder::note (SongBuilder::beat (m1, 2), 1, 5).effect;
    trill.trill = true;
    trill.trillFret = 7;
    trill.trillDuration.value = 32;
    SongBuilder::note (SongBuilder::beat (m1), 2, 5);
    SongBuilder::note (SongBuilder::beat (m1), 3, 0);
    auto& m2 = s.measure();
    auto& tremolo = SongBuilder::note (SongBuilder::beat (m2, 1), 4, 2).effect;
    tremolo.tremoloPicking = true;
    tremolo.tremoloPickingDuration.value = 32;

    PlayerRig rig;
    rig.install (s);
    rig.start();
    rig.renderQuarters (7.9);

    std::vector<std::pair<int, int>> trillNotes; // fret, group
    std::vector<int> tremoloVelocities;
    for (const auto& h : rig.noteOns())
    {
        if (h.key == 8 && h.frame > 0 && h.frame < 2 * fpq)
            trillNotes.emplace_back (h.fret, h.group);
        if (h.key == 5 && h.frame >= beatFrame (4))
            tremoloVelocities.push_back (h.velocity);
    }
    ASSERT_GE (trillNotes.size(), 4u);
    for (size_t i = 0; i < trillNotes.size(); ++i)
        EXPECT_EQ (trillNotes[i], i % 2 == 0 ? std::pair (7, 1) : std::pair (5, 46)) << i;

    const std::vector<int> pattern { 60, 50, 40, 50, 30, 20, 10, 20, 50, 40, 50, 60, 70, 80, 90, 80 };
    // The first note is the beat's own; the pattern starts with the first hit and repeats.
    ASSERT_GE (tremoloVelocities.size(), 20u);
    for (size_t i = 1; i < 20; ++i)
        EXPECT_EQ (tremoloVelocities[i], pattern[(i - 1) % 16]) << i;

}

TEST (TabEffectModules, BendRisesExponentiallyInOneHundredFiftySteps)
{
    // A bend 0 -> 4 quarter tones over a quarter note tied to the next one, then a plain beat.
    // A quarter note lasts more frames than the curve has positions.
    SongBuilder s;
    auto& m = s.measure();
    auto& bent = SongBuilder::note (SongBuilder::beat (m), 2, 5);
    bent.tiedOrigin = true;
    bent.effect.bend = true;
    bent.effect.bendPoints = { { 0, 0, false }, { 1200, 4, false } };
    auto& tied = SongBuilder::beat (m);
    tied.hasTie = 1;
    SongBuilder::note (tied, 2, 5).tiedDestination = true;
    SongBuilder::note (SongBuilder::beat (m), 3, 0);
    PlayerRig rig (1500);
    rig.install (s);
    rig.start();
    rig.renderQuarters (2.5);

    // Other values of 16 are the centre resets of untied beats.
    std::vector<float> bends;
    for (float v : rig.valuesOf (16))
        if (v != 0.0f)
            bends.push_back (v);
    ASSERT_EQ (bends.size(), 150u) << bends.front() << " " << bends.back();
    EXPECT_FLOAT_EQ (bends.back(), 4.0f / 24.0f);
    EXPECT_NEAR (bends[74], (std::pow (5.0, 600.0 / 1200.0) - 1.0) / 24.0, 1.0e-5);
    EXPECT_TRUE (std::is_sorted (bends.begin(), bends.end()));
    EXPECT_EQ (rig.player.modulesRefused.load(), 0);
}

TEST (TabBeatPlayback, FretsAndStringsOffTheNeckAreNotSent)
{
    // Frets past 24 (also through the capo), a grace and a trill off the neck, a tab string 10.
    SongBuilder s;
    s.track().capo = 2;
    auto& m = s.measure();
    SongBuilder::note (SongBuilder::beat (m), 1, 23);
    auto& grace = SongBuilder::note (SongBuilder::beat (m), 1, 3).effect;
    grace.grace = true;
    grace.graceFret = 30;
    auto& trill = SongBuilder::note (SongBuilder::beat (m), 1, 3).effect;
    trill.trill = true;
    trill.trillFret = 40;
    trill.trillDuration.value = 8;
    SongBuilder::note (SongBuilder::beat (m), 10, 3);
    PlayerRig rig;
    rig.install (s);
    rig.start();
    rig.renderQuarters (3.9);
    for (const auto& h : rig.control.handed)
        if (h.kind == 'c' && h.type <= VKCtrlMsgType::StringChoke)
        {
            EXPECT_GE (h.key, 0);
            EXPECT_LE (h.key, 8);
            EXPECT_GE (h.fret, 0);
            EXPECT_LE (h.fret, 24);
        }
    // The grace's own note and the trill's note still sound.
    EXPECT_FALSE (rig.noteOns().empty());
}

//==============================================================================
TEST (TabLoading, AFailedLoadKeepsSongTrackAndPosition)
{
    PlayerRig rig;
    auto s = SongBuilder::plain (4);
    rig.install (s);
    const auto* song = rig.player.getPlayingSong();
    rig.start();
    rig.renderQuarters (1.5);

    const auto bytes = GrwTabWriter::sampleFile ("Sample.gp5").bytes;
    const juce::TemporaryFile truncated (".gp5");
    ASSERT_TRUE (truncated.getFile().replaceWithData (bytes.data(), bytes.size() / 3));
    for (const auto& path : { truncated.getFile().getFullPathName(), juce::String ("/no/such/file.gp5") })
    {
        EXPECT_FALSE (rig.player.load (path));
        EXPECT_TRUE (rig.player.getLoadStatus().startsWith ("Open Tab Failed")) << rig.player.getLoadStatus();
    }
    rig.player.checkAndUpdate();
    EXPECT_EQ (rig.player.getPlayingSong(), song);
    EXPECT_EQ (rig.player.getCurrentTrackIndex(), 0);
    EXPECT_EQ (rig.player.getPreviousBar(), 1);
    EXPECT_TRUE (rig.player.isPlaying());
}

TEST (TabLoading, PicksTheFirstGuitarTrackAndTitlesUntitledSongs)
{
    SongBuilder s;
    s.song->title = "";
    s.song->tracks.insert (s.song->tracks.begin(), VKTabTrack());
    s.song->tracks.front().percussion = true;
    s.song->tracks.emplace_back();
    s.song->tracks.back().strings.resize (10);
    SongBuilder::note (SongBuilder::beat (s.measure()), 1, 0);

    PlayerRig rig;
    ASSERT_TRUE (rig.player.install (std::move (s.song), "/somewhere/tabs/Song.gp4"));
    EXPECT_EQ (rig.player.getCurrentTrackIndex(), 1);
    EXPECT_EQ (rig.list.params[316]->maxValue, 2.0f);
    EXPECT_EQ (rig.list.params[316]->defaultValue, 1.0f);
    // Loading is not audio work: the track goes through the services' other entry.
    EXPECT_EQ (rig.valuesOf (316, false), std::vector<float> { 1.0f });
    EXPECT_TRUE (rig.valuesOf (316).empty());
    EXPECT_EQ (rig.player.getSong()->title, "tSong");

    // Neither the drum track nor the ten-string one can be chosen.
    EXPECT_EQ (rig.player.selectTrack (0), 1);
    EXPECT_EQ (rig.player.selectTrack (2), 1);
    EXPECT_EQ (rig.player.selectTrack (5), 1);

    // A song with nothing to play is turned away.
    SongBuilder drums;
    drums.track().percussion = true;
    SongBuilder::beat (drums.measure());
    EXPECT_FALSE (rig.player.install (std::move (drums.song), "/tabs/Drums.gp5"));
    EXPECT_EQ (rig.player.getSong()->title, "tSong");
}

TEST (TabLoading, ARefusedTrackIsToldByTheFirstReasonThatApplies)
{
    // Each track carries every reason after its own as well, so a reason told out of turn shows.
    struct Case
    {
        const char* track;
        void (*adjust) (VKTabTrack&);
        juce::String why;
    };
    const Case cases[] = {
        { "nine strings", [] (VKTabTrack&) {}, "" },
        { "drums", [] (VKTabTrack& t) { t.percussion = t.twelveString = t.grandStaff = true; t.strings.resize (12); t.measures.clear(); },
          "a percussion track" },
        { "twelve strings", [] (VKTabTrack& t) { t.twelveString = t.grandStaff = true; t.strings.resize (12); t.measures.clear(); },
          "a twelve-string track" },
        { "grand staff", [] (VKTabTrack& t) { t.grandStaff = true; t.strings.resize (10); t.measures.clear(); }, "a grand-staff track" },
        { "ten strings", [] (VKTabTrack& t) { t.strings.resize (10); t.measures.clear(); }, "a track of 10 strings, more than nine" },
        { "no measures", [] (VKTabTrack& t) { t.measures.clear(); }, "a track without measures" },
    };
    for (const auto& c : cases)
    {
        VKTabTrack track;
        track.strings.resize (9);
        track.measures.resize (1);
        c.adjust (track);
        EXPECT_EQ (VKTabPlayer::whyNotPlayable (track), c.why) << c.track;
        EXPECT_EQ (VKTabPlayer::isPlayableTrack (track), c.why.isEmpty()) << c.track;
    }
}

TEST (TabLoading, SongsLoadOnAnotherThreadWhilePlaying)
{
    PlayerRig rig;
    auto first = SongBuilder::plain (8);
    rig.install (first);
    rig.start();
    // This thread plays the audio; the loader must never use the audio thread's entry.
    rig.services.audioThread = std::this_thread::get_id();
    const auto tracksSetBefore = rig.valuesOf (316, false).size();
    const juce::TemporaryFile last (".gp5");
    const auto sample = GrwTabWriter::sampleFile ("Sample.gp5").bytes;
    ASSERT_TRUE (last.getFile().replaceWithData (sample.data(), sample.size()));

    std::atomic<bool> done { false };
    std::thread loader ([&] {
        for (int i = 0; i < 40; ++i)
        {
            auto s = SongBuilder::plain (2 + i % 7);
            rig.player.install (std::move (s.song), "/tabs/Loop.gp5");
            std::this_thread::yield();
        }
        rig.player.load (last.getFile().getFullPathName());
        done = true;
    });
    rig.list.params[38]->storeValue (1.0f);
    while (! done)
    {
        rig.player.checkAndUpdate();
        rig.render (16);
    }
    loader.join();
    rig.player.checkAndUpdate();
    EXPECT_EQ (rig.player.getPlayingSong(), rig.player.getSong().get());
    EXPECT_EQ (rig.player.getPlayingTrack()->measures.size(), 6u); // the sample song
    EXPECT_EQ (rig.services.audioCallsFromOtherThreads.load(), 0);
    EXPECT_EQ (rig.valuesOf (316, false).size() - tracksSetBefore, 41u) << "every song loaded sets its track";
}

TEST (TabLoading, TheWelcomeSongReadsBackAndPlays)
{
    const juce::TemporaryFile file (".gpx");
    const auto bytes = GrwDemoTab::gpxBytes();
    ASSERT_TRUE (file.getFile().replaceWithData (bytes.data(), bytes.size()));

    PlayerRig rig;
    ASSERT_TRUE (rig.player.load (file.getFile().getFullPathName())) << rig.player.getLoadStatus();
    rig.player.checkAndUpdate();
    const auto& track = *rig.player.getPlayingTrack();
    EXPECT_EQ (VKTabShownText (track.name), "Nine-String");
    ASSERT_EQ (track.strings.size(), 9u);
    for (int j = 1; j <= 9; ++j)
        EXPECT_EQ (track.strings[(size_t) j - 1].value, OPEN_STRING_NOTES[9 - j]);
    ASSERT_EQ (track.measures.size(), 4u);
    EXPECT_EQ (VKTabShownText (track.measures[0].header.markerName), "Intro");

    bool palmMute = false, hammer = false, slide = false, bend = false, letRing = false, dead = false;
    for (const auto& m : track.measures)
        for (const auto& b : m.beats)
            for (const auto& n : b.voices[0].notes)
            {
                palmMute |= n.effect.palmMute;
                hammer |= n.effect.hammer;
                slide |= n.effect.slide;
                bend |= n.effect.bend;
                letRing |= n.effect.letRing;
                dead |= n.effect.deadNote;
            }
    EXPECT_TRUE (palmMute && hammer && slide && bend && letRing && dead);

    rig.start();
    EXPECT_EQ (rig.playedMeasures(), (std::vector<int> { 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 3, 3, 3, 4 }));
    EXPECT_FALSE (rig.noteOns().empty());
}

TEST (TabPlayerStepping, BeatsWithoutAFirstVoiceArePassedOver)
{
    // A reader can append beats met only in the second voice, their first voice a whole-note
    // default: playback, host following and export all go from the first quarter to the second.
    SongBuilder s;
    auto& m = s.measure();
    SongBuilder::note (SongBuilder::beat (m), 1, 1);
    auto& secondVoiceOnly = SongBuilder::beat (m, 1);
    secondVoiceOnly.voices[0].filled = false;
    SongBuilder::note (secondVoiceOnly, 2, 2);
    SongBuilder::note (SongBuilder::beat (m), 1, 3);

    PlayerRig rig;
    rig.install (s);
    const auto exported = rig.player.buildExportSequence();
    std::vector<double> exportedOns;
    for (const auto* e : exported)
        if (e->message.isNoteOn() && e->message.getNoteNumber() > 40)
            exportedOns.push_back (e->message.getTimeStamp());
    EXPECT_EQ (exportedOns, (std::vector<double> { 1.0, 480.0 }));

    rig.start();
    rig.renderQuarters (1.5);
    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[1].frame, beatFrame (1));
    EXPECT_EQ (ons[1].fret, 3);
}

TEST (TabEffectModules, OnlyTheNotesABendOrVibratoDrivesFollowThem)
{
    // The voices bend with parameter 16 and vibrate with 17 only when their note-on says so:
    // without it a tab's bends and vibrato were silent, with it for every note a bend would
    // pull the other strings of the chord along.
    SongBuilder s;
    auto& m = s.measure();
    auto& chord = SongBuilder::beat (m);
    auto& bent = SongBuilder::note (chord, 3, 7);
    bent.effect.bend = true;
    bent.effect.bendPoints = { { 0, 0, false }, { 1200, 4, false } };
    SongBuilder::note (chord, 2, 8);
    SongBuilder::note (SongBuilder::beat (m), 1, 5).effect.vibrato = true;
    auto& whammy = SongBuilder::beat (m);
    whammy.effect.tremoloBar = true;
    whammy.effect.tremoloBarPoints = { { 0, 0, false }, { 600, -4, false }, { 1200, 0, false } };
    SongBuilder::note (whammy, 4, 6);
    auto& shaken = SongBuilder::beat (m);
    shaken.effect.vibrato = true;
    SongBuilder::note (shaken, 4, 9);
    SongBuilder::note (SongBuilder::beat (s.measure()), 4, 3);

    PlayerRig rig;
    rig.install (s);
    rig.start();
    rig.renderQuarters (5.5);

    struct Expected
    {
        int fret;
        bool bend, vibrato;
    };
    const Expected expected[] = { { 7, true, false }, { 8, false, false }, { 5, false, true },
                                  { 6, true, false }, { 9, false, true },  { 3, false, false } };
    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), std::size (expected));
    for (const auto& e : expected)
    {
        const auto it = std::find_if (ons.begin(), ons.end(), [&] (const auto& h) { return h.fret == e.fret; });
        ASSERT_NE (it, ons.end()) << "fret " << e.fret;
        EXPECT_EQ (it->bend, e.bend) << "fret " << e.fret;
        EXPECT_EQ (it->vibrato, e.vibrato) << "fret " << e.fret;
    }
}

TEST (TabBeatPlayback, GraceNotesBeforeTheBeatTakeTheirTimeFromTheBeatBefore)
{
    // Quarter notes on string 1; the second and third beats carry grace notes on string 4 (index
    // 5): a 1/32 before the beat (0.125 quarter notes), a dead 1/16 before it, and a 1/64 on the
    // beat. The note after a grace is picked, slid or hammered as its transition says.
    struct Case { bool onBeat; int duration; int transition; bool dead; int graceFrame; int noteFrame; int group; };
    const Case cases[] = {
        { false, 2, 0, false, beatFrame (1) - fpq / 8, beatFrame (1), -1 },
        { false, 2, 1, false, beatFrame (1) - fpq / 8, beatFrame (1), 124 },
        { false, 3, 3, false, beatFrame (1) - fpq / 4, beatFrame (1), 4 },
        { false, 3, 0, true, beatFrame (1) - fpq / 4, beatFrame (1), -1 },
        { true, 1, 0, false, beatFrame (1), beatFrame (1) + fpq / 16, -1 },
    };
    for (const auto& c : cases)
    {
        SongBuilder s;
        auto& m = s.measure();
        SongBuilder::note (SongBuilder::beat (m), 1, 1);
        auto& e = SongBuilder::note (SongBuilder::beat (m), 4, 5).effect;
        e.grace = true;
        e.graceOnBeat = c.onBeat;
        e.graceDuration = c.duration;
        e.graceTransition = c.transition;
        e.graceDead = c.dead;
        e.graceFret = 3;
        e.graceVelocity = 79;
        PlayerRig rig;
        const auto ons = rig.playFor (s, 1.9);
        const auto what = std::string (c.onBeat ? "on" : "before") + " the beat, duration " + std::to_string (c.duration)
                          + ", transition " + std::to_string (c.transition);
        int grace = -1, note = -1, group = -2;
        for (const auto& h : ons)
        {
            if (h.key == 5 && h.fret == 3)
                grace = h.frame;
            if (h.key == 5 && h.fret == 5)
                note = h.frame, group = h.group;
        }
        for (const auto& k : rig.keys())
            if (k.key == 93)
                grace = k.frame;
        EXPECT_EQ (grace, c.graceFrame) << what;
        EXPECT_EQ (note, c.noteFrame) << what;
        EXPECT_EQ (group, c.group) << what;
    }

    // A grace before the first beat of the song has no time to sound in; the note plays.
    SongBuilder s;
    auto& e = SongBuilder::note (SongBuilder::beat (s.measure()), 4, 5).effect;
    e.grace = true;
    e.graceOnBeat = false;
    e.graceFret = 3;
    PlayerRig rig;
    const auto ons = rig.playFor (s, 0.5);
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0].fret, 5);
}

TEST (TabPlayerStepping, TempoChangesOfTheScoreAreFollowed)
{
    // A song at 120 whose second bar changes to 60 in a mix table, from a Guitar Pro 5 file:
    // out of step with the host (at 120), the second bar's quarter notes last twice as long,
    // and so do its effects (a staccato note ends after 1/16 of its quarter note). In step with
    // the host, the host's tempo is the song's throughout.
    using namespace TabTest;
    auto staccato = quarter (1, 3);
    staccato.notes[0].effects = { 0x00, 0x01 };
    auto change = quarter (1, 2);
    change.mixTable = tempoChange (GpVersion::v510, 60);
    const auto song = simpleSong (GpVersion::v510, { { quarter (1, 0), quarter (1, 1) }, { change, staccato, quarter (1, 4) } });

    for (const bool sync : { false, true })
    {
        auto r = readSong (song);
        ASSERT_TRUE (r) << r.error;
        PlayerRig rig;
        rig.list.setParameter (37, sync ? 1.0f : 0.0f);
        ASSERT_TRUE (rig.player.install (std::move (r.song), "/tabs/Tempo.gp5"));
        rig.start();
        rig.renderQuarters (8.0);

        std::vector<int> frames;
        for (const auto& h : rig.noteOns())
            frames.push_back (h.frame);
        int staccatoOff = -1;
        for (const auto& h : rig.control.handed)
            if (h.kind == 'c' && h.type == VKCtrlMsgType::NoteOff && h.fret == 3 && staccatoOff < 0)
                staccatoOff = h.frame;

        const double slow = sync ? 1.0 : 2.0;
        const std::vector<int> expected { 0, beatFrame (1), beatFrame (2), beatFrame (2 + slow), beatFrame (2 + 2 * slow) };
        EXPECT_EQ (frames, expected) << (sync ? "in step with the host" : "at the song's tempo");
        EXPECT_NEAR (staccatoOff, beatFrame (2 + slow) + 0.0625 * slow * fpq, 1.0) << (sync ? "in step" : "song tempo");
    }
}

TEST (TabEffectModules, ABendOnATiesDestinationBendsTheNoteItContinues)
{
    // The tied note is not struck again: the note it continues must follow the bender (and the
    // vibrato) from its start, as a note with a bend of its own does.
    SongBuilder s;
    auto& m = s.measure();
    auto& origin = SongBuilder::note (SongBuilder::beat (m), 2, 7);
    origin.tiedOrigin = true;
    auto& through = SongBuilder::beat (m);
    through.hasTie = 1;
    auto& middle = SongBuilder::note (through, 2, 7);
    middle.tiedDestination = true;
    middle.tiedOrigin = true;
    auto& bent = SongBuilder::beat (m);
    bent.hasTie = 1;
    auto& last = SongBuilder::note (bent, 2, 7);
    last.tiedDestination = true;
    last.effect.bend = true;
    last.effect.bendPoints = { { 0, 0, false }, { 1200, 4, false } };
    last.effect.vibrato = true;
    SongBuilder::note (SongBuilder::beat (m), 1, 5);

    // A quarter note lasts more frames than the bend curve has positions.
    PlayerRig rig (1500);
    const auto ons = rig.playFor (s, 3.5);
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0].fret, 7);
    EXPECT_TRUE (ons[0].bend);
    EXPECT_TRUE (ons[0].vibrato);
    EXPECT_FALSE (ons[1].bend);
    // The bend of the third beat reaches its whole tone.
    const auto bends = rig.valuesOf (16);
    EXPECT_NE (std::find (bends.begin(), bends.end(), 4.0f / 24.0f), bends.end());
}
