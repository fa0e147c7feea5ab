// The effects page: page switching through the rack's index, the pages' metering rules, the
// compressor curve's and scope's geometry and the tap editor's snapping.

#include "FxRackTestSupport.h"
#include "base/GrwLog.h"
#include "effects/VKEQHistory.h"
#include "effects/VKFxModuleV1.h"
#include "gui/fx/VKCompUIV2.h"
#include "gui/fx/VKDelayUIV2.h"
#include "gui/fx/VKEQUIV2.h"
#include "gui/fx/VKFXPanelV2.h"
#include "gui/fx/VKReverbUIV2.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKIndexButtons.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKTextSlider.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/KORParameterList.h"

namespace
{
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto pos = p.toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), pos, juce::Time::getCurrentTime(), clicks, false);
}

// A drag event: pressed at `down`, now at `at`.
juce::MouseEvent dragEvent (juce::Component& c, juce::Point<int> down, juce::Point<int> at)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                             &c, juce::Time::getCurrentTime(), down.toFloat(), juce::Time::getCurrentTime(), 1, true);
}

// The change gestures the host hears, by parameter index.
struct HostGestures : juce::AudioProcessorListener
{
    explicit HostGestures (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostGestures() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int hostIndex) override { begins.push_back (indexOf (hostIndex)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int hostIndex) override { ends.push_back (indexOf (hostIndex)); }
    // The host numbers only the parameters it is shown.
    int indexOf (int hostIndex) const
    {
        const auto& list = dynamic_cast<GrwAudioProcessor&> (processor).getParameters();
        for (int i = 0; i < list.numParams; ++i)
            if (list.params[(size_t) i] != nullptr && list.params[(size_t) i]->hostParameter != nullptr
                && list.params[(size_t) i]->hostParameter->getParameterIndex() == hostIndex)
                return i;
        return -1;
    }
    void clear()
    {
        begins.clear();
        ends.clear();
    }

    juce::AudioProcessor& processor;
    std::vector<int> begins, ends;
};

int countWrites (const GuiTest::RecordingServices& s, int index)
{
    return (int) std::count_if (s.writes.begin(), s.writes.end(), [index] (const auto& w) { return w.first == index; });
}

struct EffectsPage : GuiTest::FxRackSuite
{
    void SetUp() override
    {
        GuiTest::FxRackSuite::SetUp();
        processor->setParameterFromGUI (48, -18.0f, nullptr);
        processor->setParameterFromGUI (49, 2.0f, nullptr);
        rack().fxPageShown = 1;
        rack().fxPageRequested = 1;
    }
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

