#include "GuiTestSupport.h"

#include "plugin/Headless.h"
#include "gui/PluginEditor.h"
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
    GuiTest::pump (200);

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
    GuiTest::pump (200);
    EXPECT_FALSE (editor.isShowingSpinner());
    {
        GrwText::KeyRecorder recorder;
        const auto image = GuiTest::snapshot (editor, "editor-load-failed");
        EXPECT_TRUE (showsNotice (image));
        EXPECT_TRUE (recorder.getKeys().contains ("LoadSamplesFailed"));
        // The notice also names the folder the load read and how to make the demo library there:
        // the band grows under its longer text.
        EXPECT_TRUE (recorder.getKeys().contains ("LoadSamplesFolder"));
        EXPECT_TRUE (GrwText::translate ("LoadSamplesFolder").contains ("grw-gen-library --out '%s'"));
        const auto below = image.getPixelAt (325, 150);
        EXPECT_GT (below.getRed(), below.getGreen() + 40) << "the band ends where the old one did";
    }

    // The end of a good load hides the spinner, enables the window again and drops the notice.
    processor.changeDB ("GRWBg", false, true, false);
    GrwHeadless::waitUntilLoaded (processor);
    GuiTest::pump (200);
    EXPECT_FALSE (editor.isShowingSpinner());
    EXPECT_TRUE (editor.isEnabled());
    EXPECT_FALSE (showsNotice (editor.createComponentSnapshot (editor.getLocalBounds())));
}
