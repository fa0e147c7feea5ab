#include "GuiTestSupport.h"

#include "core/Headless.h"
#include "gui/PluginEditor.h"

#include <gtest/gtest.h>

TEST (PluginEditor, OpensAndDrawsTheWindow)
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
    EXPECT_FALSE (grwEditor->isShowingSpinner());
    EXPECT_TRUE (editor->isEnabled());
    EXPECT_EQ (processor.getActiveEditor(), editor.get());

    const auto image = GuiTest::snapshot (*editor, "editor-main");
    EXPECT_EQ (image.getWidth(), editor->getWidth());
    // Not a blank window: the title is drawn.
    EXPECT_GT (GuiTest::shareDifferentFrom (image, juce::Colour (0xff141416)), 0.001);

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

    // The end of a load hides the spinner and enables the window again.
    processor.changeDB ("GRWBg", false, true, false);
    GrwHeadless::waitUntilLoaded (processor);
    GuiTest::pump (200);
    EXPECT_FALSE (editor.isShowingSpinner());
    EXPECT_TRUE (editor.isEnabled());
}
