/*
 * Tests the image-strip widgets. It checks which frame and opacity each button class paints in
 * each state, when a hover plate is made, and how state buttons bound to a parameter take their
 * value and tooltip, register with the parameter, coalesce change messages, react to modifier
 * clicks and follow peers. It also checks caption placement and click reporting for the plain
 * buttons. Frames come from `GuiTest::Strip` images. Paint results are read as the centre pixel of
 * a `GuiTest::render` over black and compared with `expected(frame, opacity)`. Parameters come
 * from a `TableList` built from `bools()`.
 */
#include "GuiTestSupport.h"

#include "plugin/Headless.h"
#include "gui/PluginEditor.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/ParamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ParamTest;

namespace
{
// Every strip frame here is 24 x 20, so the probes read the pixel at (12, 10).
constexpr int W = 24, H = 20;

using GuiTest::Strip;
using GuiTest::expected;

// Calls `paintButton` directly with the given highlight and down flags, so no mouse state is
// involved. The button is drawn over black in a W x H image, and the centre pixel is returned.
template <typename Button>
juce::Colour paintProbe (Button& button, bool highlighted, bool down)
{
    const auto image = GuiTest::render (W, H, juce::Colours::black, [&] (juce::Graphics& g) { button.paintButton (g, highlighted, down); });
    return image.getPixelAt (W / 2, H / 2);
}

// What a page does with its controls: counts clicks and change messages.
struct WidgetPage : juce::Button::Listener, juce::ChangeListener
{
    // Counts only; it never reads which button or broadcaster called.
    void buttonClicked (juce::Button*) override { ++clicks; }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int clicks = 0;
    int changes = 0;
};

// Going by their comments, the last two fields are the default and whether the parameter is
// exposed. Index 2 is a float from -1 to 1, read by a button as on or off.
std::vector<Declaration> bools()
{
    return {
        { VKParam::kindBool, 0.0f, 1.0f, 1.0f, true },   // 0: exposed, default on
        { VKParam::kindBool, 0.0f, 1.0f, 0.0f, false },  // 1: not exposed
        { VKParam::kindFloat, -1.0f, 1.0f, 0.0f, true }, // 2: a float read as a toggle
    };
}
} // namespace

