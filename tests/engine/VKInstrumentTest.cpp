/*
 * Tests of VKInstrument driven through a Rig, which holds the instrument, its sample pool, a
 * recording control module and a configurator that records chunk sizes and resets. Each test
 * queues MIDI events, control messages or clocks, renders some frames, and then checks what the
 * recorders saw: which events fired, at which frame and sample counter, what went to MIDI output,
 * and how voices and the clock list changed. AllocationCounter::Scope counts heap traffic from its
 * creation until stop(), so the real-time tests reserve every recording vector beforehand and
 * render warm-up blocks before the scope opens.
 */
#include "EngineTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <limits>

using namespace enginetest;

TEST (InstrumentChunks, EventsFireAtTheirFrameAcrossChunks)
{
    Rig rig;
    rig.queue (600, 0x90, 60, 100);
    rig.queue (0, 0xB0, 1, 10);
    rig.queue (0, 0xB0, 2, 20);  // same frame: queue order
    rig.queue (1200, 0x90, 61, 100);
    rig.queue (-1, 0x90, 62, 100); // a GUI event never fires here

    // 1000 frames split into a 512 chunk and a 488 chunk; the event at 600 becomes frame 88 of the
    // second chunk (600 − 512), the event at 1200 is left queued with 200 frames to go (1200 −
    // 1000), and the event at −1 never fires.
    rig.render (1000);

    EXPECT_EQ (rig.configurator.chunkSizes, (std::vector<int> { 512, 488 }));
    ASSERT_EQ (rig.control.seen.size(), 3u);
    EXPECT_EQ (rig.control.seen[0].data1, 1);
    EXPECT_EQ (rig.control.seen[1].data1, 2);
    EXPECT_EQ (rig.control.seen[0].frame, 0);
    EXPECT_EQ (rig.control.seen[2].data1, 60);
    EXPECT_EQ (rig.control.seen[2].frame, 88);
    EXPECT_EQ (rig.control.seen[2].sampleCounter, 512); // second chunk
    EXPECT_EQ (rig.instrument.getMidiEvent (3).frame, 200);
    EXPECT_EQ (rig.control.sampleCounter, 1000);
    // One check per chunk, so two for this render.
    EXPECT_EQ (rig.control.riffChecks, 2);
}

TEST (InstrumentChunks, EventQueuedWhileAChunkRendersWaitsForTheNextChunk)
{
    Rig rig;
    rig.control.addEventWhenCalled = true; // queues a copy one frame later
    rig.queue (10, 0xB0, 7, 0);
    rig.render (512);
    ASSERT_EQ (rig.control.seen.size(), 1u);

    EXPECT_EQ (rig.instrument.getNumMidiEvents(), 2);
    // The copy is queued at frame 11 during the only chunk, which has already examined the queue;
    // rendering then moves its frame below zero, so it is dropped instead of firing late.
    EXPECT_LT (rig.instrument.getMidiEvent (1).frame, 0) << "its frame passed while it was not examined";

    // An event added during a chunk at a frame of the following chunk fires there.
    Rig second;
    second.control.addEventWhenCalled = true;
    // The copy of this event lands at frame 512, the first frame of the second chunk, so it fires
    // there as frame 0 with sample counter 512.
    second.queue (511, 0xB0, 7, 0);
    second.render (1024);
    second.control.addEventWhenCalled = false;
    ASSERT_EQ (second.control.seen.size(), 2u);
    EXPECT_EQ (second.control.seen[1].frame, 0);
    EXPECT_EQ (second.control.seen[1].sampleCounter, 512);
}

