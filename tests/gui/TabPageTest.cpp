#include "EditorTestSupport.h"
#include "GuiTestSupport.h"

#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "gui/PluginEditor.h"
#include "gui/VKFretBoard.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/tab/VKTab.h"
#include "gui/tab/VKTabInk.h"
#include "gui/tab/VKTabPanelV1.h"
#include "gui/tab/VKTabPainter.h"
#include "gui/tab/VKTabStaffDrawing.h"
#include "gui/tab/VKTabViewer.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/widgets/VKString.h"
#include "support/GuitarProCollection.h"
#include "tab/VKTabFileReader.h"
#include "tab/VKTabPlayer.h"

#include "ChartSongs.h"
#include "DenseSongs.h"
#include "SampleSongs.h"

#include <BinaryDataCommon.h>

#include <gtest/gtest.h>

namespace TabPageTests
{
// The Guitar Pro collection beside the project, when it is there (GRW_FIXTURES_DIR).
const juce::File fixtures = GuitarProCollection::folder();

// The project's own sample songs in a temporary folder, for the tests that load files.
struct SampleSongsOnDisk
{
    SampleSongsOnDisk()
    {
        folder.createDirectory();
        for (const auto& f : GrwTabWriter::sampleFiles())
            folder.getChildFile (f.name).replaceWithData (f.bytes.data(), f.bytes.size());
    }
    ~SampleSongsOnDisk() { folder.deleteRecursively(); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }

    const juce::File folder = juce::File::createTempFile ("grw-songs");
};

VKTabTrack guitarTrack (int measures, bool percussion = false)
{
    VKTabTrack t;
    t.percussion = percussion;
    for (int s = 1; s <= 6; ++s)
        t.strings.push_back ({ s, 40 + 5 * s });
    int x = 3;
    for (int i = 0; i < measures; ++i)
    {
        VKTabMeasure m;
        m.layoutX = x;
        m.header.number = i + 1;
        for (int b = 0; b < 4; ++b)
        {
            VKTabBeat beat;
            beat.layoutX = x + 20 + 22 * b;
            beat.voices[0].duration.value = 4;
            beat.voices[0].filled = true;
            VKTabNote n;
            n.string = 1 + b;
            n.value = b;
            beat.voices[0].notes.push_back (n);
            m.beats.push_back (beat);
        }
        t.measures.push_back (m);
        x += 120;
    }
    t.layoutWidth = x + 11;
    return t;
}

// A guitar track whose second measure holds triplets and, on its second beat, a vibrato, a label,
// a chord name and a text: their marks stack over the strip's usual top, making it taller.
VKTabTrack liftedTrack (int measures)
{
    auto track = guitarTrack (measures);
    auto& beat = track.measures[1].beats[1];
    beat.hasVibrato = beat.hasPalmMute = true;
    beat.effect.chord.name = " Am7";
    beat.text = " slow";
    track.measures[1].tupletGroups.push_back ({ 0, 2 });
    for (int b = 0; b < 3; ++b)
        track.measures[1].beats[(size_t) b].voices[0].duration.tupletEnters = 3;
    return track;
}

struct TabPage : GuiTest::SharedProcessorSuite
{
    void SetUp() override
    {
        auto& list = processor->getParameters();
        player = list.tabPlayer;
        services = std::make_unique<GuiTest::RecordingServices> (*processor);
        makePage();
        VKProperty::setKey ("info", LocalAppInfo::getInstance().getAppName(), "TabPath", "KeyNotFound");
    }

    void makePage()
    {
        page.reset();
        page = std::make_unique<VKTabPanelV1> (juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_617,
                                                                                BinaryDataCommon::temp_binary_data_617Size),
                                               *player, services.get(), &processor->getParameters(),
                                               &processor->getController(), nullptr);
        page->post = [this] (const VKCtrlMsg& m) { sent.push_back (m); };
        page->viewer->tab->post = page->post;
        page->showFailure = [this] (const juce::String& title, const juce::String&) { failures.add (title); };
        page->chooseFile = [this] (const juce::File& folder) {
            startFolders.add (folder.getFullPathName());
            return chosen;
        };
    }

    void TearDown() override
    {
        page.reset();
        if (player->isPlaying())
            player->turnOff();
    }

    // Installs a song of this one track and shows it on the page.
    void show (VKTabTrack track)
    {
        auto song = std::make_unique<VKTabSong>();
        song->tracks.push_back (std::move (track));
        install (std::move (song));
        page->songLoaded();
    }

    // Installs a song made in code as a load would, and lets the audio side take it.
    void install (std::unique_ptr<VKTabSong> song)
    {
        ASSERT_TRUE (player->install (std::move (song), "/tabs/Built.gp5"));
        player->checkAndUpdate();
    }

