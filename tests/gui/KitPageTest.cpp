// The widget kit bound to a real processor: edits reach the instrument's parameters through the
// page's listener, host changes come back at the refresh pass without the listener, the on-screen
// keyboard plays the instrument, and the output meter follows it.

#include "GuiTestSupport.h"
#include "KeyboardTestSupport.h"
#include "KitPage.h"
#include "plugin/Headless.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKIndexButtons.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/VKHostParameters.h"
#include "params/VKParam.h"

#include <BinaryDataCommon.h>
#include <gtest/gtest.h>

namespace
{
// A change made by the host on the published parameter `index`, in the parameter's own units.
void hostSets (GrwAudioProcessor& processor, int index, float value)
{
    for (auto* p : processor.AudioProcessor::getParameters())
    {
        juce::RangedAudioParameter* ranged = nullptr;
        if (auto* f = dynamic_cast<juceParameterFloat*> (p); f != nullptr && f->parameter->index == index)
            ranged = f;
        else if (auto* i = dynamic_cast<juceParameterInt*> (p); i != nullptr && i->parameter->index == index)
            ranged = i;
        if (ranged != nullptr)
        {
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
            return;
        }
    }
    ADD_FAILURE() << "parameter " << index << " is not published";
}

// Renders `blocks` blocks of 512 frames; true when any sample is above -80 dB.
bool rendersSound (GrwAudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    bool sound = false;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        midi.clear();
        processor.processBlock (buffer, midi);
        sound = sound || buffer.getMagnitude (0, 512) > 1.0e-4f;
    }
    return sound;
}

struct ProcessorFixture
{
    ProcessorFixture()
    {
        GrwHeadless::waitUntilLoaded (processor);
        processor.prepareToPlay (44100.0, 512);
    }
    ~ProcessorFixture() { processor.releaseResources(); }
    GrwAudioProcessor processor;
};
} // namespace