TEST (ImageStrips, EachClassStateAndStripHeightShowsItsFrame)
{
    // `threeAndAHalf` is H * 7 / 2 = 70 px tall, three and a half times H. The "text 3.5 counts 3"
    // case expects the same frame as a three-frame strip.
    const Strip two (W, H, 2), three (W, H, 3), one (W, H, 1), threeAndAHalf (W, H * 7 / 6, 3, H * 7 / 2);
    // The cases expect frames 0 and 1 from `offPair` and frames 2 and 3 from `onPair`, so
    // `expected` can tell which image the dual button drew.
    const Strip offPair (W, H, 2, -1, 0), onPair (W, H, 2, -1, 2);

    struct Case
    {
        const char* what;
        std::function<juce::Colour()> probe;
        int frame;
        float opacity;
    };
    // With a plate, a transparent W x H `hoverImage` is set. Hover then paints at full opacity,
    // not at 0.75.
    const auto clickButton = [&] (bool hl, bool down, bool plate) {
        VKClickButton b (nullptr, two.data(), two.size(), {});
        b.setSize (W, H);
        if (plate)
            b.hoverImage = juce::Image (juce::Image::ARGB, W, H, true);
        return paintProbe (b, hl, down);
    };
    // The button is unbound (no list, index -1), so its state comes only from `setToggleState`.
    const auto stateButton = [&] (const Strip& s, bool on, bool hl) {
        VKStateButton b (nullptr, s.data(), s.size(), nullptr, -1, nullptr, {});
        b.setSize (W, H);
        b.setToggleState (on, juce::dontSendNotification);
        return paintProbe (b, hl, false);
    };
    const auto lamp = [&] (bool on) {
        VKStateIndicator l (two.data(), two.size());
        l.setSize (W, H);
        l.isOn = on;
        return GuiTest::render (W, H, juce::Colours::black, [&] (juce::Graphics& g) { l.paint (g); }).getPixelAt (W / 2, H / 2);
    };
    // A disabled button and a button with a disabled parent both paint at half opacity.
    const auto fxClick = [&] (bool down, bool disabled, bool parentDisabled) {
        juce::Component parent;
        FXClickButton b (nullptr, two.data(), two.size(), true);
        parent.addAndMakeVisible (b);
        b.setSize (W, H);
        b.setEnabled (! disabled);
        parent.setEnabled (! parentDisabled);
        return paintProbe (b, false, down);
    };
    const auto textButton = [&] (const Strip& s, bool hl, bool down) {
        FXClickTextButton b (nullptr, s.data(), s.size());
        b.setSize (W, H);
        return paintProbe (b, hl, down);
    };
    const auto dual = [&] (bool on, bool hl, bool down, bool plate) {
        // The dual button takes its two decoded images instead of a raw strip.
        VKDualStateButton b (nullptr, offPair.decoded(), onPair.decoded());
        b.setToggleState (on, juce::dontSendNotification);
        if (plate)
            b.hoverImage = juce::Image (juce::Image::ARGB, W, H, true);
        return paintProbe (b, hl, down);
    };
    const auto simple = [&] (const Strip& s, bool on, bool hl, bool down, bool disabled) {
        VKSimpleStateButton b (nullptr, s.data(), s.size());
        // Clearing `hoverImage` removes any plate, so the non-plate opacities apply.
        b.hoverImage = {};
        b.setSize (W, H);
        b.setToggleState (on, juce::dontSendNotification);
        b.setEnabled (! disabled);
        return paintProbe (b, hl, down);
    };
    const auto radio = [&] (bool on) {
        FXRadioButton b (nullptr, two.data(), two.size());
        b.setSize (W, H);
        b.setToggleState (on, juce::dontSendNotification);
        return GuiTest::render (W, H, juce::Colours::black, [&] (juce::Graphics& g) { b.paint (g); }).getPixelAt (W / 2, H / 2);
    };
    const auto dstate = [&] (bool pressed) {
        VKDStateButton b (nullptr, two.data(), two.size());
        b.setSize (W, H);
        // `isPressed` is set directly; the paint flags passed are both false.
        b.isPressed = pressed;
        return paintProbe (b, false, false);
    };

    // The pattern the table fixes: two-frame buttons mark hover by dimming to 0.75. Three-frame
    // buttons use frame 1 for hover and frame 2 for down or on-with-hover, at full opacity. A
    // hover plate cancels the dimming.
    const Case cases[] = {
        { "click up", [&] { return clickButton (false, false, false); }, 0, 1.0f },
        { "click hover", [&] { return clickButton (true, false, false); }, 0, 0.75f },
        { "click down", [&] { return clickButton (true, true, false); }, 1, 0.75f },
        { "click hover with plate", [&] { return clickButton (true, false, true); }, 0, 1.0f },
        { "state 2 off", [&] { return stateButton (two, false, false); }, 0, 1.0f },
        { "state 2 on", [&] { return stateButton (two, true, false); }, 1, 1.0f },
        { "state 2 off hover", [&] { return stateButton (two, false, true); }, 0, 0.75f },
        { "state 2 on hover", [&] { return stateButton (two, true, true); }, 1, 0.75f },
        { "state 3 off", [&] { return stateButton (three, false, false); }, 0, 1.0f },
        { "state 3 off hover", [&] { return stateButton (three, false, true); }, 1, 1.0f },
        { "state 3 on hover", [&] { return stateButton (three, true, true); }, 2, 1.0f },
        { "lamp off", [&] { return lamp (false); }, 0, 1.0f },
        { "lamp on", [&] { return lamp (true); }, 1, 1.0f },
        { "fx click up", [&] { return fxClick (false, false, false); }, 0, 1.0f },
        { "fx click down", [&] { return fxClick (true, false, false); }, 1, 1.0f },
        { "fx click disabled", [&] { return fxClick (false, true, false); }, 0, 0.5f },
        { "fx click parent disabled", [&] { return fxClick (false, false, true); }, 0, 0.5f },
        { "text 1 frame", [&] { return textButton (one, false, false); }, -1, 1.0f },
        { "text 1 frame hover", [&] { return textButton (one, true, false); }, 0, 1.0f },
        { "text 2 hover", [&] { return textButton (two, true, false); }, 0, 0.75f },
        { "text 2 down", [&] { return textButton (two, true, true); }, 1, 1.0f },
        { "text 3 hover", [&] { return textButton (three, true, false); }, 1, 1.0f },
        { "text 3 down", [&] { return textButton (three, true, true); }, 2, 1.0f },
        { "text 3.5 counts 3", [&] { return textButton (threeAndAHalf, true, false); }, 1, 1.0f },
        { "dual off", [&] { return dual (false, false, false, false); }, 0, 1.0f },
        { "dual off hover", [&] { return dual (false, true, false, false); }, 1, 1.0f },
        { "dual on", [&] { return dual (true, false, false, false); }, 2, 1.0f },
        { "dual on pressed", [&] { return dual (true, true, true, false); }, 3, 1.0f },
        { "dual plate hover", [&] { return dual (false, true, false, true); }, 0, 1.0f },
        { "dual plate pressed", [&] { return dual (false, true, true, true); }, 1, 1.0f },
        { "simple 2 on", [&] { return simple (two, true, false, false, false); }, 1, 1.0f },
        { "simple 2 off hover", [&] { return simple (two, false, true, false, false); }, 0, 0.75f },
        { "simple 2 disabled", [&] { return simple (two, true, false, false, true); }, 1, 0.5f },
        { "simple 3 hover", [&] { return simple (three, true, true, false, false); }, 1, 1.0f },
        { "simple 3 down", [&] { return simple (three, false, true, true, false); }, 2, 1.0f },
        { "radio off", [&] { return radio (false); }, 0, 1.0f },
        { "radio on", [&] { return radio (true); }, 1, 1.0f },
        { "dstate normal", [&] { return dstate (false); }, 0, 1.0f },
        { "dstate pressed", [&] { return dstate (true); }, 1, 1.0f },
    };
    for (const auto& c : cases)
    {
        const auto pixel = c.probe();
        // Each channel may differ by up to 3, which allows for blending rounding. On failure the
        // message names the case and both colours.
        EXPECT_TRUE (GuiTest::near (pixel, expected (c.frame, c.opacity), 3))
            << c.what << ": got " << pixel.toDisplayString (true) << ", want " << expected (c.frame, c.opacity).toDisplayString (true);
    }

    // A state button of height 0 has no frames: it draws nothing (and divides by nothing).
    VKStateButton flat (nullptr, two.data(), two.size(), nullptr, -1, nullptr, {});
    flat.setSize (W, 0);
    // A 4-pixel-tall transparent target; any drawing would raise the alpha at (1, 1).
    juce::Image image (juce::Image::ARGB, W, 4, true);
    juce::Graphics g (image);
    flat.paintButton (g, true, false);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);

    // Hover plates by width: 26 and 27 pixels get one, others none.
    EXPECT_TRUE (VKDStateButton (nullptr, Strip (26, 26, 2).data(), Strip (26, 26, 2).size()).hoverImage.isNull() == false);
    EXPECT_EQ (VKDStateButton (nullptr, Strip (27, 27, 2).data(), Strip (27, 27, 2).size()).hoverImage.getWidth(), 27);
    // A 24 px-wide strip gets no plate.
    EXPECT_TRUE (VKDStateButton (nullptr, two.data(), two.size()).hoverImage.isNull());
}