// A host block may bring more events than a block plays (a song's chords pasted at one tick): the
// rest wait, in order, and the next blocks play them at their first frame, before their own
// events, which may have to wait in turn. None is lost or reordered, and nothing is allocated.
TEST (InstrumentChunks, EventsBeyondABlocksCapacityPlayInTheNextBlocks)
{
    constexpr int capacity = VKInstrument::maxEventsPerBlock;
    Rig rig;
    // Reserved so that recording the played events does not allocate inside the counted scope.
    rig.control.seen.reserve (16384);
    rig.render (512); // warm-up

    // Event n is a controller change numbered by its two data bytes; a block's events are spread
    // over its frames in their order.
    int numbered = 0;
    // Each call replaces the queue with count numbered events spread linearly from firstFrame to
    // lastFrame; std::max keeps a single event from dividing by zero, and a count of 0 renders an
    // empty block.
    const auto hostBlock = [&] (int count, int firstFrame, int lastFrame) {
        rig.instrument.clearMidiEvents();
        for (int i = 0; i < count; ++i, ++numbered)
            rig.queue (firstFrame + (int) ((juce::int64) i * (lastFrame - firstFrame) / std::max (1, count - 1)), 0xB0,
                       numbered % 128, numbered / 128);
        rig.render (512);
    };
    // The same spreading as hostBlock for events spread over frames 0 to 511, used to predict a
    // frame for any event number.
    const auto frameInBlock = [] (int i, int count) { return (int) ((juce::int64) i * 511 / (count - 1)); };

    AllocationCounter::Scope allocations;
    hostBlock (capacity + 1904, 0, 511);    // events 0 .. 5999
    hostBlock (3000, 0, 511);               // 6000 .. 8999
    hostBlock (10, 100, 100);               // 9000 .. 9009
    // This block adds nothing; it only shows that the events that still had to wait are played and
    // the queue ends up empty.
    hostBlock (0, 0, 0);
    const auto counts = allocations.stop();
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (rig.instrument.getNumWaitingMidiEvents(), 0);

    // Every event once, in the order it came.
    std::vector<TestControlModule::Handed> played;
    // Only entries of kind 'm' are played MIDI events; the other entries are skipped.
    for (const auto& h : rig.control.handed)
        if (h.kind == 'm')
            played.push_back (h);
    ASSERT_EQ ((int) played.size(), numbered);
    for (int n = 0; n < numbered; ++n)
        ASSERT_EQ (played[(size_t) n].key + 128 * played[(size_t) n].velocity, n) << "the " << n << "th event played";

    // When each plays, in frames from the first block's start (the warm-up block before it).
    struct Case
    {
        int event, frame;
    };
    // The 1904 events that waited take the second block's first slots, so only capacity − 1904 of
    // its own 3000 fit; the cases rely on that being 2192, so own event 2191 is the last on time
    // and the remaining 808 wait for the third block with its 10.
    const Case cases[] = {
        { 0, 512 },
        { capacity - 1, 512 + frameInBlock (capacity - 1, capacity + 1904) },  // the first block's last
        { capacity, 1024 },                                                     // waited: the second block's first frame
        { 5999, 1024 },
        { 6000, 1024 },                                                         // the second block's own, after them
        { 6000 + 2191, 1024 + frameInBlock (2191, 3000) },
        { 6000 + 2192, 1536 },                                                  // its own that did not fit
        { 8999, 1536 },
        { 9000, 1536 + 100 },                                                   // the third block's own, on time
    };
    for (const auto& c : cases)
        EXPECT_EQ (played[(size_t) c.event].frame, c.frame) << "event " << c.event;
}

TEST (InstrumentChunks, SampleCounterRebasesBeforeItOverflows)
{
    struct Case
    {
        int32_t counter;
        int32_t stampBefore;
        bool rebased;
    };
    // 2147483647 − 2147483200 leaves 447 frames, fewer than the 512-frame chunk, so the counter is
    // rebased; 647 frames are enough, so it stays.
    const Case cases[] = {
        { 2147483200, 2147483300, true },   // 447 frames left: rebased before the chunk
        { 2147483000, 2147483300, false },  // 647 left: nothing moves
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.control.sampleCounter = c.counter;
        // The first stamp lies ahead of the counter and should move with it; the stamp at −4 is
        // already in the past.
        rig.control.pendingStamps = { { c.stampBefore, true }, { -4, true } };
        rig.queue (0, 0xB0, 1, 0);
        rig.render (512);

        ASSERT_EQ (rig.control.seen.size(), 1u);
        if (c.rebased)
        {
            EXPECT_EQ (rig.control.seen[0].sampleCounter, 0);
            EXPECT_EQ (rig.control.sampleCounter, 512);
            // A rebase moves the counter to 0 and shifts the stamp by the same amount, here
            // 2147483300 − 2147483200 = 100, and disarms the stamp that was already negative.
            EXPECT_EQ (rig.control.pendingStamps[0].frame, c.stampBefore - c.counter);
            EXPECT_FALSE (rig.control.pendingStamps[1].armed);
        }
        else
        {
            EXPECT_EQ (rig.control.seen[0].sampleCounter, c.counter);
            EXPECT_EQ (rig.control.sampleCounter, c.counter + 512);
            EXPECT_EQ (rig.control.pendingStamps[0].frame, c.stampBefore);
            EXPECT_TRUE (rig.control.pendingStamps[1].armed);
        }
    }
}

