#include "GuiTestSupport.h"

#include "plugin/Headless.h"
#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "gui/KORMainPanel.h"
#include "gui/presets/PresetBar.h"
#include "gui/tab/VKTabPanelV1.h"
#include "gui/PluginEditor.h"
#include "gui/VKAmpPanelV1.h"
#include "gui/VKFretBoard.h"
#include "gui/fx/VKFXPanelV2.h"
#include "gui/riff/VKRiffPanelV3.h"
#include "gui/settings/VKSampleEditor.h"
#include "gui/settings/VKSettingsPanelV1.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKSliders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace Geo = EditorGeometry;

namespace
{
// One processor for the whole suite: building one loads a sample library.
GrwAudioProcessor& sharedProcessor()
{
    static std::unique_ptr<GrwAudioProcessor> processor = [] {
        auto p = std::make_unique<GrwAudioProcessor>();
        GrwHeadless::waitUntilLoaded (*p);
        return p;
    }();
    return *processor;
}

// Every field of a note description, in record order, for whole-record comparisons.
auto fieldsOf (const VKCtrlExt& e)
{
    return std::make_tuple (e.sampleGroup, e.spareInt1, e.note, e.inputKey, e.velocity, e.forcedVelocity, e.pitchOffset,
                            e.string, e.fret, e.playedString, e.playedFret, e.midiOutNote, e.midiOutExtra, e.followsBend,
                            e.vibrato, e.spareBool2, e.spareBool3, e.noteFlagA, e.noteFlagA2, e.startOffset, e.releasable,
                            e.tabBar, e.tabBeat, e.spareInt2, e.spareInt3, e.spareFloat1, e.spareBool1, e.spareFloat2,
                            e.spareFloat3, e.spareFloat4, e.noteFlagB);
}

void setGLEnable (const juce::String& value)
{
    VKProperty::setKey ("info", juce::String (LocalAppInfo::getInstance().getAppName()), "GLEnable", value);
}

// An editor on the desktop, as a host shows it.
struct OpenEditor
{
    explicit OpenEditor (GrwAudioProcessor& p) : processor (p)
    {
        editor.reset (dynamic_cast<GrwAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        editor->addToDesktop (0);
        editor->setVisible (true);
        GuiTest::deliverPosted();
    }
    ~OpenEditor()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }
    GrwAudioProcessorEditor* operator->() { return editor.get(); }

    void press (VKStateButton& b)
    {
        b.setToggleState (true, juce::dontSendNotification);
        editor->buttonClicked (&b);
    }

    GrwAudioProcessor& processor;
    std::unique_ptr<GrwAudioProcessorEditor> editor;
};

struct EditorWindow : ::testing::Test
{
    void SetUp() override
    {
        auto& list = processor.getParameters();
        list.currentPage = "main";
        list.animationDisabled = false;
        list.strummerPosition = -1;
        setGLEnable ("true");
    }
    GrwAudioProcessor& processor = sharedProcessor();
};
} // namespace

