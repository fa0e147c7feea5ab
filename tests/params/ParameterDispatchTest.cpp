/*
 * Drives the plug-in's parameter dispatch through a headless processor, setting values as the
 * editor does. It checks the effects on the control module, instrument, amp chain, tab player and
 * effects. The cases cover capo and hand position, bend, velocity and tuning, which tab track may
 * be chosen, and the play toggles during state loading and riff playback. They also cover solo and
 * mute, following the host's position, and which thread may do heavy work at once. A small
 * three-track song gives the tab player something to play.
 */
#include "plugin/Headless.h"
#include "engine/VKUtility.h"
#include "params/KORParameterList.h"
#include "performance/KORLocalCtrlModule.h"
#include "tab/VKTabPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
struct DispatchFixture : ::testing::Test
{
    void SetUp() override
    {
        processor = GrwHeadless::createProcessor (48000.0, 256);
        ASSERT_NE (processor, nullptr);
    }
    // Sets a value as the editor would, with no sender control to skip.
    void set (int index, float value) { processor->setParameterFromGUI (index, value, nullptr); }
    float get (int index) { return processor->getParameters().getParameter (index); }
    KORParameterList& list() { return processor->getParameters(); }
    VKTabPlayer& player() { return processor->getControlModule().getTabPlayer(); }
    void installSong (const VKTabSong& song)
    {
        // The install must succeed, and checkAndUpdate runs before any step uses the song.
        ASSERT_TRUE (player().install (std::make_unique<VKTabSong> (song), "/tabs/Three.gp5"));
        player().checkAndUpdate();
    }
    // One block on the audio thread, where the player starts and stops.
    void render()
    {
        // Two channels of 256 samples, the block size the processor was created with.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    std::unique_ptr<GrwAudioProcessor> processor;
};

// A song of three tracks: a six-string guitar, drums and a ten-string track, two measures each,
// the first of four quarter-note beats in 4/4.
VKTabSong threeTrackSong()
{
    VKTabSong song;
    song.measureHeaders.resize (2);
    for (auto& h : song.measureHeaders)
    {
        h.timeSignature.numerator = 4;
        h.timeSignature.denominator.value = 4;
    }
    VKTabMeasure measure;
    // Every measure of every track is a copy of this one, with four filled beats of duration value
    // 4.
    measure.header = song.measureHeaders[0];
    for (int i = 0; i < 4; ++i)
    {
        VKTabBeat beat;
        beat.voices[0].filled = true;
        beat.voices[0].duration.value = 4;
        measure.beats.push_back (beat);
    }
    for (int t = 0; t < 3; ++t)
    {
        VKTabTrack track;
        // Track 1 is percussion and track 2 has ten strings, which leaves track 0 as the only one
        // the next test can select.
        track.strings.resize (t == 2 ? 10 : 6);
        track.percussion = t == 1;
        track.measures = { measure, measure };
        song.tracks.push_back (track);
    }
    return song;
}
} // namespace

TEST_F (DispatchFixture, CapoCarriesTheHandWithinItsLimits)
{
    struct Case { int logic; int position; int capoFrom, capoTo; int expected; };
    // With logic 1 and the hand at 5, a capo raised from 0 to 3 carries the hand to 8. With logic
    // 0, 10 plus 11 would be 21, which is held at 14. Removing a capo of 2 brings 2 down to 0.
    const Case cases[] = {
        { 1, 5, 0, 3, 8 }, { 0, 10, 0, 11, 14 }, { 0, 2, 2, 0, 0 },
    };
    for (const auto& c : cases)
    {
        set (306, (float) c.logic);
        set (15, (float) c.capoFrom);
        list().handPosition = c.position;
        set (15, (float) c.capoTo);
        EXPECT_EQ ((int) list().handPosition, c.expected) << c.capoFrom << " -> " << c.capoTo;
    }
    auto& module = processor->getControlModule();
    set (306, 1.0f);
    set (15, 0.0f);
    list().handPosition = 5;
    set (15, 3.0f);
    EXPECT_EQ (module.getWindowLowestNote(), 25 + 8);
    EXPECT_EQ (module.getWindowTopFret(), 12);

    // The capo-logic switch brings the position within its limit.
    struct Logic { int value; int position; int expected; };
    set (15, 0.0f);
    // Position 17 becomes 14 under either logic value; 12 already fits and stays.
    for (const auto l : { Logic { 1, 17, 14 }, Logic { 0, 17, 14 }, Logic { 1, 12, 12 } })
    {
        list().handPosition = l.position;
        set (306, (float) l.value);
        EXPECT_EQ ((int) list().handPosition, l.expected);
    }
}