    // A rebuilt editor opens on the shown page, not the pending one; an unknown text then
    // completes the switch, and once none is pending, changes nothing.
    rack().fxPageRequested = 2;
    frame.reset();
    frame = makeFrame();
    auto& rebuilt = *frame->panel;
    EXPECT_EQ (rebuilt.getShownPageIndex(), 0);
    EXPECT_TRUE (rebuilt.compPage->isVisible());
    for (int round = 0; round < 2; ++round)
    {
        rebuilt.actionListenerCallback ("EnableNothing");
        EXPECT_EQ (rack().fxPageShown.load(), 2) << "round " << round;
        EXPECT_EQ (rack().fxPageRequested.load(), 2) << "round " << round;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (rebuilt.pageAt (i)->isVisible(), i == 2) << "round " << round << " page " << i;
    }
}

TEST_F (EffectsPage, MeteringFollowsVisibilityAndBothSwitches)
{
    auto frame = makeFrame();
    auto& host = *frame->panel;
    host.actionListenerCallback ("EnableComp");
    auto& comp = *host.compPage;
    auto& compressor = rack().compressor;
    ASSERT_TRUE (comp.isVisible());
    EXPECT_TRUE (comp.frame.isMetering());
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
        comp.frame.onOffButton->setToggleState (processor->getParameters().getParameter (44) > 0.5f, juce::dontSendNotification);
        processor->setParameterFromGUI (c.index, c.value, nullptr);
        comp.frame.updateMetering();
        EXPECT_EQ (comp.frame.isMetering(), c.metering) << c.index << " = " << c.value;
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
    EXPECT_FALSE (comp.frame.isMetering());
    EXPECT_FALSE (compressor.historyEnabled.load());
    EXPECT_TRUE (host.delayPage->frame.isMetering());
    EXPECT_TRUE (rack().delay.historyEnabled.load());
    EXPECT_FALSE (rack().eq.analysisEnabled.load());
    EXPECT_FALSE (rack().reverb.historyEnabled.load());
}

TEST_F (EffectsPage, EveryPageMetersOnlyWhileShownAndSwitchedOn)
{
    auto frame = makeFrame();
    auto& host = *frame->panel;
    auto& fx = rack();

    struct Page
    {
        const char* text;
        int onOff;
        std::function<void()> update;
        std::function<bool()> metering, history;
        // Points in the page's rings (filled by hand, as the audio thread would) and its display reset.
        std::function<void()> fill;
        std::function<bool()> emptied;
    };
    const Page pages[] = {
        { "EnableComp", 44, [&] { host.compPage->frame.updateMetering(); }, [&] { return host.compPage->frame.isMetering(); },
          [&] { return fx.compressor.historyEnabled.load(); }, [&] { fx.compressor.grRing.insert(); },
          [&] {
              return fx.compressor.grRing.getSize() == 0 && host.compPage->isCleared() && host.compPage->inMeter->value1 == -60.0f
                     && host.compPage->outMeter->value2 == -60.0f && host.compPage->gainMeter->value1 == 0.0f;
          } },
        { "EnableEq", 56, [&] { host.eqPage->frame.updateMetering(); }, [&] { return host.eqPage->frame.isMetering(); },
          [&] { return fx.eq.analysisEnabled.load(); }, [&] { host.eqPage->setSpectra ({ { 0.0f, 2048.0f } }, {}, 2048.0f); },
          [&] { return host.eqPage->isAtFloor() && host.eqPage->outMeter->value1 == -60.0f; } },
        { "EnableDelay", 114, [&] { host.delayPage->frame.updateMetering(); }, [&] { return host.delayPage->frame.isMetering(); },
          [&] { return fx.delay.historyEnabled.load(); }, [&] { fx.delay.history.inLeft.insert(); },
          [&] { return fx.delay.history.inLeft.getSize() == 0 && host.delayPage->inMeter->value1 == -60.0f; } },
        { "EnableReverb", 178, [&] { host.reverbPage->frame.updateMetering(); }, [&] { return host.reverbPage->frame.isMetering(); },
          [&] { return fx.reverb.historyEnabled.load(); }, [&] { fx.reverb.history[0].insert(); },
          [&] { return fx.reverb.history[0].getSize() == 0 && host.reverbPage->outMeter->value2 == -60.0f; } },
    };

    struct Step
    {
        int which; // 0: the page's own switch, 1: the rack's switch 43
        float value;
        bool metering;
    };
    const Step steps[] = { { 0, -1.0f, false }, { 0, 1.0f, true }, { 1, -1.0f, false }, { 1, 1.0f, true } };

    for (const auto& page : pages)
    {
        host.actionListenerCallback (page.text);
        ASSERT_TRUE (page.metering()) << page.text;
        EXPECT_TRUE (page.history()) << page.text;
        for (const auto& other : pages)
        {
            if (&other != &page)
            {
                EXPECT_FALSE (other.history()) << page.text << " shown, " << other.text << " history on";
            }
        }

        for (const auto& step : steps)
        {
            page.fill();
            processor->setParameterFromGUI (step.which == 0 ? page.onOff : 43, step.value, nullptr);
            page.update();
            const auto where = juce::String (page.text) + (step.which == 0 ? " own switch " : " rack switch ") + juce::String (step.value);
            EXPECT_EQ (page.metering(), step.metering) << where;
            EXPECT_EQ (page.history(), step.metering) << where;
            if (! step.metering)
            {
                EXPECT_TRUE (page.emptied()) << where;
            }
        }
    }
}

TEST_F (EffectsPage, CompressorCurvePointsAndScopeGeometry)
{
    auto frame = makeFrame();
    auto& comp = *frame->panel->compPage;
    auto& curve = *comp.curvePanel;
    EXPECT_EQ (curve.thresholdPos, juce::Point<int> (139, 64));
    EXPECT_EQ (curve.ratioPos, juce::Point<int> (195, 36));
    EXPECT_TRUE (curve.thresholdHandle.getTooltip().endsWith ("-18.0dB"));

    // Dragging the ratio point: level with the threshold gives the cap 8, the top (0 dB) gives 1.
    services->writes.clear();
    curve.mouseDown (dragEvent (curve, curve.ratioPos, curve.ratioPos));
    const int topY = juce::roundToInt (curve.toPixels (0.0f, 0.0f).y);
    for (int y : { curve.thresholdPos.y, topY })
        curve.mouseDrag (dragEvent (curve, curve.ratioPos, { curve.ratioPos.x, y }));
    curve.mouseUp (dragEvent (curve, curve.ratioPos, { curve.ratioPos.x, topY }));
    const std::vector<std::pair<int, float>> ratios { { 49, 8.0f }, { 49, 1.0f } };
    EXPECT_EQ (services->writes, ratios);
    processor->setParameterFromGUI (49, 2.0f, nullptr);
    curve.onThresChanged();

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
    GuiTest::deliverPosted();
    EXPECT_EQ (delay.pointsPanel->selected, 0);
    processor->setParameterFromGUI (118 + 1, 1.0f, nullptr);
    delay.update();

    // A double click straight above the centre, 100 px out: ring 3, centred. The tap is the first
    // free one, written time, pan, enabled, activated, in this order.
    auto& points = *delay.pointsPanel;
    int free = 0;
    while (free < 6 && processor->getParameters().getParameter (118 + free) > 0.5f)
        ++free;
    ASSERT_LT (free, 6);
    services->writes.clear();
    const juce::Point<int> click (200 + points.halfSize, 100 + points.halfSize);
    points.mouseDoubleClick (mouseAt (points, click, {}, 2));
    const std::vector<std::pair<int, float>> added { { 130 + free, 4.0f }, { 142 + free, 0.0f }, { 124 + free, 1.0f }, { 118 + free, 1.0f } };
    EXPECT_EQ (services->writes, added);
    EXPECT_EQ (points.selected, free);
    EXPECT_TRUE (rack().delay.getTap (free).activated) << "the activated write switches the tap on";
    processor->setParameterFromGUI (118 + free, -1.0f, nullptr);
    delay.update();
}


TEST_F (EffectsPage, EqualiserBandEditor)
{
    for (int band = 0; band < 8; ++band)
        processor->setParameterFromGUI (98 + band, -1.0f, nullptr);
    auto frame = makeFrame();
    auto& page = *frame->panel->eqPage;
    auto& editor = *page.bandEditor;

    // The mappings: 20 Hz at x 10, 20 kHz at 1011, 0 dB at y 102, exact inverses.
    EXPECT_NEAR (editor.xForFrequency (20.0f), 10.0f, 1.0e-3f);
    EXPECT_NEAR (editor.xForFrequency (20000.0f), 1011.0f, 1.0e-2f);
    EXPECT_EQ (editor.zeroLine, 102);
    for (float x : { 10.0f, 333.0f, 1011.0f })
        EXPECT_NEAR (editor.xForFrequency (editor.frequencyForX (x)), x, 1.0e-3f);
    for (float y : { 9.0f, 102.0f, 196.0f })
        EXPECT_NEAR (editor.yForGain (editor.gainForY (y)), y, 1.0e-3f);

    // Command-drag on the skewed Q scale.
    EXPECT_NEAR (EQControlPanel::qAfterDrag (0.1f, -100), 40.0f, 1.0e-3f);
    EXPECT_NEAR (EQControlPanel::qAfterDrag (0.1f, 10), 0.1f, 1.0e-6f);

    // No band: the strip is off.
    EXPECT_EQ (editor.selected, -1);
    EXPECT_FALSE (page.bandOnOff->isEnabled());
    EXPECT_FALSE (page.frequencyField->isActive());

    // A double click at 80 Hz adds a low cut, a second one a peak.
    const int x80 = juce::roundToInt (editor.xForFrequency (80.0f));
    editor.mouseDoubleClick (mouseAt (editor, { x80, 60 }));
    ASSERT_EQ (editor.selected, 0);
    auto band0 = editor.readBand (0);
    EXPECT_TRUE (band0.activated);
    EXPECT_EQ (band0.type, 0);
    EXPECT_FLOAT_EQ (band0.gain, 0.0f);
    EXPECT_EQ (band0.order, 2);
    EXPECT_EQ (editor.records[0].y, editor.zeroLine) << "a cut band sits on the 0 dB line";
    editor.mouseDoubleClick (mouseAt (editor, { x80, 60 }));
    EXPECT_EQ (editor.selected, 1);
    EXPECT_EQ (editor.readBand (1).type, 2);
    GuiTest::deliverPosted();
    EXPECT_TRUE (page.frequencyField->isActive());
    EXPECT_EQ (page.frequencyField->index, 66 + 1);

    // Peak to low cut: gain 0, order 2, then the type; the Q field goes inactive for the cut.
    services->writes.clear();
    page.typeSelector->selectedIndex = 0;
    page.changeListenerCallback (page.typeSelector.get());
    const std::vector<std::pair<int, float>> toCut { { 82 + 1, 0.0f }, { 90 + 1, 2.0f }, { 58 + 1, 0.0f } };
    EXPECT_EQ (services->writes, toCut);
    EXPECT_FALSE (page.qField->isActive());
    EXPECT_TRUE (page.slopeBox->isVisible());
    services->writes.clear();
    page.typeSelector->selectedIndex = 1;
    page.changeListenerCallback (page.typeSelector.get());
    const std::vector<std::pair<int, float>> toShelf { { 82 + 1, 6.0f }, { 58 + 1, 1.0f } };
    EXPECT_EQ (services->writes, toShelf);
    EXPECT_TRUE (page.qField->isActive());

    // Solo makes the gain field inactive; again ends it.
    page.soloButton->setToggleState (true, juce::dontSendNotification);
    page.buttonClicked (page.soloButton.get());
    EXPECT_EQ (rack().eq.soloInstanceIndex.load(), 1);
    EXPECT_FALSE (page.gainField->isActive());
    page.soloButton->setToggleState (false, juce::dontSendNotification);
    page.buttonClicked (page.soloButton.get());
    EXPECT_EQ (rack().eq.soloInstanceIndex.load(), -1);
    EXPECT_TRUE (page.gainField->isActive());

    // A sample-rate change redraws the curves under points that stay where they are.
    const auto before = std::make_pair (editor.records[1].x, editor.records[1].y);
    const float rate = rack().eq.sampleRate;
    rack().eq.setSampleRate (rate == 48000.0f ? 44100.0f : 48000.0f);
    GuiTest::deliverPosted();
    EXPECT_EQ (std::make_pair (editor.records[1].x, editor.records[1].y), before);
    rack().eq.setSampleRate (rate);

    // Removing the selected band reselects the highest remaining one.
    page.buttonClicked (page.removeButton.get());
    EXPECT_EQ (editor.selected, 0);
    for (int band = 0; band < 8; ++band)
        processor->setParameterFromGUI (98 + band, -1.0f, nullptr);
}

TEST_F (EffectsPage, ReverbPageAndWaterfall)
{
    auto frame = makeFrame();
    auto& page = *frame->panel->reverbPage;

    // A knob drag writes 182 once, at its end.
    services->writes.clear();
    page.sliderDragStarted (page.sizeKnob.get());
    for (double v : { 90.0, 80.0, 70.0 })
    {
        page.sizeKnob->setValue (v, juce::dontSendNotification);
        page.sliderValueChanged (page.sizeKnob.get());
        EXPECT_DOUBLE_EQ (page.sizeField->getValue(), v);
    }
    EXPECT_EQ (countWrites (*services, 182), 0);
    page.sliderDragEnded (page.sizeKnob.get());
    EXPECT_EQ (countWrites (*services, 182), 1);
    processor->setParameterFromGUI (182, 100.0f, nullptr);

    // Pre-delay rows.
    const std::pair<float, int> rows[] = { { 124, 0 }, { 125, 1 }, { 249, 1 }, { 250, 2 }, { 374, 2 }, { 375, 3 }, { 500, 3 } };
    for (const auto& r : rows)
    {
        processor->setParameterFromGUI (183, r.first, nullptr);
        page.updatePreDelayRows();
        EXPECT_EQ (page.irView->preDelayRows, r.second) << r.first;
    }
    processor->setParameterFromGUI (183, 0.0f, nullptr);
    page.updatePreDelayRows();

    // Type 4 without a fifth response: the label says so and the waterfall stays.
    ASSERT_EQ (page.irView->slices.size(), (size_t) IRSpectrumUI::numSlices);
    const auto before = page.irView->paths[5].toString();
    if (rack().reverb.getNumImpulseResponses() == 4)
    {
        page.onRevTypeChanged (4);
        EXPECT_EQ (page.nameLabel->getText(), "3rd Party");
        EXPECT_EQ (page.irView->paths[5].toString(), before);
        for (auto& b : page.typeButtons)
            EXPECT_FALSE (b->getToggleState());
    }
    services->writes.clear();
    page.buttonClicked (page.typeButtons[1].get());
    EXPECT_EQ (page.nameLabel->getText(), "Small Hall");
    EXPECT_FLOAT_EQ (processor->getParameters().getParameter (181), 1.0f);
    EXPECT_EQ (countWrites (*services, 181), 0) << "the type goes to the list itself, not through the services";

    // A steady 1 kHz sine tops every slice at 1 kHz; a 1000-sample response is never read past its end.
    IRSpectrumUI view;
    juce::AudioBuffer<float> sine (1, 48000);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) i / 44100.0f));
    view.updateIRData (sine, 44100.0f);
    ASSERT_EQ (view.slices.size(), (size_t) IRSpectrumUI::numSlices);
    for (const auto& slice : view.slices)
    {
        const auto top = (int) (std::max_element (slice.begin(), slice.end()) - slice.begin());
        EXPECT_NEAR (top * 44100.0 / 2048.0, 1000.0, 22.0);
    }
    juce::AudioBuffer<float> shortResponse (2, 1000);
    shortResponse.clear();
    shortResponse.setSample (0, 60, 1.0f);
    view.updateIRData (shortResponse, 44100.0f);
    view.updatePaths();
    EXPECT_EQ (view.slices.size(), (size_t) IRSpectrumUI::numSlices);
}