TEST_F (EditorWindow, OpensOnTheLastPageWithGLOneShotUnlessDisabled)
{
    struct Case
    {
        const char* page;
        const char* glEnable; // nullptr: the key is absent
        bool oneShot;
    };
    const Case cases[] = {
        { "main", "true", false }, { "riff", "true", false }, { "tab", "true", false }, { "amp", "true", false },
        { "fx", "true", true },    { "fx", "FALSE", false },  { "fx", "False", false }, { "fx", "yes", true },
    };
    for (const auto& c : cases)
    {
        setGLEnable (c.glEnable);
        processor.getParameters().currentPage = c.page;
        OpenEditor editor (processor);
        const std::pair<juce::Component*, VKStateButton*> expected = juce::String (c.page) == "main"  ? std::make_pair ((juce::Component*) editor->mainPanel.get(), editor->mainButton.get())
                                                                     : juce::String (c.page) == "riff" ? std::make_pair ((juce::Component*) editor->riffPanel.get(), editor->rifferButton.get())
                                                                     : juce::String (c.page) == "tab"  ? std::make_pair ((juce::Component*) editor->tabPanel.get(), editor->tabButton.get())
                                                                     : juce::String (c.page) == "amp"  ? std::make_pair ((juce::Component*) editor->ampPanel.get(), editor->ampButton.get())
                                                                                                       : std::make_pair ((juce::Component*) editor->fxPanel.get(), editor->fxButton.get());
        const auto what = juce::String (c.page) + " GLEnable=" + c.glEnable;
        ASSERT_NE (expected.first, nullptr) << what;
        EXPECT_EQ (editor->currentPage, expected.first) << what;
        EXPECT_TRUE (expected.first->isVisible()) << what;
        EXPECT_EQ (expected.first->getBottom(), 610) << what;
        EXPECT_TRUE (expected.second->getToggleState()) << what;
        EXPECT_EQ (editor->previousPage, nullptr) << what;
        // A slow first paint (a loaded machine, the sanitizers) can outlast the one-shot inside
        // the opening pump: then it has already switched GL on.
        if (c.oneShot)
            EXPECT_TRUE (editor->isOneShotRunning() || editor->fxPanel->isGLOn()) << what;
        else
            EXPECT_FALSE (editor->isOneShotRunning()) << what;
        // Only the page shown is built.
        const int built = (editor->mainPanel != nullptr) + (editor->riffPanel != nullptr) + (editor->tabPanel != nullptr)
                          + (editor->ampPanel != nullptr) + (editor->fxPanel != nullptr);
        EXPECT_EQ (built, 1) << what;
        if (c.oneShot)
            GuiTest::pumpUntil ([&] { return editor->fxPanel->isGLOn(); });
    }
    setGLEnable ("true");
}

TEST_F (EditorWindow, PageSwitching)
{
    OpenEditor editor (processor);
    auto& list = processor.getParameters();

    // Main -> Amp -> Tab: the amp page covers the window at once, the tab page lands at rest.
    editor.press (*editor->ampButton);
    EXPECT_EQ (list.currentPage, "amp");
    EXPECT_EQ (editor->ampPanel->getBounds(), juce::Rectangle<int> (0, 0, 1250, 610));
    EXPECT_TRUE (editor->ampPanel->isVisible());
    EXPECT_FALSE (editor->mainPanel->isVisible());
    // The top bar stays above the amp page and takes clicks; the header's guitar is covered.
    EXPECT_EQ (editor->getComponentAt (20, 20), editor->mainButton.get());
    EXPECT_TRUE (editor->presetBar->isParentOf (editor->getComponentAt (520, 20)));
    EXPECT_TRUE (editor->ampPanel->isParentOf (editor->getComponentAt (166, 281))
                 || editor->getComponentAt (166, 281) == editor->ampPanel.get());

    editor.press (*editor->tabButton);
    EXPECT_EQ (editor->tabPanel->getBounds(), juce::Rectangle<int> (0, 290, 1250, 320));
    EXPECT_TRUE (editor->tabPanel->isVisible());
    EXPECT_FALSE (editor->ampPanel->isVisible());
    EXPECT_EQ (editor->previousPage, nullptr);
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (editor->tabPanel.get()));

    // The lit button again: the name is stored, nothing moves.
    list.currentPage = "main";
    editor.press (*editor->tabButton);
    EXPECT_EQ (list.currentPage, "tab");
    EXPECT_EQ (editor->currentPage, editor->tabPanel.get());

    // Riffer, then Tab before the slide ends: the tab page slides back in, the riff page leaves,
    // and the page that was sliding out first ends parked below the window.
    const auto slideEnds = [&] {
        GuiTest::pumpUntil ([&] { return editor->previousPage == nullptr && ! juce::Desktop::getInstance().getAnimator().isAnimating(); });
    };
    editor.press (*editor->mainButton);
    slideEnds();
    editor.press (*editor->rifferButton);
    editor.press (*editor->tabButton);
    EXPECT_EQ (editor->previousPage, editor->riffPanel.get());
    slideEnds();
    EXPECT_EQ (editor->mainPanel->getY(), 610);
    EXPECT_EQ (editor->tabPanel->getBounds(), juce::Rectangle<int> (0, 290, 1250, 320));
    EXPECT_TRUE (editor->tabPanel->isVisible());
    EXPECT_FALSE (editor->riffPanel->isVisible());
    EXPECT_EQ (editor->previousPage, nullptr);

    // Animation off: pages swap at once.
    list.animationDisabled = true;
    editor.press (*editor->mainButton);
    EXPECT_EQ (editor->mainPanel->getBounds(), juce::Rectangle<int> (0, 320, 1250, 290));
    EXPECT_TRUE (editor->mainPanel->isVisible());
    EXPECT_FALSE (editor->tabPanel->isVisible());

    // The effects page: its GL starts 300 ms after it is shown and stops the moment it is left.
    editor.press (*editor->fxButton);
    EXPECT_TRUE (editor->isOneShotRunning());
    GuiTest::pumpUntil ([&] { return editor->fxPanel->isGLOn(); });
    EXPECT_TRUE (editor->fxPanel->panel->getContext().isAttached());
    editor.press (*editor->mainButton);
    EXPECT_FALSE (editor->fxPanel->isGLOn());
    EXPECT_FALSE (editor->fxPanel->panel->getContext().isAttached());
}

