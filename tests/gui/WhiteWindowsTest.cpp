/*
 * Tests the white-skinned windows: the card's band geometry and painting, dragging a card to move
 * its target, the automation window's size limits and title buttons, and the alert boxes' layout,
 * icons and results. Two helpers feed the tests: `drag` sends a synthetic press and drag to a
 * grip, and `makeAlert` builds a box through the white look-and-feel. Painting is checked by
 * sampling pixels of `GuiTest::snapshot` images. Results of modal boxes arrive through callbacks,
 * so each test calls `GuiTest::deliverPosted` before reading them.
 */
#include "GuiTestSupport.h"

#include "gui/lookandfeel/VKAlertWindow.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/lookandfeel/WhiteComponent.h"
#include "gui/widgets/VKAutomationWindow.h"
#include "gui/widgets/VKPlainImageButtons.h"

#include <gtest/gtest.h>

namespace
{
// Drags `dragged` by `delta` from the centre of `grip`, as the card's mouse handlers see it.
void drag (DraggableComponent& grip, juce::Point<int> delta)
{
    // Both events share the desktop's main mouse source, so the grip sees one continuous gesture
    // from one input source.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Every event passes `start` as its mouse-down position, so the handler sees the drag offset
    // as the event position minus `start`.
    const auto start = grip.getLocalBounds().getCentre().toFloat();
    // Event and originator are both `grip`, with a click count of 1 and no long press.
    const auto event = [&] (juce::Point<float> pos) {
        return juce::MouseEvent (source, pos, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &grip, &grip, juce::Time::getCurrentTime(), start, juce::Time::getCurrentTime(), 1, false);
    };
    // The press comes before the drag, as in a real gesture. Only one drag event follows, so the
    // whole delta arrives at once and no intermediate positions are seen.
    grip.mouseDown (event (start));
    grip.mouseDrag (event (start + delta.toFloat()));
}

// Builds the box through the white look-and-feel. `replaceAnswer` is the first button's text,
// "Cancel" the second's and the third is empty; `numButtons` decides how many are used. The raw
// pointer from `createAlertWindow` is wrapped so that each box is deleted at the end of its scope.
std::unique_ptr<juce::AlertWindow> makeAlert (int numButtons, const juce::String& message = "Replace the preset?",
                                              juce::MessageBoxIconType icon = juce::MessageBoxIconType::WarningIcon)
{
    return std::unique_ptr<juce::AlertWindow> (VKLookAndFeelWhite::getDefault().createAlertWindow (
        "Overwrite", message, VKAlertWindow::replaceAnswer, "Cancel", {}, icon, numButtons, &VKAlertWindowComponentWhite::getDefault()));
}
} // namespace

// At 100 x 100 the body keeps a 10 px margin on every side: 100 - 2 * 10 = 80. The title band sits
// 1 px inside it, at (11, 11), and is 78 wide. A width of 15 is less than the two margins and
// gives a body of zero width, not a negative one.
TEST (WhiteWindows, CardBandsFollowTheSize)
{
    WhiteComponent card (nullptr, false);
    card.setSize (100, 100);
    EXPECT_EQ (card.titlePath.getBounds(), juce::Rectangle<float> (11.0f, 11.0f, 78.0f, 48.0f));
    // A card built with `false` as its second argument has no footer band.
    EXPECT_TRUE (card.footerPath.isEmpty());
    EXPECT_EQ (WhiteComponent::bodyRectangle (100, 100), juce::Rectangle<float> (10.0f, 10.0f, 80.0f, 80.0f));
    EXPECT_EQ (WhiteComponent::bodyRectangle (15, 300).getWidth(), 0.0f);

    // A 200 x 300 footed card: its footer ends at 289, 11 px above the bottom edge, and is 49 px
    // tall, starting at 240.
    WhiteComponent footed (nullptr, true);
    footed.setSize (200, 300);
    EXPECT_EQ (footed.footerPath.getBounds().getY(), 240.0f);
    EXPECT_EQ (footed.footerPath.getBounds().getBottom(), 289.0f);

    // Painted: shadow in the margin, white body, grey band.
    const auto image = GuiTest::snapshot (footed, "white-card");
    // Three samples: (100, 150) lies in the body and is opaque white, (100, 30) lies in the title
    // band and is darker, and (100, 5) lies in the margin, where the shadow is partly transparent.
    EXPECT_EQ (image.getPixelAt (100, 150).getARGB(), 0xffffffffu);
    EXPECT_LT (image.getPixelAt (100, 30).getBrightness(), 0.95f);
    EXPECT_GT (image.getPixelAt (100, 5).getAlpha(), 0);
    EXPECT_LT (image.getPixelAt (100, 5).getAlpha(), 255);
}