TEST (BoundButtons, ValueAndTooltipFromTheParameter)
{
    const Strip strip (W, H, 2);
    TableList list (bools());
    list.param (2).longName = "Tab Loop Toggle\n*Starts over at the end.";

    VKStateButton bound (nullptr, strip.data(), strip.size(), &list, 2, nullptr, "Loop");
    // The tooltip is the parameter's long name, unchanged, including the newline and `*` line.
    EXPECT_EQ (bound.getTooltip(), "Tab Loop Toggle\n*Starts over at the end."); // untranslated, whole
    EXPECT_EQ (bound.getButtonText(), "Loop");

    struct Case
    {
        float value;
        bool on;
    };
    // The switch point is 0.5: 0.5 and 1 are on, 0.4999 and below are off, and NaN reads as off.
    const Case cases[] = { { 0.5f, true }, { 1.0f, true }, { 0.4999f, false }, { 0.0f, false }, { -1.0f, false },
                           { std::numeric_limits<float>::quiet_NaN(), false } };
    for (const auto& c : cases)
    {
        // The value is written directly; `update()` then pulls it into the toggle state without
        // any notification from the parameter.
        static_cast<VKParamFloat&> (list.param (2)).value = c.value;
        bound.update();
        EXPECT_EQ (bound.getToggleState(), c.on) << c.value;
    }

    VKStateButton unbound (nullptr, strip.data(), strip.size(), nullptr, -1, nullptr, {});
    EXPECT_FALSE (unbound.getToggleState());
    EXPECT_TRUE (unbound.getTooltip().isEmpty());

    // Constructing a bound button adds one entry to its parameter's control registry, and
    // destroying it removes that entry again.
    auto& registry = *list.param (2).controls;
    const int before = registry.size();
    {
        VKStateButton temporary (nullptr, strip.data(), strip.size(), &list, 2, nullptr, {});
        EXPECT_EQ (registry.size(), before + 1);
    }
    EXPECT_EQ (registry.size(), before);
}