TEST_F (EditorWindow, ForcedStringMarkerAndPopUps)
{
    OpenEditor editor (processor);
    auto& list = processor.getParameters();
    struct Case
    {
        int forced;
        bool shown;
        juce::Point<int> at;
    };
    for (const auto& c : { Case { 0, true, { 1205, 271 } }, Case { 8, true, { 1195, 151 } }, Case { 4, true, { 1200, 211 } },
                           Case { -1, false, { 1200, 211 } } })
    {
        list.strummerPosition = c.forced;
        processor.getController().raiseDirtyFlag (17);
        processor.getController().processGuiUpdate();
        EXPECT_EQ (editor->stringMarker->isVisible(), c.shown) << c.forced;
        EXPECT_EQ (editor->stringMarker->getPosition(), c.at) << c.forced;
    }

    // A whole-state load closes the sample editor at the next pass; the button goes dark.
    editor.press (*editor->editorButton);
    ASSERT_NE (editor->sampleEditorWindow, nullptr);
    EXPECT_TRUE (editor->sampleEditorWindow->isOnDesktop());
    processor.getController().raiseDirtyFlag (20);
    processor.getController().processGuiUpdate();
    EXPECT_EQ (editor->sampleEditorWindow, nullptr);
    EXPECT_FALSE (editor->editorButton->getToggleState());

    // The settings panel: its own close control turns the button off; the button closes it too.
    editor.press (*editor->settingsButton);
    ASSERT_NE (editor->settingsPanel, nullptr);
    editor->settingsPanel->closeButton->triggerClick();
    GuiTest::deliverPosted();
    EXPECT_EQ (editor->settingsPanel, nullptr);
    EXPECT_FALSE (editor->settingsButton->getToggleState());
    editor.press (*editor->settingsButton);
    editor->settingsButton->setToggleState (false, juce::dontSendNotification);
    editor->buttonClicked (editor->settingsButton.get());
    EXPECT_EQ (editor->settingsPanel, nullptr);

    // A load that ended while the window was hidden leaves no disabled window behind a spinner.
    editor->loadingStarted();
    EXPECT_TRUE (editor->isShowingSpinner());
    editor->setVisible (false);
    EXPECT_FALSE (processor.isThreadRunning());
    editor->setVisible (true);
    EXPECT_FALSE (editor->isShowingSpinner());
    EXPECT_TRUE (editor->isEnabled());

    // Tooltips follow the display setting.
    list.tooltipsDisabled = true;
    processor.getController().raiseDirtyFlag (13);
    processor.getController().processGuiUpdate();
    EXPECT_FALSE (editor->getTooltipWindow().areTipsEnabled());
    list.tooltipsDisabled = false;
    processor.getController().raiseDirtyFlag (13);
    processor.getController().processGuiUpdate();
    EXPECT_TRUE (editor->getTooltipWindow().areTipsEnabled());
}