TEST (WhiteWindows, DraggingMovesTheTargetAndKeepsTheTitleOnScreen)
{
    juce::Component panel;
    panel.setBounds (0, 0, 300, 200);
    // The page is given `panel` as its target and covers the whole panel, so dragging the page
    // acts on the panel.
    DraggableComponent page (&panel);
    page.setBounds (0, 0, 300, 200);
    panel.addAndMakeVisible (page);

    juce::Component screen; // the parent stands for the screen
    screen.setBounds (0, 0, 1000, 800);
    screen.addAndMakeVisible (panel);

    // A 40, 30 drag moves the panel by exactly that amount; the page keeps its place inside it.
    drag (page, { 40, 30 });
    EXPECT_EQ (panel.getPosition(), juce::Point<int> (40, 30)); // the panel moves, not the page
    EXPECT_EQ (page.getPosition(), juce::Point<int> (0, 0));

    // A huge drag is clamped so that at least 60 px of the panel stay above the screen's bottom
    // (800 - 60 = 740) and 80 px stay left of its right edge. A huge negative drag stops the top
    // at 0 and keeps 80 px inside the left edge.
    drag (page, { 5000, 5000 });
    EXPECT_LE (panel.getY(), 800 - 60) << "the title band stays inside";
    EXPECT_LE (panel.getX(), 1000 - 80);
    drag (page, { -9000, -9000 });
    EXPECT_GE (panel.getY(), 0) << "the top edge never leaves";
    EXPECT_GE (panel.getRight(), 80);
}

TEST (WhiteWindows, WindowButtonsAndClose)
{
    // The automation window opens 460 x 600 with the name "CPC" and is not opaque, so its card's
    // transparent shadow margin shows through.
    auto window = createAutomationWindow();
    EXPECT_EQ (window->getName(), "CPC");
    EXPECT_EQ (window->getWidth(), 460);
    EXPECT_EQ (window->getHeight(), 600);
    EXPECT_FALSE (window->isOpaque());
    // It resizes from 380 x 400 up to the screen it opens on, no further.
    ASSERT_NE (window->getConstrainer(), nullptr);
    // The largest allowed size is the primary display's user area, which excludes areas such as
    // the taskbar.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), 380);
    EXPECT_EQ (window->getConstrainer()->getMinimumHeight(), 400);
    EXPECT_EQ (window->getConstrainer()->getMaximumWidth(), display->userArea.getWidth());
    EXPECT_EQ (window->getConstrainer()->getMaximumHeight(), display->userArea.getHeight());
    ASSERT_NE (window->getCloseButton(), nullptr);
    ASSERT_NE (window->getMaximiseButton(), nullptr);
    // The close button ends at 445, 15 px from the window's 460 edge. The maximise button sits 37
    // px to its left (419 - 37 = 382), which leaves an 11 px gap. Both are 26 px square at y 22.
    EXPECT_EQ (window->getCloseButton()->getBounds(), juce::Rectangle<int> (419, 22, 26, 26));
    EXPECT_EQ (window->getMaximiseButton()->getBounds(), juce::Rectangle<int> (382, 22, 26, 26));
    // The title buttons are the skin's own image-strip classes, not default framework buttons.
    EXPECT_NE (dynamic_cast<FXClickButton*> (window->getCloseButton()), nullptr);
    EXPECT_NE (dynamic_cast<VKDualStateButton*> (window->getMaximiseButton()), nullptr);
    // The buttons sit above the card that covers the whole window.
    EXPECT_GT (window->getIndexOfChildComponent (window->getCloseButton()),
               window->getIndexOfChildComponent (window->getContentComponent()));
    // The content component is the card, and it fills the whole window, shadow margin included.
    EXPECT_EQ (window->getContentComponent()->getBounds(), window->getLocalBounds());

    // Windows named "Edit" (and "presetWindow") place three fixed buttons.
    juce::DocumentWindow edit ("Edit", juce::Colours::white, 0, false);
    edit.setSize (916, 500);
    juce::TextButton close, maximise, minimise;
    // For "Edit" the bar's own y and height are ignored. The buttons go at y 22, each 37 px left
    // of the last, starting at 916 - 41 = 875: 875, 838 and 801.
    VKLookAndFeelWhite::getDefault().positionDocumentWindowButtons (edit, 0, 0, 916, 26, &minimise, &maximise, &close, false);
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (875, 22, 26, 26));
    EXPECT_EQ (maximise.getBounds(), juce::Rectangle<int> (838, 22, 26, 26));
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (801, 22, 26, 26));

    // Other windows: buttons 1.2 times as wide as the bar is high, touching, from the right.
    juce::DocumentWindow other ("Other", juce::Colours::white, 0, false);
    // For any other name the buttons are 1.2 * 20 = 24 px wide and as tall as the bar. They are
    // packed from the right edge: close at 300 - 24 = 276, then 252 and 228.
    VKLookAndFeelWhite::getDefault().positionDocumentWindowButtons (other, 0, 0, 300, 20, &minimise, &maximise, &close, false);
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (276, 0, 24, 20));
    EXPECT_EQ (maximise.getX(), 252);
    EXPECT_EQ (minimise.getX(), 228);

    // Closing a modal white window ends the loop with 0 and hides the window.
    window->setVisible (true);
    int result = -1;
    // The last argument, false, keeps the framework from deleting the window when its modal state
    // ends, because the `unique_ptr` owns it.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), false);
    window->getCloseButton()->triggerClick();
    // The modal callback is posted, not called directly, so `result` only changes once posted
    // messages are delivered.
    GuiTest::deliverPosted();
    EXPECT_EQ (result, 0);
    EXPECT_FALSE (window->isVisible());
}