TEST (BoundButtons, TenUpdatesGiveOneChangeCallback)
{
    const Strip strip (W, H, 2);
    TableList list (bools());
    WidgetPage page;
    VKStateButton button (&page, strip.data(), strip.size(), &list, 0, nullptr, {});
    // Ten updates before posted messages are delivered still produce one change callback at the
    // page.
    for (int i = 0; i < 10; ++i)
        button.update();
    GuiTest::deliverPosted();
    EXPECT_EQ (page.changes, 1);
    EXPECT_EQ (page.clicks, 0); // update() never notifies the page as a click
}

TEST (BoundButtons, GesturesOfTheStateButton)
{
    const Strip strip (W, H, 2);
    const juce::ModifierKeys alt (juce::ModifierKeys::altModifier), ctrl (juce::ModifierKeys::ctrlModifier), none;

    struct Case
    {
        const char* what;
        int index;                    // -1: unbound
        bool resettable;
        bool startOn;
        juce::ModifierKeys keys;
        int button;
        bool window;                  // the MIDI-controller window opens
        int clicks;
        bool endOn;
    };
    // Plain ints, because `Case::button` holds a modifier flag for `GuiTest::click`.
    const int left = juce::ModifierKeys::leftButtonModifier, right = juce::ModifierKeys::rightButtonModifier;
    // On an exposed parameter, alt-click or right-click opens the "CPC" window and neither toggles
    // nor reports. On a hidden parameter or an unbound button, alt acts as a plain click. Ctrl on
    // a resettable parameter sets its default (on) and reports only if the value changes. Ctrl on
    // a non-resettable one acts as a plain click.
    const Case cases[] = {
        { "plain click", 0, true, false, none, left, false, 1, true },
        { "alt on exposed", 0, true, false, alt, left, true, 0, false },
        { "right on exposed", 0, true, false, none, right, true, 0, false },
        { "alt on hidden", 1, true, false, alt, left, false, 1, true },
        { "ctrl resets to default on", 0, true, false, ctrl, left, false, 1, true },
        { "ctrl at default sends nothing", 0, true, true, ctrl, left, false, 0, true },
        { "ctrl on a fixed parameter", 0, false, false, ctrl, left, false, 1, true },
        { "alt unbound", -1, true, false, alt, left, false, 1, true },
        { "ctrl unbound", -1, true, false, ctrl, left, false, 1, true },
    };
    for (const auto& c : cases)
    {
        TableList list (bools());
        list.param (0).isResettable = c.resettable;
        static_cast<VKParamBool&> (list.param (0)).value = c.startOn;

        // The host puts the button on the desktop, so `GuiTest::click` and the window lookup go
        // through real peers.
        GuiTest::DesktopHost host;
        WidgetPage page;
        const Strip lampStrip (W, H, 2);
        VKStateIndicator lamp (lampStrip.data(), lampStrip.size());
        // The lamp is passed in and must end in the same state as the button, checked below.
        VKStateButton button (&page, strip.data(), strip.size(), c.index >= 0 ? &list : nullptr, c.index, &lamp, {});
        if (c.index < 0)
            button.setToggleState (c.startOn, juce::dontSendNotification);
        button.setBounds (10, 10, W, H);
        host.addAndMakeVisible (button);
        // Delivers messages already posted while setting up, so they do not count as part of the
        // click.
        GuiTest::deliverPosted();

        GuiTest::click (button, c.keys, c.button);
        auto* window = GuiTest::findDesktopWindow ("CPC");
        EXPECT_EQ (window != nullptr, c.window) << c.what;
        EXPECT_EQ (page.clicks, c.clicks) << c.what;
        EXPECT_EQ (button.getToggleState(), c.endOn) << c.what;
        EXPECT_EQ (lamp.isOn, c.endOn) << c.what;
        if (auto* cpc = dynamic_cast<juce::DocumentWindow*> (window))
        {
            EXPECT_TRUE (cpc->isCurrentlyModal()); // non-blocking: the click returned with it open
            // The window is closed and awaited, so the next case's lookup does not find it.
            cpc->closeButtonPressed();
            // The window deletes itself.
            GuiTest::pumpUntil ([] { return GuiTest::findDesktopWindow ("CPC") == nullptr; });
        }
    }
}

