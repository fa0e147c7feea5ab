/*
 * Tests the main panel against a processor shared across the suite, building a fresh editor,
 * recording services and panel for each test. The panel's outgoing MIDI is captured in a vector,
 * and its parameter writes land in the services' log. Key-switch buttons must send note pairs and
 * no parameter writes. The articulation code and the armed position key drive the button lights
 * and keyboard colours, the controls write through the services, and the second level fader
 * follows the sound mode whether it changes from the box or from a parameter pass.
 */
#include "EditorTestSupport.h"
#include "GuiTestSupport.h"

#include "plugin/Headless.h"
#include "gui/KORMainPanel.h"
#include "gui/PluginEditor.h"
#include "gui/VKFretBoard.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKIndexButtons.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKTextSlider.h"

#include <BinaryDataCommon.h>

#include <gtest/gtest.h>

namespace
{
// The processor outlives each test, so SetUp resets the two parameter fields the tests rely on
// before building anything, and every test that changes shared state puts it back.
struct MainPage : GuiTest::SharedProcessorSuite
{

    void SetUp() override
    {
        auto& list = processor->getParameters();
        // Code 151 is the rest state the articulation test expects: only Sus lit, keyboard mode 0.
        // Clearing the armed flag keeps an earlier test's armed state from leaking in.
        list.articulationCode = 151;
        list.positionKeyArmed = false;
        // The editor comes from the processor, so TearDown must hand it back through
        // editorBeingDeleted before destroying it.
        editor.reset (dynamic_cast<GrwAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        services = std::make_unique<GuiTest::RecordingServices> (*processor);
        // This panel is a second one beside the editor's own. It is built from embedded image data
        // and wired to the same parameter list and instrument, with raw pointers to the services
        // and the editor.
        page = std::make_unique<KORMainPanel> (BinaryDataCommon::temp_binary_data_432, BinaryDataCommon::temp_binary_data_432Size,
                                               services.get(), &list, editor.get(), &processor->getInstrument());
        // A visible host gives the widgets real bounds, which the mouse drags on the wheels need.
        host.addAndMakeVisible (*page);
        page->setTopLeftPosition (0, 0);
        // Every MIDI event the panel would post goes into events instead, so tests read them
        // without a host.
        page->postMidi = [this] (const VKMidiEvent& e) { events.push_back (e); };
    }
    void TearDown() override
    {
        // The panel goes first because it holds raw pointers to the services and the editor.
        page.reset();
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    void click (juce::Button& b)
    {
        // The toggle is flipped silently and the handler called directly, so the handler sees the
        // new state, as after a real click.
        b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
        page->buttonClicked (&b);
    }

    GuiTest::DesktopHost host { 1250, 290 };
    std::unique_ptr<GrwAudioProcessorEditor> editor;
    std::unique_ptr<GuiTest::RecordingServices> services;
    std::unique_ptr<KORMainPanel> page;
    std::vector<VKMidiEvent> events;
};
} // namespace

// Each key-switch button must send a note-on then a note-off for its note (12 for Sus to 18 for
// Tap) on channel 0 at velocity 30. For Tap that is 0x90 18 30, then 0x80 18 30.
TEST_F (MainPage, KeySwitchButtonsQueueNotesNotParameters)
{
    const std::pair<VKStateButton*, int> buttons[] = { { page->susButton.get(), 12 }, { page->nhButton.get(), 13 },
                                                       { page->pmButton.get(), 14 },  { page->sioButton.get(), 15 },
                                                       { page->lsButton.get(), 16 },  { page->hpButton.get(), 17 },
                                                       { page->tapButton.get(), 18 } };
    for (const auto& [button, note] : buttons)
    {
        events.clear();
        click (*button);
        ASSERT_EQ (events.size(), 2u) << note;
        for (int i = 0; i < 2; ++i)
        {
            const auto& e = events[(size_t) i];
            EXPECT_EQ (e.byteCount, 3);
            EXPECT_EQ (e.status, i == 0 ? 0x90 : 0x80);
            EXPECT_EQ (e.channel, 0);
            EXPECT_EQ (e.data1, note);
            EXPECT_EQ (e.data2, 30);
            EXPECT_EQ (e.frame, -1);
            EXPECT_FALSE (e.fromHost);
            EXPECT_EQ (e.spareTag, -1);
        }
    }
    // Checked once after all seven buttons, so a parameter write from any of them fails the test.
    EXPECT_TRUE (services->writes.empty());
}

TEST_F (MainPage, ArticulationLightsButtonsAndColoursTheKeyboard)
{
    auto& list = processor->getParameters();
    auto& keyboard = page->getKeyboard();
    // Builds one character per button in Sus NH PM SIO LS HP Tap order, so one comparison checks
    // all seven lights.
    const auto lit = [this] {
        juce::String s;
        for (auto* b : { page->susButton.get(), page->nhButton.get(), page->pmButton.get(), page->sioButton.get(), page->lsButton.get(),
                         page->hpButton.get(), page->tapButton.get() })
            s << (b->getToggleState() ? "1" : "0");
        return s;
    };
    struct Case
    {
        int code;
        const char* buttons; // Sus NH PM SIO LS HP Tap
        int mode;
    };
    // Code 154 lights Sus and PM together, 152 lights NH and sets keyboard mode 1, 158 lights Tap,
    // and 150 lights nothing.
    for (const auto& c : { Case { 151, "1000000", 0 }, Case { 152, "0100000", 1 }, Case { 154, "1010000", 0 },
                           Case { 158, "0000001", 0 }, Case { 150, "0000000", 0 } })
    {
        list.articulationCode = c.code;
        processor->getController().raiseDirtyFlag (15);
        page->checkKeyboardState();
        EXPECT_EQ (lit(), c.buttons) << c.code;
        EXPECT_EQ (keyboard.keyboardMode, c.mode) << c.code;
    }

    // Natural harmonics: the playable colour stops at 83; otherwise it reaches 88.
    list.articulationCode = 152;
    page->checkKeyboardState();
    // With code 152, note 83 still has playable colour 1 and 84 already colour 5. With 151, note
    // 88 keeps colour 1.
    EXPECT_EQ (keyboard.noteColour (83), 1);
    EXPECT_EQ (keyboard.noteColour (84), 5);
    list.articulationCode = 151;
    page->checkKeyboardState();
    EXPECT_EQ (keyboard.noteColour (88), 1);

    // The position key armed: the buttons keep their states, the capo targets light up.
    list.positionKeyArmed = true;
    // Arming keeps the Sus light from code 151 but switches the keyboard to mode 2.
    page->checkKeyboardState();
    EXPECT_EQ (lit(), "1000000");
    EXPECT_EQ (keyboard.keyboardMode, 2);
    // noteColour reads capoLogicValue at query time, with no checkKeyboardState call in the loop.
    // Logic 0 marks notes 25 to 39 as targets (colour 2) and logic 1 marks 25 to 45; the next note
    // is colour 5.
    for (const auto& [logic, last] : { std::pair<int, int> { 0, 39 }, std::pair<int, int> { 1, 45 } })
    {
        list.capoLogicValue = logic;
        EXPECT_EQ (keyboard.noteColour (25), 2) << logic;
        EXPECT_EQ (keyboard.noteColour (last), 2) << logic;
        EXPECT_EQ (keyboard.noteColour (last + 1), 5) << logic;
    }
    list.positionKeyArmed = false;
    list.capoLogicValue = 1;

    // Each page shows its own translated copy of the key table.
    EXPECT_STREQ (KORMainPanel::soloTips_[20 - 3], "CapoForceC_GRW");
    EXPECT_TRUE (page->getKeyTooltips()[20 - 3].startsWith ("Capo Key"));
    EXPECT_TRUE (page->getKeyTooltips()[19 - 3].isEmpty());
}

TEST_F (MainPage, ControlsWriteThroughTheServices)
{
    auto& list = processor->getParameters();

    // Play mode: the item index, not its id.
    page->playModeBox->setSelectedId (3, juce::sendNotificationSync);
    ASSERT_FALSE (services->writes.empty());
    EXPECT_EQ (services->writes.back(), (std::pair<int, float> { 294, 2.0f }));

    // The pitch wheel springs back to 0 when let go; the vibrato wheel stays.
    GuiTest::Mouse wheel (*page->pitchWheel);
    // Dragging up from y 33 to y 5 raises parameter 16 above zero. The release must then write 0
    // back.
    wheel.press ({ 5.0f, 33.0f });
    wheel.moveTo ({ 5.0f, 5.0f });
    EXPECT_GT (list.getParameter (16), 0.0f);
    wheel.release ({ 5.0f, 5.0f });
    EXPECT_EQ (services->writes.back(), (std::pair<int, float> { 16, 0.0f }));
    GuiTest::Mouse vibrato (*page->vibratoWheel);
    vibrato.press ({ 5.0f, 60.0f });
    vibrato.moveTo ({ 5.0f, 20.0f });
    vibrato.release ({ 5.0f, 20.0f });
    EXPECT_GT (list.getParameter (17), 0.0f);
    // The vibrato wheel keeps its value, so it is reset here for later tests on the shared
    // processor.
    processor->setParameterFromGUI (17, 0.0f, nullptr);

    // The capo knob moves the header fretboard's capo.
    page->capoKnob->setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (list.getParameter (15), 3.0f);
    EXPECT_EQ (editor->fretBoard->getCapo(), 3);
    page->capoKnob->setValue (0.0, juce::sendNotificationSync);

    // A toggle writes 1 or 0; the capo-logic stepper writes its index.
    click (*page->doublingButton);
    EXPECT_EQ (services->writes.back().first, 9);
    // The expected value is read after the click, so the check holds whichever state the shared
    // processor left the toggle in.
    EXPECT_EQ (services->writes.back().second, page->doublingButton->getToggleState() ? 1.0f : 0.0f);
}

TEST_F (MainPage, Mic2FollowsTheSoundModeFromAnySource)
{
    // The user picks a mode (the default is DI).
    page->soundModeBox->setSelectedId (1, juce::sendNotificationSync); // Stereo
    EXPECT_TRUE (page->levelFaders[1]->isEnabled());
    page->soundModeBox->setSelectedId (2, juce::sendNotificationSync); // DI
    ASSERT_FALSE (services->writes.empty());
    EXPECT_EQ (services->writes.back(), (std::pair<int, float> { 282, 1.0f }));
    EXPECT_FALSE (page->levelFaders[1]->isEnabled());
    EXPECT_FALSE (page->levelBoxes[1]->isActive());
    page->soundModeBox->setSelectedId (1, juce::sendNotificationSync); // Stereo
    EXPECT_TRUE (page->levelFaders[1]->isEnabled());
    EXPECT_TRUE (page->levelBoxes[1]->isActive());

    // A host or preset change of the sound mode: the controls follow at the next pass.
    processor->setParameterFromGUI (282, 1.0f, nullptr);
    processor->getController().processGuiUpdate();
    GuiTest::deliverPosted();
    EXPECT_FALSE (page->levelFaders[1]->isEnabled());
    EXPECT_FALSE (page->levelBoxes[1]->isActive());
    processor->setParameterFromGUI (282, 0.0f, nullptr);
    processor->getController().processGuiUpdate();
    GuiTest::deliverPosted();
    EXPECT_TRUE (page->levelFaders[1]->isEnabled());
}
