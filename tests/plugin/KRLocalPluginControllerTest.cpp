/*
 * Tests the processor's controller. Messages queued with addAudioMessage or addMidiEvent take
 * effect only when a block renders. GUI note updates take effect on processGuiUpdate, and dirty
 * flags are cleared only once an editor exists. Each fixture builds a headless processor at 48 kHz
 * with 256-frame blocks and MIDI output switched on, so notes the engine plays come back in the
 * block's MidiBuffer. A separate test checks the bounded queue's capacity and FIFO order on their
 * own.
 */
#include "plugin/Headless.h"
#include "plugin/KRControllerView.h"
#include "base/LocalAppInfo.h"

#include <gtest/gtest.h>

namespace
{
struct ControllerFixture : ::testing::Test
{
    void SetUp() override
    {
        processor = GrwHeadless::createProcessor (48000.0, 256);
        // With MIDI output off, renderBlock would hand back no played notes, so the order and
        // emptiness checks below would prove nothing.
        processor->getParameters().midiOutEnabled = true;
    }

    // Renders one stereo 256-frame block with no incoming MIDI and returns what the processor
    // wrote back into the buffer.
    juce::MidiBuffer renderBlock()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        return midi;
    }

    // Sets the string and played string to one value, and the fret and played fret to another, so
    // a later message naming the same string and fret refers to the same note; the note number is
    // passed separately, e.g. 40 + fret in the held-note test.
    static VKCtrlMsg noteMessage (int type, int note, int playedString, int playedFret)
    {
        VKCtrlMsg msg;
        msg.type = type;
        msg.ext.note = note;
        msg.ext.velocity = 90;
        msg.ext.sampleGroup = 1;
        msg.ext.string = msg.ext.playedString = playedString;
        msg.ext.fret = msg.ext.playedFret = playedFret;
        msg.ext.midiOutNote = true;
        msg.skipControlModule = true;
        return msg;
    }

    std::unique_ptr<GrwAudioProcessor> processor;
};
} // namespace

TEST_F (ControllerFixture, GuiMidiEventsDrainBeforeControlMessages)
{
    auto& controller = processor->getController();
    // The played note is queued before the key switch, yet note 40 is expected first, so the MIDI
    // event queue drains ahead of the control messages.
    ASSERT_TRUE (controller.addAudioMessage (noteMessage (VKCtrlMsgType::NoteOn, 64, 2, 5)));
    VKMidiEvent keySwitch;
    keySwitch.byteCount = 3;
    keySwitch.status = 0x90;
    keySwitch.data1 = 40;
    keySwitch.data2 = 30;
    ASSERT_TRUE (controller.addMidiEvent (keySwitch));

    // The drain runs at the start of a block, before its notes: its MIDI goes out with it.
    const auto midi = renderBlock();
    std::vector<int> notes;
    for (const auto m : midi)
        if (m.getMessage().isNoteOn())
            notes.push_back (m.getMessage().getNoteNumber());
    // Exactly two note-ons are expected: the key switch (status 0x90, note 40) and the played note
    // 64.
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0], 40);
    EXPECT_EQ (notes[1], 64);
}

TEST_F (ControllerFixture, RiffAndTabMessagesSetTheirParameters)
{
    auto& controller = processor->getController();
    auto& params = processor->getParameters();
    auto& player = processor->getControlModule().getTabPlayer();

    VKCtrlMsg riffOn;
    riffOn.type = VKCtrlMsgType::RiffPlayOn;
    controller.addAudioMessage (riffOn);
    renderBlock();
    EXPECT_EQ (params.getParameter (313), 1.0f);

    // Without a song the tablature messages are dropped.
    ASSERT_FALSE (player.hasSong());
    VKCtrlMsg tabOn;
    tabOn.type = VKCtrlMsgType::TabPlayOn;
    controller.addAudioMessage (tabOn);
    renderBlock();
    EXPECT_EQ (params.getParameter (314), 0.0f);

    // Kind 2 is never acted on by the controller.
    VKCtrlMsg held = noteMessage (VKCtrlMsgType::NoteOffHeld, 50, 0, 0);
    controller.addAudioMessage (held);
    const auto midi = renderBlock();
    // With MIDI output on, an empty buffer shows that the held-off message produced no note of any
    // kind.
    EXPECT_TRUE (midi.isEmpty());
}

