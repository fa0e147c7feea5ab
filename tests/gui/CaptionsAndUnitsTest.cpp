// What a value on screen is and in what unit: the tooltips, captions and units of the cabinet
// mixer, the effect pages, the settings' master tune, the guitar body's knobs and the strum
// editor, and that every value with its unit fits the box it is drawn in.

#include "EditorTestSupport.h"
#include "GuiTestSupport.h"
#include "RiffTestSupport.h"
#include "gui/EditorGeometry.h"
#include "gui/KORMainPanel.h"
#include "gui/PluginEditor.h"
#include "gui/VKAmpPanelV1.h"
#include "gui/fx/VKCompUIV2.h"
#include "gui/fx/VKDelayUIV2.h"
#include "gui/fx/VKEQUIV2.h"
#include "gui/fx/VKFXPanelV2.h"
#include "gui/fx/VKReverbUIV2.h"
#include "gui/tab/VKTabPanelV1.h"
#include "gui/settings/SettingsPages.h"
#include "gui/settings/VKSampleEditor.h"
#include "gui/settings/VKSettingsPanelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/KORParameterList.h"

#include <BinaryDataCommon.h>
#include <BinaryDataLocal.h>

namespace
{
juce::String titleOf (juce::SettableTooltipClient& c)
{
    return juce::StringArray::fromLines (c.getTooltip())[0];
}

// The widest text the field ever shows (its value at either end of its range, with its prefix
// and unit) on one line, against the room it has.
void expectFits (VKTextSlider& field, const juce::String& what)
{
    const auto font = field.getShownFont();
    for (const double value : { field.getMinimum(), field.getMaximum() })
    {
        const auto text = field.shownText (value);
        EXPECT_LE (font.getStringWidthFloat (text), (float) field.getWidth()) << what << ": \"" << text << "\" is cut";
    }
    EXPECT_LE (font.getHeight(), (float) field.getHeight()) << what;
}

// Every value under `root` that carries a unit or a prefix, by its name and place.
void expectEveryUnitFits (juce::Component& root, const juce::String& where)
{
    int checked = 0;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
        if (auto* field = dynamic_cast<VKTextSlider*> (&c))
            if (field->getTextValueSuffix().isNotEmpty() || field->getValuePrefix().isNotEmpty())
            {
                expectFits (*field, where + " " + field->getName() + " at " + field->getBounds().toString());
                ++checked;
            }
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (root);
    EXPECT_GT (checked, 0) << where;
}

// Light pixels (lettering) of `image` inside `area`.
int letteringPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() > 200 && c.getBrightness() > 0.45f)
                ++n;
        }
    return n;
}

struct CaptionsAndUnits : GuiTest::SharedProcessorSuite
{
    void SetUp() override { services = std::make_unique<GuiTest::RecordingServices> (*processor); }
    std::unique_ptr<GuiTest::RecordingServices> services;
};
} // namespace