    std::vector<int> sentTypes() const
    {
        std::vector<int> t;
        for (const auto& m : sent)
            t.push_back (m.type);
        return t;
    }

    SampleSongsOnDisk samples;
    VKTabPlayer* player = nullptr;
    std::unique_ptr<GuiTest::RecordingServices> services;
    std::unique_ptr<VKTabPanelV1> page;
    std::vector<VKCtrlMsg> sent;
    juce::StringArray failures, startFolders;
    juce::String chosen;
};

TEST_F (TabPage, ToolbarCommandsAndEnableRules)
{
    // The shared processor may hold a song from another test: this page starts from the one it has.
    page->resized();
    EXPECT_EQ (page->loadButton->getBounds(), juce::Rectangle<int> (444, page->getHeight() - 35, 26, 26));
    EXPECT_EQ (page->convertButton->getX(), 876);
    EXPECT_EQ (page->viewer->getBounds(), juce::Rectangle<int> (97, 63, 1050, 201));

    auto song = std::make_unique<VKTabSong>();
    song->tempo = 120;
    song->title = juce::String::fromUTF8 (" Caf\xc3\xa9");
    song->tracks.push_back (guitarTrack (3));
    song->tracks.push_back (guitarTrack (3, true));
    song->tracks.push_back (guitarTrack (3));
    song->tracks[0].capo = 3;
    install (std::move (song));
    processor->setParameterFromGUI (316, 0.0f, nullptr);
    page->songLoaded();

    EXPECT_TRUE (page->playButton->isEnabled());
    EXPECT_TRUE (page->convertButton->isEnabled());
    ASSERT_EQ (page->trackBox->getNumItems(), 3);
    EXPECT_EQ (page->trackBox->getItemText (1), "2");
    EXPECT_FALSE (page->trackBox->isItemEnabled (2));
    EXPECT_TRUE (page->trackBox->isItemEnabled (3));
    EXPECT_EQ (page->trackBox->getText(), "Track 1");
    // Lines: the non-ASCII title and the missing author are empty; tempo and capo as numbers.
    EXPECT_EQ (page->viewer->titleLine->getText(), "");
    EXPECT_EQ (page->viewer->authorLine->getText(), "");
    EXPECT_EQ (page->viewer->tempoLine->getText(), "Tempo = 120");
    EXPECT_EQ (page->viewer->capoLine->getText(), "Capo = 3");

    // One message per position button; play sends 18 and 19 and writes no parameter 314.
    FXClickButton* positions[] = { page->firstButton.get(), page->previousMarkerButton.get(), page->previousButton.get(),
                                   page->nextButton.get(), page->nextMarkerButton.get(), page->lastButton.get() };
    for (auto* b : positions)
        page->buttonClicked (b);
    page->playButton->setToggleState (true, juce::dontSendNotification);
    page->buttonClicked (page->playButton.get());
    page->playButton->setToggleState (false, juce::dontSendNotification);
    page->buttonClicked (page->playButton.get());
    GuiTest::deliverPosted();
    EXPECT_EQ (sentTypes(), (std::vector<int> { 21, 22, 23, 24, 25, 26, 18, 19 }));
    for (const auto& w : services->writes)
        EXPECT_NE (w.first, 314);

    // Host following disables sync; the toggles write 1.0 and 0.0.
    page->hostButton->setToggleState (true, juce::dontSendNotification);
    page->buttonClicked (page->hostButton.get());
    EXPECT_FALSE (page->syncButton->isEnabled());
    page->hostButton->setToggleState (false, juce::dontSendNotification);
    page->buttonClicked (page->hostButton.get());
    EXPECT_TRUE (page->syncButton->isEnabled());
    ASSERT_GE (services->writes.size(), 2u);
    EXPECT_EQ (services->writes[services->writes.size() - 2], std::make_pair (315, 1.0f));
    EXPECT_EQ (services->writes.back(), std::make_pair (315, 0.0f));

    // While the song runs, load, reload and the chooser are off. Pressing play turns them off at
    // once, before the audio side has started the player's clock; pressing it again (or the
    // play parameter dropping to 0) brings them back.
    const auto enabled = [&] {
        return std::vector<bool> { page->loadButton->isEnabled(), page->reloadButton->isEnabled(), page->trackBox->isEnabled() };
    };
    const std::vector<bool> off { false, false, false }, on { true, true, true };
    page->playButton->setToggleState (true, juce::dontSendNotification);
    page->buttonClicked (page->playButton.get());
    EXPECT_FALSE (player->isPlaying());
    EXPECT_EQ (enabled(), off);
    page->playButton->setToggleState (false, juce::dontSendNotification);
    page->changeListenerCallback (page->playButton.get());
    EXPECT_EQ (enabled(), on);

    // A clock that runs with the toggle off (a stop on its way, the host's transport driving the
    // song) keeps them off until it has stopped, without a further message.
    double increment = 0.0;
    player->turnOn (1.0, 1.0, &increment, 0.0, false, false, false);
    page->changeListenerCallback (page->playButton.get());
    EXPECT_EQ (enabled(), off);
    EXPECT_FALSE (page->viewer->isInterestedInFileDrag ({ samples.file ("Sample.gp5").getFullPathName() }));
    player->turnOff();
    GuiTest::pumpUntil ([&] { return enabled() == on; });

    // The track chooser's third item selects track 2, the strip follows it.
    page->trackBox->setSelectedId (3, juce::dontSendNotification);
    page->comboBoxChanged (page->trackBox.get());
    EXPECT_EQ (services->writes.back(), std::make_pair (316, 2.0f));
    EXPECT_EQ (page->trackBox->getText(), "Track 3");
}

