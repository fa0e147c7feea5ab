#include "TabShots.h"

#include "EditorShots.h"

#include "gui/PluginEditor.h"
#include "gui/VKFretBoard.h"
#include "gui/lookandfeel/GrwLookRegistry.h"
#include "gui/tab/VKTab.h"
#include "gui/tab/VKTabLayoutCheck.h"
#include "gui/tab/VKTabPanelV1.h"
#include "gui/tab/VKTabStripLayout.h"
#include "gui/tab/VKTabViewer.h"
#include "gui/widgets/VKComboBoxes.h"
#include "tab/VKTabFileReader.h"
#include "tab/VKTabPlayer.h"
#include "CommandLine.h"
#include "performance/KORParameterIndices.h"

namespace GrwShots
{
TabShotOptions& tabShotOptions()
{
    static TabShotOptions options;
    return options;
}

void loadTabForMeasure (GrwAudioProcessor& processor)
{
    auto* player = processor.getParameters().tabPlayer;
    if (player != nullptr && tabShotOptions().file.isNotEmpty() && player->load (tabShotOptions().file))
        player->checkAndUpdate();
}

juce::Image tabPage (GrwAudioProcessor& processor)
{
    auto& list = processor.getParameters();
    const auto& options = tabShotOptions();
    auto* player = list.tabPlayer;
    if (player == nullptr || (options.file.isNotEmpty() && ! player->load (options.file)))
        return {};
    if (options.track >= 0)
        processor.setParameterFromGUI (tabTrackParameter, (float) options.track, nullptr);
    // The audio side takes the song and the track at its next block.
    player->checkAndUpdate();

    list.currentPage = "tab";
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setVisible (true);
    auto* window = dynamic_cast<GrwAudioProcessorEditor*> (editor.get());
    if (window != nullptr && window->tabPanel != nullptr)
    {
        auto& page = *window->tabPanel;
        // Without a file the page shows its state before any song: play and convert disabled.
        if (options.file.isNotEmpty())
            page.songLoaded();
        const auto beat = juce::StringArray::fromTokens (options.beat, ":", {});
        if (beat.size() == 2)
        {
            auto* tab = page.viewer->tab;
            tab->setCurrentBeat (beat[0].getIntValue(), beat[1].getIntValue());
            page.viewer->showTempo();
            // Centred on the beat, at the height the page gives the strip (a strip taller than the
            // view opens at its foot).
            auto& viewport = *page.viewer->viewport;
            const int x = tab->getCurrentBeatX();
            viewport.setViewPosition (juce::jmax (0, x - viewport.getViewWidth() / 2), viewport.getViewPositionY());
        }
    }
    pump (80);
    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    processor.editorBeingDeleted (editor.get());
    list.currentPage = "main";
    return image;
}

juce::Image tabPagePlaying (GrwAudioProcessor& processor)
{
    auto& list = processor.getParameters();
    const auto& options = tabShotOptions();
    // Without a file there is nothing to play: the page as it stands (the GUI tests take this).
    if (options.file.isEmpty())
        return tabPage (processor);
    auto* player = list.tabPlayer;
    if (player == nullptr || ! player->load (options.file))
        return {};
    if (options.track >= 0)
        processor.setParameterFromGUI (tabTrackParameter, (float) options.track, nullptr);
    player->checkAndUpdate();

    RealtimeAudio audio (processor);
    audio.startThread();
    audio.prepared.wait (5000);

    list.currentPage = "tab";
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setVisible (true);
    auto* window = dynamic_cast<GrwAudioProcessorEditor*> (editor.get());
    if (window != nullptr && window->tabPanel != nullptr)
    {
        window->tabPanel->songLoaded();
        pump (200);
        // Pressed as a user would: the toggle sends the start to the audio side.
        window->tabPanel->playButton->triggerClick();
    }
    pump (juce::jmax (500, options.playMilliseconds));
    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    audio.stopThread (2000);
    processor.editorBeingDeleted (editor.get());
    list.currentPage = "main";
    return image;
}

int checkTabLayout (const VKTabSong& song, int track)
{
    // The embedded faces stand in for the family names, as in the editor.
    GrwLookRegistry::get();
    const int tracks = (int) song.tracks.size();
    int marks = 0, collisions = 0;
    for (int t = track >= 0 ? track : 0; t < (track >= 0 ? track + 1 : tracks); ++t)
    {
        // Only what the tab page shows: it refuses the other tracks, so they are named with the
        // reason, not checked.
        if (const auto why = VKTabPlayer::whyNotPlayable (song.tracks[(size_t) t]); why.isNotEmpty())
        {
            std::printf ("track %d: skipped, %s\n", t, why.toRawUTF8());
            continue;
        }
        const auto strip = VKTabStripLayout::laidOut (song.tracks[(size_t) t], false);
        const auto checked = VKTabLayoutCheck::checkStrip (strip);
        marks += checked.marks;
        collisions += (int) checked.problems.size();
        for (const auto& problem : checked.problems)
            std::printf ("%s\n", VKTabLayoutCheck::describe (problem, t).toRawUTF8());
        // A strip taller than the page's view is told, not failed: its top row scrolls.
        if (const auto why = VKTab::whyTaller (strip, VKTabViewer::stripViewHeight()); why.isNotEmpty())
            std::printf ("track %d: %s\n", t, why.toRawUTF8());
    }
    std::printf ("checked %d marks, %d collisions\n", marks, collisions);
    std::fflush (stdout);
    return collisions > 0 ? GrwTool::exitFailure : GrwTool::exitOk;
}

juce::Image fretboardMarkers (GrwAudioProcessor& processor)
{
    auto& list = processor.getParameters();
    processor.setParameterFromGUI (capoParameter, 3.0f, nullptr);
    list.handPosition = 6;
    list.articulationCode = 152;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setVisible (true);
    // One note per marker kind: (group code, second code, string, fret).
    const int notes[][4] = { { 130, 130, 0, 5 }, { 64, 64, 1, 7 }, { 37, 37, 2, 6 }, { 19, 19, 3, 8 },
                             { 97, 97, 4, 9 }, { 107, 107, 5, 10 }, { 121, 121, 6, 12 }, { 86, 86, 7, 14 },
                             { 1, 1, 8, 5 }, { 46, 46, 0, 15 }, { 139, 139, 2, 17 }, { 28, 28, 4, 19 },
                             { 29, 30, 6, 24 } };
    auto& controller = processor.getController();
    for (const auto& n : notes)
    {
        VKCtrlMsg msg;
        msg.type = VKCtrlMsgType::NoteOn;
        msg.ext.sampleGroup = n[0];
        msg.ext.spareInt1 = n[1];
        msg.ext.playedString = n[2];
        msg.ext.string = n[2];
        msg.ext.playedFret = n[3];
        msg.ext.midiOutNote = true;
        msg.ext.note = 40 + n[3];
        controller.notifyUiNoteUpdate (msg);
    }
    controller.raiseDirtyFlag (14);
    pump (300);
    auto image = editor->createComponentSnapshot ({ 0, 100, editor->getWidth(), 200 }, true, 1.0f);
    processor.editorBeingDeleted (editor.get());
    return image;
}
} // namespace GrwShots