// What each pointer edit of the effect pages tells the host: a drag is framed by the gestures of
// the parameters it moves, a click on a reverb type by none.
TEST_F (EffectsPage, PointerEditsFrameTheHostsGestures)
{
    for (int band = 0; band < 8; ++band)
        processor->setParameterFromGUI (98 + band, -1.0f, nullptr);
    auto frame = makeFrame();
    auto& host = *frame->panel;
    HostGestures gestures (*processor);

    // Press on a point, move it 12 px down and 8 px right, let go.
    const auto drag = [] (juce::Component& c, juce::Point<int> at) {
        c.mouseDown (mouseAt (c, at));
        c.mouseDrag (dragEvent (c, at, at + juce::Point<int> (8, 12)));
        c.mouseUp (dragEvent (c, at, at + juce::Point<int> (8, 12)));
    };
    struct Case
    {
        const char* edit;
        std::function<int()> prepare; // the band or tap acted on
        std::function<void (int)> act;
        std::function<std::vector<int> (int)> framed;
    };
    const Case cases[] = {
        { "delay tap drag", [&] { return host.delayPage->pointsPanel->selected; },
          [&] (int t) {
              auto& points = *host.delayPage->pointsPanel;
              drag (points, points.entries[(size_t) t].position + juce::Point<int> (points.halfSize, points.halfSize));
          },
          [] (int t) { return std::vector<int> { 142 + t }; } },
        { "compressor threshold drag", [] { return 0; },
          [&] (int) { drag (*host.compPage->curvePanel, host.compPage->curvePanel->thresholdPos); },
          [] (int) { return std::vector<int> { 48 }; } },
        { "EQ point drag",
          [&] {
              auto& editor = *host.eqPage->bandEditor;
              editor.mouseDoubleClick (mouseAt (editor, { juce::roundToInt (editor.xForFrequency (500.0f)), 60 }, {}, 2));
              GuiTest::deliverPosted();
              return editor.selected;
          },
          [&] (int b) {
              auto& editor = *host.eqPage->bandEditor;
              drag (editor, { editor.records[(size_t) b].x, editor.records[(size_t) b].y });
          },
          [] (int b) { return std::vector<int> { 82 + b, 66 + b, 74 + b }; } },
        { "reverb type click", [] { return 0; }, [&] (int) { host.reverbPage->buttonClicked (host.reverbPage->typeButtons[2].get()); },
          [] (int) { return std::vector<int>(); } },
    };
    for (const auto& c : cases)
    {
        const int which = c.prepare();
        ASSERT_GE (which, 0) << c.edit;
        gestures.clear();
        c.act (which);
        EXPECT_EQ (gestures.begins, c.framed (which)) << c.edit;
        EXPECT_EQ (gestures.ends, c.framed (which)) << c.edit;
    }
    EXPECT_FLOAT_EQ (processor->getParameters().getParameter (181), 2.0f);

    for (int band = 0; band < 8; ++band)
        processor->setParameterFromGUI (98 + band, -1.0f, nullptr);
    processor->setParameterFromGUI (181, 0.0f, nullptr);
}