TEST_F (TabPage, LoadRemembersTheFolderAndReportsFailures)
{
    // No remembered folder: the chooser opens on the default tab folder.
    chosen = {};
    page->buttonClicked (page->loadButton.get());
    ASSERT_EQ (startFolders.size(), 1);
    EXPECT_EQ (startFolders[0], juce::File (LocalAppInfo::getInstance().getTabPath()).getFullPathName());

    chosen = samples.file ("Sample.gp5").getFullPathName();
    page->buttonClicked (page->loadButton.get());
    EXPECT_EQ (processor->getParameters().tabPath, chosen);
    EXPECT_EQ (VKProperty::readKey ("info", LocalAppInfo::getInstance().getAppName(), "TabPath").toString(), samples.folder.getFullPathName());
    EXPECT_TRUE (page->playButton->isEnabled());
    page->buttonClicked (page->loadButton.get());
    EXPECT_EQ (startFolders[2], samples.folder.getFullPathName());

    // A file the player refuses: the box, and the song stays.
    const auto before = player->getSong();
    const auto bad = juce::File::createTempFile (".gp5");
    bad.replaceWithText ("not a tab");
    chosen = bad.getFullPathName();
    page->buttonClicked (page->loadButton.get());
    EXPECT_EQ (failures, juce::StringArray ("Open Tab Failed"));
    EXPECT_EQ (player->getSong(), before);
    bad.deleteFile();
}

TEST_F (TabPage, TheTempoLineShowsTheTempoThatPlaysAtTheBeat)
{
    // A song at 165 whose second measure changes to 120 in a mix table: the line follows the
    // beat being played.
    auto song = std::make_unique<VKTabSong>();
    song->tempo = 165;
    song->tracks.push_back (guitarTrack (3));
    int tick = 960;
    for (auto& m : song->tracks[0].measures)
    {
        m.header.start = tick;
        for (auto& b : m.beats)
        {
            b.start = tick;
            tick += 960;
        }
    }
    song->tracks[0].measures[1].beats[0].mixTableChange.tempo = 120;
    install (std::move (song));
    processor->setParameterFromGUI (316, 0.0f, nullptr);
    page->songLoaded();
    EXPECT_EQ (page->viewer->tempoLine->getText(), "Tempo = 165");

    struct Step { int measure, beat; const char* line; };
    for (const auto& step : { Step { 1, 0, "Tempo = 120" }, Step { 2, 3, "Tempo = 120" }, Step { 0, 3, "Tempo = 165" } })
    {
        ASSERT_TRUE (player->jumpToBeat (step.measure, step.beat));
        page->scrollToCurrentBeat();
        EXPECT_EQ (page->viewer->tempoLine->getText(), step.line) << step.measure << "/" << step.beat;
    }
}

