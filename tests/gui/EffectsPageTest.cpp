// The effects page: page switching through the rack's index, the pages' metering rules, the
// compressor curve's and scope's geometry and the tap editor's snapping.

#include "EditorTestSupport.h"
#include "GuiTestSupport.h"
#include "effects/VKFxModuleV1.h"
#include "gui/fx/VKCompUIV2.h"
#include "gui/fx/VKDelayUIV2.h"
#include "gui/fx/VKEQUIV2.h"
#include "gui/fx/VKFXPanelV2.h"
#include "gui/fx/VKReverbUIV2.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/KORParameterList.h"

namespace
{
struct EffectsPage : GuiTest::SharedProcessorSuite
{
    void SetUp() override
    {
        services = std::make_unique<GuiTest::RecordingServices> (*processor);
        for (int index : { 43, 44, 114, 56, 178 })
            processor->setParameterFromGUI (index, 1.0f, nullptr);
        processor->setParameterFromGUI (48, -18.0f, nullptr);
        processor->setParameterFromGUI (49, 2.0f, nullptr);
        rack().fxPageShown = 1;
        rack().fxPageRequested = 1;
    }

    VKFxModuleV1& rack() { return *processor->getParameters().fxModule; }

    std::unique_ptr<FXPanelWrapped> makeFrame()
    {
        juce::Image frame (juce::Image::ARGB, 1250, 290, true);
        return std::make_unique<FXPanelWrapped> (services.get(), &processor->getParameters(), frame);
    }

    std::unique_ptr<GuiTest::RecordingServices> services;
};
} // namespace

TEST_F (EffectsPage, SwitchesByActionTextsAndKeepsThePageInTheRack)
{
    auto frame = makeFrame();
    auto& host = *frame->panel;
    EXPECT_EQ (host.getBounds(), juce::Rectangle<int> (1, 1, 1248, 288));
    EXPECT_TRUE (host.eqPage->isVisible()) << "a fresh instance opens on the EQ page";

    struct Step
    {
        const char* text;
        int shown;
    };
    const Step steps[] = {
        { "EnableComp", 0 }, { "enableeq", 1 }, { "ENABLEDELAY", 2 }, { "EnableDelay", 2 },
        { "nonsense", 2 },   { "EnableReverb", 3 }, { "EnableComp", 0 },
    };
    for (const auto& s : steps)
    {
        host.actionListenerCallback (s.text);
        EXPECT_EQ (rack().fxPageShown.load(), s.shown) << s.text;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (host.pageAt (i)->isVisible(), i == s.shown) << s.text << " page " << i;
    }

    // A switch left unfinished (pending differs from shown) is completed by any other text.
    rack().fxPageRequested = 3;
    host.actionListenerCallback ("whatever");
    EXPECT_EQ (rack().fxPageShown.load(), 3);
    EXPECT_TRUE (host.reverbPage->isVisible());

    // The page survives a rebuilt editor.
    host.actionListenerCallback ("EnableComp");
    frame.reset();
    frame = makeFrame();
    EXPECT_TRUE (frame->panel->compPage->isVisible());
    EXPECT_FALSE (frame->panel->eqPage->isVisible());
}

TEST_F (EffectsPage, MeteringFollowsVisibilityAndBothSwitches)
{
    auto frame = makeFrame();
    auto& host = *frame->panel;
    host.actionListenerCallback ("EnableComp");
    auto& comp = *host.compPage;
    auto& compressor = rack().compressor;
    ASSERT_TRUE (comp.isVisible());
    EXPECT_TRUE (comp.isMetering());
    EXPECT_TRUE (compressor.historyEnabled.load());

    struct Case
    {
        int index;
        float value;
        bool metering;
    };
    const Case cases[] = { { 44, -1.0f, false }, { 44, 1.0f, true }, { 43, -1.0f, false }, { 43, 1.0f, true } };
    for (const auto& c : cases)
    {
        comp.header.onOffButton->setToggleState (processor->getParameters().getParameter (44) > 0.5f, juce::dontSendNotification);
        processor->setParameterFromGUI (c.index, c.value, nullptr);
        comp.updateMetering();
        EXPECT_EQ (comp.isMetering(), c.metering) << c.index << " = " << c.value;
        EXPECT_EQ (compressor.historyEnabled.load(), c.metering) << c.index << " = " << c.value;
        if (! c.metering)
        {
            EXPECT_FLOAT_EQ (comp.inMeter->value1, -60.0f);
            EXPECT_FLOAT_EQ (comp.outMeter->value2, -60.0f);
            EXPECT_FLOAT_EQ (comp.gainMeter->value1, 0.0f);
            EXPECT_TRUE (comp.isCleared());
            EXPECT_EQ (compressor.grRing.getSize(), 0);
        }
    }

    // Hiding the page stops it; the other pages' histories stay off while they are hidden.
    host.actionListenerCallback ("EnableDelay");
    EXPECT_FALSE (comp.isMetering());
    EXPECT_FALSE (compressor.historyEnabled.load());
    EXPECT_TRUE (host.delayPage->isMetering());
    EXPECT_TRUE (rack().delay.historyEnabled.load());
    EXPECT_FALSE (rack().eq.analysisEnabled.load());
    EXPECT_FALSE (rack().reverb.historyEnabled.load());
}

