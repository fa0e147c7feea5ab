/*
 * Tests that the tab player follows the host's transport. The first test places the player on bar
 * 1, beat 3 of followSong, feeds followHostTransport a host position in quarter notes with a time
 * signature, and checks where the player lands and whether parameter 314 gets a value. The second
 * runs a headless processor against a TestPlayHead and checks that the first bar's quarter notes
 * sound on the host's beats at three tempos and that stopping the host stops the tab. The last
 * checks that playback through processBlock neither allocates nor frees after warm-up.
 */
#include "TabPlayerTestSupport.h"

#include "plugin/Headless.h"
#include "DemoTab.h"
#include "support/AllocationCounter.h"
#include "support/TestPlayHead.h"
#include "tab/VKTabDispatch.h"

using namespace tabplay;

namespace
{
// Three 4/4 measures of four quarter notes; the second starts with a swung pair of eighths.
SongBuilder followSong()
{
    SongBuilder s;
    for (int m = 0; m < 3; ++m)
    {
        auto& measure = s.measure();
        if (m == 1)
        {
            for (int pair : { 1, 2 })
            {
                auto& b = SongBuilder::beat (measure, 8);
                b.swingPair = pair;
                // The swung pair takes frets 1 and 2 and the three quarters frets 3 to 5, so every
                // beat of the song has a note.
                SongBuilder::note (b, 1, pair);
            }
            for (int b = 0; b < 3; ++b)
                SongBuilder::note (SongBuilder::beat (measure), 1, 3 + b);
        }
        else
            for (int b = 0; b < 4; ++b)
                SongBuilder::note (SongBuilder::beat (measure), 1, b);
    }
    return s;
}
} // namespace

TEST (TabHostFollowing, MovesToTheBeatTheHostLiesOn)
{
    struct Case
    {
        double ppq;
        int numerator, denominator;
        int measure, beat;   // -1: no jump
    };
    // In 4/4 a measure spans 4 quarter notes, so ppq 8 is measure 2's first beat and 9 its second.
    // 9.5 lies between beats, and 20 and -2 lie outside the three measures, so those cases leave
    // the player where it was. 4.75 is the swung second eighth of measure 1, three quarters into
    // its first beat. In 6/8 a measure spans 3 quarter notes, so 6.0 starts measure 2.
    const Case cases[] = {
        { 8.0, 4, 4, 2, 0 },   { 7.99, 4, 4, 2, 0 }, { 9.0, 4, 4, 2, 1 },  { 9.01, 4, 4, 2, 1 },
        { 9.5, 4, 4, -1, 0 },  { 4.75, 4, 4, 1, 1 }, { 6.0, 6, 8, 2, 0 },  { 20.0, 4, 4, -1, 0 },
        { -0.01, 4, 4, 0, 0 }, { -2.0, 4, 4, -1, 0 },
    };
    for (const auto& c : cases)
    {
        for (bool hostPlaying : { false, true })
        {
            PlayerRig rig;
            rig.list.pluginAPI = &rig.services;
            rig.list.tabPlayer = &rig.player;
            auto s = followSong();
            rig.install (s);
            rig.list.params[315]->storeValue (1.0f);
            // Every case starts from bar 1, beat 3, so "no jump" means the player stays there.
            ASSERT_TRUE (rig.player.jumpToBeat (1, 3));
            rig.list.isHostPlaying = hostPlaying;

            followHostTransport (rig.list, c.numerator, c.denominator, c.ppq);

            const bool jumps = c.measure >= 0;
            EXPECT_EQ (rig.player.getCurrentBar(), jumps ? c.measure : 1) << c.ppq;
            EXPECT_EQ (rig.player.getCurrentBeat(), jumps ? c.beat : 3) << c.ppq;
            // Parameter 314 receives a value only when the player moves and the host is playing.
            EXPECT_EQ (rig.valuesOf (314), jumps && hostPlaying ? std::vector<float> { 1.0f } : std::vector<float> {}) << c.ppq;
        }
    }

    // Following off, or the tab already playing: nothing moves.
    for (auto [follow, play] : { std::pair { 0.0f, 0.0f }, std::pair { 1.0f, 1.0f } })
    {
        PlayerRig rig;
        rig.list.tabPlayer = &rig.player;
        auto s = followSong();
        rig.install (s);
        rig.list.params[315]->storeValue (follow);
        rig.list.params[314]->storeValue (play);
        ASSERT_TRUE (rig.player.jumpToBeat (1, 3));
        followHostTransport (rig.list, 4, 4, 8.0);
        EXPECT_EQ (rig.player.getCurrentBar(), 1);
    }
}