TEST (KitPage, EditsReachTheProcessorAndHostChangesComeBackAtThePass)
{
    ProcessorFixture fixture;
    auto& processor = fixture.processor;
    auto& list = processor.getParameters();
    GuiTest::DesktopHost window (1300, 700);
    GrwKit::KitPage page (processor, "controls");
    window.addAndMakeVisible (page);
    GuiTest::deliverPosted();

    auto& knob = *page.knob;
    auto& text = *page.textSlider;
    auto& combo = *page.comboBox;
    auto& selector = *page.indexButton;

    // User edits: each lands in the processor's parameter.
    const auto knobBefore = list.getParameter (knob.index);
    GuiTest::Mouse onKnob (knob);
    const float towards = knob.getValue() > 0.5 * (knob.getMinimum() + knob.getMaximum()) ? 1.0f : -1.0f;
    onKnob.press ({ 24, 24 });
    onKnob.moveTo ({ 24, 24 + 10 * towards });
    onKnob.moveTo ({ 24, 24 + 20 * towards });
    onKnob.release ({ 24, 24 + 20 * towards });
    EXPECT_NE (list.getParameter (knob.index), knobBefore);
    EXPECT_FLOAT_EQ (list.getParameter (knob.index), (float) knob.getValue());
    EXPECT_EQ (page.calls[0], "begin " + juce::String (knob.index));
    EXPECT_EQ (page.calls[page.calls.size() - 1], "end " + juce::String (knob.index));

    const int selectorBefore = selector.value;
    GuiTest::Mouse (selector).click ({ 15, 15 });
    EXPECT_NE (selector.value, selectorBefore);
    EXPECT_FLOAT_EQ (list.getParameter (selector.index), (float) selector.value);

    combo.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (list.getParameter (combo.index), 2.0f);

    // The text slider's listener orders: drag, ctrl reset, typed entry.
    const auto tag = juce::String (text.index);
    GuiTest::Mouse onText (text);
    page.calls.clear();
    onText.press ({ 40, 13 });
    onText.moveTo ({ 40, 8 });
    onText.moveTo ({ 40, 3 });
    onText.release ({ 40, 3 });
    ASSERT_GE (page.calls.size(), 4);
    EXPECT_EQ (page.calls[0], "begin " + tag);
    EXPECT_TRUE (page.calls[1].startsWith ("set " + tag));
    EXPECT_EQ (page.calls[page.calls.size() - 1], "end " + tag);
    EXPECT_FLOAT_EQ (list.getParameter (text.index), (float) text.getValue());
    EXPECT_FALSE (text.isEditing()) << "a drag opens no editor";

    page.calls.clear();
    onText.click ({ 40, 13 }, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (page.calls, juce::StringArray ("begin " + tag, "set " + tag + " " + juce::String (text.parameter->defaultValue), "end " + tag));
    EXPECT_FALSE (text.isEditing());

    page.calls.clear();
    onText.click ({ 40, 13 });
    ASSERT_TRUE (text.isEditing());
    auto* editor = text.getEditorLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    const double typed = text.getMinimum() + 0.3 * (text.getMaximum() - text.getMinimum());
    editor->setText (juce::String (typed, 1));
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    GuiTest::deliverPosted();
    EXPECT_EQ (page.calls, juce::StringArray ("begin " + tag, "set " + tag + " " + juce::String ((float) juce::String (typed, 1).getDoubleValue()), "end " + tag));
    EXPECT_FALSE (text.isEditing());

    // Host changes: nothing moves and no listener runs until the refresh pass.
    page.calls.clear();
    const float knobHost = list.getParameter (knob.index) > 0.5f ? 0.1f : 0.9f;
    hostSets (processor, knob.index, knobHost);
    hostSets (processor, text.index, (float) text.getMinimum());
    // The grid is not published: it changes from elsewhere in the instrument.
    list.setParameter (combo.index, 5.0f);
    list.triggerControlUpdates (combo.index, nullptr);
    hostSets (processor, selector.index, 0.0f);
    EXPECT_NE ((float) knob.getValue(), list.getParameter (knob.index));
    EXPECT_NE (combo.getSelectedId(), 6);
    list.refreshBoundControls();
    EXPECT_NEAR (knob.getValue(), list.getParameter (knob.index), 1e-6);
    EXPECT_NEAR (text.getValue(), text.getMinimum(), 1e-6);
    EXPECT_EQ (combo.getSelectedId(), 6);
    EXPECT_EQ (selector.value, 0);
    EXPECT_TRUE (page.calls.isEmpty()) << page.calls.joinIntoString (", ");
    window.removeAllChildren();
}

TEST (KitPage, KeyboardColoursLayoutAndPlaying)
{
    ProcessorFixture fixture;
    auto& processor = fixture.processor;
    GuiTest::KeyboardOnPage board (processor.getKeyboardState());
    auto& capoLogic = board.capoLogic;
    auto& skin = board.skin;
    auto* keys = board.keys;
    auto& frame = board.frame;

    // Sizes and places per skin: nine whole octaves from the C below note 3, seen from the C of
    // octave 0 (note 24).
    struct Layout
    {
        int skin, width, height, top, viewHeight;
    };
    for (const auto& l : { Layout { 1, 1260, 102, 153, 133 }, Layout { 2, 1260, 99, 156, 130 }, Layout { 3, 1260, 98, 153, 133 } })
    {
        skin = l.skin;
        frame.setSkin (l.skin);
        EXPECT_EQ (keys->getWidth(), l.width) << "skin " << l.skin;
        EXPECT_EQ (keys->getHeight(), l.height) << "skin " << l.skin;
        EXPECT_EQ (frame.getY(), l.top) << "skin " << l.skin;
        EXPECT_EQ (frame.getHeight(), l.viewHeight) << "skin " << l.skin;
        EXPECT_EQ (frame.getViewPositionX(), 280) << "skin " << l.skin;
    }
    EXPECT_EQ (keys->getWhiteNoteText (60), "3");
    EXPECT_EQ (keys->getWhiteNoteText (12), "-1");
    EXPECT_EQ (keys->getWhiteNoteText (61), "");

    // Colour sets over mode x capo logic mode.
    struct Colour
    {
        int mode, capoLogic, note, set;
    };
    const Colour colours[] = {
        { 0, 1, 20, 0 }, { 1, 1, 20, 0 }, { 2, 0, 20, 0 }, { 0, 1, 19, 5 }, { 0, 1, 21, 5 }, { 2, 0, 24, 5 },
        { 0, 1, 3, 0 },  { 0, 1, 107, 0 }, { 0, 1, 89, 3 }, { 0, 1, 103, 3 }, { 0, 1, 97, 5 },
        { 0, 1, 25, 1 }, { 0, 1, 88, 1 }, { 1, 1, 83, 1 }, { 1, 1, 84, 5 }, { 1, 1, 88, 5 },
        { 2, 0, 25, 2 }, { 2, 0, 39, 2 }, { 2, 0, 40, 5 }, { 2, 0, 88, 5 }, { 2, 1, 45, 2 }, { 2, 1, 46, 5 },
        { 0, 0, 40, 1 }, // capo logic changes nothing outside capo selection
    };
    for (const auto& c : colours)
    {
        keys->keyboardMode = c.mode;
        capoLogic = c.capoLogic;
        EXPECT_EQ (keys->noteColour (c.note), c.set) << "mode " << c.mode << " capo logic " << c.capoLogic << " note " << c.note;
    }
    keys->keyboardMode = 0;
    capoLogic = 1;

    // A held plain key looks as it does at rest; a held key of any other set shows its lower frame.
    const auto drawn = [&] (int note, bool down) {
        const auto r = keys->getKeyPosition (note, keys->getKeyWidth());
        return GuiTest::render (20, 98, juce::Colours::black, [&] (juce::Graphics& g) {
            keys->drawNote (note, g, { 0.0f, 0.0f, r.getLength(), 98.0f }, down, true);
        });
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (same (drawn (21, true), drawn (21, false)));
    EXPECT_FALSE (same (drawn (40, true), drawn (40, false)));
    EXPECT_FALSE (same (drawn (14, true), drawn (14, false)));

    // Tooltips: a key switch has its text, a playable key none.
    frame.setViewPosition (0, 0);
    GuiTest::Mouse onKeys (*keys);
    const auto keyCentre = [&] (int note) {
        // Black keys are hit in their upper part, white ones below the black keys.
        const bool black = juce::MidiMessage::isMidiNoteBlack (note);
        return juce::Point<float> (keys->getKeyStartPosition (note) + (black ? 4.0f : 6.0f), black ? 20.0f : 85.0f);
    };
    onKeys.hover (keyCentre (3));
    EXPECT_EQ (keys->getTooltip(), GrwKit::keyTooltips()[0]);
    EXPECT_TRUE (keys->getTooltip().isNotEmpty());
    onKeys.hover (keyCentre (60));
    EXPECT_EQ (keys->getTooltip(), "");

    // A press on key 60 plays the instrument in the next blocks.
    processor.getKeyboardState().allNotesOff (1);
    EXPECT_FALSE (rendersSound (processor, 2)) << "silent before the press";
    onKeys.press (keyCentre (60));
    EXPECT_TRUE (processor.getKeyboardState().isNoteOn (1, 60));
    EXPECT_TRUE (rendersSound (processor, 4));

    // A skin change keeps the held note.
    skin = 1;
    frame.setSkin (1);
    EXPECT_TRUE (processor.getKeyboardState().isNoteOn (1, 60));
    onKeys.release (keyCentre (60));
    EXPECT_FALSE (processor.getKeyboardState().isNoteOn (1, 60));
}

TEST (KitPage, PeakMeterRowsAndRepaints)
{
    struct Case
    {
        float level;
        int rows;
    };
    const auto dB = [] (float db) { return std::pow (10.0f, db / 20.0f); };
    const Case cases[] = {
        { 0.0f, 0 }, { 1.0f, 97 }, { 2.0f, 97 }, { dB (-6.0f), 88 }, { dB (-30.0f), 49 },
        { dB (-61.0f), 0 }, { dB (-64.0f), 0 }, { -1.0f, 97 }, { std::nanf (""), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VKPeakMeterV1::litRowsFor (c.level, 97), c.rows) << c.level;

    ProcessorFixture fixture;
    auto& processor = fixture.processor;
    // Passes the window system asks for by itself (the window shown or uncovered) paint the whole
    // window; the meter's own repaints paint only the meter. The window notes which kind of pass
    // it is painting, before its children paint in the same pass.
    struct Window : GuiTest::DesktopHost
    {
        using DesktopHost::DesktopHost;
        void paint (juce::Graphics& g) override
        {
            DesktopHost::paint (g);
            wholePass = g.clipRegionIntersects ({ 120, 20, 10, 10 });
        }
        bool wholePass = false;
    } window (200, 200);
    struct PaintCountingMeter : VKPeakMeterV1
    {
        using VKPeakMeterV1::VKPeakMeterV1;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            if (! window->wholePass)
                ++ownPaints;
            VKPeakMeterV1::paint (g);
        }
        Window* window = nullptr;
        int paints = 0, ownPaints = 0;
    };
    PaintCountingMeter meter (&processor.getInstrument(), juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_445,
                                                                                           BinaryDataCommon::temp_binary_data_445Size));
    meter.window = &window;
    meter.setBounds (10, 10, 30, 97);
    window.addAndMakeVisible (meter);
    GuiTest::pumpUntil ([&] { return meter.paints > 0; });
    // The meter looks at the levels at least every 100 ms; what a look asks to repaint is painted
    // once the window has painted everything asked of it.
    const auto lookAndPaint = [&] {
        GuiTest::waitForRunningTimers (100);
        GuiTest::paintPendingRepaints (window);
    };
    lookAndPaint();

    // Silence: the meter asks for no repaint after the first look, and it comes to rest: its own
    // timer stops, and a pass over silence leaves it resting.
    const int settled = meter.ownPaints;
    GuiTest::pumpUntil ([&] { return meter.getTimer().isResting(); });
    GuiTest::paintPendingRepaints (window);
    EXPECT_EQ (meter.ownPaints, settled);
    RestingTimer::lookAtResting();
    EXPECT_TRUE (meter.getTimer().isResting());

    // Left at 0 dB, right silent: the next pass wakes the meter, and only the left bar lights.
    auto& instrument = processor.getInstrument();
    instrument.levelLeft.envelope = 1.0f;
    instrument.levelRight.envelope = 0.0f;
    RestingTimer::lookAtResting();
    EXPECT_TRUE (meter.getTimer().isTicking());
    GuiTest::pumpUntil ([&] { return meter.ownPaints > settled; });
    const auto image = GuiTest::snapshot (meter, "peak-meter-left");
    EXPECT_GT (image.getPixelAt (5, 96).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (24, 96).getAlpha(), 0);

    // Hidden: the levels move but the meter repaints nothing.
    meter.setVisible (false);
    lookAndPaint();
    const int hidden = meter.paints;
    instrument.levelLeft.envelope = 0.1f;
    instrument.levelRight.envelope = 0.5f;
    for (int look = 0; look < 3; ++look)
        lookAndPaint();
    EXPECT_EQ (meter.paints, hidden);
    instrument.levelLeft.envelope = 0.0f;
    instrument.levelRight.envelope = 0.0f;
    window.removeAllChildren();
}