TEST_F (TabPage, ReloadKeepsTrackAndMeasureWhileTheyExist)
{
    const auto file = juce::File::createTempFile (".gp5");
    ASSERT_TRUE (samples.file ("Sample.gp5").copyFileTo (file));
    page->loadFile (file.getFullPathName());
    player->checkAndUpdate();
    // In its second pass through a repeat, as far as the counters go.
    player->restoreRepeatsAtJump (2, 1, 1);
    ASSERT_TRUE (player->jumpToBeat (2, 0));
    ASSERT_EQ (player->getRepeatPass(), 1);
    sent.clear();
    page->buttonClicked (page->reloadButton.get());
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].type, VKCtrlMsgType::TabJump);
    EXPECT_EQ (sent[0].ext.tabBar, 2);
    EXPECT_EQ (sent[0].ext.tabBeat, 0);
    // Loading put the counters back to the start; the jump brings the pass back with it.
    player->checkAndUpdate();
    EXPECT_EQ (player->getRepeatPass(), 0);
    ASSERT_TRUE (player->jumpToBeat (sent[0].ext.tabBar, sent[0].ext.tabBeat));
    EXPECT_EQ (player->getRepeatPass(), 1);
    EXPECT_EQ (player->getEndingCount(), 1);

    // The file changed on disk to a song without that measure: the load's own position stays.
    const auto shorter = samples.file ("Short.gp3");
    player->checkAndUpdate();
    ASSERT_TRUE (player->jumpToBeat (juce::jmax (0, player->getNumBars() - 1), 0));
    ASSERT_TRUE (shorter.copyFileTo (file));
    const auto measuresNow = player->getReferenceMeasure();
    sent.clear();
    page->reload();
    player->checkAndUpdate();
    if (measuresNow >= player->getNumBars())
    {
        EXPECT_TRUE (sent.empty());
    }
    file.deleteFile();

    // Nothing stored: reload does nothing.
    processor->getParameters().tabPath = {};
    sent.clear();
    page->reload();
    EXPECT_TRUE (sent.empty());
}

TEST_F (TabPage, DroppedFilesByName)
{
    const auto folder = juce::File::createTempFile ("drop");
    folder.createDirectory();
    const auto txt = folder.getChildFile ("song.gp3.txt");
    ASSERT_TRUE (samples.file ("Short.gp3").copyFileTo (txt));
    struct Case { juce::StringArray files; bool interested; bool loads; };
    const Case cases[] = {
        { { "/tabs/SONG.GP5" }, false, false },
        { { txt.getFullPathName(), "/tabs/other.gp5" }, true, true },
        { { "/tabs/notes.txt", txt.getFullPathName() }, false, false },
        { { folder.getChildFile ("missing.gpx").getFullPathName() }, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files[0]);
        processor->getParameters().tabPath = "before";
        int messages = 0;
        struct Counter : juce::ChangeListener
        {
            int& n;
            explicit Counter (int& count) : n (count) {}
            void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; }
        } counter (messages);
        page->viewer->addChangeListener (&counter);
        EXPECT_EQ (page->viewer->isInterestedInFileDrag (c.files), c.interested);
        page->viewer->filesDropped (c.files, 0, 0);
        GuiTest::deliverPosted();
        page->viewer->removeChangeListener (&counter);
        EXPECT_EQ (processor->getParameters().tabPath, c.loads ? c.files[0] : juce::String ("before"));
        EXPECT_EQ (messages, c.loads ? 1 : 0);
    }
    folder.deleteRecursively();
}

TEST_F (TabPage, ANewSongReplacesTheOneTheStripHolds)
{
    show (guitarTrack (40));
    auto& tab = *page->viewer->tab;
    const auto held = tab.getSong();
    ASSERT_NE (held, nullptr);
    tab.setCurrentBeat (30, 2);
    ASSERT_NE (tab.getCurrentBeat(), nullptr);

    // A restore replaces the song: the strip keeps the old one alive until the refresh hands it
    // the new one, then takes the track and beat anew.
    auto second = std::make_unique<VKTabSong>();
    second->tracks.push_back (guitarTrack (2));
    install (std::move (second));
    EXPECT_EQ (tab.getSong(), held);
    EXPECT_NE (tab.getCurrentBeat(), nullptr);
    page->songLoaded();
    EXPECT_EQ (tab.getSong(), player->getSong());
    // The strip's own spacing of the new song's track: its measures, at least the readers' width.
    ASSERT_NE (tab.getTrack(), nullptr);
    EXPECT_EQ (tab.getTrack()->measures.size(), player->getSong()->tracks[0].measures.size());
    EXPECT_EQ (tab.getWidth(), tab.getTrack()->layoutWidth);
    EXPECT_GE (tab.getWidth(), player->getSong()->tracks[0].layoutWidth);
    // The current beat near the start: the view stays at 0.
    EXPECT_EQ (page->viewer->viewport->getViewPositionX(), 0);
    tab.setCurrentBeat (5, 0);
    EXPECT_EQ (tab.getCurrentBeat(), nullptr);
}

