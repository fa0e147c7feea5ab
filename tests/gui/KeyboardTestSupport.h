#pragma once

// The on-screen keyboard in its frame where the main page places it, on the desktop, with the
// kit's key tables; the skin and capo logic mode it reads stay the test's to change.

#include "GuiTestSupport.h"
#include "KitPage.h"
#include "gui/widgets/VKMidiKeyboard.h"

#include <atomic>

namespace GuiTest
{
struct KeyboardOnPage
{
    explicit KeyboardOnPage (juce::MidiKeyboardState& state)
        : keys (new VKMidiKeyboard (state, GrwKit::keyTooltips(), &capoLogic, &skin, &GrwKit::keyRanges())), frame (keys)
    {
        area.setBounds (0, 0, 1250, 290);
        window.addAndMakeVisible (area);
        area.addAndMakeVisible (frame);
        frame.setBounds (180, 153, 980, 133);
        deliverPosted();
    }
    ~KeyboardOnPage() { window.removeAllChildren(); }

    std::atomic<int> capoLogic { 1 };
    int skin = 3;
    DesktopHost window { 1300, 320 };
    juce::Component area;
    VKMidiKeyboard* keys; // the frame owns it
    VKMidiKeyboardComponent frame;
};
} // namespace GuiTest