TEST_F (EditorWindow, TunerReadout)
{
    OpenEditor editor (processor);
    GuiTest::Mouse mouse (*editor->tuners[0]);
    const auto centre = editor->tuners[0]->getLocalBounds().getCentre().toFloat();

    // Pressing a peg shows the readout for as long as it is held, also after something asked the
    // display for its buttons (as a menu or a drag's auto-repeat in an earlier test may have).
    EXPECT_FALSE (editor->tunerStringLabel->isVisible());
    juce::ComponentPeer::getCurrentModifiersRealtime();
    mouse.press (centre);
    GuiTest::deliverPosted();
    EXPECT_TRUE (editor->tunerStringLabel->isVisible());
    EXPECT_EQ (editor->tunerStringLabel->getText(), "String: 9C# Tuner: 0");
    EXPECT_EQ (editor->tunerPitchLabel->getText(), "Pitch: C#0(25)");
    mouse.release (centre);
    EXPECT_FALSE (editor->tunerPitchLabel->isVisible());

    // Dragging peg 8 one step down; 20 pixels cover the whole range.
    GuiTest::Mouse top (*editor->tuners[8]);
    const auto c8 = editor->tuners[8]->getLocalBounds().getCentre().toFloat();
    top.press (c8);
    top.moveTo (c8 + juce::Point<float> (0.0f, 10.0f));
    EXPECT_EQ (processor.getParameters().getParameter (291), -1.0f);
    EXPECT_EQ (editor->tunerStringLabel->getText(), "String: 1E Tuner: -1");
    EXPECT_EQ (editor->tunerPitchLabel->getText(), "Pitch: D#3(63)");
    top.moveTo (c8 + juce::Point<float> (0.0f, 20.0f));
    EXPECT_EQ (processor.getParameters().getParameter (291), -2.0f);
    top.release (c8 + juce::Point<float> (0.0f, 20.0f));

    // A host change: texts follow, hidden, and the riff page is refreshed.
    editor.press (*editor->rifferButton);
    auto& riff = processor.getParameters().currentRiff;
    const auto riffName = riff.name;
    riff.name = "Tuned Riff";
    processor.setParameterFromGUI (287, -2.0f, nullptr);
    processor.getController().processGuiUpdate();
    GuiTest::deliverPosted();
    EXPECT_EQ (editor->tunerStringLabel->getText(), "String: 5A Tuner: -2");
    EXPECT_EQ (editor->tunerPitchLabel->getText(), "Pitch: G1(43)");
    EXPECT_FALSE (editor->tunerStringLabel->isVisible());
    EXPECT_EQ (editor->riffPanel->riffNameLabel->getText(), "Tuned Riff"); // the page's status check ran
    riff.name = riffName;

    // A tuner the window does not know changes no text but still refreshes the riff page.
    editor->updateTunerText (-1);
    EXPECT_EQ (editor->tunerStringLabel->getText(), "String: 5A Tuner: -2");
    for (int p : { 287, 291 })
        processor.setParameterFromGUI (p, 0.0f, nullptr);
}

