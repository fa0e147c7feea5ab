/*
 * Drives the index, radio, palette, pop-up and export buttons through real mouse and key events on
 * a desktop host and checks the values their owners hear. SelectorPage stands in as every button's
 * owner, keeping a click count, a change count and the value each button held when it reported a
 * click. MenuChooser must be built before the click that opens a pop-up menu, because its timer is
 * what picks an item or dismisses the menu while the menu is showing. CountingExporter counts
 * exports and hands back whatever path the test set. The first test runs named checks that share
 * one index button, one radio group and one parameter list, so each check sets the values it
 * relies on.
 */
#include "GuiTestSupport.h"

#include "gui/widgets/VKIndexButtons.h"
#include "gui/widgets/VKPopUpButtons.h"
#include "params/ParamTestSupport.h"
#include "performance/VKFileExporter.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ParamTest;
using GuiTest::Strip;

namespace
{
// Owner for every button under test. A radio button without a group adds no value, so `sent` can
// grow by fewer entries than `clicks`.
struct SelectorPage : juce::Button::Listener, juce::ChangeListener
{
    void buttonClicked (juce::Button* b) override
    {
        ++clicks;
        // The casts are tried one after another, so the value recorded is whatever the button held
        // at the moment its owner was told.
        if (auto* index = dynamic_cast<VKIndexButton*> (b))
            sent.push_back (index->value);
        // Reads the group's value rather than the member's own, which lets a check prove the group
        // was updated before the owner heard the click.
        if (auto* radio = dynamic_cast<VKRadioButton*> (b); radio != nullptr && radio->manager != nullptr)
            sent.push_back (radio->manager->value);
        if (auto* popUp = dynamic_cast<VKPopUpClickButton*> (b))
            sent.push_back (popUp->selectedId);
    }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int clicks = 0, changes = 0;
    std::vector<int> sent;
};

// Parameter 0 defaults to 1, and that is the value a ctrl-press shows on release. Parameter 1
// defaults to 2.
std::vector<Declaration> selectorTable()
{
    return {
        { VKParam::kindInt, 0.0f, 2.0f, 1.0f, true },  // 0: three positions, exposed
        { VKParam::kindInt, 0.0f, 2.0f, 2.0f, false }, // 1: three positions, hidden
    };
}

bool closeLearnWindow()
{
    // The learn window is found on the desktop by its name, and the result of closing it becomes
    // the check's result.
    return GuiTest::closeDesktopWindow ("CPC");
}

// Chooses item `id` of the menu once it is open with the keys a user would press (the menu
// follows the real pointer, which a test cannot move), or dismisses it for 0.
struct MenuChooser : juce::Timer
{
    // Built before the click, so the timer is already running when the press enters the menu.
    explicit MenuChooser (int itemId) : id (itemId)
    {
        // The pointer away from where the menu opens, so no item starts highlighted.
        juce::Desktop::setMousePosition ({ 1590, 990 });
        startTimer (20);
    }
    // Polls until the menu shows up. It then acts only once, because the timer is stopped before
    // any key is sent.
    void timerCallback() override
    {
        // The press that opens the menu may run the message loop first: wait for the menu.
        juce::Component* menu = nullptr;
        auto& desktop = juce::Desktop::getInstance();
        // Scans from the last desktop component back and stops at the first one named "menu".
        for (int i = desktop.getNumComponents(); --i >= 0 && menu == nullptr;)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu")
                menu = c;
        if (menu == nullptr)
            return;
        stopTimer();
        // Runs before any key press, which lets a test delete the menu's button while the menu is
        // still open.
        if (onOpen)
            onOpen();
        if (id == 0)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            return;
        }
        // Counts visible items that have a height, and keeps the height of the last one for the
        // 15-pixel check.
        for (auto* child : menu->getChildren())
            if (child->getHeight() > 0 && child->isVisible())
            {
                ++itemCount;
                itemHeight = child->getHeight();
            }
        // Up first reaches the last item whatever is highlighted; down then wraps.
        menu->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
        // For id 2 in a three-item menu, Up lands on item 3, the first Down wraps to item 1 and
        // the second reaches item 2, which Return then chooses.
        for (int k = 0; k < id; ++k)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }
    int id;
    int itemCount = 0, itemHeight = 0;
    std::function<void()> onOpen;
};

