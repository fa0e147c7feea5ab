// The riff page's load and save windows and the file commands that open them.

#include "RiffTestSupport.h"

#include "base/GrwLog.h"
#include "base/XmlFiles.h"
#include "gui/presets/PresetPrompts.h"
#include "gui/riff/VKRiffFileWindows.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "performance/VKMusicTables.h"

#include <limits>

namespace RiffFilesTestDetail
{
// A riff library in a fresh folder for the test's life; the shared processor's riff library
// goes back to its own folder afterwards.
struct RiffLibrary
{
    explicit RiffLibrary (KORParameterList& l) : list (l), manager (*l.getPresetManager (presetRiff)), oldRoot (manager.root.path),
                                                  oldCurrent (manager.currentPreset)
    {
        folder = juce::File::createTempFile ("rifflib");
        folder.createDirectory();
        rescan();
        manager.currentPreset = {};
        manager.currentPreset.path = folder.getFullPathName() + "/none.griff";
    }
    ~RiffLibrary()
    {
        folder.deleteRecursively();
        manager.fillTreeNode (manager.root, oldRoot, false);
        manager.refreshPresetList();
        manager.currentPreset = oldCurrent;
    }

    void rescan()
    {
        manager.fillTreeNode (manager.root, folder.getFullPathName(), false);
        manager.refreshPresetList();
    }

    // A riff file with the given metadata and one note on row 1 at `step`.
    juce::File add (const juce::String& name, int tempo, int key, int signature, int type, int category, int step = 0)
    {
        VKRiff r;
        r.name = name;
        r.tempo = tempo;
        r.key = key;
        r.timeSignature = signature;
        r.type = type;
        r.category = category;
        r.author = "Tester";
        VKRiffNote n;
        n.begin = step;
        n.end = step + 1;
        n.row = 1;
        n.fret = 3;
        n.velocity = 90;
        r.rows[1].push_back (n);
        const auto file = folder.getChildFile (name + ".griff");
        file.replaceWithText (list.createRiffXml (r)->toString());
        return file;
    }

    KORParameterList& list;
    VKPresetManager& manager;
    juce::String oldRoot;
    PresetInfo oldCurrent;
    juce::File folder;
};

// What the save window's boxes said.
struct RiffPrompts
{
    RiffPrompts()
    {
        // Every question (replace the file?) is answered yes.
        PresetPrompts::alert() = [this] (const juce::String&, const juce::String& message, bool, const juce::String&) {
            alerts.add (message);
            return 1;
        };
        PresetPrompts::nativeMessage() = [this] (const juce::String& message) { alerts.add (message); };
    }
    ~RiffPrompts() { PresetPrompts::restoreDefaults(); }
    juce::StringArray alerts;
};

// A one-track MIDI file of quarter notes, one per key.
void writeMidi (const juce::File& file, std::initializer_list<int> keys)
{
    juce::MidiMessageSequence track;
    double t = 0.0;
    for (int key : keys)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), t);
        track.addEvent (juce::MidiMessage::noteOff (1, key), t + 240.0);
        t += 480.0;
    }
    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
}

juce::StringArray columnOf (RiffPresetContent& content, int column)
{
    juce::StringArray texts;
    for (int r = 0; r < content.getNumRows(); ++r)
        texts.add (content.getColumnString (r, column));
    return texts;
}

int rowNamed (RiffPresetContent& content, const juce::String& name)
{
    return columnOf (content, 1).indexOf (name);
}
} // namespace RiffFilesTestDetail

//==============================================================================
TEST (RiffSaveWindow, TempoTextReadsItsLeadingNumberAndIsStoredInRange)
{
    const std::tuple<const char*, int, int> cases[] = {
        { "12abc", 12, 12 }, { "abc", 0, 1 },     { "", 0, 1 },         { "  140", 140, 140 },
        { "-7", -7, 1 },     { "+95bpm", 95, 95 }, { "500", 500, 300 }, { "99999999999", std::numeric_limits<int>::max(), 300 },
    };
    for (const auto& [text, read, stored] : cases)
    {
        EXPECT_EQ (VKRiffSaveWindowV1::tempoFromText (text), read) << text;
        EXPECT_EQ (VKRiffSaveWindowV1::storedTempo (text), stored) << text;
    }
}

