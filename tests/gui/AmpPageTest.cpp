#include "EditorTestSupport.h"
#include "GuiTestSupport.h"

#include "amp/VKAmpModule.h"
#include "core/Headless.h"
#include "gui/PluginEditor.h"
#include "gui/VKAmpPanelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKMeters.h"

#include <gtest/gtest.h>

namespace
{
struct AmpPage : GuiTest::SharedProcessorSuite
{
    void SetUp() override
    {
        processor->setParameterFromGUI (188, 1.0f, nullptr);
        processor->getParameters().ampView = 0;
        processor->getParameters().currentPage = "amp";
    }
    void TearDown() override
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
        processor->getParameters().currentPage = "main";
    }
    void openEditor()
    {
        editor.reset (dynamic_cast<GrwAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        editor->addToDesktop (0);
        editor->setVisible (true);
        GuiTest::pump (30);
    }
    AmpHistory* channel (int column)
    {
        auto* amp = processor->getParameters().ampModule;
        MixableChannel* c = column == 0 ? amp->getMic (0) : column == 1 ? amp->getMic (1) : column == 2 ? amp->getRoom() : amp->getDI();
        return dynamic_cast<AmpHistory*> (c);
    }
    void expectMetersEmpty (VKAmpPanel& page)
    {
        for (auto* meter : { page.inputMeter.get(), page.outputMeter.get() })
        {
            EXPECT_EQ (meter->value1, -80.0f);
            EXPECT_EQ (meter->value2, -80.0f);
        }
        for (const auto& levels : page.cabPanel->channelLevels)
        {
            EXPECT_EQ (levels[0], -80.0f);
            EXPECT_EQ (levels[1], -80.0f);
        }
    }

    std::unique_ptr<GrwAudioProcessorEditor> editor;
};
} // namespace

TEST_F (AmpPage, OpensOnTheStoredViewAndKeepsTheChoice)
{
    for (int view : { 1, 0 })
    {
        processor->getParameters().ampView = view;
        openEditor();
        auto& page = *editor->ampPanel;
        EXPECT_EQ (page.cabViewButton->getToggleState(), view == 1) << view;
        EXPECT_EQ (page.headViewButton->getToggleState(), view == 0) << view;
        EXPECT_EQ (page.cabPanel->isVisible(), view == 1) << view;
        EXPECT_EQ (page.headPanel->isVisible(), view == 0) << view;
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    // The lit view button again: the same view stays.
    openEditor();
    auto& page = *editor->ampPanel;
    page.cabViewButton->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (processor->getParameters().ampView, 1);
    page.buttonClicked (page.cabViewButton.get());
    EXPECT_TRUE (page.cabPanel->isVisible());
    EXPECT_FALSE (page.headPanel->isVisible());
    EXPECT_EQ (page.valueLabel->getText(), "VALUE");
}

TEST_F (AmpPage, MeteringFollowsTheSwitchTheHostAndThePageVisibility)
{
    processor->getParameters().ampView = 1;
    openEditor();
    auto& page = *editor->ampPanel;
    auto* amp = processor->getParameters().ampModule;
    ASSERT_NE (amp, nullptr);

    // Shown with the amp on: the chain measures and the page ticks every 50 ms; the mixer's
    // channels measure from the first tick the view is on screen.
    EXPECT_TRUE (page.isMetering());
    EXPECT_TRUE (amp->metering.load());
    page.tick();
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE (channel (c)->metering.load()) << c;

    // The switch off: -1 is written and all seven meters empty at once.
    GuiTest::RecordingServices services (*processor);
    VKAmpPanel recorded (juce::Image(), &services, &processor->getParameters());
    recorded.setVisible (true);
    recorded.ampSwitch->setToggleState (false, juce::dontSendNotification);
    recorded.buttonClicked (recorded.ampSwitch.get());
    ASSERT_FALSE (services.writes.empty());
    EXPECT_EQ (services.writes.back(), (std::pair<int, float> { 188, -1.0f }));
    EXPECT_FALSE (recorded.isMetering());
    expectMetersEmpty (recorded);

    // The host switches the amp on and off: the page follows at the next pass.
    processor->setParameterFromGUI (188, 1.0f, nullptr);
    processor->getController().processGuiUpdate();
    GuiTest::pump (60);
    EXPECT_TRUE (page.isMetering());
    processor->setParameterFromGUI (188, -1.0f, nullptr);
    processor->getController().processGuiUpdate();
    GuiTest::pump (60);
    EXPECT_FALSE (page.isMetering());
    EXPECT_FALSE (amp->metering.load());
    expectMetersEmpty (page);
    processor->setParameterFromGUI (188, 1.0f, nullptr);
    processor->getController().processGuiUpdate();
    GuiTest::pump (60);
    EXPECT_TRUE (page.isMetering());

    // Another page: metering stops whatever the switch says, and no channel keeps measuring.
    editor->mainButton->setToggleState (true, juce::dontSendNotification);
    editor->buttonClicked (editor->mainButton.get());
    EXPECT_FALSE (page.isVisible());
    EXPECT_FALSE (page.isMetering());
    EXPECT_FALSE (amp->metering.load());
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE (channel (c)->metering.load()) << c;
    expectMetersEmpty (page);
}
