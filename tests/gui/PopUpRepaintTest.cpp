#include "GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A window that notes which part of itself it has painted.
struct PaintedWindow : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkred);
        painted = painted.getUnion (g.getClipBounds());
    }
    juce::Rectangle<int> painted;
};

// A pop-up as menus, drop-down lists and tooltips are: a window of its own over another.
struct PopUp : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::white);
        ++paints;
    }
    int paints = 0;
};
} // namespace

TEST (PopUpRepaint, TheWindowUnderAClosedPopUpRepaintsWhatItCovered)
{
    PaintedWindow below;
    below.setBounds (100, 100, 400, 300);
    below.addToDesktop (0);
    below.setVisible (true);
    GuiTest::pumpUntil ([&] { return below.painted.contains (below.getLocalBounds()); });

    struct Case
    {
        const char* what;
        bool opaque; // menus and lists are opaque windows, tooltips see-through ones
        bool close;  // closed (the window destroyed), or only hidden
    };
    const Case cases[] = {
        { "opaque, closed", true, true },
        { "opaque, hidden", true, false },
        { "see-through, closed", false, true },
        { "see-through, hidden", false, false },
    };
    for (const auto& c : cases)
    {
        PopUp popUp;
        popUp.setOpaque (c.opaque);
        popUp.setBounds (250, 220, 120, 90);
        popUp.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        popUp.setVisible (true);
        GuiTest::pumpUntil ([&] { return popUp.paints > 0; });

        below.painted = {};
        if (c.close)
            popUp.removeFromDesktop();
        else
            popUp.setVisible (false);
        // The part it covered, in the window's own coordinates.
        GuiTest::pumpUntil ([&] { return below.painted.contains (juce::Rectangle<int> (150, 120, 120, 90)); });
    }
}