namespace
{
// Mean brightness of a few pixels of row y around x.
float brightness (const juce::Image& image, int x, int y)
{
    float sum = 0.0f;
    for (int dx = -2; dx <= 2; ++dx)
        sum += image.getPixelAt (x + dx, y).getBrightness();
    return sum / 5.0f;
}
} // namespace

// The equaliser's and reverb's progress lines are diagnostics: nothing on standard error unless
// asked for, and then only through the product's log, with its prefix.
TEST_F (EffectsPage, EditLinesAreQuietUnlessAskedFor)
{
    for (int band = 0; band < 8; ++band)
        processor->setParameterFromGUI (98 + band, -1.0f, nullptr);
    const bool wasVerbose = GrwLog::isVerbose();
    auto frame = makeFrame();
    auto& eq = *frame->panel->eqPage;
    auto& reverb = *frame->panel->reverbPage;

    for (const bool verbose : { false, true })
    {
        SCOPED_TRACE (verbose ? "asked for" : "quiet");
        GrwLog::setVerbose (verbose);
        GuiTest::StandardErrorCapture capture;
        const int x = juce::roundToInt (eq.bandEditor->xForFrequency (500.0f));
        eq.bandEditor->mouseDoubleClick (mouseAt (*eq.bandEditor, { x, 60 }));
        GuiTest::deliverPosted();
        // A drag of the new point says where it started, how far it went and where the point is.
        auto& editor = *eq.bandEditor;
        const juce::Point<int> point (editor.records[(size_t) editor.selected].x, editor.records[(size_t) editor.selected].y);
        editor.mouseDown (mouseAt (editor, point));
        editor.mouseDrag (dragEvent (editor, point, point + juce::Point<int> (5, 3)));
        editor.mouseUp (dragEvent (editor, point, point + juce::Point<int> (5, 3)));
        reverb.sizeKnob->setValue (verbose ? 60.0 : 70.0, juce::dontSendNotification);
        reverb.sliderValueChanged (reverb.sizeKnob.get());
        const auto text = capture.text();
        if (! verbose)
        {
            EXPECT_EQ (text, juce::String());
            continue;
        }
        for (const auto& line : juce::StringArray::fromLines (text.trimEnd()))
            EXPECT_TRUE (line.startsWith ("Vornak Metal Grimward: ")) << line;
        for (const char* expected : { "EQUI, controls are enabled", "reverb:size knob", "drag started", "mouse drag, offset from start, x:5, y:3",
                                      "EQ point:new Coord, x:" })
            EXPECT_TRUE (text.contains (expected)) << expected;
    }
    GrwLog::setVerbose (wasVerbose);
    for (int band = 0; band < 8; ++band)
        processor->setParameterFromGUI (98 + band, -1.0f, nullptr);
    processor->setParameterFromGUI (182, 100.0f, nullptr);
}

