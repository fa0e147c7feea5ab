/*
 * Tests of the settings window built on the shared processor: page switching, dragging,
 * always-on-top, every settings page, the update check on the about page, the editor's header
 * button and the velocity-layer track. The fixture wraps the processor in recording services,
 * rereads the stored settings into the parameter list, and builds the panel on both. Tests act
 * through clicks or selector changes, then check three places: the recorded parameter writes (id
 * and value pairs), keys in the "info" store, and fields of the list, the instrument or the
 * riffer. The processor, the settings store and the seams are shared by every test. So tests that
 * change them put the old values back and reread the settings, and TearDown clears the seams.
 */
#include "EditorTestSupport.h"
#include "GuiTestSupport.h"

#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "base/VKUpdateChecker.h"
#include "engine/VKAudioModule.h"
#include "engine/VKInstrument.h"
#include "gui/PluginEditor.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/settings/SettingsPages.h"
#include "gui/widgets/VKMultipleSliders.h"
#include "gui/settings/SettingsSeams.h"
#include "gui/settings/VKEnvelopeCurves.h"
#include "gui/settings/VKSettingsPanelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKIndexButtons.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/KORParameterList.h"
#include "performance/VKRiffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace
{
// Clicks and lets the click arrive (the framework posts it).
void clickSettingsControl (juce::Button& b)
{
    b.triggerClick();
    // Every check after a click depends on this delivery; without it the click's handler would not
    // yet have run and the check would see the old state.
    GuiTest::deliverPosted();
}

juce::String readInfo (const juce::String& key)
{
    // Reads from the same "info" group and app name that writeInfo uses.
    // StartValuesOfTheSettingsMirrors treats a value containing "NotFound" as a key that was never
    // stored.
    return VKProperty::readKey ("info", juce::String (LocalAppInfo::getInstance().getAppName()), key).toString();
}

void writeInfo (const juce::String& key, const juce::String& value)
{
    // Writes to the real settings store on disk, shared by all tests, so each test that writes
    // here puts the old values back before it ends.
    VKProperty::setKey ("info", juce::String (LocalAppInfo::getInstance().getAppName()), key, value);
}

// A settings window on the shared processor, its parameter writes recorded.
struct SettingsWindow : GuiTest::SharedProcessorSuite
{
    void SetUp() override
    {
        services = std::make_unique<GuiTest::RecordingServices> (*processor);
        // Rereads the store first, so the list the panel is built on holds the stored values and
        // not fields an earlier test left changed in memory.
        list().readSettings();
        panel = std::make_unique<VKSettingsPanelV1> (services.get(), &list(), &processor->getInstrument(), &processor->getController());
    }
    void TearDown() override
    {
        // The panel goes first, then the seams. Several tests install seam lambdas that capture
        // their locals by reference, and an uncleared seam would call into a finished test's
        // stack.
        panel.reset();
        SettingsSeams::folderChooser = {};
        SettingsSeams::documentOpener = {};
    }
    KORParameterList& list() { return processor->getParameters(); }
    void show (VKStateButton& b)
    {
        b.setToggleState (true, juce::sendNotificationSync);
    }
    std::unique_ptr<GuiTest::RecordingServices> services;
    std::unique_ptr<VKSettingsPanelV1> panel;
};
} // namespace

// A fresh panel is 620 by 605 and shows the system page. The system page is 523 tall, 30 more than
// the about page's 493.
TEST_F (SettingsWindow, OpensOnSystemSwitchesPagesAndHidesOnClose)
{
    auto& p = *panel;
    EXPECT_EQ (p.getWidth(), 620);
    EXPECT_EQ (p.getHeight(), 605);
    EXPECT_EQ (p.currentPage, p.systemPage.get());
    EXPECT_TRUE (p.systemPage->isVisible());
    EXPECT_EQ (p.systemPage->getBounds(), juce::Rectangle<int> (11, 60, 598, 523));
    EXPECT_EQ (p.aboutPage->getBounds(), juce::Rectangle<int> (11, 60, 598, 493));

    // The about button appears twice in a row, so the second click lands on the lit button and
    // must leave it lit with its page still shown.
    const std::pair<VKStateButton*, juce::Component*> pages[] = {
        { p.midiButton.get(), p.midiPage.get() },       { p.sampleButton.get(), p.samplePage.get() },
        { p.rifferButton.get(), p.rifferPage.get() },   { p.displayButton.get(), p.displayPage.get() },
        { p.aboutButton.get(), p.aboutPage.get() },     { p.aboutButton.get(), p.aboutPage.get() }, // the lit one again
        { p.systemButton.get(), p.systemPage.get() },
    };
    for (const auto& [button, page] : pages)
    {
        clickSettingsControl (*button);
        EXPECT_TRUE (button->getToggleState());
        EXPECT_EQ (p.currentPage, page);
        int lit = 0, shown = 0;
        // Exactly one lit tab and one visible page prove that a switch turns off the previous tab
        // and hides the previous page.
        for (auto* b : { p.systemButton.get(), p.midiButton.get(), p.sampleButton.get(), p.rifferButton.get(), p.displayButton.get(), p.aboutButton.get() })
            lit += b->getToggleState();
        // Only children of type DraggableComponent are counted, which keeps the panel's other
        // controls out of the tally.
        for (auto* c : p.getChildren())
            shown += dynamic_cast<DraggableComponent*> (c) != nullptr && c->isVisible();
        EXPECT_EQ (lit, 1);
        EXPECT_EQ (shown, 1);
    }

    // Nobody listens: the close button only hides.
    p.setVisible (true);
    // With no listener attached, this click only hides the panel and destroys nothing.
    clickSettingsControl (*p.closeButton);
    EXPECT_FALSE (p.isVisible());
}