TEST_F (DispatchFixture, PitchBendVelocityAndTuning)
{
    struct Bend { float range, value, ratio; };
    // The ratio is 2 to the power range times value over 12. Full up with a range of 2 gives two
    // semitones; full down with a range of 12 gives 0.5.
    for (const auto b : { Bend { 2.0f, 1.0f, std::exp2 (2.0f / 12.0f) }, Bend { 12.0f, -1.0f, 0.5f } })
    {
        set (297, b.range);
        set (16, b.value);
        EXPECT_NEAR (processor->getInstrument().bendRatio, b.ratio, 1.0e-4f);
    }

    auto& table = processor->getInstrument().velocityTable;
    // At 100 percent the table is linear, so entry 64 is 64/127. At 25 percent entry v is 0.75 +
    // 0.25 * v / 127: 127 gives 1 and 1 gives 0.75 + 0.25/127. Entry 0 stays 0.
    set (319, 100.0f);
    EXPECT_FLOAT_EQ (table[64], 64.0f / 127.0f);
    set (319, 25.0f);
    EXPECT_FLOAT_EQ (table[127], 1.0f);
    EXPECT_FLOAT_EQ (table[1], 0.75f + 0.25f / 127.0f);
    EXPECT_EQ (table[0], 0.0f);
    EXPECT_EQ (get (319), 25.0f);

    set (317, 445.0f);
    EXPECT_EQ (processor->getInstrument().masterTune, 445);
    set (285, -2.0f);
    // Parameter 285 moves open string 2 from 35 by its value, to 33.
    EXPECT_EQ (processor->getControlModule().openStringNotes[2].load(), 35 - 2);

    set (3, -50.0f);
    // Pan -50 keeps the left gain at 1 and halves the right to 0.5.
    EXPECT_EQ (list().panLeftGain.getCurrentValue(), 1.0f);
    EXPECT_EQ (list().panRightGain.getCurrentValue(), 0.5f);
}

TEST_F (DispatchFixture, TrackIndexKeepsThePlayableTrackAndTabPlayNeedsASong)
{
    // With no song installed, the tab-play toggle refuses to turn on.
    set (314, 1.0f);
    EXPECT_EQ (get (314), 0.0f) << "no song: nothing starts";

    installSong (threeTrackSong());
    // Each request leaves track 0 in use and the parameter reading 0. Here 1 is percussion, 2 has
    // ten strings, and 5 and -1 are outside the song.
    for (const float requested : { 5.0f, 1.0f, 2.0f, -1.0f })
    {
        set (316, requested);
        EXPECT_EQ (player().getCurrentTrackIndex(), 0) << requested;
        EXPECT_EQ (get (316), 0.0f) << requested;
    }

    set (314, 1.0f);
    EXPECT_EQ (get (314), 1.0f);
    // The player starts on the audio side, so it plays only after a block is rendered.
    render();
    EXPECT_TRUE (player().isPlaying());
    set (313, 1.0f); // the riff takes over
    EXPECT_EQ (get (314), 0.0f);
    render();
    EXPECT_FALSE (player().isPlaying());
}

