#include "gui/PendingPages.h"

#include "gui/lookandfeel/VKLookAndFeelWhite.h"

namespace
{
const juce::Colour textColour (0xffe8e8e8);
} // namespace

PendingPage::PendingPage (const juce::String& t, int height, juce::Image bg) : title (t), background (std::move (bg))
{
    setSize (1250, height);
    setOpaque (true);
}

void PendingPage::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
    else
        g.fillAll (juce::Colour (0xff1c1616));
    g.setColour (textColour.withAlpha (0.35f));
    g.setFont (22.0f);
    g.drawText (title, getLocalBounds().removeFromTop (getHeight() - 30), juce::Justification::centred);
}

VKRiffPanelV3::VKRiffPanelV3() : PendingPage ("Riffer", 320) {}