TEST (AlertBoxes, LayoutTextsAndLook)
{
    struct Case
    {
        int buttons;
        juce::Rectangle<int> ok;
        bool hasCancel;
    };
    // One button puts OK at the right, at x 350 (350 + 90 = 440, 20 px from the 460 edge). With
    // two or three buttons, OK moves 100 px left to 250 and Cancel takes 350. The empty third text
    // leaves the three-button box laid out like the two-button one.
    const Case cases[] = {
        { 1, { 350, 138, 90, 20 }, false },
        { 2, { 250, 138, 90, 20 }, true },
        { 3, { 250, 138, 90, 20 }, true },
    };
    for (const auto& c : cases)
    {
        auto box = makeAlert (c.buttons);
        // The cast checks that the white look-and-feel makes a `VKAlertWindow` rather than a plain
        // framework alert.
        auto* alert = dynamic_cast<VKAlertWindow*> (box.get());
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getWidth(), 460);
        EXPECT_EQ (alert->getHeight(), 180);
        EXPECT_EQ (alert->okButton->getBounds(), c.ok) << c.buttons;
        EXPECT_EQ (alert->cancelButton != nullptr, c.hasCancel) << c.buttons;
        if (alert->cancelButton != nullptr)
        {
            EXPECT_EQ (alert->cancelButton->getBounds(), juce::Rectangle<int> (350, 138, 90, 20));
            // The Cancel text goes through `juce::translate`, so the expected value follows
            // whatever translation is loaded.
            EXPECT_EQ (alert->cancelButton->getButtonText(), juce::translate ("Cancel"));
        }
        EXPECT_EQ (alert->okButton->getButtonText(), "Replace"); // what confirming does
        // The close button sits at x 419, as on the automation window, but 1 px lower.
        EXPECT_EQ (alert->closeButton->getBounds(), juce::Rectangle<int> (419, 23, 26, 26));
        EXPECT_FALSE (alert->isOpaque());
        // The addresses are compared, so the box must use the shared white look-and-feel instance
        // itself, not a copy.
        EXPECT_EQ (&alert->getLookAndFeel(), static_cast<juce::LookAndFeel*> (&VKLookAndFeelWhite::getDefault()));
    }

    // The message in the middle (never the title), the icon at (21, 21) in the band.
    auto box = makeAlert (2, "A preset named \"Breakdown\" already exists. Replace it?");
    const auto image = GuiTest::snapshot (*box, "alert-question");
    // Blue minus red reaches 255 only on pure blue with no red, so any other colour at the icon's
    // centre passes.
    EXPECT_LT (image.getPixelAt (34, 34).getBlue() - image.getPixelAt (34, 34).getRed(), 255); // icon drawn
    // The area from x 21 to 439 and y 70 to 127 holds the message. More than 1% of its pixels must
    // differ from 0xfff6f6f6.
    EXPECT_GT (GuiTest::shareDifferentFrom (image.getClippedImage ({ 21, 70, 418, 57 }), juce::Colour (0xfff6f6f6)), 0.01);
    // A notice shows an "i", not the warning's "!": a white dot over a white stem, where the "!"
    // has its stem above its dot.
    auto notice = makeAlert (1, "The preset \"Breakdown\" has been saved.", juce::MessageBoxIconType::InfoIcon);
    const auto noticeImage = GuiTest::snapshot (*notice, "alert-notice");
    // Scans rows 21 to 47 across columns 31 to 37, through the icon. A row is recorded if any
    // pixel in it is near-white (brightness over 0.9, saturation under 0.2). `break` records each
    // row once, so the list is ascending with no repeats.
    const auto whiteRows = [] (const juce::Image& im) {
        juce::Array<int> rows;
        for (int y = 21; y < 48; ++y)
            for (int x = 31; x < 38; ++x)
                if (im.getPixelAt (x, y).getBrightness() > 0.9f && im.getPixelAt (x, y).getSaturation() < 0.2f)
                {
                    rows.add (y);
                    break;
                }
        return rows;
    };
    const auto mark = whiteRows (noticeImage), bang = whiteRows (image);
    // More than 8 white rows are needed so that both the dot and the stem are present.
    ASSERT_GT (mark.size(), 8);
    ASSERT_GT (bang.size(), 8);
    // The gap between dot and stem: near the top for the "i", near the bottom for the "!".
    const auto gapRow = [] (const juce::Array<int>& rows) {
        for (int i = 1; i < rows.size(); ++i)
            if (rows[i] > rows[i - 1] + 1)
                return rows[i - 1];
        return -1;
    };
    EXPECT_LT (gapRow (mark), 34);
    EXPECT_GT (gapRow (bang), 34);
    // With an empty message, no pixel in the message area differs from 0xfff6f6f6.
    auto empty = makeAlert (1, {});
    const auto emptyImage = empty->createComponentSnapshot (empty->getLocalBounds());
    EXPECT_EQ (GuiTest::shareDifferentFrom (emptyImage.getClippedImage ({ 21, 70, 418, 57 }), juce::Colour (0xfff6f6f6)), 0.0);
}