TEST_F (EffectsPage, CompressorCurvePointsAndScopeGeometry)
{
    auto frame = makeFrame();
    auto& comp = *frame->panel->compPage;
    auto& curve = *comp.curvePanel;
    EXPECT_EQ (curve.thresholdPos, juce::Point<int> (139, 64));
    EXPECT_EQ (curve.ratioPos, juce::Point<int> (195, 36));
    EXPECT_TRUE (curve.thresholdHandle.getTooltip().endsWith ("-18.0dB"));

    // Pixel and decibel mappings are exact inverses along the square.
    for (float db : { 0.0f, -18.0f, -60.0f })
    {
        const auto p = curve.toPixels (db, db);
        EXPECT_NEAR (curve.outputDbAt (p.y), db, 1.0e-4f);
    }

    EXPECT_EQ (comp.numPoints, 331);
    EXPECT_NEAR (comp.yRange[0], -0.63194f, 1.0e-4f);
    EXPECT_NEAR (comp.yRange[1], 0.66667f, 1.0e-4f);
    EXPECT_FLOAT_EQ (comp.fragYRange[0], 52.0f);
    EXPECT_FLOAT_EQ (comp.fragYRange[1], 239.0f);
    EXPECT_EQ (comp.indices.size(), (size_t) 6 * 330);

    // A scroll step moves every history one place and makes the scope draw.
    comp.resetScope();
    comp.scroll (-6.0f, -20.0f, -24.0f);
    EXPECT_FALSE (comp.isCleared());
    EXPECT_FLOAT_EQ (comp.history (0).back(), -6.0f);
    EXPECT_FLOAT_EQ (comp.history (1).back(), -20.0f);
    EXPECT_FLOAT_EQ (comp.history (1).front(), WaveUIGL::floorDb);
}

TEST_F (EffectsPage, TapEditorSnapsToRingsAndPans)
{
    FanSector fan (18);
    EXPECT_EQ (fan.yLimit, 201);
    EXPECT_FLOAT_EQ (fan.centreX, 200.5f);
    EXPECT_FLOAT_EQ (fan.centreY, 200.0f);

    struct Case
    {
        juce::Point<int> in;
        bool accepted;
        int ring;
        float pan;
    };
    // Distances from the centre (200.5, 200) straight up: 37 stays on ring 0, 38 reaches ring 1.
    const Case cases[] = {
        { { 200, 163 }, true, 0, 0.0f },   { { 200, 162 }, true, 1, 0.0f },     { { 200, 0 }, true, 7, 0.0f },
        { { 10, 200 }, true, 7, -100.0f }, { { 390, 200 }, true, 7, 100.0f },   { { 300, 201 }, false, 0, 0.0f },
        { { 100, 200 }, true, 3, -100.0f }, { { 60, 195 }, true, 5, -100.0f + 200.0f * (float) (std::atan (5.0 / 140.5) / juce::MathConstants<double>::pi) },
    };
    for (const auto& c : cases)
    {
        auto p = c.in;
        int ring = -1;
        float pan = 0.0f;
        EXPECT_EQ (fan.snapTo (p, ring, pan), c.accepted) << c.in.toString();
        if (! c.accepted)
            continue;
        EXPECT_EQ (ring, c.ring) << c.in.toString();
        EXPECT_NEAR (pan, c.pan, 0.05f) << c.in.toString();
    }

    // The push rule of the send bands: below -80 dB the base, 0 dB the full 175 px, capped at 1.2.
    const float base = 48.0f, span = 127.0f;
    EXPECT_FLOAT_EQ (DelayPanel::radiusFor (-81.0f, base, span), base);
    EXPECT_FLOAT_EQ (DelayPanel::radiusFor (0.0f, base, span), 175.0f);
    EXPECT_FLOAT_EQ (DelayPanel::radiusFor (12.0f, base, span), base + 1.2f * span);
}

TEST_F (EffectsPage, DelayGridAndDefaultTaps)
{
    auto frame = makeFrame();
    auto& delay = *frame->panel->delayPage;
    // Defaults: taps 0 and 1 exist, tap 1 selected; the grid reads "1/" + name.
    EXPECT_EQ (delay.pointsPanel->selected, 1);
    EXPECT_EQ (delay.tapOnOff->index, 124 + 1);
    EXPECT_EQ (delay.gridBox->getItemText (4), "1/16");

    services->writes.clear();
    delay.gridBox->setSelectedId (5, juce::dontSendNotification);
    delay.comboBoxChanged (delay.gridBox.get());
    ASSERT_FALSE (services->writes.empty());
    EXPECT_EQ (services->writes.back(), std::make_pair (115, 4.0f));

    // Removing the selected tap reselects the highest activated one.
    delay.removeButton->triggerClick();
    GuiTest::pump (20);
    EXPECT_EQ (delay.pointsPanel->selected, 0);
    processor->setParameterFromGUI (118 + 1, 1.0f, nullptr);
    delay.update();
}
