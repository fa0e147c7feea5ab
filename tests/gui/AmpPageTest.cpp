#include "EditorTestSupport.h"
#include "GuiTestSupport.h"

#include "amp/VKAmpCabinet.h"
#include "amp/VKAmpModule.h"
#include "plugin/Headless.h"
#include "gui/PluginEditor.h"
#include "gui/VKAmpPanelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKIndexButtons.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKSliders.h"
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
        GuiTest::deliverPosted();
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
        for (auto* meter : page.cabPanel->channelMeters)
        {
            EXPECT_EQ (meter->value1, -80.0f);
            EXPECT_EQ (meter->value2, -80.0f);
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
    EXPECT_EQ (page.valueLabel->getText(), "");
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
    GuiTest::pumpUntil ([&] {
        for (int c = 0; c < 4; ++c)
            if (! channel (c)->metering.load())
                return false;
        return true;
    });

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
    GuiTest::pumpUntil ([&] { return page.isMetering(); });
    processor->setParameterFromGUI (188, -1.0f, nullptr);
    processor->getController().processGuiUpdate();
    GuiTest::pumpUntil ([&] { return ! page.isMetering(); });
    EXPECT_FALSE (amp->metering.load());
    expectMetersEmpty (page);
    processor->setParameterFromGUI (188, 1.0f, nullptr);
    processor->getController().processGuiUpdate();
    GuiTest::pumpUntil ([&] { return page.isMetering(); });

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

TEST_F (AmpPage, CarouselChangesModelAndDefaultCabinet)
{
    auto& list = processor->getParameters();
    list.animationDisabled = true;
    GuiTest::RecordingServices services (*processor);
    VKAmpPanel page (juce::Image(), &services, &list);
    auto& head = *page.headPanel;
    auto& cabinet = *page.cabPanel->cabinetBox();
    const auto modelOf = [&] { return (int) list.getParameter (189); };

    // Arrows wrap around; each change writes 189 on the list itself, not through the services.
    processor->setParameterFromGUI (189, 5.0f, nullptr);
    list.refreshBoundControls();
    GuiTest::deliverPosted();
    EXPECT_EQ (head.currentModel, 5); // followed from elsewhere, no cabinet change
    services.writes.clear();
    head.buttonClicked (head.nextArrow.get());
    EXPECT_EQ (head.currentModel, 0);
    EXPECT_EQ (modelOf(), 0);
    EXPECT_TRUE (services.writes.empty());
    EXPECT_TRUE (head.faces[0]->isVisible());
    EXPECT_FALSE (head.faces[5]->isVisible());
    EXPECT_TRUE (head.modelButtons[0]->getToggleState());
    head.buttonClicked (head.previousArrow.get());
    EXPECT_EQ (head.currentModel, 5);

    // Model button 4 from model 1: straight to 4, cabinet item 5.
    head.buttonClicked (head.modelButtons[1]);
    GuiTest::deliverPosted();
    head.modelButtons[4]->setToggleState (true, juce::dontSendNotification);
    head.buttonClicked (head.modelButtons[4]);
    GuiTest::deliverPosted();
    EXPECT_EQ (modelOf(), 4);
    EXPECT_EQ (cabinet.getSelectedItemIndex(), 5);
    EXPECT_EQ (list.getParameter (266), 5.0f);

    // The user picks another cabinet; clicking the model already shown puts its own cabinet back.
    cabinet.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (list.getParameter (266), 2.0f);
    head.buttonClicked (head.modelButtons[4]);
    GuiTest::pumpUntil ([&] { return list.getParameter (266) == 5.0f; });
    EXPECT_EQ (cabinet.getSelectedItemIndex(), 5);
    EXPECT_EQ (modelOf(), 4);

    // Default cabinets of the six models.
    const int defaults[6] = { 0, 1, 2, 3, 5, 6 };
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ (VKAmpCabPanel::defaultCabMap_[m], defaults[m]);
    list.animationDisabled = false;
}

TEST_F (AmpPage, FacesWriteSwitchesChannelsAndTypedValues)
{
    auto& list = processor->getParameters();
    GuiTest::RecordingServices services (*processor);
    VKAmpPanel page (juce::Image(), &services, &list);

    // A toggle of a face writes 1 or -1; the amp switch too.
    auto& delight = *page.headPanel->faces[0];
    auto* preDrive = delight.switches[0];
    preDrive->setToggleState (true, juce::dontSendNotification);
    delight.buttonClicked (preDrive);
    EXPECT_EQ (services.writes.back(), (std::pair<int, float> { 193, 1.0f }));
    delight.ampSwitch->setToggleState (false, juce::dontSendNotification);
    delight.buttonClicked (delight.ampSwitch.get());
    EXPECT_EQ (services.writes.back(), (std::pair<int, float> { 188, -1.0f }));
    processor->setParameterFromGUI (188, 1.0f, nullptr);

    // The three-channel head: channel button 2 writes channel 2.
    auto& triple = *page.headPanel->faces[4];
    GuiTest::DesktopHost host (1130, 495);
    host.addAndMakeVisible (triple);
    GuiTest::click (*triple.switches[2]);
    EXPECT_EQ (services.writes.back(), (std::pair<int, float> { 220, 2.0f }));

    // Typed values: the knob coupled last takes them, limited and rounded, in one write.
    struct Case
    {
        int face, knob;
        const char* typed;
        float written;
    };
    for (const auto& c : { Case { 1, 0, "12", 10.0f }, Case { 1, 0, "4.26", 4.3f }, Case { 2, 8, "0.6", 1.0f } })
    {
        auto* knob = page.headPanel->faces[c.face]->knobs[c.knob];
        page.headPanel->faces[c.face]->sliderDragStarted (knob);
        page.headPanel->faces[c.face]->sliderDragEnded (knob);
        services.writes.clear();
        page.applyTypedValue (c.typed);
        ASSERT_EQ (services.writes.size(), 1u) << c.typed;
        EXPECT_EQ (services.writes[0].first, knob->index);
        EXPECT_NEAR (services.writes[0].second, c.written, 1e-5f) << c.typed;
        EXPECT_EQ (page.valueLabel->getText(), juce::String ((double) knob->getValue())) << c.typed;
    }
}

TEST_F (AmpPage, MixerChoosesCabinetMicrophonesAndMixes)
{
    auto& list = processor->getParameters();
    GuiTest::RecordingServices services (*processor);
    VKAmpPanel page (juce::Image(), &services, &list);
    auto& mixer = *page.cabPanel;

    // The master column names the cabinet: its size above the model.
    for (const auto& [cabinet, name] : { std::pair<int, const char*> { 0, "1x12\n57 Delight" }, std::pair<int, const char*> { 5, "4x12\nMetal Treble" } })
    {
        mixer.cabinetBox()->setSelectedItemIndex (cabinet, juce::sendNotificationSync);
        EXPECT_EQ (mixer.nameLabels[4]->getText(), name);
        EXPECT_EQ (list.getParameter (266), (float) cabinet);
        EXPECT_TRUE (mixer.cabinetPictures[cabinet]->isVisible());
    }

    // Microphone type 5 is item 2 with its left picture; item 4 stands for type 3 ("414") and
    // item 5 for type 4 ("414 S"): the menu lists a model before its variant.
    processor->setParameterFromGUI (264, 5.0f, nullptr);
    mixer.onMicTypeChanged (0);
    EXPECT_EQ (mixer.combos[0]->getSelectedItemIndex(), 2);
    EXPECT_TRUE (mixer.micPictures[4]->isVisible());
    EXPECT_EQ (mixer.micPictures[4]->getImage().getWidth(), 309);
    mixer.combos[0]->setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_EQ (services.writes.back(), (std::pair<int, float> { 264, 3.0f }));
    EXPECT_EQ (mixer.combos[0]->getText(), "Condenser 414");
    EXPECT_TRUE (mixer.micPictures[8]->isVisible());
    EXPECT_FALSE (mixer.micPictures[4]->isVisible());
    mixer.combos[0]->setSelectedItemIndex (5, juce::sendNotificationSync);
    EXPECT_EQ (services.writes.back(), (std::pair<int, float> { 264, 4.0f }));
    EXPECT_EQ (mixer.combos[0]->getText(), "Condenser 414 S");
    EXPECT_TRUE (mixer.micPictures[10]->isVisible());

    // Linked faders: microphone 2 and room linked; room at 1.9 stops a +0.3 move at +0.1.
    processor->setParameterFromGUI (273, 1.0f, nullptr);
    processor->setParameterFromGUI (274, 1.9f, nullptr);
    list.refreshBoundControls();
    mixer.linkButtons[1]->setToggleState (true, juce::dontSendNotification);
    mixer.linkButtons[2]->setToggleState (true, juce::dontSendNotification);
    auto* mic2 = mixer.gainKnobs[1];
    mixer.sliderDragStarted (mic2);
    mic2->setValue (1.3, juce::sendNotificationSync);
    GuiTest::deliverPosted();
    mixer.sliderDragEnded (mic2);
    EXPECT_NEAR (mic2->getValue(), 1.1, 1e-6);
    EXPECT_NEAR (mixer.gainKnobs[2]->getValue(), 2.0, 1e-6);
    EXPECT_NEAR (list.getParameter (274), 2.0f, 1e-6f);
    // The master fader never takes links.
    mixer.sliderDragStarted (mixer.gainKnobs[4]);
    EXPECT_TRUE (mixer.gainKnobs[4]->linkedKnobs.empty());
    mixer.sliderDragEnded (mixer.gainKnobs[4]);

    // A typed value on a 0.01 fader.
    mixer.sliderDragStarted (mic2);
    mixer.sliderDragEnded (mic2);
    services.writes.clear();
    page.applyTypedValue ("1.234");
    EXPECT_EQ (services.writes, (std::vector<std::pair<int, float>> { { 273, 1.23f } }));
    EXPECT_EQ (page.valueLabel->getText(), "1.23");

    // The DI delay goes when its drag ends, and at once when it changes outside a drag.
    auto* delay = mixer.panKnobs[3];
    services.writes.clear();
    mixer.sliderDragStarted (delay);
    delay->setValue (2.0, juce::sendNotificationSync);
    EXPECT_TRUE (services.writes.empty());
    mixer.sliderDragEnded (delay);
    EXPECT_EQ (services.writes, (std::vector<std::pair<int, float>> { { 270, 2.0f } }));
    delay->setValue (0.0, juce::sendNotificationSync); // a reset to the default
    EXPECT_EQ (services.writes.back(), (std::pair<int, float> { 270, 0.0f }));

    // Mute, solo and invert write +1 or -1 for their own channel only.
    mixer.soloButtons[2]->setToggleState (true, juce::dontSendNotification);
    mixer.buttonClicked (mixer.soloButtons[2]);
    EXPECT_EQ (services.writes.back(), (std::pair<int, float> { 333, 1.0f }));
    mixer.soloButtons[2]->setToggleState (false, juce::dontSendNotification);
    mixer.buttonClicked (mixer.soloButtons[2]);
    EXPECT_EQ (services.writes.back(), (std::pair<int, float> { 333, -1.0f }));
}

TEST_F (AmpPage, ReadoutShowsTheTouchedKnobsNameAndValue)
{
    processor->setParameterFromGUI (189, 0.0f, nullptr);
    processor->setParameterFromGUI (190, 6.0f, nullptr);
    processor->setParameterFromGUI (191, 3.5f, nullptr);
    openEditor();
    auto& page = *editor->ampPanel;
    auto& label = *page.valueLabel;
    auto& face = *page.headPanel->faces[0];
    auto* tone = face.knobs[0];
    auto* gain = face.knobs[1];
    const auto centre = [] (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); };
    GuiTest::Mouse mouse (face);

    // Resting on a knob names it and shows its value; leaving it empties the readout again.
    mouse.hover (face.getLocalPoint (tone, centre (*tone)));
    EXPECT_EQ (label.caption, "Tone");
    EXPECT_EQ (label.getText(), "6.0");
    mouse.hover ({ 20.0f, 20.0f });
    EXPECT_EQ (label.caption, "");
    EXPECT_EQ (label.getText(), "");

    // A drag shows the value as it moves and keeps the one it ends on.
    const auto at = face.getLocalPoint (gain, centre (*gain));
    mouse.hover (at);
    mouse.press (at);
    mouse.moveTo (at.translated (0.0f, -20.0f));
    const auto moving = label.getText();
    EXPECT_EQ (label.caption, "Gain");
    EXPECT_EQ (moving, VKSliderAndKnob::formatValue (gain->getValue(), 0.1));
    EXPECT_NE (moving, "3.5");
    mouse.moveTo (at.translated (0.0f, -40.0f));
    mouse.release (at.translated (0.0f, -40.0f));
    const auto ended = VKSliderAndKnob::formatValue (gain->getValue(), 0.1);
    EXPECT_NE (ended, moving);
    EXPECT_EQ (label.getText(), ended);
    EXPECT_EQ (VKSliderAndKnob::formatValue (processor->getParameters().getParameter (191), 0.1), ended);

    // Resting on another knob shows that one for the while; leaving it brings back the knob the
    // readout belongs to (the one typed values go to).
    mouse.hover (face.getLocalPoint (tone, centre (*tone)));
    EXPECT_EQ (label.caption, "Tone");
    mouse.hover ({ 20.0f, 20.0f });
    EXPECT_EQ (label.caption, "Gain");
    EXPECT_EQ (label.getText(), ended);
    EXPECT_EQ (label.owner, gain);

    // The mixer's knobs too, with their units.
    page.cabViewButton->setToggleState (true, juce::sendNotificationSync);
    GuiTest::deliverPosted();
    auto& mixer = *page.cabPanel;
    GuiTest::Mouse mixerMouse (mixer);
    auto* delay = mixer.panKnobs[3];
    processor->setParameterFromGUI (270, 2.5f, nullptr);
    processor->getParameters().refreshBoundControls();
    mixerMouse.hover (mixer.getLocalPoint (delay, centre (*delay)));
    EXPECT_EQ (label.caption, "DI Delay");
    EXPECT_EQ (label.getText(), "2.5 ms");
    mixerMouse.hover (mixer.getLocalPoint (mixer.gainKnobs[0], centre (*mixer.gainKnobs[0])));
    EXPECT_EQ (label.caption, "Microphone 1 Level");
    page.headViewButton->setToggleState (true, juce::sendNotificationSync);
}