// An empty `path` means there is nothing to export. The count still goes up, so a test can tell
// that an export was attempted.
struct CountingExporter : VKFileExporter
{
    juce::String generateFile() override
    {
        ++calls;
        return path;
    }
    juce::String path;
    int calls = 0;
};
} // namespace

TEST (SelectorButtons, EdgeCasesOfIndexAndRadioButtons)
{
    TableList list (selectorTable());
    const Strip strip3 (20, 20, 3), strip2 (20, 20, 2);
    GuiTest::DesktopHost host;
    SelectorPage page;
    // Bound to parameter 0 of the table, with the page as its owner.
    VKIndexButton selector (&page, strip3.data(), strip3.size(), &list, 0);
    selector.setBounds (10, 10, 20, 20);
    host.addAndMakeVisible (selector);

    // The three members share one group and carry the values 0, 1 and 2, and all of them are bound
    // to parameter 1.
    VKRadioButtonManager group;
    std::vector<std::unique_ptr<VKRadioButton>> members;
    for (int k = 0; k < 3; ++k)
    {
        members.push_back (std::make_unique<VKRadioButton> (&page, &group, k, strip2.data(), strip2.size(), &list, 1,
                                                            juce::String(), nullptr));
        members.back()->setBounds (50 + k * 30, 10, 20, 20);
        host.addAndMakeVisible (*members.back());
    }
    // Gives the members' toggle states as a string; with the middle member on it reads "010".
    const auto onStates = [&] {
        juce::String s;
        for (auto& m : members)
            s << (m->getToggleState() ? "1" : "0");
        return s;
    };
    // Lets posted set-up messages arrive before the first simulated press.
    GuiTest::deliverPosted();
    GuiTest::Mouse onSelector (selector);

    GuiTest::runChecks ({
        { "an index button on 0..2 steps 0, 1, 2, 0 and the owner sends 1, 2, 0", [&] {
              // Starting at 0, each click steps on and wraps after 2, and the owner sees the new
              // value each time: 1, 2, 0.
              selector.value = 0;
              page.sent.clear();
              for (int i = 0; i < 3; ++i)
                  onSelector.click ({ 10, 10 });
              return page.sent == std::vector<int> { 1, 2, 0 };
          } },
        { "ctrl shows the default on release, with no click and no write", [&] {
              // Starts at 2, so the default of 1 shows only after release. Since the stored
              // parameter and the click count are both unchanged, nothing was written.
              selector.value = 2;
              page.clicks = 0;
              const float stored = list.param (0).getCurrentValue();
              onSelector.press ({ 10, 10 }, juce::ModifierKeys::ctrlModifier);
              const bool beforeRelease = selector.value == 2;
              onSelector.release ({ 10, 10 });
              return beforeRelease && selector.value == 1 && page.clicks == 0 && list.param (0).getCurrentValue() == stored;
          } },
        { "a later refresh shows the parameter again", [&] {
              // The parameter is written directly, so the button shows the new value only after
              // `update()` reads it.
              static_cast<VKParamInt&> (list.param (0)).value = 0;
              selector.update();
              return selector.value == 0;
          } },
        { "a right-click on an index button opens the window on the release", [&] {
              onSelector.press ({ 10, 10 }, {}, juce::ModifierKeys::rightButtonModifier);
              // Nothing opens on the press; the window appears only on the release.
              const bool notYet = GuiTest::findDesktopWindow ("CPC") == nullptr;
              onSelector.release ({ 10, 10 });
              return notYet && closeLearnWindow();
          } },
        { "a radio group shows value 1 on its middle member", [&] {
              static_cast<VKParamInt&> (list.param (1)).value = 1;
              // Updating one member is enough to refresh the whole group.
              members[0]->update();
              return onStates() == "010" && group.value == 1;
          } },
        { "value -1 shows all members off", [&] {
              // The minimum is lowered only long enough for -1 to count as in range, then put back
              // for the checks that follow.
              list.param (1).minValue = -1.0f;
              static_cast<VKParamInt&> (list.param (1)).value = -1;
              members[0]->update();
              list.param (1).minValue = 0.0f;
              return onStates() == "000";
          } },
        { "a value below the first member's shows all members off", [&] {
              static_cast<VKParamInt&> (list.param (1)).value = 1;
              members[0]->update();
              // Raising the minimum to 1 puts the value 0 below the first member, so every member
              // shows off while the group still holds 0.
              list.param (1).minValue = 1.0f;
              static_cast<VKParamInt&> (list.param (1)).value = 0;
              members[0]->update();
              list.param (1).minValue = 0.0f;
              return onStates() == "000" && group.value == 0;
          } },
        { "a click on the member already on sends its click again and changes nothing", [&] {
              // With member 2 already on, clicking it leaves "001" as it was and reports 2 once
              // more.
              static_cast<VKParamInt&> (list.param (1)).value = 2;
              members[0]->update();
              page.sent.clear();
              GuiTest::Mouse (*members[2]).click ({ 10, 10 });
              return onStates() == "001" && page.sent == std::vector<int> { 2 };
          } },
        { "a click on another member leaves its value in the group before the owner hears it", [&] {
              page.sent.clear();
              GuiTest::Mouse (*members[0]).click ({ 10, 10 });
              // A last sent value of 0 shows the group took member 0's value before its owner was
              // told.
              return onStates() == "100" && ! page.sent.empty() && page.sent.back() == 0;
          } },
        { "an unbound index button with no whole frame keeps its value", [&] {
              // No owner, no list, parameter -1 and a height of 0, so no whole frame fits;
              // `clicked()` must leave the value at 1.
              VKIndexButton flat (nullptr, strip3.data(), strip3.size(), nullptr, -1);
              flat.setSize (20, 0);
              flat.value = 1;
              flat.clicked();
              return flat.value == 1;
          } },
        { "a bound radio member without a group shows whether it is the one", [&] {
              // Without a group, the member turns on only when the parameter equals its own value,
              // which is 2 here.
              VKRadioButton alone (nullptr, nullptr, 2, strip2.data(), strip2.size(), &list, 1, {}, nullptr);
              static_cast<VKParamInt&> (list.param (1)).value = 2;
              alone.update();
              return alone.getToggleState();
          } },
    });

    // The palette: a choice of the option already selected hides it without a message; a
    // palette without pictures ignores clicks and stays.
    const Strip option (50, 26, 2);
    std::vector<VKImageIndexButton::Option> options;
    for (int i = 0; i < 5; ++i)
        options.push_back ({ option.data(), option.size() });
    // The palette sizes itself from its options: five options 50 by 26 give 254 by 26.
    VKImageIndexButton palette (&page, nullptr, -1, options);
    EXPECT_EQ (palette.getWidth(), 254);
    EXPECT_EQ (palette.getHeight(), 26);
    palette.selectedIndex = 3;
    palette.setVisible (true);
    // The baseline for the change count. Choosing index 3, which is already selected, must hide
    // the palette without any change message.
    const int changes = page.changes;
    palette.buttonClicked (palette.optionButtons[3]);
    // Lets any posted change message arrive before the count is read.
    GuiTest::deliverPosted();
    EXPECT_FALSE (palette.isVisible());
    EXPECT_EQ (page.changes, changes);
    palette.setVisible (true);
    // Choosing a different option selects it and adds exactly one change.
    palette.buttonClicked (palette.optionButtons[1]);
    GuiTest::deliverPosted();
    EXPECT_EQ (palette.selectedIndex, 1);
    EXPECT_EQ (page.changes, changes + 1);

    VKImageIndexButton empty (&page, nullptr, -1, {});
    empty.setVisible (true);
    // A palette with no options ignores even a null button and stays visible.
    empty.buttonClicked (nullptr);
    EXPECT_TRUE (empty.isVisible());
    host.removeAllChildren();
}