TEST_F (CaptionsAndUnits, EveryValueSaysWhatItIsAndInWhatUnit)
{
    auto& list = processor->getParameters();
    VKAmpPanel amp (juce::Image(), services.get(), &list);
    auto& mixer = *amp.cabPanel;
    amp.setSize (1250, 610);
    juce::Image background (juce::Image::ARGB, 1250, 290, true);
    FXPanelWrapped effects (services.get(), &list, background);
    auto& delay = *effects.panel->delayPage;
    auto& reverb = *effects.panel->reverbPage;
    auto& compressor = *effects.panel->compPage;
    auto& equaliser = *effects.panel->eqPage;
    std::unique_ptr<GrwAudioProcessorEditor> editor (dynamic_cast<GrwAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    KORMainPanel main (BinaryDataCommon::temp_binary_data_432, BinaryDataCommon::temp_binary_data_432Size, services.get(), &list,
                       editor.get(), &processor->getInstrument());
    VKTabPanelV1 tab (juce::Image(), *list.tabPlayer, services.get(), &list, &processor->getController(), nullptr);
    VKSettingsPanelV1 settings (services.get(), &list, &processor->getInstrument(), &processor->getController());
    auto& system = *settings.systemPage;
    auto& riffer = *settings.rifferPage;
    VKSampleEditor samples (nullptr, &list, &processor->getInstrument());
    ASSERT_GT (samples.getNumRows(), 0);
    // The table's Tune and Gain cells, at their columns' widths.
    std::unique_ptr<juce::Component> tuneCellOwner (samples.refreshComponentForCell (0, 7, false, nullptr)),
        gainCellOwner (samples.refreshComponentForCell (0, 8, false, nullptr));
    auto* tuneCell = dynamic_cast<VKTextSlider*> (tuneCellOwner.get());
    auto* gainCell = dynamic_cast<VKTextSlider*> (gainCellOwner.get());
    ASSERT_NE (tuneCell, nullptr);
    ASSERT_NE (gainCell, nullptr);
    tuneCell->setSize (samples.table->getHeader().getColumnWidth (7), samples.table->getRowHeight());
    gainCell->setSize (samples.table->getHeader().getColumnWidth (8), samples.table->getRowHeight());

    // Control, then the title its tooltip must have, the caption shown with it and its unit
    // (empty: not checked).
    struct Row
    {
        const char* control;
        juce::Component* component;
        const char* title;
        juce::Label* captionLabel;
        const char* caption;
        const char* unit;
    };
    const Row rows[] = {
        { "mixer microphone 1 fader", mixer.gainKnobs[0], "Microphone 1 Level", nullptr, "", "" },
        { "mixer room fader", mixer.gainKnobs[2], "Room Level", nullptr, "", "" },
        { "mixer DI fader", mixer.gainKnobs[3], "DI Level", nullptr, "", "" },
        { "mixer master fader", mixer.gainKnobs[4], "Cabinet Master Level", nullptr, "", "" },
        { "mixer room pan", mixer.panKnobs[2], "Room Pan", mixer.nameLabels[2], "Ambient\nMic", "" },
        { "mixer DI delay knob", mixer.panKnobs[3], "DI Delay", mixer.nameLabels[3], "DELAY", "ms" },
        { "delay tap low cut", delay.lowCutField.get(), "Tap Low Cut Frequency", nullptr, "", "Hz" },
        { "delay tap high cut", delay.highCutField.get(), "Tap High Cut Frequency", nullptr, "", "Hz" },
        { "delay tap feedback", delay.feedbackField.get(), "Tap Feedback", nullptr, "", "%" },
        { "reverb send", reverb.sendField.get(), "Reverb Send", nullptr, "", "dB" },
        { "reverb bass", reverb.bassField.get(), "Bass", nullptr, "", "dB" },
        { "reverb size", reverb.sizeField.get(), "", nullptr, "", "%" },
        { "delay send", delay.sendField.get(), "", nullptr, "", "dB" },
        { "delay reverb send", delay.sendReverbField.get(), "", nullptr, "", "dB" },
        { "delay tap volume", delay.volumeField.get(), "", nullptr, "", "dB" },
        { "compressor make-up", compressor.makeupField.get(), "", nullptr, "", "dB" },
        { "compressor ratio", compressor.ratioField.get(), "", nullptr, "", ":1" },
        { "equaliser make-up", equaliser.makeupField.get(), "", nullptr, "", "dB" },
        { "main microphone 1 level", main.levelBoxes[0], "", nullptr, "", "%" },
        { "main microphone 2 level", main.levelBoxes[1], "", nullptr, "", "%" },
        { "main master level", main.levelBoxes[2], "", nullptr, "", "%" },
        { "main release sound level", main.gainBoxes[0], "", nullptr, "", "%" },
        { "main effect sound level", main.gainBoxes[1], "", nullptr, "", "%" },
        { "main fret sound level", main.gainBoxes[2], "", nullptr, "", "%" },
        { "main doubling width", main.doublingWidthBox.get(), "", nullptr, "", "ms" },
        { "tab velocity humanization", tab.velocityHumanizeBox.get(), "", nullptr, "", "vel" },
        { "settings master tune", system.masterTuneNumber.get(), "", nullptr, "", "Hz" },
        { "header pick attack", editor->pickRatioSlider.get(), "", nullptr, "", ":1" },
        { "delay tap pan", delay.panField.get(), "", nullptr, "", "%" },
        { "settings riff swing", riffer.swingNumber.get(), "", nullptr, "", "ticks" },
        { "settings riff velocity humanization", riffer.velocityHumNumber.get(), "", nullptr, "", "vel" },
        { "sample editor tune", tuneCell, "", nullptr, "", "cents" },
        { "sample editor gain", gainCell, "", nullptr, "", "%" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.control);
        ASSERT_NE (row.component, nullptr);
        if (juce::String (row.title).isNotEmpty())
        {
            auto* tip = dynamic_cast<juce::SettableTooltipClient*> (row.component);
            ASSERT_NE (tip, nullptr);
            EXPECT_EQ (titleOf (*tip), row.title);
        }
        if (row.captionLabel != nullptr)
        {
            EXPECT_EQ (row.captionLabel->getText(), row.caption);
        }
        if (juce::String (row.unit).isNotEmpty())
        {
            auto* slider = dynamic_cast<juce::Slider*> (row.component);
            ASSERT_NE (slider, nullptr);
            EXPECT_EQ (slider->getTextValueSuffix().trim(), row.unit);
            if (auto* field = dynamic_cast<VKTextSlider*> (row.component))
                expectFits (*field, row.control);
        }
    }

    // How a value reads with its unit: a ratio joins its ":1", a level shows as a percentage of
    // the sample's own level and is typed the same way.
    struct Shown
    {
        VKTextSlider* field;
        double value;
        const char* text;
    };
    const Shown shown[] = { { compressor.ratioField.get(), 4.0, "4.0:1" },     { main.levelBoxes[0], 0.6, "60 %" },
                            { main.levelBoxes[2], 0.9, "90 %" },               { main.gainBoxes[1], 1.0, "100 %" },
                            { delay.sendReverbField.get(), -6.0, "-6.0 dB" },  { main.doublingWidthBox.get(), 15.0, "15 ms" },
                            { reverb.sizeField.get(), 100.0, "100 %" },        { editor->pickRatioSlider.get(), 2.0, "2.0:1" },
                            { editor->pickHumanizeSlider.get(), 0.5, "\u00b10.5" }, { delay.panField.get(), -20.0, "-20 %" },
                            { riffer.swingNumber.get(), 12.0, "12 ticks" },    { riffer.velocityHumNumber.get(), 5.0, "5 vel" },
                            { gainCell, 1.0, "100 %" },                        { compressor.makeupField.get(), 24.0, "24.0 dB" } };
    for (const auto& s : shown)
        EXPECT_EQ (s.field->shownText (s.value), juce::String (juce::CharPointer_UTF8 (s.text)));
    auto& master = *main.levelBoxes[2];
    master.getEditorLabel().setText ("45", juce::dontSendNotification);
    master.labelTextChanged (&master.getEditorLabel());
    EXPECT_NEAR (master.getValue(), 0.45, 1e-9);
    // A spread typed with the sign it is shown with, or without.
    auto& variation = *editor->pickHumanizeSlider;
    for (const auto* typed : { "\u00b10.7", "0.7" })
    {
        variation.getEditorLabel().setText (juce::CharPointer_UTF8 (typed), juce::dontSendNotification);
        variation.labelTextChanged (&variation.getEditorLabel());
        EXPECT_NEAR (variation.getValue(), 0.7, 1e-6) << typed;
    }

    // One style: every value with a unit stands on one line, its unit beside it, in its box.
    expectEveryUnitFits (*editor, "window");
    expectEveryUnitFits (main, "main page");
    expectEveryUnitFits (effects, "effects pages");
    expectEveryUnitFits (tab, "tab page");
    expectEveryUnitFits (settings, "settings");

    // No column of the mixer says its name twice: the titles above say ROOM and DI.
    for (auto* label : mixer.nameLabels)
    {
        EXPECT_NE (label->getText().toUpperCase(), "ROOM");
        EXPECT_NE (label->getText().toUpperCase(), "DI");
    }
    // No mixer fader borrows the main page's microphone text.
    for (auto* fader : mixer.gainKnobs)
        EXPECT_FALSE (fader->getTooltip().contains ("Mic 1 Volume")) << fader->getTooltip();

    // The two knobs on the guitar body have their captions lettered left of them in the window
    // art, in the row of the knob and its value; nothing is lettered over the values, which
    // stand right of the knobs.
    int size = 0;
    const char* data = BinaryDataLocal::getNamedResource ("temp_binary_data_14", size);
    const auto guitar = juce::ImageCache::getFromMemory (data, size);
    ASSERT_TRUE (guitar.isValid());
    for (const auto* knob : { EditorGeometry::pickRatioKnob, EditorGeometry::pickHumanizeKnob })
    {
        const juce::Rectangle<int> left (knob[0] - 60, knob[1] + 14, 56, 12);
        EXPECT_GT (letteringPixels (guitar, left), 25) << "no caption left of the knob at " << knob[0] << ", " << knob[1];
    }
    GrwAudioProcessorEditor& window = *editor;
    for (auto* value : { window.pickRatioSlider.get(), window.pickHumanizeSlider.get() })
    {
        const auto over = value->getBounds().withHeight (14).translated (0, -16);
        EXPECT_EQ (letteringPixels (guitar, over), 0) << "a caption stands over the value at " << value->getX() << ", " << value->getY();
    }
    // Caption, knob and value in one row: each value right of its knob, on the knob's middle.
    for (const auto& [knob, value] : { std::pair { window.pickRatioKnob.get(), window.pickRatioSlider.get() },
                                       std::pair { window.pickHumanizeKnob.get(), window.pickHumanizeSlider.get() } })
    {
        EXPECT_NEAR (value->getBounds().getCentreY(), knob->getBounds().getCentreY(), 1) << value->getName();
        EXPECT_GE (value->getX(), knob->getRight()) << value->getName();
        EXPECT_LE (value->getX(), knob->getRight() + 6) << value->getName();
    }
}

TEST_F (RiffPage, TheNoteRowAndTheToolbarSayTheirUnits)
{
    put (0, 1, 2).velocity = 60;
    settle();
    map().select (*map().noteAt (0, 2));
    page->checkMapStatus();

    struct Row
    {
        const char* control;
        VKTextSlider* field;
        const char* unit;
        double value;
        const char* text;
    };
    const Row rows[] = {
        { "note velocity", page->noteVelocitySlider.get(), "vel", 60.0, "60 vel" },
        { "note off velocity", page->noteOffVelocitySlider.get(), "vel", 65.0, "65 vel" },
        { "note vibrato", page->noteVibratoRangeSlider.get(), "%", 0.0, "0 %" },
        { "note slide-out position", page->expressionPositionSlider.get(), "%", 50.0, "50 %" },
        { "note duration", page->noteDurationSlider.get(), "%", 100.0, "100 %" },
        { "riff tempo", page->riffBpmSlider.get(), "BPM", 120.0, "120 BPM" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.control);
        EXPECT_EQ (row.field->getTextValueSuffix(), row.unit);
        EXPECT_EQ (row.field->shownText (row.value), row.text);
        expectFits (*row.field, row.control);
    }
    for (auto* shown : { page->noteVelocitySlider.get(), page->noteOffVelocitySlider.get(), page->noteVibratoRangeSlider.get(),
                         page->riffBpmSlider.get() })
        EXPECT_TRUE (shown->isVisible()) << shown->getTooltip();

    // Following the host, the toolbar shows the host's tempo the same way.
    page->showTempo (98);
    EXPECT_EQ (page->hostBpmLabel->getText(), "98 BPM");
    expectEveryUnitFits (*page, "riff page");
}

TEST_F (RiffPage, StrumNoteChordBoxesHaveCaptions)
{
    put (4, 5, VKRiff::chordRow);
    settle();
    map().select (*map().noteAt (4, VKRiff::chordRow));
    page->checkMapStatus();

    struct Row
    {
        juce::Component* box;
        const char* caption;
        const char* title;
    };
    const Row rows[] = { { page->chordRootBox.get(), "Root", "Chord Root" },
                         { page->chordTypeBox.get(), "Chord", "Chord Type" },
                         { page->chordPosBox.get(), "Voicing", "Chord Voicing" } };
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        auto& caption = *page->chordCaptions[i];
        SCOPED_TRACE (row.caption);
        EXPECT_TRUE (row.box->isVisible());
        EXPECT_TRUE (caption.isVisible());
        EXPECT_EQ (caption.getText(), row.caption);
        EXPECT_EQ (titleOf (*dynamic_cast<juce::SettableTooltipClient*> (row.box)), row.title);
        // The caption stands just before its box, on the same row, and its text fits.
        EXPECT_EQ (caption.getY(), row.box->getY());
        EXPECT_LE (caption.getRight(), row.box->getX());
        EXPECT_GE (caption.getRight(), row.box->getX() - 2);
        EXPECT_LE (caption.getFont().getStringWidthFloat (caption.getText()) + 4.0f, (float) caption.getWidth());
        if (i > 0)
        {
            EXPECT_GE (caption.getX(), rows[i - 1].box->getRight()) << "overlaps the box before it";
        }
    }
    EXPECT_LE (page->chordPosBox->getRight(), page->getWidth());

    // Any other selection hides them with their boxes.
    put (0, 1, 2);
    settle();
    map().clearSelection();
    map().select (*map().noteAt (0, 2));
    page->checkMapStatus();
    for (auto& caption : page->chordCaptions)
        EXPECT_FALSE (caption->isVisible());
}