TEST (BoundButtons, PeerFollowsAtTheNextPassWithoutAClick)
{
    // A full processor and a visible editor are needed so that the controller's pass runs and
    // refreshes dirty controls.
    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setVisible (true);

    // Both buttons bind to the same parameter, so the second is a peer of the first.
    constexpr int loopToggle = 38; // a published on/off parameter
    auto& list = processor.getParameters();
    const Strip strip (W, H, 2);
    WidgetPage senderPage, peerPage;
    VKStateButton sender (&senderPage, strip.data(), strip.size(), &list, loopToggle, nullptr, {});
    VKStateButton peer (&peerPage, strip.data(), strip.size(), &list, loopToggle, nullptr, {});
    const bool before = sender.getToggleState();
    // The published parameter's tooltip has the long-name form, with a `*` line after a newline.
    EXPECT_TRUE (sender.getTooltip().contains ("\n*"));

    // The page's reaction to a click on the sender.
    sender.setToggleState (! before, juce::dontSendNotification);
    // Passing `sender` as the source leaves the sender clean but marks the peer dirty. The peer
    // keeps its old state until the controller's pass runs.
    processor.setParameterFromGUI (loopToggle, before ? 0.0f : 1.0f, &sender);
    EXPECT_FALSE (sender.isDirty.load());
    EXPECT_TRUE (peer.isDirty.load());
    EXPECT_EQ (peer.getToggleState(), before); // nothing before the controller's pass

    // Runs the message loop until the pass clears the peer's flag. The peer then shows the new
    // state, reported to its page as a change, not a click.
    GuiTest::pumpUntil ([&] { return ! peer.isDirty.load(); });
    EXPECT_EQ (peer.getToggleState(), ! before);
    EXPECT_EQ (peerPage.clicks, 0);
    EXPECT_EQ (senderPage.clicks, 0);
    EXPECT_GE (peerPage.changes, 1);

    // Tells the processor the editor is going away before the `unique_ptr` destroys it.
    processor.editorBeingDeleted (editor.get());
}

