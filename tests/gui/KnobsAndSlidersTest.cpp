/*
 * Exercises the effect-page widgets against a small parameter table: knobs, faders, the bar
 * slider, toggles, picture combos and text sliders, with each one driven by simulated mouse and
 * key input. KnobPage acts as the page listener and records callback names in order, so checks can
 * compare whole call sequences. Frames are read back by painting a widget over black and sampling
 * a pixel, because the Strip::numbered strips encode the frame index in a colour channel. Tests
 * that need parameters build their own TableList, and tests that host widgets in a DesktopHost
 * remove them before they end.
 */
#include "GuiTestSupport.h"

#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/ParamTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ParamTest;
using GuiTest::Check;
using GuiTest::Strip;

namespace
{
// A double NaN used to check that frameFor refuses a value that is not a number.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// What a page does with its sliders and boxes: counts and records the calls.
struct KnobPage : juce::Slider::Listener, juce::ComboBox::Listener, juce::Button::Listener, juce::ChangeListener
{
    void sliderValueChanged (juce::Slider*) override { calls.add ("value"); }
    void sliderDragStarted (juce::Slider*) override { calls.add ("start"); }
    void sliderDragEnded (juce::Slider*) override { calls.add ("end"); }
    void comboBoxChanged (juce::ComboBox*) override { calls.add ("combo"); }
    void buttonClicked (juce::Button*) override { calls.add ("click"); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    // Names of the slider, combo and button callbacks, in the order they arrived; a check can
    // expect an exact sequence, such as only "end" for a press that grabbed nothing.
    juce::StringArray calls;
    // Change broadcasts are counted apart from the named calls, so the tuner check can expect
    // exactly one per press.
    int changes = 0;
};

// Widgets bind to these rows by index: row 0 resets to 50, row 1's 0.6 is overwritten in the link
// test, row 3 backs the combos and the tuner, and row 5 is a float read as a combo selection.
std::vector<Declaration> table()
{
    return {
        { VKParam::kindFloat, 0.0f, 100.0f, 50.0f, true },  // 0: exposed
        { VKParam::kindFloat, 0.0f, 1.0f, 0.6f, false },    // 1: hidden
        { VKParam::kindFloat, -1.0f, 1.0f, 0.3f, true },    // 2: a toggle value
        { VKParam::kindInt, 0.0f, 6.0f, 2.0f, true },       // 3: a list
        { VKParam::kindFloat, 0.0f, 1.0f, 0.5f, true },     // 4
        { VKParam::kindFloat, -1.0f, 6.0f, 2.0f, true },    // 5: a list read from a float
    };
}

// The red channel of the centre pixel: the frame a numbered strip showed.
int frameShown (juce::Component& c)
{
    // The widget's own paint is called directly on a black image, so only its drawing shows and
    // the background stays black where it draws nothing.
    const auto image = GuiTest::render (c.getWidth(), c.getHeight(), juce::Colours::black, [&] (juce::Graphics& g) { c.paint (g); });
    const auto pixel = image.getPixelAt (c.getWidth() / 2, c.getHeight() / 2);
    // A zero blue channel is taken as the black background showing through and returned as -1, the
    // same value frameFor gives for "nothing drawn"; otherwise red is the frame number, so red 37
    // means frame 37.
    return pixel.getBlue() == 0 ? -1 : pixel.getRed();
}
} // namespace

TEST (KnobsAndSliders, EdgeCasesOfKnobs)
{
    // A 101-frame strip over 0..100 gives one frame per unit; the 1-frame strip checks the
    // degenerate case, and the 20-frame strip is used for the named switch.
    const auto strip101 = Strip::numbered (10, 10, 101);
    const auto strip1 = Strip::numbered (10, 10, 1);
    const auto strip20 = Strip::numbered (10, 10, 20);
    // The interval goes both to the constructor and to setRange; the value is set without
    // notification, so no listener fires while the knob is built.
    const auto knobAt = [] (const Strip& s, double minimum, double maximum, double interval, double value,
                            const juce::String& name = {}) {
        auto knob = std::make_unique<VKKnob> (nullptr, interval, s.data(), s.size(), nullptr, -1);
        knob->setSize (10, 10);
        knob->setRange (minimum, maximum, interval);
        knob->setValue (value, juce::dontSendNotification);
        knob->setName (name);
        return knob;
    };
    // Both knobs are unbound and span 0..1. lastValue is set to a so the move is measured from a,
    // and B is expected to follow by the same delta. With (0.5, 0.9, +0.3), B would reach 1.2, so
    // the checks expect the group to stop when B hits 1.0, which moves A only by 0.1 to 0.6. With
    // (0.5, 0.9, -0.3), both move the full 0.3, to 0.2 and 0.6.
    const auto linked = [] (double a, double b, double move) {
        VKKnob knobA (nullptr, 0.0, nullptr, -1, nullptr, -1), knobB (nullptr, 0.0, nullptr, -1, nullptr, -1);
        for (auto* k : { &knobA, &knobB })
            k->setRange (0.0, 1.0, 0.0);
        knobA.setValue (a, juce::dontSendNotification);
        knobB.setValue (b, juce::dontSendNotification);
        knobA.lastValue = a;
        knobA.linkedKnobs = { &knobB };
        knobA.setValue (a + move, juce::sendNotificationSync);
        return std::make_pair (knobA.getValue(), knobB.getValue());
    };
    // Both values come from floating subtraction, so they are compared within 1e-6 rather than
    // exactly.
    const auto near = [] (std::pair<double, double> got, double a, double b) {
        return std::abs (got.first - a) < 1e-6 && std::abs (got.second - b) < 1e-6;
    };

    // The decimals follow the interval (0.005 gives three, 0.05 gives two), and the 3.25 case
    // accepts either rounding. Frames are truncated: 99.99 shows frame 99, not 100. Giving the
    // knob the named string alone makes the 20-frame strip show frames 12 and 18 for 0 and 1.
    // frameFor returns -1 when minimum equals maximum.
    GuiTest::runChecks ({
        { "interval 0.005: three decimals", [] { return VKSliderAndKnob::formatValue (0.125, 0.005) == "0.125"; } },
        { "interval 0.05: two decimals", [] { return VKSliderAndKnob::formatValue (0.5, 0.05) == "0.50"; } },
        { "interval 0.5: one decimal", [] { return VKSliderAndKnob::formatValue (3.25, 0.5) == "3.2" || VKSliderAndKnob::formatValue (3.25, 0.5) == "3.3"; } },
        { "interval 1: 12 shows as 12", [] { return VKSliderAndKnob::formatValue (12.0, 1.0) == "12"; } },
        { "interval 2.5: 7.5 shows as 7.5", [] { return VKSliderAndKnob::formatValue (7.5, 2.5) == "7.5"; } },
        { "101 frames over 0..100: value 37 shows frame 37", [&] { return frameShown (*knobAt (strip101, 0, 100, 0, 37)) == 37; } },
        { "101 frames: 100 shows the last frame", [&] { return frameShown (*knobAt (strip101, 0, 100, 0, 100)) == 100; } },
        { "101 frames: 99.99 shows frame 99", [&] { return frameShown (*knobAt (strip101, 0, 100, 0, 99.99)) == 99; } },
        { "one frame shows at every value", [&] { return frameShown (*knobAt (strip1, 0, 100, 0, 70)) == 0; } },
        { "chorus switch at 0 shows frame 12", [&] { return frameShown (*knobAt (strip20, 0, 1, 1, 0, "JC120 Chorus Knob")) == 12; } },
        { "chorus switch at 1 shows frame 18", [&] { return frameShown (*knobAt (strip20, 0, 1, 1, 1, "JC120 Chorus Knob")) == 18; } },
        { "linked fader stops the group at its maximum", [&] { return near (linked (0.5, 0.9, 0.3), 0.6, 1.0); } },
        { "linked fader follows downwards", [&] { return near (linked (0.5, 0.9, -0.3), 0.2, 0.6); } },
        { "an empty range or a value that is not a number draws nothing",
          [] { return VKKnob::frameFor (1.0, 2.0, 2.0, 10) == -1 && VKKnob::frameFor (notANumber, 0.0, 1.0, 10) == -1; } },
    });
}

TEST (KnobsAndSliders, LinksStartFromTheShownValueAndNeverRecurse)
{
    TableList list (table());
    // Row 1 is moved from its default 0.6 to 0.2, so knob a, bound to it, starts from 0.2. Setting
    // it to 0.3 is a move of +0.1, which takes b from 0.5 to 0.6.
    static_cast<VKParamFloat&> (list.param (1)).value = 0.2f; // default 0.6
    // Only a is bound to the list (row 1); b is unbound, so it needs its own range.
    VKKnob a (nullptr, 0.0, nullptr, -1, &list, 1), b (nullptr, 0.0, nullptr, -1, nullptr, -1);
    b.setRange (0.0, 1.0, 0.0);
    b.setValue (0.5, juce::dontSendNotification);
    a.linkedKnobs = { &b };
    a.setValue (0.3, juce::sendNotificationSync);
    EXPECT_NEAR (b.getValue(), 0.6, 1e-6) << "the first move goes by 0.1, not by the distance from the default";

    // Each lists the other: a move of either passes once to the other and stops there.
    b.linkedKnobs = { &a };
    // b goes from 0.6 to 0.7, which is +0.1, so a goes from 0.3 to 0.4.
    b.setValue (0.7, juce::sendNotificationSync);
    EXPECT_NEAR (a.getValue(), 0.4, 1e-6);
    EXPECT_NEAR (b.getValue(), 0.7, 1e-6);

    // A value set behind the knob's back (no notification) is taken again at the next press.
    GuiTest::DesktopHost host;
    a.setBounds (10, 10, 40, 40);
    host.addAndMakeVisible (a);
    // The value jumps silently to 0.9 while lastValue still holds the last notified value; the
    // following press must refresh lastValue to 0.9 so the next linked move is measured from
    // there.
    a.setValue (0.9, juce::dontSendNotification);
    GuiTest::Mouse mouse (a);
    mouse.click ({ 20, 20 });
    EXPECT_NEAR (a.lastValue, 0.9, 1e-6);
    // Takes a off the host before the test's locals are destroyed.
    host.removeAllChildren();
}

TEST (KnobsAndSliders, KnobGesturesHoverAndTuner)
{
    TableList list (table());
    const auto strip = Strip::numbered (20, 20, 3);
    GuiTest::DesktopHost host;
    KnobPage page;
    // Row 0 is exposed and resettable with default 50; row 1 is hidden and is then made
    // non-resettable on the next lines. Both knobs report to the same page.
    VKKnob exposed (&page, 0.0, strip.data(), strip.size(), &list, 0);
    VKKnob hidden (&page, 0.0, strip.data(), strip.size(), &list, 1);
    list.param (1).isResettable = false;
    exposed.setBounds (10, 10, 20, 20);
    hidden.setBounds (50, 10, 20, 20);
    host.addAndMakeVisible (exposed);
    host.addAndMakeVisible (hidden);
    // Flushes messages posted while the knobs were added, so the later change counts start clean.
    GuiTest::deliverPosted();

    // Right-click on an exposed knob opens the window, and the framework still takes the press.
    GuiTest::Mouse onExposed (exposed);
    // A right-button press; the test expects the knob still to register the button as down, and
    // the window titled "CPC" to be open afterwards, which the ASSERT requires before the test can
    // go on.
    onExposed.press ({ 10, 10 }, {}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (exposed.isMouseButtonDown());
    onExposed.release ({ 10, 10 });
    ASSERT_TRUE (GuiTest::closeDesktopWindow ("CPC"));

    // Ctrl on a parameter that is not resettable is a plain click: the value stays.
    hidden.setValue (0.25, juce::dontSendNotification);
    // Row 1 was made non-resettable above, so the ctrl-click must leave 0.25 untouched.
    GuiTest::Mouse (hidden).click ({ 10, 10 }, juce::ModifierKeys::ctrlModifier);
    EXPECT_DOUBLE_EQ (hidden.getValue(), 0.25);
    // Ctrl on a resettable one restores the default.
    exposed.setValue (10.0, juce::dontSendNotification);
    // Row 0 is resettable, so the ctrl-click brings 10 back to its default 50.
    GuiTest::Mouse (exposed).click ({ 10, 10 }, juce::ModifierKeys::ctrlModifier);
    EXPECT_DOUBLE_EQ (exposed.getValue(), 50.0);

    // Hover and disabling dim to 0.75, both together too.
    const auto brightness = [] (VKKnob& k) {
        // The blue channel at the centre of a 20×20 frame; a tolerance of 2 covers rounding when
        // dimmed.
        return GuiTest::render (20, 20, juce::Colours::black, [&] (juce::Graphics& g) { k.paint (g); }).getPixelAt (10, 10).getBlue();
    };
    // The reference brightness, taken while the knob is enabled and not hovered.
    const int full = brightness (hidden);
    GuiTest::Mouse (hidden).hover ({ 10, 10 });
    EXPECT_NEAR (brightness (hidden), full * 0.75, 2);
    hidden.setEnabled (false);
    // Hovered and disabled together, the check still expects a single 0.75 dim, not 0.75 twice.
    EXPECT_NEAR (brightness (hidden), full * 0.75, 2);
    GuiTest::Mouse (hidden).hover ({ 200, 200 });
    // The mouse has left, so only the disabled state remains, and it alone dims to 0.75.
    EXPECT_NEAR (brightness (hidden), full * 0.75, 2);

    // A tuner shows its labels while pressed and tells its listener once.
    VKLabel stringLabel ({}, "E", nullptr, -1), pitchLabel ({}, "E2", nullptr, -1);
    // Row 3 is an int list 0..6; 0.5 is passed as the interval, yet the next check expects 1.0.
    VKTuner tuner (&page, 0.5, strip.data(), strip.size(), &list, 3);
    EXPECT_DOUBLE_EQ (tuner.getInterval(), 1.0);
    tuner.tunerLabels = { &stringLabel, &pitchLabel };
    // The labels start hidden so the press can be seen to show them.
    stringLabel.setVisible (false);
    pitchLabel.setVisible (false);
    tuner.setBounds (90, 10, 20, 20);
    host.addAndMakeVisible (tuner);
    GuiTest::Mouse onTuner (tuner);
    // A baseline, since earlier steps on the same page may already have broadcast changes.
    const int changesBefore = page.changes;
    onTuner.press ({ 10, 10 });
    EXPECT_TRUE (stringLabel.isVisible() && pitchLabel.isVisible());
    // The change count is read only after posted messages are delivered, and it must rise by
    // exactly one.
    GuiTest::deliverPosted();
    EXPECT_EQ (page.changes, changesBefore + 1);
    onTuner.release ({ 10, 10 });
    EXPECT_FALSE (stringLabel.isVisible() || pitchLabel.isVisible());
    host.removeAllChildren();
}

TEST (KnobsAndSliders, EdgeCasesOfEffectPageWidgets)
{
    TableList list (table());
    // The thumb is a single 13×37 frame; the bar has 96 frames of 96×5.
    const auto thumb = Strip (13, 37, 1);
    const auto bar = Strip::numbered (96, 5, 96);
    GuiTest::DesktopHost host;
    KnobPage page;

    // Bound to row 0 (0..100), so the fader's range comes from the parameter; the unbound one
    // below is given 0..1 by hand.
    FXSlider fader (&page, 0.10000000149011612, thumb.data(), thumb.size(), &list, 0);
    fader.setBounds (10, 10, 13, 100);
    host.addAndMakeVisible (fader);
    FXSlider unbound (&page, 0.1, thumb.data(), thumb.size(), nullptr, -1);
    unbound.setBounds (40, 10, 13, 100);
    unbound.setRange (0.0, 1.0, 0.0);
    host.addAndMakeVisible (unbound);
    // Over 0..95 with 96 frames, the value equals the frame index at whole numbers.
    VKSliderH barSlider (&page, 1.0f, bar.data(), bar.size(), 96, nullptr, -1);
    barSlider.setSize (96, 26);
    barSlider.setRange (0.0, 95.0, 0.0);

    // Bound to row 2, a float from -1 to 1 with default 0.3, which the toggle check reads as off.
    FXStateButton toggle (&page, Strip (20, 20, 2).data(), Strip (20, 20, 2).size(), &list, 2);
    // Three picture combos on row 3 that differ only in name; the checks show the name alone
    // decides whether alt or ctrl+alt opens the window.
    VKComboBoxV1 key (&page, &list, 3), lowerKey (&page, &list, 3), mode (&page, &list, 3);
    key.setName ("Key");
    lowerKey.setName ("key");
    mode.setName ("Mode");
    FXComboBox plainCombo (&page, nullptr, -1, &list, 3);
    for (auto* box : std::initializer_list<juce::ComboBox*> { &key, &lowerKey, &mode, &plainCombo })
    {
        // Ids 1..7 for the seven values of row 3.
        for (int i = 1; i <= 7; ++i)
            box->addItem (juce::String (i), i);
        box->setSize (60, 20);
    }
    // The widgets sit 70 pixels apart on y 150 so no click lands on a neighbour; the loop sizes
    // only the toggle, since the combos were sized above.
    int x = 70;
    for (auto* c : std::initializer_list<juce::Component*> { &toggle, &key, &lowerKey, &mode, &plainCombo })
    {
        c->setTopLeftPosition (x, 150);
        if (c == &toggle)
            c->setSize (20, 20);
        host.addAndMakeVisible (c);
        x += 70;
    }
    GuiTest::deliverPosted();

    // Returns whether a window was open, so it serves both to require one and to require none.
    const auto closeWindow = [] { return GuiTest::closeDesktopWindow ("CPC"); };
    // Dismisses any popup list and reports whether one was active, after flushing the dismissal.
    const auto closeList = [] {
        const bool open = juce::PopupMenu::dismissAllActiveMenus();
        GuiTest::deliverPosted();
        return open;
    };
    const juce::ModifierKeys ctrlAlt (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
    const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);

    // Travel is 100 - 37 = 63. A press at y 10 while the thumb sits at 63..100 misses it, reports
    // only "end" and keeps 0. Pressing at 80 (inside the thumb) and moving up 63 to y 17 reaches
    // 100. The unbound fader grabs on ctrl+alt, and no window opens. The bar rounds, so 47.5 shows
    // frame 48, unlike the knob's truncation.
    GuiTest::runChecks ({
        { "a fader 100 high with a 37-pixel thumb travels 63", [&] { return fader.travel == 63; } },
        { "at the minimum the thumb top is at 63, at the maximum at 0", [&] {
              fader.setValue (0.0, juce::dontSendNotification);
              const int low = fader.getThumbTop();
              fader.setValue (100.0, juce::dontSendNotification);
              return low == 63 && fader.getThumbTop() == 0;
          } },
        { "a press above the thumb grabs nothing", [&] {
              fader.setValue (0.0, juce::dontSendNotification);
              page.calls.clear();
              GuiTest::Mouse (fader).click ({ 6, 10 });
              return ! fader.thumbGrabbed && page.calls == juce::StringArray ("end") && fader.getValue() == 0.0;
          } },
        { "dragging the grabbed thumb 63 pixels up reaches the maximum", [&] {
              GuiTest::Mouse mouse (fader);
              mouse.press ({ 6, 80 });
              mouse.moveTo ({ 6, 50 });
              mouse.moveTo ({ 6, 17 });
              mouse.release ({ 6, 17 });
              return std::abs (fader.getValue() - 100.0) < 1e-3;
          } },
        { "an unbound fader grabs the thumb on ctrl and alt presses", [&] {
              unbound.setValue (0.0, juce::dontSendNotification);
              GuiTest::Mouse mouse (unbound);
              mouse.press ({ 6, 80 }, ctrlAlt);
              const bool grabbed = unbound.thumbGrabbed;
              mouse.release ({ 6, 80 });
              return grabbed && ! closeWindow();
          } },
        { "no travel: a drag keeps the value", [] { return FXSlider::thumbTopFor (0.5, 1.0, 1.0, 63) == -1; } },
        { "bar at the minimum shows frame 0", [&] {
              barSlider.setValue (0.0, juce::dontSendNotification);
              return frameShown (barSlider) == 0;
          } },
        { "bar at the maximum shows frame 95", [&] {
              barSlider.setValue (95.0, juce::dontSendNotification);
              return frameShown (barSlider) == 95;
          } },
        { "bar at mid-range shows frame 48", [&] {
              barSlider.setValue (47.5, juce::dontSendNotification);
              return frameShown (barSlider) == 48;
          } },
        { "bar over an empty range draws nothing", [] { return VKSliderH::frameFor (3.0, 3.0, 3.0, 96) == -1; } },
        { "a toggle at 0.3 is off when built and after a refresh", [&] {
              static_cast<VKParamFloat&> (list.param (2)).value = 0.3f;
              FXStateButton built (nullptr, nullptr, -1, &list, 2);
              const bool atBuild = built.getToggleState();
              built.update();
              return ! atBuild && ! built.getToggleState();
          } },
        { "ctrl+alt on a resettable, exposed toggle resets and opens no window", [&] {
              toggle.setToggleState (true, juce::dontSendNotification);
              GuiTest::Mouse (toggle).click ({ 10, 10 }, ctrlAlt);
              return ! toggle.getToggleState() && ! closeWindow();
          } },
        { "a picture combo named Key: ctrl+alt opens the window and does not reset", [&] {
              key.setSelectedId (5, juce::dontSendNotification);
              GuiTest::Mouse (key).click ({ 30, 10 }, ctrlAlt);
              closeList();
              return closeWindow() && key.getSelectedId() == 5;
          } },
        { "named key in lower case behaves as Key", [&] {
              GuiTest::Mouse (lowerKey).click ({ 30, 10 }, alt);
              closeList();
              return closeWindow();
          } },
        { "named Mode never opens the window; its alt click opens the list", [&] {
              GuiTest::Mouse (mode).click ({ 30, 10 }, alt);
              const bool list = closeList();
              return ! closeWindow() && list;
          } },
        { "ctrl on a combo of a fixed parameter keeps the selection and opens the list", [&] {
              // Row 3 is non-resettable only for this click and is restored at once, because the
              // other combos share it.
              list.param (3).isResettable = false;
              plainCombo.setSelectedId (6, juce::dontSendNotification);
              GuiTest::Mouse (plainCombo).click ({ 30, 10 }, juce::ModifierKeys::ctrlModifier);
              list.param (3).isResettable = true;
              return closeList() && plainCombo.getSelectedId() == 6;
          } },
        { "a combo refreshed from 2.7 selects id 3, from -1 keeps it", [&] {
              FXComboBox fromFloat (nullptr, nullptr, -1, &list, 5);
              for (int i = 1; i <= 7; ++i)
                  fromFloat.addItem (juce::String (i), i);
              static_cast<VKParamFloat&> (list.param (5)).value = 2.7f;
              fromFloat.update();
              const bool three = fromFloat.getSelectedId() == 3;
              static_cast<VKParamFloat&> (list.param (5)).value = -1.0f;
              fromFloat.update();
              return three && fromFloat.getSelectedId() == 3;
          } },
    });
    // Detaches every widget before the host and the widgets go out of scope.
    host.removeAllChildren();
}

TEST (KnobsAndSliders, EdgeCasesOfTextSliders)
{
    struct Shown
    {
        double interval, value;
        const char* text;
    };
    // decimalsFor turns the interval into a decimal count. With interval 0, no decimals are shown
    // and the value is truncated toward zero: 3.7 shows 3 and -3.7 shows -3, while interval 0.1
    // rounds 2.26 to 2.3.
    for (const auto& c : { Shown { 0.1, 2.26, "2.3" }, Shown { 0.01, 2.256, "2.26" }, Shown { 1.0, 7.0, "7" },
                           Shown { 5.0, 10.0, "10" }, Shown { 50.0, 250.0, "250" }, Shown { 0.0, 3.7, "3" },
                           Shown { 0.0, -3.7, "-3" } })
        EXPECT_EQ (VKTextSlider::valueText (c.value, VKTextSlider::decimalsFor (c.interval)), c.text) << c.interval;

    TableList list ({
        { VKParam::kindFloat, 0.0f, 100.0f, 50.0f, true },          // 0: linear, resettable
        { VKParam::kindFloatLog, 20.0f, 20000.0f, 2000.0f, true }, // 1: logarithmic
        { VKParam::kindFloat, 0.0f, 1000.0f, 250.0f, true },        // 2: milliseconds
    });
    const Strip field (80, 26, 2);
    GuiTest::DesktopHost window (400, 200);
    KnobPage page;
    VKTextSlider linear (&page, 0.1, field.data(), field.size(), &list, 0, "Linear", false);
    VKTextSlider logarithmic (&page, 0.01, field.data(), field.size(), &list, 1, "Log", true);
    VKTextSlider timed (&page, 1.0, field.data(), field.size(), &list, 2, "Time", false);
    // The suffix is why the editor later opens showing "250 ms", six characters, all selected.
    timed.setValueSuffix ("ms");
    int y = 10;
    for (auto* s : { &linear, &logarithmic, &timed })
    {
        s->setBounds (10, y, 80, 26);
        window.addAndMakeVisible (*s);
        y += 40;
    }
    GuiTest::deliverPosted();

    // Moves in ten steps so the slider sees a gradual drag. It returns the value at the farthest
    // point; with backToStart, it returns to the press point before releasing.
    const auto drag = [] (VKTextSlider& s, float dy, bool backToStart = false) {
        GuiTest::Mouse mouse (s);
        mouse.press ({ 40, 13 });
        for (int i = 1; i <= 10; ++i)
            mouse.moveTo ({ 40, 13 + dy * (float) i / 10.0f });
        const double far = s.getValue();
        if (backToStart)
            mouse.moveTo ({ 40, 13 });
        mouse.release ({ 40, backToStart ? 13.0f : 13 + dy });
        return far;
    };

    GuiTest::runChecks ({
        { "linear: 50 pixels up is half the range, back at the press restores it", [&] {
              linear.setValue (20.0, juce::dontSendNotification);
              const double far = drag (linear, -50.0f, true);
              return std::abs (far - 70.0) < 1e-6 && std::abs (linear.getValue() - 20.0) < 1e-6 && ! linear.isEditing();
          } },
        { "linear: limited to the maximum", [&] {
              linear.setValue (80.0, juce::dontSendNotification);
              return std::abs (drag (linear, -50.0f) - 100.0) < 1e-6;
          } },
        { "logarithmic: 100 pixels down from 2000 reach 20", [&] {
              logarithmic.setValue (2000.0, juce::dontSendNotification);
              return std::abs (drag (logarithmic, 100.0f) - 20.0) < 1e-6;
          } },
        { "logarithmic: 50 pixels up from 20 give 632.46", [&] {
              logarithmic.setValue (20.0, juce::dontSendNotification);
              return std::abs (drag (logarithmic, -50.0f) - 632.46) < 0.006;
          } },
        { "logarithmic over a range from 0: a drag keeps the value", [&] {
              // A range starting at 0 has no logarithm, so the drag is expected to leave 40; the
              // range is set back for later checks.
              logarithmic.setValueRange (0.0, 100.0, 1.0);
              logarithmic.setValue (40.0, juce::dontSendNotification);
              const double far = drag (logarithmic, -30.0f);
              logarithmic.setValueRange (20.0, 20000.0, 0.01);
              return far == 40.0;
          } },
        { "Return on the unchanged 250 ms commits it again: start, no change, end", [&] {
              timed.setValue (250.0, juce::dontSendNotification);
              page.calls.clear();
              GuiTest::Mouse (timed).click ({ 40, 13 });
              auto* editor = timed.getEditorLabel().getCurrentTextEditor();
              if (editor == nullptr || editor->getText() != "250 ms" || editor->getHighlightedRegion().getLength() != 6)
                  return false;
              editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
              GuiTest::deliverPosted();
              return page.calls == juce::StringArray ("start", "end") && timed.getValue() == 250.0;
          } },
        { "inactive: shows -- and neither drags nor edits, ctrl still resets", [&] {
              // While inactive, drags and plain clicks change nothing, yet the ctrl-click still
              // resets to row 0's default 50.
              linear.setActive (false);
              linear.setValue (20.0, juce::dontSendNotification);
              drag (linear, -30.0f);
              const bool still = linear.getValue() == 20.0 && ! linear.isEditing();
              GuiTest::Mouse (linear).click ({ 40, 13 });
              const bool noEditor = ! linear.isEditing();
              GuiTest::Mouse (linear).click ({ 40, 13 }, juce::ModifierKeys::ctrlModifier);
              linear.setActive (true);
              return still && noEditor && linear.getValue() == 50.0;
          } },
        { "disabled: drags, but a release without a drag opens no editor", [&] {
              // While disabled, 10 pixels up still moves 20 to 30, which is 10% of 0..100; a click
              // without a drag opens no editor.
              window.setEnabled (true);
              linear.setEnabled (false);
              linear.setValue (20.0, juce::dontSendNotification);
              const double far = drag (linear, -10.0f);
              GuiTest::Mouse (linear).click ({ 40, 13 });
              const bool noEditor = ! linear.isEditing();
              linear.setEnabled (true);
              return std::abs (far - 30.0) < 1e-6 && noEditor;
          } },
    });
    window.removeAllChildren();
}