TEST_F (DispatchFixture, TrackIndexOutsideTheSongKeepsTheTrack)
{
    // All three tracks playable: an index past the last one is not taken for the last one.
    auto song = threeTrackSong();
    for (auto& track : song.tracks)
    {
        track.percussion = false;
        track.strings.resize (6);
    }
    installSong (song);

    struct Step { float requested; int track; };
    // The steps run in order. 5 and 1e9 are past the last track and keep the track before them,
    // and 64 keeps 0.
    const Step steps[] = { { 1.0f, 1 }, { 5.0f, 1 }, { 2.0f, 2 }, { 3.0f, 2 }, { 1.0e9f, 2 }, { 0.0f, 0 }, { 64.0f, 0 } };
    for (const auto& s : steps)
    {
        set (316, s.requested);
        EXPECT_EQ (player().getCurrentTrackIndex(), s.track) << s.requested;
        EXPECT_EQ (get (316), (float) s.track) << s.requested;
    }
}

TEST_F (DispatchFixture, TabPlayToggleShowsThePlaybackWhileAStateLoads)
{
    installSong (threeTrackSong());

    // A loading state (or amp preset) neither starts nor stops the song: the toggle keeps what
    // plays. Each step is rendered before the next.
    struct Step { bool loading; float requested; bool plays; };
    // Outside loading, 1 starts the song and 0 stops it. While loading, the request is replaced by
    // what plays: 0 still reads 1, and 1 still reads 0.
    const Step steps[] = { { false, 1.0f, true }, { true, 0.0f, true }, { false, 0.0f, false }, { true, 1.0f, false } };
    for (const auto& s : steps)
    {
        list().isLoadingState = s.loading;
        set (314, s.requested);
        EXPECT_EQ (get (314), s.plays ? 1.0f : 0.0f) << s.loading << " " << s.requested;
        render();
        EXPECT_EQ (player().isPlaying(), s.plays) << s.loading << " " << s.requested;
    }
    list().isLoadingState = false;
}

TEST_F (DispatchFixture, RiffStopGivesPlayModeAndAutoLegatoBack)
{
    // 294 and 295 are set before the riff starts and zeroed while it plays; stopping the riff
    // brings back 2 and 1.
    set (294, 2.0f);
    set (295, 1.0f);
    set (313, 1.0f);
    EXPECT_EQ (get (313), 1.0f);
    set (294, 0.0f);
    set (295, 0.0f);
    set (313, 0.0f);
    EXPECT_EQ (get (313), 0.0f);
    EXPECT_EQ (get (294), 2.0f);
    EXPECT_EQ (get (295), 1.0f);
}

TEST_F (DispatchFixture, AStateLoadedWhileTheRiffPlaysShowsItStopped)
{
    set (313, 1.0f);
    render();
    ASSERT_TRUE (processor->getControlModule().getRiffer().isPlaying());

    // Saved while the riff plays, so the document's own toggle is on.
    const auto document = list().saveState();
    // The toggle reads 0 after the load, though the document saved 1.
    list().loadState (document.get());
    EXPECT_EQ (get (313), 0.0f);
}