TEST_F (RiffPage, SaveAsOffersTheTempoAndChangesTheRiffOnlyOnceWritten)
{
    using namespace RiffFilesTestDetail;
    RiffLibrary library (list());
    RiffPrompts prompts;
    put (2, 3, 1, 5);
    riff().tempo = 140;
    riff().key = 4;
    riff().chord = "Em";
    riffer().riffModified();
    ASSERT_TRUE (riff().name.endsWith ("*"));

    // Sync off: the riff's own tempo; the name without the unsaved mark.
    page->syncButton->setToggleState (false, juce::dontSendNotification);
    const juce::ModifierKeys ctrlShift (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (page->keyPressed (juce::KeyPress ('s', ctrlShift, 'S')));
    ASSERT_NE (page->riffSaveWindow, nullptr);
    auto* window = page->riffSaveWindow.get();
    EXPECT_EQ (window->bpmLabel->getText(), "140");
    EXPECT_EQ (window->nameLabel->getText(), "Test Riff");
    EXPECT_EQ (window->keyBox->getText(), "E");
    EXPECT_EQ (window->chordLabel->getText(), "Em");
    EXPECT_EQ (window->getWidth(), 520);
    EXPECT_EQ (window->chordLabel->getY(), 324);
    EXPECT_TRUE (window->isCurrentlyModal (false));
    GuiTest::snapshot (*window, "riff-save-window");

    // Sync on: the host's tempo, truncated.
    const double hostBpm = list().bpm;
    list().bpm = 133.9;
    page->syncButton->setToggleState (true, juce::dontSendNotification);
    page->fileOperation (VKRiffPanelV3::SaveFileAs);
    EXPECT_EQ (page->riffSaveWindow->bpmLabel->getText(), "133");
    GuiTest::deliverPosted();
    page->syncButton->setToggleState (false, juce::dontSendNotification);
    list().bpm = hostBpm;

    // A write that fails changes nothing: name, mark, folder, fields; the window stays open.
    page->fileOperation (VKRiffPanelV3::SaveFileAs);
    window = page->riffSaveWindow.get();
    window->folderPath = "/proc/no-such-folder";
    window->nameLabel->setText ("Elsewhere", juce::dontSendNotification);
    window->bpmLabel->setText ("90", juce::dontSendNotification);
    window->buttonClicked (window->saveButton.get());
    GuiTest::deliverPosted();
    EXPECT_EQ (riff().name, "Test Riff*");
    EXPECT_EQ (riff().tempo, 140);
    EXPECT_TRUE (riff().folder.isEmpty());
    EXPECT_TRUE (window->isCurrentlyModal (false));
    ASSERT_EQ (prompts.alerts.size(), 1);
    EXPECT_TRUE (prompts.alerts[0].startsWith ("Failed to save the preset"));

    // Written: the riff takes name, folder and fields, the library lists it, and with sync off
    // the riffer takes the chosen grid once the window has closed.
    window->folderPath = library.folder.getFullPathName();
    window->nameLabel->setText ("Round Trip", juce::dontSendNotification);
    window->bpmLabel->setText ("12abc", juce::dontSendNotification);
    window->signatureBox->setSelectedId (2, juce::dontSendNotification); // 3/4
    window->typeBox->setSelectedId (3, juce::dontSendNotification);     // ARP
    window->buttonClicked (window->saveButton.get());
    GuiTest::deliverPosted();
    const auto file = library.folder.getChildFile ("Round Trip.griff");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (window->isCurrentlyModal (false));
    EXPECT_EQ (riff().name, "Round Trip");
    EXPECT_TRUE (riff().saved);
    EXPECT_EQ (riff().folder, library.folder.getFullPathName());
    EXPECT_EQ (riff().tempo, 12);
    EXPECT_EQ (riff().timeSignature, 1);
    EXPECT_EQ (list().riffFilePath, library.folder.getFullPathName());
    EXPECT_EQ (library.manager.getCurrentPresetInfo().path, file.getFullPathName());
    EXPECT_EQ (riffer().getTimeSignature(), 1);
    EXPECT_EQ (page->riffNameLabel->getText(), "Round Trip");

    // A tempo that is no number is stored inside the range every reader takes.
    page->fileOperation (VKRiffPanelV3::SaveFileAs);
    window = page->riffSaveWindow.get();
    window->bpmLabel->setText ("abc", juce::dontSendNotification);
    window->buttonClicked (window->saveButton.get()); // replaces the file: the question says yes
    GuiTest::deliverPosted();
    EXPECT_EQ (riff().tempo, 1);
    EXPECT_EQ (GrwXml::parseComplete (file)->getIntAttribute ("Tempo"), 1);

    // The close button ends the window with nothing changed.
    page->fileOperation (VKRiffPanelV3::SaveFileAs);
    window = page->riffSaveWindow.get();
    window->nameLabel->setText ("Never", juce::dontSendNotification);
    window->buttonClicked (window->closeButton.get());
    GuiTest::deliverPosted();
    EXPECT_FALSE (window->isCurrentlyModal (false));
    EXPECT_EQ (riff().name, "Round Trip");
    EXPECT_FALSE (library.folder.getChildFile ("Never.griff").exists());
}

TEST_F (RiffPage, LoadWindowRoundTripsAndParsesBeforeRenaming)
{
    using namespace RiffFilesTestDetail;
    RiffLibrary library (list());
    library.add ("Gallop", 180, 4, 2, 0, 0, 5);
    const auto broken = library.add ("Broken", 90, 0, 2, 0, 0);
    put (0, 0, 2);
    riff().folder = library.folder.getFullPathName();
    settle();

    // Ctrl + N alone is not the page's; Ctrl + O opens the window without a question for a
    // saved riff, and it shows the library's riffs.
    EXPECT_FALSE (page->keyPressed (juce::KeyPress ('n', juce::ModifierKeys::commandModifier, 'n')));
    EXPECT_EQ (notesOf (2).size(), 1u);
    EXPECT_TRUE (page->keyPressed (juce::KeyPress ('o', juce::ModifierKeys::commandModifier, 'o')));
    GuiTest::deliverPosted();
    EXPECT_TRUE (questions.isEmpty());
    auto& window = *page->riffLoadWindow;
    auto& content = *window.riffContent;
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (content.getNumRows(), 2);

    // A file that no longer parses: name, folder, notes and history stay.
    broken.replaceWithText ("<Riff Tempo=\"90\"><String");
    const int h = riffer().getHistorySize();
    content.onRowDoubleClicked (rowNamed (content, "Broken"));
    GuiTest::deliverPosted();
    EXPECT_EQ (riff().name, "Test Riff");
    EXPECT_EQ (notesOf (2).size(), 1u);
    EXPECT_EQ (riffer().getHistorySize(), h);

    // A riff file: name, tempo, key and notes from the file, saved, selection gone at once.
    map().selectAll (0);
    content.onRowDoubleClicked (rowNamed (content, "Gallop"));
    GuiTest::deliverPosted();
    EXPECT_EQ (riff().name, "Gallop");
    EXPECT_TRUE (riff().saved);
    EXPECT_EQ (riff().tempo, 180);
    EXPECT_EQ (riff().key, 4);
    EXPECT_TRUE (notesOf (2).empty());
    EXPECT_EQ (notesOf (1), (std::vector<std::pair<int, int>> { { 5, 6 } }));
    EXPECT_EQ (map().firstSelected(), nullptr);
    EXPECT_EQ (page->riffNameLabel->getText(), "Gallop");

    // An unsaved riff asks first; "No" leaves the window closed.
    window.setVisible (false);
    riffer().riffModified();
    answer = false;
    page->fileOperation (VKRiffPanelV3::LoadFile);
    EXPECT_EQ (questions.size(), 1);
    EXPECT_FALSE (window.isVisible());
}

TEST_F (RiffPage, ImportReadsAMidiFileAndKeepsTheName)
{
    const auto file = juce::File::createTempFile (".mid");
    RiffFilesTestDetail::writeMidi (file, { 40, 45, 50 });
    page->chooseFile = [&file] (const juce::String&, const juce::File&, bool) { return file; };

    // An unsaved riff asks first; "No" keeps it.
    put (6, 6, 7);
    riffer().riffModified();
    answer = false;
    page->fileOperation (VKRiffPanelV3::ImportMidi);
    EXPECT_EQ (questions.size(), 1);
    EXPECT_EQ (notesOf (7).size(), 1u);

    answer = true;
    page->fileOperation (VKRiffPanelV3::ImportMidi);
    int strings = 0;
    for (int row = 0; row < VKRiff::numStrings; ++row)
        strings += (int) notesOf (row).size();
    EXPECT_EQ (strings, 3);
    EXPECT_TRUE (notesOf (7).empty());
    EXPECT_EQ (riff().name, "Test Riff");
    EXPECT_TRUE (riff().saved);
    EXPECT_EQ (riffer().getHistorySize(), 1);
    file.deleteFile();
}

TEST_F (RiffPage, WhilePlayingTheCurrentNoteIsWhiteAndFilesWait)
{
    using namespace RiffFilesTestDetail;
    RiffLibrary library (list());
    library.add ("Chug", 120, 0, 2, 0, 0);
    const auto midi = juce::File::createTempFile (".mid");
    writeMidi (midi, { 52 });
    page->chooseFile = [&midi] (const juce::String&, const juce::File&, bool) { return midi; };

    QueueProbe probe (processor());
    GuiTest::DesktopHost side (1250, 320);
    VKRiffPanelV3 probed (riffer(), &processor(), &list(), &probe, nullptr);
    side.addAndMakeVisible (probed);
    put (0, 3, 1);
    put (5, 5, 4);
    settle();
    probed.fileOperation (VKRiffPanelV3::LoadFile);
    GuiTest::deliverPosted();
    auto& content = *probed.riffLoadWindow->riffContent;
    ASSERT_EQ (content.getNumRows(), 1);

    // Space toggles play through the controller: on, then off.
    EXPECT_TRUE (probed.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    GuiTest::deliverPosted();
    EXPECT_TRUE (probed.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
    GuiTest::deliverPosted();
    const auto toggles = probe.messages();
    ASSERT_EQ (toggles.size(), 2u);
    EXPECT_EQ (toggles[0].type, VKCtrlMsgType::RiffPlayOn);
    EXPECT_EQ (toggles[1].type, VKCtrlMsgType::RiffPlayOff);

    // Stopped: a load sends no play message.
    content.onRowDoubleClicked (0);
    GuiTest::deliverPosted();
    EXPECT_TRUE (probe.messages().empty());
    put (0, 3, 1);
    put (5, 5, 4);
    settle();

    // Playing, up to the second step: the note under the clock is white, the other is not.
    processor().prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer events;
    processor().setParameterFromGUI (313, 1.0f, nullptr);
    for (int b = 0; b < 60 && riffer().getPlayedStep() < 1; ++b)
        processor().processBlock (buffer, events);
    ASSERT_TRUE (riffer().isPlaying());
    ASSERT_EQ (riffer().getPlayedStep(), 1);
    // No editor runs the controller's refresh pass here, which lights the play button.
    page->playButton->setToggleState (true, juce::dontSendNotification);
    GuiTest::snapshot (*page, "riff-page-playing");
    page->playButton->setToggleState (false, juce::dontSendNotification);
    const auto image = map().createComponentSnapshot (map().getLocalBounds(), true, 1.0f);
    const auto playingNote = image.getPixelAt (34 + 17, 129 + 5);
    EXPECT_GT (playingNote.getRed(), 240) << playingNote.toDisplayString (true);
    EXPECT_GT (playingNote.getBlue(), 240);
    EXPECT_LT (image.getPixelAt (34 * 5 + 17, 93 + 5).getRed(), 240);

    // Drops and imports wait for the stop; a load restarts play on the new riff (kind 11).
    EXPECT_FALSE (map().isInterestedInFileDrag ({ midi.getFullPathName() }));
    page->fileOperation (VKRiffPanelV3::ImportMidi);
    EXPECT_EQ (notesOf (4).size(), 1u);
    content.onRowDoubleClicked (0);
    GuiTest::deliverPosted();
    const auto sent = probe.messages();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].type, VKCtrlMsgType::RiffPlayOn);

    processor().setParameterFromGUI (313, 0.0f, nullptr);
    for (int b = 0; b < 2; ++b)
        processor().processBlock (buffer, events);
    processor().releaseResources();
    EXPECT_FALSE (riffer().isPlaying());
    midi.deleteFile();
}

TEST_F (RiffPage, LoadWindowFiltersSearchesAndSorts)
{
    using namespace RiffFilesTestDetail;
    RiffLibrary library (list());
    // name, tempo, key, signature, type, category
    library.add ("Alpha", 120, 10, 2, 0, 0);  // A#, 4/4, Riff, Rock
    library.add ("Bravo", 95, 11, 1, 1, 1);   // B, 3/4, Fill
    library.add ("Charlie", 1200, 0, 2, 2, 2); // C, ARP
    library.add ("Delta", 140, 0, 3, 3, 0);   // C, 6/8, Strum
    page->fileOperation (VKRiffPanelV3::LoadFile);
    GuiTest::deliverPosted();
    auto& content = *page->riffLoadWindow->riffContent;
    ASSERT_EQ (content.getNumRows(), 4);

    // "120" finds 120 and 1200 through the tempo.
    content.searchLabel->setText ("120", juce::sendNotificationSync);
    GuiTest::deliverPosted();
    auto names = columnOf (content, 1);
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Alpha", "Charlie" }));

    // Part of a category name matches through the category.
    const juce::String partOfCategory = juce::String (CATEGORIES[1]).substring (1, 4);
    content.searchLabel->setText (partOfCategory, juce::sendNotificationSync);
    GuiTest::deliverPosted();
    EXPECT_TRUE (columnOf (content, 1).contains ("Bravo")) << partOfCategory;
    content.searchLabel->setText ("", juce::sendNotificationSync);
    GuiTest::deliverPosted();

    // Filters: signature and type, each against its column.
    content.signatureBox->setSelectedId (4, juce::sendNotificationSync); // 4/4
    EXPECT_EQ (content.getNumRows(), 2);
    content.typeBox->setSelectedId (4, juce::sendNotificationSync); // ARP
    EXPECT_EQ (columnOf (content, 1), juce::StringArray ({ "Charlie" }));
    content.typeBox->setSelectedId (1, juce::sendNotificationSync);
    content.signatureBox->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (content.getNumRows(), 4);

    // Asked for progress lines, the riff table reports only its count at the end of a filtering.
    {
        const bool wasVerbose = GrwLog::isVerbose();
        GrwLog::setVerbose (true);
        GuiTest::StandardErrorCapture capture;
        content.doFiltering();
        const auto text = capture.text();
        GrwLog::setVerbose (wasVerbose);
        EXPECT_TRUE (text.contains ("finishing filtering preset files:4")) << text;
        EXPECT_FALSE (text.contains ("start to filtering")) << text;
    }

    // BPM sorts by number, Key by character code.
    content.sortOrderChanged (8, true);
    EXPECT_EQ (columnOf (content, 8), juce::StringArray ({ "95", "120", "140", "1200" }));
    content.sortOrderChanged (8, false);
    EXPECT_EQ (columnOf (content, 8)[0], "1200");
    content.sortOrderChanged (5, true);
    EXPECT_EQ (columnOf (content, 5), juce::StringArray ({ "A#", "B", "C", "C" }));
    EXPECT_EQ (content.getColumnString (4, 1), "");
    EXPECT_EQ (content.getColumnString (0, 11), "");
    EXPECT_EQ (content.getColumnString (0, 4), "");

    // Layout of the bottom row and the table's columns.
    EXPECT_EQ (content.getWidth(), 1220);
    EXPECT_EQ (content.categoryBox->getY(), 420 - 47);
    EXPECT_EQ (content.searchLabel->getX(), content.typeBox->getX() + 156);
    EXPECT_EQ (content.table->getHeader().getNumColumns (true), 10);
    content.sortOrderChanged (1, true);
    GuiTest::snapshot (content, "riff-load-window");
}
