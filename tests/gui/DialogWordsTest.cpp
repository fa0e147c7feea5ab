// The words of the questions: a button says what happens when the question is about losing
// something, and the windows name what they do.

#include "GuiTestSupport.h"
#include "RiffTestSupport.h"

#include "gui/lookandfeel/VKAlertWindow.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/presets/PresetBar.h"
#include "gui/presets/PresetSaveDialog.h"
#include "params/KORParameterList.h"

#include <gtest/gtest.h>

// Each case passes two button words and a button count, then checks the words shown. Given words
// appear unchanged. Empty words fall back to OK and Cancel. With one button, for example {"", "",
// 1}, the box shows OK and has no cancel button at all.
TEST (DialogWords, TheBoxShowsTheCallersAnswersAndOkCancelWithoutThem)
{
    struct Case
    {
        // The words handed to the box; an empty string asks for its own default.
        const char *first, *second;
        int buttons;
        // What the box should show; a null shownSecond means no cancel button is expected.
        const char *shownFirst, *shownSecond;
    };
    const Case cases[] = { { "Replace", "Cancel", 2, "Replace", "Cancel" }, { "Discard", "Cancel", 2, "Discard", "Cancel" },
                           { "Yes", "No", 2, "Yes", "No" },                 { "", "", 2, "OK", "Cancel" },
                           { "", "", 1, "OK", nullptr } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shownFirst);
        VKAlertWindow box ("Warning", "A file of this name is already there. Replace it?", c.first, c.second, {},
                           juce::MessageBoxIconType::NoIcon, c.buttons, nullptr);
        EXPECT_EQ (box.okButton->getButtonText(), c.shownFirst);
        // ASSERT rather than EXPECT, so a missing cancel button ends the test before the
        // dereference below.
        ASSERT_EQ (box.cancelButton != nullptr, c.shownSecond != nullptr);
        if (c.shownSecond != nullptr)
        {
            EXPECT_EQ (box.cancelButton->getButtonText(), c.shownSecond);
        }
    }
}

// The title of each save dialog is derived from the library name alone.
TEST (DialogWords, SaveDialogsAndBarsNameWhatTheyHold)
{
    const std::pair<const char*, const char*> titles[] = { { "Presets", "Save Preset" },         { "FX-Comp", "Save Compressor Preset" },
                                                           { "FX-EQ", "Save EQ Preset" },        { "FX-Echo", "Save Delay Preset" },
                                                           { "FX-Reverb", "Save Reverb Preset" }, { "Amp", "Save Amp Preset" } };
    for (const auto& [library, title] : titles)
        EXPECT_EQ (PresetSaveDialog::titleFor (library), title);

    // A bar over a state no preset file holds says "Default", as the white tune bar does; a
    // preset of that very name read from its file keeps its name.
    KORParameterList list { nullptr, nullptr, nullptr };
    auto& manager = *list.getPresetManager (presetComp);
    // A freshly built list has no preset path, so the bar falls back to Default.
    EXPECT_EQ (PresetComponentBase::shownName (manager), "Default");
    const auto file = juce::File::createTempFile (".fxcompstate");
    file.replaceWithText ("<Compressor/>");
    manager.currentPreset.path = file.getFullPathName();
    // Once the path names an existing file and an index is set, shownName no longer answers
    // Default.
    manager.currentIndex = 0;
    EXPECT_EQ (PresetComponentBase::shownName (manager), "Preset");
    // The file goes before the rename, so the last check shows that a stored name is still shown
    // with no file behind the path.
    file.deleteFile();
    manager.currentPreset.name = "Chug";
    EXPECT_EQ (PresetComponentBase::shownName (manager), "Chug");
}

TEST_F (RiffPage, AnUnsavedRiffIsDiscardedOnlyByTheButtonThatSaysSo)
{
    // Marking the riff modified makes each file operation ask first. With answer false, each
    // question is declined, so none of the three operations goes ahead.
    riffer().riffModified();
    answer = false;
    for (int op : { VKRiffPanelV3::NewFile, VKRiffPanelV3::LoadFile, VKRiffPanelV3::ImportMidi })
        page->fileOperation (op);
    // One question per operation: New, Load and Import MIDI each ask once.
    ASSERT_EQ (confirmWords.size(), 3);
    for (const auto& word : confirmWords)
        EXPECT_EQ (word, "Discard");
    for (const auto& question : questions)
        EXPECT_TRUE (question.endsWith ("Discard them?")) << question;
}