TEST_F (EffectsPage, DisplaysOnTheGLContext)
{
    auto frame = makeFrame();
    juce::Component window;
    window.setSize (1250, 290);
    window.addAndMakeVisible (*frame);
    window.addToDesktop (0);
    window.setVisible (true);
    auto& host = *frame->panel;
    host.actionListenerCallback ("EnableComp");
    // The scope fed by hand: the compressor is off so no timer writes over it.
    processor->setParameterFromGUI (44, -1.0f, nullptr);
    host.compPage->frame.updateMetering();
    const bool wasVerbose = GrwLog::isVerbose();
    GrwLog::setVerbose (true);
    GuiTest::StandardErrorCapture capture;
    host.enableOpenGL();
    ASSERT_TRUE (host.getContext().isAttached());

    // Every program links, from the texts as written and as translated for the context.
    bool built[3] = {}, raw[3] = {};
    GuiTest::onRenderThread (host, [&] {
        built[0] = host.compPage->hasProgram();
        built[1] = host.delayPage->hasProgram();
        built[2] = host.eqPage->hasProgram();
        const std::pair<juce::String, juce::String> texts[3] = { { WaveUIGL::vertexShader_, WaveUIGL::fragmentShader_ },
                                                                 { DelayPanel::vertexShader_, DelayPanel::fragmentShader_ },
                                                                 { EQGLCore::vertexShader_, EQGLCore::fragmentShader_ } };
        for (int i = 0; i < 3; ++i)
        {
            juce::OpenGLShaderProgram p (host.getContext());
            raw[i] = p.addVertexShader (texts[i].first) && p.addFragmentShader (texts[i].second) && p.link();
        }
    });
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (built[i]) << "program " << i;
        EXPECT_TRUE (raw[i]) << "program " << i << " as written";
    }
    // The spectrum view names the shading language it was built for, when diagnostics are asked for.
    const auto log = capture.text();
    GrwLog::setVerbose (wasVerbose);
    const auto version = log.fromFirstOccurrenceOf ("GLSL: v", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_GT (version.getDoubleValue(), 0.0) << log;
    EXPECT_EQ (version, juce::String (version.getDoubleValue(), 2)) << "two decimals";

    // -20 dB on the scope: the output line one third below the area's top (y 48 + 187 / 3).
    for (int i = 0; i < host.compPage->numPoints; ++i)
        host.compPage->scroll (0.0f, -20.0f, -20.0f);
    auto image = host.readNextFrame (-1);
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 1248);
    const int lineY = 48 + 187 / 3;
    EXPECT_GT (brightness (image, 700, lineY), brightness (image, 700, lineY - 12) + 0.1f);
    EXPECT_GT (brightness (image, 700, lineY), brightness (image, 700, lineY + 40) + 0.1f);

    // A steady 0 dB reading fills the left fan to 175 px below (327, 26).
    host.actionListenerCallback ("EnableDelay");
    host.delayPage->collapse();
    processor->setParameterFromGUI (114, -1.0f, nullptr);
    host.delayPage->frame.updateMetering();
    for (int i = 0; i < DelayPanel::numAngles; ++i)
    {
        host.delayPage->push (0, 0.0f);
        host.delayPage->push (1, -90.0f);
    }
    image = host.readNextFrame (-1);
    ASSERT_TRUE (image.isValid());
    const auto fan = [&] (int y) { return image.getPixelAt (327, y).getBlue() - image.getPixelAt (327, y).getRed(); };
    EXPECT_GT (fan (26 + 170), fan (26 + 185) + 10);
    EXPECT_GT (fan (26 + 100), fan (26 + 185) + 10);

    // The spectra at amplitude 2048 (0 dB of the 2048-point transform) reach the area's top edge
    // (y 48) and, from 20 Hz, its left edge (x 129); nothing is drawn beyond either.
    host.actionListenerCallback ("EnableEq");
    processor->setParameterFromGUI (56, -1.0f, nullptr);
    host.eqPage->frame.updateMetering();
    const auto floorFrame = host.readNextFrame (-1);
    ASSERT_TRUE (floorFrame.isValid());
    const std::vector<EQHistoryData> loud ((size_t) EQGLCore::numPoints, EQHistoryData { 0.0f, 2048.0f });
    host.eqPage->setSpectra (loud, loud, 2048.0f);
    image = host.readNextFrame (-1);
    ASSERT_TRUE (image.isValid());
    const auto lift = [&] (int x, int y) { return image.getPixelAt (x, y).getBrightness() - floorFrame.getPixelAt (x, y).getBrightness(); };
    EXPECT_GT (lift (600, 49), 0.05f);
    EXPECT_LT (std::abs (lift (600, 45)), 0.01f);
    EXPECT_GT (lift (130, 150), 0.02f);
    EXPECT_LT (std::abs (lift (126, 150)), 0.01f);
    // The frequency labels ("2k", "5k" ..) in the area's bottom rows stay as the art draws them:
    // the spectra fill down to the row above them and no further.
    const int labelsTop = EQGLCore::spectrumArea_.getBottom() - EQGLCore::labelRowHeight + 1;
    float inLabels = 0.0f;
    for (int y = labelsTop; y < EQGLCore::spectrumArea_.getBottom(); ++y)
        for (int x = EQGLCore::spectrumArea_.getX() + 1; x < EQGLCore::spectrumArea_.getRight(); ++x)
            inLabels = juce::jmax (inLabels, std::abs (lift (x, y)));
    EXPECT_LT (inLabels, 0.01f);
    EXPECT_GT (lift (600, labelsTop - 2), 0.02f);
    host.eqPage->dropToFloor();

    // Off and on again: the programs are built anew on the next context.
    host.disableOpenGL();
    EXPECT_FALSE (host.getContext().isAttached());
    host.enableOpenGL();
    bool rebuilt = false;
    GuiTest::onRenderThread (host, [&] { rebuilt = host.compPage->hasProgram() && host.eqPage->hasProgram(); });
    EXPECT_TRUE (rebuilt);

    // Closing with GL on detaches before the pages go.
    processor->setParameterFromGUI (44, 1.0f, nullptr);
    processor->setParameterFromGUI (114, 1.0f, nullptr);
    window.removeChildComponent (frame.get());
    frame.reset();
}