TEST (SelectorButtons, PopUpIdsDismissalAndDeletionDuringTheMenu)
{
    GuiTest::DesktopHost host;
    SelectorPage page;
    const Strip strip (26, 26, 2);
    const juce::String names[] = { "Straight", "Triplets", "Dotted" };
    auto button = std::make_unique<VKPopUpClickButtonV1> (&page, strip.data(), strip.size(), names, 3);
    button->setBounds (10, 10, 26, 26);
    host.addAndMakeVisible (*button);
    GuiTest::deliverPosted();

    {
        // Chooses item 2, so the button keeps id 2 and the owner hears it once.
        MenuChooser chooser (2);
        GuiTest::Mouse (*button).click ({ 13, 13 });
        EXPECT_EQ (chooser.itemCount, 3);
        EXPECT_EQ (chooser.itemHeight, 15) << "built menus use 15-pixel items";
        EXPECT_EQ (button->selectedId, 2);
        EXPECT_EQ (page.sent, std::vector<int> { 2 });
    }
    {
        MenuChooser dismiss (0);
        // A dismissed menu leaves the id at 0, not at the 2 chosen before.
        GuiTest::Mouse (*button).click ({ 13, 13 });
        EXPECT_EQ (button->selectedId, 0);
    }
    {
        // Numbers when there are no names.
        button->itemNames = nullptr;
        // With no names the items are numbered. Up reaches item 4, and four Downs wrap round to
        // item 4 again.
        button->itemCount = 4;
        MenuChooser fourth (4);
        GuiTest::Mouse (*button).click ({ 13, 13 });
        EXPECT_EQ (fourth.itemCount, 4);
        EXPECT_EQ (button->selectedId, 4);
    }
    {
        // The host closes the editor while the menu is open: nothing writes into the button.
        MenuChooser closeEditor (0);
        // Deletes the button while its menu is open. (23, 23) on the host falls inside the
        // button's 10..36 bounds, so that click is what opens the menu.
        closeEditor.onOpen = [&] { button.reset(); };
        page.clicks = 0;
        GuiTest::Mouse (host).click ({ 23, 23 });
        EXPECT_EQ (button, nullptr);
        // No click reached the owner after the deletion.
        EXPECT_EQ (page.clicks, 0);
    }

    // A disabled pop-up button draws at half opacity, hover picture included.
    VKPopUpClickButtonV1 disabled (nullptr, strip.data(), strip.size(), nullptr, 0);
    disabled.setSize (26, 26);
    disabled.hoverImage = juce::Image();
    juce::Component parent;
    parent.addAndMakeVisible (disabled);
    // Disabling the parent is what disables the button being painted.
    parent.setEnabled (false);
    const auto pixel = GuiTest::render (26, 26, juce::Colours::black, [&] (juce::Graphics& g) { disabled.paintButton (g, true, false); })
                           .getPixelAt (13, 13);
    // The centre pixel is compared with the expected half-opacity colour, within a tolerance of 3.
    EXPECT_TRUE (GuiTest::near (pixel, GuiTest::expected (0, 0.5f), 3)) << pixel.toDisplayString (true);
    host.removeAllChildren();
}

