// The effects rack's switch on the effect pages: its lamp is lit exactly while parameter 43 runs
// the rack, whichever side moves first, and its tooltip names what the lit lamp means.

#include "EditorTestSupport.h"
#include "GuiTestSupport.h"
#include "effects/VKFxModuleV1.h"
#include "gui/fx/VKCompUIV2.h"
#include "gui/fx/VKDelayUIV2.h"
#include "gui/fx/VKEQUIV2.h"
#include "gui/fx/VKFXPanelV2.h"
#include "gui/fx/VKReverbUIV2.h"
#include "gui/widgets/VKComboBoxes.h"
#include "params/KORParameterList.h"
#include "performance/KORParameterIndices.h"

namespace
{
// Pixels of the lamp's picture in the lit cyan (the switch art's "on" frame).
int litPixels (juce::Component& lamp)
{
    const auto image = lamp.createComponentSnapshot (lamp.getLocalBounds(), true, 1.0f);
    int lit = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() > 128 && c.getBlue() >= 0xc0 && c.getBlue() - c.getRed() >= 0x60)
                ++lit;
        }
    return lit;
}

struct RackSwitch : GuiTest::SharedProcessorSuite
{
    void SetUp() override
    {
        services = std::make_unique<GuiTest::RecordingServices> (*processor);
        for (int index : { fxBypassParameter, 44, 56, 114, 178 })
            processor->setParameterFromGUI (index, 1.0f, nullptr);
    }

    void TearDown() override { processor->setParameterFromGUI (fxBypassParameter, 1.0f, nullptr); }

    std::unique_ptr<GuiTest::RecordingServices> services;
};
} // namespace

TEST_F (RackSwitch, LampIsLitExactlyWhileParameter43RunsTheRackBothWays)
{
    auto& list = processor->getParameters();
    juce::Image background (juce::Image::ARGB, 1250, 290, true);
    GuiTest::DesktopHost window (1260, 300);
    FXPanelWrapped frame (services.get(), &list, background);
    window.addAndMakeVisible (frame);
    auto& host = *frame.panel;

    struct Page
    {
        const char* text;
        FxPage::Frame* frame;
    };
    const Page pages[] = { { "EnableComp", &host.compPage->frame },
                           { "EnableEq", &host.eqPage->frame },
                           { "EnableDelay", &host.delayPage->frame },
                           { "EnableReverb", &host.reverbPage->frame } };

    for (const auto& page : pages)
    {
        host.actionListenerCallback (page.text);
        GuiTest::deliverPosted();
        auto& lamp = *page.frame->bypassButton;
        ASSERT_TRUE (lamp.isShowing()) << page.text;

        // The tooltip's title names what a lit lamp means, as the caption over it does.
        EXPECT_EQ (juce::StringArray::fromLines (lamp.getTooltip())[0], "FX Rack") << page.text;

        // Parameter to lamp: the host (or a preset) runs or bypasses the rack.
        for (const float value : { -1.0f, 1.0f, -1.0f, 1.0f })
        {
            processor->setParameterFromGUI (fxBypassParameter, value, nullptr);
            list.refreshBoundControls();
            GuiTest::deliverPosted();
            const bool runs = value > 0.5f;
            EXPECT_EQ (lamp.getToggleState(), runs) << page.text << " parameter " << value;
            if (runs)
            {
                EXPECT_GT (litPixels (lamp), 12) << page.text << ": the rack runs, its lamp must be lit";
            }
            else
            {
                EXPECT_EQ (litPixels (lamp), 0) << page.text << ": the rack is bypassed, its lamp must be dark";
            }
            EXPECT_EQ (page.frame->isMetering(), runs) << page.text << " parameter " << value;
        }

        // Lamp to parameter: a click on the lit lamp bypasses the rack, a click on the dark one
        // runs it again.
        for (const float expected : { -1.0f, 1.0f })
        {
            services->writes.clear();
            GuiTest::click (lamp);
            EXPECT_EQ (services->writes, (std::vector<std::pair<int, float>> { { fxBypassParameter, expected } })) << page.text;
            const bool runs = expected > 0.0f;
            EXPECT_EQ (list.getParameter (fxBypassParameter) > 0.5f, runs) << page.text;
            EXPECT_EQ (lamp.getToggleState(), runs) << page.text;
            EXPECT_EQ (litPixels (lamp) > 12, runs) << page.text << " after a click";
            EXPECT_EQ (page.frame->isMetering(), runs) << page.text << " after a click";
        }
    }
    window.removeAllChildren();
}
