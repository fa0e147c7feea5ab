/*
 * Drains the audio-side queues and, on the message thread, the note queue and dirty flags.
 * processProcUpdate runs per audio block: queued GUI MIDI events reach the control module and
 * voices first, then queued control messages go to notes, riff and tab handling. processGuiUpdate
 * applies deferred parameter work, keeps the held-note list in step with played notes, and only
 * with an open editor turns raised flags into view calls. Both sides share the queues under
 * audioLock and guiLock and the dirty-flag array.
 */
#include "plugin/KRLocalPluginController.h"

#include "plugin/KRControllerView.h"
#include "plugin/PluginProcessor.h"
#include "performance/KORParameterIndices.h"

KRLocalPluginController::KRLocalPluginController (GrwAudioProcessor& p)
    : VKPluginController (&p), owner (p)
{
    // One atomic flag per index 0 to 24, all cleared, so the audio thread can raise flags without
    // a lock.
    guiDirtyFlags = std::make_unique<std::atomic<bool>[]> ((size_t) numDirtyFlags);
    for (int i = 0; i < numDirtyFlags; ++i)
        guiDirtyFlags[i].store (false);
    // Set after the array exists; testAndClearDirtyFlag bounds every index by it.
    numGuiDirtyFlags = numDirtyFlags;
}

KRLocalPluginController::~KRLocalPluginController()
{
    // The pass is ours: it must be over before this object is.
    stopGuiUpdates();
}

bool KRLocalPluginController::testAndClearDirtyFlag (int flag)
{
    // Out-of-range indices read as not raised rather than touching memory outside the array.
    if (flag < 0 || flag >= numGuiDirtyFlags)
        return false;
    // Reading and clearing in one exchange means a flag raised between a separate read and clear
    // cannot be lost.
    return guiDirtyFlags[flag].exchange (false, std::memory_order_relaxed);
}

void KRLocalPluginController::processProcUpdate()
{
    // Counts passes, including those that find both queues empty.
    drains.fetch_add (1, std::memory_order_relaxed);
    auto& instrument = owner.getInstrument();
    auto& controlModule = owner.getControlModule();

    // GUI MIDI events first, each handled whole under the audio-side lock.
    while (! midiEvents.isEmpty())
    {
        const juce::ScopedLock sl (audioLock);
        VKMidiEvent event;
        // The event is only peeked here and popped after it is handled, so it leaves the queue
        // only once fully applied.
        if (! midiEvents.front (event))
            break;
        VKCtrlMsg msg;
        controlModule.processMidi (event, msg);
        instrument.convertMessageToMidi (msg);
        instrument.getAudioModule().configVoices (msg);
        midiEvents.pop (event);
    }

    // Then the control messages, in the order they were queued.
    while (! audioMessages.isEmpty())
    {
        VKCtrlMsg msg;
        {
            // The lock covers only the pop; the message is handled after the lock is released.
            const juce::ScopedLock sl (audioLock);
            if (! audioMessages.pop (msg))
                break;
        }
        handleAudioMessage (msg);
    }
}

void KRLocalPluginController::handleAudioMessage (VKCtrlMsg& msg)
{
    switch (msg.type)
    {
        case VKCtrlMsgType::NoteOn:
        case VKCtrlMsgType::NoteOff:
        case VKCtrlMsgType::StringChoke:
        case VKCtrlMsgType::ReleaseAll:
        case VKCtrlMsgType::StopAll:
            // Messages already seen by the control module skip it and go straight to MIDI
            // conversion and the voices.
            if (! msg.skipControlModule)
                owner.getControlModule().processCtrlMsg (msg);
            owner.getInstrument().convertMessageToMidi (msg);
            owner.getInstrument().getAudioModule().configVoices (msg);
            break;

        case VKCtrlMsgType::RiffPlayOn:
        case VKCtrlMsgType::RiffPlayOff:
            owner.setParameterFromAudio (riffPlayParameter, msg.type == VKCtrlMsgType::RiffPlayOn ? 1.0f : 0.0f);
            break;

        default:
            // Relies on the tab message types lying contiguously from TabPlayOn to TabLastBar in
            // the enum.
            if (msg.type >= VKCtrlMsgType::TabPlayOn && msg.type <= VKCtrlMsgType::TabLastBar)
                handleTabNavigation (msg);
            break;
    }
}