TEST_F (SettingsWindow, DragOnAPageMovesTheWindowAndOnTopFollowsTheSetting)
{
    panel->setTopLeftPosition (100, 100);
    // The panel is put on the desktop so that its position is a real window position that a drag
    // can change.
    panel->addToDesktop (0);
    panel->setVisible (true);
    GuiTest::Mouse mouse (*panel->midiPage);
    clickSettingsControl (*panel->midiButton);
    // The press is at (300, 450) on the MIDI page and the release is 40 right and 20 down. The
    // window moves by the same amount, from (100, 100) to (140, 120).
    mouse.press ({ 300.0f, 450.0f });
    mouse.moveTo ({ 340.0f, 470.0f });
    mouse.release ({ 340.0f, 470.0f });
    EXPECT_EQ (panel->getPosition(), juce::Point<int> (140, 120));
    // The dragged panel is destroyed so that only the windows built in the loop below stand.
    panel.reset();

    // A missing key gives on-top, "false" turns it off, and "TRUE" turns it on. So the default is
    // on and the stored word is read regardless of case.
    for (const auto& [stored, onTop] : { std::pair<const char*, bool> { "KeyNotFound", true }, { "false", false }, { "TRUE", true } })
    {
        writeInfo ("DlgAlwaysOnTop", stored);
        list().readSettings();
        VKSettingsPanelV1 window (services.get(), &list(), &processor->getInstrument(), &processor->getController());
        EXPECT_EQ (window.isAlwaysOnTop(), onTop) << stored;
    }
    // Puts back the stored setting the other tests expect, and rereads it into the list.
    writeInfo ("DlgAlwaysOnTop", "true");
    list().readSettings();
}