TEST (AlertBoxes, EveryWayOutGivesItsResult)
{
    enum Way { okClick, cancelClick, closeClick, returnKey, escapeKey, otherKey };
    struct Case
    {
        int buttons;
        Way way;
        int result; // -1: the box stays open
    };
    // OK and Return give 1. Cancel, close and Escape give 0. Any other key is refused by
    // `keyPressed`, and the box stays open with `result` still -1.
    const Case cases[] = {
        { 2, okClick, 1 },   { 2, cancelClick, 0 }, { 2, closeClick, 0 }, { 2, returnKey, 1 },
        { 2, escapeKey, 0 }, { 1, okClick, 1 },     { 1, closeClick, 0 }, { 1, returnKey, 1 },
        { 1, escapeKey, 0 }, { 1, otherKey, -1 },
    };
    for (const auto& c : cases)
    {
        auto box = makeAlert (c.buttons);
        auto* alert = dynamic_cast<VKAlertWindow*> (box.get());
        int result = -1;
        // The box does not take focus, and it is not deleted when dismissed, because `box` owns
        // it.
        alert->enterModalState (false, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), false);
        switch (c.way)
        {
            case okClick: alert->okButton->triggerClick(); break;
            case cancelClick: alert->cancelButton->triggerClick(); break;
            case closeClick: alert->closeButton->triggerClick(); break;
            case returnKey: EXPECT_TRUE (alert->keyPressed (juce::KeyPress (juce::KeyPress::returnKey))); break;
            case escapeKey: EXPECT_TRUE (alert->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); break;
            case otherKey: EXPECT_FALSE (alert->keyPressed (juce::KeyPress ('x'))); break;
        }
        GuiTest::deliverPosted();
        EXPECT_EQ (result, c.result) << c.buttons << " buttons, way " << (int) c.way;
        // A box that is still open is dismissed here with -1, before `result` leaves scope at the
        // end of the iteration.
        if (alert->isCurrentlyModal())
        {
            alert->exitModalState (-1);
            GuiTest::deliverPosted(); // the callback runs while `result` still exists
        }
    }
}

TEST (AlertBoxes, OkCancelBoxUnderTheFrameworkLoop)
{
    // The framework's own blocking box, answered by a timer the way the user would.
    enum Way { ok, cancel, close, escape, systemClose };
    struct Case
    {
        Way way;
        bool answer;
    };
    const Case cases[] = { { ok, true }, { cancel, false }, { close, false }, { escape, false }, { systemClose, false } };
    for (const auto& c : cases)
    {
        bool saw = false;
        // `showOkCancelBox` blocks in its own modal loop. This timer fires inside that loop 150 ms
        // later and answers the box found as the current modal component, as the user would.
        juce::Timer::callAfterDelay (150, [&c, &saw] {
            auto* alert = dynamic_cast<VKAlertWindow*> (juce::Component::getCurrentlyModalComponent());
            if (alert == nullptr)
                return;
            // Records that the box was really on screen when it was answered.
            saw = alert->isShowing();
            switch (c.way)
            {
                case ok: alert->okButton->triggerClick(); break;
                case cancel: alert->cancelButton->triggerClick(); break;
                case close: alert->closeButton->triggerClick(); break;
                case escape: alert->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); break;
                // Closing through the peer's `handleUserClosingWindow` is the route taken by the
                // platform's own close button.
                case systemClose: alert->getPeer()->handleUserClosingWindow(); break;
            }
        });
        // Only the OK case returns true; the other four ways out all answer false.
        const bool answer = juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Discard",
                                                                "Discard the edited samples?", "Yes", "No",
                                                                &VKAlertWindowComponentWhite::getDefault());
        EXPECT_TRUE (saw) << (int) c.way;
        EXPECT_EQ (answer, c.answer) << (int) c.way;
    }
}