void KRLocalPluginController::handleTabNavigation (const VKCtrlMsg& msg)
{
    auto& player = owner.getControlModule().getTabPlayer();
    // Without a song, every tab message, play on and off included, is ignored.
    if (! player.hasSong())
        return;

    // Moves count from the measure about to play after a jump, otherwise from the one last played.
    const int n = player.getReferenceMeasure();
    const int bars = player.getNumBars();

    switch (msg.type)
    {
        case VKCtrlMsgType::TabPlayOn:  owner.setParameterFromAudio (tabPlayParameter, 1.0f); break;
        case VKCtrlMsgType::TabPlayOff: owner.setParameterFromAudio (tabPlayParameter, 0.0f); break;
        case VKCtrlMsgType::TabJump:    player.jumpToBeat (msg.ext.tabBar, msg.ext.tabBeat); break;
        case VKCtrlMsgType::TabFirstBar: player.jumpToBeat (0, 0); break;
        case VKCtrlMsgType::TabPrevMarker:
            // With reference measure 3 and markers on bars 1 and 5, this jumps to bar 1; with no
            // earlier marker nothing moves.
            for (int i = n - 1; i >= 0; --i)
                if (player.barHasMarker (i))
                {
                    player.jumpToBeat (i, 0);
                    break;
                }
            break;
        case VKCtrlMsgType::TabPrevBar:
            if (n > 0)
                player.jumpToBeat (n - 1, 0);
            break;
        case VKCtrlMsgType::TabNextBar:
            // With 8 bars, reference measure 7 stays put: there is no bar after the last.
            if (n < bars - 1)
                player.jumpToBeat (n + 1, 0);
            break;
        case VKCtrlMsgType::TabNextMarker:
            // Same example: NextMarker from measure 3 jumps to bar 5.
            for (int i = n + 1; i < bars; ++i)
                if (player.barHasMarker (i))
                {
                    player.jumpToBeat (i, 0);
                    break;
                }
            break;
        case VKCtrlMsgType::TabLastBar: player.jumpToBeat (bars - 1, 0); break;
        default: break;
    }
}

void KRLocalPluginController::processGuiUpdate()
{
    // Engine work that automation on the audio thread left behind.
    owner.getParameters().applyDeferredWork();

    // Played notes become the held-note list, with or without an editor.
    for (;;)
    {
        VKCtrlMsg msg;
        {
            const juce::ScopedLock sl (guiLock);
            if (! guiMessages.pop (msg))
                break;
        }
        switch (msg.type)
        {
            case VKCtrlMsgType::NoteOn:
                // A copy of the note's extra data is kept, so the list outlives the message.
                heldNotes.push_back (msg.ext);
                break;
            case VKCtrlMsgType::NoteOff:
            case VKCtrlMsgType::StringChoke:
                // Removes every held entry with the same string, fret and pitch offset, duplicates
                // included.
                heldNotes.remove_if ([&msg] (const VKCtrlExt& held)
                {
                    return held.playedString == msg.ext.playedString && held.playedFret == msg.ext.playedFret
                           && held.pitchOffset == msg.ext.pitchOffset;
                });
                break;
            case VKCtrlMsgType::ReleaseAll:
            case VKCtrlMsgType::StopAll:
                heldNotes.clear();
                break;
            default:
                break;
        }
    }

    // Flags wait for an editor.
    auto* view = dynamic_cast<KRControllerView*> (owner.getActiveEditor());
    // Without an editor the flags stay raised and are applied once one opens; held notes are still
    // tracked above.
    if (view == nullptr)
        return;

    applyDirtyFlags (*view);
    owner.getParameters().refreshBoundControls();
    view->guiPassEnded();
}

void KRLocalPluginController::applyDirtyFlags (KRControllerView& view)
{
    auto& params = owner.getParameters();

    // The tempo is truncated to whole beats: 120.7 bpm is shown as 120.
    if (testAndClearDirtyFlag (0))  view.tempoChanged ((double) (int) params.bpm);
    if (testAndClearDirtyFlag (1))  view.keyboardSkinChanged (params.keyboardSkin);
    if (testAndClearDirtyFlag (14)) view.heldNotesChanged (heldNotes);
    if (testAndClearDirtyFlag (16)) view.fretboardChanged();
    // Flags 15 and 18 both raised in one pass call keyboardStateChanged twice, first with a
    // fretboard repaint, then without.
    if (testAndClearDirtyFlag (15)) view.keyboardStateChanged (true);
    if (testAndClearDirtyFlag (17)) view.strummerPositionChanged (params.strummerPosition);
    if (testAndClearDirtyFlag (18)) view.keyboardStateChanged (false);
    if (testAndClearDirtyFlag (6))  view.riffPlaybackMoved();
    if (testAndClearDirtyFlag (7))  view.riffChanged();
    if (testAndClearDirtyFlag (24)) view.riffDisplayChanged();
    if (testAndClearDirtyFlag (10)) view.tabBeatChanged();
    if (testAndClearDirtyFlag (11)) view.tabSongLoaded();
    if (testAndClearDirtyFlag (20)) view.closeSampleEditor();
    if (testAndClearDirtyFlag (12)) view.alwaysOnTopChanged (params.alwaysOnTop);
    if (testAndClearDirtyFlag (13)) view.tooltipsChanged (! params.tooltipsDisabled);
}