TEST (InstrumentChunks, FramesSinceNoteWrapsAfterAMillion)
{
    Rig rig;
    // Each rendered frame adds one; the count reaches 1000000 and then goes back to 0 on the next
    // frame.
    rig.instrument.framesSinceNote = 999998;
    rig.render (1);
    EXPECT_EQ (rig.instrument.framesSinceNote, 999999);
    rig.render (1);
    EXPECT_EQ (rig.instrument.framesSinceNote, 1000000);
    rig.render (1);
    EXPECT_EQ (rig.instrument.framesSinceNote, 0);
}

TEST (InstrumentChunks, OnlyOneOrTwoChannelsRender)
{
    Rig rig;
    std::vector<float> a (64, 0.25f), b (64, 0.25f), c (64, 0.25f);
    float* three[3] = { a.data(), b.data(), c.data() };
    // With three channels processAudio returns before splitting into chunks: the buffers keep
    // their 0.25 and the configurator records no chunks.
    rig.instrument.processAudio (three, 3, 64);
    EXPECT_EQ (a[10], 0.25f);
    EXPECT_TRUE (rig.configurator.chunkSizes.empty());
}

TEST (InstrumentMidiOut, StatusChannelAndVelocity)
{
    struct Case
    {
        int type, playedString, tableValue;
        bool withTable;
        int velocity, forcedVelocity, note, offset;
        bool outNote, outExtra;
        // Each case gives the message's fields and the one MIDI message expected, or none when
        // status is −1.
        int status, data1, data2; // status -1: nothing written
    };
    const Case cases[] = {
        { 0, 3, 15, true, 100, -1, 60, 0, true, false, 0x9F, 60, 100 },
        { 0, 3, 20, true, 100, -1, 60, 0, true, false, 0x9F, 60, 100 },
        { 0, 3, 15, false, 100, -1, 60, 0, true, false, 0x90, 60, 100 },
        { 0, 4, -1, true, 100, -1, 60, 0, false, true, 0x90, 60, 100 },   // channel 0 or less
        { 1, 2, 5, true, 200, -1, 60, 2, true, false, 0x85, 62, 127 },
        { 3, 2, 5, true, 100, 0, 126, 3, true, false, 0x85, 1, 0 },       // note wraps at 7 bits
        { 0, -1, 5, true, 90, -1, 40, 0, true, false, 0x90, 40, 90 },     // no string: channel 1
        { 0, 9, 5, true, -1, -1, 40, 0, true, false, 0x90, 40, 127 },     // beyond the table
        { 0, 0, 0, true, 100, -1, 40, 0, false, false, -1, 0, 0 },
        { 2, 0, 0, true, 100, -1, 40, 0, true, false, -1, 0, 0 },
        { 4, 0, 0, true, 100, -1, 40, 0, true, false, -1, 0, 0 },
    };

    int index = 0;
    for (const auto& c : cases)
    {
        int32_t table[9] {};
        // Out-of-range strings put their value in slot 0 so that the table is never written
        // outside its nine entries.
        table[c.playedString >= 0 && c.playedString < 9 ? c.playedString : 0] = c.tableValue;
        VKSamplePool pool;
        VKInstrument instrument (2, false, 0, &pool, nullptr, c.withTable ? table : nullptr, 0);

        VKCtrlMsg msg;
        msg.type = c.type;
        msg.ext.playedString = c.playedString;
        msg.ext.velocity = c.velocity;
        msg.ext.forcedVelocity = c.forcedVelocity;
        msg.ext.note = c.note;
        msg.ext.pitchOffset = c.offset;
        msg.ext.midiOutNote = c.outNote;
        msg.ext.midiOutExtra = c.outExtra;
        // The written message takes this frame as its sample position.
        instrument.currentFrame = 17;
        instrument.convertMessageToMidi (msg);

        auto& out = instrument.getMidiOutput();
        if (c.status < 0)
        {
            EXPECT_TRUE (out.isEmpty()) << "case " << index;
        }
        else
        {
            ASSERT_EQ (out.getNumEvents(), 1) << "case " << index;
            const auto m = *out.begin();
            EXPECT_EQ (m.numBytes, 3);
            EXPECT_EQ (m.data[0], c.status) << "case " << index;
            EXPECT_EQ (m.data[1], c.data1) << "case " << index;
            EXPECT_EQ (m.data[2], c.data2) << "case " << index;
            EXPECT_EQ (m.samplePosition, 17);
        }
        ++index;
    }
}