TEST_F (TabPage, MarksLiftedOverTheStripsTopMoveItDownAndKeepItsFootInView)
{
    // A plain song wider than the view fills it without scrolling up and down.
    show (guitarTrack (12));
    auto& tab = *page->viewer->tab;
    auto& view = *page->viewer->viewport;
    EXPECT_EQ (tab.getHeadroom(), 0);
    EXPECT_EQ (tab.getHeight(), view.getHeight() - view.getScrollBarThickness());
    EXPECT_FALSE (view.getVerticalScrollBar().isVisible());

    // A beat with a vibrato, a label, a chord name and a text, in a measure of triplets: its marks
    // stack over the usual top, so the strip draws lower and is taller than the view. The view
    // shows its foot (the staff, beams and tuplet numbers) as it opens; what scrolls up and down
    // is the highest lifted row.
    show (liftedTrack (12));
    const int headroom = tab.getHeadroom();
    EXPECT_GT (headroom, 0);
    EXPECT_EQ (tab.getHeight(), headroom + 165);
    EXPECT_TRUE (view.getVerticalScrollBar().isVisible());
    EXPECT_EQ (view.getViewPositionY(), tab.getHeight() - view.getViewHeight());
    const auto image = tab.createComponentSnapshot ({ 0, 0, 200, tab.getHeight() }, false);
    const auto grey = juce::Colour (VKTabStaffDrawing::greyArgb);
    EXPECT_EQ (image.getPixelAt (60, 43 + headroom), grey) << "the top string line moved down by the rows added";
    EXPECT_NE (image.getPixelAt (60, 43), grey);
    GuiTest::save (page->viewer->createComponentSnapshot (page->viewer->getLocalBounds()), "tab-page-lifted-foot");
    // A track change keeps the foot in view.
    show (liftedTrack (14));
    EXPECT_EQ (view.getViewPositionY(), tab.getHeight() - view.getViewHeight());
}

TEST_F (TabPage, AStrummedChartShowsItsBeamsChordNamesAndLyricsInTheView)
{
    // A chart as songbooks have it: strummed eighths, a chord name at each change, a lyric on each
    // bar's first beat, markers at repeat openings and on second endings. Every chord name, lyric
    // and marker name stands in the view over the staff, and the beams under it, without scrolling
    // up and down, in each track of both formats.
    auto& tab = *page->viewer->tab;
    auto& view = *page->viewer->viewport;
    int names = 0, lyrics = 0, markers = 0;
    for (const auto& file : GrwTabWriter::strummedChart (1, true))
    {
        const auto read = VKTabFileReader::readData (file.bytes.data(), file.bytes.size(), file.name);
        ASSERT_TRUE (read) << file.name;
        for (int t = 0; t < (int) read.song->tracks.size(); ++t)
        {
            const auto where = file.name + " track " + juce::String (t);
            install (std::make_unique<VKTabSong> (*read.song));
            player->selectTrack (t);
            player->checkAndUpdate();
            page->songLoaded();
            ASSERT_EQ (tab.getHeight(), view.getViewHeight()) << where;
            EXPECT_FALSE (view.getVerticalScrollBar().isVisible()) << where;
            const int headroom = tab.getHeadroom();
            // The lowest beam's rows and every mark over the staff, as the page places them.
            EXPECT_LE (headroom + 151, view.getViewHeight()) << where;
            VKTabInkPainter painter;
            VKTabStaffDrawing drawing (painter, *tab.getTrack());
            drawing.lifts = &tab.getLifts();
            drawing.drawStrip();
            for (const auto& item : painter.items)
            {
                const auto kind = item.mark.kind;
                if (item.ink.empty() || (kind != VKTabMark::chordName && kind != VKTabMark::beatText && kind != VKTabMark::markerName))
                    continue;
                names += kind == VKTabMark::chordName;
                lyrics += kind == VKTabMark::beatText;
                markers += kind == VKTabMark::markerName;
                const auto b = item.bounds().translated (0, headroom);
                EXPECT_TRUE (b.getY() >= 0 && b.getBottom() <= view.getViewHeight()) << where << ": " << item.mark.what << " at row " << b.getY();
            }
            // The beams are drawn where the view shows them: a beamed pair's beam at row 149.
            const auto image = view.createComponentSnapshot (view.getLocalBounds());
            int dark = 0;
            for (int x = 0; x < view.getViewWidth(); ++x)
                dark += image.getPixelAt (x, 149 + headroom).getBrightness() < 0.3f ? 1 : 0;
            EXPECT_GT (dark, view.getViewWidth() / 4) << where;
        }
    }
    EXPECT_GT (names, 50);
    EXPECT_GT (lyrics, 40);
    EXPECT_GT (markers, 10);
    GuiTest::save (page->viewer->createComponentSnapshot (page->viewer->getLocalBounds()), "tab-page-strummed-chart");
}

