#include "gui/widgets/VKAutomationWindow.h"

#include "params/VKAutomationControl.h"

// Until the assignment table exists the window opens empty, with the size, title, placement and
// modality the table will have.
std::unique_ptr<VKWindowWhite> createAutomationWindow()
{
    auto window = std::make_unique<VKWindowWhite> ("CPC", true, true);
    auto* card = new WhiteComponent (window.get(), true);
    card->setSize (460, 600);
    window->setContentOwned (card, true);

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1280, 800);
    window->setBounds (area.withSizeKeepingCentre (460, 600));
    window->setAlwaysOnTop (true);
    return window;
}

void VKAutomationControl::popUpAutomationWindow()
{
    auto* window = createAutomationWindow().release();
    window->setVisible (true);
    // Non-blocking: the window deletes itself when its modal state ends.
    window->enterModalState (true, nullptr, true);
}