TEST_F (SettingsWindow, SystemPage)
{
    auto& page = *panel->systemPage;
    // Toggles send +1 and -1; the mod time, the poly bender and the master tune have the
    // translations of their keys.
    services->writes.clear();
    clickSettingsControl (*page.polyBenderToggle);
    clickSettingsControl (*page.polyBenderToggle);
    // Exactly two writes to parameter 298. The first is +1, so the toggle is taken to start off
    // here.
    ASSERT_EQ (services->writes.size(), 2u);
    EXPECT_EQ (services->writes[0], std::make_pair (298, 1.0f));
    EXPECT_EQ (services->writes[1], std::make_pair (298, -1.0f));
    EXPECT_EQ (page.modTimeNumber->getTooltip(), GrwText::translate ("ModTimeC", {}));
    EXPECT_EQ (page.polyBenderToggle->getTooltip(), GrwText::translate ("PolyBendC"));
    EXPECT_EQ (page.masterTuneBar->getTooltip(), GrwText::translate ("MasterTuneC"));

    // Max Voices locks while voices sound and frees at the next tick after they stop.
    auto& instrument = processor->getInstrument();
    // The instrument is shared, so the real count is kept and put back after the two ticks.
    const int voices = instrument.activeVoiceCount;
    instrument.activeVoiceCount = 3;
    // The page's timer callback is called directly, so the test needs no real timer and reads the
    // result at once.
    page.timerCallback();
    EXPECT_FALSE (page.maxVoicesBar->isEnabled());
    EXPECT_FALSE (page.maxVoicesNumber->isActive());
    EXPECT_EQ (page.voicesLabel->getText(), "3");
    instrument.activeVoiceCount = 0;
    page.timerCallback();
    EXPECT_TRUE (page.maxVoicesBar->isEnabled());
    EXPECT_TRUE (page.maxVoicesNumber->isActive());
    instrument.activeVoiceCount = voices;
    // The figure has exactly two decimals, as in "12.34 MB".
    EXPECT_TRUE (page.memoryLabel->getText().matchesWildcard ("*.?? MB", false)) << page.memoryLabel->getText();
    // The Voices and Memory captions are right-aligned up to x 92 and 183: the values start a
    // gap after them, not touching them.
    for (const auto& [label, captionRight] : { std::pair { page.voicesLabel.get(), 92 }, std::pair { page.memoryLabel.get(), 183 } })
        EXPECT_GE (label->getX() + label->getBorderSize().getLeft(), captionRight + 4) << label->getText();

    // The chooser starts at the folder when the label names one, at home otherwise; a refused or
    // cancelled choice changes nothing.
    juce::File started;
    juce::File answer;
    SettingsSeams::folderChooser = [&] (const juce::String&, const juce::File& start, std::function<void (juce::File)> done) {
        started = start;
        done (answer);
    };
    const auto shown = page.folderLabel->getText();
    // An empty File stands for a cancelled choice; the /tmp path is a choice the services refuse.
    // In both cases the label must keep its text.
    for (const auto& choice : { juce::File(), juce::File ("/tmp/elsewhere") })
    {
        answer = choice;
        clickSettingsControl (*page.browseButton);
        EXPECT_EQ (page.folderLabel->getText(), shown);
    }
    // Both rounds started at the folder the label showed.
    EXPECT_EQ (started, juce::File (shown));
    // The label now names no folder, so the chooser must start at the user's home directory.
    page.folderLabel->setText ("KeyNotFound", juce::dontSendNotification);
    clickSettingsControl (*page.browseButton);
    EXPECT_EQ (started, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

// A folder that cannot be saved is told on the page, and the page keeps showing the folder still
// stored; the next choice clears the words. The services answer as the processor does: false, and
// why the folder was not saved (here what the settings store says when the settings file is gone,
// as where the first start could not write it), or no reason for a refusal with a notice of its own.
TEST_F (SettingsWindow, AFolderThatCannotBeSavedIsToldOnThePage)
{
    struct FolderServices : GuiTest::RecordingServices
    {
        using RecordingServices::RecordingServices;
        // Records each folder offered and refuses every one, so the page has to report a failure.
        bool setInstDir (juce::String folder) override
        {
            asked.add (folder);
            return false;
        }
        // The page asks for the reason separately after a refusal; an empty string stands for a
        // refusal with no reason.
        juce::String getInstDirSaveError() override { return saveError; }
        juce::StringArray asked;
        juce::String saveError;
    };
    // The old panel holds a raw pointer to the old services, so it is destroyed before the move
    // below destroys those services.
    panel.reset();
    auto folderServices = std::make_unique<FolderServices> (*processor);
    // The reference is taken before the move, because afterwards the fixture's pointer holds only
    // the base type.
    auto& folders = *folderServices;
    services = std::move (folderServices);
    panel = std::make_unique<VKSettingsPanelV1> (services.get(), &list(), &processor->getInstrument(), &processor->getController());
    auto& page = *panel->systemPage;
    const auto stored = page.folderLabel->getText();
    ASSERT_NE (page.folderStatus, nullptr);
    EXPECT_EQ (page.folderStatus->getText(), "");

    const juce::File another ("/tmp/another-library");
    SettingsSeams::folderChooser = [&] (const juce::String&, const juce::File&, std::function<void (juce::File)> done) { done (another); };
    const auto app = juce::String (LocalAppInfo::getInstance().getAppName());
    const auto settings = VKProperty::getSettingsFile ("inst", app);
    const auto aside = settings.getSiblingFile ("aside.plist");
    // The settings file is moved aside so that setKey fails for real, and its real error text
    // becomes the services' reason.
    ASSERT_TRUE (settings.moveFileTo (aside));
    folders.saveError = VKProperty::setKey ("inst", app, "InstDir", another.getFullPathName());
    // The file is put back before any other check can stop the test, so later tests find their
    // settings.
    ASSERT_TRUE (aside.moveFileTo (settings));
    ASSERT_EQ (folders.saveError, "cannot write " + settings.getFullPathName() + ": there is no such file");

    clickSettingsControl (*page.browseButton);
    EXPECT_EQ (folders.asked, juce::StringArray (another.getFullPathName()));
    EXPECT_EQ (page.folderLabel->getText(), stored);
    EXPECT_EQ (page.folderStatus->getText(), "Not saved: there is no such file");
    EXPECT_EQ (page.folderStatus->getTooltip(), folders.saveError);

    // The words stand whole in the first frame, clear of the memory figure, in their own colour.
    page.timerCallback();
    // The tick has run, so these are the bounds the page shows in its first frame.
    const auto area = page.folderStatus->getBounds();
    EXPECT_FALSE (area.intersects (page.memoryLabel->getBounds()));
    EXPECT_TRUE (juce::Rectangle<int> (18, 17, 542, 145).contains (area));
    // So do those of the other failures a disk or the store may give.
    const auto font = page.folderStatus->getFont();
    // The room is the label's width minus its borders. Every reason must fit there at the label's
    // smallest horizontal scale, or the words would be cut.
    const auto room = (float) page.folderStatus->getBorderSize().subtractedFrom (area).getWidth();
    const juce::String reasons[] = { std::strerror (ENOSPC), std::strerror (EROFS), std::strerror (EIO), "there is no such file",
                                     "it is not a settings list" };
    for (const auto& reason : reasons)
    {
        const auto words = GrwText::translate ("PathNotSaved").replace ("%s", reason);
        EXPECT_LE (font.getStringWidthFloat (words) * page.folderStatus->getMinimumHorizontalScale(), room) << words;
    }
    panel->setVisible (true);
    const auto image = GuiTest::snapshot (*panel, "settings-folder-not-saved");
    // The status bounds are relative to the page; adding the page's position gives panel
    // coordinates for the snapshot.
    const auto inPanel = area + page.getPosition();
    int ink = 0;
    for (int y = inPanel.getY(); y < inPanel.getBottom(); ++y)
        for (int x = inPanel.getX(); x < inPanel.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Pixels whose red exceeds both green and blue by more than 60 count as the status
            // colour; white and grey do not.
            ink += c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 60 ? 1 : 0;
        }
    EXPECT_GT (ink, 50) << "the words are not on the page";

    // A refusal (the processor shows its own notice) takes the words away.
    folders.saveError.clear();
    clickSettingsControl (*page.browseButton);
    // The second refusal reached the services too, and with no reason given the status is cleared.
    EXPECT_EQ (folders.asked.size(), 2);
    EXPECT_EQ (page.folderStatus->getText(), "");
    EXPECT_EQ (page.folderLabel->getText(), stored);
}

TEST_F (SettingsWindow, MidiPageChannelTable)
{
    // String n gets channel n. The selectors run from string 9 down, so selector 0 shows key
    // midiGuitarChannel9, which is "9".
    for (int n = 1; n <= 9; ++n)
        writeInfo ("midiGuitarChannel" + juce::String (n), juce::String (n));
    // "strman" lights export-mode button 1 and leaves button 0 dark.
    writeInfo ("midiExportMode", "strman");
    list().readSettings();
    panel = std::make_unique<VKSettingsPanelV1> (services.get(), &list(), &processor->getInstrument(), &processor->getController());
    auto& page = *panel->midiPage;
    const auto shown = [&] {
        juce::StringArray texts;
        for (auto* box : page.channelSelectors)
            texts.add (box->getText());
        return texts.joinIntoString (" ");
    };
    EXPECT_EQ (shown(), "9 8 7 6 5 4 3 2 1");
    EXPECT_TRUE (page.exportModeButtons[1]->getToggleState());
    EXPECT_FALSE (page.exportModeButtons[0]->getToggleState());

    // Invert writes the table and the settings at once; twice gives the table back.
    clickSettingsControl (*page.invertButton);
    // After inverting, selector 0 shows 1. The list holds zero-based channels, so entry 0 is 0 and
    // entry 8 is 8, and string 9's key is stored as "1".
    EXPECT_EQ (shown(), "1 2 3 4 5 6 7 8 9");
    EXPECT_EQ (list().midiOutChannels[0], 0);
    EXPECT_EQ (list().midiOutChannels[8], 8);
    EXPECT_EQ (readInfo ("midiGuitarChannel9"), "1");
    clickSettingsControl (*page.invertButton);
    EXPECT_EQ (shown(), "9 8 7 6 5 4 3 2 1");
    EXPECT_EQ (readInfo ("midiGuitarChannel9"), "9");

    // A mirrored table stores nothing.
    writeInfo ("midiGuitarChannel1", "marker");
    // All nine selectors on channel 5 form a table that inverts into itself, so no key is written
    // and the marker survives.
    for (int i = 0; i < 9; ++i)
        page.channelSelectors[i]->setSelectedId (5, juce::dontSendNotification);
    clickSettingsControl (*page.invertButton);
    EXPECT_EQ (readInfo ("midiGuitarChannel1"), "marker");

    // Channel 16 on the first selector: string 9's key and table entry 0.
    page.channelSelectors[0]->setSelectedId (16, juce::sendNotificationSync);
    // Selector 0 belongs to string 9, which stores "16". The list's entry 0 holds the zero-based
    // 15.
    EXPECT_EQ (readInfo ("midiGuitarChannel9"), "16");
    EXPECT_EQ (list().midiOutChannels[0], 15);

    // Export mode: the lit button stays lit and stores its mode again; the riffer follows.
    clickSettingsControl (*page.exportModeButtons[0]);
    EXPECT_TRUE (page.exportModeButtons[0]->getToggleState());
    EXPECT_FALSE (page.exportModeButtons[1]->getToggleState());
    // The mode is stored as the word "channel", and the list and the riffer both take mode 0.
    EXPECT_EQ (readInfo ("midiExportMode"), "channel");
    EXPECT_EQ (list().midiExportMode, 0);
    EXPECT_TRUE (list().midiExportByChannel);
    ASSERT_NE (list().riffer, nullptr);
    EXPECT_EQ (list().riffer->exportMode, 0);
    clickSettingsControl (*page.exportModeButtons[0]);
    EXPECT_TRUE (page.exportModeButtons[0]->getToggleState());
    clickSettingsControl (*page.exportModeButtons[1]);
    EXPECT_EQ (readInfo ("midiExportMode"), "strman");
    EXPECT_EQ (list().riffer->exportMode, 1);

    // Auto Off Velocity sends -1 off and +1 on.
    services->writes.clear();
    // The expected signs follow the toggle's starting state, so the check holds whether it starts
    // on or off.
    const bool wasOn = page.autoOffVelocityToggle->getToggleState();
    clickSettingsControl (*page.autoOffVelocityToggle);
    clickSettingsControl (*page.autoOffVelocityToggle);
    ASSERT_EQ (services->writes.size(), 2u);
    // Parameter 321 gets -1 when the toggle goes off and +1 when it comes on.
    EXPECT_EQ (services->writes[0], std::make_pair (321, wasOn ? -1.0f : 1.0f));
    EXPECT_EQ (services->writes[1], std::make_pair (321, wasOn ? 1.0f : -1.0f));

    // Puts back the identity table written at the start, so later tests read channel n for string
    // n.
    for (int n = 1; n <= 9; ++n)
        writeInfo ("midiGuitarChannel" + juce::String (n), juce::String (n));
    list().readSettings();
}

TEST_F (SettingsWindow, StartValuesOfTheSettingsMirrors)
{
    auto& list = this->list();
    struct Case
    {
        const char* key;
        const char* stored;
        std::function<bool()> holds;
    };
    // String 3 maps to list entry 9 - 3 = 6. Out-of-range, empty and missing values fall back to
    // 2, the zero-based channel 3. "5abc" reads its leading 5, which gives 4.
    const Case cases[] = {
        { "midiGuitarChannel3", "0", [&] { return list.midiOutChannels[6] == 2; } },
        { "midiGuitarChannel3", "17", [&] { return list.midiOutChannels[6] == 2; } },
        { "midiGuitarChannel3", "", [&] { return list.midiOutChannels[6] == 2; } },
        { "midiGuitarChannel3", "KeyNotFound", [&] { return list.midiOutChannels[6] == 2; } },
        { "midiGuitarChannel3", "5abc", [&] { return list.midiOutChannels[6] == 4; } },
        { "midiExportMode", "CHANNEL", [&] { return list.midiExportMode == 0 && list.midiExportByChannel; } },
        { "midiExportMode", "strman", [&] { return list.midiExportMode == 1 && ! list.midiExportByChannel; } },
        { "riffNoteDisp", "", [&] { return list.riffNoteDisp == 1; } },
        { "riffNoteDisp", "unknown", [&] { return list.riffNoteDisp == 1; } },
        { "riffNoteDisp", "velocity", [&] { return list.riffNoteDisp == 3; } },
        { "KBSkin", "control keys", [&] { return list.keyboardSkin == 1; } },
        { "KBSkin", "Nothing", [&] { return list.keyboardSkin == 3; } },
        { "riffDoesExportHum", "False", [&] { return ! list.riffDoesExportHum; } },
    };
    for (const auto& c : cases)
    {
        // The stored value is kept so that each case leaves the store as it found it.
        const auto before = readInfo (c.key);
        writeInfo (c.key, c.stored);
        list.readSettings();
        EXPECT_TRUE (c.holds()) << c.key << " = \"" << c.stored << "\"";
        // A key that was missing before is written back as an empty string.
        writeInfo (c.key, before.contains ("NotFound") ? juce::String() : before);
    }
    list.readSettings();
}

TEST_F (SettingsWindow, SampleRifferAndDisplayPages)
{
    // A preset's cycle mode lights its button; a click on the lit one sends it again.
    auto& sample = *panel->samplePage;
    // Parameter 303 set to 2 stands for a preset's cycle mode. The buttons are marked dirty so
    // that the refresh and update below repaint their state from it.
    list().setParameter (303, 2.0f);
    for (auto* b : sample.cycleModeButtons)
        b->isDirty = true;
    list().refreshBoundControls();
    for (auto* b : sample.cycleModeButtons)
        b->update();
    EXPECT_TRUE (sample.cycleModeButtons[2]->getToggleState());
    EXPECT_FALSE (sample.cycleModeButtons[0]->getToggleState());
    services->writes.clear();
    // A click on the already-lit button still writes, and sends the same value 2 again.
    clickSettingsControl (*sample.cycleModeButtons[2]);
    ASSERT_EQ (services->writes.size(), 1u);
    EXPECT_EQ (services->writes[0], std::make_pair (303, 2.0f));
    // Puts the cycle mode back to 0 for the tests that follow.
    list().setParameter (303, 0.0f);

    // Cycle Plus sends 1 when it comes on and -1 when it goes off.
    services->writes.clear();
    clickSettingsControl (*sample.cyclePlusToggle);
    clickSettingsControl (*sample.cyclePlusToggle);
    // Parameter 304 gets +1 on and -1 off, in click order.
    EXPECT_EQ (services->writes, (std::vector<std::pair<int, float>> { { 304, 1.0f }, { 304, -1.0f } }));

    // Cycle Reset clears the instrument's counter (the pool's counters with it).
    auto& module = processor->getInstrument().getAudioModule();
    // Any non-zero count will do; the reset must bring it to 0.
    module.cycleCounter = 7;
    clickSettingsControl (*sample.cycleResetButton);
    EXPECT_EQ (module.cycleCounter, 0);

    // Riffer: the toggles store their settings and reach the riffer; a note display change
    // stores the name and raises the riff page's repaint.
    auto& riffer = *panel->rifferPage;
    EXPECT_EQ (riffer.noteDisplaySelector->getText(), "Pitch");
    clickSettingsControl (*riffer.exportHumToggle);
    // The first click stores "false", so the toggle starts on; the riffer's flag follows the
    // stored word.
    EXPECT_EQ (readInfo ("riffDoesExportHum"), "false");
    EXPECT_FALSE (list().riffer->exportHumanize);
    clickSettingsControl (*riffer.exportHumToggle);
    EXPECT_TRUE (list().riffer->exportHumanize);
    // Selector id 4 stores "Velocity" and sets the list's value to 3, one below the id. Flag 24 is
    // the riff page's repaint.
    riffer.noteDisplaySelector->setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (readInfo ("riffNoteDisp"), "Velocity");
    EXPECT_EQ (list().riffNoteDisp, 3);
    EXPECT_TRUE (processor->getController().isDirtyFlagRaised (24));
    // Id 2 puts back the value 1 that an unknown or empty setting also reads as.
    riffer.noteDisplaySelector->setSelectedId (2, juce::sendNotificationSync);

    // Display: On Top off stops the window floating at once; GL only stores its key; the skin
    // name is stored and raises the keyboard's repaint.
    auto& display = *panel->displayPage;
    EXPECT_EQ (display.keyboardSkinSelector->getText(), list().keyboardSkin == 3 ? "Dark Keys" : display.keyboardSkinSelector->getText());
    // The toggle is set on without notification, so the click turns it off and the window must
    // stop floating at once.
    display.onTopToggle->setToggleState (true, juce::dontSendNotification);
    clickSettingsControl (*display.onTopToggle);
    EXPECT_FALSE (panel->isAlwaysOnTop());
    EXPECT_EQ (readInfo ("DlgAlwaysOnTop"), "false");
    EXPECT_TRUE (processor->getController().isDirtyFlagRaised (12));
    clickSettingsControl (*display.onTopToggle);
    EXPECT_TRUE (panel->isAlwaysOnTop());
    const bool animation = list().animationDisabled, tooltips = list().tooltipsDisabled;
    clickSettingsControl (*display.disableGLToggle);
    // GLEnable is stored as the opposite of the disable toggle. The animation and tooltip flags
    // must not change.
    EXPECT_EQ (readInfo ("GLEnable"), display.disableGLToggle->getToggleState() ? "false" : "true");
    EXPECT_EQ (list().animationDisabled, animation);
    EXPECT_EQ (list().tooltipsDisabled, tooltips);
    clickSettingsControl (*display.disableGLToggle);
    // Id 1 stores "Control Keys" and sets the skin to 1; flag 1 is the keyboard's repaint.
    display.keyboardSkinSelector->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (list().keyboardSkin, 1);
    EXPECT_EQ (readInfo ("KBSkin"), "Control Keys");
    EXPECT_TRUE (processor->getController().isDirtyFlagRaised (1));
    // Id 3 puts back the "Dark Keys" skin that the stored setting "Nothing" also reads as.
    display.keyboardSkinSelector->setSelectedId (3, juce::sendNotificationSync);
    processor->getController().processGuiUpdate();
}

TEST_F (SettingsWindow, AboutPageAsksOnceAndOpensThroughTheSeam)
{
    juce::StringArray opened;
    // Every address the page opens is recorded here instead of being opened.
    SettingsSeams::documentOpener = [&] (const juce::String& address) { opened.add (address); };
    struct Case
    {
        std::optional<juce::String> reply; // none: no server answers
        const char* shown;
    };
    for (const auto& c : { Case { "3.5.0", "AlreadyUpdate" }, Case { "3.6.0", "NeedUpdate" }, Case { std::nullopt, "UpdateUnknown" } })
    {
        // Only the "3.6.0" reply counts as an answer that leads somewhere. "3.5.0" shows
        // AlreadyUpdate, and no reply shows UpdateUnknown.
        const bool answer = c.reply.has_value() && *c.reply != "3.5.0";
        int queries = 0;
        // Clearing the cache makes the first page of each case ask again; the second page then
        // gets its answer from the cache.
        VKUpdateChecker::resetCache();
        VKUpdateChecker::setFetcher ([&] (const VKUpdateChecker::Request&) {
            ++queries;
            return c.reply;
        });
        // Nothing is claimed before the answer arrives; without a reply the page says so.
        AboutPage first (nullptr, services.get());
        EXPECT_EQ (first.newVersionButton->getButtonText(), "");
        GuiTest::pumpUntil ([&] { return first.newVersionButton->getButtonText().isNotEmpty(); });
        AboutPage second (nullptr, services.get());
        GuiTest::pumpUntil ([&] { return second.newVersionButton->getButtonText().isNotEmpty(); });
        // With a reply, the second page makes no new query. Without one, the fetcher is called
        // twice in all.
        EXPECT_EQ (queries, c.reply.has_value() ? 1 : 2) << c.shown; // the fallback server is asked too
        EXPECT_EQ (first.newVersionButton->getButtonText(), c.shown);
        EXPECT_EQ (second.newVersionButton->getButtonText(), c.shown);
        EXPECT_TRUE (first.newVersionButton->getTooltip().isNotEmpty()) << c.shown;
        // Only the answer that leads somewhere is coloured as a link; the others read as text.
        {
            auto& button = *first.newVersionButton;
            button.setSize (320, 26);
            juce::Image image (juce::Image::ARGB, 320, 26, true);
            {
                juce::Graphics g (image);
                button.paintButton (g, false, false);
            }
            int ink = 0, cyan = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (const auto px = image.getPixelAt (x, y); px.getAlpha() > 100)
                    {
                        ++ink;
                        // A pixel counts as cyan when its blue exceeds its red by more than 60.
                        // Only pixels with alpha above 100 count as ink.
                        cyan += px.getBlue() > px.getRed() + 60 ? 1 : 0;
                    }
            EXPECT_GT (ink, 20) << c.shown;
            EXPECT_EQ (cyan > ink / 2, answer) << c.shown << ": " << cyan << " of " << ink << " pixels cyan";
        }
        opened.clear();
        clickSettingsControl (*first.newVersionButton);
        // The update button opens an address only when the answer leads somewhere. The first link
        // button always opens its fixed address.
        EXPECT_EQ (opened.size(), answer ? 1 : 0);
        clickSettingsControl (*first.linkButtons[0]);
        EXPECT_TRUE (opened.contains (AboutPage::linkAddresses[0]));
    }
    VKUpdateChecker::resetCache();
    // A fetcher that never answers keeps the page built below, and later tests, from reaching any
    // server.
    VKUpdateChecker::setFetcher ([] (const VKUpdateChecker::Request&) { return std::optional<juce::String>(); });

    // The new-version text: cyan, dimmed to 75 % under the pointer.
    AboutPage page (nullptr, services.get());
    page.newVersionButton->setSize (150, 16);
    page.showUpdateAnswer (true);
    // The strongest alpha drawn, index 0 for normal and index 1 for under the pointer.
    int strongest[2] = {};
    for (const bool over : { false, true })
    {
        juce::Image image (juce::Image::ARGB, 150, 16, true);
        juce::Graphics g (image);
        page.newVersionButton->paintButton (g, over, false);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 150; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                strongest[over] = juce::jmax (strongest[over], (int) c.getAlpha());
                if (c.getAlpha() > 0)
                {
                    EXPECT_GT (c.getBlue(), c.getRed()) << over;
                }
            }
    }
    ASSERT_GT (strongest[0], 150);
    // Under the pointer the strongest alpha is 191 of 255, about 0.75 of the normal one, within
    // 0.02.
    EXPECT_NEAR ((double) strongest[1] / strongest[0], 191.0 / 255.0, 0.02);
}

TEST_F (SettingsWindow, HeaderButtonOpensWithOrWithoutFadeAndCloses)
{
    panel.reset();
    std::unique_ptr<GrwAudioProcessorEditor> editor (dynamic_cast<GrwAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    const bool animation = list().animationDisabled;
    for (const bool disabled : { true, false })
    {
        list().animationDisabled = disabled;
        // The toggle is set without notification and buttonClicked is called directly, so only the
        // editor's handler acts on the new state.
        editor->settingsButton->setToggleState (true, juce::dontSendNotification);
        editor->buttonClicked (editor->settingsButton.get());
        ASSERT_NE (editor->settingsPanel, nullptr);
        EXPECT_TRUE (editor->settingsPanel->isOnDesktop());
        EXPECT_EQ (editor->settingsPanel->currentPage, editor->settingsPanel->systemPage.get());
        // With animation off the panel is fully opaque at once. With it on, the alpha is still
        // below 1 while it fades in.
        if (disabled)
            EXPECT_EQ (editor->settingsPanel->getAlpha(), 1.0f);
        else
            EXPECT_LT (editor->settingsPanel->getAlpha(), 1.0f) << "fading in";
        editor->settingsButton->setToggleState (false, juce::dontSendNotification);
        editor->buttonClicked (editor->settingsButton.get());
        // Closing destroys the panel instead of hiding it.
        EXPECT_EQ (editor->settingsPanel, nullptr);
    }
    list().animationDisabled = animation;
    // Tells the processor the editor is going before the unique_ptr deletes it.
    processor->editorBeingDeleted (editor.get());
}

TEST_F (SettingsWindow, VelocityLayerThresholdsReadFromLoudToSoft)
{
    auto& page = *panel->midiPage;
    auto& layers = *page.velocityLayers;
    ASSERT_EQ (layers.getBounds(), juce::Rectangle<int> (70, 326, 412, 26));
    auto& values = processor->getInstrument().velocityLayers;
    // The instrument's layer values are shared, so they are kept and put back at the end.
    const int saved[3] = { values[0], values[1], values[2] };
    const int wanted[3] = { 95, 63, 31 };
    for (int i = 0; i < 3; ++i)
        values.set (i, wanted[i]);

    // The track runs from velocity 127 at its left end to 0 at its right: 95, 63 and 31 sit a
    // quarter, a half and three quarters along it, each number under its own handle.
    const int travel = layers.getWidth() - layers.handleWidth;
    int lastX = -1;
    for (int i = 0; i < 3; ++i)
    {
        // The handles run loud to soft: 95 sits (127 - 95) / 127 ≈ 0.252 of the travel along, 63
        // sits ≈ 0.504 and 31 sits ≈ 0.756. Each is within 0.01 of a quarter step, and each handle
        // lies further right than the last.
        const int x = VKMultipleSlidersV1::handleX (values[i], travel);
        EXPECT_NEAR ((double) x / travel, 0.25 * (i + 1), 0.01) << values[i];
        EXPECT_GT (x, lastX);
        lastX = x;
    }

    // The ends say so: "127" left of the track, "0" right of it.
    page.setBounds (0, 0, 580, 500);
    // The page gets a fixed size so that the snapshot holds both end labels at the coordinates
    // checked below.
    const auto image = GuiTest::snapshot (page, "settings-midi-thresholds");
    const auto inkIn = [&] (juce::Rectangle<int> area) {
        int ink = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                ink += c.getAlpha() > 40 ? 1 : 0;
            }
        return ink;
    };
    // The left box covers x 26 to 53, before the track's start at 70, where "127" is drawn; the
    // right box, from x 469, holds "0".
    EXPECT_GT (inkIn ({ 26, 263, 28, 15 }), 10);
    EXPECT_GT (inkIn ({ 469, 263, 20, 15 }), 5);
    // Puts the instrument's layer values back for later tests.
    for (int i = 0; i < 3; ++i)
        values.set (i, saved[i]);
}