TEST_F (ControllerFixture, TabNavigationStopsAtTheEdges)
{
    auto& controller = processor->getController();
    auto& player = processor->getControlModule().getTabPlayer();

    // Six one-beat measures, markers on the second, fourth (a section without a name) and fifth.
    auto song = std::make_unique<VKTabSong>();
    song->tracks.emplace_back();
    auto& track = song->tracks.back();
    track.strings.resize (6);
    for (const char* marker : { "", "tIntro", "", "t", "tSolo", "" })
    {
        song->measureHeaders.emplace_back();
        song->measureHeaders.back().markerName = marker;
        track.measures.emplace_back();
        track.measures.back().header = song->measureHeaders.back();
        track.measures.back().beats.emplace_back();
        track.measures.back().beats.back().voices[0].filled = true;
    }
    // The render lets a block take up the installed song before any navigation message arrives.
    ASSERT_TRUE (player.install (std::move (song), "/tabs/Nav.gp5"));
    renderBlock();

    // Only TabJump reads bar and beat; -1 marks them unused for the other kinds.
    struct Step { int type; int bar, beat; int expectedBar; };
    const Step steps[] = {
        { VKCtrlMsgType::TabPrevBar, -1, -1, 0 },    // already at the first bar
        { VKCtrlMsgType::TabPrevMarker, -1, -1, 0 }, // no earlier marker
        { VKCtrlMsgType::TabNextMarker, -1, -1, 1 },
        { VKCtrlMsgType::TabNextMarker, -1, -1, 3 },
        { VKCtrlMsgType::TabNextMarker, -1, -1, 4 },
        { VKCtrlMsgType::TabNextMarker, -1, -1, 4 }, // no later marker
        { VKCtrlMsgType::TabNextBar, -1, -1, 5 },
        { VKCtrlMsgType::TabNextBar, -1, -1, 5 },    // the last bar
        { VKCtrlMsgType::TabPrevMarker, -1, -1, 4 },
        { VKCtrlMsgType::TabPrevMarker, -1, -1, 3 },
        { VKCtrlMsgType::TabFirstBar, -1, -1, 0 },
        { VKCtrlMsgType::TabLastBar, -1, -1, 5 },
        { VKCtrlMsgType::TabJump, 2, 0, 2 },
        { VKCtrlMsgType::TabJump, 9, 0, 2 },         // outside the song: nothing moves
        { VKCtrlMsgType::TabPrevBar, -1, -1, 1 },
    };
    // Each step starts from the bar the previous one left. For example, after the refused jump to
    // bar 9 the player is still on bar 2, so the final TabPrevBar lands on bar 1.
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        VKCtrlMsg msg;
        msg.type = steps[i].type;
        msg.ext.tabBar = steps[i].bar;
        msg.ext.tabBeat = steps[i].beat;
        controller.addAudioMessage (msg);
        renderBlock();
        EXPECT_EQ (player.getCurrentBar(), steps[i].expectedBar) << "step " << i;
    }
}

TEST_F (ControllerFixture, HeldNotesFollowThePlayedNotes)
{
    auto& controller = processor->getController();
    // The update applies on processGuiUpdate, with no block rendered.
    const auto send = [&] (int type, int string, int fret)
    {
        controller.notifyUiNoteUpdate (noteMessage (type, 40 + fret, string, fret));
        controller.processGuiUpdate();
    };

    send (VKCtrlMsgType::NoteOn, 0, 3);
    send (VKCtrlMsgType::NoteOn, 1, 5);
    EXPECT_EQ (controller.getHeldNotes().size(), 2u);
    // A release must match both string and fret: fret 7 on string 1 misses the held fret 5.
    send (VKCtrlMsgType::NoteOff, 1, 7); // another fret: the held note stays
    EXPECT_EQ (controller.getHeldNotes().size(), 2u);
    // The choke removes string 1's fret-5 note and leaves string 0's fret-3 note held.
    send (VKCtrlMsgType::StringChoke, 1, 5);
    EXPECT_EQ (controller.getHeldNotes().size(), 1u);
    send (VKCtrlMsgType::NoteOffHeld, 0, 3); // kind 2 is not a release for the GUI
    EXPECT_EQ (controller.getHeldNotes().size(), 1u);
    send (VKCtrlMsgType::StopAll, 0, 0);
    EXPECT_TRUE (controller.getHeldNotes().empty());
}

TEST_F (ControllerFixture, FlagsWaitForAnEditor)
{
    auto& controller = processor->getController();
    // Flag 0 is the tempo flag, which is raised below once an editor exists.
    processor->updateBpm (133.0, 4); // no editor: no tempo flag
    EXPECT_FALSE (controller.isDirtyFlagRaised (0));

    controller.raiseDirtyFlag (16);
    controller.raiseDirtyFlag (11);
    // Without an editor, processGuiUpdate leaves flags 16 and 11 raised rather than clearing them.
    controller.raiseDirtyFlag (30); // out of range: ignored
    controller.processGuiUpdate();
    EXPECT_TRUE (controller.isDirtyFlagRaised (16));
    EXPECT_TRUE (controller.isDirtyFlagRaised (11));

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<KRControllerView*> (editor.get()), nullptr);
    // Now that the editor exists, the same call clears both flags.
    controller.processGuiUpdate();
    EXPECT_FALSE (controller.isDirtyFlagRaised (16));
    EXPECT_FALSE (controller.isDirtyFlagRaised (11));

    processor->updateBpm (140.0, 4);
    EXPECT_TRUE (controller.isDirtyFlagRaised (0));
    // The processor is told the editor is going before the unique_ptr deletes it at scope end.
    processor->editorBeingDeleted (editor.get());
}

TEST (ControllerQueues, BoundedQueueTurnsAwayWhenFull)
{
    // Capacity 3: a fourth push is refused rather than overwriting the oldest entry.
    VKBoundedQueue<int> queue (3);
    EXPECT_TRUE (queue.push (1));
    EXPECT_TRUE (queue.push (2));
    EXPECT_TRUE (queue.push (3));
    EXPECT_FALSE (queue.push (4));
    int v = 0;
    EXPECT_TRUE (queue.front (v));
    EXPECT_EQ (v, 1);
    EXPECT_TRUE (queue.pop (v));
    EXPECT_EQ (v, 1);
    // One pop frees exactly one slot, and the order stays 2, 3, 5.
    EXPECT_TRUE (queue.push (5));
    for (int expected : { 2, 3, 5 })
    {
        ASSERT_TRUE (queue.pop (v));
        EXPECT_EQ (v, expected);
    }
    EXPECT_FALSE (queue.pop (v));
}
