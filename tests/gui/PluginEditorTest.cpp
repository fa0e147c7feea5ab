#include "GuiTestSupport.h"

#include "plugin/Headless.h"
#include "plugin/UserContent.h"
#include "gui/PluginEditor.h"
#include "gui/KORMainPanel.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKMidiKeyboard.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"

#include <gtest/gtest.h>

namespace
{
bool showsNotice (const juce::Image& image)
{
    // The notice band's translucent red at its top-left corner.
    const auto c = image.getPixelAt (325, 88);
    return c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40;
}
} // namespace

TEST (PluginEditor, OpensAsTheFrameOnTheMainSkin)
{
    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    GuiTest::deliverPosted();

    auto* grwEditor = dynamic_cast<GrwAudioProcessorEditor*> (editor.get());
    ASSERT_NE (grwEditor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1250);
    EXPECT_EQ (editor->getHeight(), 610);
    EXPECT_EQ (&editor->getLookAndFeel(), static_cast<juce::LookAndFeel*> (&VKLookAndFeelV1::getDefault()));
    EXPECT_FALSE (grwEditor->isShowingSpinner());
    EXPECT_TRUE (editor->isEnabled());
    EXPECT_EQ (processor.getActiveEditor(), editor.get());

    // Tooltips: one window for the editor, bubbles of the white skin, transparent around them.
    const auto& tips = grwEditor->getTooltipWindow();
    EXPECT_EQ (&tips.getLookAndFeel(), static_cast<juce::LookAndFeel*> (&VKLookAndFeelWhite::getDefault()));
    EXPECT_FALSE (tips.isOpaque());
    EXPECT_EQ (tips.getParentComponent(), nullptr);

    const auto image = GuiTest::snapshot (*editor, "editor-main");
    EXPECT_EQ (image.getWidth(), 1250);
    EXPECT_FALSE (showsNotice (image));
    // The guitar lies across the header: its bone nut is far brighter than the window ground.
    EXPECT_GT (image.getPixelAt (235, 215).getBrightness(), image.getPixelAt (5, 100).getBrightness() + 0.4f);

    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

TEST (PluginEditor, SpinnerWhileLoadingAndNoticeOnFailure)
{
    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);
    GrwAudioProcessorEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);

    // A database that is not there: after the load the notice shows, in a text the shipped
    // translation file has.
    processor.changeDB ("NoSuchDatabase", false, true, false);
    GrwHeadless::waitUntilLoaded (processor);
    GuiTest::deliverPosted();
    EXPECT_FALSE (editor.isShowingSpinner());
    {
        GrwText::KeyRecorder recorder;
        const auto image = GuiTest::snapshot (editor, "editor-load-failed");
        EXPECT_TRUE (showsNotice (image));
        EXPECT_TRUE (recorder.getKeys().contains ("LoadSamplesFailed"));
        // The notice also names the folder the load read and the command that makes the demo
        // library there: the band grows under its longer text.
        EXPECT_TRUE (recorder.getKeys().contains ("LoadSamplesWhere"));
        for (const char* key : { "LoadSamplesCommand", "LoadSamplesSetUp" })
        {
            EXPECT_TRUE (recorder.getKeys().contains (key)) << key;
            EXPECT_TRUE (GrwText::translate (key).contains ("%s")) << key;
        }
        // The set-up command by its full path, which means something inside any host.
        EXPECT_TRUE (GrwInstall::setUpCommand().startsWith ("bash '/")) << GrwInstall::setUpCommand();
        EXPECT_TRUE (GrwInstall::setUpCommand().endsWith ("/tools/main-job.sh'")) << GrwInstall::setUpCommand();
        const auto below = image.getPixelAt (325, 150);
        EXPECT_GT (below.getRed(), below.getGreen() + 40) << "the band ends where the old one did";
    }

    // The end of a good load hides the spinner, enables the window again and drops the notice.
    processor.changeDB ("GRWBg", false, true, false);
    GrwHeadless::waitUntilLoaded (processor);
    GuiTest::deliverPosted();
    EXPECT_FALSE (editor.isShowingSpinner());
    EXPECT_TRUE (editor.isEnabled());
    EXPECT_FALSE (showsNotice (editor.createComponentSnapshot (editor.getLocalBounds())));
}

// An editor at rest wakes the process no more often than the controller's pass does: on the main
// page the output meter and the keyboard's keys rest in silence, and the pass (no call of the
// test's) sets them ticking again when a level comes or a key goes down; the tooltips rest while
// the mouse does.
TEST (PluginEditor, MeterKeysAndTipsRestAndWakeWhenSomethingMoves)
{
    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* grwEditor = dynamic_cast<GrwAudioProcessorEditor*> (editor.get());
    ASSERT_NE (grwEditor, nullptr);
    ASSERT_NE (grwEditor->mainPanel, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    auto& meter = *grwEditor->mainPanel->peakMeter;
    auto& keys = grwEditor->mainPanel->getKeyboard();
    GuiTest::pumpUntil ([&] { return meter.getTimer().isResting() && keys.getKeysTimer().isResting(); });

    auto& instrument = processor.getInstrument();
    instrument.levelLeft.envelope = 1.0f;
    GuiTest::pumpUntil ([&] { return meter.getTimer().isTicking(); });
    instrument.levelLeft.envelope = 0.0f;
    GuiTest::pumpUntil ([&] { return meter.getTimer().isResting(); });

    // A key goes down as the host's MIDI would put it there, and up again.
    processor.getKeyboardState().noteOn (1, 60, 0.8f);
    GuiTest::pumpUntil ([&] { return keys.getKeysTimer().isTicking(); });
    processor.getKeyboardState().noteOff (1, 60, 0.0f);
    GuiTest::pumpUntil ([&] { return keys.getKeysTimer().isResting(); });

    // The tooltips stop looking at a mouse that stays still; the next mouse event, over any
    // component, starts them again. With tips off they do not look at all.
    auto& tips = const_cast<GrwTooltipWindow&> (grwEditor->getTooltipWindow());
    GuiTest::pumpUntil ([&] { return ! tips.isLookingAtTheMouse(); });
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent moved (juce::Desktop::getInstance().getMainMouseSource(), { 600.0f, 200.0f }, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, editor.get(), editor.get(),
                                  now, { 600.0f, 200.0f }, now, 0, false);
    tips.mouseMove (moved);
    EXPECT_TRUE (tips.isLookingAtTheMouse());
    tips.setTipsEnabled (false);
    EXPECT_FALSE (tips.isLookingAtTheMouse());
    tips.mouseMove (moved);
    EXPECT_FALSE (tips.isLookingAtTheMouse());
    tips.setTipsEnabled (true);
    EXPECT_TRUE (tips.isLookingAtTheMouse());

    processor.editorBeingDeleted (editor.get());
    editor.reset();
}