TEST_F (TabPage, TheWheelMovesAlongTheSongAndUpAndDownWithShift)
{
    GuiTest::DesktopHost host (page->getWidth(), page->getHeight());
    host.addAndMakeVisible (*page);
    auto& view = *page->viewer->viewport;
    ASSERT_NE (view.getPeer(), nullptr);

    // Turned over the strip from the song's top left corner; a wheel turn down (or a sideways
    // movement to the left) shows what lies right of or below the view.
    struct Case
    {
        const char* movement;
        bool lifted;                // the strip taller than the view: the up-and-down bar shows too
        float deltaX, deltaY;
        juce::ModifierKeys keys;
        bool across, upAndDown;
    };
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const Case cases[] = {
        { "the wheel, one bar", false, 0.0f, -0.5f, {}, true, false },
        { "the wheel, both bars", true, 0.0f, -0.5f, {}, true, false },
        { "the wheel with Shift, both bars", true, 0.0f, -0.5f, shift, false, true },
        { "sideways, both bars", true, -0.5f, 0.0f, {}, true, false },
    };
    int plainWheelMoves[2] = {};   // how far a plain wheel turn moved: one bar, both bars
    for (const auto& c : cases)
    {
        show (c.lifted ? liftedTrack (12) : guitarTrack (12));
        ASSERT_TRUE (view.getHorizontalScrollBar().isVisible()) << c.movement;
        ASSERT_EQ (view.getVerticalScrollBar().isVisible(), c.lifted) << c.movement;
        view.setViewPosition (0, 0);
        GuiTest::wheel (view, c.deltaX, c.deltaY, c.keys);
        EXPECT_EQ (view.getViewPositionX() > 0, c.across) << c.movement;
        EXPECT_EQ (view.getViewPositionY() > 0, c.upAndDown) << c.movement;
        if (c.deltaX == 0.0f && ! c.keys.isShiftDown())
            plainWheelMoves[c.lifted ? 1 : 0] = view.getViewPositionX();
    }
    // The up-and-down bar showing does not change how far the wheel moves along the song.
    EXPECT_EQ (plainWheelMoves[1], plainWheelMoves[0]);
}

TEST_F (TabPage, APaintOfAFewColumnsDrawsWhatTheWholePaintDrawsThere)
{
    // Playback repaints two columns of the strip, scrolling the newly shown ones: what such a
    // paint draws in its columns is what the whole strip's paint draws there. A note cut off at a
    // column's edge (the view's left edge) leaves nothing else behind, its box clipping with its
    // digits; a beat text or marker name running far past its measure is drawn in a column it
    // reaches. Chord charts and crowded songs, each track lifted as the page lifts it; columns 15
    // pixels wide, every 11 pixels. Where a column's edge cuts an anti-aliased pixel its shade may
    // round a step or two apart.
    std::vector<GrwTabWriter::SampleFile> files = GrwTabWriter::chartSongs (1, true);
    for (auto& dense : GrwTabWriter::denseSongs (2, 8))
        files.push_back (std::move (dense));
    int columns = 0;
    for (const auto& file : files)
    {
        const auto read = VKTabFileReader::readData (file.bytes.data(), file.bytes.size(), file.name);
        ASSERT_TRUE (read) << file.name;
        install (std::make_unique<VKTabSong> (*read.song));
        page->songLoaded();
        auto& tab = *page->viewer->tab;
        const int w = tab.getWidth(), h = tab.getHeight();
        const auto paint = [&] (juce::Rectangle<int> clip) {
            juce::Image image (juce::Image::ARGB, w, h, true);
            juce::Graphics g (image);
            g.reduceClipRegion (clip);
            tab.paintEntireComponent (g, false);
            return image;
        };
        const auto whole = paint ({ 0, 0, w, h });
        for (int a = 0; a < w; a += 11, ++columns)
        {
            const juce::Rectangle<int> column (a, 0, juce::jmin (15, w - a), h);
            const auto part = paint (column);
            int differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = column.getX(); x < column.getRight(); ++x)
                {
                    const auto p = part.getPixelAt (x, y), q = whole.getPixelAt (x, y);
                    differing += std::abs (p.getAlpha() - q.getAlpha()) > 2 || std::abs (p.getRed() - q.getRed()) > 2
                                         || std::abs (p.getGreen() - q.getGreen()) > 2 || std::abs (p.getBlue() - q.getBlue()) > 2
                                     ? 1
                                     : 0;
                }
            EXPECT_EQ (differing, 0) << file.name << ": columns " << a << " to " << column.getRight();

        }
    }
    EXPECT_GT (columns, 500);
}