TEST (InstrumentMidiOut, NotesGoOutAtTheirFrameInTheBlock)
{
    Rig rig;
    rig.queue (600, 0x90, 60, 100);
    rig.queue (700, 0x80, 60, 0);
    rig.render (1000);
    auto& out = rig.instrument.getMidiOutput();
    ASSERT_EQ (out.getNumEvents(), 2);
    auto it = out.begin();
    // MIDI output positions count from the block start, so the event at 600 keeps 600 even though
    // it fired as frame 88 of the second chunk.
    EXPECT_EQ ((*it).samplePosition, 600);
    ++it;
    EXPECT_EQ ((*it).samplePosition, 700);
}

TEST (InstrumentPolyphony, LimitedToTwoTo256)
{
    struct Case { int requested, voices; };
    // Requests are held between 2 and 256 voices; 1 and −5 give 2, and 1000 gives 256.
    for (auto c : { Case { 1, 2 }, Case { 2, 2 }, Case { 64, 64 }, Case { 256, 256 }, Case { 1000, 256 }, Case { -5, 2 } })
    {
        Rig rig;
        rig.instrument.setNumPolyphony (c.requested);
        EXPECT_EQ (rig.instrument.polyphony, c.voices) << c.requested;
        EXPECT_EQ (rig.instrument.getAudioModule().getVoiceCount(), c.voices) << c.requested;
        // Each case uses a fresh Rig, which reports exactly one init or reset after the call.
        EXPECT_EQ (rig.configurator.initOrResets, 1);
    }
}

TEST (InstrumentPolyphony, RebuildCutsSoundingVoices)
{
    Rig rig;
    addGroup (rig.pool, {});
    for (int n = 40; n < 44; ++n)
        rig.message (VKCtrlMsgType::NoteOn, n);
    ASSERT_EQ (rig.active().size(), 4u);
    rig.instrument.setNumPolyphony (8);
    EXPECT_TRUE (rig.active().empty());
    // Changing polyphony resets each of the four sounding voices, and the render afterwards is
    // silent.
    EXPECT_EQ (rig.configurator.voiceResets, 4);
    rig.render (64);
    EXPECT_EQ (rig.left[10], 0.0f);
}

//==============================================================================
namespace
{
// Records its ticks into a shared log; can add, remove or finish on a given tick.
struct ScriptedClock : VKClock
{
    ScriptedClock (int clockId, std::vector<int>& tickLog) : id (clockId), log (tickLog) {}

    // Logs its id, runs the optional hook, and reports finished only on the tick equal to
    // finishAt; the default −1 never matches.
    bool tick() override
    {
        log.push_back (id);
        ++ticks;
        if (onTick)
            onTick (*this);
        return ticks == finishAt;
    }
    bool onHit() override { return false; }

    int id;
    std::vector<int>& log;
    int ticks = 0;
    int finishAt = -1;
    std::function<void (ScriptedClock&)> onTick;
};

// Counts its own destructions through the shared counter, so the tests can see how many times the
// instrument deleted clocks it owns.
struct DeletionSpy : VKClock
{
    explicit DeletionSpy (int& counter) : deletions (counter) {}
    ~DeletionSpy() override { ++deletions; }
    bool onHit() override { return true; }
    int& deletions;
};
} // namespace

TEST (InstrumentClocks, FinishedAndStoppedClocksLeaveInTheSameFrame)
{
    Rig rig;
    std::vector<int> log;
    ScriptedClock a (1, log), b (2, log);
    double step = 1.0;
    a.finishAt = 2;
    // With a step of 1 each clock ticks once per frame, so two frames give the log 1, 2, 1, 2.
    rig.instrument.addClock (&a, 1, 1, &step, 0, false, false, false);
    rig.instrument.addClock (&b, 1, 1, &step, 0, false, false, false);
    rig.render (2);
    EXPECT_EQ (log, (std::vector<int> { 1, 2, 1, 2 }));
    EXPECT_FALSE (a.running);
    // Clock a finished on its second tick and left the list in the same frame, while b stays.
    EXPECT_EQ (rig.instrument.getNumClocks(), 1);

    b.turnOff(); // from elsewhere: leaves at its next visit
    rig.render (1);
    EXPECT_EQ (rig.instrument.getNumClocks(), 0);
}