// The spectra are magnitudes of a transform whose length follows the sample rate; the view scales
// them by that length, so full scale reaches the top edge at every rate.
TEST_F (EffectsPage, SpectrumViewScalesByTheAnalysisLengthOfTheRate)
{
    auto& eq = rack().eq;
    const float rateBefore = eq.interpolator.sampleRate;
    eq.reDeriveAnalysis (44100.0f);
    auto frame = makeFrame();
    auto& page = *frame->panel->eqPage;
    EXPECT_FLOAT_EQ (page.transformLength(), 2048.0f);

    // The rate changes while the page is open: the first spectra analysed at the new rate are
    // shown on the new length's scale.
    std::vector<float> noise (1024);
    juce::Random random (7);
    for (auto& x : noise)
        x = random.nextFloat() - 0.5f;
    float* channels[2] = { noise.data(), noise.data() };
    const juce::dsp::AudioBlock<float> block (channels, 2, noise.size());
    const std::pair<float, float> cases[] = { { 96000.0f, 4096.0f }, { 192000.0f, 8192.0f }, { 44100.0f, 2048.0f } };
    for (const auto& [rate, length] : cases)
    {
        eq.reDeriveAnalysis (rate);
        int spectra = 0;
        // A second of input holds several analysis periods at any of these rates.
        for (int fed = 0; fed < (int) rate; fed += (int) noise.size())
        {
            const auto before = page.amplitudes (0);
            eq.updateHistory (block, true);
            eq.updateHistory (block, false);
            page.showHistory();
            if (page.amplitudes (0) != before)
            {
                ++spectra;
                EXPECT_FLOAT_EQ (page.transformLength(), length) << rate;
            }
        }
        EXPECT_GT (spectra, 2) << rate;
    }
    eq.reDeriveAnalysis (rateBefore);
}