TEST_F (TabPage, EveryFixtureLoadsAndPaintsEachTrack)
{
    GRW_SKIP_WITHOUT_GUITAR_PRO_COLLECTION();
    int painted = 0;
    for (const auto& file : fixtures.findChildFiles (juce::File::findFiles, false))
    {
        if (! VKTabViewer::isTabFileName (file.getFileName()))
            continue;
        SCOPED_TRACE (file.getFileName());
        if (! player->load (file.getFullPathName()))
            continue;
        player->checkAndUpdate();
        const auto song = player->getSong();
        for (int t = 0; t < (int) song->tracks.size(); ++t)
        {
            if (! VKTabPlayer::isPlayableTrack (song->tracks[(size_t) t]))
                continue;
            player->selectTrack (t);
            player->checkAndUpdate();
            page->songLoaded();
            auto& tab = *page->viewer->tab;
            ASSERT_NE (tab.getTrack(), nullptr);
            ASSERT_EQ (tab.getTrack()->measures.size(), song->tracks[(size_t) t].measures.size());
            // The first screenful, as the viewport shows it.
            juce::Image image (juce::Image::ARGB, juce::jmin (1050, juce::jmax (1, tab.getWidth())), juce::jmax (1, tab.getHeight()), true);
            juce::Graphics g (image);
            tab.paint (g);
            ++painted;
        }
    }
    EXPECT_GT (painted, 30);
}