TEST_F (DispatchFixture, SoloAndMuteStayComplementaryWhileAnyChannelIsSoloed)
{
    auto& chain = processor->getAmpModule();
    // The states of 331 to 340 in order; by the test's own notes, 332 solos mic 2 and 336 mutes
    // mic 1.
    auto states = [this] {
        std::vector<int> v;
        for (int i = 331; i <= 340; ++i)
            v.push_back ((int) get (i));
        return v;
    };

    set (332, 1.0f); // solo mic 2
    EXPECT_EQ (states(), (std::vector<int> { 0, 1, 0, 0, 0, 1, 0, 1, 1, 0 }));
    EXPECT_FALSE (chain.getMic (0)->isOn());
    EXPECT_TRUE (chain.getMic (1)->isOn());

    set (336, 0.0f); // unmuting mic 1 solos it too
    EXPECT_EQ (states(), (std::vector<int> { 1, 1, 0, 0, 0, 0, 0, 1, 1, 0 }));
    EXPECT_TRUE (chain.getMic (0)->isOn());

    set (331, 0.0f);
    set (332, 0.0f); // the last solo released: the user's mutes come back
    EXPECT_EQ (states(), (std::vector<int> { 0, 0, 0, 0, 0, 0, 1, 1, 1, 0 }));

    set (340, 1.0f);
    EXPECT_EQ (states(), (std::vector<int> { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1 }));
    set (335, 1.0f);
    // Soloing 335 while 340 is on turns every solo on and every mute off, and no mute stays
    // remembered.
    EXPECT_EQ (states(), (std::vector<int> { 1, 1, 1, 1, 1, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (list().rememberedMute, (std::array<bool, 4> { false, false, false, false }));

    // Before the engine is ready a solo only stores, and a mute is remembered.
    KORParameterList idle (nullptr, nullptr, nullptr);
    idle.setParameter (332, 1.0f);
    idle.setParameter (337, 0.0f);
    EXPECT_EQ (idle.getParameter (336), 0.0f);
    EXPECT_FALSE (idle.rememberedMute[1]);
}

TEST_F (DispatchFixture, HostFollowingJumpsToBeatBoundaries)
{
    auto& player = this->player();
    auto song = threeTrackSong();
    // Four measures, all copies; in track 0 the first beat of measure 1 becomes a swung eighth
    // (duration 8, swingPair 1).
    song.measureHeaders.resize (4, song.measureHeaders[0]);
    for (auto& track : song.tracks)
        track.measures.resize (4, track.measures[0]);
    song.tracks[0].measures[1].beats[0].voices[0].duration.value = 8;
    song.tracks[0].measures[1].beats[0].swingPair = 1;
    installSong (song);
    set (315, 1.0f);

    struct Case { int numerator, denominator; double position; int bar, beat; };
    // In 4/4, 8.0 quarter notes is bar 2, beat 0. 7.99 snaps to that beat and 9.01 snaps to beat
    // 1, but 9.5 is too far from any boundary. In 6/8 a bar is three quarter notes, so 6.0 is
    // again bar 2. 20 is past four bars, and -0.01 snaps to the start while -2 does not. A zero
    // numerator or denominator, or NaN, moves nothing. Bar 1 starts at 4 and its first beat lasts
    // 0.75, so 4.75 is beat 1.
    const Case cases[] = {
        { 4, 4, 8.0, 2, 0 },   { 4, 4, 7.99, 2, 0 },  { 4, 4, 9.0, 2, 1 },   { 4, 4, 9.01, 2, 1 },
        { 4, 4, 9.5, -1, -1 }, { 6, 8, 6.0, 2, 0 },   { 4, 4, 20.0, -1, -1 }, { 4, 4, -0.01, 0, 0 },
        { 4, 4, -2.0, -1, -1 }, { 0, 4, 8.0, -1, -1 }, { 4, 0, 8.0, -1, -1 },
        { 4, 4, std::nan (""), -1, -1 },
        { 4, 4, 4.75, 1, 1 },  // the swung eighth lasts 0.75 quarter notes
    };
    for (const auto& c : cases)
    {
        // Every case starts from bar 3, beat 3, so an unchanged position means no jump was made.
        player.jumpToBeat (3, 3);
        list().detectPlayback (c.numerator, c.denominator, c.position);
        EXPECT_EQ (player.getCurrentBar(), c.bar < 0 ? 3 : c.bar) << c.position << " in " << c.numerator << "/" << c.denominator;
        EXPECT_EQ (player.getCurrentBeat(), c.beat < 0 ? 3 : c.beat) << c.position;
    }
    EXPECT_EQ (get (314), 0.0f) << "the host is not playing";

    // With the host playing, detectPlayback turns tab play on.
    list().isHostPlaying = true;
    list().detectPlayback (4, 4, 8.0);
    EXPECT_EQ (get (314), 1.0f);

    // Playing already: nothing moves.
    player.jumpToBeat (3, 3);
    // Once playing, a host position is no longer followed.
    list().detectPlayback (4, 4, 4.0);
    EXPECT_EQ (player.getCurrentBar(), 3);

    // A beat without a length is passed over instead of divided by.
    set (314, 0.0f);
    render();
    // With beat 0 of bar 2 given no length, beat 1 starts at 8, so 9.0 lands on beat 2.
    song.tracks[0].measures[2].beats[0].voices[0].duration.value = 0;
    installSong (song);
    list().isHostPlaying = false;
    player.jumpToBeat (3, 3);
    list().detectPlayback (4, 4, 9.0);
    EXPECT_EQ (player.getCurrentBar(), 2);
    EXPECT_EQ (player.getCurrentBeat(), 2);
}

TEST_F (DispatchFixture, ChangesOnTheLiveAudioThreadLeaveHeavyWorkToTheMessageThread)
{
    auto& fx = processor->getFxModule();
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor->setNonRealtime (false);

    // The compressor's threshold rebuilds its curve table: heavy work. Hosts render on threads of a
    // pool and hand a block's parameter changes over before the block starts (after an offline
    // render, a live block's changes before they say the render is over), so only the message
    // thread does it at once; an offline block does it before it renders.
    enum class Where { threadThatRendered, poolThreadBeforeItsFirstBlock, messageThread };
    const struct
    {
        const char* name;
        Where where;
        bool offline;
        bool deferred;
    } cases[] = {
        { "the thread that rendered the last block", Where::threadThatRendered, false, true },
        { "another thread of the host's pool, before its block", Where::poolThreadBeforeItsFirstBlock, false, true },
        { "the message thread", Where::messageThread, false, false },
        { "a pool thread while the host renders offline", Where::poolThreadBeforeItsFirstBlock, true, true },
        { "the thread that rendered the last block while the host renders offline", Where::threadThatRendered, true, true },
    };
    float threshold = -40.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->setNonRealtime (c.offline);
        // Each case uses a new threshold (-39, -38 and so on), so an update that did not happen
        // shows.
        threshold += 1.0f;
        const auto thresholdBefore = fx.compressor.thresholdDb.load();
        const auto change = [&] {
            // Set as a host would, with the threshold converted into 0..1.
            list().params[48]->hostParameter->setValue (list().params[48]->hostParameter->convertTo0to1 (threshold));
        };
        if (c.where == Where::messageThread)
            change();
        else if (c.where == Where::threadThatRendered)
            std::thread ([&] {
                processor->processBlock (buffer, midi);
                change();
            }).join();
        else
        {
            // One pool thread renders a block and stays; another, alive beside it, delivers the change.
            std::thread renderer ([&] { processor->processBlock (buffer, midi); });
            std::thread ([&] {
                renderer.join();
                change();
            }).join();
        }

        // The parameter reads the new value at once. Only the compressor's own threshold waits,
        // and applyDeferredWork then catches it up.
        EXPECT_EQ (get (48), threshold);
        EXPECT_EQ (list().hasDeferredWork(), c.deferred);
        EXPECT_EQ (fx.compressor.thresholdDb.load(), c.deferred ? thresholdBefore : threshold);
        list().applyDeferredWork();
        EXPECT_EQ (fx.compressor.thresholdDb.load(), threshold);
    }

    // What live automation left behind is done before an offline block renders.
    processor->setNonRealtime (false);
    std::thread ([&] {
        processor->processBlock (buffer, midi);
        set (48, -12.0f);
    }).join();
    ASSERT_TRUE (list().hasDeferredWork());
    // Switching to offline with work pending: the next block applies that work before it renders.
    processor->setNonRealtime (true);
    processor->processBlock (buffer, midi);
    EXPECT_FALSE (list().hasDeferredWork());
    EXPECT_EQ (fx.compressor.thresholdDb.load(), -12.0f);
}