TEST_F (EffectsPage, ContextFallsBackWhenAFormatCannotBeHad)
{
    struct Case
    {
        const char* what;
        bool refuseAll;
    };
    // The driver refusing the multisampled format only: the context comes up with a plain one.
    // Refusing every format: the page goes back to painting in software.
    const Case cases[] = { { "no multisampling", false }, { "no context at all", true } };
    for (const auto& c : cases)
    {
        auto frame = makeFrame();
        juce::Component window;
        window.setSize (1250, 290);
        window.addAndMakeVisible (*frame);
        window.addToDesktop (0);
        window.setVisible (true);
        auto& host = *frame->panel;
        ASSERT_TRUE (host.isAskingForMultisampling()) << c.what;

        std::vector<int> asked;
        std::mutex askedLock;
        host.formatRefused = [&] (const juce::OpenGLPixelFormat& format) {
            const std::lock_guard<std::mutex> lock (askedLock);
            asked.push_back (format.multisamplingLevel);
            return c.refuseAll || format.multisamplingLevel > 0;
        };
        host.enableOpenGL();
        GuiTest::pumpUntil ([&] { return host.isContextUp() || ! host.isGLEnabled(); });
        {
            const std::lock_guard<std::mutex> lock (askedLock);
            EXPECT_EQ (asked, (std::vector<int> { 4, 0 })) << c.what;
        }
        EXPECT_FALSE (host.isAskingForMultisampling()) << c.what;

        if (c.refuseAll)
        {
            EXPECT_FALSE (host.isGLEnabled()) << c.what;
            EXPECT_FALSE (host.getContext().isAttached()) << c.what;
            EXPECT_FALSE (host.eqPage->isGLInitialised()) << "the page paints its own picture again";
        }
        else
        {
            ASSERT_TRUE (host.isContextUp()) << c.what;
            EXPECT_EQ (host.getFramebufferSamples(), 0) << c.what;
            EXPECT_TRUE (host.readNextFrame (-1).isValid()) << c.what;
        }
        window.removeChildComponent (frame.get());
        frame.reset();
    }
}