TEST_F (AmpPage, MixerNamesMicrophonesAndCabinetsAsAUserKnowsThem)
{
    auto& list = processor->getParameters();
    GuiTest::RecordingServices services (*processor);
    VKAmpPanel page (juce::Image(), &services, &list);
    auto& mixer = *page.cabPanel;

    // Item k of a microphone combo stands for type micMap_[k]: the combo and the column's name
    // say the kind and the model, never the presets' short code.
    struct Mic
    {
        int type;
        const char* label;
    };
    for (const auto& m : { Mic { 0, "Dynamic\n57" }, Mic { 1, "Dynamic\n421" }, Mic { 4, "Condenser\n414 S" }, Mic { 6, "Ribbon\n121" } })
    {
        int item = 0;
        while (VKAmpCabPanel::micMap_[item] != m.type)
            ++item;
        mixer.combos[1]->setSelectedItemIndex (item, juce::sendNotificationSync);
        EXPECT_EQ (list.getParameter (265), (float) m.type);
        EXPECT_EQ (mixer.nameLabels[1]->getText(), m.label);
        EXPECT_EQ (mixer.combos[1]->getText(), juce::String (m.label).replace ("\n", " "));
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_FALSE (mixer.combos[0]->getItemText (k).containsIgnoreCase (AmpCabinet::micTypeStrings_[VKAmpCabPanel::micMap_[k]]))
            << mixer.combos[0]->getItemText (k);
    // The master column names the cabinet by its size and the head it belongs to.
    const char* const cabinets[7] = { "1x12\n57 Delight", "2x12\n65 Twang", "2x12\nJazz 120", "4x12\nLead 800 A",
                                      "4x12\nLead 800 B", "4x12\nMetal Treble", "4x12\nMetal Double" };
    for (int c = 0; c < 7; ++c)
    {
        mixer.cabinetBox()->setSelectedItemIndex (c, juce::sendNotificationSync);
        EXPECT_EQ (mixer.nameLabels[4]->getText(), cabinets[c]);
        EXPECT_EQ (mixer.cabinetBox()->getText(), juce::String (cabinets[c]).replace ("\n", " "));
        // Each line fits the column at the label's font, so none wraps onto a third line.
        const auto& label = *mixer.nameLabels[4];
        for (const auto& line : juce::StringArray::fromLines (label.getText()))
            EXPECT_LE (label.getFont().getStringWidthFloat (line), (float) VKAmpCabPanel::nameLabelWidth) << line;
        EXPECT_GE (label.getFont().getHorizontalScale(), 0.7f);
    }
    // A preset still stores the short codes.
    EXPECT_EQ (AmpCabinet::cabTypeStrings_[6], "4x12-Ri");
}