TEST (PlainButtons, CaptionsAndClickRules)
{
    const Strip strip (90, 20, 3);
    // Scans column by column from the left and returns the first column with any pixel more than
    // 40 away from the background, or -1 if every column matches.
    const auto firstInkColumn = [] (const juce::Image& image, juce::Colour background) {
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (! GuiTest::near (image.getPixelAt (x, y), background, 40))
                    return x;
        return -1;
    };
    // Renders only the caption: the buttons passed here have no strip data. The matching
    // `paintButton` is chosen by casting `b` to each class in turn.
    const auto textOnly = [&] (juce::Button& b, bool down, const juce::String& name = {}) {
        b.setName (name);
        b.setSize (90, 20);
        return GuiTest::render (90, 20, juce::Colours::black, [&] (juce::Graphics& g) {
            if (auto* t = dynamic_cast<FXClickTextButton*> (&b)) t->paintButton (g, false, down);
            if (auto* c = dynamic_cast<VKClickButton*> (&b)) c->paintButton (g, false, down);
            if (auto* s = dynamic_cast<VKStateButton*> (&b)) s->paintButton (g, false, down);
        });
    };

    // A text button named "url" in any case starts its text 6 pixels in; others centre it.
    FXClickTextButton link (nullptr, nullptr, -1);
    link.setButtonText ("Web");
    link.hasCustomTextColour = true;
    link.customTextColour = juce::Colours::white;
    // The name is compared case-insensitively: "URL" starts the text within 8 px, and "link" is
    // centred beyond column 20.
    EXPECT_LE (firstInkColumn (textOnly (link, false, "URL"), juce::Colours::black), 8);
    EXPECT_GT (firstInkColumn (textOnly (link, false, "link"), juce::Colours::black), 20);

    // On the white skin a pressed text button's text turns white even with a custom colour.
    FXClickTextButton ok (nullptr, nullptr, -1);
    ok.setButtonText ("OK");
    ok.hasCustomTextColour = true;
    ok.customTextColour = juce::Colour (0xff3c3c3c);
    const auto brightestOf = [] (const juce::Image& image) {
        float brightest = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
        return brightest;
    };
    // Pressed text is bright (over 0.6) despite the dark custom colour. Unpressed text keeps that
    // colour and stays under 0.25.
    EXPECT_GT (brightestOf (textOnly (ok, true)), 0.6f);
    EXPECT_LT (brightestOf (textOnly (ok, false)), 0.25f);

    // The click button always centres its caption; the state button honours the justification.
    VKClickButton click (nullptr, nullptr, -1, "Caption");
    VKStateButton state (nullptr, nullptr, -1, nullptr, -1, nullptr, "Caption");
    // Both buttons get a left justification and the same font through their shared base class.
    for (VKImageControl* look : { static_cast<VKImageControl*> (&click), static_cast<VKImageControl*> (&state) })
    {
        look->justification = juce::Justification::centredLeft;
        look->font = juce::Font (14.0f);
    }
    // The click button ignores the left justification and still starts after column 10; the state
    // button's text begins within 3 px.
    EXPECT_GT (firstInkColumn (textOnly (click, false), juce::Colours::black), 10);
    EXPECT_LE (firstInkColumn (textOnly (state, false), juce::Colours::black), 3);

    // A radio button only reports; a press-fired button reports once on the press.
    GuiTest::DesktopHost host;
    WidgetPage page;
    FXRadioButton radio (&page, strip.data(), strip.size());
    // A 26 px strip gives `press` a hover plate, like the one in the test above.
    VKDStateButton press (&page, Strip (26, 26, 2).data(), Strip (26, 26, 2).size());
    FXImageButton background (&page, strip.data(), strip.size());
    radio.setBounds (0, 0, 90, 20);
    press.setBounds (100, 0, 26, 26);
    // `background` is 90 x 60 while its strip frames are 90 x 20.
    background.setBounds (0, 100, 90, 60);
    for (auto* c : std::initializer_list<juce::Component*> { &radio, &press, &background })
        host.addAndMakeVisible (c);
    GuiTest::deliverPosted();

    // The radio button reports the click but does not switch itself on.
    GuiTest::click (radio);
    EXPECT_EQ (page.clicks, 1);
    EXPECT_FALSE (radio.getToggleState());
    GuiTest::click (press);
    EXPECT_EQ (page.clicks, 2);
    // The press-fired button reports once, and `isPressed` is clear again after the release.
    EXPECT_FALSE (press.isPressed);
    GuiTest::click (background);
    EXPECT_EQ (page.clicks, 3);
}