TEST_F (EditorWindow, FretboardPostsNotesThroughTheControlPath)
{
    OpenEditor editor (processor);
    auto& board = *editor->fretBoard;
    std::vector<VKCtrlMsg> posted;
    board.post = [&posted] (const VKCtrlMsg& m) { posted.push_back (m); };

    // The centre of a cell in the board's coordinates.
    const auto cell = [&] (int column, int row) {
        return juce::Point<float> (0.5f * (float) (Geo::fretXL[column] + Geo::fretXR[column]) - (float) board.getX(),
                                   0.5f * (float) (Geo::boundaryY (row, column) + Geo::boundaryY (row + 1, column)) - (float) board.getY());
    };
    GuiTest::Mouse mouse (board);

    // Capo 0, column 5, third row: the whole record of the press, then the release.
    processor.setParameterFromGUI (15, 0.0f, nullptr);
    mouse.press (cell (5, 2));
    ASSERT_EQ (posted.size(), 1u);
    VKCtrlMsg expected;
    expected.type = VKCtrlMsgType::NoteOn;
    expected.ext.velocity = 80;
    expected.ext.string = 6;
    expected.ext.fret = 5;
    expected.ext.noteFlagB = true;
    EXPECT_EQ (fieldsOf (posted[0].ext), fieldsOf (expected.ext));
    EXPECT_EQ (expected.ext.sampleGroup, -1); // the untouched fields keep the record's defaults
    EXPECT_EQ (expected.ext.playedFret, -1);
    EXPECT_TRUE (expected.ext.releasable);
    EXPECT_EQ (posted[0].type, VKCtrlMsgType::NoteOn);
    EXPECT_FALSE (posted[0].skipControlModule);

    // Dragging to column 7 releases 5 then plays 7; within the cell nothing.
    mouse.moveTo (cell (5, 2) + juce::Point<float> (2.0f, 0.0f));
    EXPECT_EQ (posted.size(), 1u);
    mouse.moveTo (cell (7, 2));
    ASSERT_EQ (posted.size(), 3u);
    EXPECT_EQ (posted[1].type, VKCtrlMsgType::NoteOff);
    EXPECT_EQ (posted[1].ext.fret, 5);
    EXPECT_FALSE (posted[1].ext.noteFlagB);
    EXPECT_EQ (posted[2].type, VKCtrlMsgType::NoteOn);
    EXPECT_EQ (posted[2].ext.fret, 7);

    // Leaving the board releases; the release after it posts nothing.
    board.mouseExit (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       &board, &board, juce::Time(), {}, juce::Time(), 1, false));
    ASSERT_EQ (posted.size(), 4u);
    EXPECT_EQ (posted[3].type, VKCtrlMsgType::NoteOff);
    EXPECT_EQ (posted[3].ext.fret, 7);
    mouse.release (cell (7, 2));
    EXPECT_EQ (posted.size(), 4u);

    // Capo 3 (set by the host, no main page needed): column 2 plays nothing, its release is
    // fret -1; dragging onto it keeps the held note.
    processor.setParameterFromGUI (15, 3.0f, nullptr);
    posted.clear();
    mouse.press (cell (2, 2));
    EXPECT_TRUE (posted.empty());
    mouse.release (cell (2, 2));
    ASSERT_EQ (posted.size(), 1u);
    EXPECT_EQ (posted[0].type, VKCtrlMsgType::NoteOff);
    EXPECT_EQ (posted[0].ext.fret, -1);
    posted.clear();
    mouse.press (cell (6, 0));
    ASSERT_EQ (posted.size(), 1u);
    EXPECT_EQ (posted[0].ext.string, 8);
    EXPECT_EQ (posted[0].ext.fret, 3);
    mouse.moveTo (cell (1, 0));
    EXPECT_EQ (posted.size(), 1u);
    mouse.release (cell (1, 0));

    // Above the neck (a column, no string) or beyond the last column: nothing at all.
    posted.clear();
    mouse.click ({ 2.0f, 2.0f });
    mouse.click ({ 730.0f, 60.0f });
    EXPECT_TRUE (posted.empty());
    EXPECT_EQ (board.hitTest (2, 2).column, 0);
    EXPECT_EQ (board.hitTest (2, 2).string, -1);
    EXPECT_EQ (board.hitTest (730, 60).column, -1);
    processor.setParameterFromGUI (15, 0.0f, nullptr);
}

// What the window sends reaches the audio thread: a fretboard press plays string 6 at fret 5 and
// the Tap key switch selects tapping.
TEST (EditorAudioPath, FretboardAndKeySwitchReachTheInstrument)
{
    auto processor = GrwHeadless::createProcessor (44100.0, 512);
    ASSERT_NE (processor, nullptr);
    auto& list = processor->getParameters();
    list.currentPage = "main";
    processor->setParameterFromGUI (15, 0.0f, nullptr);
    OpenEditor editor (*processor);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    const auto play = [&] (int blocks) {
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, 512));
        }
    };

    auto& board = *editor->fretBoard;
    const juce::Point<float> cell (0.5f * (float) (Geo::fretXL[5] + Geo::fretXR[5]) - (float) board.getX(),
                                   0.5f * (float) (Geo::boundaryY (2, 5) + Geo::boundaryY (3, 5)) - (float) board.getY());
    GuiTest::Mouse mouse (board);
    mouse.press (cell);
    play (20);
    processor->getController().processGuiUpdate();
    const auto& held = processor->getController().getHeldNotes();
    const bool found = std::any_of (held.begin(), held.end(), [] (const VKCtrlExt& n) { return n.string == 6 && n.fret == 5; });
    EXPECT_TRUE (found);
    EXPECT_GT (peak, 0.0f);
    mouse.release (cell);
    play (4);

    editor->mainPanel->tapButton->setToggleState (true, juce::dontSendNotification);
    editor->mainPanel->buttonClicked (editor->mainPanel->tapButton.get());
    play (4);
    EXPECT_EQ (list.articulationCode.load(), 158);
    processor->getController().processGuiUpdate();
    EXPECT_TRUE (editor->mainPanel->tapButton->getToggleState());
    EXPECT_FALSE (editor->mainPanel->susButton->getToggleState());
}