TEST (SelectorButtons, ExportOncePerPressAndNoDragOfNothing)
{
    GuiTest::DesktopHost host;
    CountingExporter exporter;
    const Strip strip (26, 26, 2);
    VKExportClickButton button (&exporter, strip.data(), strip.size(), {});
    std::vector<juce::StringArray> drags;
    button.startDrag = [&] (const juce::StringArray& files) { drags.push_back (files); };
    button.setBounds (10, 10, 26, 26);
    host.addAndMakeVisible (button);
    GuiTest::deliverPosted();

    exporter.path = "/tmp/Kit Riff.mid";
    GuiTest::Mouse mouse (button);
    // One press with ten moves must export only once and start a single drag that carries the
    // exported path.
    mouse.press ({ 13, 13 });
    for (int i = 1; i <= 10; ++i)
        mouse.moveTo ({ 13.0f + (float) i * 3, 13.0f });
    mouse.release ({ 43, 13 });
    EXPECT_EQ (exporter.calls, 1);
    ASSERT_EQ (drags.size(), 1u);
    EXPECT_EQ (drags[0], juce::StringArray ("/tmp/Kit Riff.mid"));

    mouse.press ({ 13, 13 });
    mouse.moveTo ({ 30, 13 });
    mouse.release ({ 30, 13 });
    // Each new press exports afresh.
    EXPECT_EQ (exporter.calls, 2) << "a new press exports again";

    // With an empty path the export is still attempted, but no drag starts, so the drag count
    // stays at 2.
    exporter.path = {};
    mouse.press ({ 13, 13 });
    mouse.moveTo ({ 30, 13 });
    mouse.release ({ 30, 13 });
    EXPECT_EQ (exporter.calls, 3);
    EXPECT_EQ (drags.size(), 2u) << "nothing to export starts no drag";

    // A click without a drag does nothing.
    mouse.click ({ 13, 13 });
    EXPECT_EQ (exporter.calls, 3);
    EXPECT_FALSE (button.isDown());
    host.removeAllChildren();
}