//==============================================================================
struct FretBoardDisplay : GuiTest::SharedProcessorSuite
{
    void SetUp() override
    {
        editor.reset (dynamic_cast<GrwAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        editor->setVisible (true);
    }
    void TearDown() override
    {
        auto& list = processor->getParameters();
        list.articulationCode = 151;
        list.handPosition = 0;
        processor->setParameterFromGUI (15, 0.0f, nullptr);
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }
    VKRecordingPainter indicators() const
    {
        VKRecordingPainter p;
        editor->fretBoard->drawIndicators (p);
        return p;
    }
    std::unique_ptr<GrwAudioProcessorEditor> editor;
};

VKCtrlExt heldNote (int code, int string, int fret, bool shown = true)
{
    VKCtrlExt n;
    n.sampleGroup = code;
    n.spareInt1 = code;
    n.playedString = string;
    n.playedFret = fret;
    n.midiOutNote = shown;
    return n;
}

TEST_F (FretBoardDisplay, WindowCapoAndNumber)
{
    auto& list = processor->getParameters();
    const int ox = 225, oy = 133;
    struct Case { int hand, capo, logic, windowFrets; };
    const Case cases[] = { { 5, 3, 0, 10 }, { 3, 3, 1, 4 }, { 0, 0, 0, 10 }, { 22, 0, 0, 10 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hand);
        processor->setParameterFromGUI (15, (float) c.capo, nullptr);
        list.handPosition = c.hand;
        list.capoLogicValue = c.logic;
        const auto p = indicators();
        const auto X = [] (int f) { return EditorGeometry::fretXR[juce::jlimit (0, 24, f)]; };
        const auto images = p.ofKind (VKRecordingPainter::picture);
        // Two dots, the disc, then the capo bar only with a capo.
        ASSERT_EQ (images.size(), c.capo > 0 ? 4u : 3u);
        EXPECT_EQ ((int) images[0].x + ox, X (c.hand) - 10);
        EXPECT_EQ ((int) images[0].y + oy, 140);
        EXPECT_EQ ((int) images[1].x + ox, X (c.hand + c.windowFrets) - 10);
        EXPECT_EQ ((int) images[2].x + ox, (X (c.hand) + X (c.hand + c.windowFrets) - 32) / 2);
        EXPECT_EQ ((int) images[2].y + oy, 134);
        if (c.capo > 0)
        {
            EXPECT_EQ ((int) images[3].x + ox, X (c.capo) - 10);
            EXPECT_EQ ((int) images[3].y + oy, 162);
        }
        const auto number = p.labels (juce::String (c.hand - c.capo));
        ASSERT_EQ (number.size(), 1u);
        EXPECT_EQ ((int) number[0].y + oy, 139);
    }
    list.capoLogicValue = 1;
}

TEST_F (FretBoardDisplay, MarkersOverlayAndStrings)
{
    struct Case { int code, second, marker; };
    const Case codes[] = { { 130, 130, 0 }, { 64, 64, 1 }, { 37, 37, 2 }, { 19, 19, 3 }, { 97, 97, 4 }, { 107, 107, 5 },
                           { 121, 121, 6 }, { 86, 86, 7 }, { 1, 1, 8 }, { 18, 18, 8 }, { 46, 46, 9 }, { 63, 63, 9 },
                           { 139, 139, 10 }, { 28, 28, 11 }, { 28, 29, 12 }, { 0, 0, -1 }, { 150, 150, -1 } };
    for (const auto& c : codes)
        EXPECT_EQ (KORFretBoard::markerFor (c.code, c.second), c.marker) << c.code;

    // Held notes arrive through the controller's GUI queue as the engine sends them.
    auto& controller = processor->getController();
    const auto show = [&] (const VKCtrlExt& n) {
        VKCtrlMsg m;
        m.type = VKCtrlMsgType::NoteOn;
        m.ext = n;
        controller.notifyUiNoteUpdate (m);
    };
    show (heldNote (130, 2, 24));
    show (heldNote (37, 5, 25));
    show (heldNote (64, 7, 3, false));
    // The window's next pass hands the held notes over.
    const auto passRuns = [&] {
        controller.raiseDirtyFlag (14);
        GuiTest::pumpUntil ([&] { return ! controller.isDirtyFlagRaised (14); });
    };
    passRuns();
    const auto p = indicators();
    const auto images = p.ofKind (VKRecordingPainter::picture);
    ASSERT_EQ (images.size(), 4u); // dots, disc and the fret-24 marker only
    const int y = (EditorGeometry::boundaryY (6, 24) + EditorGeometry::boundaryY (7, 24)) / 2;
    EXPECT_EQ ((int) images[3].x + 225, EditorGeometry::fretXR[24] - 11);
    EXPECT_EQ ((int) images[3].y + 133, y - 5);
    auto& board = *editor->fretBoard;
    EXPECT_TRUE (board.strings[2]->isActive);
    EXPECT_TRUE (board.strings[5]->isActive);
    EXPECT_FALSE (board.strings[7]->isActive);

    // Release-all: every string rests on frame 0 and the markers go.
    VKCtrlMsg all;
    all.type = VKCtrlMsgType::ReleaseAll;
    controller.notifyUiNoteUpdate (all);
    passRuns();
    for (auto* s : board.strings)
    {
        s->tick();
        EXPECT_FALSE (s->isActive);
        EXPECT_EQ (s->frame, 0);
    }
    EXPECT_EQ (indicators().ofKind (VKRecordingPainter::picture).size(), 3u);

    // The harmonic-node overlay shows only for "NH".
    processor->getParameters().articulationCode = 151;
    const auto without = [&] {
        juce::Image image (juce::Image::ARGB, board.getWidth(), board.getHeight(), true);
        juce::Graphics g (image);
        board.paint (g);
        return image.getPixelAt (352 - 225 + 8, 192 - 133 + 7);
    }();
    processor->getParameters().articulationCode = 152;
    juce::Image with (juce::Image::ARGB, board.getWidth(), board.getHeight(), true);
    {
        juce::Graphics g (with);
        board.paint (g);
    }
    EXPECT_NE (with.getPixelAt (352 - 225 + 8, 192 - 133 + 7), without);
}
TEST_F (TabPage, EmptySheetSaysHowToOpenASongAndTheToolbarSaysWhatItHolds)
{
    // Without a song the sheet carries the hint; the toolbar names its boxes and the chooser.
    const auto inkIn = [] (const juce::Image& image, juce::Rectangle<int> area) {
        int ink = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ink += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return ink;
    };
    {
        VKTabViewer empty (nullptr, nullptr, nullptr);
        GrwText::KeyRecorder keys;
        const auto sheet = empty.createComponentSnapshot (empty.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (keys.getKeys().contains ("TabDropHint"));
        EXPECT_GT (inkIn (sheet, { 200, 80, 650, 60 }), 200);
    }
    {
        GrwText::KeyRecorder keys;
        page->createComponentSnapshot (page->getLocalBounds(), true, 1.0f);
        for (const char* key : { "TabSwingCap", "TabVelHumCap", "TabTrackCap", "TabVelPropCap", "TabDurPropCap" })
            EXPECT_TRUE (keys.getKeys().contains (key)) << key;
    }

    // With a song: the chooser shows the track's own name, and the list numbers and names them.
    auto song = std::make_unique<VKTabSong>();
    song->tempo = 100;
    song->tracks.push_back (guitarTrack (2));
    song->tracks.push_back (guitarTrack (2));
    // As the readers store them: the length first, then the text and its padding.
    song->tracks[0].name = juce::String::charToString ((juce::juce_wchar) 11) + "Rhythm Left" + juce::String::repeatedString (" ", 29);
    song->tracks[1].name = {};
    install (std::move (song));
    processor->setParameterFromGUI (316, 0.0f, nullptr);
    page->songLoaded();
    EXPECT_EQ (page->trackBox->getText(), "Rhythm Left");
    EXPECT_EQ (page->trackBox->getItemText (0), "1  Rhythm Left");
    EXPECT_EQ (page->trackBox->getItemText (1), "2");
    page->trackBox->setSelectedId (2, juce::dontSendNotification);
    page->comboBoxChanged (page->trackBox.get());
    EXPECT_EQ (page->trackBox->getText(), "Track 2");
    {
        GrwText::KeyRecorder keys;
        page->viewer->createComponentSnapshot (page->viewer->getLocalBounds(), true, 1.0f);
        EXPECT_FALSE (keys.getKeys().contains ("TabDropHint"));
    }
}

} // namespace TabPageTests