TEST (InstrumentClocks, TheListStaysValidWhileClocksChangeIt)
{
    Rig rig;
    std::vector<int> log;
    double step = 1.0;
    ScriptedClock first (1, log), second (2, log), third (3, log), added (4, log);

    // The second clock adds a clock (ticked in the same pass) and removes the first one, which
    // comes before it in the list.
    second.onTick = [&] (ScriptedClock& self)
    {
        // Only on the first tick, so the clock is added once and first is removed once.
        if (self.ticks == 1)
        {
            rig.instrument.addClock (&added, 1, 1, &step, 0, false, false, false);
            rig.instrument.removeClock (&first);
        }
    };
    for (auto* c : { &first, &second, &third })
        rig.instrument.addClock (c, 1, 1, &step, 0, false, false, false);

    rig.render (2);
    // In the first frame the added clock 4 is ticked in the same pass after 3; first, removed by
    // 2, is missing from the second frame.
    EXPECT_EQ (log, (std::vector<int> { 1, 2, 3, 4, 2, 3, 4 }));
    EXPECT_FALSE (first.running);

    // A clock that removes itself during its tick is not visited again or touched afterwards.
    log.clear();
    third.onTick = [&] (ScriptedClock&) { rig.instrument.removeClock (&third); };
    rig.render (1);
    EXPECT_EQ (log, (std::vector<int> { 2, 3, 4 }));
    rig.render (1);
    // Clock 3 ticks in the frame where it removes itself and is absent afterwards, while 2 and 4
    // keep ticking.
    EXPECT_EQ (log, (std::vector<int> { 2, 3, 4, 2, 4 }));
    // The clocks live on the stack and are declared after the rig, so they are destroyed before
    // it; reset empties the list first.
    rig.instrument.reset();
}

TEST (InstrumentClocks, ListOwnedClocksAreDeletedOnceEvenWhenListedTwice)
{
    int deletions = 0;
    {
        Rig rig;
        double step = 1.0;
        auto* twice = new DeletionSpy (deletions);
        rig.instrument.addClock (twice, 1, 1, &step, 0, true, true, false);
        // The same pointer is listed twice; the test expects a single deletion when it finishes.
        rig.instrument.addClock (twice, 1, 1, &step, 0, true, true, false);
        rig.render (1); // hits at the start and finishes
        EXPECT_EQ (deletions, 1);
        EXPECT_EQ (rig.instrument.getNumClocks(), 0);

        rig.instrument.addClock (new DeletionSpy (deletions), 10, 1, &step, 0, false, true, false);
        rig.instrument.addClock (new DeletionSpy (deletions), 10, 1, &step, 0, false, true, false);
        rig.instrument.removeClock (nullptr); // not listed: ignored
        // reset deletes the two list-owned clocks, so the count goes from 1 to 3.
        rig.instrument.reset();
        EXPECT_EQ (deletions, 3);

        rig.instrument.addClock (new DeletionSpy (deletions), 10, 1, &step, 0, false, true, false);
    }
    EXPECT_EQ (deletions, 4) << "a list-owned clock still listed goes with the instrument";
}

TEST (InstrumentReset, StopsClocksAndReleasesEveryNote)
{
    Rig rig;
    addGroup (rig.pool, {});
    std::vector<int> log;
    ScriptedClock clock (1, log);
    double step = 1.0;
    // With a rate of 100 this clock does not finish on its own; reset has to stop it.
    rig.instrument.addClock (&clock, 100, 1, &step, 0, false, false, false);
    rig.message (VKCtrlMsgType::NoteOn, 50);
    rig.message (VKCtrlMsgType::NoteOn, 52);

    rig.instrument.reset();
    EXPECT_EQ (rig.instrument.getNumClocks(), 0);
    EXPECT_FALSE (clock.running);
    // reset sends exactly one control message, ReleaseAll, releases the notes rather than cutting
    // them, and clears MIDI output.
    EXPECT_EQ (rig.control.ctrlMessages, (std::vector<int> { VKCtrlMsgType::ReleaseAll }));
    for (auto* v : rig.active())
        EXPECT_TRUE (v->isReleasing());
    EXPECT_TRUE (rig.instrument.getMidiOutput().isEmpty());
    rig.render (400);
    // After 400 frames the releases have ended and no voice is active.
    EXPECT_TRUE (rig.active().empty());
}