TEST (TabHostFollowing, QuarterNotesSoundOnTheHostsBeats)
{
    // 120 is the tempo the instrument starts with, so the host's tempo changes nothing there and
    // only the rate sets the clocks' step.
    for (double bpm : { 90.0, 120.0, 140.0 })
    {
        SCOPED_TRACE (bpm);
        auto processor = GrwHeadless::createProcessor (48000.0, 256);
        ASSERT_NE (processor, nullptr);
        auto& params = processor->getParameters();
        params.midiOutEnabled = true;
        auto& player = processor->getControlModule().getTabPlayer();
        auto s = followSong();
        ASSERT_TRUE (player.install (std::move (s.song), "/tabs/Follow.gp5"));
        params.setParameter (315, 1.0f);
        ASSERT_EQ (params.getParameter (37), 1.0f);

        TestPlayHead head;
        head.bpm = bpm;
        processor->setPlayHead (&head);
        // E.g. 32000 samples per beat at 90 bpm, 24000 at 120 and about 20571 at 140.
        const double samplesPerBeat = 48000.0 * 60.0 / bpm;

        // Stopped: the tab waits on the first beat; then the host plays from 0.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        EXPECT_EQ (params.getParameter (314), 0.0f);

        std::vector<double> noteOns;
        head.playing = true;
        // The blocks cover up to 3.9 beats, so the first four quarter notes fall inside and the
        // fifth does not; each block gives the head the ppq of its first sample.
        for (int block = 0; block * 256 < (int) (samplesPerBeat * 3.9); ++block)
        {
            head.ppq = block * 256 / samplesPerBeat;
            midi.clear();
            processor->processBlock (buffer, midi);
            for (const auto m : midi)
            {
                const auto msg = m.getMessage();
                // String 1's frets 0 to 3 in the first bar give notes 64 to 67, so only those
                // note-ons are counted.
                if (msg.isNoteOn() && msg.getNoteNumber() >= 64)
                    noteOns.push_back (block * 256 + m.samplePosition);
            }
        }
        EXPECT_EQ (params.getParameter (314), 1.0f);
        ASSERT_EQ (noteOns.size(), 4u);
        for (size_t i = 0; i < noteOns.size(); ++i)
            EXPECT_NEAR (noteOns[i], samplesPerBeat * (double) i, 48.0) << "beat " << i;

        // The host stops: so does the tab, where it is.
        const int played = player.getPreviousBar();
        head.playing = false;
        processor->processBlock (buffer, midi);
        EXPECT_EQ (params.getParameter (314), 0.0f);
        EXPECT_FALSE (player.isPlaying());
        EXPECT_EQ (player.getPreviousBar(), played);
        processor->setPlayHead (nullptr);
    }
}

// After warm-up, tab playback through the processor neither allocates nor frees on the audio
// thread: beats, effect clocks, let ring, loops and navigation included.
TEST (TabPlaybackRealtime, PlayingATabDoesNotAllocate)
{
    constexpr int blockSize = 256;
    auto processor = GrwHeadless::createProcessor (48000.0, blockSize);
    // Runs the processor in realtime mode.
    processor->setNonRealtime (false);
    auto& params = processor->getParameters();
    params.midiOutEnabled = true;
    auto& player = processor->getControlModule().getTabPlayer();

    const juce::TemporaryFile tab (".gpx");
    const auto bytes = GrwDemoTab::gpxBytes();
    ASSERT_TRUE (tab.getFile().replaceWithData (bytes.data(), bytes.size()));
    ASSERT_TRUE (player.load (tab.getFile().getFullPathName()));
    params.setParameter (38, 1.0f);
    params.setParameter (40, 10.0f);
    params.setParameter (41, 20.0f);
    params.setParameter (314, 1.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Reserves room in the MIDI buffer before counting starts, so events added during the measured
    // blocks need not grow it.
    midi.ensureSize (4096);
    // Twenty warm-up blocks run without counting; the player must be playing by the end of them.
    for (int block = 0; block < 20; ++block)
        processor->processBlock (buffer, midi);
    ASSERT_TRUE (player.isPlaying());

    long allocations = 0;
    int notesPlayed = 0;
    for (int block = 0; block < 1200; ++block)
    {
        {
            // The Pause keeps the buffer clearing and the message posting out of the count; every
            // 200th block posts a TabNextBar message, so navigation is handled inside a counted
            // processBlock.
            const AllocationCounter::Pause pause;
            midi.clear();
            if (block % 200 == 199)
            {
                VKCtrlMsg next;
                next.type = VKCtrlMsgType::TabNextBar;
                processor->getController().addAudioMessage (next);
            }
        }
        AllocationCounter::Scope scope;
        processor->processBlock (buffer, midi);
        // Allocations and deallocations both add to the total, which must stay at 0 over all 1200
        // blocks.
        allocations += scope.stop().allocations + AllocationCounter::lastCounts().deallocations;
        for (const auto m : midi)
            notesPlayed += m.getMessage().isNoteOn() ? 1 : 0;
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_GT (notesPlayed, 10);
    EXPECT_EQ (player.modulesRefused.load(), 0);
}