TEST (InstrumentRealTime, RenderingAllocatesNothingAfterWarmUp)
{
    Rig rig;
    addGroup (rig.pool, { testGroup, 0, 127, 0, 20000 });
    rig.instrument.setNumPolyphony (16);
    rig.configurator.chunkSizes.clear();
    std::vector<int> log;
    ScriptedClock clock (1, log);
    // 200 blocks of 700 frames tick this clock 140000 times, so the log never grows inside the
    // scope.
    log.reserve (200000);
    double step = 1.0;
    rig.instrument.addClock (&clock, 1, 1, &step, 0, false, false, false);
    rig.control.seen.reserve (10000);

    auto block = [&] (int i)
    {
        rig.instrument.clearMidiEvents();
        rig.instrument.getMidiOutput().clear();
        // Forty keys cycle against 16 voices, so later blocks have to steal voices.
        rig.queue (i % 700, 0x90, 30 + i % 40, 100);          // beyond 16 voices: steals
        rig.queue ((i * 37) % 700, 0x80, 30 + (i + 20) % 40, 0);
        if (i % 7 == 0)
            rig.message (VKCtrlMsgType::StringChoke, 30 + i % 40);
        if (i % 11 == 0)
            rig.message (VKCtrlMsgType::StopAll, 0);
        rig.render (700);
    };

    // Four warm-up blocks before the scope is opened.
    for (int i = 0; i < 4; ++i)
        block (i);

    AllocationCounter::Scope scope;
    for (int i = 4; i < 200; ++i)
        block (i);
    const auto counts = scope.stop();
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.deallocations, 0);
    // Shows that the counted blocks actually produced sound.
    EXPECT_GT (rig.instrument.levelLeft.envelope, 0.0f);
    // The clock lives on the stack, so reset removes it before the test ends.
    rig.instrument.reset();
}

TEST (InstrumentClocks, AClockActsOnVoicesAtTheFrameOfItsTick)
{
    // Voices render in runs between the frames where a clock says it acts; a note a clock
    // starts, and one it stops, must still change the sound at exactly that frame.
    struct NoteClock : VKClock
    {
        NoteClock (Rig& r) : rig (r) {}
        bool onHit() override { return false; }
        bool tick() override
        {
            ++ticks;
            if (ticks == startAt)
                rig.message (VKCtrlMsgType::NoteOn, 64);
            if (ticks == stopAt)
                rig.instrument.getAudioModule().cutAll();
            return false;
        }
        // Announces a voice change one tick before startAt and before stopAt, so voice rendering
        // can split its run at that frame.
        bool actsOnVoicesAtNextTick() const override { return ticks + 1 == startAt || ticks + 1 == stopAt; }

        Rig& rig;
        int ticks = 0, startAt = 300, stopAt = 700;
    };

    for (const bool announced : { true, false })
    {
        SCOPED_TRACE (announced ? "announced" : "not announced");
        Rig rig;
        addGroup (rig.pool, SampleSpec {});
        rig.message (VKCtrlMsgType::NoteOn, 60); // sounding throughout, so that runs are rendered
        NoteClock clock (rig);
        if (! announced)
            clock.startAt = clock.stopAt = -1;
        double one = 1.0;
        rig.instrument.addClock (&clock, 1.0, 1.0, &one, 0.0, false, false, false);
        rig.render (1024);
        rig.instrument.removeClock (&clock);

        // The first tick runs at frame 0: tick n at frame n - 1.
        const float single = rig.left[10];
        EXPECT_GT (single, 0.0f);
        for (int m = 1; m < 1024; ++m)
        {
            // Tick 300 lands at frame 299 and adds a second equal note, doubling the level; tick
            // 700 at frame 699 cuts all voices, leaving silence.
            const float expected = ! announced || m < 299 ? single : m < 699 ? 2.0f * single : 0.0f;
            ASSERT_NEAR (rig.left[(size_t) m], expected, 1.0e-6f) << "frame " << m;
        }
    }
}
